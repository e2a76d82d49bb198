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

constexpr uint8_t kRejectedResult = 15;

uint32_t DataHeadLen(uint8_t sessionType) {
  return sessionType == SESSION_TYPE_RELIABLE ? kSessionReliableHeadLen : kSessionHeadLen;
}

// KCP channel parameters of every session.
constexpr int kKcpWindow = 128;
constexpr uint32_t kKcpMinRto = 30;
// The receive window is measured over this long before the receive buffer is checked.
constexpr uint32_t kMeasureMs = 5000;
constexpr double kRecvRateKbps = 500;
constexpr uint32_t kMinRecvBuffer = 0x10000;
constexpr uint32_t kMaxSendQueueLimit = 0x40000;

}  // namespace

CWSession::~CWSession() { Reset(); }

int32_t CWSession::KcpTimeDiff(uint32_t a, uint32_t b) {
  const int64_t d = int64_t(a) - int64_t(b);
  if (d >= -999999 && d < 1000000) return int32_t(d);
  return a < b ? 1 : -1;
}

bool CWSession::Init(CGlobalConfig* config, CSessionEventQueue* queue, const WBASE_NOTIFY* udpNotify,
                     const WBASE_NOTIFY* tcpNotify, const WBASE_NOTIFY* timerNotify) {
  if (!config || !queue) return false;
  WBASELIB::WAutoLock guard(&m_lock);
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
  WBASELIB::WAutoLock guard(&m_lock);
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
  WBASELIB::WAutoLock guard(&m_lock);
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
    WBASELIB::WAutoLock guard(&m_lock);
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
    WBASELIB::WAutoLock guard(&m_lock);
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

void CWSession::StartHeartbeat() {
  m_bFastHeartbeat = 0;
  StartTimer(m_heartbeatTimer, 1, kHeartbeatMs);
  m_dwLastRecvTime = WBASELIB::WGetTickCount();
}

void CWSession::StopHeartbeat() {
  m_bFastHeartbeat = 0;
  if (m_heartbeatTimer) m_heartbeatTimer->Stop();
  if (m_replyTimer) m_replyTimer->Stop();
  m_bReplyTimerArmed = 0;
}

void CWSession::SendHeartbeat() {
  if (m_pConfig && m_dwSockID != 0) {
    const HRESULT hr =
        m_pConfig->m_msgWriter.WriteSessionHeartbeat(m_wPeerID, m_bVersion, m_dwSockID, m_bTcp, m_dwRemoteIP,
                                                     m_wRemotePort);
    if (FAILED(hr))
      SESS_LOG(SESS_LOG_TRACE, "WriteSessionHeartbeat failed,sessionid = %d,sock = %d,hr = %08x.\n",
               int(m_wLocalID), int(m_dwSockID), unsigned(hr));
  }
  if (!m_bReplyTimerArmed) {
    StartTimer(m_replyTimer, 0, kHeartbeatReplyMs);
    m_bReplyTimerArmed = 1;
  }
}

void CWSession::OnHeartbeatReplyTimer() {
  m_bReplyTimerArmed = 0;
  if (WBASELIB::WGetTickCount() - m_dwLastRecvTime > m_dwHeartbeatTimeout) {
    SESS_LOG(SESS_LOG_TRACE, "Heartbeat timeout, so disconnect session[%d].\n", int(m_wLocalID));
    Disconnect();
    return;
  }
  if (!m_bFastHeartbeat) {
    StartTimer(m_heartbeatTimer, 1, kFastHeartbeatMs);
    m_bFastHeartbeat = 1;
  }
}

void CWSession::UpdateRecvTime() {
  m_dwLastRecvTime = WBASELIB::WGetTickCount();
  if (m_bReplyTimerArmed) {
    if (m_replyTimer) m_replyTimer->Stop();
    m_bReplyTimerArmed = 0;
  }
  if (m_bFastHeartbeat) {
    StartTimer(m_heartbeatTimer, 1, kHeartbeatMs);
    m_bFastHeartbeat = 0;
  }
}

void CWSession::OnHeartbeat() {
  if (m_state != SESSION_STATE_CREATED || m_bVersion < 3) return;
  UpdateRecvTime();
  const HRESULT hr = m_pConfig->m_msgWriter.WriteSessionHeartbeatAck(m_wPeerID, m_bVersion, m_dwSockID, m_bTcp,
                                                                     m_dwRemoteIP, m_wRemotePort);
  if (FAILED(hr))
    SESS_LOG(SESS_LOG_TRACE, "WriteSessionHeartbeatAck failed,sessionid = %d,sock = %d,hr = %08x.\n",
             int(m_wLocalID), int(m_dwSockID), unsigned(hr));
}

void CWSession::OnHeartbeatAck() {
  if (m_state != SESSION_STATE_CREATED || m_bVersion < 3) return;
  UpdateRecvTime();
}

bool CWSession::OnTimer(uint32_t timerId) {
  bool result = true;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_housekeepTimer && m_housekeepTimer->IsMine(timerId)) {
      result = CheckSessionTimeout();
    } else if (m_state == SESSION_STATE_CREATED) {
      if (m_heartbeatTimer && m_heartbeatTimer->IsMine(timerId))
        SendHeartbeat();
      else if (m_replyTimer && m_replyTimer->IsMine(timerId))
        OnHeartbeatReplyTimer();
    }
  }
  FlushNotices();
  JoinRetiredHelpers();
  return result;
}

bool CWSession::CheckSessionTimeout() {
  SendAck();
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_bPreClose && (m_state == SESSION_STATE_CLOSED || m_dwAckBytes == 0 ||
                      now - m_dwPreCloseTime >= m_dwTimeout / 2)) {
    SendByeAndClose();
    // Out of the map after this answer: no further tick is wanted.
    if (m_housekeepTimer) m_housekeepTimer->Stop();
    SESS_LOG(SESS_LOG_TRACE,
             "CheckSessionTimeout, close applayerclosed session, sessionid = %d, session state = %d ackbuffer size = "
             "%d.\n",
             int(m_wLocalID), int(m_state), int(m_dwAckBytes));
    return false;
  }
  bool result = true;
  if (m_state == SESSION_STATE_WAITRECONNECT && now - m_dwDisconnectTime >= m_dwReconnectWait) {
    SESS_LOG(SESS_LOG_TRACE, "Session disconnect timeout,so close session,sessionid = %d.\n", int(m_wLocalID));
    OnSessionClosed();
    return false;
  }
  if (m_state == SESSION_STATE_CLOSED && !m_bClosedNotified) {
    OnSessionClosed();
    return false;
  }
  if (m_state == SESSION_STATE_CREATED) {
    CheckRecvRate(now);
    RetireHelpers();
    if (IsAckedTcp() && WindowBlocked() && now - m_dwLastDataWrite >= m_dwTimeout + 30000) {
      // The packets stay for the peer to acknowledge after a reconnection.
      SESS_LOG(SESS_LOG_TRACE, "ERROR:Session last recv ack timeout,so clear ack buffer,ack count = %d.\n",
               int(m_ackBuffer.size()));
      Disconnect();
    }
    if (m_bAccepted && !m_bRecvData && now - m_dwCreatedTime >= m_dwTimeout) {
      SESS_LOG(SESS_LOG_TRACE, "Session first recv timeout,so close session,sessionid = %d.\n", int(m_wLocalID));
      result = false;
      OnSessionClosed();
    }
  }
  return result;
}

