// Sessions over UDP and KCP between the framework's client-mode session manager and the
// fake server's server-mode one in this process: each datagram transport end to end,
// the KCP channel's message edge cases, datagram limits, the pending UDP accept, pings,
// the KCP flush thread, many numbered messages through a lossy relay on each transport,
// and sessiontool.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/sessionmanager/Session.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "platform/clock.h"
#include "tests/sessionmanager/LogCapture.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeServer.h"
#include "tests/support/ImpairmentRelay.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempDir.h"

namespace {

// Datagrams the host's UDP sockets dropped for a full receive buffer, all sockets of the
// test's network namespace together (/proc/net/snmp's "RcvbufErrors").
uint64_t UdpReceiveBufferDrops() {
  const std::string snmp = testsupport::ReadFile("/proc/net/snmp");
  const size_t names = snmp.find("\nUdp: ");
  const size_t values = names == std::string::npos ? std::string::npos : snmp.find("\nUdp: ", names + 1);
  if (values == std::string::npos) return 0;
  std::istringstream nameLine(snmp.substr(names + 6, snmp.find('\n', names + 1) - names - 6));
  std::istringstream valueLine(snmp.substr(values + 6, snmp.find('\n', values + 1) - values - 6));
  std::string name;
  uint64_t value = 0;
  while (nameLine >> name && valueLine >> value)
    if (name == "RcvbufErrors") return value;
  return 0;
}

using sessiontest::BytesOf;
using sessiontest::ClientManager;
using sessiontest::ClientRecorder;
using sessiontest::Framework;
using sessiontest::RawUdpPeer;
using testsupport::FakeServer;
using testsupport::FakeServerAction;
using testsupport::FakeServerEvent;

uint16_t AcceptedIdOf(FakeServer& server, uint16_t app) {
  for (const FakeServerEvent& e : server.Events())
    if (e.code == SESSION_EVENT_ACCEPTED && e.appId == app) return e.sessionId;
  return 0;
}

std::vector<uint8_t> DatagramPattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 13);
  return bytes;
}

class SessionDatagramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ClientManager(), nullptr);
    ASSERT_TRUE(server.IsStarted());
    ASSERT_NE(server.ListenUdp(), 0);
  }
  uint16_t Create(const std::string& link, int32_t type, uint16_t app) {
    const WBASE_NOTIFY notify = client.Notify();
    return ClientManager()->CreateSession(link.c_str(), type, app, &notify);
  }
  HRESULT Send(uint16_t id, const std::vector<uint8_t>& bytes) {
    return ClientManager()->SendData(id, bytes.data(), uint32_t(bytes.size()));
  }

  FakeServer server{Framework()};
  ClientRecorder client;
};

