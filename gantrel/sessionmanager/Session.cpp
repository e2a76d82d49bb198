// CWSession: creation, states, timers, closing and recycling, events towards the owner,
// and the owner's calls.
#include "gantrel/sessionmanager/Session.h"

#include <algorithm>
#include <cstring>

#include "base/WClock.h"
#include "gantrel/sessionmanager/GlobalConfig.h"
#include "gantrel/sessionmanager/SessionEventQueue.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

using WNET_NETWORK::IPv4Text;

namespace {

// Socket-layer options behind the session options that name one.
uint32_t SocketOption(uint32_t option) {
  switch (option) {
    case 0x1000:
      return WNET_OPT_SYS_SNDBUF;
    case 0x1001:
      return WNET_OPT_SEND_QUEUE_LIMIT;
    case 0x1005:
      return WNET_OPT_SYS_RCVBUF;
    case 0x1006:
      return WNET_OPT_RECV_BUFSIZE;
    default:
      return 0;
  }
}

}  // namespace

CWSession::~CWSession() { Reset(); }

bool CWSession::Init(CGlobalConfig* config, CSessionEventQueue* queue, const WBASE_NOTIFY* udpNotify,
                     const WBASE_NOTIFY* tcpNotify, const WBASE_NOTIFY* timerNotify) {
  if (!config || !queue) return false;
  CRankedAutoLock guard(&m_lock);
  m_pConfig = config;
  m_pQueue = queue;
  if (udpNotify) m_udpNotify = *udpNotify;
  if (tcpNotify) m_tcpNotify = *tcpNotify;
  if (timerNotify) m_timerNotify = *timerNotify;
  // The session id travels as the timer record's value (StartTimer); the notify's own
  // user value names the manager thread.
  m_reader.Init(config->m_pMemoryAllocator, this);
  if (config->m_pTimerManager) {
    m_housekeepTimer = config->m_pTimerManager->CreateTimer();
    m_heartbeatTimer = config->m_pTimerManager->CreateTimer();
    m_replyTimer = config->m_pTimerManager->CreateTimer();
  }
  ApplySessionTimeout(kDefaultTimeoutMs);
  m_dwLastRecvTime = WBASELIB::WGetTickCount();
  m_dwLastAckTime = m_dwLastRecvTime;
  return true;
}

bool CWSession::Connect(const char* addrLink, uint32_t sessionType, uint16_t dstAppId, const WBASE_NOTIFY* notify,
                        uint32_t udpSock, uint8_t shareTcp) {
  CRankedAutoLock guard(&m_lock);
  if (!addrLink || !notify || !m_pConfig || m_state != SESSION_STATE_CLOSED) return false;
  m_bVersion = kMaxVersion;
  m_bSessionType = uint8_t(sessionType);
  m_wAppID = dstAppId;
  m_notify = *notify;
  m_bAccepted = 0;
  m_dwUdpSock = udpSock;
  m_bShareTcp = shareTcp;
  m_connector = std::make_unique<CSessionConnector>();
  SetState(SESSION_STATE_CONNECTING);
  // The connect thread calls back under m_lock, so it waits until this returns.
  if (!m_connector->Init(m_pConfig, this) ||
      !m_connector->Connect(addrLink, sessionType, dstAppId, m_wLocalID, udpSock, shareTcp)) {
    SetState(SESSION_STATE_CLOSED);
    return false;
  }
  return true;
}