void CWSession::ApplySessionTimeout(uint32_t timeoutMs) {
  m_dwTimeout = std::max(timeoutMs, kMinTimeoutMs);
  if (m_bSessionType != SESSION_TYPE_RELIABLE && m_bVersion >= 3)
    m_dwReconnectWait = std::max(m_dwTimeout / 3, 10000u);
  else
    m_dwReconnectWait = std::max(3 * m_dwTimeout, 10000u);
}

uint32_t CWSession::GetReconnectWait() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_dwReconnectWait;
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

void CWSession::CreateKcp() {
  WBASELIB::WAutoLock kcp(&m_kcpLock);
  if (m_kcp) return;
  m_kcp = KcpControlBlock::Create(kKcpConv, this);
  if (!m_kcp) {
    SESS_LOG(SESS_LOG_TRACE, "Create kcp failed,sessionid = %d.\n", int(m_wLocalID));
    return;
  }
  m_kcp->SetOutput(&CWSession::KcpOutput);
  m_kcp->WindowSize(kKcpWindow, kKcpWindow);
  m_kcp->NoDelay(1, int(kKcpIntervalMs), 2, 1);
  m_kcp->SetMinRto(kKcpMinRto);
  m_kcp->SetFastResend(1);
  m_kcp->SetStreamMode(false);
  const uint32_t now = WBASELIB::WGetTickCount();
  m_kcp->Update(now);
  m_dwKcpNextUpdate = now;
  m_dwKcpLastUpdate = now;
  m_bHasKcp.store(true);
}

void CWSession::ReleaseKcp() {
  WBASELIB::WAutoLock kcp(&m_kcpLock);
  m_bHasKcp.store(false);
  m_kcp.reset();
  m_dwKcpNextUpdate = 0;
  m_dwKcpLastUpdate = 0;
}

int CWSession::KcpOutput(const char* data, int len, KcpControlBlock*, void* user) {
  if (len <= 0) return 0;
  return static_cast<CWSession*>(user)->OnKcpOutput(reinterpret_cast<const uint8_t*>(data), uint32_t(len));
}

int CWSession::OnKcpOutput(const uint8_t* data, uint32_t length) {
  // Runs inside a channel call, so m_lock and m_kcpLock are held.
  if (m_dwSockID != 0) SendDataPacket(data, length);
  return 0;
}

void CWSession::SetKcpNotify(const WBASE_NOTIFY* notify) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_kcpNotify = notify ? *notify : WBASE_NOTIFY();
}

void CWSession::KcpUpdate() {
  if (!m_bHasKcp.load()) return;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    WBASELIB::WAutoLock kcp(&m_kcpLock);
    if (!m_kcp) return;
    // Messages taken now reopen the window that this update then tells the peer.
    if (m_state == SESSION_STATE_CREATED && !m_bPreClose) TakeKcpMessages(m_dwSockID);
    KcpUpdateLocked(WBASELIB::WGetTickCount());
  }
  FlushNotices();
}

uint32_t CWSession::GetLastKcpUpdate() {
  WBASELIB::WAutoLock guard(&m_lock);
  WBASELIB::WAutoLock kcp(&m_kcpLock);
  return m_dwKcpLastUpdate;
}

void CWSession::KcpUpdateLocked(uint32_t now) {
  if (KcpTimeDiff(m_dwKcpNextUpdate, now) > 0) return;
  m_dwKcpLastUpdate = now;
  m_kcp->Update(now);
  KcpCheck(now);
}

void CWSession::KcpCheck(uint32_t now) {
  // Check answers a time after an update's flush, so this repeats at most once more.
  for (int again = 0; again < 2; ++again) {
    m_dwKcpNextUpdate = m_kcp->Check(now);
    if (KcpTimeDiff(m_dwKcpNextUpdate, now) > 0) return;
    m_dwKcpLastUpdate = now;
    m_kcp->Update(now);
  }
}

HRESULT CWSession::SendData(const uint8_t* data, uint32_t length) {
  WBASELIB::WAutoLock guard(&m_lock);
  // While the connection is being restored a reliable TCP session queues what is sent.
  const bool open = m_state == SESSION_STATE_CREATED || m_state == SESSION_STATE_WAITRECONNECT ||
                    m_state == SESSION_STATE_RECONNECTING;
  if (m_bPreClose || !open || !m_pConfig) return E_FAIL;
  if (!data && length > 0) return E_INVALIDARG;
  // KCP cuts a message into segments itself; every other message is one packet.
  const bool kcp = m_bHasKcp.load();
  const bool block = m_bSecurityType == SESSION_SECURITY_AES_ECB || m_bSecurityType == SESSION_SECURITY_SM4_ECB;
  const uint64_t size = DataHeadLen(m_bSessionType) + (block ? uint64_t(SessionBlockCipherTextLen(length)) : length);
  if (!kcp && (size > kSessionMaxPacketLen || (block && SessionBlockCipherTextLen(length) == 0))) {
    SESS_LOG(SESS_LOG_TRACE, "Max data packet,datalen = %d,session = %d.\n", int(length), int(m_wLocalID));
    return E_INVALIDARG;
  }
  // The socket layer sends a datagram whole or not at all.
  if (!kcp && !m_bTcp && size > WNET_UDP_MAX_DATAGRAM) {
    SESS_LOG(SESS_LOG_TRACE, "Max udp data packet,datalen = %d,packet size = %d,max size = %d,session = %d.\n",
             int(length), int(size), int(WNET_UDP_MAX_DATAGRAM), int(m_wLocalID));
    return E_INVALIDARG;
  }
  m_bAppBlocked = WindowBlocked() ? 1 : 0;
  if (m_bAppBlocked) {
    ++m_dwBlockedCount;
    const uint32_t now = WBASELIB::WGetTickCount();
    if (now - m_dwLastBlockLog > 60000) {
      SESS_LOG(SESS_LOG_TRACE, "AckBuffer blocked %d times,sessionid = %d,ack buffer len = %d,count = %d.\n",
               int(m_dwBlockedCount), int(m_wLocalID), int(m_dwAckBytes), int(m_ackBuffer.size()));
      m_dwBlockedCount = 0;
      m_dwLastBlockLog = now;
    }
    return E_PENDING;
  }
  if (kcp) return SendKcp(data, length);
  return SendDataPacket(data, length);
}