TEST_F(SessionDatagramTest, EachTransportCarriesDataBothWaysAndClosesWithTheBye) {
  struct Case {
    const char* protocol;
    int32_t type;
    uint8_t security;
    std::vector<std::vector<uint8_t>> messages;
  };
  const std::vector<Case> cases = {
      {"UDP", SESSION_TYPE_DATAGRAM, SESSION_SECURITY_NONE, {BytesOf("a"), DatagramPattern(1000, 3), {}, BytesOf("last")}},
      {"UDP", SESSION_TYPE_DATAGRAM, SESSION_SECURITY_AES_ECB, {BytesOf("b"), DatagramPattern(1400, 5)}},
      {"KCP", SESSION_TYPE_STREAM, SESSION_SECURITY_NONE, {BytesOf("c"), DatagramPattern(5000, 7), BytesOf("d")}},
      {"KCP", SESSION_TYPE_STREAM, SESSION_SECURITY_SM4_ECB, {DatagramPattern(3000, 9), BytesOf("e")}},
      {"KCP", SESSION_TYPE_STREAM, SESSION_SECURITY_XOR, {BytesOf("f"), DatagramPattern(60000, 11), BytesOf("g")}},
  };
  server.AddRule({{}, {FakeServerAction::Echo()}, 0, false});
  uint16_t app = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.protocol << " type " << c.type << " security " << int(c.security));
    ++app;
    ASSERT_TRUE(server.AddApplication(app, c.security));
    const uint16_t id = Create(server.UdpAddrLink(c.protocol), c.type, app);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
    for (const auto& m : c.messages) ASSERT_EQ(Send(id, m), S_OK);
    ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, c.messages.size()));
    const auto events = client.Events(id);
    ASSERT_EQ(events.size(), 1 + c.messages.size());
    for (size_t i = 0; i < c.messages.size(); ++i) EXPECT_EQ(events[1 + i].data, c.messages[i]) << i;
    SESSION_INFO info{};
    ASSERT_EQ(ClientManager()->GetSessionInfo(id, &info), S_OK);
    EXPECT_EQ(info.tcp, 0u);
    EXPECT_EQ(info.state, 1u);
    EXPECT_EQ(info.remoteAddr, inet_addr("127.0.0.1"));

    const uint16_t serverId = AcceptedIdOf(server, app);
    ASSERT_NE(serverId, 0);
    ASSERT_EQ(ClientManager()->CloseSession(id), S_OK);
    ASSERT_TRUE(server.WaitUntil([&] { return server.CodesOf(serverId).back() == SESSION_EVENT_CLOSED; }, 5000));
    std::vector<uint32_t> expected = {SESSION_EVENT_ACCEPTED};
    expected.insert(expected.end(), c.messages.size(), SESSION_EVENT_DATA);
    expected.push_back(SESSION_EVENT_CLOSED);
    EXPECT_EQ(server.CodesOf(serverId), expected) << "the bye is sent three times and heard once";
  }
}

TEST_F(SessionDatagramTest, TheServerClosingEndsTheClientsSession) {
  const uint16_t app = 320;
  ASSERT_TRUE(server.AddApplication(app, SESSION_SECURITY_NONE));
  server.AddRule({BytesOf("bye"), {FakeServerAction::Send("later"), FakeServerAction::Close()}, 0, false});
  const std::pair<const char*, int32_t> cases[] = {{"UDP", SESSION_TYPE_DATAGRAM}, {"KCP", SESSION_TYPE_STREAM}};
  for (const auto& [protocol, type] : cases) {
    SCOPED_TRACE(protocol);
    const uint16_t id = Create(server.UdpAddrLink(protocol), type, app);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
    ASSERT_EQ(Send(id, BytesOf("bye")), S_OK);
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CLOSED));
    const auto events = client.Events(id);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].data, BytesOf("later"));
    EXPECT_EQ(events[2].code, uint32_t(SESSION_EVENT_CLOSED));
    EXPECT_EQ(Send(id, BytesOf("x")), E_FAIL);
    ClientManager()->CloseSession(id);
  }
}


TEST_F(SessionDatagramTest, KcpDeliversEmptyAndOversizedMessagesAndWhatFollowsThem) {
  // Larger than any fixed receive buffer of 64 KiB, and empty ones, in both directions.
  const std::vector<std::vector<uint8_t>> messages = {{}, BytesOf("x"), DatagramPattern(100000, 1), {}, DatagramPattern(70000, 2),
                                                      BytesOf("y")};
  server.AddRule({{}, {FakeServerAction::Echo()}, 0, false});
  const uint16_t app = 341;
  ASSERT_TRUE(server.AddApplication(app, SESSION_SECURITY_AES_ECB));
  const uint16_t id = Create(server.UdpAddrLink("KCP"), SESSION_TYPE_STREAM, app);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  for (const auto& m : messages) ASSERT_EQ(Send(id, m), S_OK);
  // More fragments than the channel takes: refused, and nothing behind it is held up.
  EXPECT_EQ(Send(id, DatagramPattern(kKcpMaxMessageLen + 1, 3)), E_FAIL);
  ASSERT_EQ(Send(id, BytesOf("z")), S_OK);
  ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, messages.size() + 1));
  const auto events = client.Events(id);
  ASSERT_EQ(events.size(), messages.size() + 2);
  for (size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(events[1 + i].data, messages[i]) << i;
  EXPECT_EQ(events.back().data, BytesOf("z"));
  ClientManager()->CloseSession(id);
}

