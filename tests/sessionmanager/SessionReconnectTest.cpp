// Sessions that lose their TCP connection: the connecting side reconnects to its server
// (through a socat relay the test kills and restarts, or against a hand-driven peer),
// the accepting side takes the peer's new connection after checking its reconnect, and
// a reliable session then writes again exactly what the peer lacks. Long waits (5 s
// pauses, 45 s limits, the accepting side's reconnect wait) run on a moved clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/sessionmanager/GlobalConfig.h"
#include "gantrel/sessionmanager/Session.h"
#include "gantrel/sessionmanager/SessionEventQueue.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/AcceptedSession.h"
#include "tests/sessionmanager/ClockSteps.h"
#include "tests/sessionmanager/LogCapture.h"
#include "tests/sessionmanager/SessionFakes.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempDir.h"

namespace {

using sessiontest::BytesOf;
using sessiontest::ClientManager;
using sessiontest::ClientRecorder;
using sessiontest::Framework;
using sessiontest::MoveClockUntil;
using sessiontest::RawTcpClient;
using sessiontest::RawTcpPeer;
using sessiontest::ReconnectPacket;
using sessiontest::ReliableDataPacket;
using sessiontest::ReplyPacket;
using sessiontest::RequestPacket;
using testsupport::ChildProcess;
using testsupport::FakeServer;
using testsupport::FakeServerAction;
using testsupport::FakeServerEvent;
using testsupport::FakeServerReceived;

constexpr uint16_t kReconnectApp = 31;

uint32_t StateOf(ISessionManager2* manager, uint16_t id) {
  SESSION_INFO info{};
  return manager->GetSessionInfo(id, &info) == S_OK ? info.state : 0xFFFFFFFFu;
}

// socat relaying 127.0.0.1:port to 127.0.0.1:target, once it listens.
std::unique_ptr<ChildProcess> StartRelay(uint16_t port, uint16_t target, const std::string& output) {
  auto relay = std::make_unique<ChildProcess>(
      std::vector<std::string>{"socat", "-d", "-d",
                               "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                               "TCP:127.0.0.1:" + std::to_string(target)},
      output);
  if (!relay->Started() || !testsupport::WaitForFileText(output, "listening on", 5000)) return nullptr;
  return relay;
}

// Message i of a numbered stream: its number in the first two bytes.
std::vector<uint8_t> Numbered(uint32_t i) {
  std::vector<uint8_t> m(48, uint8_t(i * 7));
  m[0] = uint8_t(i >> 8);
  m[1] = uint8_t(i);
  return m;
}

std::vector<uint32_t> Numbers(const std::vector<std::vector<uint8_t>>& messages) {
  std::vector<uint32_t> out;
  for (const auto& m : messages) out.push_back(m.size() == 48 ? (uint32_t(m[0]) << 8 | m[1]) : 0xFFFFFFFFu);
  return out;
}

TEST(SessionReconnectTest, AReliableStreamThroughARestartedRelayArrivesOnceAndInOrderBothWays) {
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kReconnectApp, SESSION_SECURITY_AES_ECB));
  const uint16_t serverPort = server.ListenTcp();
  ASSERT_NE(serverPort, 0);
  server.AddRule({{}, {FakeServerAction::Echo()}});
  testsupport::TempDir dir;
  const uint16_t relayPort = sessiontest::FreePort();
  std::unique_ptr<ChildProcess> relay = StartRelay(relayPort, serverPort, dir / "relay-1");
  ASSERT_TRUE(relay) << testsupport::ReadFile(dir / "relay-1");