HRESULT CWSession::SendKcp(const uint8_t* data, uint32_t length) {
  WBASELIB::WAutoLock kcp(&m_kcpLock);
  if (!m_kcp) return E_FAIL;
  const int result = m_kcp->Send(data, int(length));
  if (result < 0) {
    SESS_LOG(SESS_LOG_TRACE, "Kcp send failed,sessionid = %d,datalen = %d,result = %d.\n", int(m_wLocalID),
             int(length), result);
    return E_FAIL;
  }
  if (WBASELIB::WGetTickCount() - m_dwKcpLastUpdate > kKcpIntervalMs &&
      !WBASELIB::WBaseNotifyDeliver(&m_kcpNotify, SESSION_EVENT_KCPFLUSH, m_wLocalID, 0))
    SESS_LOG(SESS_LOG_TRACE, "Failed to notify kcp flush,sessionid = %d.\n", int(m_wLocalID));
  return S_OK;
}

bool CWSession::WindowBlocked() const {
  if (m_bHasKcp.load()) {
    WBASELIB::WAutoLock kcp(&m_kcpLock);
    if (!m_kcp) return false;
    // A full send queue holds every kind back (the channel would refuse the message);
    // reliable sessions also stop at the send window.
    if (m_kcp->WaitSnd() >= kKcpSendQueueLimit) return true;
    return m_bSessionType == SESSION_TYPE_RELIABLE && m_kcp->PendingBytes() > m_dwSendWindow;
  }
  if (m_bSessionType != SESSION_TYPE_RELIABLE) return false;
  return (m_dwAckBytes > m_dwSendWindow && m_ackBuffer.size() > 6) || m_ackBuffer.size() >= 50000;
}

HRESULT CWSession::SendDataPacket(const uint8_t* data, uint32_t length) {
  WBufferRef packet(m_pConfig->m_msgWriter.MakeSessionData(m_wPeerID, m_bVersion, m_wNextSendSeq, m_pSecurity,
                                                           m_bSessionType, data, length));
  if (!packet) {
    SESS_LOG(SESS_LOG_TRACE, "Send data failed,out of memory,sessionid = %d,datalen = %d.\n", int(m_wLocalID),
             int(length));
    return E_OUTOFMEMORY;
  }
  if (packet->DataLen() >= 0x10000) {
    SESS_LOG(SESS_LOG_TRACE, "Max data packet,datalen = %d,session = %d.\n", int(length), int(m_wLocalID));
    return E_INVALIDARG;
  }
  HRESULT hr = S_OK;
  if (!IsAckedTcp()) {
    hr = m_pConfig->m_msgWriter.WriteBuffer(packet.get(), m_dwSockID, m_bTcp, m_dwRemoteIP, m_wRemotePort);
    m_bSockBlocked = hr == E_PENDING;
    if (hr == E_PENDING && !m_bTcp) {
      // The socket layer's send queue is full: let it hold more.
      uint32_t limit = 0;
      uint32_t len = sizeof(limit);
      m_pConfig->m_pNetwork->GetUdpSockOpt(m_dwSockID, WNET_OPT_SEND_QUEUE_LIMIT, &limit, &len);
      if (limit < kMaxSendQueueLimit) {
        const uint32_t doubled = limit * 2;
        SESS_LOG(SESS_LOG_TRACE,
                 "Adjust session sock send buffer,sessionid = %d,sock = %d,old size = %d,current size = %d.\n",
                 int(m_wLocalID), int(m_dwSockID), int(limit), int(doubled));
        len = sizeof(doubled);
        m_pConfig->m_pNetwork->SetUdpSockOpt(m_dwSockID, WNET_OPT_SEND_QUEUE_LIMIT, &doubled, &len);
      }
    }
  } else {
    // The packet stays in the ack buffer until the peer acknowledges it, so it leaves
    // later if it cannot leave now: the answer is S_OK.
    SendAck();
    if (m_dwUnsent > 0) ResendFailedData();
    bool written = false;
    if (m_dwUnsent == 0) {
      const HRESULT wr =
          m_pConfig->m_msgWriter.WriteBuffer(packet.get(), m_dwSockID, m_bTcp, m_dwRemoteIP, m_wRemotePort);
      written = SUCCEEDED(wr);
      m_bSockBlocked = wr == E_PENDING;
    }
    const uint32_t bytes = packet->DataLen();
    m_ackBuffer.push_back(AckedPacket{std::move(packet), m_wNextSendSeq});
    if (!written) ++m_dwUnsent;
    m_dwAckBytes += bytes;
    ++m_wNextSendSeq;
  }
  if (hr == S_OK) {
    ++m_dwSentPackets;
    m_dwSentBytes += length;
    m_dwLastDataWrite = WBASELIB::WGetTickCount();
  }
  return hr;
}

void CWSession::ResendFailedData() {
  if (m_dwUnsent < 1) return;
  SendAck();
  if (m_ackBuffer.size() < m_dwUnsent) {
    SESS_LOG(SESS_LOG_TRACE, "Program exception,sendfailed value too big,sendfailed = %d,ackbuffersize = %d.\n",
             int(m_dwUnsent), int(m_ackBuffer.size()));
    m_dwUnsent = uint32_t(m_ackBuffer.size());
  }
  while (m_dwUnsent > 0) {
    IWBuffer* packet = m_ackBuffer[m_ackBuffer.size() - m_dwUnsent].packet.get();
    const HRESULT hr = m_pConfig->m_msgWriter.WriteBuffer(packet, m_dwSockID, m_bTcp, m_dwRemoteIP, m_wRemotePort);
    if (FAILED(hr)) {
      m_bSockBlocked = hr == E_PENDING;
      break;
    }
    m_dwLastDataWrite = WBASELIB::WGetTickCount();
    --m_dwUnsent;
  }
}

namespace {
// x in the circular interval [a, b) of 16-bit sequence numbers.
bool SeqIn(uint16_t x, uint16_t a, uint16_t b) { return a <= b ? (a <= x && x < b) : (x >= a || x < b); }
}  // namespace

