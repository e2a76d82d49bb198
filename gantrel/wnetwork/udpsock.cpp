/*
 * Runs one UDP socket from bind to teardown, with a byte-limited queue of outgoing packets and a
 * bounded queue of events for the owner. Attach comes before Create, and Close clears what both
 * set, so a reused object needs Attach again. SendData copies a datagram into a pooled packet,
 * queues it and triggers sending; TakeHead and PutBack move packets between that queue and whoever
 * sends them. OnRecvFrom turns each accepted datagram into an event, which PopMsg hands out.
 * m_sendLock guards the send queue, m_recvLock the receive buffers and the closing steps, and
 * m_notifyLock the owner's notify record.
 */
#include "gantrel/wnetwork/udpsock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/WClock.h"
#include "gantrel/wnetwork/globalconfig.h"
#include "gantrel/wnetwork/pacedSender.h"
#include "gantrel/wnetwork/pacedsenderthread.h"
#include "gantrel/wnetwork/proxyconnect.h"
#include "gantrel/wnetwork/secrettext.h"

namespace WNET_NETWORK {

namespace {

constexpr uint32_t kBroadcast = 0xFFFFFFFF;
constexpr int kMulticastTtl = 64;

bool IsMulticast(uint32_t ip) {
  const uint8_t first = uint8_t(ip & 0xFF);  // network order: first octet in the low byte
  return first >= 224 && first <= 239;
}

// A value option needs a value and at least 4 bytes; the length answers 4 either way.
bool UdpValueArgOk(const void* value, int32_t* length) {
  const bool ok = value && *length >= 4;
  *length = 4;
  return ok;
}

// The system option behind a UDP option code, or false.
bool SystemOption(int32_t option, int* level, int* name) {
  switch (uint32_t(option)) {
    case WNET_OPT_MULTICAST_TTL:
      *level = IPPROTO_IP;
      *name = IP_MULTICAST_TTL;
      return true;
    case WNET_OPT_MULTICAST_LOOP:
      *level = IPPROTO_IP;
      *name = IP_MULTICAST_LOOP;
      return true;
    case WNET_OPT_BROADCAST:
      *level = SOL_SOCKET;
      *name = SO_BROADCAST;
      return true;
    case WNET_OPT_SYS_SNDBUF:
      *level = SOL_SOCKET;
      *name = SO_SNDBUF;
      return true;
    case WNET_OPT_SYS_RCVBUF:
      *level = SOL_SOCKET;
      *name = SO_RCVBUF;
      return true;
    default:
      return false;
  }
}

}  // namespace

// Writes 10 bytes, so out must have room for them. The address is copied as it stands, being in
// network order already, while the port is split high byte first: 8080 (0x1F90) becomes 0x1F,
// 0x90.
void WriteSocks5UdpHeader(uint8_t* out, uint32_t ip, uint16_t port) {
  out[0] = 0;
  out[1] = 0;
  out[2] = 0;  // fragment
  out[3] = 1;  // IPv4
  std::memcpy(out + 4, &ip, 4);
  out[8] = uint8_t(port >> 8);
  out[9] = uint8_t(port);
}

// Returns the header's size, or 0 for a datagram to drop, in which case ip and port stay
// unchanged. Address types other than IPv4 are refused. A datagram that is all header passes and
// leaves an empty payload.
uint32_t ParseSocks5UdpHeader(const uint8_t* data, uint32_t length, uint32_t* ip, uint16_t* port) {
  // Fragments cannot be reassembled here; delivering one as a whole datagram would
  // hand the owner a piece of something else.
  if (!data || length < kSocks5UdpHeaderSize || data[2] != 0 || data[3] != 1) return 0;
  std::memcpy(ip, data + 4, 4);
  *port = uint16_t(data[8] << 8 | data[9]);
  return kSocks5UdpHeaderSize;
}

CUdpSock::~CUdpSock() { Close(); }

// Close leaves the event queue stopped, so ClearStop has to run before a reused socket can queue
// events. The pacer may be null, and then TakeHead holds nothing back.
uint32_t CUdpSock::Attach(CUdpPackAllocator* packets, PacedSender* pacer) {
  if (!packets) return WNET_INVALID_ARG;
  m_packPool = packets;
  m_pacer = pacer;
  m_events.ClearStop();
  return WNET_OK;
}

uint32_t CUdpSock::Create(uint32_t ip, uint16_t port, bool asyncSend, const WBASE_NOTIFY* notify,
                          uint64_t userValue) {
  // Port 0 would let the system pick a port, and m_bindPort, which every event reports, would then
  // be wrong.
  if (!notify || port == 0) return WNET_INVALID_ARG;
  const uint32_t proxyType = CGlobalConfig::GetProxyType();
  if (proxyType != WNET_PROXY_NONE && proxyType != WNET_PROXY_SOCKS5) return WNET_FAILED;
  m_userValue = userValue;
  m_bAsyncSend = asyncSend;
  const std::string text = IPv4Text(ip);

  // Close also drops the packet pool and the pacer, so after a failure Attach must run again
  // before the next Create. Each caller logs errno first, because the system calls in Close may
  // overwrite it.
  auto fail = [this] {
    Close();
    return WNET_FAILED;
  };
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Descriptor 0 reads as "none" in places; keep it occupied and take the next one.
  if (fd == 0) fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    WNET_LOG(kNetLogInfo, "socket failed,error = %d.\n", errno);
    return fail();
  }
  // Stored before bind so that the Close in fail() finds the descriptor and closes it.
  m_nSock = fd;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = ip;
  local.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    WNET_LOG(kNetLogInfo, "udp sock %d bind ip %d port %d failed, error = %d.\n", int(m_dwSockID.load()), int(ip),
             int(port), errno);
    return fail();
  }

  // A failed association does not fail Create: m_bRelayed stays false and datagrams go straight to
  // their destination.
  if (proxyType == WNET_PROXY_SOCKS5) {
    WNET_CONFIG config = CGlobalConfig::GetConfig();
    // The record's texts come from callers: never read past their fields.
    const std::string proxy(config.szProxyAddr, strnlen(config.szProxyAddr, sizeof config.szProxyAddr));
    const std::string user(config.szUserName, strnlen(config.szUserName, sizeof config.szUserName));
    const SecretText password(std::string_view(config.szPassword, strnlen(config.szPassword, sizeof config.szPassword)));
    char relay[INET_ADDRSTRLEN] = {};
    uint16_t relayPort = 0;
    const int assoc = Socks5UdpAssociate(port, proxy.c_str(), config.wProxyPort, user.c_str(), password.c_str(),
                                         relay, &relayPort);
    // Wipes the password in this local copy of the settings, whether or not the association
    // succeeded.
    WipeBytes(config.szPassword, sizeof config.szPassword);
    in_addr relayAddr{};
    if (assoc >= 0 && inet_pton(AF_INET, relay, &relayAddr) == 1 && relayPort != 0) {
      // The association's own connection stays open for the socket's whole life, because a SOCKS5
      // relay ends when that connection does. Close shuts it.
      m_assocSock = assoc;
      m_relayIP = relayAddr.s_addr;
      m_relayPort = relayPort;
      m_bRelayed = true;
    } else if (assoc >= 0) {
      close(assoc);
    }
  }

  const int off = 0;
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &off, sizeof off) != 0) {
    WNET_LOG(kNetLogInfo, "setsockopt SO_BROADCAST failed,error = %d.\n", errno);
    return fail();
  }
  // The system's default of 1 would keep multicast datagrams within the local network.
  if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &kMulticastTtl, sizeof kMulticastTtl) != 0) {
    WNET_LOG(kNetLogInfo, "setsockopt IP_MULTICAST_TTL failed,error = %d.\n", errno);
    return fail();
  }
  const int bufferSize = int(kSystemBufferSize);
  // Results are ignored from here on: the socket works without these settings, and the system may
  // cap the buffer sizes.
  setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &off, sizeof off);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);

  m_bindIP = ip;
  m_bindPort = port;
  {
    WBASELIB::WAutoLock guard(&m_notifyLock);
    m_ownerNotify = *notify;
  }
  m_dropped = 0;
  m_bBroken = false;
  m_bCloseOwed = false;
  m_bThrottled = false;
  m_bDataNotified = true;
  m_lastDataTime = WBASELIB::WGetTickCount();
  // Cleared only after the rest is set up, because OnRead, OnWrite and GetEvents do nothing while
  // it is set.
  m_bClosed = false;
  m_bCloseNotified = false;
  StartSendThread();
  WNET_LOG(kNetLogInfo, "Create udp sock success,sockID = %d,winsock = %d,bind ip = %s,port = %d.\n",
           int(m_dwSockID.load()), fd, text.c_str(), int(port));
  return WNET_OK;
}

