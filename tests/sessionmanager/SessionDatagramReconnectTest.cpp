// Sessions over UDP and KCP that lose their path. Against a server inside a network
// namespace whose nft table drops every datagram for a while: the heartbeat time-out
// disconnects both sides, and they either reconnect once the path is back (a KCP stream
// losing and doubling nothing) or close when the reconnect limit runs out. Against
// hand-driven UDP peers: the reconnect handshake of either side, refused reconnects and
// a peer's new source port. Long waits run on a moved clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/WClock.h"
#include "gantrel/sessionmanager/Session.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/ClockSteps.h"
#include "tests/sessionmanager/LogCapture.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/FakeServer.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempDir.h"

namespace {

using sessiontest::BytesOf;
using sessiontest::ClientManager;
using sessiontest::ClientRecorder;
using sessiontest::DataPacket;
using sessiontest::Framework;
using sessiontest::MoveClockUntil;
using sessiontest::RawUdpPeer;
using sessiontest::ReconnectPacket;
using sessiontest::RequestPacket;
using testsupport::FakeServer;
using testsupport::FakeServerAction;
using testsupport::FakeServerEvent;
using testsupport::FakeServerReceived;

// The session the server accepted last.
uint16_t DatagramAcceptedId(FakeServer& server) {
  uint16_t sid = 0;
  for (const FakeServerEvent& e : server.Events())
    if (e.code == SESSION_EVENT_ACCEPTED) sid = e.sessionId;
  return sid;
}

SESSION_INFO InfoOf(ISessionManager2* manager, uint16_t id) {
  SESSION_INFO info{};
  info.state = 0xFFFFFFFFu;
  manager->GetSessionInfo(id, &info);
  return info;
}

// The session events other than data and ready-to-send, in order.
std::vector<uint32_t> Markers(const std::vector<uint32_t>& codes) {
  std::vector<uint32_t> out;
  for (uint32_t c : codes)
    if (c != SESSION_EVENT_DATA && c != SESSION_EVENT_SENDREADY) out.push_back(c);
  return out;
}

// Message i of a numbered stream: its number in the first two bytes.
std::vector<uint8_t> DatagramNumbered(uint32_t i) {
  std::vector<uint8_t> m(300, uint8_t(i * 7));
  m[0] = uint8_t(i >> 8);
  m[1] = uint8_t(i);
  return m;
}

std::vector<uint32_t> DatagramNumbers(const std::vector<std::vector<uint8_t>>& messages) {
  std::vector<uint32_t> out;
  for (const auto& m : messages) out.push_back(m.size() == 300 ? (uint32_t(m[0]) << 8 | m[1]) : 0xFFFFFFFFu);
  return out;
}

std::string IpText(uint32_t hostOrder) {
  return std::to_string(hostOrder >> 24) + "." + std::to_string(hostOrder >> 16 & 255) + "." +
         std::to_string(hostOrder >> 8 & 255) + "." + std::to_string(hostOrder & 255);
}

// A namespace joined to this one by a veth link, where the server listens; an nft
// table inside it drops every datagram in and out while the link is blocked.
class BlockableLink {
 public:
  BlockableLink() {
    if (!m_ns.ok()) return;
    static int counter = 0;
    ++counter;
    // A /30 of 198.18.0.0/15 of this process's own, so parallel tests do not meet.
    const uint32_t block = (uint32_t(getpid()) * 4 + uint32_t(counter)) % 32768;
    const uint32_t base = (198u << 24 | 18u << 16) + block * 4;
    m_outside = IpText(base + 1);
    m_inside = IpText(base + 2);
    m_dev = "cvu" + std::to_string(getpid() % 100000) + "n" + std::to_string(counter);
    m_ok = testsupport::Shell("ip link add " + m_dev + " type veth peer name inner netns " + m_ns.name() +
                              " >/dev/null 2>&1") == 0;
    m_ok = m_ok && testsupport::Shell("ip addr add " + m_outside + "/30 dev " + m_dev + " && ip link set " + m_dev +
                                      " up") == 0;
    m_ok = m_ok && m_ns.Ip("addr add " + m_inside + "/30 dev inner") && m_ns.Ip("link set inner up");
  }
  ~BlockableLink() {
    if (!m_dev.empty()) testsupport::Shell("ip link del " + m_dev + " >/dev/null 2>&1");
  }
  bool ok() const { return m_ok; }
  const std::string& inside() const { return m_inside; }