  ClientRecorder client;
  const WBASE_NOTIFY notify = client.Notify();
  const std::string link = "TCP:127.0.0.1:" + std::to_string(relayPort) + ";";
  const uint16_t id = ClientManager()->CreateSession(link.c_str(), SESSION_TYPE_RELIABLE, kReconnectApp, &notify);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));

  constexpr uint32_t kCount = 600;
  auto send = [&](uint32_t i) {
    const std::vector<uint8_t> m = Numbered(i);
    HRESULT hr;
    while ((hr = ClientManager()->SendData(id, m.data(), uint32_t(m.size()))) == E_PENDING)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return hr;
  };
  for (uint32_t i = 0; i < kCount / 2; ++i) ASSERT_EQ(send(i), S_OK) << i;
  // Cut mid-stream: whatever the relay still held is lost with it.
  relay.reset();
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_RECONNECTING));
  // Sent while reconnecting: queued for the new connection.
  for (uint32_t i = kCount / 2; i < kCount; ++i) ASSERT_EQ(send(i), S_OK) << i;
  relay = StartRelay(relayPort, serverPort, dir / "relay-2");
  ASSERT_TRUE(relay) << testsupport::ReadFile(dir / "relay-2");
  // An attempt made while the relay was down waits out its pause on the moved clock.
  EXPECT_GE(MoveClockUntil([&] { return client.Has(id, SESSION_EVENT_RECONNECTED); }, 20000), 0);

  ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, kCount, 10000));
  uint16_t sid = 0;
  for (const FakeServerEvent& e : server.Events())
    if (e.code == SESSION_EVENT_ACCEPTED) sid = e.sessionId;
  ASSERT_TRUE(server.WaitUntil([&] { return server.ReceivedBy(sid).size() >= kCount; }, 10000));
  std::vector<uint32_t> expected(kCount);
  for (uint32_t i = 0; i < kCount; ++i) expected[i] = i;
  EXPECT_EQ(Numbers(server.ReceivedBy(sid)), expected);
  std::vector<std::vector<uint8_t>> echoed;
  std::vector<uint32_t> markers;
  for (const sessiontest::RecordedEvent& e : client.Events(id)) {
    if (e.code == SESSION_EVENT_DATA)
      echoed.push_back(e.data);
    else if (e.code != SESSION_EVENT_SENDREADY)
      markers.push_back(e.code);
  }
  EXPECT_EQ(Numbers(echoed), expected);
  EXPECT_EQ(markers, (std::vector<uint32_t>{SESSION_EVENT_CREATED, SESSION_EVENT_RECONNECTING,
                                            SESSION_EVENT_RECONNECTED}));
  // The server side went through the same.
  const std::vector<uint32_t> serverCodes = server.CodesOf(sid);
  EXPECT_EQ(std::count(serverCodes.begin(), serverCodes.end(), SESSION_EVENT_RECONNECTING), 1);
  EXPECT_EQ(std::count(serverCodes.begin(), serverCodes.end(), SESSION_EVENT_RECONNECTED), 1);
  ClientManager()->CloseSession(id);
}

