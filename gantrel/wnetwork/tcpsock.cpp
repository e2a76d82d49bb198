#include "gantrel/wnetwork/tcpsock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/WClock.h"
#include "base/ipaddr.h"
#include "gantrel/wnetwork/globalconfig.h"
#include "gantrel/wnetwork/proxyconnect.h"
#include "gantrel/wnetwork/secrettext.h"
#include "platform/clock.h"

namespace WNET_NETWORK {

namespace {

constexpr uint32_t kBlockingConnect = 0xFFFFFFFF;
// Longest single wait of a timed connect, so a moved test clock ends it soon.
constexpr uint32_t kConnectWaitSliceMs = 50;

int PendingError(int fd) {
  int error = 0;
  socklen_t len = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
  return error;
}

void SetNoDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A value option needs a value and at least 4 bytes; the length answers 4 either way.
bool ValueArgOk(const void* value, uint32_t* length) {
  const bool ok = value && *length >= 4;
  *length = 4;
  return ok;
}

}  // namespace

CTcpSock::~CTcpSock() { Reset(); }

uint32_t CTcpSock::Connect(uint32_t ip, uint16_t port, uint32_t timeout, const WBASE_NOTIFY* notify,
                           uint64_t userValue, bool* connectedNow) {
  bool now = false;
  if (connectedNow) *connectedNow = false;
  if (ip == 0 || port == 0 || !notify) return WNET_INVALID_ARG;
  m_userValue = userValue;

  const uint32_t proxyType = CGlobalConfig::GetProxyType();
  uint32_t result = WNET_OK;
  if (proxyType == WNET_PROXY_NONE) {
    result = DirectConnect(ip, port, timeout, &now);
  } else {
    WNET_CONFIG config = CGlobalConfig::GetConfig();
    result = ProxyConnect(config, ip, port, timeout, &now);
    WipeBytes(config.szPassword, sizeof config.szPassword);
  }
  if (result == WNET_OK && now) LogLocalAddress();
  if (result == WNET_OK) {
    m_recvBuffer = CGlobalConfig::AllocBuffer(kRecvBufferSize);
    if (!m_recvBuffer) {
      WNET_LOG(kNetLogInfo, "Alloc %d bytes from memory allocator failed!", int(kRecvBufferSize));
      result = WNET_NO_MEMORY;
    }
  }
  if (result != WNET_OK) {
    Reset();
    return result;
  }
  m_lastRecvTime = WBASELIB::WGetTickCount();
  {
    WBASELIB::WAutoLock guard(&m_notifyLock);
    m_ownerNotify = *notify;
  }
  m_events.ClearStop();
  m_bDataNotified = true;
  m_bClosed = false;
  m_bCloseNotified = false;
  OnConnectSetup();
  if (now && timeout != 0) m_bConnected = true;
  if (connectedNow) *connectedNow = now;
  return WNET_OK;
}

uint32_t CTcpSock::DirectConnect(uint32_t ip, uint16_t port, uint32_t timeout, bool* connectedNow) {
  const std::string text = IPv4Text(ip);
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Descriptor 0 reads as "none" in places; keep it occupied and take the next one.
  if (fd == 0) fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    WNET_LOG(kNetLogInfo, "create socket failed,sock = %d,remote ip = %s,remote port = %d,error = %d.\n",
             int(m_dwSockID), text.c_str(), int(port), errno);
    return WNET_FAILED;
  }
  if (timeout != kBlockingConnect) WBASELIB::SetSocketNonBlocking(fd, true);

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = ip;
  addr.sin_port = htons(port);
  // An interrupted connect goes on in the background, as an in-progress one does.
  const int rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (rc < 0 && errno != EINPROGRESS && errno != EAGAIN && errno != EINTR) {
    WNET_LOG(kNetLogInfo, "connect failed,sock = %d,remote ip = %s,remote port = %d,error = %d.\n",
             int(m_dwSockID), text.c_str(), int(port), errno);
    close(fd);
    return WNET_FAILED;
  }
  if (rc == 0) *connectedNow = true;

  SetNoDelay(fd);
  m_nSock = fd;
  m_remoteIP = ip;
  m_remotePort = port;
  m_localIP = 0;
  m_localPort = 0;
  if (timeout == 0 || timeout == kBlockingConnect) return WNET_OK;