void CWSession::OnAck(uint16_t ack) {
  if (!m_ackBuffer.empty()) {
    const uint16_t s0 = m_ackBuffer.front().seq;
    const uint32_t count = uint32_t(m_ackBuffer.size());
    if (count < m_dwUnsent) {
      SESS_LOG(SESS_LOG_TRACE, "Program exception:  session : %d AckBuffserSize : %d, SendFailed : %d.\n",
               int(m_wLocalID), int(count), int(m_dwUnsent));
    } else {
      const uint16_t writtenEnd = uint16_t(count + s0 - m_dwUnsent);
      if (SeqIn(ack, uint16_t(s0 + 50000), s0))
        SESS_LOG(SESS_LOG_TRACE,
                 "session : %d receive repeat ack seq num : %d, start seq num : %d,  AckBuffserSize : %d, "
                 "SendFailed : %d",
                 int(m_wLocalID), int(ack), int(s0), int(count), int(m_dwUnsent));
      else if (!SeqIn(ack, s0, writtenEnd))
        SESS_LOG(SESS_LOG_TRACE,
                 "session : %d Invalid ack seq num : %d, start seq num : %d,  AckBuffserSize : %d, SendFailed : "
                 "\t\t\t\t\t%d.\n",
                 int(m_wLocalID), int(ack), int(s0), int(count), int(m_dwUnsent));
    }
    const uint16_t end = uint16_t(count + s0);
    // Only written packets can be acknowledged: unsent ones stay whatever the peer says.
    while (m_ackBuffer.size() > m_dwUnsent && SeqIn(ack, m_ackBuffer.front().seq, end)) {
      m_dwAckBytes -= m_ackBuffer.front().packet->DataLen();
      m_ackBuffer.pop_front();
    }
  }
  CheckSendReady();
  if (m_bPreClose && m_dwAckBytes == 0 && m_state != SESSION_STATE_CLOSED) {
    SESS_LOG(SESS_LOG_TRACE, "Session recv last data ack packet, so close connection, sessionid = %d.\n",
             int(m_wLocalID));
    SendByeAndClose();
  }
}

void CWSession::SendAck() {
  if (m_dwRecvSinceAck == 0 || !m_pConfig) return;
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_dwRecvSinceAck < 3 && now - m_dwLastAckTime < 2000) return;
  const HRESULT hr = m_pConfig->m_msgWriter.WriteSessionAck(m_wPeerID, m_bVersion, m_wLastRecvSeq, m_dwSockID, m_bTcp,
                                                            m_dwRemoteIP, m_wRemotePort);
  if (SUCCEEDED(hr)) {
    m_dwLastAckTime = now;
    m_dwRecvSinceAck = 0;
  }
}

void CWSession::CheckSendReady() {
  if (!m_bAppBlocked || WindowBlocked()) return;
  m_bAppBlocked = 0;
  if (!PostSessionEvent(SESSION_EVENT_SENDREADY)) m_bAppBlocked = 1;
}

void CWSession::ClearAckBuffer() {
  m_ackBuffer.clear();
  m_dwAckBytes = 0;
  m_dwUnsent = 0;
}

void CWSession::OnTcpSendComplete() {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_dwUnsent > 0) ResendFailedData();
    if (!m_bSockBlocked) return;
    // Reliable packets left over above went out in order; the owner may send again.
    m_bSockBlocked = false;
    PostSessionEvent(SESSION_EVENT_SENDREADY);
  }
  FlushNotices();
}

void CWSession::OnTcpRecvComplete(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag) {
  if (freeFlag) *freeFlag = 1;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_state == SESSION_STATE_CLOSED) {
      SESS_LOG(SESS_LOG_TRACE, "OnTcpRecvComplete failed,session is closed,sessionid = %d,sock = %d.\n",
               int(m_wLocalID), int(sock));
      return;
    }
    if (sock != m_dwSockID || !m_bTcp) {
      // Another socket: the peer's reconnect, or its first packet on the path it reconnected on.
      const uint8_t type =
          event->pData && event->dwDataLen >= kSessionHeadLen ? uint8_t(event->pData[4] >> 4) : 0xFF;
      if (type == SESSION_PACKET_RECONNECT) {
        OnReconnectRequest(sock, *event, true);
      } else {
        // A reliable peer's resend after its reconnect starts with an acknowledgement:
        // that also shows the new path, or the data sharing its read would be lost.
        const bool alive =
            type == SESSION_PACKET_DATA || type == SESSION_PACKET_HEARTBEAT || type == SESSION_PACKET_ACK;
        if (alive && m_bAccepted && m_state == SESSION_STATE_WAITRECONNECT) OnPeerReconnected(sock, *event, true);
        if (sock != m_dwSockID || !m_bTcp)
          SESS_LOG(SESS_LOG_TRACE,
                   "OnTcpRecvComplete failed,invalid sock,sessionid = %d,sock = %d,tcp = %d,param sock = %d.\n",
                   int(m_wLocalID), int(m_dwSockID), int(m_bTcp), int(sock));
      }
    }
    if (sock == m_dwSockID && m_bTcp) {
      m_dwLocalIP = event->dwLocalIP;
      m_wLocalPort = event->wLocalPort;
      if (!m_reader.ProcessTcpData(*event, m_wLocalID)) {
        SESS_LOG(SESS_LOG_TRACE, "Process tcp packet failed,sessionid = %d,sock = %d.\n", int(m_wLocalID),
                 int(sock));
        Disconnect();
      }
    }
  }
  FlushNotices();
}

bool CWSession::OnTcpPacket(uint16_t, const WNET_EVENT& event, IWBuffer* packet, uint16_t) {
  const uint8_t* bytes = packet->Buffer();
  const uint32_t len = packet->DataLen();
  SessionPacketHead head;
  DecodeSessionHead(bytes, len, &head);
  if (head.wSize != len) {
    SESS_LOG(SESS_LOG_TRACE,
             "Process tcp packet failed,invalid packet size,sessionid = %d,sock = %d,packet size = %d,datalen = "
             "%d.\n",
             int(m_wLocalID), int(m_dwSockID), int(head.wSize), int(len));
    return false;
  }
  switch (head.bType) {
    case SESSION_PACKET_DATA:
      UpdateRecvTime();
      OnTcpData(event, packet);
      break;
    case SESSION_PACKET_ACK:
      UpdateRecvTime();
      // A short acknowledgement carries no number and releases nothing.
      if (len >= kSessionAckLen && IsAckedTcp()) {
        m_wPeerLastRecvSeq = ReadBe16(bytes + 6);
        OnAck(m_wPeerLastRecvSeq);
      }
      break;
    case SESSION_PACKET_HEARTBEATACK:
      OnHeartbeatAck();
      break;
    case SESSION_PACKET_BYE:
      SESS_LOG(SESS_LOG_TRACE, "Receive Session Bye,sessionid = %d,dstsessionid = %d", int(m_wLocalID),
               int(m_wPeerID));
      OnSessionClosed();
      break;
    case SESSION_PACKET_HEARTBEAT:
      OnHeartbeat();
      break;
    default:
      break;
  }
  return true;
}