TEST_F(SessionDatagramTest, DatagramSessionsNeverTakeAKcpEntry) {
  const uint16_t app = 350;
  ASSERT_TRUE(server.AddApplication(app, SESSION_SECURITY_NONE));
  server.AddRule({{}, {FakeServerAction::Echo()}, 0, false});
  LogCapture logs;
  const uint16_t kcpOnly = Create(server.UdpAddrLink("KCP"), SESSION_TYPE_DATAGRAM, app);
  ASSERT_NE(kcpOnly, 0);
  ASSERT_TRUE(client.WaitForCode(kcpOnly, SESSION_EVENT_CREATEFAIL));
  EXPECT_EQ(client.Codes(kcpOnly), std::vector<uint32_t>{SESSION_EVENT_CREATEFAIL});
  ClientManager()->CloseSession(kcpOnly);

  // With both entries for the same server the plain one is taken: the echo comes back
  // as sent (a KCP channel on one side only would garble it).
  const uint16_t both = Create(server.UdpAddrLink("KCP") + server.UdpAddrLink("UDP"), SESSION_TYPE_DATAGRAM, app);
  ASSERT_TRUE(client.WaitForCode(both, SESSION_EVENT_CREATED));
  ASSERT_EQ(Send(both, BytesOf("plain")), S_OK);
  ASSERT_TRUE(client.WaitForCode(both, SESSION_EVENT_DATA));
  EXPECT_EQ(client.Events(both)[1].data, BytesOf("plain"));
  for (const auto& r : logs.records()) EXPECT_EQ(r.text.find("addrtype = 8"), std::string::npos) << r.text;
  ClientManager()->CloseSession(both);
}

TEST_F(SessionDatagramTest, PlainUdpRefusesAMessageLongerThanOneDatagram) {
  const uint16_t app = 360;
  ASSERT_TRUE(server.AddApplication(app, SESSION_SECURITY_NONE));
  server.AddRule({{}, {FakeServerAction::Echo()}, 0, false});
  const uint16_t id = Create(server.UdpAddrLink("UDP"), SESSION_TYPE_DATAGRAM, app);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  LogCapture logs;
  const uint32_t largest = WNET_UDP_MAX_DATAGRAM - kSessionHeadLen;
  EXPECT_EQ(Send(id, DatagramPattern(largest + 1, 4)), E_INVALIDARG);
  bool logged = false;
  for (const auto& r : logs.records()) logged = logged || r.text.find("Max udp data packet") == 0;
  EXPECT_TRUE(logged);
  ASSERT_EQ(Send(id, DatagramPattern(largest, 5)), S_OK);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_DATA));
  const auto events = client.Events(id);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].data, DatagramPattern(largest, 5));
  ClientManager()->CloseSession(id);
}

std::vector<uint8_t> DatagramRequestPacket(uint16_t app, uint16_t src, uint8_t type) {
  std::vector<uint8_t> p(kSessionRequestFixedLen + 1);
  EncodeSessionHead(p.data(), uint16_t(p.size()), 0, kSessionProtocolVersion, SESSION_PACKET_REQUEST);
  p[5] = uint8_t(1 << 4 | type);
  WriteBe16(&p[6], app);
  WriteBe16(&p[8], src);
  p[10] = SESSION_SECURITY_NONE;
  return p;
}

std::vector<uint8_t> HeadPacket(uint16_t dst, uint8_t type, size_t size) {
  std::vector<uint8_t> p(size, 0x42);
  EncodeSessionHead(p.data(), uint16_t(size), dst, kSessionProtocolVersion, type);
  return p;
}