bool CWSession::Accept(uint16_t peerSessionId, uint8_t version, uint8_t sessionType, uint8_t securityType,
                       const WBASE_NOTIFY* notify, bool tcp, uint32_t sock, uint32_t localIp, uint16_t localPort,
                       uint32_t remoteIp, uint16_t remotePort, uint16_t appId) {
  CRankedAutoLock guard(&m_lock);
  if (!notify || !m_pConfig || m_state != SESSION_STATE_CLOSED) return false;
  ISessionSecurity* security = GetSessionSecurity(securityType);
  if (!security) return false;
  m_bVersion = std::min(version, kMaxVersion);
  m_wPeerID = peerSessionId;
  m_bSessionType = sessionType;
  m_bSecurityType = securityType;
  m_pSecurity = security;
  m_notify = *notify;
  m_wAppID = appId;
  m_bAccepted = 1;
  m_dwSockID = sock;
  m_bTcp = tcp;
  m_dwRemoteIP = remoteIp;
  m_wRemotePort = remotePort;
  m_dwLocalIP = localIp;
  m_wLocalPort = localPort;
  const uint16_t kind = tcp ? SERVER_ADDR_TCP
                            : (sessionType == SESSION_TYPE_DATAGRAM ? SERVER_ADDR_UDP : SERVER_ADDR_KCP);
  m_curAddr = ServerAddrItem{localIp, localPort, kind};
  if (tcp) m_pConfig->m_pNetwork->SetTcpSockUserData(sock, m_wLocalID);
  OnCreated();
  const std::string local = IPv4Text(localIp);
  const std::string remote = IPv4Text(remoteIp);
  SESS_LOG(SESS_LOG_TRACE,
           "Accept Session,sessiontype = %d,local sessionid = %d,peer sessionid = %d,tcp = %d,bkcp = %d,sock = "
           "%d,LocalIP = %s,LocalPort = %d,dwRemoteIP = %s,dwRemotePort = %d,AppID = %d,Notify ThreadID = "
           "%d,ThreadMsg = %d",
           int(sessionType), int(m_wLocalID), int(peerSessionId), int(tcp), int(kind == SERVER_ADDR_KCP), int(sock),
           local.c_str(), int(localPort), remote.c_str(), int(remotePort), int(appId), int(notify->msgQueue.nQueueId),
           int(notify->msgQueue.nQueueMsgType));
  return true;
}

bool CWSession::OnConnectSuccess(const ServerAddrItem* item, ISessionSecurity* security, uint8_t version,
                                 uint8_t securityType, uint16_t peerSessionId, uint32_t sock, uint32_t localIp,
                                 uint16_t localPort, const uint8_t* pending, uint32_t pendingLen) {
  {
    CRankedAutoLock guard(&m_lock);
    if (m_state != SESSION_STATE_CONNECTING || !m_pConfig) return false;
    m_bTcp = item->addrType == SERVER_ADDR_TCP;
    m_dwSockID = sock;
    m_bVersion = std::min(version, kMaxVersion);
    m_pSecurity = security;
    m_bSecurityType = securityType;
    m_wPeerID = peerSessionId;
    m_dwRemoteIP = item->ip;
    m_wRemotePort = item->port;
    m_dwLocalIP = localIp;
    m_wLocalPort = localPort;
    m_curAddr = *item;
    m_addrList.assign(1, *item);
    OnCreated();
    const std::string local = IPv4Text(localIp);
    const std::string remote = IPv4Text(item->ip);
    SESS_LOG(SESS_LOG_TRACE,
             "Session Created,local sessionid=%d, peer sessionid=%d, sessiontype=%d,tcp=%d, bkcp=%d, sock=%d, "
             "LocalIP=%s, LocalPort=%d, m_dwLocalIP=%u, RemoteIP=%s, RemotePort=%d",
             int(m_wLocalID), int(peerSessionId), int(m_bSessionType), int(m_bTcp), int(m_bHasKcp.load()), int(sock),
             local.c_str(), int(localPort), localIp, remote.c_str(), int(item->port));
    PostSessionEvent(SESSION_EVENT_CREATED);
    AdoptSocket(sock, localIp, localPort, pending, pendingLen);
  }
  FlushNotices();
  return true;
}

