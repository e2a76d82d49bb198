#pragma once
// The socket interface the work threads call, and the work thread itself. A work thread
// serves up to 63 sockets of one manager: it waits on all of them with poll (and on an
// eventfd that Wake signals), then calls the ready ones back. The sockets do the I/O and
// post their own events; the thread only multiplexes and drops a socket whose handler
// failed. Managers call AttachSock/DetachSock/StartWork/StopWork while holding their
// table lock; the thread calls the handlers with its list lock held (lock order: table,
// list, socket). Any thread may call Wake.
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/WLock.h"
#include "base/WThread.h"

namespace WNET_NETWORK {

// Bits answered by IWSock::GetEvents.
enum : uint32_t {
  WSOCK_EVENT_READ = 0x01,     // call OnRead when readable
  WSOCK_EVENT_WRITE = 0x02,    // data is queued: call OnWrite when writable
  WSOCK_EVENT_ACCEPT = 0x08,   // call OnAccept when readable
  WSOCK_EVENT_CONNECT = 0x10,  // connection in progress: OnConnect when writable, error fails
  WSOCK_EVENT_WATCH = 0x20,    // readability without a handler: not waited for (see .cpp)
};

class IWSock {
 public:
  virtual ~IWSock() = default;
  // Negative answers mean failure: the thread then calls OnClose and drops the socket.
  virtual int32_t OnConnect() = 0;
  virtual int32_t OnAccept() = 0;
  virtual int32_t OnRead() = 0;
  virtual int32_t OnWrite() = 0;
  virtual int32_t OnClose() = 0;
  // -1 when there is none.
  virtual int32_t GetSocket() = 0;
  // Waits while send data is queued, at most ten sleeps of 100 ms.
  virtual void WaitSendDone() = 0;
  virtual uint32_t GetSockId() = 0;
  virtual uint32_t GetEvents() = 0;
};

// Lets a socket ask its thread to rebuild its wait set at once (data queued, reading
// resumed, event queue drained below its mark).
class ISockWaker {
 public:
  virtual ~ISockWaker() = default;
  virtual void Wake() = 0;
};

// An eventfd that wakes a thread waiting in poll. Any thread may Signal; the waiting
// thread polls Fd() for POLLIN and Drains after the wait.
class CWakeEvent {
 public:
  CWakeEvent();
  ~CWakeEvent();
  CWakeEvent(const CWakeEvent&) = delete;
  CWakeEvent& operator=(const CWakeEvent&) = delete;

  int Fd() const { return m_fd; }
  // Writes the descriptor only when no signal waits to be drained: a burst of wakes
  // costs one system call.
  void Signal();
  // Reads the descriptor empty, then clears the waiting mark; the caller looks at what
  // the signallers changed afterwards.
  void Drain();

 private:
  int m_fd = -1;
  std::atomic<bool> m_pending{false};
};

class CSockWorkThread : public WBASELIB::WThread, public ISockWaker {
 public:
  static constexpr uint32_t kSocksPerThread = 63;

  CSockWorkThread();
  ~CSockWorkThread() override;

  // 5 for a null socket or a slot of 63 or more, else 1. A socket whose descriptor
  // cannot be made non-blocking is not added; one without a descriptor yet is, and is
  // waited on once it has one (it wakes the thread then).
  uint32_t AttachSock(uint32_t slot, IWSock* sock);
  uint32_t DetachSock(uint32_t slot, IWSock* sock);
  // 0 when the thread runs, else 1 (the thread is cleared as by StopWork).
  uint32_t StartWork();
  uint32_t StopWork();
  void Wake() override;

  // Sockets in the list (for the managers' and tests' inspection).
  size_t GetSockCount();

  int ThreadProcEx() override;

 private:
  void Dispatch(const std::vector<pollfd>& fds, const std::vector<IWSock*>& socks);
  void RemoveLocked(IWSock* sock);

  WBASELIB::WLock m_listLock;  // guards m_socks
  std::vector<IWSock*> m_socks;
  CWakeEvent m_wake;
};

}  // namespace WNET_NETWORK
