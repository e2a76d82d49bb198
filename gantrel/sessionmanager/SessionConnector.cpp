/*
 * Runs the client side of the handshake on a thread of its own, trying one server at a time until
 * one accepts. Connect stores the parameters and starts the thread, whose body orders the
 * candidates and runs one attempt for each. Socket events reach an attempt as thread messages; the
 * TCP and the datagram path each have their own reply check, and both record the outcome in
 * m_result. The attempt loop watches that record, the clock and the stop signal. A success passes
 * socket and cipher to the session, and whatever is not taken over is released before the next
 * server is tried.
 */
#include "gantrel/sessionmanager/SessionConnector.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "base/WClock.h"
#include "base/ipaddr.h"
#include "gantrel/sessionmanager/GlobalConfig.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace {

// Longest single wait for a message; it bounds how late a quiet attempt notices its timeout or a
// due resend.
constexpr uint32_t kWaitMs = 1000;

constexpr uint32_t kUdpResendMs = 1000;

// Which entries a session type may try: reliable sessions TCP only, stream sessions TCP
// or KCP, datagram sessions TCP or plain UDP. A datagram session never takes a KCP
// entry, since the accepting side runs that type as plain datagrams.
int32_t ProtocolMask(uint32_t sessionType) {
  switch (sessionType) {
    case SESSION_TYPE_RELIABLE:
      return SERVER_ADDR_TCP;
    case SESSION_TYPE_DATAGRAM:
      return SERVER_ADDR_TCP | SERVER_ADDR_UDP;
    // A type that matches neither case above is treated as a stream session.
    default:
      return SERVER_ADDR_TCP | SERVER_ADDR_KCP;
  }
}

// KCP runs over UDP, so both kinds share the socket handling, the resends and the reply check.
bool IsDatagramItem(const ServerAddrItem& item) {
  return item.addrType == SERVER_ADDR_UDP || item.addrType == SERVER_ADDR_KCP;
}

}  // namespace

// The connect thread works on the members, so it has to be stopped before they are destroyed.
CSessionConnector::~CSessionConnector() { Stop(); }

// Both pointers are borrowed and must outlive the thread. A null notify passes here, but Connect
// then refuses to start.
bool CSessionConnector::Init(CGlobalConfig* config, IConnectorNotify* notify) {
  if (!config) return false;
  m_pConfig = config;
  m_pNotify = notify;
  return true;
}

bool CSessionConnector::Connect(const char* addrLink, uint32_t sessionType, uint16_t dstAppId,
                                uint16_t localSessionId, uint32_t udpSock, uint8_t shareTcp) {
  if (!addrLink || !m_pConfig || !m_pNotify) return false;
  // An earlier run must end first: the thread reads the fields set below without a lock.
  Stop();
  m_addrLink = addrLink;
  m_sessionType = sessionType;
  m_dstAppId = dstAppId;
  m_localSessionId = localSessionId;
  m_udpSock = udpSock;
  m_shareTcp = shareTcp;
  if (StartThread() == 0) {
    SESS_LOG(SESS_LOG_TRACE, "CSessionConnector thread start failed. addr:%s, appid:%d session:%d err:%d\n",
             m_addrLink.c_str(), int(dstAppId), int(localSessionId), errno);
    return false;
  }
  return true;
}

// The queue is emptied after the thread has stopped, so nothing left over reaches a later Connect.
// The lock is still needed because ForwardEvent runs on another thread.
void CSessionConnector::Stop() {
  StopThread();
  WBASELIB::WAutoLock guard(&m_forwardLock);
  m_forwarded.clear();
}

void CSessionConnector::ForwardEvent(const WNET_EVENT& event) {
  {
    WBASELIB::WAutoLock guard(&m_forwardLock);
    m_forwarded.push_back(ForwardedEvent{event.nEventType, event.dwSockID, event.dwRemoteIP, event.wRemotePort,
                                         event.dwLocalIP, event.wLocalPort,
                                         std::vector<uint8_t>(event.pData, event.pData + event.dwDataLen)});
  }
  // The message carries no data and only wakes the thread. DrainForwarded empties the whole queue,
  // so a later message may find nothing to do.
  PostMessage(kForwardedEventMessage, nullptr, 0);
}

