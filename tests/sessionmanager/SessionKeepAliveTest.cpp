// Keep-alive of TCP sessions with a moved clock: a frozen peer (sessiontool stopped with
// SIGSTOP) is declared lost by the heartbeat time-out, a live one keeps its session
// across a long idle time, and an accepted session that never receives data ends after
// its session time-out. A reliable session carries many messages through a small send
// window.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <vector>
#include <string>
#include <thread>

#include "base/WClock.h"
#include "gantrel/sessionmanager/Session.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/clock.h"
#include "tests/sessionmanager/ClockSteps.h"
#include "tests/sessionmanager/LogCapture.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempDir.h"

namespace {

using sessiontest::ClientManager;
using sessiontest::ClientRecorder;
using sessiontest::Framework;
using sessiontest::MoveClockUntil;
using testsupport::FakeServer;
using testsupport::FakeServerAction;
using testsupport::FakeServerEvent;

constexpr uint16_t kKeepAliveApp = 12;

TEST(SessionKeepAliveTest, AStoppedPeerIsDeclaredLostByTheHeartbeatTimeout) {
  ASSERT_NE(ClientManager(), nullptr);
  testsupport::TempDir dir;
  const std::string serverOut = dir / "server";
  testsupport::ChildProcess server({SESSIONTOOL_PATH, "server", "--port", "0", "--app",
                                    std::to_string(kKeepAliveApp), "--sec", "0", "--transport", "tcp"},
                                   serverOut);
  const uint16_t port = testsupport::WaitForListeningPort(serverOut, 30000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(serverOut);

  LogCapture log;
  ClientRecorder client;
  const WBASE_NOTIFY notify = client.Notify();
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  const uint16_t id = ClientManager()->CreateSession(link.c_str(), SESSION_TYPE_DATAGRAM, kKeepAliveApp, &notify);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  // The echo shows the peer alive just before it freezes.
  const uint8_t hello[] = {'h', 'i'};
  ASSERT_EQ(ClientManager()->SendData(id, hello, sizeof hello), S_OK);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_DATA));

  ASSERT_TRUE(server.Signal(SIGSTOP));
  const int64_t moved = MoveClockUntil([&] { return client.Has(id, SESSION_EVENT_RECONNECTING); }, 25000);
  // Lost at the first reply-timer expiry more than 15 s after the last sign of life;
  // the session then tries to reconnect.
  EXPECT_GE(moved, 14900);
  EXPECT_LE(moved, 17500);
  EXPECT_TRUE(log.Contains("Heartbeat timeout, so disconnect session[" + std::to_string(id) + "].\n"));
  SESSION_INFO info{};
  ASSERT_EQ(ClientManager()->GetSessionInfo(id, &info), S_OK);
  EXPECT_EQ(info.state, uint32_t(SESSION_STATE_RECONNECTING));
  server.Signal(SIGCONT);
  ClientManager()->CloseSession(id);
}

class SessionIdleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ClientManager(), nullptr);
    ASSERT_TRUE(server.IsStarted());
    server.AddApplication(kKeepAliveApp, SESSION_SECURITY_NONE);
    ASSERT_NE(server.ListenTcp(), 0);
  }
  uint16_t ServerSide() {
    for (const FakeServerEvent& e : server.Events())
      if (e.code == SESSION_EVENT_ACCEPTED) return e.sessionId;
    return 0;
  }
  bool ServerClosed(uint16_t sid) {
    for (const FakeServerEvent& e : server.Events())
      if (e.sessionId == sid && e.code == SESSION_EVENT_CLOSED) return true;
    return false;
  }

  FakeServer server{Framework()};
  ClientRecorder client;
};

TEST_F(SessionIdleTest, HeartbeatsKeepAnIdleSessionAliveAcrossAMovedClock) {
  server.AddRule({{}, {FakeServerAction::Echo()}});
  LogCapture log;
  const WBASE_NOTIFY notify = client.Notify();
  const uint16_t id = ClientManager()->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_DATAGRAM, kKeepAliveApp, &notify);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  const uint8_t first[] = {1};
  ASSERT_EQ(ClientManager()->SendData(id, first, 1), S_OK);
  ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, 1));

  // 40 s without data: three times the heartbeat time-out, short of the session time-out.
  EXPECT_EQ(MoveClockUntil([&] { return client.Has(id, SESSION_EVENT_CLOSED); }, 40000), -1);
  for (const CapturedLog& r : log.records())
    EXPECT_EQ(r.text.find("Heartbeat timeout"), std::string::npos) << r.text;
  const uint8_t second[] = {2};
  ASSERT_EQ(ClientManager()->SendData(id, second, 1), S_OK);
  EXPECT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, 2));
  ClientManager()->CloseSession(id);
}