// A hand-driven server: the session sends ten packets that are never acknowledged, the
// connection drops, and the reconnect reply (cut as TCP may cut it) reports the last
// number received.
TEST(SessionReconnectTest, AfterAReconnectOnlyWhatThePeerLacksIsWrittenAgainOldestFirst) {
  enum class Cut { kWhole, kSplitInTwo, kWithData };
  struct Case {
    Cut cut;
    uint16_t peerLastRecv;
    std::vector<uint16_t> resent;
  };
  const Case cases[] = {
      {Cut::kSplitInTwo, 5, {6, 7, 8, 9}},
      {Cut::kWithData, 0xFFFF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {Cut::kWhole, 9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.cut));
    RawTcpPeer peer;
    ClientRecorder client;
    const WBASE_NOTIFY notify = client.Notify();
    const uint16_t id = ClientManager()->CreateSession(peer.AddrLink().c_str(), SESSION_TYPE_RELIABLE, 9, &notify);
    ASSERT_NE(id, 0);
    uint16_t src = 0;
    ASSERT_TRUE(peer.AcceptRequest(&src));
    ASSERT_TRUE(peer.Write(ReplyPacket(src, 777, 0, SESSION_SECURITY_NONE)));
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
    for (uint8_t i = 0; i < 10; ++i) ASSERT_EQ(ClientManager()->SendData(id, &i, 1), S_OK);
    std::vector<uint8_t> packet;
    for (uint16_t i = 0; i < 10; ++i) {
      ASSERT_TRUE(peer.ReadPacket(&packet));
      ASSERT_EQ(packet.size(), kSessionReliableHeadLen + 1);
      EXPECT_EQ(ReadBe16(packet.data() + kSessionHeadLen), i);
    }

    SessionReconnectView reconnect{};
    ASSERT_TRUE(peer.AcceptReconnect(&reconnect));
    EXPECT_EQ(reconnect.wDstSessionID, 777);
    EXPECT_EQ(reconnect.wSrcSessionID, id);
    EXPECT_EQ(reconnect.wDstApplicationID, 9);
    EXPECT_EQ(reconnect.bSessionType, SESSION_TYPE_RELIABLE);
    EXPECT_EQ(reconnect.bSecurityType, SESSION_SECURITY_NONE);
    EXPECT_EQ(reconnect.wLastRecvSeq, 0xFFFF);  // nothing received yet
    std::vector<uint8_t> reply(kSessionReplyLen);
    EncodeSessionReply(reply.data(), id, 777, 0, SESSION_SECURITY_NONE, c.peerLastRecv);
    switch (c.cut) {
      case Cut::kWhole:
        ASSERT_TRUE(peer.Write(reply));
        break;
      case Cut::kSplitInTwo:
        ASSERT_TRUE(peer.Write({reply.begin(), reply.begin() + 4}));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(peer.Write({reply.begin() + 4, reply.end()}));
        break;
      case Cut::kWithData: {
        std::vector<uint8_t> both = reply;
        const std::vector<uint8_t> data = ReliableDataPacket(id, 0, BytesOf("late"));
        both.insert(both.end(), data.begin(), data.end());
        ASSERT_TRUE(peer.Write(both));
        break;
      }
    }
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_RECONNECTED));
    std::vector<uint16_t> resent;
    while (peer.ReadPacket(&packet, 300)) {
      if ((packet[4] >> 4) == SESSION_PACKET_DATA) resent.push_back(ReadBe16(packet.data() + kSessionHeadLen));
    }
    EXPECT_EQ(resent, c.resent);
    if (c.cut == Cut::kWithData) {
      ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_DATA));
      EXPECT_EQ(client.Events(id).back().data, BytesOf("late"));
    }
    ClientManager()->CloseSession(id);
  }
}

// An acknowledgement releases packets only when it is 8 bytes long with kind 1: a
// malformed one releases nothing, so after a reconnect in which the peer reports that it
// received nothing, every packet is written again.
TEST(SessionReconnectTest, OnlyAWellFormedAcknowledgementReleasesPackets) {
  // To the session `dst` (filled in below), size and kind as given.
  const auto ack = [](uint32_t size, uint8_t kind) {
    std::vector<uint8_t> packet(size);
    EncodeSessionHead(packet.data(), uint16_t(size), 0, kSessionProtocolVersion, SESSION_PACKET_ACK);
    packet[5] = kind;
    if (size >= 8) WriteBe16(packet.data() + 6, 4);  // "received up to 4"
    return packet;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> ack;
    std::vector<uint16_t> resent;
  };
  const Case cases[] = {
      {"longer than 8", ack(9, 1), {0, 1, 2, 3, 4, 5}},
      {"kind 0", ack(8, 0), {0, 1, 2, 3, 4, 5}},
      {"kind 2", ack(8, 2), {0, 1, 2, 3, 4, 5}},
      {"well formed", ack(8, 1), {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawTcpPeer peer;
    ClientRecorder client;
    const WBASE_NOTIFY notify = client.Notify();
    const uint16_t id = ClientManager()->CreateSession(peer.AddrLink().c_str(), SESSION_TYPE_RELIABLE, 9, &notify);
    ASSERT_NE(id, 0);
    uint16_t src = 0;
    ASSERT_TRUE(peer.AcceptRequest(&src));
    ASSERT_TRUE(peer.Write(ReplyPacket(src, 777, 0, SESSION_SECURITY_NONE)));
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
    for (uint8_t i = 0; i < 6; ++i) ASSERT_EQ(ClientManager()->SendData(id, &i, 1), S_OK);
    std::vector<uint8_t> packet;
    for (uint16_t i = 0; i < 6; ++i) ASSERT_TRUE(peer.ReadPacket(&packet));
    // The acknowledgement, then the connection drops: the session reads the one before
    // it sees the other.
    std::vector<uint8_t> toSession = c.ack;
    WriteBe16(toSession.data() + 2, id);
    ASSERT_TRUE(peer.Write(toSession));

    SessionReconnectView reconnect{};
    ASSERT_TRUE(peer.AcceptReconnect(&reconnect));
    std::vector<uint8_t> reply(kSessionReplyLen);
    EncodeSessionReply(reply.data(), id, 777, 0, SESSION_SECURITY_NONE, 0xFFFF);  // nothing received
    ASSERT_TRUE(peer.Write(reply));
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_RECONNECTED));
    std::vector<uint16_t> resent;
    while (peer.ReadPacket(&packet, 300)) {
      if ((packet[4] >> 4) == SESSION_PACKET_DATA) resent.push_back(ReadBe16(packet.data() + kSessionHeadLen));
    }
    EXPECT_EQ(resent, c.resent);
    ClientManager()->CloseSession(id);
  }
}