void CWSession::AdoptSocket(uint32_t sock, uint32_t localIp, uint16_t localPort, const uint8_t* pending,
                            uint32_t pendingLen) {
  // Bytes that followed the reply in its read come before anything the socket layer
  // still holds, which reaches the working thread only once the notify is switched.
  if (pendingLen > 0 && m_bTcp) {
    WNET_EVENT event{};
    event.nEventType = WNET_EVENT_TCP_RECV;
    event.dwSockID = sock;
    event.pData = const_cast<uint8_t*>(pending);
    event.dwDataLen = pendingLen;
    event.dwLocalIP = localIp;
    event.wLocalPort = localPort;
    if (!m_reader.ProcessTcpData(event, m_wLocalID)) {
      SESS_LOG(SESS_LOG_TRACE, "Process tcp packet failed,sessionid = %d,sock = %d.\n", int(m_wLocalID), int(sock));
      Disconnect();
    }
  }
  if (m_dwSockID != sock) return;
  if (m_bTcp) {
    m_pConfig->m_pNetwork->SetTcpSockNotify(sock, &m_tcpNotify);
  } else if (sock != m_dwUdpSock) {
    // The session's own datagram socket was made without an owner: its datagrams and
    // its close must reach this session. A shared one keeps its listener's routing.
    m_pConfig->m_pNetwork->SetUdpSockUserData(sock, m_wLocalID);
    m_pConfig->m_pNetwork->SetUdpSockNotify(sock, &m_udpNotify);
  }
}

void CWSession::OnConnectFail() {
  {
    CRankedAutoLock guard(&m_lock);
    if (m_state != SESSION_STATE_CONNECTING) return;
    SetState(SESSION_STATE_CLOSED);
    PostSessionEvent(SESSION_EVENT_CREATEFAIL);
  }
  FlushNotices();
}

void CWSession::SetState(uint32_t state) {
  if (state == m_state) return;
  const uint32_t old = m_state;
  m_state = state;
  if (old == SESSION_STATE_CREATED) StopHeartbeat();
  if (state == SESSION_STATE_CREATED) StartHeartbeat();
  if (state == SESSION_STATE_CLOSED) {
    // A pre-closing session needs its next tick to leave the manager's map, however
    // it came to close (last acknowledgement, the peer's bye, a lost connection).
    if (m_housekeepTimer && !m_bPreClose) m_housekeepTimer->Stop();
  } else if (m_housekeepTimer && !m_housekeepTimer->IsActive()) {
    StartTimer(m_housekeepTimer, 1, kHousekeepingMs);
  }
}

void CWSession::StartTimer(const std::shared_ptr<IJwTimer>& timer, uint32_t mode, uint32_t intervalMs) {
  if (!timer) return;
  // Expiries reach the manager thread as message 210 with this session's id.
  JwTimerNotify record;
  record.Notify = m_timerNotify;
  record.nParam = m_wLocalID;
  timer->Start(mode, intervalMs, &record);
}

bool CWSession::OnTimer(uint32_t timerId) {
  bool result = true;
  {
    CRankedAutoLock guard(&m_lock);
    if (m_housekeepTimer && m_housekeepTimer->IsMine(timerId)) {
      result = CheckSessionTimeout();
    } else if (m_state == SESSION_STATE_CREATED) {
      if (m_heartbeatTimer && m_heartbeatTimer->IsMine(timerId))
        SendHeartbeat();
      else if (m_replyTimer && m_replyTimer->IsMine(timerId))
        OnHeartbeatReplyTimer();
    }
  }
  return result;
}

void CWSession::OnCreated() {
  m_bClosedNotified = 0;
  m_dwCreatedTime = WBASELIB::WGetTickCount();
  m_reader.Reset();
  m_reader.SetVersion(m_bVersion);
  m_bRecvData = 0;
  m_dwRecvPackets = m_dwRecvBytes = m_dwSentPackets = m_dwSentBytes = 0;
  m_dwMeasureStart = m_dwCreatedTime;
  if (m_curAddr.addrType == SERVER_ADDR_KCP) CreateKcp();
  ApplySessionTimeout(m_dwTimeout);
  SetState(SESSION_STATE_CREATED);
}

