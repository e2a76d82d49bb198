/*
 * Runs the attempts to bring a lost session back on a thread of their own. RunSeries calls
 * ReconnectServerItem until an attempt succeeds, is refused or time runs out; each attempt gets a
 * socket, then pumps thread messages through HandleMessage. Socket events reach
 * CheckReconnectResponse, and reply bytes from either transport end in CheckReply, which records
 * the verdict in m_result, and that ends the pump. Success hands socket and cipher to the session;
 * otherwise the attempt gives up both before the next one starts.
 */
#include "gantrel/sessionmanager/SessionReconnector.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/WClock.h"
#include "gantrel/sessionmanager/GlobalConfig.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

using WNET_NETWORK::IPv4Text;

namespace {

// Message types of this thread's queue, next to kForwardedEventMessage (203). HandleMessage tells
// the sources apart by them, so the three must stay distinct.
constexpr uint32_t kTcpEventsMessage = 201;
constexpr uint32_t kUdpEventsMessage = 202;
constexpr uint32_t kMaxWaitSliceMs = 1000;

}  // namespace

CSessionReconnector::~CSessionReconnector() { Stop(); }

bool CSessionReconnector::Init(CGlobalConfig* config, IReconnectorNotify* notify) {
  if (!config) return false;
  m_pConfig = config;
  m_pNotify = notify;
  return true;
}

bool CSessionReconnector::Start(std::vector<ServerAddrItem>* serverList, const ServerAddrItem* item,
                                uint32_t sessionType, uint16_t dstAppId, uint16_t localSessionId,
                                uint16_t peerSessionId, uint8_t version, uint8_t securityType, uint16_t lastRecvSeq,
                                uint32_t timeLimitMs, uint32_t udpSock, uint8_t /*shareTcp*/) {
  if (!serverList || !item || !m_pConfig || !m_pNotify) return false;
  // A previous thread must be gone before the members below change, because the body reads them
  // without a lock.
  Stop();
  m_item = *item;
  m_sessionType = sessionType;
  m_dstAppId = dstAppId;
  m_localSessionId = localSessionId;
  m_peerSessionId = peerSessionId;
  m_version = version;
  m_securityType = securityType;
  m_lastRecvSeq = lastRecvSeq;
  m_timeLimit = timeLimitMs;
  m_udpSock = udpSock;
  SESS_LOG(SESS_LOG_TRACE,
           "Start Session Reconnector,sessionid = %d,dst sessionid = %d,dst appid = %d,sessiontype = %d,\t\t recv last "
           "seqnum = %d,TimeoutValue = %d.\n",
           int(localSessionId), int(peerSessionId), int(dstAppId), int(sessionType), int(lastRecvSeq),
           int(timeLimitMs));
  {
    WBASELIB::WAutoLock guard(&m_forwardLock);
    // Set before the thread starts: a body that ended at once would clear the flag first, and
    // setting it afterwards would let events into a queue nobody empties.
    m_bForwarding = true;
  }
  if (StartThread() == 0) {
    SESS_LOG(SESS_LOG_TRACE, "CSessionReconnector thread start failed. session:%d err:%d\n", int(localSessionId),
             errno);
    WBASELIB::WAutoLock guard(&m_forwardLock);
    m_bForwarding = false;
    return false;
  }
  return true;
}

void CSessionReconnector::Stop() {
  if (!IsRunning()) return;
  SESS_LOG(SESS_LOG_TRACE, "Start stoping session reconnector,sessionid = %d.\n", int(m_localSessionId));
  StopThread();
  SESS_LOG(SESS_LOG_TRACE, "Session reconnector stoped,sessionid = %d.\n", int(m_localSessionId));
}

bool CSessionReconnector::PostForwardedEvent(WNET_EVENT* event) {
  if (!event) return false;
  WBASELIB::WAutoLock guard(&m_forwardLock);
  // Testing the flag and posting happen under one lock, so the body cannot finish between them. On
  // false the caller keeps the event.
  return m_bForwarding && PostMessage(kForwardedEventMessage, event, 0) == 1;
}

int CSessionReconnector::ThreadProcEx() {
  RunSeries();
  {
    WBASELIB::WAutoLock guard(&m_forwardLock);
    // Order matters: once the flag is down nothing more can be forwarded, so the drain that
    // follows finds what is left. Draining first would leave behind an event posted in between.
    m_bForwarding = false;
  }
  DropForwardedEvents();
  return 0;
}

