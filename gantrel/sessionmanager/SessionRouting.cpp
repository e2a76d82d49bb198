// CWSession: Received bytes and datagrams sorted to their handlers, and the survival of a lost
// connection: reconnecting on the connecting side, the peer's reconnect on the accepting side.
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

// The result has four bits on the wire, so 15 is the largest value; 16 would be masked to 0, which
// the peer reads as acceptance.
constexpr uint8_t kRejectedResult = 15;

}  // namespace

// Entry for bytes read from a TCP socket. The event is never kept, so freeing it stays with the
// caller. False is returned only for a refused reconnect request; bytes for a closed session or an
// unknown socket return true.
bool CWSession::OnTcpRecvComplete(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag) {
  if (freeFlag) *freeFlag = 1;
  bool refused = false;
  {
    CRankedAutoLock guard(&m_lock);
    if (m_state == SESSION_STATE_CLOSED) {
      SESS_LOG(SESS_LOG_TRACE, "OnTcpRecvComplete failed,session is closed,sessionid = %d,sock = %d.\n",
               int(m_wLocalID), int(sock));
      return true;
    }
    if (sock != m_dwSockID || !m_bTcp) {
      // Another socket: the peer's reconnect, or its first packet on the path it reconnected on.
      const uint8_t type =
          event->pData && event->dwDataLen >= kSessionHeadLen ? uint8_t(event->pData[4] >> 4) : 0xFF;
      if (type == SESSION_PACKET_RECONNECT) {
        // Accepting a request does not adopt the socket yet. The session moves over when the first
        // live packet arrives on it.
        refused = !OnReconnectRequest(sock, *event, true);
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
    // Tested again instead of using else: OnPeerReconnected may just have made sock the session's
    // own, and the same read must then go through the reader.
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
  return !refused;
}

// Receives each packet cut from the stream, with m_lock held by OnTcpRecvComplete while it feeds
// the reader. False reports a size mismatch; unknown types and malformed acknowledgements are
// counted, ignored and answered with true.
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
  CountReceived(len);
  switch (head.bType) {
    case SESSION_PACKET_DATA:
      UpdateRecvTime();
      OnTcpData(event, packet);
      break;
    case SESSION_PACKET_ACK: {
      UpdateRecvTime();
      // Only a well-formed acknowledgement releases packets: one released wrongly would
      // never be written again after a reconnect.
      SessionAckView ack;
      if (IsAckedTcp() && ParseSessionAck(bytes, len, &ack)) {
        m_wPeerLastRecvSeq = ack.wLastRecvSeq;
        OnAck(m_wPeerLastRecvSeq);
      }
      break;
    }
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

void CWSession::OnTcpSockClosed(uint32_t sock) {
  {
    CRankedAutoLock guard(&m_lock);
    // After a reconnect m_dwSockID names the new socket, so a late close of the old one must not
    // take the session down.
    if (sock != m_dwSockID || !m_bTcp) return;
    // The manager closes the socket itself after this.
    m_dwSockID = 0;
    SESS_LOG(SESS_LOG_TRACE, "tcp sock closed,so session disconnect,sessionid = %d,sock = %d,\n", int(m_wLocalID),
             int(sock));
    Disconnect();
  }
}

void CWSession::OnUdpRecvComplete(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag) {
  if (freeFlag) *freeFlag = 1;
  CRankedAutoLock guard(&m_lock);
  RouteDatagram(sock, event, freeFlag);
}

// Sorts one datagram; OnUdpRecvComplete calls it with m_lock held. Replies and reconnect requests
// are handled before the socket check, because they can arrive on a socket other than the
// session's current one.
void CWSession::RouteDatagram(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag) {
  SessionPacketHead head;
  if (m_state == SESSION_STATE_CLOSED || !m_pConfig || !DecodeSessionHead(event->pData, event->dwDataLen, &head))
    return;
  // A record may take the event over below, so its length is read first.
  const uint32_t length = event->dwDataLen;
  // While connecting, the connector is given the event by reference and the caller still frees it;
  // while reconnecting, the pointer itself is queued, so freeing passes to the reconnect thread. A
  // late reply to a created session falls through to the switch, which ignores it.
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
  // The first live datagram during the wait shows which path the peer now uses. After adoption the
  // checks below pass, and the same datagram is processed as usual.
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
    // The accepting side follows the peer, whose address can change behind a NAT; the connecting
    // side logs the change and keeps the server address it has.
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
  // OnUdpData returning true skips this. Below version 3 each datagram counted here also refreshes
  // the receive time; from version 3 on this place leaves it alone.
  if (!counted) {
    if (m_bVersion < 3) UpdateRecvTime();
    CountReceived(length);
  }
}

void CWSession::OnUdpSockClosed(uint32_t sock) {
  {
    CRankedAutoLock guard(&m_lock);
    // Done even when the session runs on another socket: Disconnect passes m_dwUdpSock to the
    // reconnector, and with 0 that opens a socket of its own instead of using the closed one.
    if (sock != 0 && sock == m_dwUdpSock) m_dwUdpSock = 0;
    if (sock == 0 || sock != m_dwSockID || m_bTcp) return;
    m_dwSockID = 0;
    SESS_LOG(SESS_LOG_TRACE, "Udp sock closed,so session disconnect,sessionid = %d,sock = %d,\n", int(m_wLocalID),
             int(sock));
    Disconnect();
  }
}

// Turns a lost connection into a wait for reconnect; the callers here hold m_lock. Calling it
// again during the wait does nothing, so a second error cannot start another reconnect thread. The
// accepting side only waits for the peer, while the connecting side starts a CSessionReconnector.
void CWSession::Disconnect() {
  if (m_state == SESSION_STATE_WAITRECONNECT || m_state == SESSION_STATE_RECONNECTING) return;
  CloseSocket();
  if (m_state == SESSION_STATE_CLOSED) return;
  SESS_LOG(SESS_LOG_TRACE, "Session Disconnect,so reconnect session,sessionid = %d.\n", int(m_wLocalID));
  // Half a packet from the old stream must not be joined to the first bytes of the new one.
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
  // Posted only once the wait has really begun; a failed start returns above with the session
  // closed.
  PostSessionEvent(SESSION_EVENT_RECONNECTING);
  m_dwDisconnectTime = WBASELIB::WGetTickCount();
}

// Judges a reconnect request and answers it on the socket it came from, refused or not; only a
// malformed one gets no answer. It records what the peer has received and may drop the old
// connection, but leaves the switch to the new path to OnPeerReconnected.
bool CWSession::OnReconnectRequest(uint32_t sock, const WNET_EVENT& event, bool tcp) {
  SessionReconnectView request;
  // Only the fixed part is read; a stream may hold more after it, a shorter packet is
  // not a reconnect.
  if (!event.pData || event.dwDataLen < kSessionReconnectLen ||
      !ParseSessionReconnect(event.pData, kSessionReconnectLen, &request)) {
    SESS_LOG(SESS_LOG_TRACE, "Drop short reconnect packet,sessionid = %d,sock = %d,datalen = %d.\n",
             int(m_wLocalID), int(sock), int(event.dwDataLen));
    return false;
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
    // Saved now because the packet that later completes the reconnect need not carry it;
    // OnReconnected uses it to decide what to send again.
    m_wPeerLastRecvSeq = request.wLastRecvSeq;
    if (tcp) m_pConfig->m_pNetwork->SetTcpSockUserData(sock, m_wLocalID);
  }
  // Sent to the event's address, since the session's own fields may still describe the old path.
  // It carries m_wLastRecvSeq, from which the peer learns what to send again.
  m_pConfig->m_msgWriter.WriteSessionReply(m_wPeerID, m_wLocalID, accepted ? 0 : kRejectedResult, m_bSecurityType,
                                           m_wLastRecvSeq, sock, tcp, event.dwRemoteIP, event.wRemotePort);
  // The peer noticed the loss first. Without this the session would stay created, and
  // OnPeerReconnected would not take over the new path.
  if (accepted && m_state == SESSION_STATE_CREATED) {
    SESS_LOG(SESS_LOG_TRACE, "Receive peer reconnectreq,so session disconnect,sessionid = %d,sock = %d.\n",
             int(m_wLocalID), int(m_dwSockID));
    Disconnect();
  }
  return accepted;
}

void CWSession::OnPeerReconnected(uint32_t sock, const WNET_EVENT& event, bool tcp) {
  if (!m_bAccepted || m_state != SESSION_STATE_WAITRECONNECT) return;
  // The whole path is set before OnReconnected, which may resend over it at once.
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
    // With 8 to 11 buffered and 9 the last the peer received, 10 and 11 stay, so m_dwUnsent is 2.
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

// Runs on the reconnect thread. False means the session is no longer reconnecting; nothing has
// been changed, and socket and cipher stay with the reconnector, which releases them.
bool CWSession::OnReconnectSuccess(const ServerAddrItem* item, ISessionSecurity* security, uint8_t securityType,
                                   uint16_t peerLastRecvSeq, uint32_t sock, uint32_t localIp, uint16_t localPort,
                                   const uint8_t* pending, uint32_t pendingLen) {
  {
    CRankedAutoLock guard(&m_lock);
    if (m_state != SESSION_STATE_RECONNECTING || !m_pConfig) return false;
    m_bTcp = item->addrType == SERVER_ADDR_TCP;
    m_dwSockID = sock;
    // The reply may lead to the object already in use; releasing it then would drop the one kept
    // in the next line.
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
    CRankedAutoLock guard(&m_lock);
    // A session that left the reconnecting state meanwhile ignores the late failure.
    if (m_state != SESSION_STATE_RECONNECTING) return;
    OnSessionClosed();
  }
  FlushNotices();
}

// PostForwardedEvent takes m_forwardLock inside m_lock. The reconnect thread makes its callbacks
// without holding m_forwardLock, and must keep to that, or the two threads could block each other.
bool CWSession::ForwardToReconnector(WNET_EVENT* event) {
  if (m_state != SESSION_STATE_RECONNECTING || !m_reconnector) return false;
  return m_reconnector->PostForwardedEvent(event);
}

// Only signals the helpers and parks them; Disconnect calls it with m_lock held. Waiting here
// could deadlock, because a reconnector's callbacks need that lock. The moves leave both pointers
// null, so no more events are forwarded to a retired helper.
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
    CRankedAutoLock guard(&m_lock);
    // Swapped out under the lock but destroyed after it is released: a reconnector's destructor
    // stops its thread, which may be waiting for m_lock in a callback.
    retired.swap(m_retired);
  }
  if (retired.empty()) return;
  lockorder::CheckNothingHeld("a session's retired helper threads");
  retired.clear();
}