void CWSession::OnSessionClosed() {
  if (m_state == SESSION_STATE_CLOSED && m_bClosedNotified) return;
  SetState(SESSION_STATE_CLOSED);
  m_bClosedNotified = PostSessionEvent(SESSION_EVENT_CLOSED) ? 1 : 0;
}

bool CWSession::Close() {
  CRankedAutoLock guard(&m_lock);
  if (m_connector) m_connector->SignalStop();
  if (m_reconnector) m_reconnector->SignalStop();
  m_pQueue = nullptr;
  m_notices.clear();
  if (m_state != SESSION_STATE_CLOSED) {
    // Closing again while pre-closing changes nothing.
    if (m_bPreClose) return false;
    // Packets written to the socket layer may still sit in its send queue, which
    // closing the socket drops: every packet not yet acknowledged counts, not only
    // those never written.
    if (IsAckedTcp() && !m_ackBuffer.empty()) {
      m_bPreClose = 1;
      m_dwPreCloseTime = WBASELIB::WGetTickCount();
      m_bClosedNotified = 1;
      m_notify = WBASE_NOTIFY();
      SESS_LOG(SESS_LOG_TRACE, "Pre close reliable session, sessionid = %d, sock = %d, ackbuffer size = %d.\n",
               int(m_wLocalID), int(m_dwSockID), int(m_dwAckBytes));
      return false;
    }
  }
  SendByeAndClose();
  // A session that ended while pre-closing still ticks; it leaves the map now.
  if (m_housekeepTimer) m_housekeepTimer->Stop();
  return true;
}

bool CWSession::IsPreClosing() {
  CRankedAutoLock guard(&m_lock);
  return m_bPreClose != 0;
}

namespace {
// Notices this thread is delivering (of any session) at the moment.
thread_local int t_deliveringNotices = 0;
}  // namespace

void CWSession::WaitForNotices() {
  std::unique_lock<std::mutex> guard(m_deliverMutex);
  if (t_deliveringNotices > 0) return;
  m_delivered.wait(guard, [this] { return !m_bDelivering; });
}

void CWSession::NotifyAccepted() {
  PostSessionEvent(SESSION_EVENT_ACCEPTED);
  FlushNotices();
}

void CWSession::SendByeAndClose() {
  if (m_state != SESSION_STATE_CLOSED && m_dwSockID != 0 && m_pConfig) {
    // Messages the KCP channel still holds leave before the bye.
    if (m_bHasKcp.load()) {
      CRankedAutoLock kcp(&m_kcpLock);
      if (m_kcp) m_kcp->Flush();
    }
    const int times = m_bTcp ? 1 : 3;
    for (int i = 0; i < times; ++i)
      m_pConfig->m_msgWriter.WriteSessionBye(m_wPeerID, m_bVersion, m_dwSockID, m_bTcp, m_dwRemoteIP, m_wRemotePort);
    SESS_LOG(SESS_LOG_TRACE, "Send Session Bye,sessionid = %d,dstsessionid = %d.\n", int(m_wLocalID),
             int(m_wPeerID));
  }
  m_bClosedNotified = 1;
  SetState(SESSION_STATE_CLOSED);
  CloseSocket();
}

void CWSession::CloseSocket() {
  if (m_dwSockID == 0 || !m_pConfig) return;
  if (m_bTcp) {
    m_pConfig->m_pNetwork->CloseTcpSock(m_dwSockID);
  } else if (!m_bAccepted && m_dwSockID != m_dwUdpSock) {
    m_pConfig->m_pNetwork->CloseUdpSock(m_dwSockID);
  }
  SESS_LOG(SESS_LOG_TRACE, "Close Session Socket,sessionid = %d,sock = %d,tcp = %d.\n", int(m_wLocalID),
           int(m_dwSockID), int(m_bTcp));
  m_dwSockID = 0;
}