  // Timed connect: wait for writability on the process clock, in short slices.
  pollfd pfd{fd, POLLOUT, 0};
  int ready = 0;
  const uint32_t start = WBASELIB::WGetTickCount();
  for (;;) {
    const uint32_t elapsed = WBASELIB::WGetTickCount() - start;
    if (elapsed >= timeout) break;
    pfd.revents = 0;
    ready = poll(&pfd, 1, int(std::min(timeout - elapsed, kConnectWaitSliceMs)));
    if (ready > 0 || (ready < 0 && errno != EINTR)) break;
  }
  WBASELIB::SetSocketNonBlocking(fd, false);
  const int error = PendingError(fd);
  if (ready >= 1 && (pfd.revents & POLLOUT) && !(pfd.revents & POLLERR) && error == 0) {
    WNET_LOG(kNetLogInfo, "connect sucess,sock = %d,remote ip = %s,remote port = %d,result = %d.\n",
             int(m_dwSockID), text.c_str(), int(port), ready);
    *connectedNow = true;
    return WNET_OK;
  }
  WNET_LOG(kNetLogInfo, "connect failed,sock = %d,remote ip = %s,remote port = %d,result = %d.\n",
           int(m_dwSockID), text.c_str(), int(port), ready);
  return WNET_FAILED;
}

uint32_t CTcpSock::ProxyConnect(const WNET_CONFIG& config, uint32_t ip, uint16_t port, uint32_t timeout,
                                bool* connectedNow) {
  if (config.nProxyType != WNET_PROXY_HTTP && config.nProxyType != WNET_PROXY_SOCKS4 &&
      config.nProxyType != WNET_PROXY_SOCKS5)
    return WNET_FAILED;
  m_remoteIP = ip;
  m_remotePort = port;
  m_localIP = 0;
  m_localPort = 0;
  if (timeout == 0) {
    m_handshake.reset(new (std::nothrow) CProxyHandshake(config, IPv4Text(ip), port));
    return m_handshake ? WNET_OK : WNET_NO_MEMORY;
  }
  // The caller waits: the whole exchange within its time-out, each step within the
  // step time-out as well.
  ProxyLimits limits;
  if (timeout != kBlockingConnect) limits.deadlineUs = platform::MonotonicUs() + uint64_t(timeout) * 1000;
  const int fd = WNET_NETWORK::ProxyConnect(config, IPv4Text(ip).c_str(), port, limits);
  if (fd < 0) return WNET_FAILED;
  m_nSock = fd;
  *connectedNow = true;
  SetNoDelay(fd);
  return WNET_OK;
}

bool CTcpSock::StartPendingHandshake() {
  if (!m_handshake) return true;
  return m_handshake->Start([this](int descriptor) { OnHandshakeDone(descriptor); });
}

void CTcpSock::OnHandshakeDone(int descriptor) {
  if (descriptor < 0) {
    WNET_LOG(kNetLogInfo, "proxy connect failed,sock = %d,remote ip = %s,remote port = %d.\n", int(m_dwSockID),
             IPv4Text(m_remoteIP).c_str(), int(m_remotePort.load()));
    OnClose();
    return;
  }
  SetNoDelay(descriptor);
  WBASELIB::SetSocketNonBlocking(descriptor, true);
  m_nSock = descriptor;
  Wake();
}