// May be called repeatedly, and on a socket that Create never finished: each descriptor is swapped
// for -1, so only one call closes it. The locks are taken one after another, never nested. All
// settings return to their defaults because the object can be used again.
uint32_t CUdpSock::Close() {
  m_bClosed = true;
  // With both flags set, a late OnClose returns at once, so an owner that closes its own socket
  // gets no close event.
  m_bCloseNotified = true;
  const int fd = m_nSock.exchange(-1);
  // The send thread and the receive loop may be using the descriptor they loaded: the
  // one ends and the other is waited for before it is closed, so its number cannot be
  // reused under a datagram in flight.
  StopSendThread();
  {
    WBASELIB::WAutoLock guard(&m_recvLock);
    if (fd >= 0) close(fd);
  }
  const int assoc = m_assocSock.exchange(-1);
  if (assoc >= 0) close(assoc);
  m_bRelayed = false;
  m_relayIP = 0;
  m_relayPort = 0;
  {
    WBASELIB::WAutoLock guard(&m_sendLock);
    // Datagrams still waiting are dropped here; WaitSendDone is what gives them time to leave.
    ReleaseQueue();
    m_sendLimit = kDefaultSendLimit;
    m_sendFailures = 0;
    m_lastFailLog = 0;
  }
  {
    WBASELIB::WAutoLock guard(&m_recvLock);
    while (WNET_EVENT* event = m_events.PopMsg(0, nullptr)) CGlobalConfig::FreeEvent(event);
    // Stays in force until Attach clears it.
    m_events.SetStop();
    for (WBuffer*& buffer : m_recvBuffers) {
      if (buffer) buffer->Release();
      buffer = nullptr;
    }
  }
  m_userValue = 0;
  m_bAsyncSend = false;
  {
    WBASELIB::WAutoLock guard(&m_notifyLock);
    m_ownerNotify = WBASE_NOTIFY{};
  }
  m_packPool = nullptr;
  m_pacer = nullptr;
  m_waker = nullptr;
  m_bThrottled = false;
  m_bCloseOwed = false;
  m_lastFullLog = 0;
  return WNET_OK;
}