void CWSession::Reset() {
  std::unique_ptr<CSessionConnector> connector;
  std::unique_ptr<CSessionReconnector> reconnector;
  {
    CRankedAutoLock guard(&m_lock);
    connector = std::move(m_connector);
    reconnector = std::move(m_reconnector);
    SendByeAndClose();
  }
  // Joined without any lock: the connect and reconnect threads may be waiting for m_lock,
  // or telling an owner that calls the manager back.
  lockorder::CheckNothingHeld("a session's helper threads");
  connector.reset();
  reconnector.reset();
  JoinRetiredHelpers();
  CRankedAutoLock guard(&m_lock);
  ClearFields();
}

void CWSession::ClearFields() {
  StopHeartbeat();
  if (m_housekeepTimer) m_housekeepTimer->Stop();
  m_housekeepTimer.reset();
  m_heartbeatTimer.reset();
  m_replyTimer.reset();
  m_reader.Reset();
  ReleaseKcp();
  ReleaseSessionSecurity(m_pSecurity);
  m_pSecurity = nullptr;
  m_addrList.clear();
  m_notices.clear();
  m_pConfig = nullptr;
  m_pQueue = nullptr;
  m_udpNotify = WBASE_NOTIFY();
  m_tcpNotify = WBASE_NOTIFY();
  m_timerNotify = WBASE_NOTIFY();
  m_notify = WBASE_NOTIFY();
  {
    CRankedAutoLock user(&m_userLock);
    m_userValue = 0;
    m_userPointer = nullptr;
  }
  m_wPeerID = 0;
  m_wAppID = 0;
  m_bSessionType = 0;
  m_bSecurityType = 0;
  m_bVersion = kMaxVersion;
  m_bAccepted = 0;
  m_dwSockID = 0;
  m_bTcp = false;
  m_curAddr = ServerAddrItem{};
  m_dwRemoteIP = m_dwLocalIP = 0;
  m_wRemotePort = m_wLocalPort = 0;
  m_dwUdpSock = 0;
  m_bShareTcp = 0;
  m_state = SESSION_STATE_CLOSED;
  m_bClosedNotified = 1;
  m_bPreClose = 0;
  m_dwPreCloseTime = 0;
  m_bRecvData = 0;
  m_bSockBlocked = false;
  m_dwCreatedTime = 0;
  m_dwTimeout = kDefaultTimeoutMs;
  m_dwReconnectWait = 3 * kDefaultTimeoutMs;
  m_dwLastRecvTime = 0;
  m_dwDisconnectTime = 0;
  m_dwSendWindow = 0x80000;
  m_wNextSendSeq = 0;
  m_wLastRecvSeq = 0xFFFF;
  ClearAckBuffer();
  m_bAppBlocked = 0;
  m_dwBlockedCount = 0;
  m_dwLastBlockLog = 0;
  m_wPeerLastRecvSeq = 0xFFFF;
  m_dwRecvSinceAck = 0;
  m_dwLastDataWrite = 0;
  m_dwRecvPackets = m_dwRecvBytes = m_dwSentPackets = m_dwSentBytes = 0;
  m_dwMeasureStart = 0;
  m_kcpNotify = WBASE_NOTIFY();
}

bool CWSession::PostSessionEvent(uint32_t code) {
  bool pushed = false;
  {
    CRankedAutoLock guard(&m_lock);
    if (m_bPreClose) return true;
    if (!m_pConfig) return false;
    SESSION_EVENT2* record = m_pConfig->AllocEvent();
    if (!record) return false;
    record->type = code;
    record->sessionid = m_wLocalID;
    record->userValue = m_userValue;
    record->userPointer = m_userPointer;
    pushed = PushEvent(record);
  }
  return pushed;
}