  // The server's datagram listener on the inside address; its port, 0 on failure.
  uint16_t Listen(FakeServer& server) {
    uint16_t port = 0;
    m_ns.RunInside([&] {
      std::mt19937 random(std::random_device{}());
      for (int i = 0; i < 50 && port == 0; ++i) {
        const uint16_t tryPort = uint16_t(20000 + random() % 40000);
        if (server.Manager()->AddUdpListen2(inet_addr(m_inside.c_str()), tryPort, 0) > 0) port = tryPort;
      }
    });
    return port;
  }
  bool Block() {
    return Nft("add table inet corvablock; add chain inet corvablock in { type filter hook input priority 0; }; "
               "add chain inet corvablock out { type filter hook output priority 0; }; "
               "add rule inet corvablock in meta l4proto udp drop; add rule inet corvablock out meta l4proto udp drop");
  }
  bool Unblock() { return Nft("delete table inet corvablock"); }

 private:
  bool Nft(const std::string& commands) {
    return testsupport::Shell("ip netns exec " + m_ns.name() + " nft '" + commands + "' >/dev/null 2>&1") == 0;
  }

  testsupport::NetNamespace m_ns;
  std::string m_dev;
  std::string m_outside;
  std::string m_inside;
  bool m_ok = false;
};

class SessionBlockedLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!link.ok()) GTEST_SKIP() << "needs root for a namespace, a veth link and nft";
    ASSERT_TRUE(server.AddApplication(kApp, SESSION_SECURITY_AES_ECB));
    server.AddRule({{}, {FakeServerAction::Echo()}, 0, false});
    port = link.Listen(server);
    ASSERT_NE(port, 0);
  }
  // A created session of `type` over `protocol` and its peer on the server.
  void Open(const std::string& protocol, int32_t type) {
    const std::string addr = protocol + ":" + link.inside() + ":" + std::to_string(port) + ";";
    const WBASE_NOTIFY notify = client.Notify();
    id = ClientManager()->CreateSession(addr.c_str(), type, kApp, &notify);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  }
  HRESULT Send(const std::vector<uint8_t>& m) {
    HRESULT hr;
    while ((hr = ClientManager()->SendData(id, m.data(), uint32_t(m.size()))) == E_PENDING)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return hr;
  }
  // Moves the clock until both sides lost the connection; the moved time, or -1.
  int64_t UntilBothDisconnected() {
    return MoveClockUntil(
        [&] {
          return InfoOf(ClientManager(), id).state == SESSION_STATE_RECONNECTING &&
                 InfoOf(server.Manager(), sid).state == SESSION_STATE_WAITRECONNECT;
        },
        25000);
  }

  static constexpr uint16_t kApp = 41;
  BlockableLink link;
  FakeServer server{Framework()};
  ClientRecorder client;
  uint16_t port = 0;
  uint16_t id = 0;
  uint16_t sid = 0;
};

