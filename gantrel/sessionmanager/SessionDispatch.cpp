// CWSessionManager: socket events routed to sessions, listens and raw applications,
// and the accepting side of the handshake over TCP and UDP.
#include "gantrel/sessionmanager/SessionManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/WClock.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

using WNET_NETWORK::IPv4Text;

namespace {

// Splits the owner value carried by a socket's events: 0 means no owner yet or a listen socket,
// values from here up are raw applications, and those between are session ids.
constexpr uint64_t kRawOwnerFirst = CRawAppManager::kFirstRawId;
// The connecting side takes any result other than 0 as a refusal.
constexpr uint8_t kRefusedResult = 15;

}  // namespace

void CWSessionManager::CloseSessionOtherSocket(uint32_t sock, bool tcp) {
  if (tcp)
    m_config.m_pNetwork->CloseTcpSock(sock);
  else
    m_config.m_pNetwork->CloseUdpSock(sock);
  SESS_LOG(SESS_LOG_TRACE, "CloseSessionOtherSocket,sock = %d,tcp = %d.\n", int(sock), int(tcp));
}

// Sorts a datagram by what it claims to be. Requests and pings are answered without a session; the
// rest goes to the session named in the header, then to a pending accept, and finally to the raw
// applications. freeFlag starts at 1, and the session or application given the event also gets the
// flag and can change it.
int32_t CWSessionManager::OnUdpRecvComplete(int32_t sockArg, WNET_EVENT* event, uint8_t* freeFlag) {
  *freeFlag = 1;
  const uint32_t sock = uint32_t(sockArg);
  const uint64_t owner = event->dwUserData;
  if (event->nEventType == WNET_EVENT_UDP_CLOSED) {
    const std::string local = IPv4Text(event->dwLocalIP);
    SESS_LOG(SESS_LOG_TRACE, "Udp Sock Closed,sock = %d,BindIP = %s,BindPort = %d.\n", int(sock), local.c_str(),
             int(event->wLocalPort));
    if (owner >= kRawOwnerFirst) return 1;
    if (owner != 0) {
      // The session hears of the loss before the socket is closed.
      Route(uint16_t(owner), true, [&](CWSession* s) { s->OnUdpSockClosed(sock); });
      m_config.m_pNetwork->CloseUdpSock(sock);
      return 1;
    }
    SESS_LOG(SESS_LOG_TRACE, "Listen sock closed.\n");
    uint8_t persistent = 1;
    // Sessions on a listen socket are told only if the listen manager knew the socket and reports
    // the listen as not persistent.
    if (m_listenManager.OnUdpSockClosed(sock, &persistent) && !persistent) CloseUdpListenSessions(sock);
    return 1;
  }
  if (event->nEventType != WNET_EVENT_UDP_RECV) return 1;
  const uint8_t* p = event->pData;
  const uint32_t len = event->dwDataLen;
  // What is no session packet, or what no session takes, is plain traffic.
  if (!p || len < kSessionHeadLen) {
    SESS_LOG(SESS_LOG_TRACE, "OnUdpRecvComplete,error data,sessionid = %d,sock = %d,datalen = %d.\n", int(owner),
             int(sock), int(len));
    m_rawAppManager.OnUdpData(sock, event, freeFlag);
    return 1;
  }
  // The first two bytes give the whole packet's length, high byte first. A 12-byte datagram must
  // start with 00 0C, otherwise it is handled as plain traffic.
  if (ReadBe16(p) != len) {
    m_rawAppManager.OnUdpData(sock, event, freeFlag);
    return 1;
  }
  const uint8_t type = uint8_t(p[4] >> 4);
  if (type == SESSION_PACKET_REQUEST) {
    OnSessionRequest(sock, event);
    return 1;
  }
  if (type == SESSION_PACKET_PING) {
    SessionPingView ping;
    if (ParseSessionPing(p, len, &ping))
      m_config.m_msgWriter.WriteSessionPingReply(sock, ping.dwFirst, ping.dwSecond, event->dwRemoteIP,
                                                 event->wRemotePort);
    else
      m_rawAppManager.OnUdpData(sock, event, freeFlag);
    return 1;
  }
  // Dropped here: it is neither routed to a session nor offered to the raw applications.
  if (type == SESSION_PACKET_PINGREPLY) return 1;
  const uint16_t id = ReadBe16(p + 2);
  // Must come before the accept table. A session leaves that table when it is created, and from
  // then on its packets are found here.
  if (Route(id, false, [&](CWSession* s) { s->OnUdpRecvComplete(sock, event, freeFlag); })) return 1;
  // No session has this id yet, but the peer may have been given it in a reply; its first data or
  // heartbeat then creates the session.
  if (type == SESSION_PACKET_DATA || type == SESSION_PACKET_HEARTBEAT)
    OnUdpAcceptData(sock, event, freeFlag);
  else if (type == SESSION_PACKET_RECONNECT)
    RefuseUdpReconnect(sock, event);
  else
    m_rawAppManager.OnUdpData(sock, event, freeFlag);
  return 1;
}