// A session pair inside the fake server's manager: `connecting` made it, `accepted` is
// its peer. Reconnects from a raw connection name one of them wrongly.
TEST(SessionReconnectTest, AReconnectNamingTheWrongSessionIsRefusedAndChangesNothing) {
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kReconnectApp, SESSION_SECURITY_NONE));
  const uint16_t port = server.ListenTcp();
  ASSERT_NE(port, 0);
  ClientRecorder owner(server.Manager());
  const WBASE_NOTIFY notify = owner.Notify();
  const uint16_t c = server.Manager()->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_RELIABLE, kReconnectApp, &notify);
  ASSERT_NE(c, 0);
  ASSERT_TRUE(owner.WaitForCode(c, SESSION_EVENT_CREATED));
  uint16_t a = 0;
  ASSERT_TRUE(server.WaitUntil(
      [&] {
        for (const FakeServerEvent& e : server.Events())
          if (e.code == SESSION_EVENT_ACCEPTED) a = e.sessionId;
        return a != 0;
      },
      5000));
  const std::string ids = "sessionid = " + std::to_string(a) + ",dst sessionid = " + std::to_string(c);
  const uint16_t stranger = uint16_t(c + 1000);
  struct Case {
    const char* name;
    uint16_t dst, src;
    uint8_t type, security;
    uint16_t replyTo;
    std::string line;
  };
  const Case cases[] = {
      {"not accepted", c, a, SESSION_TYPE_RELIABLE, SESSION_SECURITY_NONE, a,
       "Session is not accepted,so reject reconnect request,sessionid = " + std::to_string(c) +
           ",dst sessionid = " + std::to_string(a) + ".\n"},
      {"session type", a, c, SESSION_TYPE_DATAGRAM, SESSION_SECURITY_NONE, c,
       "Session reject reconnect request,invalid session type " + ids +
           ",\t\t\t\t sessiontype = 0,request sessiontype = 1.\n"},
      {"security type", a, c, SESSION_TYPE_RELIABLE, SESSION_SECURITY_XOR, c,
       "Session reject reconnect request,invalid security type " + ids +
           ",\t\t\t\t securitytype = 0,request securitytype = 1.\n"},
      {"source id", a, stranger, SESSION_TYPE_RELIABLE, SESSION_SECURITY_NONE, c,
       "Session reject reconnect request,invalid src sessionid," + ids + ",\t\t\t\t request src sessionid = " +
           std::to_string(stranger) + ".\n"},
      {"unknown session", 60000, c, SESSION_TYPE_RELIABLE, SESSION_SECURITY_NONE, c,
       "OnTcpRecvComplete,invalid session rereq,src sessionid = " + std::to_string(c) + ",dst sessionid = 60000,"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LogCapture log;
    RawTcpClient raw;
    ASSERT_TRUE(raw.Connect(port));
    ASSERT_TRUE(raw.Write(ReconnectPacket(k.dst, kReconnectApp, k.src, k.type, k.security, 0)));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(raw.ReadPacket(&bytes));
    SessionReplyView reply{};
    ASSERT_TRUE(ParseSessionReply(bytes.data(), uint32_t(bytes.size()), &reply));
    EXPECT_EQ(reply.bResult, 15);
    EXPECT_EQ(reply.wDstSessionID, k.replyTo);
    // The refused connection belongs to nobody: it is closed, whichever session it named.
    EXPECT_TRUE(raw.WaitClosed());
    // The manager logs an unknown session after answering and closing.
    for (int i = 0; i < 200 && !log.HasPrefix(k.line); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(log.HasPrefix(k.line)) << k.line;
    EXPECT_EQ(StateOf(server.Manager(), a), uint32_t(SESSION_STATE_CREATED));
    EXPECT_EQ(StateOf(server.Manager(), c), uint32_t(SESSION_STATE_CREATED));
  }
  // Neither side lost its connection: data still flows.
  const std::vector<uint8_t> hello = BytesOf("still here");
  ASSERT_EQ(server.Manager()->SendData(c, hello.data(), uint32_t(hello.size())), S_OK);
  ASSERT_TRUE(server.WaitUntil([&] { return server.ReceivedBy(a).size() == 1; }, 5000));
  EXPECT_EQ(server.ReceivedBy(a)[0], hello);
  const std::vector<uint32_t> codes = server.CodesOf(a);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), SESSION_EVENT_RECONNECTING), 0);
  EXPECT_FALSE(owner.Has(c, SESSION_EVENT_RECONNECTING));
  server.Manager()->CloseSession(c);
}