TEST_F(SessionBlockedLinkTest, APathRestoredWithinTheLimitReconnectsBothSidesAndTheKcpStreamStaysWhole) {
  struct Case {
    const char* protocol;
    int32_t type;
    uint32_t before, during, after;  // numbered messages sent in each phase
  };
  // A datagram session loses what it sends while the path is down, so it sends nothing then.
  const Case cases[] = {{"UDP", SESSION_TYPE_DATAGRAM, 5, 0, 5}, {"KCP", SESSION_TYPE_STREAM, 100, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    Open(c.protocol, c.type);
    uint32_t sent = 0;
    for (; sent < c.before; ++sent) ASSERT_EQ(Send(DatagramNumbered(sent)), S_OK);
    ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, c.before));
    sid = DatagramAcceptedId(server);
    ASSERT_NE(sid, 0);

    LogCapture log;
    ASSERT_TRUE(link.Block());
    // Half of them leave into the blocked path and must be sent again.
    for (; sent < c.before + c.during / 2; ++sent) ASSERT_EQ(Send(DatagramNumbered(sent)), S_OK);
    const int64_t lost = UntilBothDisconnected();
    // The last sign of life was the session's start: declared lost 15 to 16.5 s later.
    EXPECT_GE(lost, 14000);
    EXPECT_LE(lost, 17500);
    EXPECT_TRUE(log.Contains("Heartbeat timeout, so disconnect session[" + std::to_string(id) + "].\n"));
    EXPECT_TRUE(log.Contains("Heartbeat timeout, so disconnect session[" + std::to_string(sid) + "].\n"));
    // The stream goes on while the session reconnects; the channel keeps it.
    for (; sent < c.before + c.during; ++sent) ASSERT_EQ(Send(DatagramNumbered(sent)), S_OK);

    ASSERT_TRUE(link.Unblock());
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_RECONNECTED));
    // The accepting side switches at the peer's next data or heartbeat.
    const uint32_t total = c.before + c.during + c.after;
    const uint32_t expectedNow = c.type == SESSION_TYPE_STREAM ? c.before + c.during : c.before;
    EXPECT_GE(MoveClockUntil(
                  [&] {
                    return server.HasCode(sid, SESSION_EVENT_RECONNECTED) &&
                           server.ReceivedBy(sid).size() >= expectedNow;
                  },
                  10000, 100),
              0);
    EXPECT_EQ(InfoOf(server.Manager(), sid).state, uint32_t(SESSION_STATE_CREATED));
    for (; sent < total; ++sent) ASSERT_EQ(Send(DatagramNumbered(sent)), S_OK);
    const uint32_t arriving = c.type == SESSION_TYPE_STREAM ? total : c.before + c.after;
    ASSERT_TRUE(server.WaitUntil([&] { return server.ReceivedBy(sid).size() >= arriving; }, 10000));
    ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, arriving, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < total; ++i)
      if (c.type == SESSION_TYPE_STREAM || i < c.before || i >= c.before + c.during) expected.push_back(i);
    EXPECT_EQ(DatagramNumbers(server.ReceivedBy(sid)), expected);
    std::vector<std::vector<uint8_t>> echoed;
    for (const sessiontest::RecordedEvent& e : client.Events(id))
      if (e.code == SESSION_EVENT_DATA) echoed.push_back(e.data);
    EXPECT_EQ(DatagramNumbers(echoed), expected);
    EXPECT_EQ(Markers(client.Codes(id)), (std::vector<uint32_t>{SESSION_EVENT_CREATED, SESSION_EVENT_RECONNECTING,
                                                                SESSION_EVENT_RECONNECTED}));
    EXPECT_EQ(Markers(server.CodesOf(sid)), (std::vector<uint32_t>{SESSION_EVENT_ACCEPTED,
                                                                        SESSION_EVENT_RECONNECTING,
                                                                        SESSION_EVENT_RECONNECTED}));
    ClientManager()->CloseSession(id);
    ASSERT_TRUE(server.WaitUntil([&] { return server.HasCode(sid, SESSION_EVENT_CLOSED); }, 5000));
  }
}

