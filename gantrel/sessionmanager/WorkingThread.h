#pragma once
// The threads that pull socket events for the session manager. The socket layer only
// tells a socket's notify record that events wait (message 201 for TCP, 202 for UDP,
// value = socket id); the working thread that owns the record pops every pending event
// of that socket and hands each to the INetworkMsgCallback. One thread serves every TCP
// socket of sessions and listens, up to four serve UDP sockets.
//
// Threads: a CWorkingThread's body runs on its own thread; Start and Stop run on the
// manager's start and stop path. CWorkingThreadManager: m_lock guards the UDP slots'
// id sets, the session count and the number of UDP threads in use.
#include <atomic>
#include <cstdint>
#include <set>

#include "base/WLock.h"
#include "base/WThread.h"

class IWNetwork;
struct WNET_EVENT;

class INetworkMsgCallback {
 public:
  // freeFlag is 1 on entry for the first event of a drain; the callback leaves it 1 when
  // the working thread is to hand the event back, 0 when it kept the event.
  virtual int32_t OnUdpRecvComplete(int32_t sock, WNET_EVENT* event, uint8_t* freeFlag) = 0;
  virtual int32_t OnTcpRecvComplete(int32_t sock, WNET_EVENT* event, uint8_t* freeFlag) = 0;
  // OnTcpRecvComplete's answer when the socket's later events belong to another thread
  // now: this drain stops, so two threads never pull the same socket's events at once.
  static constexpr int32_t kSocketHandedOver = 2;

 protected:
  ~INetworkMsgCallback() = default;
};

class CWorkingThread : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kTcpMessage = 201;
  static constexpr uint32_t kUdpMessage = 202;

  CWorkingThread() = default;
  ~CWorkingThread() override;

  // 0 when an argument is null; otherwise starts the thread and answers 1.
  int Start(IWNetwork* network, INetworkMsgCallback* callback);
  void Stop();
  // While nonzero the thread sleeps 10 ms after each message.
  void SetPause(uint32_t pause) { m_pause.store(pause); }
  void GetTcpNotify(WBASE_NOTIFY* out) { GetThreadNotify(out, kTcpMessage); }
  void GetUdpNotify(WBASE_NOTIFY* out) { GetThreadNotify(out, kUdpMessage); }
  bool IsStarted() const { return m_started; }

  int ThreadProcEx() override;

 private:
  void ProcessTcpEvents(uint32_t sock);
  void ProcessUdpEvents(uint32_t sock);

  std::atomic<uint32_t> m_pause{0};
  IWNetwork* m_pNetwork = nullptr;
  INetworkMsgCallback* m_pCallback = nullptr;
  bool m_started = false;  // start and stop path only
};

class CWorkingThreadManager {
 public:
  static constexpr uint32_t kUdpSlots = 4;
  // A further UDP thread starts when the sessions per running UDP thread pass this.
  static constexpr uint32_t kSessionsPerUdpThread = 20;

  CWorkingThreadManager() = default;
  virtual ~CWorkingThreadManager();
  CWorkingThreadManager(const CWorkingThreadManager&) = delete;
  CWorkingThreadManager& operator=(const CWorkingThreadManager&) = delete;

  int Start(IWNetwork* network, INetworkMsgCallback* callback);
  void Stop();
  void GetTcpNotify(WBASE_NOTIFY* out) { m_tcpThread.GetTcpNotify(out); }
  void GetUdpNotify(WBASE_NOTIFY* out, uint16_t* index);
  void GetNotify(WBASE_NOTIFY* tcp, WBASE_NOTIFY* udp, uint16_t* index);
  void UpdateRefSessionCount(uint16_t index, uint16_t sessionId, uint8_t add);
  void SetSessionCount(uint32_t count);
  // The message pools of the TCP thread and every UDP slot, summed.
  WBASELIB::WPoolCounts GetMessagePoolCounts();

 private:
  struct UdpSlot {
    CWorkingThread thread;
    std::set<uint16_t> ids;
  };

  CWorkingThread m_tcpThread;
  UdpSlot m_udp[kUdpSlots];
  WBASELIB::WLock m_lock;
  uint32_t m_sessionCount = 0;
  uint32_t m_udpThreadsInUse = 1;
  IWNetwork* m_pNetwork = nullptr;
  INetworkMsgCallback* m_pCallback = nullptr;
};
