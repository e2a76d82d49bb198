#pragma once
// The UDP manager owns every UDP socket of the layer. It hands out ids from 1 to its
// maximum, round-robin, keeps the sockets in a table indexed by id - 1, gives socket n
// to work thread (n - 1) / 63 (which receives its datagrams and reports writability)
// and, when it was created while pacing was on, to paced send thread (n - 1) mod 2;
// it routes the owners' calls by id, counts traffic, and every 30 s announces again the
// broken sockets whose owner could not be told.
//
// Threads: any owner thread; the timer thread (OnTimer). Work threads and paced send
// threads call only the sockets, never the manager.
// Locks, outer first: m_tableLock (exclusive for the table insert of CreateSock,
// CloseSock, Stop, the sweep and every setter; shared for SendData, PopupMsg and
// GetSockOpt), then a work thread's or paced thread's list lock, then the socket's
// locks. m_idLock and the pools' locks are leaves. Binding runs outside every lock.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/WBaseNotify.h"
#include "base/WElementAllocator.h"
#include "base/WLock.h"
#include "base/WMemoryAllocator.h"
#include "base/WRWLock.h"
#include "base/WTimerManager.h"
#include "gantrel/wnetwork/eventudpsock.h"
#include "gantrel/wnetwork/pacedSender.h"
#include "gantrel/wnetwork/pacedsenderthread.h"
#include "gantrel/wnetwork/sockworkthread.h"
#include "gantrel/wnetwork/udppacket.h"
#include "gantrel/wnetwork/trafficcounters.h"

struct WNET_EVENT;

namespace WNET_NETWORK {

class IUdpManager {
 public:
  virtual ~IUdpManager() = default;
  virtual uint32_t SetSockUserData(uint32_t id, uint64_t value) = 0;
  virtual uint32_t GetSockOpt(uint32_t id, int32_t option, void* value, int32_t* length) = 0;
  virtual uint32_t SetSockOpt(uint32_t id, int32_t option, const void* value, int32_t* length) = 0;
  // The oldest event of the socket, lent until WNET_FreeUdpMsg; null when none.
  virtual WNET_EVENT* PopupMsg(uint32_t id, uint32_t wait) = 0;
  virtual uint32_t LeaveGroup(uint32_t id, uint32_t groupIp) = 0;
  virtual uint32_t JoinGroup(uint32_t id, uint32_t groupIp) = 0;
  virtual uint32_t SetSockNotify(uint32_t id, const WBASE_NOTIFY* notify) = 0;
  virtual uint32_t SendData(uint32_t id, const void* data, uint32_t length, uint32_t ip, uint16_t port) = 0;
  virtual uint32_t CloseSock(uint32_t id) = 0;
  // The new socket id, 0 on failure.
  virtual uint32_t CreateSock(uint32_t ip, uint16_t port, bool asyncSend, const WBASE_NOTIFY* notify,
                              uint64_t userValue) = 0;
  virtual void Stop() = 0;
  virtual uint32_t Start(WBASELIB::WMemoryAllocator* allocator, WBASELIB::WTimerManager* timers,
                         uint32_t maxSocks) = 0;
  // Pacing for sockets created afterwards and the shared budget's rate (bits per
  // second): 0, or 5 for pacing at a rate of 0, which is refused and changes nothing
  // (the budget would let one datagram go and none after it).
  virtual uint32_t SetPacedSend(bool paced, uint32_t bitrate) = 0;
  virtual uint32_t GetStatistics(uint32_t* packetsSent, uint32_t* packetsRecv, uint32_t* bytesSent,
                                 uint32_t* bytesRecv) = 0;
};

template <typename SOCK>
class CUdpManagerImp : public WBASELIB::ITimer, public IUdpManager {
 public:
  static constexpr uint32_t kSweepIntervalMs = 30000;
  static constexpr int kPoolGrowth = 100;
  static constexpr uint32_t kInitialBitrate = 0x40000000;

  CUdpManagerImp();
  ~CUdpManagerImp() override = default;

  int OnTimer(uint32_t id) override;