// The checks that no peer can reach through the manager (it routes by destination id,
// and takes only whole reconnects from a stream): a session handed the packet directly.
TEST(SessionReconnectTest, TheSessionRefusesAnotherDestinationAndDropsAShortReconnect) {
  AcceptedSession accepted;
  ASSERT_TRUE(accepted.Start());
  RecordingSender& network = accepted.network;
  CWSession& session = accepted.session;

  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
    bool answered;
    std::string line;
  };
  std::vector<uint8_t> shortOne = ReconnectPacket(40, 9, 70, SESSION_TYPE_RELIABLE, SESSION_SECURITY_NONE, 0);
  shortOne.resize(9);
  WriteBe16(shortOne.data(), 9);
  const Case cases[] = {
      {"other destination", ReconnectPacket(41, 9, 70, SESSION_TYPE_RELIABLE, SESSION_SECURITY_NONE, 0), true,
       "Session reject reconnect request,invalid sessionid,sessionid = 40,dst sessionid = 70,\t\t\t\t request "
       "sessionid = 41.\n"},
      {"shorter than its fixed part", shortOne, false,
       "Drop short reconnect packet,sessionid = 40,sock = 6,datalen = 9.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    network.sent.clear();
    // Exactly the packet's bytes on the heap, so a read past them is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[c.packet.size()]);
    std::copy(c.packet.begin(), c.packet.end(), bytes.get());
    WNET_EVENT event = TcpData(6, bytes.get(), uint32_t(c.packet.size()));
    uint8_t freeFlag = 0;
    session.OnTcpRecvComplete(6, &event, &freeFlag);
    EXPECT_EQ(freeFlag, 1);
    EXPECT_TRUE(log.Contains(c.line)) << c.line;
    if (c.answered) {
      ASSERT_EQ(network.sent.size(), 1u);
      SessionReplyView reply{};
      ASSERT_TRUE(ParseSessionReply(network.sent[0].bytes.data(), uint32_t(network.sent[0].bytes.size()), &reply));
      EXPECT_EQ(reply.bResult, 15);
      EXPECT_EQ(network.sent[0].sock, 6u);
    } else {
      EXPECT_TRUE(network.sent.empty());
    }
    SESSION_INFO info{};
    ASSERT_EQ(session.GetSessionInfo(&info), S_OK);
    EXPECT_EQ(info.state, uint32_t(SESSION_STATE_CREATED));
    EXPECT_EQ(accepted.queue.GetCount(), 0u);
  }
  session.Reset();
}