TEST_F(SessionDatagramTest, UdpRequestWaitsForTheFirstDatagramAndExpiresAfterFifteenSeconds) {
  const uint16_t app = 370;
  ASSERT_TRUE(server.AddApplication(app, SESSION_SECURITY_NONE));
  auto* manager = static_cast<CWSessionManager*>(server.Manager());
  const uint16_t port = uint16_t(std::stoi(server.UdpAddrLink("UDP").substr(14)));
  RawUdpPeer peer;
  SessionReplyView first{};
  SessionReplyView again{};
  ASSERT_TRUE(peer.SendTo(port, DatagramRequestPacket(app, 77, SESSION_TYPE_DATAGRAM)));
  std::vector<uint8_t> reply = peer.Receive(2000);
  ASSERT_TRUE(ParseSessionReply(reply.data(), uint32_t(reply.size()), &first));
  ASSERT_TRUE(peer.SendTo(port, DatagramRequestPacket(app, 77, SESSION_TYPE_DATAGRAM)));
  reply = peer.Receive(2000);
  ASSERT_TRUE(ParseSessionReply(reply.data(), uint32_t(reply.size()), &again));
  EXPECT_EQ(first.bResult, 0);
  EXPECT_EQ(first.wDstSessionID, 77);
  EXPECT_NE(first.wSrcSessionID, 0);
  EXPECT_EQ(again.wSrcSessionID, first.wSrcSessionID) << "a repeated request keeps its id";
  EXPECT_EQ(manager->PendingUdpAcceptsForTest(), 1u);

  // Pings are answered when they have their length, and only then.
  const struct {
    size_t size;
    bool answered;
  } pings[] = {{kSessionPingLen, true}, {kSessionPingLen - 1, false}};
  for (const auto& ping : pings) {
    SCOPED_TRACE(ping.size);
    std::vector<uint8_t> packet(kSessionPingLen, 0);
    EncodeSessionPing(packet.data(), SESSION_PACKET_PING, 0x01020304, 0x0a0b0c0d);
    packet.resize(ping.size);
    EncodeSessionHead(packet.data(), uint16_t(ping.size), 0, kSessionProtocolVersion, SESSION_PACKET_PING);
    ASSERT_TRUE(peer.SendTo(port, packet));
    const std::vector<uint8_t> answer = peer.Receive(ping.answered ? 2000 : 300);
    SessionPingView view{};
    ASSERT_EQ(ParseSessionPing(answer.data(), uint32_t(answer.size()), &view), ping.answered);
    if (ping.answered) {
      EXPECT_EQ(view.bType, SESSION_PACKET_PINGREPLY);
      EXPECT_EQ(view.dwFirst, 0x01020304u);
      EXPECT_EQ(view.dwSecond, 0x0a0b0c0du);
    }
  }

  // Fifteen seconds without a datagram: the id goes, and a late datagram makes nothing.
  platform::AdvanceClockForTest(16000 * 1000LL);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (manager->PendingUdpAcceptsForTest() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(manager->PendingUdpAcceptsForTest(), 0u);
  ASSERT_TRUE(peer.SendTo(port, HeadPacket(first.wSrcSessionID, SESSION_PACKET_DATA, 8)));

  // A fresh request becomes a session at its first datagram, which is delivered.
  ASSERT_TRUE(peer.SendTo(port, DatagramRequestPacket(app, 78, SESSION_TYPE_DATAGRAM)));
  reply = peer.Receive(2000);
  SessionReplyView fresh{};
  ASSERT_TRUE(ParseSessionReply(reply.data(), uint32_t(reply.size()), &fresh));
  ASSERT_TRUE(peer.SendTo(port, HeadPacket(fresh.wSrcSessionID, SESSION_PACKET_DATA, 8)));
  ASSERT_TRUE(server.WaitUntil([&] { return server.ReceivedCount() == 1; }, 5000));
  EXPECT_EQ(server.Received()[0].sessionId, fresh.wSrcSessionID);
  EXPECT_EQ(server.Received()[0].data, std::vector<uint8_t>(3, 0x42));
  EXPECT_EQ(server.CodesOf(first.wSrcSessionID), std::vector<uint32_t>{});
  EXPECT_EQ(manager->PendingUdpAcceptsForTest(), 0u);
}

TEST_F(SessionDatagramTest, DatagramShorterThanItsHeaderDeliversNothing) {
  const uint16_t app = 380;
  ASSERT_TRUE(server.AddApplication(app, SESSION_SECURITY_NONE));
  const uint16_t id = Create(server.UdpAddrLink("KCP"), SESSION_TYPE_STREAM, app);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  ASSERT_EQ(Send(id, BytesOf("before")), S_OK);
  ASSERT_TRUE(server.WaitUntil([&] { return server.ReceivedCount() == 1; }, 5000));
  const uint16_t serverId = AcceptedIdOf(server, app);
  const uint16_t port = uint16_t(std::stoi(server.UdpAddrLink("UDP").substr(14)));
  RawUdpPeer peer;
  // A reliable data packet has a 7-byte header.
  for (size_t size : {kSessionHeadLen, kSessionReliableHeadLen - 1})
    ASSERT_TRUE(peer.SendTo(port, HeadPacket(serverId, SESSION_PACKET_DATA, size)));
  ASSERT_EQ(Send(id, BytesOf("after")), S_OK);
  ASSERT_TRUE(server.WaitUntil([&] { return server.ReceivedCount() == 2; }, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].data, BytesOf("after"));
  ClientManager()->CloseSession(id);
}

TEST(KcpTimeTest, DifferencesBeyondAMillionMillisecondsCountAsAWrappedTick) {
  const struct {
    uint32_t a;
    uint32_t b;
    int32_t diff;
  } cases[] = {{10, 10, 0},          {20, 10, 10},         {10, 20, -10},        {1000009, 10, 999999},
               {1000010, 10, -1},    {10, 1000009, -999999}, {10, 1000010, 1},  {5, 0xFFFFFFFB, 1},
               {0xFFFFFFFB, 5, -1}};
  for (const auto& c : cases) EXPECT_EQ(CWSession::KcpTimeDiff(c.a, c.b), c.diff) << c.a << " " << c.b;
}

TEST_F(SessionDatagramTest, TheFlushThreadUpdatesKcpSessionsEveryTenMilliseconds) {
  const uint16_t app = 390;
  ASSERT_TRUE(server.AddApplication(app, SESSION_SECURITY_NONE));
  server.AddRule({{}, {FakeServerAction::Echo()}, 0, false});
  const uint16_t id = Create(server.UdpAddrLink("KCP"), SESSION_TYPE_STREAM, app);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  auto* manager = static_cast<CWSessionManager*>(ClientManager());
  // Requests for an id without a session, or for one without a channel, change nothing.
  EXPECT_TRUE(manager->RequestKcpFlushForTest(0));
  EXPECT_TRUE(manager->RequestKcpFlushForTest(uint16_t(id + 1000)));
  std::set<uint32_t> ticks;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end) {
    ticks.insert(manager->KcpUpdateTickForTest(id));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A 10 ms beat gives about 30 updates here; the channel's own 100 ms default, 3.
  EXPECT_GE(ticks.size(), 10u);
  ASSERT_EQ(Send(id, BytesOf("still")), S_OK);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_DATA));
  EXPECT_EQ(client.Events(id)[1].data, BytesOf("still"));
  ClientManager()->CloseSession(id);
}