TEST_F(SessionIdleTest, AnAcceptedSessionWithoutDataEndsAfterItsTimeoutAndAConnectingOneDoesNot) {
  LogCapture log;
  // The session's age is real time plus the moved clock: a slow run spends real time
  // before the clock starts moving.
  const auto start = std::chrono::steady_clock::now();
  const WBASE_NOTIFY notify = client.Notify();
  const uint16_t id = ClientManager()->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_DATAGRAM, kKeepAliveApp, &notify);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  ASSERT_TRUE(server.WaitUntil([&] { return ServerSide() != 0; }, 5000));
  const uint16_t sid = ServerSide();
  // Below the least time-out: stored as 15 s.
  uint32_t timeout = 10000;
  ASSERT_EQ(server.Manager()->SetSessionOption(sid, SESSION_OPTION_TIMEOUT, &timeout, 4), S_OK);
  uint32_t stored = 0;
  int32_t len = 4;
  ASSERT_EQ(server.Manager()->GetSessionOption(sid, SESSION_OPTION_TIMEOUT, &stored, &len), S_OK);
  EXPECT_EQ(stored, 15000u);

  const int64_t moved = MoveClockUntil([&] { return ServerClosed(sid); }, 30000);
  const int64_t real =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(moved + real, 14900);
  EXPECT_LE(moved, 21000);
  EXPECT_TRUE(log.Contains("Session first recv timeout,so close session,sessionid = " + std::to_string(sid) + ".\n"));
  // The client never received data either, but it connected: only the server's close
  // (its bye) ends it.
  EXPECT_TRUE(client.WaitForCode(id, SESSION_EVENT_CLOSED));
  server.Manager()->CloseSession(sid);
  ClientManager()->CloseSession(id);
}

}  // namespace

namespace {

// Reliable sessions over TCP against the fake server: a small send window fills up,
// SendData answers E_PENDING, the peer's acknowledgements free the window and the
// ready-to-send event lets the sender go on; everything arrives once and in order.
TEST_F(SessionIdleTest, AReliableSessionCarriesTenThousandMessagesInOrderThroughAFullWindow) {
  // The server's owner stalls on the first message: its queue fills, reading pauses,
  // acknowledgements stop and the window fills up for certain.
  server.AddRule({{}, {FakeServerAction::Delay(300)}, kKeepAliveApp, /*once=*/true});
  std::atomic<uint32_t> arrived{0};
  server.SetEventObserver([&](const FakeServerEvent& e) {
    if (e.code == SESSION_EVENT_DATA) arrived.fetch_add(1);
  });
  const WBASE_NOTIFY notify = client.Notify();
  const uint16_t id = ClientManager()->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_RELIABLE, kKeepAliveApp, &notify);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  uint32_t window = 20000;
  ASSERT_EQ(ClientManager()->SetSessionOption(id, SESSION_OPTION_SENDWINDOW, &window, 4), S_OK);

  constexpr uint32_t kCount = 10000;
  constexpr uint32_t kSize = 200;
  uint32_t pendings = 0;
  for (uint32_t i = 0; i < kCount; ++i) {
    std::vector<uint8_t> message(kSize, uint8_t(i));
    message[0] = uint8_t(i >> 8);
    message[1] = uint8_t(i);
    // Counted before the send: the event owed for an E_PENDING may come before the
    // answer is seen.
    auto readyEvents = [&] {
      size_t n = 0;
      for (uint32_t c : client.Codes(id)) n += c == SESSION_EVENT_SENDREADY;
      return n;
    };
    size_t ready = readyEvents();
    HRESULT hr = ClientManager()->SendData(id, message.data(), kSize);
    while (hr == E_PENDING) {
      ++pendings;
      ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_SENDREADY, ready + 1)) << "no ready-to-send after " << i;
      ready = readyEvents();
      hr = ClientManager()->SendData(id, message.data(), kSize);
    }
    ASSERT_EQ(hr, S_OK) << i;
  }
  EXPECT_GT(pendings, 0u) << "the window filled up";
  ASSERT_TRUE(server.WaitUntil([&] { return arrived.load() >= kCount; }, 20000)) << arrived.load();

  uint32_t expected = 0;
  for (const testsupport::FakeServerReceived& r : server.Received()) {
    ASSERT_EQ(r.data.size(), kSize);
    ASSERT_EQ(uint32_t(r.data[0] << 8 | r.data[1]), expected & 0xFFFF);
    ASSERT_EQ(r.data[kSize - 1], uint8_t(expected));
    ++expected;
  }
  EXPECT_EQ(expected, kCount);
  ClientManager()->CloseSession(id);
}