// A shared socket's replies arrive through ForwardEvent as message 203; a socket opened here
// reports to this thread with message 202.
uint32_t CSessionConnector::CreateUdpSocket() {
  if (m_udpSock != 0) return m_udpSock;
  WBASE_NOTIFY notify;
  GetThreadNotify(&notify, 202);
  // Mixing in the session id gives sessions that start on the same tick different values: tick
  // 1000 becomes 1001 for id 1 and 1002 for id 2.
  return OpenAttemptUdpSock(m_pConfig->m_pNetwork, notify, WBASELIB::WGetTickCount() ^ m_localSessionId);
}

// Takes one event at a time and checks it with the lock released, so the forwarding thread is not
// held up. Events that come after the decision, or belong to another socket, are removed and
// dropped.
void CSessionConnector::DrainForwarded(const ServerAddrItem& item) {
  for (;;) {
    ForwardedEvent event;
    {
      WBASELIB::WAutoLock guard(&m_forwardLock);
      if (m_forwarded.empty()) return;
      event = std::move(m_forwarded.front());
      m_forwarded.pop_front();
    }
    if (event.sock == m_sock && !m_result.bSuccess && !m_result.bFailed)
      CheckUdpResponse(item, event.type, event.remoteIp, event.remotePort, event.localIp, event.localPort,
                       event.bytes.data(), uint32_t(event.bytes.size()));
  }
}

void CSessionConnector::CheckUdpResponse(const ServerAddrItem& item, uint32_t type, uint32_t remoteIp,
                                         uint16_t remotePort, uint32_t localIp, uint16_t localPort,
                                         const uint8_t* data, uint32_t length) {
  if (type == WNET_EVENT_UDP_CLOSED) {
    m_result.bFailed = true;
    return;
  }
  // Only a reply from the server asked, for this session, decides the attempt.
  SessionReplyView reply;
  // A datagram that does not match leaves the attempt undecided and the waiting goes on, since a
  // UDP socket can receive from other senders. OnTcpPacket is stricter and fails the attempt on a
  // bad reply.
  if (type != WNET_EVENT_UDP_RECV || length != kSessionReplyLen || remoteIp != item.ip || remotePort != item.port ||
      !ParseSessionReply(data, length, &reply) || reply.wDstSessionID != m_localSessionId)
    return;
  m_result.bResponded = true;
  // Acceptance takes both a zero result and a cipher for the type the server chose; without the
  // cipher the attempt fails.
  ISessionSecurity* security = reply.bResult == 0 ? GetSessionSecurity(reply.bSecurityType) : nullptr;
  if (!security) {
    m_result.bFailed = true;
    return;
  }
  m_result.bSuccess = true;
  m_result.security = security;
  m_result.securityType = reply.bSecurityType;
  m_result.peerSessionId = reply.wSrcSessionID;
  // Byte 4 holds the packet type in its high half and the version in its low half: 0x21 would be
  // type 2, version 1.
  m_result.version = data[4] & 0x0f;
  m_result.localIp = localIp;
  m_result.localPort = localPort;
}

// Works in rounds. With candidates A, B and C, if the selector returns A and B, those two are
// tried and removed, and C goes into the next round. The search ends on a success, on a stop, or
// when a round after the first yields no servers.
int CSessionConnector::ThreadProcEx() {
  CServerSelector& selector = m_pConfig->m_serverSelector;
  std::vector<ServerAddrInner> candidates;
  if (!selector.ParseAddrLink(m_addrLink.c_str(), &candidates, ProtocolMask(m_sessionType))) {
    m_pNotify->OnConnectFail();
    return 0;
  }
  std::vector<ServerAddrItem> ordered;
  selector.SortServerList(candidates, &ordered, 0);
  // A selector that cannot measure leaves the link's order rather than no server.
  if (ordered.empty()) {
    for (const ServerAddrInner& c : candidates) ordered.push_back(ServerAddrItem{c.ip, c.port, c.addrType});
  }
  while (!ordered.empty() && WaitForStop(0) != 0) {
    for (const ServerAddrItem& item : ordered) {
      // WaitForStop(0) gives 0 once a stop is requested. The thread then leaves without calling
      // OnConnectFail, as the session itself ended the search.
      if (WaitForStop(0) == 0) return 0;
      if (ConnectServerItem(item)) return 0;
    }
    // The entries tried are done with; those without a result in time get a new round.
    for (const ServerAddrItem& item : ordered) {
      const auto tried = std::find_if(candidates.begin(), candidates.end(), [&](const ServerAddrInner& c) {
        return c.ip == item.ip && c.port == item.port && c.addrType == item.addrType;
      });
      // One candidate is erased for each entry tried, so the list shrinks from round to round and
      // the loop ends.
      if (tried != candidates.end()) candidates.erase(tried);
    }
    ordered.clear();
    if (!candidates.empty()) selector.SortServerList(candidates, &ordered, 0);
  }
  if (WaitForStop(0) != 0) m_pNotify->OnConnectFail();
  return 0;
}

