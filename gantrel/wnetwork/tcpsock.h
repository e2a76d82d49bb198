#pragma once
// One TCP connection of the socket layer: connects (asynchronously, with a time-out or
// blocking; directly or through the configured proxy), or takes over a descriptor
// the listen manager accepted; turns every read into a data event and queues what it
// cannot send at once; reports connect, close and send-complete as events that its owner
// pops one by one. The reading and writing proper live in CEventTcpSock. The owner is
// told only of a closed event that is in its queue: one that cannot be queued when the
// socket closes is owed, and queued by the pop that makes room or by the manager's sweep.
//
// Threads: the TCP manager (on the owner's threads, under its table lock) calls Connect,
// Accept, Reset, SendData, PopMsg, SetNotify, options; the socket's work thread calls the
// IWSock handlers; the timer thread calls IsTimedOut and OnClose; a proxied connect of
// time-out 0 ends on its handshake thread (OnHandshakeDone), which Reset joins first.
// Locks (outer to inner): m_sendLock guards the send queue and every write; m_recvLock
// covers reading, the connected and closed events (whichever thread makes them), the
// drain of Reset and the re-announce of SetNotify; m_notifyLock guards the two notify
// records. The event queue and the pools lock themselves. Flags read across threads
// are atomic.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/SimpleMsgQueue.h"
#include "base/WLock.h"
#include "gantrel/wnetwork/proxyhandshake.h"
#include "gantrel/wnetwork/sockworkthread.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace WNET_NETWORK {

class CTcpSock : public IWSock {
 public:
  static constexpr uint32_t kEventQueueCapacity = 1000;
  static constexpr uint32_t kRecvBufferSize = 8192;
  static constexpr uint32_t kMaxMessage = 65535;
  static constexpr uint32_t kDefaultQueueLimit = 0x40000;
  static constexpr uint32_t kDefaultTimeout = 900000;
  static constexpr uint32_t kNeverTimeout = 0xFFFFFFFF;

  CTcpSock() = default;
  ~CTcpSock() override;
  CTcpSock(const CTcpSock&) = delete;
  CTcpSock& operator=(const CTcpSock&) = delete;

  // IWSock
  int32_t OnConnect() override;
  int32_t OnAccept() override { return 0; }
  int32_t OnRead() override { return InternalOnRead(); }
  int32_t OnWrite() override { return m_sendHolds.load() > 0 ? 0 : InternalOnWrite(); }
  int32_t OnClose() override;
  int32_t GetSocket() override { return m_nSock.load(); }
  void WaitSendDone() override;
  uint32_t GetSockId() override { return m_dwSockID; }
  uint32_t GetEvents() override;

  virtual int32_t SendDirect(const uint8_t* /*data*/, uint32_t /*length*/) { return 0; }
  virtual void SpareHook() {}
  virtual void OnAccepted() {}
  virtual void OnReset() {}
  virtual void OnAcceptConfirmed() {}
  virtual void OnConnectSetup() {}
  virtual void OnConnected() {}
  virtual int32_t InternalOnRead() { return 0; }
  virtual int32_t InternalOnWrite() { return 0; }
  virtual int32_t FlushSendQueue() { return 0; }
  virtual int32_t RecvData() { return 0; }
  // One read, in two pieces (the second may be empty), becomes one data event: 0; -1
  // when it could not (the connection then fails rather than go on with a gap in its
  // stream).
  virtual int32_t InternalOnRecvedData(const uint8_t* data, uint32_t length, const uint8_t* more = nullptr,
                                       uint32_t moreLength = 0);
  virtual void OnSendBufferDone();

  // Time-out in ms: 0 returns at once (outcome as event), 0xFFFFFFFF blocks, else waits
  // that long in all (through a proxy too). Through a proxy with time-out 0 nothing is
  // exchanged yet: StartPendingHandshake runs the handshake.
  uint32_t Connect(uint32_t ip, uint16_t port, uint32_t timeout, const WBASE_NOTIFY* notify, uint64_t userValue,
                   bool* connectedNow);
  // Runs the handshake Connect left on a thread of its own; the connected or the
  // connect-failed event tells the outcome. Called once the socket is in the manager's
  // table, so the owner can pop what it is told of. True also when there was none;
  // false when the thread could not start.
  bool StartPendingHandshake();
  uint32_t Accept(const AcceptedSock* record);
  uint32_t Reset();
  // 6 when no buffer could be had for what the system did not take at once; if part of
  // the message had gone, the connection is closed then (its closed event follows).
  uint32_t SendData(const uint8_t* data, uint32_t length, bool force);
  WNET_EVENT* PopMsg(uint32_t wait);
  uint32_t SetNotify(const WBASE_NOTIFY* notify);
  void ConfirmAccept();
  uint32_t SetUserValue(uint64_t value);
  uint32_t SetRecvPause(bool paused);
  // While held (by any caller; holds nest), sends join the queue instead of writing, so
  // the messages of a batch leave together in one gathered write when the last hold
  // ends. A held queue still never grows past its limit: such a send writes first.
  uint32_t SetSendHold(bool held);
  uint32_t SetSockOpt(uint32_t option, const void* value, uint32_t* length);
  uint32_t GetSockOpt(uint32_t option, void* value, uint32_t* length);
  bool IsTimedOut();