// The caller holds m_sendLock. The next link is read before Release, which clears it and may
// return the packet to its pool.
void CUdpSock::ReleaseQueue() {
  while (CUdpPacket* packet = m_sendHead) {
    m_sendHead = packet->m_pNext;
    packet->Release();
  }
  m_sendTail = nullptr;
  m_queuedBytes = 0;
  m_queuedPackets = 0;
}

int32_t CUdpSock::OnRead() { return m_bClosed ? 0 : InternalOnRead(); }

int32_t CUdpSock::OnWrite() { return m_bClosed ? 0 : InternalOnWrite(); }

// Tells the work thread what to watch for; a closed socket asks for nothing, not even
// WSOCK_EVENT_WATCH.
uint32_t CUdpSock::GetEvents() {
  if (m_bClosed) return 0;
  // A full event queue stops reading: datagrams wait in the system (which drops what
  // its buffer cannot hold) until a pop makes room and wakes the thread. The flag is
  // raised before the count is read again, so that pop cannot be missed.
  uint32_t events = WSOCK_EVENT_WATCH;
  if (m_events.IsFull()) {
    m_bThrottled = true;
    if (!m_events.IsFull()) events |= WSOCK_EVENT_READ;
  } else {
    events |= WSOCK_EVENT_READ;
  }
  if (WaitsForWritable()) events |= WSOCK_EVENT_WRITE;
  return events;
}