// Runs one attempt. True ends the whole search, false moves on to the next server.
bool CSessionConnector::ConnectServerItem(const ServerAddrItem& item) {
  IWNetwork* network = m_pConfig->m_pNetwork;
  m_result = ConnectResult{};
  m_sock = 0;
  // Built once for the attempt; the datagram resends use the same buffer.
  WBufferRef request(m_pConfig->m_msgWriter.MakeSessionRequest(m_dstAppId, m_localSessionId, uint8_t(m_sessionType)));
  if (!request) return false;

  const bool datagram = IsDatagramItem(item);
  if (item.addrType == SERVER_ADDR_TCP) {
    WBASE_NOTIFY notify;
    GetThreadNotify(&notify, 201);
    m_sock = network->CreateTcpSock(item.ip, item.port, 0, &notify, 0);
  } else if (datagram) {
    m_sock = CreateUdpSocket();
  }
  const std::string serverIp = WNET_NETWORK::IPv4Text(item.ip);
  // An address type that is neither TCP nor datagram also ends here, because no branch above set a
  // socket.
  if (m_sock == 0) {
    SESS_LOG(SESS_LOG_TRACE, "Create sock failed,addrtype = %d,server ip = %s,server port = %d,error = %d.\n",
             int(item.addrType), serverIp.c_str(), int(item.port), errno);
    return false;
  }
  if (datagram) {
    {
      // Replies forwarded for an earlier attempt are stale.
      WBASELIB::WAutoLock guard(&m_forwardLock);
      m_forwarded.clear();
    }
    // Datagrams need no connection, so the request leaves at once. Over TCP it waits for the
    // connected event in CheckConnectResponse.
    m_pConfig->m_msgWriter.WriteBuffer(request.get(), m_sock, false, item.ip, item.port);
  } else {
    // Ties the socket to the session id before its events are handled; CWSessionManager finds the
    // session by the id in an event's dwUserData.
    network->SetTcpSockUserData(m_sock, m_localSessionId);
    m_reader.Init(m_pConfig->m_pMemoryAllocator, this);
    m_reader.Reset();
    m_reader.SetVersion(CTcpPacketReader::kAnyVersion);
  }

  const uint32_t start = WBASELIB::WGetTickCount();
  uint32_t lastRequest = start;
  int got = 2;
  while (WaitForStop(0) != 0) {
    WBASE_MSG msg;
    // 0 ends the attempt and 1 means a message was read; with another value the loop just checks
    // the clock again.
    got = GetMessage(kWaitMs, &msg);
    if (got == 0) break;
    if (got == 1) {
      do {
        // The socket is compared because a message from an earlier attempt may still be in the
        // queue.
        if (msg.type == 201 && !datagram && uint32_t(msg.value) == m_sock) {
          // After a decision the socket's further events stay queued for the session.
          while (!m_result.bSuccess && !m_result.bFailed) {
            WNET_EVENT* event = network->PopTcpMsg(m_sock, 0);
            if (!event) break;
            CheckConnectResponse(item, event, request.get());
            network->FreeTcpMsg(m_sock, event);
          }
        } else if (msg.type == 202 && datagram && uint32_t(msg.value) == m_sock) {
          while (!m_result.bSuccess && !m_result.bFailed) {
            WNET_EVENT* event = network->PopUdpMsg(m_sock, 0);
            if (!event) break;
            CheckUdpResponse(item, event->nEventType, event->dwRemoteIP, event->wRemotePort, event->dwLocalIP,
                             event->wLocalPort, event->pData, event->dwDataLen);
            network->FreeUdpMsg(m_sock, event);
          }
        } else if (msg.type == kForwardedEventMessage && datagram) {
          DrainForwarded(item);
        }
      } while (PeekMessage(&msg) == 1);
    }
    if (m_result.bSuccess || m_result.bFailed) break;
    const uint32_t now = WBASELIB::WGetTickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
    // gives 512 ms. The test runs between waits, so a quiet attempt can last about a second beyond
    // the limit.
    if (now - start >= kAttemptTimeoutMs) break;
    if (datagram && now - lastRequest >= kUdpResendMs) {
      m_pConfig->m_msgWriter.WriteBuffer(request.get(), m_sock, false, item.ip, item.port);
      lastRequest = now;
    }
  }

  if (got != 0) m_pConfig->m_serverSelector.UpdateAbleConnected(&item, 1);

  if (m_result.bSuccess && WaitForStop(0) != 0) {
    SESS_LOG(SESS_LOG_TRACE,
             "connect server item success,local sessionid = %d,sessiontype = %d,addrtype = %d,sock = %d,server port = "
             "%d\n",
             int(m_localSessionId), int(m_sessionType), int(item.addrType), int(m_sock), int(item.port));
    const bool taken = m_pNotify->OnConnectSuccess(
        &item, m_result.security, m_result.version, m_result.securityType, m_result.peerSessionId, m_sock,
        m_result.localIp, m_result.localPort, m_result.pending.data(), uint32_t(m_result.pending.size()));
    // From here the session owns socket and cipher, so the clean-up below must be skipped.
    if (taken) return true;
  } else {
    SESS_LOG(SESS_LOG_TRACE,
             "Failed to connect server item,local sessionid = %d,sessiontype = %d,addrtype = %d,sock = %d,server ip = "
             "%s,server port = %d\n",
             int(m_localSessionId), int(m_sessionType), int(item.addrType), int(m_sock), serverIp.c_str(),
             int(item.port));
  }
  // The shared UDP socket belongs to the session and stays open; a socket opened for this attempt
  // is closed.
  if (!datagram)
    network->CloseTcpSock(m_sock);
  else if (m_sock != m_udpSock)
    network->CloseUdpSock(m_sock);
  ReleaseSessionSecurity(m_result.security);
  m_result.security = nullptr;
  m_reader.Reset();
  // A success refused by a closed session ends the search too.
  return m_result.bSuccess;
}