void CWSession::OnTcpData(const WNET_EVENT& event, IWBuffer* packet) {
  if (m_state != SESSION_STATE_CREATED) {
    SESS_LOG(SESS_LOG_TRACE, "Process tcp data packet failed,session isn't created,sessionid = %d,sock = %d.\n",
             int(m_wLocalID), int(event.dwSockID));
    return;
  }
  const uint32_t headLen = DataHeadLen(m_bSessionType);
  const uint32_t len = packet->DataLen();
  // A packet without its whole header carries no payload (and no sequence number).
  if (len < headLen) return;
  if (m_bSessionType == SESSION_TYPE_RELIABLE) {
    const uint16_t seq = ReadBe16(packet->Buffer() + kSessionHeadLen);
    if (m_bRecvData && seq != uint16_t(m_wLastRecvSeq + 1))
      SESS_LOG(SESS_LOG_TRACE, "Lost packet,sessionid = %d,last recvseqnum = %d,current seqnum = %d.\n",
               int(m_wLocalID), int(m_wLastRecvSeq), int(seq));
    m_wLastRecvSeq = seq;
    ++m_dwRecvSinceAck;
    SendAck();
  }
  if (m_bPreClose) return;
  SESSION_EVENT2* record = m_pConfig->AllocEvent();
  if (!record) {
    SESS_LOG(SESS_LOG_TRACE, "Process tcp data packet failed,alloca event failed,sessionid = %d,sock = %d.\n",
             int(m_wLocalID), int(event.dwSockID));
    return;
  }
  record->socket = event.dwSockID;
  record->tcp = 1;
  record->sessionid = m_wLocalID;
  const uint8_t* payload = packet->Buffer() + headLen;
  const uint32_t payloadLen = len - headLen;
  if (m_bSecurityType != SESSION_SECURITY_NONE && m_pSecurity) {
    WBufferRef plain(AllocWBuffer(m_pConfig->m_pMemoryAllocator, len));
    if (!plain) {
      SESS_LOG(SESS_LOG_TRACE,
               "Process tcp data packet failed,alloc decrypt buffer failed,sessionid = %d,sock = %d,datalen = %d.\n",
               int(m_wLocalID), int(event.dwSockID), int(len));
      m_pConfig->FreeEvent(record);
      return;
    }
    uint32_t used = 0;
    uint32_t written = 0;
    if (!m_pSecurity->Decrypt(payload, payloadLen, &used, plain->Buffer(), len, &written)) {
      SESS_LOG(SESS_LOG_TRACE,
               "Process tcp data packet failed,decrypt data failed,sessionid = %d,sock = %d,datalen = %d.\n",
               int(m_wLocalID), int(event.dwSockID), int(len));
      m_pConfig->FreeEvent(record);
      return;
    }
    plain->SetDataLen(written);
    record->data = plain->Buffer();
    record->length = written;
    record->buffer = plain.release();
  } else {
    packet->AddRef();
    record->buffer = packet;
    record->data = packet->Buffer() + headLen;
    record->length = payloadLen;
  }
  record->userValue = m_userValue;
  record->userPointer = m_userPointer;
  record->type = SESSION_EVENT_DATA;
  uint32_t queued = 0;
  const bool pushed = PushEvent(record, &queued);
  if (!m_bRecvData) {
    SESS_LOG(SESS_LOG_TRACE, "Received first data packet,sessionid = %d,sock = %d.\n", int(m_wLocalID),
             int(event.dwSockID));
    m_bRecvData = 1;
  }
  if (!m_pQueue) return;
  // Slow the peer down by pausing the socket instead of growing the queue. A refused
  // push leaves the queue full: that must not count as empty and resume reading.
  if (!pushed) queued = m_pQueue->GetCount();
  if (queued >= CSessionEventQueue::kPauseMark && !m_pQueue->m_readPaused.load()) {
    m_pQueue->m_readPaused.store(true);
    m_pConfig->m_pNetwork->PauseTcpRecv(m_dwSockID, true);
    SESS_LOG(SESS_LOG_TRACE, "Pause sock read,sock = %d,sessionid = %d.\n", int(m_dwSockID), int(m_wLocalID));
  } else if (queued < CSessionEventQueue::kResumeMark && m_pQueue->m_readPaused.load()) {
    m_pQueue->m_readPaused.store(false);
    m_pConfig->m_pNetwork->PauseTcpRecv(m_dwSockID, false);
    SESS_LOG(SESS_LOG_TRACE, "Restore sock read,sock = %d,sessionid = %d.\n", int(m_dwSockID), int(m_wLocalID));
  }
}

void CWSession::OnQueueDrained(uint32_t left) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!m_pQueue || !m_pConfig || m_dwSockID == 0 || !m_bTcp) return;
  if (left >= CSessionEventQueue::kResumeMark || !m_pQueue->m_readPaused.exchange(false)) return;
  m_pConfig->m_pNetwork->PauseTcpRecv(m_dwSockID, false);
  SESS_LOG(SESS_LOG_TRACE, "Restore sock read,sock = %d,sessionid = %d.\n", int(m_dwSockID), int(m_wLocalID));
}

void CWSession::OnTcpSockClosed(uint32_t sock) {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (sock != m_dwSockID || !m_bTcp) return;
    // The manager closes the socket itself after this.
    m_dwSockID = 0;
    SESS_LOG(SESS_LOG_TRACE, "tcp sock closed,so session disconnect,sessionid = %d,sock = %d,\n", int(m_wLocalID),
             int(sock));
    Disconnect();
  }
  FlushNotices();
}

void CWSession::OnUdpRecvComplete(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag) {
  if (freeFlag) *freeFlag = 1;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    RouteDatagram(sock, event, freeFlag);
  }
  // Whichever way the datagram went, what it changed is told now.
  FlushNotices();
}

void CWSession::RouteDatagram(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag) {
  SessionPacketHead head;
  if (m_state == SESSION_STATE_CLOSED || !m_pConfig || !DecodeSessionHead(event->pData, event->dwDataLen, &head))
    return;
  // A record may take the event over below, so its length is read first.
  const uint32_t length = event->dwDataLen;
  if (head.bType == SESSION_PACKET_REPLY && m_state != SESSION_STATE_CREATED) {
    if (m_state == SESSION_STATE_CONNECTING && m_connector)
      m_connector->ForwardEvent(*event);
    else if (ForwardToReconnector(event) && freeFlag)
      *freeFlag = 0;
    return;
  }
  if (head.bType == SESSION_PACKET_RECONNECT) {
    OnReconnectRequest(sock, *event, false);
    return;
  }
  if ((head.bType == SESSION_PACKET_DATA || head.bType == SESSION_PACKET_HEARTBEAT) && m_bAccepted &&
      m_state == SESSION_STATE_WAITRECONNECT)
    OnPeerReconnected(sock, *event, false);
  if (sock != m_dwSockID || m_bTcp) return;
  if (event->dwRemoteIP != m_dwRemoteIP || event->wRemotePort != m_wRemotePort) {
    const std::string oldIp = IPv4Text(m_dwRemoteIP);
    const std::string newIp = IPv4Text(event->dwRemoteIP);
    SESS_LOG(SESS_LOG_TRACE,
             "Session Remote Addr Changed,sessionid = %d,Old IP = %s,Port = %d,New IP = %s,Port = %d.\n",
             int(m_wLocalID), oldIp.c_str(), int(m_wRemotePort), newIp.c_str(), int(event->wRemotePort));
    if (m_bAccepted) {
      m_dwRemoteIP = event->dwRemoteIP;
      m_wRemotePort = event->wRemotePort;
    }
  }
  if (event->dwLocalIP != 0) m_dwLocalIP = event->dwLocalIP;
  if (event->wLocalPort != 0) m_wLocalPort = event->wLocalPort;
  bool counted = false;
  switch (head.bType) {
    case SESSION_PACKET_DATA:
      counted = OnUdpData(*event, freeFlag);
      break;
    case SESSION_PACKET_BYE:
      SESS_LOG(SESS_LOG_TRACE, "Receive Session Bye,sessionid = %d,dstsessionid = %d.\n", int(m_wLocalID),
               int(m_wPeerID));
      OnSessionClosed();
      break;
    case SESSION_PACKET_HEARTBEAT:
      OnHeartbeat();
      break;
    case SESSION_PACKET_HEARTBEATACK:
      OnHeartbeatAck();
      break;
    default:
      break;
  }
  if (!counted) {
    if (m_bVersion < 3) UpdateRecvTime();
    CountReceived(length);
  }
}