// Waits at most 10 times 100 ms, about one second, and only watches the byte count without sending
// anything itself. Packets may still be queued when it returns.
void CUdpSock::WaitSendDone() {
  if (m_nSock.load() < 0) return;
  for (int i = 0; i < 10 && m_queuedBytes.load() > 0; ++i) WBASELIB::WSleep(100);
}

uint32_t CUdpSock::SetUserData(uint64_t value) {
  m_userValue = value;
  return WNET_OK;
}

// Never blocks, as the wait argument is ignored. The caller must give the returned event back.
WNET_EVENT* CUdpSock::PopMsg(uint32_t) {
  int left = 0;
  WNET_EVENT* event = m_events.PopMsg(0, &left);
  if (event) {
    // Stamped again on the way out, so a value set by SetUserData also reaches events that were
    // queued before the change.
    event->dwUserData = m_userValue;
    // The exchange lets just one pop after a throttle wake the thread, which then asks GetEvents
    // again and resumes reading.
    if (uint32_t(left) < kEventQueueCapacity && m_bThrottled.exchange(false)) Wake();
    // This pop has made room, so the close event that found the queue full can now be queued
    // behind the remaining ones.
    if (m_bCloseOwed) OnClose();
  }
  CheckRecv();
  return event;
}

// Copies the record and releases m_notifyLock before notifying, so that lock is not held while the
// owner is being told. False means the owner could not be told, and callers keep that result to
// try again.
bool CUdpSock::NotifyOwner(uint32_t type) {
  WBASE_NOTIFY notify;
  {
    WBASELIB::WAutoLock guard(&m_notifyLock);
    notify = m_ownerNotify;
  }
  return WNET_Notify(m_dwSockID.load(), type, &notify);
}

// Does nothing while no waker is set, as after Close.
void CUdpSock::Wake() {
  if (ISockWaker* waker = m_waker.load()) waker->Wake();
}

uint32_t CUdpSock::SetNotify(const WBASE_NOTIFY* notify) {
  if (!notify) return WNET_INVALID_ARG;
  {
    WBASELIB::WAutoLock guard(&m_notifyLock);
    m_ownerNotify = *notify;
  }
  WBASELIB::WAutoLock guard(&m_recvLock);
  WNET_EVENT oldest;
  // Events queued under the old record would otherwise go unannounced to the new target, since
  // OnRecvFrom normally notifies only when the queue was empty.
  if (m_events.PeekMsg(&oldest)) m_bDataNotified = NotifyOwner(oldest.nEventType);
  return WNET_OK;
}

uint32_t CUdpSock::JoinGroup(uint32_t group) {
  const int fd = m_nSock.load();
  if (fd < 0) return WNET_NO_MANAGER;
  ip_mreq request{};
  request.imr_multiaddr.s_addr = group;
  request.imr_interface.s_addr = m_bindIP.load();
  return setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0 ? WNET_OK
                                                                                       : WNET_SYSCALL_FAILED;
}

uint32_t CUdpSock::LeaveGroup(uint32_t group) {
  const int fd = m_nSock.load();
  if (fd < 0) return WNET_NO_MANAGER;
  ip_mreq request{};
  request.imr_multiaddr.s_addr = group;
  request.imr_interface.s_addr = m_bindIP.load();
  return setsockopt(fd, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof request) == 0 ? WNET_OK
                                                                                        : WNET_SYSCALL_FAILED;
}