TEST(SessionReconnectTest, AReconnectLimitThatRunsOutClosesTheSession) {
  enum class Server { kRefusing, kSilent };
  struct Case {
    Server server;
    int64_t closedAtMs;  // 4 attempts per series within 45 s
  };
  // Refused at once: an attempt every 5 s until the limit. Silent: 11.25 s attempts and
  // 5 s pauses, the limit seen only after the third attempt.
  const Case cases[] = {{Server::kRefusing, 45000}, {Server::kSilent, 48750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.server));
    auto peer = std::make_unique<RawTcpPeer>();
    ClientRecorder client;
    const WBASE_NOTIFY notify = client.Notify();
    const uint16_t id = ClientManager()->CreateSession(peer->AddrLink().c_str(), SESSION_TYPE_RELIABLE, 9, &notify);
    ASSERT_NE(id, 0);
    uint16_t src = 0;
    ASSERT_TRUE(peer->AcceptRequest(&src));
    ASSERT_TRUE(peer->Write(ReplyPacket(src, 777, 0, SESSION_SECURITY_NONE)));
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
    // The least time-out: a 45 s reconnect limit for a reliable session.
    ASSERT_EQ(ClientManager()->SetSessionTimeout(id, 15000), S_OK);
    LogCapture log;
    if (c.server == Server::kRefusing)
      peer.reset();
    else
      peer->Drop();  // still listening, never answering
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_RECONNECTING));
    const int64_t moved = MoveClockUntil([&] { return client.Has(id, SESSION_EVENT_CLOSED); }, 60000, 500);
    // Never before the limit. A reconnect thread that runs behind the moved clock ends
    // its attempts late and may see the limit before its last pause, so the schedule
    // above is the latest time, not the earliest.
    EXPECT_GE(moved, 45000 - 200);
    EXPECT_LE(moved, c.closedAtMs + 5000);
    EXPECT_TRUE(log.Contains("Reconnect server failed,sessionid = " + std::to_string(id) +
                             ",dst sessionid = 777,result = -2.\n"));
    EXPECT_EQ(StateOf(ClientManager(), id), uint32_t(SESSION_STATE_CLOSED));
    ClientManager()->CloseSession(id);
  }
}

// Opens a session of `type` on the fake server from a raw connection and sends it `count`
// data packets; the server's session id.
uint16_t OpenRawSession(FakeServer& server, RawTcpClient& raw, uint16_t port, uint8_t type, uint16_t count) {
  if (!raw.Connect(port) || !raw.Write(RequestPacket(kReconnectApp, 500, type))) return 0;
  std::vector<uint8_t> bytes;
  SessionReplyView reply{};
  if (!raw.ReadPacket(&bytes) || !ParseSessionReply(bytes.data(), uint32_t(bytes.size()), &reply) || reply.bResult)
    return 0;
  const uint16_t sid = reply.wSrcSessionID;
  for (uint16_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> payload = BytesOf("m" + std::to_string(i));
    raw.Write(type == SESSION_TYPE_RELIABLE ? ReliableDataPacket(sid, i, payload)
                                             : sessiontest::DataPacket(sid, payload));
  }
  return server.WaitUntil([&] { return server.ReceivedBy(sid).size() == count; }, 5000) ? sid : 0;
}

