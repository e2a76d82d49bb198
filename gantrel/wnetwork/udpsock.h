#pragma once
// One bound UDP endpoint of the socket layer. Binds (optionally behind a SOCKS5 UDP
// relay), turns every received datagram into a data event in its own pooled buffer,
// queues outgoing datagrams as pooled packets, joins and leaves IPv4 multicast groups
// and reports a broken socket with a closed event, telling its owner only once the event
// is queued (one that finds no room is queued by the pop that makes room, or by the
// manager's sweep). The receive loop and the drains of the send queue live in
// CEventUdpSock.
//
// Threads: the UDP manager calls everything but the IWSock handlers on the owners'
// threads under its table lock (sends and option reads shared, the rest exclusive);
// the work thread calls the IWSock handlers; a paced send thread or the socket's own
// send thread drains the send queue; the timer thread calls OnClose from the sweep.
// Locks (outer to inner): m_sendLock guards the send queue, m_queuedBytes and the
// failure counters (writes run outside it); m_recvLock covers the receive loop, the
// receive buffers, closed-event pushes and the re-announce of SetNotify; m_notifyLock
// guards the owner notify. The event queue and the pools lock themselves.
#include <atomic>
#include <cstdint>
#include <string>

#include "base/SimpleMsgQueue.h"
#include "base/WLock.h"
#include "gantrel/wnetwork/sockworkthread.h"
#include "gantrel/wnetwork/udppacket.h"
#include "gantrel/wnetwork/wnetdefine.h"

class PacedSender;

namespace WNET_NETWORK {

class CEpolSendThread;

// UDP socket options (i32 values); 0x2000, 0x2001, 0x2007 and 0x2008 as for TCP.
enum : uint32_t {
  WNET_OPT_MULTICAST_TTL = 0x2003,
  WNET_OPT_MULTICAST_LOOP = 0x2004,
  WNET_OPT_BROADCAST = 0x2005,
};

// The SOCKS5 UDP request header (RFC 1928, 7) with an IPv4 address.
constexpr uint32_t kSocks5UdpHeaderSize = 10;
// Writes the header for a datagram to ip:port (network order, host order).
void WriteSocks5UdpHeader(uint8_t* out, uint32_t ip, uint16_t port);
// The header length of a datagram that came from the relay, with the sender behind
// it; 0 when the datagram is too short, fragmented or not from an IPv4 sender.
uint32_t ParseSocks5UdpHeader(const uint8_t* data, uint32_t length, uint32_t* ip, uint16_t* port);

class CUdpSock : public IWSock {
 public:
  static constexpr uint32_t kEventQueueCapacity = 8000;
  static constexpr uint32_t kRecvBufferSize = 1500;
  static constexpr uint32_t kMaxDatagram = WNET_UDP_MAX_DATAGRAM;
  static constexpr uint32_t kDefaultSendLimit = 0x80000;
  static constexpr uint32_t kSystemBufferSize = 1048576;
  static constexpr uint32_t kLogIntervalMs = 60000;
  static constexpr uint32_t kRecvCheckMs = 5000;
  // Datagrams one system call reads at most.
  static constexpr uint32_t kRecvBatch = 16;

  // What a drain of the send queue left behind.
  static constexpr int32_t kDrainEmpty = 0;    // nothing queued
  static constexpr int32_t kDrainPaced = 1;    // the budget holds the next datagram back
  static constexpr int32_t kDrainBlocked = 2;  // the system would not take the next one

  CUdpSock() = default;
  ~CUdpSock() override;
  CUdpSock(const CUdpSock&) = delete;
  CUdpSock& operator=(const CUdpSock&) = delete;

  // IWSock
  int32_t OnConnect() override { return 0; }
  int32_t OnAccept() override { return 0; }
  int32_t OnRead() override;
  int32_t OnWrite() override;
  int32_t OnClose() override;
  int32_t GetSocket() override { return m_nSock.load(); }
  void WaitSendDone() override;
  uint32_t GetSockId() override { return m_dwSockID.load(); }
  uint32_t GetEvents() override;

  uint32_t SetUserData(uint64_t value);
  WNET_EVENT* PopMsg(uint32_t wait);
  uint32_t LeaveGroup(uint32_t group);
  uint32_t JoinGroup(uint32_t group);
  uint32_t GetBindAddr() const { return m_bindIP.load(); }
  uint16_t GetBindPort() const { return m_bindPort.load(); }
  void SetSockId(uint32_t id) { m_dwSockID = id; }
  uint32_t GetSockOpt(int32_t option, void* value, int32_t* length);
  uint32_t SetSockOpt(int32_t option, const void* value, int32_t* length);
  // One sendto at once, bypassing the queue: 0 when sent, WNET_SEND_PENDING when the
  // system would not take it now (nothing sent), -1 on another error.
  int32_t SendTo(const uint8_t* data, uint32_t length, uint32_t ip, uint16_t port);
  uint32_t SendData(const uint8_t* data, uint32_t length, uint32_t ip, uint16_t port);
  uint32_t Close();
  uint32_t SetNotify(const WBASE_NOTIFY* notify);
  uint32_t Create(uint32_t ip, uint16_t port, bool asyncSend, const WBASE_NOTIFY* notify, uint64_t userValue);
  uint32_t Attach(CUdpPackAllocator* packets, PacedSender* pacer);
  bool IsClosed() const { return m_bClosed.load(); }
  bool GetAsyncSendFlag() const { return m_bAsyncSend.load(); }