  uint32_t SetSockUserData(uint32_t id, uint64_t value) override;
  uint32_t GetSockOpt(uint32_t id, int32_t option, void* value, int32_t* length) override;
  uint32_t SetSockOpt(uint32_t id, int32_t option, const void* value, int32_t* length) override;
  WNET_EVENT* PopupMsg(uint32_t id, uint32_t wait) override;
  uint32_t LeaveGroup(uint32_t id, uint32_t groupIp) override;
  uint32_t JoinGroup(uint32_t id, uint32_t groupIp) override;
  uint32_t SetSockNotify(uint32_t id, const WBASE_NOTIFY* notify) override;
  uint32_t SendData(uint32_t id, const void* data, uint32_t length, uint32_t ip, uint16_t port) override;
  uint32_t CloseSock(uint32_t id) override;
  uint32_t CreateSock(uint32_t ip, uint16_t port, bool asyncSend, const WBASE_NOTIFY* notify,
                      uint64_t userValue) override;
  void Stop() override;
  uint32_t Start(WBASELIB::WMemoryAllocator* allocator, WBASELIB::WTimerManager* timers,
                 uint32_t maxSocks) override;
  uint32_t SetPacedSend(bool paced, uint32_t bitrate) override;
  uint32_t GetStatistics(uint32_t* packetsSent, uint32_t* packetsRecv, uint32_t* bytesSent,
                         uint32_t* bytesRecv) override;

  // For inspection: the socket behind an id (null when none), under no lock.
  SOCK* PeekSock(uint32_t id);
  PacedSender& GetPacer() { return m_pacer; }
  uint32_t GetOpenCount() const { return m_openSocks.load(); }

 protected:
  // Under the table's write lock.
  virtual void RemoveSock(SOCK* sock) = 0;
  virtual void AddSock(SOCK* sock) = 0;
  virtual void DestroyWorkThreads() = 0;
  virtual uint32_t CreateWorkThreads() = 0;

  uint32_t AllocId();
  void FreeId(uint32_t id);
  SOCK* AllocSock();
  void ReturnSock(SOCK* sock);
  // 0 when usable; else the code (1 not started or empty entry, 3 out of range).
  uint32_t Lookup(uint32_t id, SOCK** sock);
  // Runs fn on the socket of `id` under the table lock held as Guard; the lookup's
  // code when there is none.
  template <typename Guard, typename Fn>
  uint32_t WithSock(uint32_t id, Fn&& fn) {
    Guard guard(m_tableLock);
    SOCK* sock;
    const uint32_t found = Lookup(id, &sock);
    return found != WNET_OK ? found : fn(sock);
  }

  std::atomic<bool> m_bStarted{false};
  uint32_t m_maxSocks = 0;
  WBASELIB::WLock m_idLock;
  std::unique_ptr<uint8_t[]> m_idTable;  // guarded by m_idLock
  uint32_t m_idCursor = 0;               // guarded by m_idLock
  WBASELIB::WTimerManager* m_timers = nullptr;
  WBASELIB::WMemoryAllocator* m_allocator = nullptr;
  WBASELIB::WElementAllocator<SOCK> m_sockPool{kPoolGrowth};
  CUdpPackAllocator m_packPool;
  std::atomic<bool> m_bPaced{false};
  PacedSender m_pacer;
  WBASELIB::WRWLock m_tableLock;
  std::unique_ptr<SOCK*[]> m_table;  // guarded by m_tableLock
  // Set after the timer is added, read by the timer thread, which may fire before that.
  std::atomic<uint32_t> m_timerId{0};
  TrafficCounters m_traffic;
  std::atomic<uint32_t> m_openSocks{0};
  // CreateSock calls binding outside the lock; Stop waits for them before freeing.
  std::atomic<uint32_t> m_creating{0};
};

class CEventUdpManager : public CUdpManagerImp<CEventUdpSock> {
 public:
  static constexpr uint32_t kPacedThreadCount = 2;

  CEventUdpManager() = default;
  ~CEventUdpManager() override;

  // For inspection: null outside the arrays.
  CSockWorkThread* GetWorkThread(uint32_t index);
  uint32_t GetWorkThreadCount() const { return m_workThreadCount; }
  CEpolSendThread* GetPacedThread(uint32_t index);

 protected:
  void RemoveSock(CEventUdpSock* sock) override;
  void AddSock(CEventUdpSock* sock) override;
  void DestroyWorkThreads() override;
  uint32_t CreateWorkThreads() override;

 private:
  std::unique_ptr<CSockWorkThread[]> m_workThreads;
  uint32_t m_workThreadCount = 0;
  std::unique_ptr<CEpolSendThread[]> m_pacedThreads;
};

// The manager WNET_Init starts when UDP is wanted.
std::unique_ptr<IUdpManager> CreateEventUdpManager();

}  // namespace WNET_NETWORK