bool CWSession::OnUdpData(const WNET_EVENT& event, uint8_t* freeFlag) {
  if (m_state != SESSION_STATE_CREATED) return false;
  const uint32_t headLen = DataHeadLen(m_bSessionType);
  const uint32_t len = event.dwDataLen;
  // A datagram without its whole header carries nothing to deliver.
  if (len < headLen) return false;
  const uint8_t* payload = event.pData + headLen;
  uint32_t payloadLen = len - headLen;
  WBufferRef plain;
  if (m_bSecurityType != SESSION_SECURITY_NONE && m_pSecurity) {
    plain = WBufferRef(AllocWBuffer(m_pConfig->m_pMemoryAllocator, len));
    if (!plain) {
      SESS_LOG(SESS_LOG_TRACE,
               "Process udp data packet failed,alloc decrypt buffer failed,sessionid = %d,sock = %d,\t\t\t\t\t\t "
               "datalen = %d.\n",
               int(m_wLocalID), int(event.dwSockID), int(len));
      return false;
    }
    uint32_t used = 0;
    uint32_t written = 0;
    // Undecipherable datagrams are dropped without a line and not counted.
    if (!m_pSecurity->Decrypt(payload, payloadLen, &used, plain->Buffer(), len, &written)) return true;
    plain->SetDataLen(written);
    payload = plain->Buffer();
    payloadLen = written;
  }
  if (m_bHasKcp.load()) {
    OnKcpInput(event, payload, payloadLen);
    return true;
  }
  SESSION_EVENT2* record = m_pConfig->AllocEvent();
  if (!record) return false;
  record->socket = event.dwSockID;
  record->tcp = 0;
  record->sessionid = m_wLocalID;
  if (plain) {
    record->data = plain->Buffer();
    record->length = payloadLen;
    record->buffer = plain.release();
  } else {
    // The record lends the socket layer's own event to the owner: no copy.
    record->netEvent = const_cast<WNET_EVENT*>(&event);
    record->data = event.pData + headLen;
    record->length = payloadLen;
    if (freeFlag) *freeFlag = 0;
  }
  record->userValue = m_userValue;
  record->userPointer = m_userPointer;
  record->type = SESSION_EVENT_DATA;
  PushEvent(record);
  m_bRecvData = 1;
  return false;
}

void CWSession::OnKcpInput(const WNET_EVENT& event, const uint8_t* payload, uint32_t length) {
  m_bRecvData = 1;
  {
    WBASELIB::WAutoLock kcp(&m_kcpLock);
    if (!m_kcp) return;
    m_kcp->Input(payload, length);
    CountReceived(event.dwDataLen);
    if (m_bVersion < 3) UpdateRecvTime();
    TakeKcpMessages(event.dwSockID);
  }
  CheckSendReady();
}

void CWSession::TakeKcpMessages(uint32_t sock) {
  // Each message gets a buffer of its own length, so none is too long to take (an empty
  // one included) and none holds back those behind it. Messages the owner has no room
  // for stay in the channel, whose shrinking window holds the peer back; the flush
  // thread takes them once the owner drained its queue.
  for (int size = m_kcp->PeekSize(); size >= 0; size = m_kcp->PeekSize()) {
    if (!m_pQueue || m_pQueue->GetCount() >= CSessionEventQueue::kPauseMark) break;
    WBufferRef message(AllocWBuffer(m_pConfig->m_pMemoryAllocator, std::max(uint32_t(size), 1u)));
    if (!message) {
      SESS_LOG(SESS_LOG_TRACE,
               "Process udp data packet failed,alloc real buffer failed,sessionid = %d,sock = %d,\t\t\t\t\t\t\t "
               "datalen = %d.\n",
               int(m_wLocalID), int(sock), size);
      break;
    }
    const int got = m_kcp->Recv(message->Buffer(), size);
    if (got < 0) break;
    message->SetDataLen(uint32_t(got));
    SESSION_EVENT2* record = m_pConfig->AllocEvent();
    if (!record) {
      SESS_LOG(SESS_LOG_TRACE, "Process udp data packet failed,alloca event failed,sessionid = %d,sock = %d.\n",
               int(m_wLocalID), int(sock));
      continue;
    }
    record->socket = sock;
    record->tcp = 0;
    record->sessionid = m_wLocalID;
    record->data = message->Buffer();
    record->length = uint32_t(got);
    record->buffer = message.release();
    record->userValue = m_userValue;
    record->userPointer = m_userPointer;
    record->type = SESSION_EVENT_DATA;
    PushEvent(record);
  }
}

void CWSession::CountReceived(uint32_t bytes) {
  ++m_dwRecvPackets;
  m_dwRecvBytes += bytes;
}

void CWSession::CheckRecvRate(uint32_t now) {
  const uint32_t elapsed = now - m_dwMeasureStart;
  if (elapsed < kMeasureMs) return;
  const double rate = double(m_dwRecvBytes) * 8 / elapsed;
  if (rate >= kRecvRateKbps && !m_bTcp && m_dwSockID != 0) {
    uint32_t size = 0;
    uint32_t len = sizeof(size);
    m_pConfig->m_pNetwork->GetUdpSockOpt(m_dwSockID, WNET_OPT_SYS_RCVBUF, &size, &len);
    if (size < kMinRecvBuffer) {
      SESS_LOG(SESS_LOG_TRACE,
               "Adjust session sock sorecvbuffer,sessionid = %d,sock = %d,recvbitrate = %.2fkbps,\t\t\t\t\t\t old "
               "size = %d,current size = %d.\n",
               int(m_wLocalID), int(m_dwSockID), rate, int(size), int(kMinRecvBuffer));
      const uint32_t wanted = kMinRecvBuffer;
      len = sizeof(wanted);
      m_pConfig->m_pNetwork->SetUdpSockOpt(m_dwSockID, WNET_OPT_SYS_RCVBUF, &wanted, &len);
    }
  }
  m_dwRecvPackets = m_dwRecvBytes = m_dwSentPackets = m_dwSentBytes = 0;
  m_dwMeasureStart = now;
}