void CSessionConnector::CheckConnectResponse(const ServerAddrItem& item, WNET_EVENT* event, IWBuffer* request) {
  switch (event->nEventType) {
    case WNET_EVENT_TCP_CLOSED:
    case WNET_EVENT_TCP_CONNECT_FAILED:
      m_result.bFailed = true;
      return;
    case WNET_EVENT_TCP_CONNECTED: {
      m_result.bResponded = true;
      // The connection now exists, so the request can go out. A failed write decides the attempt
      // at once rather than letting it run into the timeout.
      if (FAILED(m_pConfig->m_msgWriter.WriteBuffer(request, m_sock, true, 0, 0))) m_result.bFailed = true;
      const std::string serverIp = WNET_NETWORK::IPv4Text(item.ip);
      SESS_LOG(SESS_LOG_TRACE,
               "connect server item success,local sessionid=%d, sessiontype=%d, addrtype=%d, sock=%d, server ip=%s, "
               "server port=%d",
               int(m_localSessionId), int(m_sessionType), int(item.addrType), int(m_sock), serverIp.c_str(),
               int(item.port));
      return;
    }
    case WNET_EVENT_TCP_RECV:
      // The reader calls back into OnTcpPacket for a complete packet, and that is where the reply
      // is judged.
      ReadReplyStream(&m_reader, *event, m_localSessionId, &m_result);
      return;
    default:
      return;
  }
}

// Called on the connect thread from within ReadReplyStream. Packets of other types are passed
// over, while a reply that is malformed or names another session fails the attempt.
bool CSessionConnector::OnTcpPacket(uint16_t, const WNET_EVENT&, IWBuffer* packet, uint16_t) {
  if (m_result.bSuccess || m_result.bFailed) return true;
  SessionReplyView reply;
  const uint8_t* bytes = packet->Buffer();
  const uint32_t len = packet->DataLen();
  if (len < kSessionHeadLen || (bytes[4] >> 4) != SESSION_PACKET_REPLY) return true;
  m_result.bResponded = true;
  if (!ParseSessionReply(bytes, len, &reply) || reply.wDstSessionID != m_localSessionId) {
    m_result.bFailed = true;
    return true;
  }
  ISessionSecurity* security = reply.bResult == 0 ? GetSessionSecurity(reply.bSecurityType) : nullptr;
  if (!security) {
    m_result.bFailed = true;
    return true;
  }
  m_result.bSuccess = true;
  m_result.security = security;
  m_result.securityType = reply.bSecurityType;
  m_result.peerSessionId = reply.wSrcSessionID;
  m_result.version = bytes[4] & 0x0f;
  // Stops the reader at the reply, since bytes behind it are the session's first data and must not
  // be consumed as handshake packets.
  m_reader.StopAfterPacket();
  return true;
}