void CWSessionManager::RefuseUdpReconnect(uint32_t sock, const WNET_EVENT* event) {
  // The source id lies beyond the header: a shorter packet cannot be answered.
  if (event->dwDataLen < kSessionReconnectLen) return;
  // The reply turns the direction round: the sender's id, in bytes 8 and 9, becomes the
  // destination, and the id it asked for, in bytes 2 and 3, becomes the source.
  const uint16_t dst = ReadBe16(event->pData + 2);
  const uint16_t src = ReadBe16(event->pData + 8);
  m_config.m_msgWriter.WriteSessionReply(src, dst, kRefusedResult, 0, 0, sock, false, event->dwRemoteIP,
                                         event->wRemotePort);
}

// Reserves a session id for a UDP request without creating a session; OnUdpAcceptData does that
// when the peer's first packet arrives. Returns the id, or 0 when the address has too many pending
// accepts or no id is free. The lock is taken twice, with the id allocated in between, so the
// address's place is counted first and given back if a later step fails.
uint16_t CWSessionManager::AcceptUdpRequest(uint32_t sock, const WNET_EVENT* event, uint16_t peerId, uint16_t appId,
                                            uint8_t version, uint8_t sessionType, uint8_t securityType,
                                            const WBASE_NOTIFY& notify) {
  const uint32_t now = WBASELIB::WGetTickCount();
  {
    CRankedAutoLock guard(&m_udpAcceptLock);
    // Matching on socket, peer address, peer id and application makes a resent request harmless:
    // it takes no second id, and its time-out starts afresh.
    for (auto& [id, item] : m_udpAccepts) {
      if (item.socket == sock && item.remoteIp == event->dwRemoteIP && item.remotePort == event->wRemotePort &&
          item.peerId == peerId && item.appId == appId) {
        // A repeated request (its reply was lost): the same id again.
        item.time = now;
        return id;
      }
    }
    // Requests are not authenticated and each holds an id for 15 s: one sender, or one
    // forging a source address, may not take them all.
    uint32_t& pending = m_udpAcceptsFrom[event->dwRemoteIP];
    if (pending >= kMaxUdpAcceptsPerAddress) {
      ++m_udpAcceptRefusals;
      // The first refusal is logged at once, later ones at most once per interval with the number
      // since the last line. If 40 refusals pass silently, the next line logged reports 41. The
      // flag is needed because no tick value can stand for "not logged yet".
      if (!m_bUdpAcceptRefusalLogged || now - m_lastUdpAcceptRefusalLog >= kUdpAcceptRefusalLogMs) {
        const std::string remote = IPv4Text(event->dwRemoteIP);
        SESS_LOG(SESS_LOG_TRACE, "Too many pending udp accepts,RemoteIP = %s,limit = %d,refused = %d.\n",
                 remote.c_str(), int(kMaxUdpAcceptsPerAddress), int(m_udpAcceptRefusals));
        m_udpAcceptRefusals = 0;
        m_lastUdpAcceptRefusalLog = now;
        m_bUdpAcceptRefusalLogged = true;
      }
      return 0;
    }
    // Counted before the lock is released, so requests handled at the same time cannot together
    // exceed the limit.
    ++pending;  // for the item entered below
  }
  const uint16_t id = AllocSessionId();
  if (id == 0) {
    // No item was entered, so the count taken above has to be given back here.
    CRankedAutoLock guard(&m_udpAcceptLock);
    DropUdpAcceptFrom(event->dwRemoteIP);
    return 0;
  }
  UdpAcceptItem item;
  item.socket = sock;
  item.remoteIp = event->dwRemoteIP;
  item.remotePort = event->wRemotePort;
  item.localIp = event->dwLocalIP;
  item.localPort = event->wLocalPort;
  item.time = now;
  item.localId = id;
  item.peerId = peerId;
  item.appId = appId;
  item.version = version;
  item.sessionType = sessionType;
  item.securityType = securityType;
  item.notify = notify;
  const std::string local = IPv4Text(event->dwLocalIP);
  const std::string remote = IPv4Text(event->dwRemoteIP);
  SESS_LOG(SESS_LOG_TRACE,
           "Received udp session request,local sessionid = %d,peer sessionid = %d,session type = %d,sock = "
           "%d,LocalIP = %s,LocalPort = %d,RemoteIP = %s,RemotePort = %d.\n",
           int(id), int(peerId), int(sessionType), int(sock), local.c_str(), int(event->wLocalPort), remote.c_str(),
           int(event->wRemotePort));
  CRankedAutoLock guard(&m_udpAcceptLock);
  m_udpAccepts[id] = item;
  return id;
}

