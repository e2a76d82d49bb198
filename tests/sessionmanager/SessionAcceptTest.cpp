// The accepting side of the handshake as a peer sees it on the wire: the exact reply to
// a session request over TCP and UDP, accepted and refused, and the bound on pending
// UDP accepts one remote address may hold.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/Hex.h"
#include "tests/sessionmanager/LogCapture.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/FakeServer.h"

namespace {

using sessiontest::Framework;
using sessiontest::RawTcpClient;
using sessiontest::RawUdpPeer;
using testsupport::FakeServer;
using testsupport::FakeServerEvent;

constexpr uint16_t kAcceptApp = 0x29;

// A request of session 0x1234 for `app`, session type 0, offering 0, 1, 2 and 3.
std::vector<uint8_t> Request(uint16_t app, uint16_t src = 0x1234) {
  std::vector<uint8_t> bytes = {0x00, 0x0E, 0x00, 0x00, 0x13, 0x40, uint8_t(app >> 8), uint8_t(app),
                                uint8_t(src >> 8), uint8_t(src), 0x00, 0x01, 0x02, 0x03};
  return bytes;
}

uint16_t FirstAcceptedId(FakeServer& server) {
  for (const FakeServerEvent& e : server.Events())
    if (e.code == SESSION_EVENT_ACCEPTED) return e.sessionId;
  return 0;
}

// Reply bytes: size 10, to 0x1234, version 3 type 2, AES chosen and accepted (0x20),
// the server's id, and 0 at offset 8 in a reply to a request.
std::string AcceptedReply(uint16_t own) {
  char text[32];
  std::snprintf(text, sizeof text, "000a12342320%04x0000", unsigned(own));
  return text;
}

TEST(SessionAcceptTest, TheReplyToARequestIsByteExactOverTcpAndUdp) {
  for (const bool tcp : {true, false}) {
    SCOPED_TRACE(tcp ? "TCP" : "UDP");
    FakeServer server(Framework());
    ASSERT_TRUE(server.AddApplication(kAcceptApp, SESSION_SECURITY_AES_ECB));
    std::vector<uint8_t> reply;
    if (tcp) {
      const uint16_t port = server.ListenTcp();
      ASSERT_NE(port, 0);
      RawTcpClient peer;
      ASSERT_TRUE(peer.Connect(port));
      ASSERT_TRUE(peer.Write(Request(kAcceptApp)));
      ASSERT_TRUE(peer.ReadPacket(&reply));
    } else {
      const uint16_t port = server.ListenUdp();
      ASSERT_NE(port, 0);
      RawUdpPeer peer;
      ASSERT_TRUE(peer.SendTo(port, Request(kAcceptApp)));
      reply = peer.Receive(5000);
    }
    ASSERT_EQ(reply.size(), kSessionReplyLen);
    const uint16_t own = ReadBe16(reply.data() + 6);
    ASSERT_NE(own, 0);
    EXPECT_EQ(ToHex(reply.data(), reply.size()), AcceptedReply(own));
    // Over TCP the session exists at once; over UDP at the peer's first datagram.
    if (tcp) {
      ASSERT_TRUE(server.WaitUntil([&] { return FirstAcceptedId(server) != 0; }, 5000));
      EXPECT_EQ(FirstAcceptedId(server), own);
    } else {
      EXPECT_EQ(static_cast<CWSessionManager*>(server.Manager())->PendingUdpAcceptsForTest(), 1u);
    }
  }
}

TEST(SessionAcceptTest, ARefusedRequestIsAnsweredWithResultFifteenAndNoId) {
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kAcceptApp, SESSION_SECURITY_AES_ECB));
  const uint16_t tcpPort = server.ListenTcp();
  const uint16_t udpPort = server.ListenUdp();
  ASSERT_NE(tcpPort, 0);
  ASSERT_NE(udpPort, 0);
  // An application nobody registered: no id, no cipher, the refusal.
  const std::string refused = "000a1234230f00000000";
  RawTcpClient tcpPeer;
  ASSERT_TRUE(tcpPeer.Connect(tcpPort));
  ASSERT_TRUE(tcpPeer.Write(Request(kAcceptApp + 1)));
  std::vector<uint8_t> reply;
  ASSERT_TRUE(tcpPeer.ReadPacket(&reply));
  EXPECT_EQ(ToHex(reply.data(), reply.size()), refused);
  EXPECT_TRUE(tcpPeer.WaitClosed());

  RawUdpPeer udpPeer;
  ASSERT_TRUE(udpPeer.SendTo(udpPort, Request(kAcceptApp + 1)));
  reply = udpPeer.Receive(5000);
  EXPECT_EQ(ToHex(reply.data(), reply.size()), refused);
}

// One address holds at most 64 pending UDP accepts; its repeated requests still get
// their ids, another address is served, and a freed slot can be taken again.
TEST(SessionAcceptTest, PendingUdpAcceptsAreBoundedPerRemoteAddress) {
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kAcceptApp, SESSION_SECURITY_NONE));
  const uint16_t port = server.ListenUdp();
  ASSERT_NE(port, 0);
  auto* manager = static_cast<CWSessionManager*>(server.Manager());
  LogCapture log;
  RawUdpPeer spoofer;
  const auto ask = [&](RawUdpPeer& peer, uint16_t src) {
    SessionReplyView reply{};
    const std::vector<uint8_t> bytes = peer.SendTo(port, Request(kAcceptApp, src)) ? peer.Receive(5000)
                                                                             : std::vector<uint8_t>{};
    if (!ParseSessionReply(bytes.data(), uint32_t(bytes.size()), &reply)) reply.bResult = 0xFF;
    return reply;
  };
  std::vector<uint16_t> ids;
  for (uint16_t src = 1; src <= CWSessionManager::kMaxUdpAcceptsPerAddress; ++src) {
    const SessionReplyView reply = ask(spoofer, src);
    ASSERT_EQ(reply.bResult, 0) << src;
    ids.push_back(reply.wSrcSessionID);
  }
  EXPECT_EQ(manager->PendingUdpAcceptsForTest(), CWSessionManager::kMaxUdpAcceptsPerAddress);

  const SessionReplyView over = ask(spoofer, 1000);
  EXPECT_EQ(over.bResult, 15);
  EXPECT_EQ(over.wSrcSessionID, 0);
  EXPECT_TRUE(log.Contains("Too many pending udp accepts,RemoteIP = 127.0.0.1,limit = 64,refused = 1.\n"));
  EXPECT_EQ(ask(spoofer, 1001).bResult, 15);
  EXPECT_EQ(log.CountStartingWith("Too many pending udp accepts"), 1u) << "at most one line a second";
  // A request repeated (its reply lost) is no new accept.
  const SessionReplyView again = ask(spoofer, 7);
  EXPECT_EQ(again.bResult, 0);
  EXPECT_EQ(again.wSrcSessionID, ids[6]);

  RawUdpPeer other("127.0.0.2");
  const SessionReplyView elsewhere = ask(other, 1);
  EXPECT_EQ(elsewhere.bResult, 0) << "another address has its own bound";

  // The peer's first datagram turns one accept into a session and frees its slot.
  ASSERT_TRUE(spoofer.SendTo(port, sessiontest::DataPacket(ids[0], sessiontest::BytesOf("first"))));
  ASSERT_TRUE(server.WaitUntil([&] { return FirstAcceptedId(server) == ids[0]; }, 5000));
  EXPECT_EQ(ask(spoofer, 2000).bResult, 0);
}

}  // namespace