void CSessionReconnector::RunSeries() {
  const uint32_t start = WBASELIB::WGetTickCount();
  // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from 0xFFFFFFF0
  // to 0x10 is 32 ms.
  auto outOfTime = [&] { return WBASELIB::WGetTickCount() - start >= m_timeLimit; };
  int result = kFailed;
  bool ended = false;
  while (!ended && WaitForStop(0) != 0) {
    // The limit is split by whole 10 s units, at least one: 45000 ms gives 4 attempts of 11250 ms,
    // 8000 ms gives 1 of 8000 ms. The pauses count against the limit too, so time can run out
    // before the last attempt.
    const uint32_t attempts = std::max(m_timeLimit / kSeriesUnitMs, 1u);
    m_attemptTimeout = m_timeLimit / attempts;
    for (uint32_t i = 0; i < attempts && WaitForStop(0) != 0; ++i) {
      result = ReconnectServerItem();
      if (result == kReconnected || result == kRefused || outOfTime()) {
        ended = true;
        break;
      }
      // A stop during the pause ends the thread without a word.
      if (WaitForStop(kPauseMs) == 0) return;
      if (outOfTime()) {
        ended = true;
        break;
      }
    }
  }
  if (result == kReconnected) return;
  SESS_LOG(SESS_LOG_TRACE, "Reconnect server failed,sessionid = %d,dst sessionid = %d,result = %d.\n",
           int(m_localSessionId), int(m_peerSessionId), result);
  // Also reached when a stop was noticed outside the pause; CWSession ignores the call unless it
  // is still reconnecting.
  m_pNotify->OnReconnectFail();
}

int CSessionReconnector::ReconnectServerItem() {
  IWNetwork* network = m_pConfig->m_pNetwork;
  m_result = ReconnectResult{};
  const std::string serverIp = IPv4Text(m_item.ip);
  SESS_LOG(SESS_LOG_TRACE,
           "Start to reconnect server item,sessionid = %d,peer sessionid = %d,server ip = %s,server port = %d.\n",
           int(m_localSessionId), int(m_peerSessionId), serverIp.c_str(), int(m_item.port));
  WBufferRef packet(m_pConfig->m_msgWriter.MakeSessionReconnect(m_peerSessionId, m_version, m_dstAppId,
                                                                m_localSessionId, uint8_t(m_sessionType),
                                                                m_securityType, m_lastRecvSeq));
  if (!packet) return kNoBuffer;
  m_sock = CreateSocket();
  if (m_sock == 0) {
    SESS_LOG(SESS_LOG_TRACE, "Create reconnect sock failed,addrtype = %d,server ip = %s,server port = %d.\n",
             int(m_item.addrType), serverIp.c_str(), int(m_item.port));
    return kFailed;
  }
  const bool tcp = m_item.addrType == SERVER_ADDR_TCP;
  if (tcp) {
    network->SetTcpSockUserData(m_sock, m_localSessionId);
    m_reader.Init(m_pConfig->m_pMemoryAllocator, this);
    m_reader.Reset();
    // A reply carries the handshake's version, whatever the session's.
    m_reader.SetVersion(CTcpPacketReader::kAnyVersion);
  } else {
    // UDP can send at once; on TCP the packet waits for the connected event in
    // CheckReconnectResponse.
    m_pConfig->m_msgWriter.WriteBuffer(packet.get(), m_sock, false, m_item.ip, m_item.port);
  }

  const uint32_t start = WBASELIB::WGetTickCount();
  // Short waits let UDP repeat the packet several times per attempt: 11250 ms would give 2250,
  // capped to 1000. The timeout is tested between waits, so an attempt can overrun it by about one
  // slice.
  const uint32_t slice = std::min(m_attemptTimeout / 5, kMaxWaitSliceMs);
  int got = 2;
  while (WaitForStop(0) != 0) {
    WBASE_MSG msg;
    got = GetMessage(slice, &msg);
    if (got == 0) break;
    if (got == 1) {
      do {
        HandleMessage(msg, packet.get());
      } while (PeekMessage(&msg) == 1);
    }
    if (!Undecided()) break;
    if (WBASELIB::WGetTickCount() - start >= m_attemptTimeout) break;
    // A datagram may be lost, so each undecided pass sends the packet again.
    if (!tcp) m_pConfig->m_msgWriter.WriteBuffer(packet.get(), m_sock, false, m_item.ip, m_item.port);
  }
  packet.reset();
  if (got != 0) m_pConfig->m_serverSelector.UpdateAbleConnected(&m_item, 1);

  if (m_result.bSuccess && WaitForStop(0) != 0) {
    SESS_LOG(SESS_LOG_TRACE,
             "Reconnect succeed,sessionid = %d,last recv seqnum=%d, peer sessionid=%d, last recv seqnum=%d,  sock=%d, "
             "addrtype=%d, RemoteIP=%s, RemotePort=%d",
             int(m_localSessionId), int(m_lastRecvSeq), int(m_peerSessionId), int(m_result.peerLastRecvSeq),
             int(m_sock), int(m_item.addrType), serverIp.c_str(), int(m_item.port));
    // True moves ownership of socket and cipher to the session, so m_sock is zeroed and neither is
    // released here.
    if (m_pNotify->OnReconnectSuccess(&m_item, m_result.security, m_result.securityType, m_result.peerLastRecvSeq,
                                      m_sock, m_result.localIp, m_result.localPort, m_result.pending.data(),
                                      uint32_t(m_result.pending.size()))) {
      m_sock = 0;
      m_reader.Reset();
      return kReconnected;
    }
  }
  int result = m_result.bRejected ? kRefused : kFailed;
  SESS_LOG(SESS_LOG_TRACE,
           "Failed to reconnect server item,sessionid = %d,peer sessionid = %d,server ip = %s,server port = %d",
           int(m_localSessionId), int(m_peerSessionId), serverIp.c_str(), int(m_item.port));
  CloseSocket();
  // An accepted reply that could not be used (stopped, or the session closed meanwhile)
  // ends the series as well.
  if (m_result.security) {
    result = kRefused;
    ReleaseSessionSecurity(m_result.security);
    m_result.security = nullptr;
  }
  m_reader.Reset();
  return result;
}