// Turns a pending accept into a session on the first data or heartbeat packet for its id. That
// packet shows the peer received the reply, and it is then delivered to the new session.
void CWSessionManager::OnUdpAcceptData(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag) {
  const uint8_t* p = event->pData;
  const uint32_t len = event->dwDataLen;
  if (!p || len <= 4 || ReadBe16(p) != len) return;
  const uint8_t type = uint8_t(p[4] >> 4);
  if (type != SESSION_PACKET_DATA && type != SESSION_PACKET_HEARTBEAT) return;
  const uint16_t id = ReadBe16(p + 2);
  UdpAcceptItem item;
  {
    CRankedAutoLock guard(&m_udpAcceptLock);
    auto it = m_udpAccepts.find(id);
    // The id counts only on the socket the request came in on.
    if (it == m_udpAccepts.end() || it->second.socket != sock) return;
    item = it->second;
    DropUdpAcceptFrom(item.remoteIp);
    // Copied and erased under one lock, so if two packets for the id arrive together, one creates
    // the session and the other finds nothing.
    m_udpAccepts.erase(it);
  }
  CWSession* session = m_sessionPool.Alloc();
  if (!session) {
    // No session carries the id yet, so it is freed directly. After SetSessionId below, failures
    // go through DestroySession instead.
    FreeSessionId(item.localId);
    return;
  }
  session->SetSessionId(item.localId);
  CSessionEventQueue* queue = AllocEventQueue();
  uint16_t udpIndex = 0;
  if (!queue || !BindSession(session, queue, &udpIndex) ||
      !session->Accept(item.peerId, item.version, item.sessionType, item.securityType, &item.notify, false, sock,
                       event->dwLocalIP, event->wLocalPort, event->dwRemoteIP, event->wRemotePort, item.appId)) {
    FreeEventQueue(queue);
    DestroySession(session);
    return;
  }
  session->SetKcpNotify(&m_kcpNotify);
  // The order matters: the session must be in the map before Route can find it, and its owner
  // hears of it before the first packet is delivered.
  EnterSession(session, queue, udpIndex);
  session->NotifyAccepted();
  Route(id, false, [&](CWSession* s) { s->OnUdpRecvComplete(sock, event, freeFlag); });
}