TEST_F(SessionBlockedLinkTest, APathDownPastTheLimitClosesBothSides) {
  struct Case {
    const char* protocol;
    int32_t type;
    uint32_t timeoutMs;
    // After the disconnect: the reconnector's last attempt ends past the limit; the
    // accepting side's wait is seen by its 5 s housekeeping tick.
    int64_t clientClosedMs;
    int64_t serverWaitMs;
  };
  const Case cases[] = {
      // A third of the time-out, at least 10 s: one attempt of 10 s.
      {"UDP", SESSION_TYPE_DATAGRAM, 15000, 10000, 10000},
      // 20 s: two attempts of 10 s with a 5 s pause between them.
      {"KCP", SESSION_TYPE_STREAM, 60000, 25000, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    Open(c.protocol, c.type);
    ASSERT_EQ(Send(DatagramNumbered(0)), S_OK);
    ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, 1));
    sid = DatagramAcceptedId(server);
    ASSERT_NE(sid, 0);
    ASSERT_EQ(ClientManager()->SetSessionTimeout(id, c.timeoutMs), S_OK);
    ASSERT_EQ(server.Manager()->SetSessionTimeout(sid, c.timeoutMs), S_OK);

    LogCapture log;
    ASSERT_TRUE(link.Block());
    ASSERT_GE(UntilBothDisconnected(), 0);
    // Each side lost the connection at most about 1.5 s before the other.
    const uint32_t start = WBASELIB::WGetTickCount();
    int64_t clientClosed = -1;
    int64_t serverClosed = -1;
    auto note = [&](int64_t& at, bool now) {
      if (now && at < 0) at = int64_t(WBASELIB::WGetTickCount() - start);
      return at >= 0;
    };
    ASSERT_GE(MoveClockUntil(
                  [&] {
                    const bool a = note(clientClosed, client.Has(id, SESSION_EVENT_CLOSED));
                    const bool b = note(serverClosed, server.HasCode(sid, SESSION_EVENT_CLOSED));
                    return a && b;
                  },
                  40000),
              0);
    EXPECT_GE(clientClosed, c.clientClosedMs - 2000);
    EXPECT_LE(clientClosed, c.clientClosedMs + 2000);
    EXPECT_EQ(InfoOf(ClientManager(), id).state, uint32_t(SESSION_STATE_CLOSED));
    EXPECT_TRUE(log.Contains("Reconnect server failed,sessionid = " + std::to_string(id) + ",dst sessionid = " +
                             std::to_string(sid) + ",result = -2.\n"));
    EXPECT_GE(serverClosed, c.serverWaitMs - 2000);
    EXPECT_LE(serverClosed, c.serverWaitMs + 5500);
    EXPECT_TRUE(log.Contains("Session disconnect timeout,so close session,sessionid = " + std::to_string(sid) + ".\n"));
    EXPECT_EQ(Markers(client.Codes(id)),
              (std::vector<uint32_t>{SESSION_EVENT_CREATED, SESSION_EVENT_RECONNECTING, SESSION_EVENT_CLOSED}));
    EXPECT_EQ(Markers(server.CodesOf(sid)),
              (std::vector<uint32_t>{SESSION_EVENT_ACCEPTED, SESSION_EVENT_RECONNECTING, SESSION_EVENT_CLOSED}));
    ClientManager()->CloseSession(id);
    ASSERT_TRUE(link.Unblock());
  }
}

uint8_t TypeOf(const std::vector<uint8_t>& packet) {
  return packet.size() >= kSessionHeadLen ? uint8_t(packet[4] >> 4) : 0xFF;
}

// The next datagram of `type` within the time (others are skipped), with its source port.
std::vector<uint8_t> ReceiveType(RawUdpPeer& peer, uint8_t type, uint16_t* from, int timeoutMs = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<uint8_t> packet = peer.Receive(100, from);
    if (TypeOf(packet) == type) return packet;
  }
  return {};
}

std::vector<uint8_t> ShortReconnect(uint16_t dst) {
  std::vector<uint8_t> p = ReconnectPacket(dst, 42, 500, SESSION_TYPE_DATAGRAM, SESSION_SECURITY_NONE, 0);
  p.resize(9);
  WriteBe16(p.data(), 9);
  return p;
}