  // Given once by the manager, kept for the life of the object.
  void SetSockId(uint32_t id) { m_dwSockID = id; }
  // The work thread that serves this socket, woken when what it waits for changes.
  void SetWaker(ISockWaker* waker) { m_waker.store(waker); }

  bool IsConnected() const { return m_bConnected.load(); }
  bool IsClosed() const { return m_bClosed.load(); }
  // Closed, but its closed event could not be queued yet.
  bool IsCloseOwed() const { return m_bCloseOwed.load(); }
  // For inspection: events waiting to be popped.
  uint32_t GetEventCount() { return m_events.GetCount(); }
  uint32_t GetQueuedBytes() const { return m_queuedBytes.load(); }

 protected:
  // Data is written only while the event queue is below this mark (80 %).
  static constexpr uint32_t kWriteMark = kEventQueueCapacity * 8 / 10;

  uint32_t DirectConnect(uint32_t ip, uint16_t port, uint32_t timeout, bool* connectedNow);
  uint32_t ProxyConnect(const WNET_CONFIG& config, uint32_t ip, uint16_t port, uint32_t timeout,
                        bool* connectedNow);
  // On the handshake's thread: adopt the descriptor (the work thread then finds it
  // writable and completes the connect), or fail as a refused connect does.
  void OnHandshakeDone(int descriptor);
  void LogLocalAddress();
  // Takes an event, fills the socket's fields and pushes it; false when not queued.
  bool PushEvent(uint32_t type, WBuffer* buffer, const uint8_t* data, uint32_t length);
  bool NotifyOwner(uint32_t type);
  bool NotifyAcceptor(uint32_t type);
  void PostSendComplete();
  void Wake();
  // Below the write mark (writes may go on).
  bool EventRoomForWrites() { return m_events.GetCount() < kWriteMark; }

  std::atomic<bool> m_bClosed{true};
  std::atomic<bool> m_bCloseNotified{true};
  std::atomic<bool> m_bCloseOwed{false};
  uint32_t m_closeType = WNET_EVENT_TCP_CLOSED;  // guarded by m_recvLock
  std::atomic<bool> m_bRecvPaused{false};
  std::atomic<bool> m_bSendCompleteWanted{false};
  std::atomic<bool> m_bConnected{false};
  std::atomic<int32_t> m_nSock{-1};
  uint32_t m_dwSockID = 0;
  std::atomic<bool> m_bAccepting{false};
  WBASELIB::WLock m_notifyLock;
  WBASE_NOTIFY m_ownerNotify;
  WBASE_NOTIFY m_acceptNotify;
  std::atomic<uint64_t> m_userValue{0};

  WBASELIB::WLock m_sendLock;
  WBuffer* m_sendHead = nullptr;
  WBuffer* m_sendTail = nullptr;
  std::atomic<uint32_t> m_queuedBytes{0};
  std::atomic<uint32_t> m_queueLimit{kDefaultQueueLimit};
  std::atomic<uint32_t> m_sendHolds{0};

  WBASELIB::WLock m_recvLock;
  std::atomic<uint32_t> m_lastRecvTime{0};
  std::atomic<uint32_t> m_timeout{kDefaultTimeout};
  WBuffer* m_recvBuffer = nullptr;
  WBASELIB::SimpleMsgQueue<WNET_EVENT> m_events{kEventQueueCapacity};

  std::atomic<uint32_t> m_remoteIP{0};
  std::atomic<uint16_t> m_remotePort{0};
  std::atomic<uint32_t> m_localIP{0};
  std::atomic<uint16_t> m_localPort{0};
  std::atomic<bool> m_bDataNotified{true};

  // Set when reading or writing stopped because the event queue is (nearly) full; the
  // pop that makes room wakes the work thread.
  std::atomic<bool> m_bThrottled{false};
  std::atomic<ISockWaker*> m_waker{nullptr};
  // A proxied connect of time-out 0 from Connect until Reset; the manager's table lock
  // keeps Connect, StartPendingHandshake and Reset apart.
  std::unique_ptr<CProxyHandshake> m_handshake;
};

}  // namespace WNET_NETWORK