// Gives up accepts whose peer sent nothing after the reply. The id and the address's count are
// both released with the item; otherwise ids would run out and the address would stay at its
// limit.
void CWSessionManager::CheckUdpAcceptTimeout() {
  const uint32_t now = WBASELIB::WGetTickCount();
  CRankedAutoLock guard(&m_udpAcceptLock);
  for (auto it = m_udpAccepts.begin(); it != m_udpAccepts.end();) {
    const UdpAcceptItem& item = it->second;
    // Measured from the latest request. With the 15 s limit, an item entered at 0 s and requested
    // again at 10 s expires at 25 s. The unsigned difference also holds across a wrap of the tick
    // counter.
    if (now - item.time < kUdpAcceptTimeoutMs) {
      ++it;
      continue;
    }
    const std::string remote = IPv4Text(item.remoteIp);
    SESS_LOG(SESS_LOG_TRACE,
             "Udp accept item timeout,local sessionid = %d,peer sessionid = %d,sessiontype = %d,sock = %d,RemoteIP = "
             "%s,RemotePort = %d.\n",
             int(item.localId), int(item.peerId), int(item.sessionType), int(item.socket), remote.c_str(),
             int(item.remotePort));
    FreeSessionId(item.localId);
    DropUdpAcceptFrom(item.remoteIp);
    // Erased last, because item refers into the map and is read until here.
    it = m_udpAccepts.erase(it);
  }
}

// The caller holds m_udpAcceptLock. An address leaves the map when its count reaches 0, so the map
// stays limited to addresses with pending accepts.
void CWSessionManager::DropUdpAcceptFrom(uint32_t remoteIp) {
  auto it = m_udpAcceptsFrom.find(remoteIp);
  if (it == m_udpAcceptsFrom.end()) return;
  if (--it->second == 0) m_udpAcceptsFrom.erase(it);
}

void CWSessionManager::CloseUdpListenSessions(uint32_t sock) {
  // Accepted sessions send from the listen socket, connecting ones may share it: each
  // session tells which it is.
  std::vector<CWSession*> told;
  {
    CRankedRWGuard guard(m_sessionLock, CRankedRWGuard::kWrite);
    if (!guard.Held()) return;
    for (auto& [id, session] : m_sessions) {
      session->OnUdpSockClosed(sock);
      // Only sessions with something to tell are kept for the second pass, which runs without the
      // lock.
      if (session->HasNoticesPending()) told.push_back(session);
    }
  }
  // Owners are told after the map lock is released (see WithSession).
  for (CWSession* session : told) session->FlushNotices();
}