  // Drains the send queue on the calling thread as far as the budget and the system
  // allow; answers one of the kDrain codes.
  virtual int32_t FlushSendQueue() { return kDrainEmpty; }
  virtual void CheckRecv() {}
  virtual void StopSendThread() {}
  virtual void StartSendThread() {}
  // Queues the datagram in buffer as a data event, which then owns the buffer (buffer
  // becomes null); a datagram it drops leaves the buffer for the next read.
  void OnRecvFrom(WBuffer*& buffer, uint32_t ip, uint16_t port);
  virtual int32_t InternalOnRead() { return 0; }
  virtual int32_t InternalOnWrite() { return 0; }
  virtual int32_t TriggerSend() { return 0; }
  virtual int32_t RecvData() { return 0; }

  // Given by the manager while the socket is served by a work thread / a paced thread.
  void SetWaker(ISockWaker* waker) { m_waker.store(waker); }
  void SetPacedThread(CEpolSendThread* thread) { m_pacedThread.store(thread); }
  CEpolSendThread* GetPacedThread() const { return m_pacedThread.load(); }

  // For inspection.
  bool IsPaced() const { return m_pacer.load() != nullptr; }
  bool IsRelayed() const { return m_bRelayed.load(); }
  uint32_t GetQueuedBytes() const { return m_queuedBytes.load(); }
  uint32_t GetSendLimit() const { return m_sendLimit.load(); }
  // Datagrams dropped because the system refused them for good, since Create.
  uint32_t GetDroppedCount() const { return m_dropped.load(); }
  // Events waiting to be popped.
  uint32_t GetEventCount() { return m_events.GetCount(); }

 protected:
  // Under the send lock: the head packet when the budget allows it, else null.
  CUdpPacket* TakeHead();
  void PutBack(CUdpPacket* packet);
  // Whether the work thread should report writability (data waits for the system).
  virtual bool WaitsForWritable() { return m_queuedBytes.load() > 0; }
  bool NotifyOwner(uint32_t type);
  void Wake();
  void ReleaseQueue();

  std::atomic<int32_t> m_nSock{-1};
  std::atomic<uint32_t> m_dwSockID{0};
  std::atomic<bool> m_bClosed{true};
  std::atomic<bool> m_bCloseNotified{true};
  std::atomic<uint64_t> m_userValue{0};
  std::atomic<bool> m_bAsyncSend{false};
  WBASELIB::WLock m_notifyLock;
  WBASE_NOTIFY m_ownerNotify;
  std::atomic<uint32_t> m_bindIP{0};
  std::atomic<uint16_t> m_bindPort{0};
  std::atomic<CUdpPackAllocator*> m_packPool{nullptr};

  WBASELIB::WLock m_sendLock;
  CUdpPacket* m_sendHead = nullptr;
  CUdpPacket* m_sendTail = nullptr;
  std::atomic<uint32_t> m_queuedPackets{0};
  std::atomic<PacedSender*> m_pacer{nullptr};
  std::atomic<uint32_t> m_sendLimit{kDefaultSendLimit};
  std::atomic<uint32_t> m_queuedBytes{0};
  std::atomic<uint32_t> m_lastFullLog{0};

  WBASELIB::WLock m_recvLock;
  std::atomic<uint32_t> m_lastDataTime{0};
  WBuffer* m_recvBuffers[kRecvBatch] = {};  // room of the next read; null where taken
  WBASELIB::SimpleMsgQueue<WNET_EVENT> m_events{kEventQueueCapacity};

  std::atomic<bool> m_bRelayed{false};
  std::atomic<int32_t> m_assocSock{-1};
  std::atomic<uint32_t> m_relayIP{0};
  std::atomic<uint16_t> m_relayPort{0};
  uint32_t m_lastFailLog = 0;   // guarded by m_sendLock
  uint32_t m_sendFailures = 0;  // guarded by m_sendLock
  std::atomic<bool> m_bDataNotified{true};

  std::atomic<uint32_t> m_dropped{0};
  // Set once the descriptor was shut down by OnClose: nothing is read any more.
  std::atomic<bool> m_bBroken{false};
  // Closed, but its closed event could not be queued yet.
  std::atomic<bool> m_bCloseOwed{false};
  // Reading stopped because the event queue is full; the pop that makes room wakes
  // the work thread.
  std::atomic<bool> m_bThrottled{false};
  std::atomic<ISockWaker*> m_waker{nullptr};
  std::atomic<CEpolSendThread*> m_pacedThread{nullptr};
};

}  // namespace WNET_NETWORK