// The peer's first read on its new path: data, or (as a reliable peer resends) an
// acknowledgement followed by data in the same read.
TEST(SessionReconnectTest, AnAcceptedSessionTakesThePeersNewConnectionAfterItsReconnect) {
  struct Case {
    const char* name;
    bool ackFirst;
  };
  for (const Case& c : {Case{"data", false}, Case{"acknowledgement and data", true}}) {
    SCOPED_TRACE(c.name);
    FakeServer server(Framework());
    ASSERT_TRUE(server.AddApplication(kReconnectApp, SESSION_SECURITY_NONE));
    const uint16_t port = server.ListenTcp();
    RawTcpClient first;
    const uint16_t sid = OpenRawSession(server, first, port, SESSION_TYPE_RELIABLE, 2);
    ASSERT_NE(sid, 0);

    RawTcpClient second;
    ASSERT_TRUE(second.Connect(port));
    ASSERT_TRUE(second.Write(ReconnectPacket(sid, kReconnectApp, 500, SESSION_TYPE_RELIABLE, SESSION_SECURITY_NONE, 0xFFFF)));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(second.ReadPacket(&bytes));
    SessionReplyView reply{};
    ASSERT_TRUE(ParseSessionReply(bytes.data(), uint32_t(bytes.size()), &reply));
    EXPECT_EQ(reply.bResult, 0);
    EXPECT_EQ(reply.wDstSessionID, 500);
    EXPECT_EQ(reply.wSrcSessionID, sid);
    EXPECT_EQ(reply.wLastRecvSeq, 1);  // the last of the two data packets
    // The old connection is given up and the session waits for the new path.
    EXPECT_TRUE(first.WaitClosed());
    ASSERT_TRUE(server.WaitUntil(
        [&] { return server.CodesOf(sid).back() == uint32_t(SESSION_EVENT_RECONNECTING); }, 5000));
    EXPECT_EQ(StateOf(server.Manager(), sid), uint32_t(SESSION_STATE_WAITRECONNECT));

    std::vector<uint8_t> next;
    if (c.ackFirst) {
      next.resize(kSessionAckLen);
      EncodeSessionAck(next.data(), sid, kSessionProtocolVersion, 0xFFFF);
    }
    const std::vector<uint8_t> data = ReliableDataPacket(sid, 2, BytesOf("m2"));
    next.insert(next.end(), data.begin(), data.end());
    ASSERT_TRUE(second.Write(next));
    ASSERT_TRUE(server.WaitUntil([&] { return server.ReceivedBy(sid).size() == 3; }, 5000));
    EXPECT_EQ(server.ReceivedBy(sid)[2], BytesOf("m2"));
    EXPECT_EQ(server.CodesOf(sid), (std::vector<uint32_t>{SESSION_EVENT_ACCEPTED, SESSION_EVENT_DATA,
                                                               SESSION_EVENT_DATA, SESSION_EVENT_RECONNECTING,
                                                               SESSION_EVENT_RECONNECTED, SESSION_EVENT_DATA}));
    EXPECT_EQ(StateOf(server.Manager(), sid), uint32_t(SESSION_STATE_CREATED));
    server.Manager()->CloseSession(sid);
  }
}

TEST(SessionReconnectTest, AnAcceptedSessionWhosePeerNeverComesBackClosesAfterTheReconnectWait) {
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kReconnectApp, SESSION_SECURITY_NONE));
  const uint16_t port = server.ListenTcp();
  auto raw = std::make_unique<RawTcpClient>();
  const uint16_t sid = OpenRawSession(server, *raw, port, SESSION_TYPE_DATAGRAM, 1);
  ASSERT_NE(sid, 0);
  // A datagram session of version 3 waits a third of its time-out, at least 10 s.
  ASSERT_EQ(server.Manager()->SetSessionTimeout(sid, 15000), S_OK);
  LogCapture log;
  raw.reset();
  ASSERT_TRUE(server.WaitUntil(
      [&] { return server.CodesOf(sid).back() == uint32_t(SESSION_EVENT_RECONNECTING); }, 5000));
  auto closed = [&] { return server.CodesOf(sid).back() == uint32_t(SESSION_EVENT_CLOSED); };
  const int64_t moved = MoveClockUntil(closed, 30000);
  // Seen by the 5 s housekeeping tick.
  EXPECT_GE(moved, 9900);
  EXPECT_LE(moved, 15500);
  EXPECT_TRUE(log.Contains("Session disconnect timeout,so close session,sessionid = " + std::to_string(sid) + ".\n"));
  server.Manager()->CloseSession(sid);
}

}  // namespace