// Handles one event of a TCP socket according to its owner. A socket without an owner is judged by
// its first data: a request creates a session, a reconnect looks for an existing one, and anything
// else is offered to the raw applications. kSocketHandedOver tells the caller that a raw
// application now has the socket; otherwise the result is 1.
int32_t CWSessionManager::OnTcpRecvComplete(int32_t sockArg, WNET_EVENT* event, uint8_t* freeFlag) {
  *freeFlag = 1;
  const uint32_t sock = uint32_t(sockArg);
  const uint64_t owner = event->dwUserData;
  if (owner >= kRawOwnerFirst) {
    // Popped here before the hand-over reached the socket: the application's own thread
    // takes the rest.
    if (m_rawAppManager.OnTcpData(sock, event, freeFlag)) return kSocketHandedOver;
    CloseSessionOtherSocket(sock, true);
    return 1;
  }
  const uint16_t id = uint16_t(owner);
  switch (event->nEventType) {
    case WNET_EVENT_TCP_SEND_COMPLETE: {
      if (id == 0) break;
      // The session has gone while its socket lived on, so nobody else would close it.
      if (!Route(id, false, [](CWSession* s) { s->OnTcpSendComplete(); })) CloseSessionOtherSocket(sock, true);
      break;
    }
    case WNET_EVENT_TCP_RECV: {
      if (id != 0) {
        if (!Route(id, false, [&](CWSession* s) { s->OnTcpRecvComplete(sock, event, freeFlag); })) {
          SESS_LOG(SESS_LOG_TRACE, "OnTcpRecvComplete,not found session,sessionid = %d,sock = %d,datalen = %d.\n",
                   int(id), int(sock), int(event->dwDataLen));
          CloseSessionOtherSocket(sock, true);
        }
        break;
      }
      // Packet types are four bits wide, so 0xFF matches none and data too short to hold more than
      // a header falls through to plain traffic.
      const uint8_t type = event->dwDataLen > kSessionHeadLen ? uint8_t(event->pData[4] >> 4) : 0xFF;
      if (type == SESSION_PACKET_REQUEST) {
        // A well-formed request has had its refusal written by the time 0 comes back, so closing
        // follows the reply.
        if (OnSessionRequest(sock, event) == 0) CloseSessionOtherSocket(sock, true);
        break;
      }
      // A reconnect names its own fixed length; plain traffic whose fifth byte happens to
      // carry the reconnect type stays plain traffic.
      if (type == SESSION_PACKET_RECONNECT && event->dwDataLen >= kSessionReconnectLen &&
          ReadBe16(event->pData) == kSessionReconnectLen) {
        // A peer coming back on a new connection: its session takes the socket over.
        const uint16_t dst = ReadBe16(event->pData + 2);
        bool taken = true;
        // Two results are kept apart: Route is false when no such session exists, while taken is
        // false when the session exists but refuses the socket.
        if (Route(dst, false, [&](CWSession* s) { taken = s->OnTcpRecvComplete(sock, event, freeFlag); })) {
          // A refused reconnect leaves the connection without an owner, as for no session.
          if (!taken) CloseSessionOtherSocket(sock, true);
          break;
        }
        // The session is unknown here, so the peer gets a refusal before the connection closes and
        // need not wait for an answer.
        const uint16_t src = ReadBe16(event->pData + 8);
        m_config.m_msgWriter.WriteSessionReply(src, dst, kRefusedResult, 0, 0, sock, true, event->dwRemoteIP,
                                               event->wRemotePort);
        CloseSessionOtherSocket(sock, true);
        SESS_LOG(SESS_LOG_TRACE,
                 "OnTcpRecvComplete,invalid session rereq,src sessionid = %d,dst sessionid = %d,sock = %d,datalen = "
                 "%d.\n",
                 int(src), int(dst), int(sock), int(event->dwDataLen));
        break;
      }
      // Plain traffic may be a raw application's.
      if (m_rawAppManager.OnTcpData(sock, event, freeFlag)) return kSocketHandedOver;
      CloseSessionOtherSocket(sock, true);
      break;
    }
    case WNET_EVENT_TCP_CLOSED: {
      // The session is told first, while the socket number still stands for its connection.
      if (id != 0) Route(id, true, [&](CWSession* s) { s->OnTcpSockClosed(sock); });
      m_config.m_pNetwork->CloseTcpSock(sock);
      break;
    }
    case WNET_EVENT_TCP_ACCEPTED: {
      // Accepting a connection creates nothing yet; the session comes with the request in a later
      // receive event.
      const std::string local = IPv4Text(event->dwLocalIP);
      const std::string remote = IPv4Text(event->dwRemoteIP);
      SESS_LOG(SESS_LOG_TRACE, "Tcp Accept,sock = %d,LocalIP = %s,LocalPort = %d,RemoteIP = %s,RemotePort = %d.\n",
               int(event->dwSockID), local.c_str(), int(event->wLocalPort), remote.c_str(),
               int(event->wRemotePort));
      break;
    }
    case WNET_EVENT_LISTEN_FAILED: {
      const std::string local = IPv4Text(event->dwLocalIP);
      SESS_LOG(SESS_LOG_TRACE, "Tcp Listern Failed,sock = %d,Bind IP = %s,Bind Port = %d.\n", int(sock),
               local.c_str(), int(event->wLocalPort));
      m_listenManager.OnTcpSockClosed(sock);
      break;
    }
    default:
      break;
  }
  return 1;
}