bool CWSession::PushEvent(SESSION_EVENT2* event, uint32_t* queued) {
  if (!m_pQueue) {
    SESS_LOG(SESS_LOG_TRACE, "Failed to push event to null queue,sessionid = %d,event = %d.\n", int(m_wLocalID),
             int(event->type));
    m_pConfig->FreeEvent(event);
    return false;
  }
  int count = 0;
  // A TCP stream loses nothing, whatever the session type: its socket pauses instead, and
  // what one read brought before the pause took hold (up to a spill read's worth of
  // packets) waits past the bound, in order. Only datagrams may be lost.
  const bool paced = event->type == SESSION_EVENT_DATA && event->tcp;
  if (!m_pQueue->PushMsg(event, &count, paced)) {
    SESS_LOG(SESS_LOG_TRACE, "Failed to push event to queue,sessionid = %d,event = %d,queue msg count = %d.\n",
             int(m_wLocalID), int(event->type), int(m_pQueue->GetCount()));
    m_pConfig->CountDroppedEvent();
    m_pConfig->FreeEvent(event);
    return false;
  }
  if (queued) *queued = uint32_t(count);
  if (count == 1 || !m_pConfig->m_bServerMode) {
    m_notices.push_back(event->type);
    m_bNoticesPending.store(true);
  }
  return true;
}

void CWSession::FlushNotices() {
  // Most received batches add no notice (the queue was not empty): skip the locks.
  if (!m_bNoticesPending.load()) return;
  {
    // A delivery under way, on this thread (the owner called back from a notice) or on
    // another, tells what was added here after what it is telling now, in order.
    std::lock_guard<std::mutex> guard(m_deliverMutex);
    if (m_bDelivering) return;
    m_bDelivering = true;
  }
  ++t_deliveringNotices;
  for (;;) {
    bool queueGone = false;
    while (!queueGone && m_bNoticesPending.load()) {
      std::vector<uint32_t> codes;
      WBASE_NOTIFY notify;
      uint16_t id = 0;
      {
        // The first notice's owner is read with the notices themselves. After the owner's
        // close the session's id is the manager's to change: it is not read then.
        CRankedAutoLock guard(&m_lock);
        m_bNoticesPending.store(false);
        codes.swap(m_notices);
        queueGone = m_pQueue == nullptr;
        if (!queueGone) {
          notify = m_notify;
          id = m_wLocalID;
        }
      }
      for (size_t i = 0; i < codes.size() && !queueGone; ++i) {
        const uint32_t code = codes[i];
        if (i > 0) {
          CRankedAutoLock guard(&m_lock);
          // After the owner's close (maybe from the notice before) its queue is gone and
          // so are the notices.
          queueGone = m_pQueue == nullptr;
          if (queueGone) break;
          notify = m_notify;
          id = m_wLocalID;
        }
        lockorder::CheckNoticeDelivery("a session's owner");
        if (!WBASELIB::WBaseNotifyDeliver(&notify, code, id, 0))
          SESS_LOG(SESS_LOG_TRACE, "Failed to notify session event,sessionid = %d,event = %d,\n", int(id), int(code));
      }
    }
    // A notice added after the last look found the delivery still under way and left
    // it here: look again before handing the delivery back.
    std::lock_guard<std::mutex> guard(m_deliverMutex);
    if (queueGone || !m_bNoticesPending.load()) {
      m_bDelivering = false;
      m_delivered.notify_all();
      break;
    }
  }
  --t_deliveringNotices;
}

CWSession::Traffic CWSession::GetTraffic() {
  CRankedAutoLock guard(&m_lock);
  return Traffic{m_dwRecvPackets, m_dwRecvBytes, m_dwSentPackets, m_dwSentBytes};
}

HRESULT CWSession::GetSessionInfo(SESSION_INFO* info) {
  if (!info) return E_POINTER;
  CRankedAutoLock guard(&m_lock);
  if (m_bPreClose) return E_FAIL;
  info->sessionType = m_bSessionType;
  info->tcp = m_bTcp ? 1 : 0;
  info->localAddr = m_dwLocalIP;
  info->localPort = m_wLocalPort;
  info->remoteAddr = m_dwRemoteIP;
  info->remotePort = m_wRemotePort;
  info->state = m_state;
  return S_OK;
}