// A reliable session over KCP (accepted from a UDP request for session type 0) whose
// peer answers heartbeats but never acknowledges data: once the window is blocked and
// nothing new entered the channel for the session time-out plus 30 s, the session gives
// up its connection, as a reliable session on TCP does.
TEST(SessionAckTimeoutTest, AReliableKcpSessionWhosePeerStopsAcknowledgingLosesItsConnection) {
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kKeepAliveApp, SESSION_SECURITY_NONE));
  const uint16_t port = server.ListenUdp();
  ASSERT_NE(port, 0);
  sessiontest::RawUdpPeer peer;
  ASSERT_TRUE(peer.SendTo(port, sessiontest::RequestPacket(kKeepAliveApp, 500, SESSION_TYPE_RELIABLE)));
  const std::vector<uint8_t> answer = peer.Receive(5000);
  SessionReplyView reply{};
  ASSERT_TRUE(ParseSessionReply(answer.data(), uint32_t(answer.size()), &reply));
  ASSERT_EQ(reply.bResult, 0);
  const uint16_t sid = reply.wSrcSessionID;
  // The first datagram makes the session; its payload is no KCP segment and is dropped.
  ASSERT_TRUE(peer.SendTo(port, sessiontest::ReliableDataPacket(sid, 0, sessiontest::BytesOf("junk"))));
  ASSERT_TRUE(server.WaitUntil([&] { return server.HasCode(sid, SESSION_EVENT_ACCEPTED); }, 5000));

  // The peer stays alive: it answers every heartbeat, and nothing else.
  std::atomic<bool> stop{false};
  std::thread alive([&] {
    while (!stop.load()) {
      const std::vector<uint8_t> got = peer.Receive(20);
      if (got.size() != kSessionHeadLen || (got[4] >> 4) != SESSION_PACKET_HEARTBEAT) continue;
      uint8_t heartbeatAck[kSessionHeadLen];
      EncodeSessionHead(heartbeatAck, kSessionHeadLen, sid, kSessionProtocolVersion, SESSION_PACKET_HEARTBEATACK);
      peer.SendTo(port, {heartbeatAck, heartbeatAck + kSessionHeadLen});
    }
  });
  ISessionManager2* manager = server.Manager();
  ASSERT_EQ(manager->SetSessionTimeout(sid, 15000), S_OK);
  uint32_t window = 4000;
  ASSERT_EQ(manager->SetSessionOption(sid, SESSION_OPTION_SENDWINDOW, &window, 4), S_OK);
  const std::vector<uint8_t> message(3000, 0x42);
  HRESULT hr = S_OK;
  for (int i = 0; i < 10 && hr == S_OK; ++i) hr = manager->SendData(sid, message.data(), uint32_t(message.size()));
  ASSERT_EQ(hr, E_PENDING) << "the unacknowledged bytes block the window";

  LogCapture log;
  // The peer's heartbeat answers come back in real time; 15 s of moved time must hold
  // several of them, also under ThreadSanitizer on a loaded machine (15 ms a step let
  // the heartbeat time-out win there).
  const int64_t moved =
      MoveClockUntil([&] { return server.HasCode(sid, SESSION_EVENT_RECONNECTING); }, 60000, 250, 60);
  stop = true;
  alive.join();
  // Time-out + 30 s after the last message entered the channel, at a housekeeping tick.
  EXPECT_GE(moved, 44900);
  EXPECT_LE(moved, 51000);
  EXPECT_TRUE(log.HasPrefix("ERROR:Session last recv ack timeout"));
  for (const CapturedLog& r : log.records())
    EXPECT_EQ(r.text.find("Heartbeat timeout"), std::string::npos) << r.text;
  manager->CloseSession(sid);
}

}  // namespace