// Takes the events behind one queue message. The socket id in the message must match the
// attempt's, so notices left over from an earlier attempt's socket do nothing.
void CSessionReconnector::HandleMessage(const WBASE_MSG& msg, IWBuffer* packet) {
  IWNetwork* network = m_pConfig->m_pNetwork;
  const bool tcp = m_item.addrType == SERVER_ADDR_TCP;
  if (msg.type == kTcpEventsMessage && tcp && uint32_t(msg.value) == m_sock) {
    // After a decision the socket's further events stay queued for the session.
    while (Undecided()) {
      WNET_EVENT* event = network->PopTcpMsg(m_sock, 0);
      if (!event) break;
      CheckReconnectResponse(event, packet);
      network->FreeTcpMsg(m_sock, event);
    }
  } else if (msg.type == kUdpEventsMessage && !tcp && uint32_t(msg.value) == m_sock) {
    while (WNET_EVENT* event = network->PopUdpMsg(m_sock, 0)) {
      if (Undecided()) CheckReconnectResponse(event, packet);
      network->FreeUdpMsg(m_sock, event);
    }
  } else if (msg.type == kForwardedEventMessage && msg.data) {
    auto* event = static_cast<WNET_EVENT*>(msg.data);
    if (event->dwSockID == m_sock && Undecided()) CheckReconnectResponse(event, packet);
    // PostForwardedEvent took the event over, so it is freed in every case, even when it belongs
    // to another socket.
    network->FreeUdpMsg(event->dwSockID, event);
  }
}

void CSessionReconnector::DropForwardedEvents() {
  WBASE_MSG msg;
  while (PeekMessage(&msg) == 1) {
    if (msg.type == kForwardedEventMessage && msg.data) {
      auto* event = static_cast<WNET_EVENT*>(msg.data);
      m_pConfig->m_pNetwork->FreeUdpMsg(event->dwSockID, event);
    }
  }
}