// An accepted UDP session (opened by a hand-driven peer) and a connecting-side one
// (opened by this program's client manager) on the same server.
TEST(SessionUdpReconnectTest, ReconnectDatagramsAreCheckedAndThePeersNewPortIsTaken) {
  constexpr uint16_t kApp = 42;
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kApp, SESSION_SECURITY_NONE));
  const uint16_t port = server.ListenUdp();
  ASSERT_NE(port, 0);
  RawUdpPeer first;
  ASSERT_TRUE(first.SendTo(port, RequestPacket(kApp, 500, SESSION_TYPE_DATAGRAM)));
  uint16_t from = 0;
  std::vector<uint8_t> bytes = ReceiveType(first, SESSION_PACKET_REPLY, &from);
  SessionReplyView reply{};
  ASSERT_TRUE(ParseSessionReply(bytes.data(), uint32_t(bytes.size()), &reply));
  const uint16_t sid = reply.wSrcSessionID;
  ASSERT_TRUE(first.SendTo(port, DataPacket(sid, BytesOf("m0"))));
  ASSERT_TRUE(server.WaitUntil([&] { return server.ReceivedBy(sid).size() == 1; }, 5000));

  ClientRecorder client;
  const WBASE_NOTIFY notify = client.Notify();
  const uint16_t c = ClientManager()->CreateSession(server.UdpAddrLink("UDP").c_str(), SESSION_TYPE_DATAGRAM, kApp,
                                                    &notify);
  ASSERT_NE(c, 0);
  ASSERT_TRUE(client.WaitForCode(c, SESSION_EVENT_CREATED));
  const SESSION_INFO clientInfo = InfoOf(ClientManager(), c);
  ASSERT_NE(clientInfo.localPort, 0);

  const std::string ids = "sessionid = " + std::to_string(sid) + ",dst sessionid = 500";
  struct Case {
    const char* name;
    uint16_t to;
    std::vector<uint8_t> packet;
    bool answered;  // with result 15
    std::string line;
  };
  const Case cases[] = {
      {"unknown session", port, ReconnectPacket(60000, kApp, 500, SESSION_TYPE_DATAGRAM, SESSION_SECURITY_NONE, 0),
       true, ""},
      {"connecting side", clientInfo.localPort,
       ReconnectPacket(c, kApp, 500, SESSION_TYPE_DATAGRAM, SESSION_SECURITY_NONE, 0), true,
       "Session is not accepted,so reject reconnect request,sessionid = " + std::to_string(c) + ","},
      {"session type", port, ReconnectPacket(sid, kApp, 500, SESSION_TYPE_STREAM, SESSION_SECURITY_NONE, 0), true,
       "Session reject reconnect request,invalid session type " + ids + ",\t\t\t\t sessiontype = 1,request sessiontype = 2.\n"},
      {"security type", port, ReconnectPacket(sid, kApp, 500, SESSION_TYPE_DATAGRAM, SESSION_SECURITY_XOR, 0), true,
       "Session reject reconnect request,invalid security type " + ids +
           ",\t\t\t\t securitytype = 0,request securitytype = 1.\n"},
      {"source id", port, ReconnectPacket(sid, kApp, 501, SESSION_TYPE_DATAGRAM, SESSION_SECURITY_NONE, 0), true,
       "Session reject reconnect request,invalid src sessionid," + ids + ",\t\t\t\t request src sessionid = 501.\n"},
      {"shorter than its fixed part", port, ShortReconnect(sid), false,
       "Drop short reconnect packet,sessionid = " + std::to_string(sid) + ","},
      {"short, unknown session", port, ShortReconnect(60000), false, ""},
  };
  RawUdpPeer stranger;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LogCapture log;
    ASSERT_TRUE(stranger.SendTo(k.to, k.packet));
    bytes = stranger.Receive(k.answered ? 2000 : 300);
    if (k.answered) {
      ASSERT_TRUE(ParseSessionReply(bytes.data(), uint32_t(bytes.size()), &reply));
      EXPECT_EQ(reply.bResult, 15);
    } else {
      EXPECT_TRUE(bytes.empty());
    }
    bool logged = k.line.empty();
    for (const CapturedLog& r : log.records()) logged = logged || r.text.compare(0, k.line.size(), k.line) == 0;
    EXPECT_TRUE(logged) << k.line;
    EXPECT_EQ(InfoOf(server.Manager(), sid).state, uint32_t(SESSION_STATE_CREATED));
    EXPECT_EQ(InfoOf(ClientManager(), c).state, uint32_t(SESSION_STATE_CREATED));
  }

  // A reconnect from a new port that names the session rightly: answered with the
  // session's id, and the peer's next datagram there completes the switch.
  RawUdpPeer second;
  ASSERT_TRUE(second.SendTo(port, ReconnectPacket(sid, kApp, 500, SESSION_TYPE_DATAGRAM, SESSION_SECURITY_NONE, 0)));
  bytes = ReceiveType(second, SESSION_PACKET_REPLY, &from);
  ASSERT_TRUE(ParseSessionReply(bytes.data(), uint32_t(bytes.size()), &reply));
  EXPECT_EQ(reply.bResult, 0);
  EXPECT_EQ(reply.wDstSessionID, 500);
  EXPECT_EQ(reply.wSrcSessionID, sid);
  // Told at once, not at the session's next timer.
  ASSERT_TRUE(server.WaitUntil([&] { return server.HasCode(sid, SESSION_EVENT_RECONNECTING); }, 2000));
  EXPECT_EQ(InfoOf(server.Manager(), sid).state, uint32_t(SESSION_STATE_WAITRECONNECT));
  ASSERT_TRUE(second.SendTo(port, DataPacket(sid, BytesOf("m1"))));
  ASSERT_TRUE(server.WaitUntil([&] { return server.ReceivedBy(sid).size() == 2; }, 5000));
  EXPECT_EQ(server.ReceivedBy(sid)[1], BytesOf("m1"));
  EXPECT_EQ(server.CodesOf(sid), (std::vector<uint32_t>{SESSION_EVENT_ACCEPTED, SESSION_EVENT_DATA,
                                                             SESSION_EVENT_RECONNECTING, SESSION_EVENT_RECONNECTED,
                                                             SESSION_EVENT_DATA}));
  EXPECT_EQ(InfoOf(server.Manager(), sid).remotePort, second.Port());

  // Without a reconnect, a datagram from a new port moves an accepted session there...
  RawUdpPeer third;
  LogCapture log;
  ASSERT_TRUE(third.SendTo(port, DataPacket(sid, BytesOf("m2"))));
  ASSERT_TRUE(server.WaitUntil([&] { return server.ReceivedBy(sid).size() == 3; }, 5000));
  EXPECT_EQ(InfoOf(server.Manager(), sid).remotePort, third.Port());
  EXPECT_TRUE(log.Contains("Session Remote Addr Changed,sessionid = " + std::to_string(sid) +
                           ",Old IP = 127.0.0.1,Port = " + std::to_string(second.Port()) +
                           ",New IP = 127.0.0.1,Port = " + std::to_string(third.Port()) + ".\n"));
  ASSERT_EQ(server.Send(sid, BytesOf("back")), S_OK);
  bytes = ReceiveType(third, SESSION_PACKET_DATA, &from);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + std::min<size_t>(bytes.size(), kSessionHeadLen), bytes.end()),
            BytesOf("back"));
  // ...while a connecting-side session keeps its server.
  ASSERT_TRUE(stranger.SendTo(clientInfo.localPort, DataPacket(c, BytesOf("x"))));
  const std::string moved = "Session Remote Addr Changed,sessionid = " + std::to_string(c) +
                            ",Old IP = 127.0.0.1,Port = " + std::to_string(port) +
                            ",New IP = 127.0.0.1,Port = " + std::to_string(stranger.Port()) + ".\n";
  for (int i = 0; i < 200 && !log.Contains(moved); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(log.Contains(moved)) << moved;
  EXPECT_EQ(InfoOf(ClientManager(), c).remotePort, port);
  ClientManager()->CloseSession(c);
  server.Manager()->CloseSession(sid);
}