uint32_t CUdpSock::SetSockOpt(int32_t option, const void* value, int32_t* length) {
  if (!length) return WNET_FAILED;
  switch (uint32_t(option)) {
    case WNET_OPT_SEND_QUEUE_LIMIT: {
      if (!UdpValueArgOk(value, length)) return WNET_FAILED;
      int32_t requested;
      std::memcpy(&requested, value, 4);
      // The unsigned cast turns a negative request into a huge limit: -1 becomes 4294967295.
      uint32_t limit = uint32_t(requested);
      PacedSender* pacer = m_pacer.load();
      if (m_bAsyncSend && pacer && pacer->IsEnabled()) {
        // 400 ms of data at the paced rate.
        const uint32_t floor = pacer->GetBitrate() / 20;
        if (limit < floor) limit = floor;
      }
      m_sendLimit = limit;
      WNET_LOG(kNetLogInfo, "set send buffer max size,app size:%d,Correction size:%d.\n", int(requested), int(limit));
      return WNET_OK;
    }
    case WNET_OPT_RECV_BUFSIZE:
      WNET_LOG(kNetLogInfo, "not support recv bufsize.");
      return WNET_NOT_SUPPORTED;
    case WNET_OPT_MULTICAST_TTL:
    case WNET_OPT_MULTICAST_LOOP:
    case WNET_OPT_BROADCAST: {
      int level = 0, name = 0;
      SystemOption(option, &level, &name);
      // socklen_t is unsigned, so -1 would turn into 4294967295.
      if (*length < 0) return WNET_INVALID_ARG;
      return setsockopt(m_nSock.load(), level, name, value, socklen_t(*length)) == 0 ? WNET_OK
                                                                                     : WNET_SYSCALL_FAILED;
    }
    case WNET_OPT_SYS_SNDBUF:
    case WNET_OPT_SYS_RCVBUF: {
      if (!UdpValueArgOk(value, length)) return WNET_FAILED;
      int level = 0, name = 0;
      SystemOption(option, &level, &name);
      int v;
      std::memcpy(&v, value, 4);
      // The result is not checked. The system may cap the size, and Linux reports back twice the
      // value it accepted, so GetSockOpt can return a different number.
      setsockopt(m_nSock.load(), level, name, &v, sizeof v);
      return WNET_OK;
    }
    default:
      return WNET_NOT_SUPPORTED;
  }
}

uint32_t CUdpSock::GetSockOpt(int32_t option, void* value, int32_t* length) {
  if (!length) return WNET_FAILED;
  switch (uint32_t(option)) {
    case WNET_OPT_SEND_QUEUE_LIMIT: {
      if (!UdpValueArgOk(value, length)) return WNET_FAILED;
      const uint32_t limit = m_sendLimit.load();
      std::memcpy(value, &limit, 4);
      return WNET_OK;
    }
    case WNET_OPT_RECV_BUFSIZE:
      WNET_LOG(kNetLogInfo, "not support recv bufsize.");
      return WNET_NOT_SUPPORTED;
    case WNET_OPT_MULTICAST_TTL:
    case WNET_OPT_MULTICAST_LOOP:
    case WNET_OPT_BROADCAST:
    case WNET_OPT_SYS_SNDBUF:
    case WNET_OPT_SYS_RCVBUF: {
      int level = 0, name = 0;
      SystemOption(option, &level, &name);
      if (!value || *length < 0) return WNET_SYSCALL_FAILED;
      socklen_t len = socklen_t(*length);
      if (getsockopt(m_nSock.load(), level, name, value, &len) != 0) return WNET_SYSCALL_FAILED;
      *length = int32_t(len);
      return WNET_OK;
    }
    default:
      return WNET_NOT_SUPPORTED;
  }
}