void CTcpSock::LogLocalAddress() {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (getsockname(m_nSock.load(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    WNET_LOG(kNetLogInfo, "getsockname failed,sock = %d,error = %d.\n", int(m_dwSockID), errno);
    return;
  }
  m_localIP = addr.sin_addr.s_addr;
  m_localPort = ntohs(addr.sin_port);
  WNET_LOG(kNetLogInfo, "getsockname,sock = %d,local ip = %s,port = %d.\n", int(m_dwSockID),
           IPv4Text(m_localIP).c_str(), int(m_localPort.load()));
}

uint32_t CTcpSock::Accept(const AcceptedSock* record) {
  if (!record) return WNET_INVALID_ARG;
  m_recvBuffer = CGlobalConfig::AllocBuffer(kRecvBufferSize);
  if (!m_recvBuffer) {
    // The descriptor stays the listen manager's, which closes it.
    WNET_LOG(kNetLogInfo, "Alloc %d bytes from memory allocator failed!", int(kRecvBufferSize));
    return WNET_NO_MEMORY;
  }
  m_nSock = record->nSock;
  m_localIP = record->dwLocalIP;
  m_localPort = record->wLocalPort;
  m_remoteIP = record->dwRemoteIP;
  m_remotePort = record->wRemotePort;
  {
    WBASELIB::WAutoLock guard(&m_notifyLock);
    m_ownerNotify = record->ownerNotify;
    m_acceptNotify = record->managerNotify;
  }
  m_bAccepting = true;
  m_bDataNotified = true;
  m_bClosed = false;
  m_bCloseNotified = false;
  m_events.ClearStop();
  m_lastRecvTime = WBASELIB::WGetTickCount();
  OnAccepted();
  return WNET_OK;
}

int32_t CTcpSock::OnConnect() {
  WBASELIB::WAutoLock guard(&m_recvLock);
  if (m_bConnected) return 0;
  if (PendingError(m_nSock.load()) != 0) return -1;
  m_bConnected = true;
  LogLocalAddress();
  OnConnected();
  if (PushEvent(WNET_EVENT_TCP_CONNECTED, nullptr, nullptr, 0)) NotifyOwner(WNET_EVENT_TCP_CONNECTED);
  WNET_LOG(kNetLogInfo, "Connect server success,sock = %d,serverip = %s,serverpot = %d.\n", int(m_dwSockID),
           IPv4Text(m_remoteIP).c_str(), int(m_remotePort.load()));
  return 0;
}

uint32_t CTcpSock::GetEvents() {
  // A closed socket (the idle sweep leaves it in its thread's list) asks for nothing.
  if (m_bClosed) return 0;
  if (!m_bConnected && !m_bAccepting) return WSOCK_EVENT_CONNECT | WSOCK_EVENT_WATCH;
  // A full event queue stops reading (the bytes wait in the system, none is dropped) and
  // one at the write mark stops writing; the pop that makes room wakes the thread. The
  // flag is raised before the count is read again, so that pop cannot be missed.
  const bool reading = !m_bRecvPaused;
  const bool writing = m_queuedBytes.load() > 0 && m_sendHolds.load() == 0;
  uint32_t queued = m_events.GetCount();
  if ((reading && queued >= kEventQueueCapacity) || (writing && queued >= kWriteMark)) {
    m_bThrottled = true;
    queued = m_events.GetCount();
  }
  uint32_t events = WSOCK_EVENT_WATCH;
  if (reading && queued < kEventQueueCapacity) events |= WSOCK_EVENT_READ;
  if (writing && queued < kWriteMark) events |= WSOCK_EVENT_WRITE;
  return events;
}

int32_t CTcpSock::InternalOnRecvedData(const uint8_t* data, uint32_t length, const uint8_t* more,
                                       uint32_t moreLength) {
  const uint32_t whole = length + moreLength;
  WBuffer* buffer = CGlobalConfig::AllocBuffer(whole);
  if (!buffer) {
    WNET_LOG(kNetLogInfo, "Alloc %d bytes from memory allocator failed!", int(whole));
    return -1;
  }
  std::memcpy(buffer->GetBuffer(), data, length);
  if (moreLength > 0) std::memcpy(buffer->GetBuffer() + length, more, moreLength);
  length = whole;
  buffer->SetDataLen(length);
  if (!PushEvent(WNET_EVENT_TCP_RECV, buffer, buffer->GetBuffer(), length)) {
    WNET_LOG(kNetLogInfo, "PushMsg failed,sockId = %d.\n", int(m_dwSockID));
    return -1;
  }
  if (m_bAccepting) {
    WNET_LOG(kNetLogInfo,
             "InternalOnRecvedData:accepting sock %d received first packet,datalen = %d,dest ip = %s,dest port = %d.\n",
             int(m_dwSockID), int(length), IPv4Text(m_remoteIP).c_str(), int(m_remotePort.load()));
    NotifyAcceptor(WNET_EVENT_TCP_RECV);
  } else if (m_events.GetCount() == 1 || !m_bDataNotified) {
    m_bDataNotified = NotifyOwner(WNET_EVENT_TCP_RECV);
  }
  m_lastRecvTime = WBASELIB::WGetTickCount();
  return 0;
}

bool CTcpSock::PushEvent(uint32_t type, WBuffer* buffer, const uint8_t* data, uint32_t length) {
  WNET_EVENT* event = CGlobalConfig::AllocEvent();
  if (!event) {
    if (buffer) buffer->Release();
    return false;
  }
  event->nEventType = type;
  event->dwSockID = m_dwSockID;
  event->pData = const_cast<uint8_t*>(data);
  event->dwDataLen = length;
  event->dwRemoteIP = m_remoteIP;
  event->dwLocalIP = m_localIP;
  event->wRemotePort = m_remotePort;
  event->wLocalPort = m_localPort;
  event->dwUserData = m_userValue;
  event->pBuffer = buffer;
  if (m_events.PushMsg(event, nullptr)) return true;
  CGlobalConfig::FreeEvent(event);  // releases the buffer too
  return false;
}

bool CTcpSock::NotifyOwner(uint32_t type) {
  WBASE_NOTIFY notify;
  {
    WBASELIB::WAutoLock guard(&m_notifyLock);
    notify = m_ownerNotify;
  }
  return WNET_Notify(m_dwSockID, type, &notify);
}

bool CTcpSock::NotifyAcceptor(uint32_t type) {
  WBASE_NOTIFY notify;
  {
    WBASELIB::WAutoLock guard(&m_notifyLock);
    notify = m_acceptNotify;
  }
  return WNET_Notify(m_dwSockID, type, &notify);
}

void CTcpSock::Wake() {
  if (ISockWaker* waker = m_waker.load()) waker->Wake();
}

uint32_t CTcpSock::SendData(const uint8_t* data, uint32_t length, bool force) {
  if (!m_bConnected) return WNET_NOT_CONNECTED;
  if (!data || length == 0) return WNET_INVALID_ARG;
  if (m_queuedBytes.load() > m_queueLimit.load()) {
    if (FlushSendQueue() < 0 && !force) return WNET_SYSCALL_FAILED;
    // Tested and flagged under the send lock: were the work thread to drain the queue
    // between the two, no buffer would be left to post the send-complete that an
    // answer 8 promises, and the owner would wait for it for good.
    WBASELIB::WAutoLock guard(&m_sendLock);
    if (m_queuedBytes.load() > m_queueLimit.load()) {
      m_bSendCompleteWanted = true;
      if (!force) return WNET_SEND_PENDING;
    }
  }
  if (length > kMaxMessage) return WNET_INVALID_ARG;

  // One sender at a time from the direct write to the append: two callers must not
  // interleave the bytes of their messages.
  WBASELIB::WAutoLock sendGuard(&m_sendLock);
  const bool held = m_sendHolds.load() > 0;
  if (held && m_queuedBytes.load() + length > m_queueLimit.load() && FlushSendQueue() < 0) return WNET_SYSCALL_FAILED;
  uint32_t rest = length;
  if (m_queuedBytes.load() == 0 && !held) {
    const int32_t written = SendDirect(data, length);
    if (written < 0) return WNET_SYSCALL_FAILED;
    if (uint32_t(written) == length) return WNET_OK;
    data += written;
    rest -= uint32_t(written);
  }

  WBuffer* buffer = CGlobalConfig::AllocBuffer(rest);
  if (!buffer) {
    WNET_LOG(kNetLogInfo, "Alloc %d bytes from memory allocator failed!", int(rest));
    // Part of the message is on its way and the rest cannot follow; a retry would send
    // that part twice. The stream cannot go on: the connection ends here.
    if (rest < length) OnClose();
    return WNET_NO_MEMORY;
  }
  std::memcpy(buffer->GetBuffer(), data, rest);
  buffer->SetDataLen(rest);
  buffer->SetOffset(0);
  buffer->m_pNext = nullptr;
  if (m_sendTail)
    m_sendTail->m_pNext = buffer;
  else
    m_sendHead = buffer;
  m_sendTail = buffer;
  m_queuedBytes += rest;
  if (held) return WNET_OK;
  Wake();
  return FlushSendQueue() < 0 ? WNET_SYSCALL_FAILED : WNET_OK;
}

uint32_t CTcpSock::SetSendHold(bool held) {
  if (held) {
    ++m_sendHolds;
    return WNET_OK;
  }
  // Under the send lock: a sender that saw the hold has queued its message before the
  // last hold ends, and one that comes later sees none and writes itself.
  WBASELIB::WAutoLock guard(&m_sendLock);
  // A reset in between dropped the holds: a late release finds none.
  uint32_t holds = m_sendHolds.load();
  while (holds > 0 && !m_sendHolds.compare_exchange_weak(holds, holds - 1)) {
  }
  if (holds != 1 || m_queuedBytes.load() == 0) return WNET_OK;
  // What the system does not take now leaves from the work thread once it can.
  const int32_t written = FlushSendQueue();
  if (m_queuedBytes.load() > 0) Wake();
  return written < 0 ? WNET_SYSCALL_FAILED : WNET_OK;
}

void CTcpSock::OnSendBufferDone() {
  WBuffer* done = m_sendHead;
  if (!done) return;
  m_sendHead = done->m_pNext;
  if (!m_sendHead) m_sendTail = nullptr;
  m_queuedBytes -= done->GetDataLen();
  done->Release();
  if (m_bSendCompleteWanted) PostSendComplete();
}

void CTcpSock::PostSendComplete() {
  if (!PushEvent(WNET_EVENT_TCP_SEND_COMPLETE, nullptr, nullptr, 0))
    WNET_LOG(kNetLogInfo, "Sock %d push WNET_EVENT_TCP_SEND_COMPLETE msg failed, MsgQueue size %d !",
             int(m_dwSockID), int(m_events.GetCount()));
  if (NotifyOwner(WNET_EVENT_TCP_SEND_COMPLETE)) m_bSendCompleteWanted = false;
}

int32_t CTcpSock::OnClose() {
  WBASELIB::WAutoLock guard(&m_recvLock);
  if (m_bClosed && m_bCloseNotified) return 0;
  if (!m_bClosed) {
    const int fd = m_nSock.load();
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
    m_closeType = (m_bAccepting || m_bConnected) ? WNET_EVENT_TCP_CLOSED : WNET_EVENT_TCP_CONNECT_FAILED;
    // The state changes before anyone is told, so an owner reacting to the event
    // already finds the socket closed (sends answer 16).
    m_bConnected = false;
    m_bClosed = true;
  }
  // The owner is told only of a close that waits in its queue. One that cannot be
  // queued now (queue full, no event record) is owed: the pop that makes room, or the
  // manager's sweep, queues it.
  const uint32_t type = m_closeType;
  if (m_events.IsFull() || !PushEvent(type, nullptr, nullptr, 0)) {
    m_bCloseOwed = true;
    return 0;
  }
  m_bCloseOwed = false;
  m_bCloseNotified = m_bAccepting ? NotifyAcceptor(type) : NotifyOwner(type);
  return 0;
}

void CTcpSock::ConfirmAccept() {
  WBASELIB::WAutoLock guard(&m_recvLock);
  // A connection whose peer closed meanwhile stays closed; its close waits in the queue.
  if (!m_bClosed) m_bConnected = true;
  m_bAccepting = false;
  if (m_events.GetCount() > 0) m_bDataNotified = NotifyOwner(WNET_EVENT_TCP_RECV);
  OnAcceptConfirmed();
}

uint32_t CTcpSock::SetNotify(const WBASE_NOTIFY* notify) {
  if (!notify) return WNET_INVALID_ARG;
  {
    WBASELIB::WAutoLock guard(&m_notifyLock);
    m_ownerNotify = *notify;
  }
  WBASELIB::WAutoLock guard(&m_recvLock);
  WNET_EVENT oldest;
  if (m_events.PeekMsg(&oldest)) m_bDataNotified = NotifyOwner(oldest.nEventType);
  return WNET_OK;
}

WNET_EVENT* CTcpSock::PopMsg(uint32_t) {
  int left = 0;
  WNET_EVENT* event = m_events.PopMsg(0, &left);
  if (!event) return nullptr;
  event->dwUserData = m_userValue;
  if (uint32_t(left) < kWriteMark && m_bThrottled.exchange(false)) Wake();
  if (m_bCloseOwed) OnClose();
  return event;
}

uint32_t CTcpSock::SetUserValue(uint64_t value) {
  m_userValue = value;
  return WNET_OK;
}

uint32_t CTcpSock::SetRecvPause(bool paused) {
  m_bRecvPaused = paused;
  if (!paused) Wake();
  return WNET_OK;
}

uint32_t CTcpSock::SetSockOpt(uint32_t option, const void* value, uint32_t* length) {
  if (!length) return WNET_FAILED;
  switch (option) {
    case WNET_OPT_SEND_QUEUE_LIMIT:
    case WNET_OPT_TIMEOUT: {
      if (!ValueArgOk(value, length)) return WNET_FAILED;
      uint32_t v;
      std::memcpy(&v, value, 4);
      (option == WNET_OPT_TIMEOUT ? m_timeout : m_queueLimit) = v;
      return WNET_OK;
    }
    case WNET_OPT_RECV_BUFSIZE:
      WNET_LOG(kNetLogInfo, "not support recv bufsize.");
      return WNET_NOT_SUPPORTED;
    case WNET_OPT_SYS_SNDBUF:
    case WNET_OPT_SYS_RCVBUF: {
      if (!ValueArgOk(value, length)) return WNET_FAILED;
      int v;
      std::memcpy(&v, value, 4);
      setsockopt(m_nSock.load(), SOL_SOCKET, option == WNET_OPT_SYS_SNDBUF ? SO_SNDBUF : SO_RCVBUF, &v, sizeof v);
      return WNET_OK;
    }
    default:
      return WNET_NOT_SUPPORTED;
  }
}

uint32_t CTcpSock::GetSockOpt(uint32_t option, void* value, uint32_t* length) {
  if (!length) return WNET_FAILED;
  switch (option) {
    case WNET_OPT_SEND_QUEUE_LIMIT:
    case WNET_OPT_TIMEOUT: {
      if (!ValueArgOk(value, length)) return WNET_FAILED;
      const uint32_t v = option == WNET_OPT_TIMEOUT ? m_timeout.load() : m_queueLimit.load();
      std::memcpy(value, &v, 4);
      return WNET_OK;
    }
    case WNET_OPT_RECV_BUFSIZE:
      WNET_LOG(kNetLogInfo, "not support recv bufsize.");
      return WNET_NOT_SUPPORTED;
    case WNET_OPT_SYS_SNDBUF:
    case WNET_OPT_SYS_RCVBUF: {
      if (!value) return WNET_FAILED;
      socklen_t len = *length;
      if (getsockopt(m_nSock.load(), SOL_SOCKET, option == WNET_OPT_SYS_SNDBUF ? SO_SNDBUF : SO_RCVBUF, value,
                     &len) != 0)
        return WNET_SYSCALL_FAILED;
      *length = len;
      return WNET_OK;
    }
    default:
      return WNET_NOT_SUPPORTED;
  }
}

bool CTcpSock::IsTimedOut() {
  const uint32_t timeout = m_timeout.load();
  if (timeout == kNeverTimeout) return false;
  return WBASELIB::WGetTickCount() - m_lastRecvTime.load() >= timeout;
}

void CTcpSock::WaitSendDone() {
  if (m_nSock.load() < 0) return;
  for (int i = 0; i < 10 && m_queuedBytes.load() > 0; ++i) WBASELIB::WSleep(100);
}

uint32_t CTcpSock::Reset() {
  // Its outcome must not reach the socket once it is reset or reused.
  if (m_handshake) {
    m_handshake->Cancel();
    m_handshake.reset();
  }
  // Sends held back when the socket is closed leave now, as they would have unheld;
  // nobody is told of their completion, its event would be dropped below.
  if (m_sendHolds.load() > 0 && m_bConnected) {
    m_bSendCompleteWanted = false;
    FlushSendQueue();
  }
  m_bClosed = true;
  m_bCloseNotified = true;
  m_bConnected = false;
  const int fd = m_nSock.exchange(-1);
  if (fd >= 0) {
    // A work thread may still hold the descriptor in its wait; shutting down first lets
    // the peer see the close now rather than when that wait ends.
    shutdown(fd, SHUT_RDWR);
    close(fd);
  }
  OnReset();
  {
    WBASELIB::WAutoLock guard(&m_sendLock);
    while (WBuffer* b = m_sendHead) {
      m_sendHead = b->m_pNext;
      b->Release();
    }
    m_sendTail = nullptr;
    m_queuedBytes = 0;
    m_queueLimit = kDefaultQueueLimit;
    m_sendHolds = 0;
  }
  m_timeout = kDefaultTimeout;
  {
    WBASELIB::WAutoLock guard(&m_recvLock);
    while (WNET_EVENT* event = m_events.PopMsg(0, nullptr)) CGlobalConfig::FreeEvent(event);
    m_events.SetStop();
    if (m_recvBuffer) {
      m_recvBuffer->Release();
      m_recvBuffer = nullptr;
    }
  }
  m_bSendCompleteWanted = false;
  m_bCloseOwed = false;
  m_userValue = 0;
  {
    WBASELIB::WAutoLock guard(&m_notifyLock);
    m_ownerNotify = WBASE_NOTIFY{};
    m_acceptNotify = WBASE_NOTIFY{};
  }
  m_bAccepting = false;
  m_lastRecvTime = 0;
  m_bRecvPaused = false;
  m_bThrottled = false;
  m_waker = nullptr;
  return WNET_OK;
}

}  // namespace WNET_NETWORK