void CWSession::OnUdpSockClosed(uint32_t sock) {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (sock != 0 && sock == m_dwUdpSock) m_dwUdpSock = 0;
    if (sock == 0 || sock != m_dwSockID || m_bTcp) return;
    m_dwSockID = 0;
    SESS_LOG(SESS_LOG_TRACE, "Udp sock closed,so session disconnect,sessionid = %d,sock = %d,\n", int(m_wLocalID),
             int(sock));
    Disconnect();
  }
  FlushNotices();
}

void CWSession::Disconnect() {
  if (m_state == SESSION_STATE_WAITRECONNECT || m_state == SESSION_STATE_RECONNECTING) return;
  CloseSocket();
  if (m_state == SESSION_STATE_CLOSED) return;
  SESS_LOG(SESS_LOG_TRACE, "Session Disconnect,so reconnect session,sessionid = %d.\n", int(m_wLocalID));
  m_reader.Reset();
  if (m_bAccepted) {
    SetState(SESSION_STATE_WAITRECONNECT);
  } else {
    RetireHelpers();
    m_reconnector = std::make_unique<CSessionReconnector>();
    SetState(SESSION_STATE_RECONNECTING);
    // The reconnect thread calls back under m_lock, so it waits until this returns.
    if (!m_reconnector->Init(m_pConfig, this) ||
        !m_reconnector->Start(&m_addrList, &m_curAddr, m_bSessionType, m_wAppID, m_wLocalID, m_wPeerID, m_bVersion,
                              m_bSecurityType, m_wLastRecvSeq, m_dwReconnectWait, m_dwUdpSock, m_bShareTcp)) {
      // Without a reconnect thread nothing would ever bring the session back or end it.
      OnSessionClosed();
      return;
    }
  }
  PostSessionEvent(SESSION_EVENT_RECONNECTING);
  m_dwDisconnectTime = WBASELIB::WGetTickCount();
}

void CWSession::OnReconnectRequest(uint32_t sock, const WNET_EVENT& event, bool tcp) {
  SessionReconnectView request;
  // Only the fixed part is read; a stream may hold more after it, a shorter packet is
  // not a reconnect.
  if (!event.pData || event.dwDataLen < kSessionReconnectLen ||
      !ParseSessionReconnect(event.pData, kSessionReconnectLen, &request)) {
    SESS_LOG(SESS_LOG_TRACE, "Drop short reconnect packet,sessionid = %d,sock = %d,datalen = %d.\n",
             int(m_wLocalID), int(sock), int(event.dwDataLen));
    return;
  }
  SESS_LOG(SESS_LOG_TRACE,
           "On Reconnect Request,sessionid = %d,src sessionid = %d,ack seqnum = %d,local send seqnum = %d,\t\t recv "
           "last seqnum = %d,ack buffer size = %d.\n",
           int(m_wLocalID), int(request.wSrcSessionID), int(request.wLastRecvSeq), int(m_wNextSendSeq),
           int(m_wLastRecvSeq), int(m_ackBuffer.size()));
  bool accepted = false;
  if (!m_bAccepted) {
    SESS_LOG(SESS_LOG_TRACE, "Session is not accepted,so reject reconnect request,sessionid = %d,dst sessionid = %d.\n",
             int(m_wLocalID), int(m_wPeerID));
  } else if (request.bSessionType != m_bSessionType) {
    SESS_LOG(SESS_LOG_TRACE,
             "Session reject reconnect request,invalid session type sessionid = %d,dst sessionid = %d,\t\t\t\t "
             "sessiontype = %d,request sessiontype = %d.\n",
             int(m_wLocalID), int(m_wPeerID), int(m_bSessionType), int(request.bSessionType));
  } else if (request.bSecurityType != m_bSecurityType) {
    SESS_LOG(SESS_LOG_TRACE,
             "Session reject reconnect request,invalid security type sessionid = %d,dst sessionid = %d,\t\t\t\t "
             "securitytype = %d,request securitytype = %d.\n",
             int(m_wLocalID), int(m_wPeerID), int(m_bSecurityType), int(request.bSecurityType));
  } else if (request.wDstSessionID != m_wLocalID) {
    SESS_LOG(SESS_LOG_TRACE,
             "Session reject reconnect request,invalid sessionid,sessionid = %d,dst sessionid = %d,\t\t\t\t request "
             "sessionid = %d.\n",
             int(m_wLocalID), int(m_wPeerID), int(request.wDstSessionID));
  } else if (request.wSrcSessionID != m_wPeerID) {
    SESS_LOG(SESS_LOG_TRACE,
             "Session reject reconnect request,invalid src sessionid,sessionid = %d,dst sessionid = %d,\t\t\t\t "
             "request src sessionid = %d.\n",
             int(m_wLocalID), int(m_wPeerID), int(request.wSrcSessionID));
  } else {
    accepted = true;
  }
  if (accepted) {
    m_wPeerLastRecvSeq = request.wLastRecvSeq;
    if (tcp) m_pConfig->m_pNetwork->SetTcpSockUserData(sock, m_wLocalID);
  }
  m_pConfig->m_msgWriter.WriteSessionReply(m_wPeerID, m_wLocalID, accepted ? 0 : kRejectedResult, m_bSecurityType,
                                           m_wLastRecvSeq, sock, tcp, event.dwRemoteIP, event.wRemotePort);
  if (accepted && m_state == SESSION_STATE_CREATED) {
    SESS_LOG(SESS_LOG_TRACE, "Receive peer reconnectreq,so session disconnect,sessionid = %d,sock = %d.\n",
             int(m_wLocalID), int(m_dwSockID));
    Disconnect();
  }
}

void CWSession::OnPeerReconnected(uint32_t sock, const WNET_EVENT& event, bool tcp) {
  if (!m_bAccepted || m_state != SESSION_STATE_WAITRECONNECT) return;
  m_dwSockID = sock;
  m_bTcp = tcp;
  m_dwRemoteIP = event.dwRemoteIP;
  m_wRemotePort = event.wRemotePort;
  m_dwLocalIP = event.dwLocalIP;
  m_wLocalPort = event.wLocalPort;
  if (tcp) m_pConfig->m_pNetwork->SetTcpSockUserData(sock, m_wLocalID);
  OnReconnected();
}

void CWSession::OnReconnected() {
  if (m_state != SESSION_STATE_WAITRECONNECT && m_state != SESSION_STATE_RECONNECTING) return;
  if (IsAckedTcp()) {
    // What the peer has is released; everything else is written again, oldest first.
    OnAck(m_wPeerLastRecvSeq);
    m_dwUnsent = uint32_t(m_ackBuffer.size());
    ResendFailedData();
  }
  SetState(SESSION_STATE_CREATED);
  PostSessionEvent(SESSION_EVENT_RECONNECTED);
  const std::string local = IPv4Text(m_dwLocalIP);
  const std::string remote = IPv4Text(m_dwRemoteIP);
  SESS_LOG(SESS_LOG_TRACE,
           "Session reconnected,sessionid= %d,send failed = %d,LocalIP = %s,LocalPort = %d,RemoteIP = %s,RemotePort = "
           "%d,\t\t sock = %d.\n",
           int(m_wLocalID), int(m_dwUnsent), local.c_str(), int(m_wLocalPort), remote.c_str(), int(m_wRemotePort),
           int(m_dwSockID));
}