uint32_t CSessionReconnector::CreateSocket() {
  IWNetwork* network = m_pConfig->m_pNetwork;
  WBASE_NOTIFY notify;
  if (m_item.addrType == SERVER_ADDR_TCP) {
    GetThreadNotify(&notify, kTcpEventsMessage);
    return network->CreateTcpSock(m_item.ip, m_item.port, 0, &notify, 0);
  }
  if (m_item.addrType != SERVER_ADDR_UDP && m_item.addrType != SERVER_ADDR_KCP) return 0;
  // Replies on the session's shared socket reach this thread through PostForwardedEvent, so no
  // notify is set up for it. With 0 the attempt opens a socket of its own.
  if (m_udpSock != 0) return m_udpSock;
  GetThreadNotify(&notify, kUdpEventsMessage);
  return OpenAttemptUdpSock(network, notify, WBASELIB::WGetTickCount() ^ m_localSessionId);
}

void CSessionReconnector::CloseSocket() {
  if (m_sock == 0) return;
  if (m_item.addrType == SERVER_ADDR_TCP)
    m_pConfig->m_pNetwork->CloseTcpSock(m_sock);
  else if (m_sock != m_udpSock)
    m_pConfig->m_pNetwork->CloseUdpSock(m_sock);
  m_sock = 0;
}

void CSessionReconnector::CheckReconnectResponse(WNET_EVENT* event, IWBuffer* packet) {
  switch (event->nEventType) {
    case WNET_EVENT_TCP_CLOSED:
    case WNET_EVENT_TCP_CONNECT_FAILED:
    case WNET_EVENT_UDP_CLOSED:
      // Ends this attempt only; the series goes on after the pause if time is left.
      m_result.bFailed = true;
      return;
    case WNET_EVENT_TCP_CONNECTED:
      m_result.bResponded = true;
      if (FAILED(m_pConfig->m_msgWriter.WriteBuffer(packet, m_sock, true, 0, 0))) m_result.bFailed = true;
      return;
    case WNET_EVENT_TCP_RECV:
      ReadReplyStream(&m_reader, *event, m_localSessionId, &m_result);
      return;
    case WNET_EVENT_UDP_RECV:
      // A datagram must be exactly one reply, 10 bytes; anything else leaves the attempt waiting.
      if (event->dwDataLen != kSessionReplyLen || !event->pData) return;
      m_result.bResponded = true;
      CheckReply(event->pData, event->dwDataLen);
      if (m_result.bSuccess) {
        m_result.localIp = event->dwLocalIP;
        m_result.localPort = event->wLocalPort;
      }
      return;
    default:
      return;
  }
}

bool CSessionReconnector::OnTcpPacket(uint16_t, const WNET_EVENT&, IWBuffer* packet, uint16_t) {
  if (!Undecided()) return true;
  const uint8_t* bytes = packet->Buffer();
  const uint32_t len = packet->DataLen();
  // Packets of other types before the reply are skipped without failing the stream. 0x23 in byte 4
  // is type 2, a reply.
  if (len < kSessionHeadLen || (bytes[4] >> 4) != SESSION_PACKET_REPLY) return true;
  m_result.bResponded = true;
  CheckReply(bytes, len);
  // Keeps the reader from consuming what follows the reply, since those bytes belong to the
  // session.
  if (m_result.bSuccess) m_reader.StopAfterPacket();
  return true;
}

// Turns a reply into a verdict. Returning without one leaves the attempt undecided, so it keeps
// waiting for a fitting reply until the timeout.
void CSessionReconnector::CheckReply(const uint8_t* bytes, uint32_t len) {
  SessionReplyView reply;
  // A reply for another session, or naming a cipher nobody knows, is not this one's.
  if (!ParseSessionReply(bytes, len, &reply)) return;
  if (reply.wDstSessionID != m_localSessionId || reply.wSrcSessionID != m_peerSessionId) return;
  ISessionSecurity* security = GetSessionSecurity(reply.bSecurityType);
  if (!security) return;
  if (reply.bResult != 0) {
    // bFailed ends the wait and bRejected turns the outcome into kRefused, which ends the series.
    m_result.bRejected = true;
    m_result.bFailed = true;
    return;
  }
  m_result.bSuccess = true;
  m_result.security = security;
  m_result.securityType = reply.bSecurityType;
  m_securityType = reply.bSecurityType;
  m_result.peerLastRecvSeq = reply.wLastRecvSeq;
}
