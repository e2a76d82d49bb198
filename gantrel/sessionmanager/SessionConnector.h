#pragma once
// The connect thread of one connecting session: has the server selector read the
// address link into candidate servers and order them by ping, and tries them one after
// another (candidates without a ping result in time get another round). For each it
// opens a socket, sends the session request and waits up to 10 s for an accepting reply; the
// first success hands socket, cipher and peer identity to the session through
// IConnectorNotify, and when every candidate failed the session is told so once. The
// reply is cut out of the TCP stream by a CTcpPacketReader, so a reply split over two
// reads or sharing a read with the first data is recognised; bytes after the reply are
// handed on with the success. Over UDP and KCP the request is repeated about once a
// second until a reply comes, on a socket of the attempt's own or on the session's
// shared UDP socket (whose replies the session forwards with ForwardEvent).
//
// Threads: Init, Connect and Stop run on the session's threads (the session owns and
// deletes the connector); ForwardEvent runs on a UDP working thread; the body and its
// IConnectorNotify calls run on the connect thread, which alone touches the members
// below once started, except m_forwarded, which m_forwardLock guards.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "base/WLock.h"
#include "base/WThread.h"
#include "gantrel/sessionmanager/AttemptOutcome.h"
#include "gantrel/sessionmanager/ServerAddr.h"
#include "gantrel/sessionmanager/TcpPacketReader.h"

class CGlobalConfig;
class ISessionSecurity;

class IConnectorNotify {
 public:
  // The session takes over socket and cipher and answers true; false when it was closed
  // meanwhile (the connector then closes the socket and drops the cipher). `pending`
  // holds the bytes that arrived after the reply in the same read.
  virtual bool OnConnectSuccess(const ServerAddrItem* item, ISessionSecurity* security, uint8_t version,
                                uint8_t securityType, uint16_t peerSessionId, uint32_t sock, uint32_t localIp,
                                uint16_t localPort, const uint8_t* pending, uint32_t pendingLen) = 0;
  virtual void OnConnectFail() = 0;

 protected:
  ~IConnectorNotify() = default;
};

class CSessionConnector : public WBASELIB::WThread, private ITcpPacketCallback {
 public:
  static constexpr uint32_t kAttemptTimeoutMs = 10000;
  static constexpr uint32_t kForwardedEventMessage = 203;

  CSessionConnector() = default;
  ~CSessionConnector() override;

  bool Init(CGlobalConfig* config, IConnectorNotify* notify);
  bool Connect(const char* addrLink, uint32_t sessionType, uint16_t dstAppId, uint16_t localSessionId,
               uint32_t udpSock, uint8_t shareTcp);
  void Stop();
  // A datagram of the shared UDP socket that may be the reply; copied, so the caller
  // keeps the event.
  void ForwardEvent(const WNET_EVENT& event);

  int ThreadProcEx() override;

 private:
  struct ConnectResult : AttemptOutcome {
    uint8_t version = 0;
    uint16_t peerSessionId = 0;
  };

  struct ForwardedEvent {
    uint32_t type;
    uint32_t sock;
    uint32_t remoteIp;
    uint16_t remotePort;
    uint32_t localIp;
    uint16_t localPort;
    std::vector<uint8_t> bytes;
  };

  bool ConnectServerItem(const ServerAddrItem& item);
  // The attempt's datagram socket: the shared one, or a new one on a port from 10000.
  uint32_t CreateUdpSocket();
  // A datagram event of the attempt: the reply decides it, a closed socket fails it.
  void CheckUdpResponse(const ServerAddrItem& item, uint32_t type, uint32_t remoteIp, uint16_t remotePort,
                        uint32_t localIp, uint16_t localPort, const uint8_t* data, uint32_t length);
  void DrainForwarded(const ServerAddrItem& item);
  // One event of the attempt's socket; false once the attempt is decided.
  void CheckConnectResponse(const ServerAddrItem& item, WNET_EVENT* event, IWBuffer* request);
  bool OnTcpPacket(uint16_t wDstSessionID, const WNET_EVENT& event, IWBuffer* packet,
                   uint16_t wOwnSessionID) override;

  CGlobalConfig* m_pConfig = nullptr;
  IConnectorNotify* m_pNotify = nullptr;
  std::string m_addrLink;
  uint32_t m_sessionType = 0;
  uint16_t m_dstAppId = 0;
  uint16_t m_localSessionId = 0;
  uint32_t m_udpSock = 0;
  uint8_t m_shareTcp = 0;
  uint32_t m_sock = 0;  // the attempt's socket
  WBASELIB::WLock m_forwardLock;
  std::deque<ForwardedEvent> m_forwarded;  // guarded by m_forwardLock
  ConnectResult m_result;
  CTcpPacketReader m_reader;
};