// Returns 0 when the system took the datagram, WNET_SEND_PENDING when it has no room now, and -1
// for other errors. MSG_DONTWAIT keeps this one call from blocking, whatever mode the descriptor
// is in.
int32_t CUdpSock::SendTo(const uint8_t* data, uint32_t length, uint32_t ip, uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = ip;
  to.sin_port = htons(port);
  const ssize_t sent =
      sendto(m_nSock.load(), data, length, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
  if (sent >= 0) return 0;
  // Not sent: a datagram the system would not take now is not reported as sent.
  return errno == EAGAIN || errno == EWOULDBLOCK ? int32_t(WNET_SEND_PENDING) : -1;
}

// WNET_OK means the datagram was queued, not that it has left. The data is copied, so the caller
// may reuse its memory at once.
uint32_t CUdpSock::SendData(const uint8_t* data, uint32_t length, uint32_t ip, uint16_t port) {
  if (!data || length == 0 || ip == 0 || port == 0) return WNET_INVALID_ARG;
  CUdpPackAllocator* pool = m_packPool.load();
  if (!pool) return WNET_NO_PACKET_POOL;

  // The limit is tested before the new datagram is added, so the queue may pass it. With a limit
  // of 1000 and 900 bytes queued, a 500-byte datagram is accepted, making 1400, and the next is
  // refused unless TriggerSend drains enough first. A limit of 0 still accepts a datagram when the
  // queue is empty.
  if (m_queuedBytes.load() > m_sendLimit.load()) {
    TriggerSend();
    if (m_queuedBytes.load() > m_sendLimit.load()) {
      const uint32_t now = WBASELIB::WGetTickCount();
      // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
      // ms.
      if (now - m_lastFullLog.load() > kLogIntervalMs) {
        WNET_LOG(kNetLogInfo,
                 "Udp sock send buffer full full,sock = %d,buffer size = %d,max size = %d,destip = %s,destport = %d.\n",
                 int(m_dwSockID.load()), int(m_queuedBytes.load()), int(m_sendLimit.load()), IPv4Text(ip).c_str(),
                 int(port));
        m_lastFullLog = now;
      }
      return WNET_SEND_PENDING;
    }
  }

  // Broadcast and multicast datagrams bypass the relay and go out unwrapped.
  const bool wrap = m_bRelayed && ip != kBroadcast && !IsMulticast(ip);
  const uint32_t header = wrap ? kSocks5UdpHeaderSize : 0;
  // Length is tested alone first because the sum could wrap: 0xFFFFFFFF plus a 10-byte header is
  // 9.
  if (length > kMaxDatagram || length + header > kMaxDatagram) return WNET_INVALID_ARG;
  const uint32_t total = length + header;
  CUdpPacket* packet = pool->Alloc(total);
  if (!packet) return WNET_NO_MEMORY;

  WBuffer* buffer = packet->m_pBuffer;
  uint8_t* out = buffer->GetBuffer();
  if (wrap) {
    WriteSocks5UdpHeader(out, ip, port);
    packet->m_dwDestIP = m_relayIP;
    packet->m_wDestPort = m_relayPort;
  } else {
    packet->m_dwDestIP = ip;
    packet->m_wDestPort = port;
  }
  std::memcpy(out + header, data, length);
  buffer->SetDataLen(total);
  packet->m_pNext = nullptr;
  {
    WBASELIB::WAutoLock guard(&m_sendLock);
    if (m_sendTail)
      m_sendTail->m_pNext = packet;
    else
      m_sendHead = packet;
    m_sendTail = packet;
    m_queuedBytes += total;
    ++m_queuedPackets;
  }
  // Called after m_sendLock is released, as sending has to get at the same queue.
  TriggerSend();
  return WNET_OK;
}

// The caller must hold m_sendLock. Null means either an empty queue or a pacer that refuses this
// length for now; in the second case the packet stays at the head, so order is kept. The caller
// owns the returned packet and must release it or hand it to PutBack.
CUdpPacket* CUdpSock::TakeHead() {
  CUdpPacket* packet = m_sendHead;
  if (!packet) return nullptr;
  const uint32_t length = packet->m_pBuffer->GetDataLen();
  PacedSender* pacer = m_pacer.load();
  if (pacer && !pacer->CanSend(length)) return nullptr;
  m_sendHead = packet->m_pNext;
  if (!m_sendHead) m_sendTail = nullptr;
  packet->m_pNext = nullptr;
  m_queuedBytes -= length;
  --m_queuedPackets;
  return packet;
}

// Undoes TakeHead under the same lock: the packet returns to the front, ahead of anything queued
// meanwhile, and the pacer gets its bytes back.
void CUdpSock::PutBack(CUdpPacket* packet) {
  const uint32_t length = packet->m_pBuffer->GetDataLen();
  packet->m_pNext = m_sendHead;
  m_sendHead = packet;
  if (!m_sendTail) m_sendTail = packet;
  m_queuedBytes += length;
  ++m_queuedPackets;
  if (PacedSender* pacer = m_pacer.load()) pacer->Restore(length);
}

// Takes over the buffer only when an event is made for it, and then sets the caller's pointer to
// null so that a new buffer is needed. On the earlier returns the caller keeps the buffer and can
// receive into it again.
void CUdpSock::OnRecvFrom(WBuffer*& buffer, uint32_t ip, uint16_t port) {
  if (ip == 0 || port == 0 || !buffer) return;
  const uint8_t* data = buffer->GetBuffer();
  uint32_t length = buffer->GetDataLen();
  uint32_t remoteIP = ip;
  uint16_t remotePort = port;
  // Only datagrams from the relay itself carry the header; those from other senders are delivered
  // as they came.
  if (m_bRelayed && ip == m_relayIP.load() && port == m_relayPort.load()) {
    const uint32_t header = ParseSocks5UdpHeader(data, length, &remoteIP, &remotePort);
    if (header == 0) return;  // dropped; the buffer takes the next datagram
    data += header;
    length -= header;
  }
  WNET_EVENT* event = CGlobalConfig::AllocEvent();
  if (!event) return;
  event->nEventType = WNET_EVENT_UDP_RECV;
  event->dwSockID = m_dwSockID.load();
  event->dwRemoteIP = remoteIP;
  event->wRemotePort = remotePort;
  event->dwLocalIP = m_bindIP.load();
  event->wLocalPort = m_bindPort.load();
  event->dwUserData = m_userValue.load();
  // Points into the buffer, past the header if there was one: a relayed datagram of 110 bytes
  // gives a pData 10 bytes in and a dwDataLen of 100. It is valid only while the event holds
  // pBuffer.
  event->pData = const_cast<uint8_t*>(data);
  event->dwDataLen = length;
  event->pBuffer = buffer;
  buffer = nullptr;
  int count = 0;
  if (!m_events.PushMsg(event, &count)) {
    WNET_LOG(kNetLogInfo, "PushMsg failed,sockId = %d.\n", int(m_dwSockID.load()));
    CGlobalConfig::FreeEvent(event);  // releases the buffer too
    return;
  }
  // One notification covers a run of datagrams: the owner is told when this is the only event
  // waiting, or when the last attempt failed. It should therefore pop until it gets null.
  if (count == 1 || !m_bDataNotified) m_bDataNotified = NotifyOwner(WNET_EVENT_UDP_RECV);
  m_lastDataTime = WBASELIB::WGetTickCount();
}

// Marks the socket broken and queues the close event. It can run again from PopMsg while the owner
// has not been told, and the shutdown part is then skipped because m_bClosed is set.
int32_t CUdpSock::OnClose() {
  WBASELIB::WAutoLock guard(&m_recvLock);
  if (m_bClosed && m_bCloseNotified) return 0;
  const int fd = m_nSock.load();
  if (!m_bClosed && fd >= 0) {
    m_bBroken = true;
    // The descriptor itself stays open until Close, so its number cannot be reused meanwhile.
    shutdown(fd, SHUT_RDWR);
  }
  // Broken from now on, whether or not its owner can be told yet.
  m_bClosed = true;
  // The owner is told only of a close that waits in its queue. One that cannot be
  // queued now (queue full, no event record) is owed: the pop that makes room, or the
  // manager's sweep, queues it.
  WNET_EVENT* event = m_events.IsFull() ? nullptr : CGlobalConfig::AllocEvent();
  if (event) {
    event->nEventType = WNET_EVENT_UDP_CLOSED;
    event->dwSockID = m_dwSockID.load();
    event->dwLocalIP = m_bindIP.load();
    event->wLocalPort = m_bindPort.load();
    event->dwUserData = m_userValue.load();
    if (!m_events.PushMsg(event, nullptr)) {
      CGlobalConfig::FreeEvent(event);
      event = nullptr;
    }
  }
  // Owed means the event is not in the queue; m_bCloseNotified separately records whether the
  // owner was told of one that is.
  m_bCloseOwed = event == nullptr;
  if (event) m_bCloseNotified = NotifyOwner(WNET_EVENT_UDP_CLOSED);
  return 0;
}

}  // namespace WNET_NETWORK