// The connecting side against a hand-driven UDP server that stops answering: the
// reconnector sends the reconnect packet (from the session's shared socket, or from a
// new one) until the server answers.
TEST(SessionUdpReconnectTest, TheReconnectorsAnswerDecidesAtOnce) {
  struct Case {
    const char* name;
    bool shared;
    uint8_t result;
  };
  const Case cases[] = {{"own socket, accepted", false, 0},
                        {"shared socket, accepted", true, 0},
                        {"shared socket, refused", true, 15},
                        {"own socket, refused", false, 15}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RawUdpPeer peer;
    ClientRecorder client;
    const WBASE_NOTIFY notify = client.Notify();
    const std::string addr = "UDP:127.0.0.1:" + std::to_string(peer.Port()) + ";";
    int32_t listenId = 0;
    uint16_t listenPort = 0;
    if (k.shared) {
      std::mt19937 random(std::random_device{}());
      for (int i = 0; i < 50 && listenId <= 0; ++i) {
        listenPort = uint16_t(20000 + random() % 40000);
        listenId = ClientManager()->AddUdpListen2(inet_addr("127.0.0.1"), listenPort, 0);
      }
      ASSERT_GT(listenId, 0);
    }
    const uint16_t id = k.shared ? ClientManager()->CreateSession2(addr.c_str(), SESSION_TYPE_DATAGRAM, 9, &notify,
                                                                   listenId)
                                 : ClientManager()->CreateSession(addr.c_str(), SESSION_TYPE_DATAGRAM, 9, &notify);
    ASSERT_NE(id, 0);
    uint16_t requestPort = 0;
    std::vector<uint8_t> request = ReceiveType(peer, SESSION_PACKET_REQUEST, &requestPort);
    ASSERT_FALSE(request.empty());
    if (k.shared) {
      EXPECT_EQ(requestPort, listenPort);
    }
    ASSERT_TRUE(peer.SendTo(requestPort, sessiontest::ReplyPacket(id, 777, 0, SESSION_SECURITY_NONE)));
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));

    // The server falls silent: the heartbeat time-out starts the reconnector.
    ASSERT_GE(MoveClockUntil([&] { return client.Has(id, SESSION_EVENT_RECONNECTING); }, 20000), 0);
    uint16_t reconnectPort = 0;
    std::vector<uint8_t> bytes = ReceiveType(peer, SESSION_PACKET_RECONNECT, &reconnectPort);
    SessionReconnectView reconnect{};
    ASSERT_TRUE(ParseSessionReconnect(bytes.data(), uint32_t(bytes.size()), &reconnect));
    EXPECT_EQ(reconnect.wDstSessionID, 777);
    EXPECT_EQ(reconnect.wSrcSessionID, id);
    EXPECT_EQ(reconnect.wDstApplicationID, 9);
    EXPECT_EQ(reconnect.bSessionType, SESSION_TYPE_DATAGRAM);
    if (k.shared) {
      EXPECT_EQ(reconnectPort, listenPort);
    } else {
      EXPECT_NE(reconnectPort, requestPort);
    }
    std::vector<uint8_t> answer(kSessionReplyLen);
    EncodeSessionReply(answer.data(), id, 777, k.result, SESSION_SECURITY_NONE, 0);
    ASSERT_TRUE(peer.SendTo(reconnectPort, answer));
    if (k.result != 0) {
      // Refused: closed without another attempt or pause.
      ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CLOSED, 3000));
      EXPECT_EQ(Markers(client.Codes(id)),
                (std::vector<uint32_t>{SESSION_EVENT_CREATED, SESSION_EVENT_RECONNECTING, SESSION_EVENT_CLOSED}));
    } else {
      ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_RECONNECTED, 3000));
      // A late reply while connected changes nothing; data flows on the new path.
      EncodeSessionReply(answer.data(), id, 777, 15, SESSION_SECURITY_NONE, 0);
      ASSERT_TRUE(peer.SendTo(reconnectPort, answer));
      ASSERT_TRUE(peer.SendTo(reconnectPort, DataPacket(id, BytesOf("hello"))));
      ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_DATA));
      EXPECT_EQ(client.Events(id).back().data, BytesOf("hello"));
      EXPECT_EQ(InfoOf(ClientManager(), id).state, uint32_t(SESSION_STATE_CREATED));
      const std::vector<uint8_t> out = BytesOf("after");
      ASSERT_EQ(ClientManager()->SendData(id, out.data(), uint32_t(out.size())), S_OK);
      uint16_t dataPort = 0;
      bytes = ReceiveType(peer, SESSION_PACKET_DATA, &dataPort);
      EXPECT_EQ(dataPort, reconnectPort);
      EXPECT_EQ(Markers(client.Codes(id)), (std::vector<uint32_t>{SESSION_EVENT_CREATED, SESSION_EVENT_RECONNECTING,
                                                                  SESSION_EVENT_RECONNECTED}));
    }
    ClientManager()->CloseSession(id);
    if (k.shared) ClientManager()->RemoveUdpListen(listenId);
  }
}

}  // namespace
