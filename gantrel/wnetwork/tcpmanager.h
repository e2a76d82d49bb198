#pragma once
// The TCP manager owns every TCP connection of the layer: the ones the client opens and
// the ones a listen socket accepts. It hands out ids from 256, keeps the sockets in a
// table indexed by id - 256, gives socket n to work thread (n - 256) / 63, routes the
// owners' calls by id, counts traffic and closes sockets that stayed silent past their
// time-out (a 30 s sweep on the layer's timer thread).
//
// Threads: any owner thread; the listen manager's accept thread (OnAcceptSock,
// OnAcceptResult); the timer thread (OnTimer). The work threads never call in.
// Locks, outer first: m_tableLock (exclusive for create, accept, close, stop, the sweep
// and every setter; shared for send, pop and option reads), then a work thread's list
// lock, then the socket's own locks. Connecting runs outside every manager lock, and
// Stop waits for the creates still connecting. A proxied connect of time-out 0 returns
// at once: its handshake runs on a thread of its own and ends as the socket's connected
// or connect-failed event, as a direct connect does.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/WElementAllocator.h"
#include "base/WRWLock.h"
#include "gantrel/wnetwork/eventtcpsock.h"
#include "base/WTimerManager.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "gantrel/wnetwork/trafficcounters.h"

namespace WNET_NETWORK {

// How the listen manager hands accepted connections to the TCP manager.
class IListenCallback {
 public:
  virtual ~IListenCallback() = default;
  // The new socket id, 0 when no socket could be made (the caller closes the descriptor).
  virtual uint32_t OnAcceptSock(const AcceptedSock* record) = 0;
  // False closes the socket; true confirms it as an ordinary socket of its owner.
  virtual void OnAcceptResult(uint32_t sockId, bool accepted) = 0;
};

class ITcpManager : public IListenCallback {
 public:
  virtual void Stop() = 0;
  virtual uint32_t Start(WMemoryAllocator* allocator, uint32_t maxSocks) = 0;
  virtual uint32_t PauseRecv(uint32_t id, uint8_t paused) = 0;
  virtual uint32_t SetSockUserData(uint32_t id, uint64_t value) = 0;
  virtual uint32_t GetSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) = 0;
  virtual uint32_t SetSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) = 0;
  virtual uint32_t SendData(uint32_t id, const void* data, uint32_t length, bool force) = 0;
  // The oldest event of the socket, lent until WNET_FreeTcpMsg; null when none.
  virtual WNET_EVENT* PopupMsg(uint32_t id, uint32_t wait) = 0;
  virtual uint32_t SetSockNotify(uint32_t id, const WBASE_NOTIFY* notify) = 0;
  virtual uint32_t CloseSock(uint32_t id) = 0;
  // Time-out: 0 connect in the background, -1 blocking, else milliseconds to wait.
  virtual uint32_t CreateSock(uint32_t ip, uint16_t port, int32_t timeout, const WBASE_NOTIFY* notify,
                              uint64_t userValue) = 0;
  virtual uint32_t GetStatistics(uint32_t* packetsSent, uint32_t* packetsRecv, uint32_t* bytesSent,
                                 uint32_t* bytesRecv) = 0;
  // Holds the socket's sends back (1) until released (0); see CTcpSock::SetSendHold.
  virtual uint32_t HoldSend(uint32_t id, uint8_t held) = 0;
};

template <typename SOCK>
class CTcpManagerImp : public WBASELIB::ITimer, public ITcpManager {
 public:
  static constexpr uint32_t kFirstId = 256;
  static constexpr uint32_t kSweepIntervalMs = 30000;
  static constexpr int kPoolGrowth = 100;

  CTcpManagerImp() = default;
  ~CTcpManagerImp() override = default;

  int OnTimer(uint32_t id) override;

  uint32_t OnAcceptSock(const AcceptedSock* record) override;
  void OnAcceptResult(uint32_t sockId, bool accepted) override;
  void Stop() override;
  uint32_t Start(WMemoryAllocator* allocator, uint32_t maxSocks) override;
  uint32_t PauseRecv(uint32_t id, uint8_t paused) override;
  uint32_t HoldSend(uint32_t id, uint8_t held) override;
  uint32_t SetSockUserData(uint32_t id, uint64_t value) override;
  uint32_t GetSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) override;
  uint32_t SetSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) override;
  uint32_t SendData(uint32_t id, const void* data, uint32_t length, bool force) override;
  WNET_EVENT* PopupMsg(uint32_t id, uint32_t wait) override;
  uint32_t SetSockNotify(uint32_t id, const WBASE_NOTIFY* notify) override;
  uint32_t CloseSock(uint32_t id) override;
  uint32_t CreateSock(uint32_t ip, uint16_t port, int32_t timeout, const WBASE_NOTIFY* notify,
                      uint64_t userValue) override;
  uint32_t GetStatistics(uint32_t* packetsSent, uint32_t* packetsRecv, uint32_t* bytesSent,
                         uint32_t* bytesRecv) override;

  uint32_t GetLiveCount() const { return uint32_t(m_liveSocks.load()); }
  // False from the moment Stop begins.
  bool IsStarted() const { return m_bStarted.load(); }
  // For inspection: the socket behind an id (null when none); it may go at any time.
  SOCK* PeekSock(uint32_t id) {
    WBASELIB::WReadAutoLock guard(m_tableLock);
    SOCK* sock;
    Lookup(id, &sock);
    return sock;
  }

 protected:
  virtual void RemoveSock(SOCK* sock) = 0;
  virtual void AddConnectingSock(SOCK* sock) = 0;
  virtual void AddAcceptedSock(SOCK* sock) = 0;
  virtual uint32_t CreateWorkThreads() = 0;
  virtual void DestroyWorkThreads() = 0;

  // Under the write lock: an object from the pool with its id, or null.
  SOCK* AllocSockLocked();
  // 0 when usable; else the code (1 not started or empty entry, 3 out of range) and null.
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
  void ReleaseToPool(SOCK* sock);

  std::atomic<bool> m_bStarted{false};
  uint32_t m_nextId = kFirstId;  // guarded by m_tableLock
  WMemoryAllocator* m_allocator = nullptr;
  WBASELIB::WElementAllocator<SOCK> m_pool{kPoolGrowth};
  WBASELIB::WRWLock m_tableLock;
  std::unique_ptr<SOCK*[]> m_table;  // guarded by m_tableLock
  uint32_t m_maxSocks = 0;
  // Set after the timer is added, read by the timer thread, which may fire before that.
  std::atomic<uint32_t> m_timerId{0};
  TrafficCounters m_traffic;
  std::atomic<int32_t> m_liveSocks{0};
  // CreateSock connects outside the lock; Stop waits for those calls before freeing.
  std::atomic<uint32_t> m_creating{0};
};

}  // namespace WNET_NETWORK