HRESULT CWSession::SetSessionNotify(const WBASE_NOTIFY* notify) {
  if (!notify) return E_POINTER;
  CRankedAutoLock guard(&m_lock);
  if (m_bPreClose) return E_FAIL;
  m_notify = *notify;
  SESS_LOG(SESS_LOG_TRACE, "Set Session Notify,sessionid = %d,ThreadID = %d,ThreadMsg = %d.\n", int(m_wLocalID),
           int(notify->msgQueue.nQueueId), int(notify->msgQueue.nQueueMsgType));
  return S_OK;
}

HRESULT CWSession::SetSessionUserData(uint64_t value, void* pointer) {
  CRankedAutoLock guard(&m_lock);
  if (m_bPreClose) return E_FAIL;
  CRankedAutoLock user(&m_userLock);
  m_userValue = value;
  m_userPointer = pointer;
  return S_OK;
}

HRESULT CWSession::GetSessionUserData(uint64_t* value, void** pointer) {
  CRankedAutoLock guard(&m_lock);
  if (m_bPreClose) return E_FAIL;
  if (value) *value = m_userValue;
  if (pointer) *pointer = m_userPointer;
  return S_OK;
}

void CWSession::ReadUserData(uint64_t* value, void** pointer) {
  CRankedAutoLock user(&m_userLock);
  *value = m_userValue;
  *pointer = m_userPointer;
}

HRESULT CWSession::SetSessionTimeout(uint32_t timeoutMs) {
  CRankedAutoLock guard(&m_lock);
  ApplySessionTimeout(timeoutMs);
  return S_OK;
}

HRESULT CWSession::SetSessionOption(uint32_t option, const void* value, uint32_t length) {
  if (!value) return E_INVALIDARG;
  CRankedAutoLock guard(&m_lock);
  if (m_bPreClose) return E_FAIL;
  uint32_t v = 0;
  if (length == 4) std::memcpy(&v, value, 4);
  if (option == SESSION_OPTION_SENDWINDOW) {
    if (length == 4) m_dwSendWindow = v;
    return S_OK;
  }
  if (option == SESSION_OPTION_TIMEOUT) {
    if (length == 4) ApplySessionTimeout(v);
    return S_OK;
  }
  const uint32_t sockOption = SocketOption(option);
  if (sockOption != 0 && m_dwSockID != 0 && m_pConfig) {
    uint32_t len = length;
    if (m_bTcp)
      m_pConfig->m_pNetwork->SetTcpSockOpt(m_dwSockID, sockOption, value, &len);
    else
      m_pConfig->m_pNetwork->SetUdpSockOpt(m_dwSockID, sockOption, value, &len);
  }
  return S_OK;
}

HRESULT CWSession::GetSessionOption(uint32_t option, uint32_t* value, int32_t* length) {
  if (!value || !length) {
    if (length) *length = 4;
    return E_INVALIDARG;
  }
  CRankedAutoLock guard(&m_lock);
  if (m_bPreClose) return E_FAIL;
  const uint32_t sockOption = SocketOption(option);
  if (sockOption != 0 && m_dwSockID != 0 && m_pConfig) {
    uint32_t len = uint32_t(*length);
    if (m_bTcp)
      m_pConfig->m_pNetwork->GetTcpSockOpt(m_dwSockID, sockOption, value, &len);
    else
      m_pConfig->m_pNetwork->GetUdpSockOpt(m_dwSockID, sockOption, value, &len);
    *length = int32_t(len);
  }
  if (*length == 4 && option == SESSION_OPTION_SENDWINDOW) *value = m_dwSendWindow;
  if (*length == 4 && option == SESSION_OPTION_TIMEOUT) *value = m_dwTimeout;
  return S_OK;
}