// sessiontool over KCP in two processes, as over TCP.
TEST(SessionToolDatagramTest, EchoesInOrderOverKcp) {
  testsupport::TempDir dir;
  const std::string serverOut = dir / "server";
  testsupport::ChildProcess server({SESSIONTOOL_PATH, "server", "--port", "0", "--app", "12", "--sec",
                                    "2", "--transport", "kcp"},
                                   serverOut);
  const uint16_t port = testsupport::WaitForListeningPort(serverOut, 30000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(serverOut);
  const std::string clientOut = dir / "client";
  testsupport::ChildProcess client({SESSIONTOOL_PATH, "client", "--addr", "127.0.0.1:" + std::to_string(port), "--app",
                                    "12", "--sec", "2", "--count", "300", "--size", "3000", "--transport", "kcp"},
                                   clientOut);
  const int rc = client.Wait(30000);
  const std::string output = testsupport::ReadFile(clientOut);
  EXPECT_EQ(rc, 0) << output;
  EXPECT_NE(output.find("ok 300\n"), std::string::npos) << output;
  ASSERT_TRUE(testsupport::WaitForFileText(serverOut, "event closed", 5000)) << testsupport::ReadFile(serverOut);
  const std::string events = testsupport::ReadFile(serverOut);
  EXPECT_LT(events.find("event accepted"), events.find("event data"));
  EXPECT_LT(events.find("event data"), events.find("event closed"));
}

// Many small numbered messages through the impairment relay at 0, 5 and 20 % loss with
// delay, jitter and reordering, on each transport. KCP and reliable TCP deliver every one,
// once and in order. Plain UDP sessions deliver each at most once; what is missing is
// what the relay dropped, and the odd datagram a loaded host's socket buffers drop. TCP loss comes from the kernel: the relay cannot drop bytes of
// a stream, so the sessions, the relay and the server run in a network namespace of the
// test's own whose nft table drops that share of the packets to and from the server
// (which the receiving TCP then also sees out of order); the relay adds the delay.
enum class RelayTransport { kTcp, kUdp, kKcp };

struct RelayCase {
  const char* name;
  RelayTransport transport;
  double loss;
};

class SessionRelayTest : public ::testing::TestWithParam<RelayCase> {};

TEST_P(SessionRelayTest, NumberedMessagesArriveCompleteAndInOrder) {
  const RelayCase& c = GetParam();
  // One KCP session moves at most its window (128 segments) per round trip, about 2,000
  // messages a second at this delay: the messages are spread over twenty sessions.
  constexpr uint32_t kSessions = 20;
#if defined(__SANITIZE_THREAD__)
  // Plain UDP goes no faster than the relay and the server take the datagrams, which
  // ThreadSanitizer slows to a few hundred a second on a loaded host; the window and
  // resend paths of TCP and KCP are as slow there. Two hundred messages a session at
  // 5 % loss (about ten lost, with reordering, in each) run the same threads and paths;
  // the plain stage runs the full volume.
  constexpr uint32_t kMessages = 4000;
#else
  constexpr uint32_t kMessages = 100000;
#endif
  const uint16_t app = 330;
  const bool tcp = c.transport == RelayTransport::kTcp;
  const bool lossyTcp = tcp && c.loss > 0;
  std::unique_ptr<testsupport::NetNamespace> ns;
  if (lossyTcp) {
    ns = std::make_unique<testsupport::NetNamespace>();
    if (!ns->ok()) GTEST_SKIP() << "TCP loss needs root for a network namespace";
  }
  // Sockets belong to the namespace of the thread that makes them, threads to that of
  // the thread that starts them: everything of this test is built in there.
  const auto inside = [&](const std::function<void()>& fn) {
    if (ns)
      ASSERT_TRUE(ns->RunInside(fn));
    else
      fn();
  };
  // The recorder goes after the client's manager, even when an assertion ends the
  // test early: the manager's threads may still be telling it of events.
  std::unique_ptr<ClientRecorder> client;
  std::unique_ptr<FakeServer> server;
  std::unique_ptr<sessiontest::PrivateManager> clientManager;
  std::unique_ptr<testsupport::ImpairmentRelay> relay;
  uint16_t target = 0;
  testsupport::ImpairmentConfig config;
  config.loss = tcp ? 0 : c.loss;
  config.delayMs = 20;
  config.jitterMs = 5;
  config.reorder = 0.05;
  config.reorderMs = 10;
  config.seed = 7;
  // The relay ends itself after this long: past the time-out CTest gives each test
  // (300 s), so that it outlasts the slowest run (ThreadSanitizer on a loaded host takes
  // over 200 s for a UDP case). Once it ended nothing would pass either way, and both
  // sides' sessions would lose their connection at the heartbeat time-out.
  config.lifetimeMs = 330000;
  inside([&] {
    server = std::make_unique<FakeServer>(Framework());
    ASSERT_TRUE(server->AddApplication(app, SESSION_SECURITY_XOR));
    target = tcp ? server->ListenTcp() : server->ListenUdp();
    ASSERT_NE(target, 0);
    relay = std::make_unique<testsupport::ImpairmentRelay>(
        tcp ? testsupport::ImpairmentRelay::Proto::Tcp : testsupport::ImpairmentRelay::Proto::Udp, target, config);
    ASSERT_TRUE(relay->Start());
    clientManager = std::make_unique<sessiontest::PrivateManager>();
    ASSERT_TRUE(clientManager->started());
  });
  ASSERT_TRUE(server && relay && clientManager);
  ISessionManager2* manager = clientManager->get();
  client = std::make_unique<ClientRecorder>(manager);
  const char* protocol = tcp ? "TCP" : (c.transport == RelayTransport::kUdp ? "UDP" : "KCP");
  const std::string link = std::string(protocol) + ":127.0.0.1:" + std::to_string(relay->port()) + ";";
  const int32_t type = c.transport == RelayTransport::kUdp   ? SESSION_TYPE_DATAGRAM
                       : c.transport == RelayTransport::kKcp ? SESSION_TYPE_STREAM
                                                             : SESSION_TYPE_RELIABLE;
  std::vector<uint16_t> ids;
  inside([&] {
    for (uint32_t s = 0; s < kSessions; ++s) {
      const WBASE_NOTIFY notify = client->Notify();
      ids.push_back(manager->CreateSession(link.c_str(), type, app, &notify));
    }
  });
  ASSERT_EQ(ids.size(), kSessions);
  // A request or its reply lost on the lossy path is tried again a second later.
  for (uint16_t id : ids) {
    ASSERT_NE(id, 0);
    ASSERT_TRUE(client->WaitForCode(id, SESSION_EVENT_CREATED, 20000));
  }
  const std::string nftTable = "corvaloss" + std::to_string(getpid());
  const auto nft = [&](const std::string& commands) {
    return testsupport::Shell("ip netns exec " + ns->name() + " nft '" + commands + "' 2>&1");
  };
  if (lossyTcp) {
    const std::string share = std::to_string(int(c.loss * 100 + 0.5));
    const std::string port = std::to_string(target);
    ASSERT_EQ(nft("add table inet " + nftTable + "; add chain inet " + nftTable +
                  " in { type filter hook input priority 0; policy accept; }; add rule inet " + nftTable +
                  " in tcp dport " + port + " numgen random mod 100 < " + share + " counter drop; add rule inet " +
                  nftTable + " in tcp sport " + port + " numgen random mod 100 < " + share + " counter drop"),
              0);
  }

  const uint64_t bufferDropsBefore = UdpReceiveBufferDrops();
  const auto start = std::chrono::steady_clock::now();
  const uint32_t perSession = kMessages / kSessions;
  // Datagrams are sent no faster than the relay and the server take them, so that no
  // socket buffer on the way overflows (a few hundred small datagrams fill one of the
  // default size): at most this many the relay has not read yet, and this many it holds
  // or the server has not taken yet.
  constexpr uint64_t kUnreadByRelay = 100;
#if defined(__SANITIZE_THREAD__)
  // The server's socket layer reads more slowly than the relay writes: fewer in flight,
  // or the server's socket buffer overflows.
  constexpr uint64_t kInFlight = 100;
#else
  constexpr uint64_t kInFlight = 300;
#endif
  const auto caughtUp = [&](uint64_t sentSoFar) {
    return relay->toTarget().seen + kUnreadByRelay >= sentSoFar &&
           server->ReceivedCount() + relay->toTarget().dropped + kInFlight >= sentSoFar;
  };
  for (uint32_t i = 0; i < perSession; ++i) {
    if (c.transport == RelayTransport::kUdp) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!caughtUp(uint64_t(i) * kSessions) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (uint16_t id : ids) {
      const uint8_t number[4] = {uint8_t(i >> 24), uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
      HRESULT hr;
      while ((hr = manager->SendData(id, number, 4)) == E_PENDING)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      ASSERT_EQ(hr, S_OK) << i;
    }
  }
  const uint64_t sent = uint64_t(perSession) * kSessions;
  if (c.transport == RelayTransport::kUdp) {
    // Whatever the relay let through arrives; wait until nothing more comes.
    size_t before = 0;
    while (server->WaitUntil([&] { return server->ReceivedCount() > before; }, 1000)) before = server->ReceivedCount();
  } else {
    ASSERT_TRUE(server->WaitUntil([&] { return server->ReceivedCount() >= sent; }, 120000))
        << server->ReceivedCount() << " received, dropped "
        << static_cast<CWSessionManager*>(server->Manager())->GetDroppedEventCount();
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;

  std::map<uint16_t, uint32_t> next;
  std::map<uint16_t, std::set<uint32_t>> seen;
  for (const auto& r : server->Received()) {
    ASSERT_EQ(r.data.size(), 4u);
    const uint32_t number = uint32_t(r.data[0]) << 24 | uint32_t(r.data[1]) << 16 | uint32_t(r.data[2]) << 8 | r.data[3];
    ASSERT_LT(number, perSession);
    if (c.transport == RelayTransport::kUdp) {
      ASSERT_TRUE(seen[r.sessionId].insert(number).second) << "twice: " << number;
    } else {
      ASSERT_EQ(number, next[r.sessionId]++) << "session " << r.sessionId;
    }
  }
  const uint64_t received = server->ReceivedCount();
  uint64_t dropped = relay->toTarget().dropped + relay->toClient().dropped;
  if (lossyTcp) {
    const std::string rules = testsupport::ShellOutput("ip netns exec " + ns->name() + " nft list table inet " +
                                                       nftTable);
    for (size_t at = rules.find("packets "); at != std::string::npos; at = rules.find("packets ", at + 8))
      dropped += std::stoull(rules.substr(at + 8));
  }
  std::printf("%s: %llu of %llu messages in %lld ms, %llu packets dropped\n", c.name,
              static_cast<unsigned long long>(received), static_cast<unsigned long long>(sent),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
              static_cast<unsigned long long>(dropped));
  if (c.loss > 0) {
    EXPECT_GT(dropped, 0u);
  }
  if (c.transport == RelayTransport::kUdp) {
    // What the relay dropped is missing (its count also holds the odd heartbeat), and at
    // most what the host's full socket buffers dropped on the way (counted for every
    // socket of the host, so only an upper bound) and 0.1 % more.
    const uint64_t bufferDrops = UdpReceiveBufferDrops() - bufferDropsBefore;
    EXPECT_LE(received, sent);
    EXPECT_GE(received + relay->toTarget().dropped + bufferDrops + sent / 1000, sent) << bufferDrops;
  } else {
    EXPECT_EQ(received, sent);
  }
  for (uint16_t id : ids) manager->CloseSession(id);
  inside([&] {
    clientManager.reset();
    relay.reset();
    server.reset();
  });
  client.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Relay, SessionRelayTest,
    ::testing::Values(RelayCase{"Tcp0", RelayTransport::kTcp, 0}, RelayCase{"Tcp5", RelayTransport::kTcp, 0.05},
                      RelayCase{"Tcp20", RelayTransport::kTcp, 0.20}, RelayCase{"Udp0", RelayTransport::kUdp, 0},
                      RelayCase{"Udp5", RelayTransport::kUdp, 0.05}, RelayCase{"Udp20", RelayTransport::kUdp, 0.20},
                      RelayCase{"Kcp0", RelayTransport::kKcp, 0}, RelayCase{"Kcp5", RelayTransport::kKcp, 0.05},
                      RelayCase{"Kcp20", RelayTransport::kKcp, 0.20}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