bool CWSession::OnReconnectSuccess(const ServerAddrItem* item, ISessionSecurity* security, uint8_t securityType,
                                   uint16_t peerLastRecvSeq, uint32_t sock, uint32_t localIp, uint16_t localPort,
                                   const uint8_t* pending, uint32_t pendingLen) {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_state != SESSION_STATE_RECONNECTING || !m_pConfig) return false;
    m_bTcp = item->addrType == SERVER_ADDR_TCP;
    m_dwSockID = sock;
    if (security != m_pSecurity) ReleaseSessionSecurity(m_pSecurity);
    m_pSecurity = security;
    m_bSecurityType = securityType;
    m_wPeerLastRecvSeq = peerLastRecvSeq;
    m_dwRemoteIP = item->ip;
    m_wRemotePort = item->port;
    m_dwLocalIP = localIp;
    m_wLocalPort = localPort;
    m_curAddr = *item;
    OnReconnected();
    AdoptSocket(sock, localIp, localPort, pending, pendingLen);
  }
  FlushNotices();
  return true;
}

void CWSession::OnReconnectFail() {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_state != SESSION_STATE_RECONNECTING) return;
    OnSessionClosed();
  }
  FlushNotices();
}

bool CWSession::ForwardToReconnector(WNET_EVENT* event) {
  if (m_state != SESSION_STATE_RECONNECTING || !m_reconnector) return false;
  return m_reconnector->PostForwardedEvent(event);
}

void CWSession::RetireHelpers() {
  if (m_connector) {
    m_connector->SignalStop();
    m_retired.push_back(std::move(m_connector));
  }
  if (m_reconnector) {
    m_reconnector->SignalStop();
    m_retired.push_back(std::move(m_reconnector));
  }
}

void CWSession::JoinRetiredHelpers() {
  std::vector<std::unique_ptr<WBASELIB::WThread>> retired;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    retired.swap(m_retired);
  }
  retired.clear();
}

void CWSession::OnSessionClosed() {
  if (m_state == SESSION_STATE_CLOSED && m_bClosedNotified) return;
  SetState(SESSION_STATE_CLOSED);
  m_bClosedNotified = PostSessionEvent(SESSION_EVENT_CLOSED) ? 1 : 0;
}

bool CWSession::Close() {
  WBASELIB::WAutoLock guard(&m_lock);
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
  WBASELIB::WAutoLock guard(&m_lock);
  return m_bPreClose != 0;
}

void CWSession::WaitForNotices() { WBASELIB::WAutoLock delivering(&m_noticeLock); }

void CWSession::NotifyAccepted() {
  PostSessionEvent(SESSION_EVENT_ACCEPTED);
  FlushNotices();
}

void CWSession::SendByeAndClose() {
  if (m_state != SESSION_STATE_CLOSED && m_dwSockID != 0 && m_pConfig) {
    // Messages the KCP channel still holds leave before the bye.
    if (m_bHasKcp.load()) {
      WBASELIB::WAutoLock kcp(&m_kcpLock);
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
    WBASELIB::WAutoLock guard(&m_lock);
    connector = std::move(m_connector);
    reconnector = std::move(m_reconnector);
    SendByeAndClose();
  }
  // Joined without m_lock: the connect and reconnect threads may be waiting for it.
  connector.reset();
  reconnector.reset();
  JoinRetiredHelpers();
  WBASELIB::WAutoLock guard(&m_lock);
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
    WBASELIB::WAutoLock user(&m_userLock);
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
    WBASELIB::WAutoLock guard(&m_lock);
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
  // Datagram sessions may lose messages; the reliable kinds on TCP pause their socket
  // instead, so their messages wait past the bound.
  const bool paced = event->type == SESSION_EVENT_DATA && event->tcp && m_bSessionType != SESSION_TYPE_DATAGRAM;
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
  // Most received batches add no notice (the queue was not empty): skip both locks.
  if (!m_bNoticesPending.load()) return;
  WBASELIB::WAutoLock delivering(&m_noticeLock);
  std::vector<uint32_t> codes;
  WBASE_NOTIFY notify;
  uint16_t id = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_bNoticesPending.store(false);
    // After the owner's close its queue is gone and so are the notices.
    if (m_notices.empty() || !m_pQueue) {
      m_notices.clear();
      return;
    }
    codes.swap(m_notices);
    notify = m_notify;
    id = m_wLocalID;
  }
  for (uint32_t code : codes) {
    if (!WBASELIB::WBaseNotifyDeliver(&notify, code, id, 0))
      SESS_LOG(SESS_LOG_TRACE, "Failed to notify session event,sessionid = %d,event = %d,\n", int(id), int(code));
  }
}

HRESULT CWSession::GetSessionInfo(SESSION_INFO* info) {
  if (!info) return E_POINTER;
  WBASELIB::WAutoLock guard(&m_lock);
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
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_bPreClose) return E_FAIL;
  m_notify = *notify;
  SESS_LOG(SESS_LOG_TRACE, "Set Session Notify,sessionid = %d,ThreadID = %d,ThreadMsg = %d.\n", int(m_wLocalID),
           int(notify->msgQueue.nQueueId), int(notify->msgQueue.nQueueMsgType));
  return S_OK;
}

HRESULT CWSession::SetSessionUserData(uint64_t value, void* pointer) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_bPreClose) return E_FAIL;
  WBASELIB::WAutoLock user(&m_userLock);
  m_userValue = value;
  m_userPointer = pointer;
  return S_OK;
}

HRESULT CWSession::GetSessionUserData(uint64_t* value, void** pointer) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_bPreClose) return E_FAIL;
  if (value) *value = m_userValue;
  if (pointer) *pointer = m_userPointer;
  return S_OK;
}

void CWSession::ReadUserData(uint64_t* value, void** pointer) {
  WBASELIB::WAutoLock user(&m_userLock);
  *value = m_userValue;
  *pointer = m_userPointer;
}

HRESULT CWSession::SetSessionTimeout(uint32_t timeoutMs) {
  WBASELIB::WAutoLock guard(&m_lock);
  ApplySessionTimeout(timeoutMs);
  return S_OK;
}

HRESULT CWSession::SetSessionOption(uint32_t option, const void* value, uint32_t length) {
  if (!value) return E_INVALIDARG;
  WBASELIB::WAutoLock guard(&m_lock);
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
  WBASELIB::WAutoLock guard(&m_lock);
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