// Answers a session request from either transport. Returns 1 when the request was accepted and 0
// otherwise; a packet that cannot be parsed gets no reply, since its fields cannot be relied on. A
// request whose application or security types do not pass, or for which no session can be set up,
// is answered with a refusal.
int CWSessionManager::OnSessionRequest(uint32_t sock, WNET_EVENT* event) {
  const uint8_t* p = event->pData;
  const uint32_t len = event->dwDataLen;
  if (len <= kSessionRequestFixedLen - 1) {
    SESS_LOG(SESS_LOG_TRACE, "Session req too small,sock = %d,datalen = %d.\n", int(sock), int(len));
    return 0;
  }
  SessionRequestView request;
  if (!ParseSessionRequest(p, len, &request)) {
    SESS_LOG(SESS_LOG_TRACE, "Invalid session req size,sock = %d,datalen = %d.\n", int(sock), int(len));
    return 0;
  }
  const uint8_t version = p[4] & 0x0f;
  const bool tcp = event->nEventType == WNET_EVENT_TCP_RECV;
  uint8_t chosen = 0;
  WBASE_NOTIFY appNotify;
  uint16_t id = 0;
  CWSession* session = nullptr;
  CSessionEventQueue* queue = nullptr;
  if (!m_appManager.VerifySecurityType(request.wDstApplicationID, request.bSecurityCount, request.pSecurityTypes,
                                       &chosen, &appNotify)) {
    SESS_LOG(SESS_LOG_TRACE,
             "Failed to verify session request,sock = %d,src sessionid = %d,app id = %d, bAppSecurityType = %d.\n",
             int(sock), int(request.wSrcSessionID), int(request.wDstApplicationID), int(chosen));
  } else if (!tcp) {
    // Over UDP only an id is reserved and session stays null, so the owner is told later, from
    // OnUdpAcceptData.
    id = AcceptUdpRequest(sock, event, request.wSrcSessionID, request.wDstApplicationID, version,
                          request.bSessionType, chosen, appNotify);
  } else {
    session = AllocSession();
    queue = session ? AllocEventQueue() : nullptr;
    if (session && queue) {
      uint16_t udpIndex = 0;
      // All events of this socket come to this thread, so none can be routed before the
      // session is entered below.
      if (BindSession(session, queue, &udpIndex) &&
          session->Accept(request.wSrcSessionID, version, request.bSessionType, chosen, &appNotify, true, sock,
                          event->dwLocalIP, event->wLocalPort, event->dwRemoteIP, event->wRemotePort,
                          request.wDstApplicationID)) {
        EnterSession(session, queue, udpIndex);
        // Set as the last step: id stays 0 if anything before it failed, and that turns the reply
        // into a refusal.
        id = session->GetSessionId();
      }
    }
  }
  // The reply leaves before the owner hears of the session, so no data can overtake it.
  // A reply to a request carries 0 where a reply to a reconnect carries a sequence number.
  m_config.m_msgWriter.WriteSessionReply(request.wSrcSessionID, id, id ? 0 : kRefusedResult, chosen, 0, sock, tcp,
                                         event->dwRemoteIP, event->wRemotePort);
  // The refusal has been sent with id 0; the session and queue obtained for it are given back.
  if (id == 0) {
    FreeEventQueue(queue);
    DestroySession(session);
    return 0;
  }
  // A TCP session is announced here, after its reply.
  if (session) session->NotifyAccepted();
  return 1;
}
