// Sessions over TCP between a client-mode session manager (the framework's) and a
// server-mode one (the fake server's) in this process, and with sessiontool in other
// processes: the events each side sees, ciphers, refusals, junk on a listener, the
// handshake reply cut anyhow by TCP, the queue bound and a stress run.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/ClockSteps.h"
#include "tests/sessionmanager/LogCapture.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempDir.h"

namespace {

using sessiontest::BytesOf;
using sessiontest::ClientManager;
using sessiontest::ClientRecorder;
using sessiontest::DataPacket;
using sessiontest::Framework;
using sessiontest::RawTcpPeer;
using sessiontest::ReplyPacket;
using testsupport::FakeServer;
using testsupport::FakeServerAction;
using testsupport::FakeServerEvent;

constexpr uint16_t kApp = 41;

// The server-side id of the only session the server accepted so far.
uint16_t AcceptedId(FakeServer& server) {
  for (const FakeServerEvent& e : server.Events())
    if (e.code == SESSION_EVENT_ACCEPTED) return e.sessionId;
  return 0;
}

class SessionTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ClientManager(), nullptr);
    ASSERT_TRUE(server.IsStarted());
    ASSERT_NE(server.ListenTcp(), 0);
  }
  uint16_t Create(const std::string& link, int32_t type, uint16_t app) {
    const WBASE_NOTIFY notify = client.Notify();
    return ClientManager()->CreateSession(link.c_str(), type, app, &notify);
  }

  FakeServer server{Framework()};
  ClientRecorder client;
};

TEST_F(SessionTransportTest, EachCipherCarriesDataBothWaysAndClosesInOrder) {
  struct Case {
    uint8_t security;
    int32_t type;
  };
  const Case cases[] = {{SESSION_SECURITY_NONE, SESSION_TYPE_RELIABLE},  {SESSION_SECURITY_XOR, SESSION_TYPE_RELIABLE},
                        {SESSION_SECURITY_AES_ECB, SESSION_TYPE_RELIABLE}, {SESSION_SECURITY_SM4_ECB, SESSION_TYPE_RELIABLE},
                        {SESSION_SECURITY_NONE, SESSION_TYPE_DATAGRAM},  {SESSION_SECURITY_AES_ECB, SESSION_TYPE_STREAM},
                        {SESSION_SECURITY_SM4_ECB, SESSION_TYPE_DATAGRAM}};
  server.AddRule({{}, {FakeServerAction::Echo()}, 0, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "security " << int(c.security) << " type " << c.type);
    const uint16_t app = uint16_t(100 + c.security * 10 + c.type);
    ASSERT_TRUE(server.AddApplication(app, c.security));
    const uint16_t id = Create(server.AddrLink(), c.type, app);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
    const std::vector<std::vector<uint8_t>> messages = {BytesOf("a"), std::vector<uint8_t>(16, 0x5a),
                                                        std::vector<uint8_t>(40000, 0x17), {}};
    for (const auto& m : messages) ASSERT_EQ(ClientManager()->SendData(id, m.data(), uint32_t(m.size())), S_OK);
    ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, messages.size()));

    const auto events = client.Events(id);
    ASSERT_EQ(events.size(), 1 + messages.size());
    EXPECT_EQ(events[0].code, uint32_t(SESSION_EVENT_CREATED));
    for (size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(events[1 + i].data, messages[i]) << i;
    SESSION_INFO info{};
    ASSERT_EQ(ClientManager()->GetSessionInfo(id, &info), S_OK);
    EXPECT_EQ(info.state, 1u);
    EXPECT_EQ(info.tcp, 1u);
    EXPECT_EQ(info.remoteAddr, inet_addr("127.0.0.1"));

    uint16_t serverId = 0;
    for (const FakeServerEvent& e : server.Events())
      if (e.code == SESSION_EVENT_ACCEPTED && e.appId == app) serverId = e.sessionId;
    ASSERT_NE(serverId, 0);
    EXPECT_EQ(ClientManager()->CloseSession(id), S_OK);
    // A reliable session says its bye once the peer acknowledged its last message,
    // which the peer may hold back until its next housekeeping tick.
    ASSERT_GE(sessiontest::MoveClockUntil([&] { return server.CodesOf(serverId).size() == 2 + messages.size(); },
                                          10000),
              0);
    const std::vector<uint32_t> expected = {SESSION_EVENT_ACCEPTED, SESSION_EVENT_DATA, SESSION_EVENT_DATA,
                                            SESSION_EVENT_DATA, SESSION_EVENT_DATA, SESSION_EVENT_CLOSED};
    EXPECT_EQ(server.CodesOf(serverId), expected);
    EXPECT_EQ(client.Codes(id).size(), 1 + messages.size()) << "nothing reaches the owner after its close";
  }
}

TEST_F(SessionTransportTest, ServerGreetsAndClosesAndTheClientHearsBoth) {
  ASSERT_TRUE(server.AddApplication(kApp, SESSION_SECURITY_AES_ECB));
  server.OnAccepted({FakeServerAction::Send("hello")});
  server.AddRule({BytesOf("bye"), {FakeServerAction::Send("later"), FakeServerAction::Close()}, 0, true});
  const uint16_t id = Create(server.AddrLink(), SESSION_TYPE_RELIABLE, kApp);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_DATA));
  const std::vector<uint8_t> bye = BytesOf("bye");
  ASSERT_EQ(ClientManager()->SendData(id, bye.data(), uint32_t(bye.size())), S_OK);
  // The server's close waits for the acknowledgement of "later", which the client may
  // hold back until its next housekeeping tick.
  ASSERT_GE(sessiontest::MoveClockUntil([&] { return client.Has(id, SESSION_EVENT_CLOSED); }, 10000), 0);

  const auto events = client.Events(id);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].code, uint32_t(SESSION_EVENT_CREATED));
  EXPECT_EQ(events[1].data, BytesOf("hello"));
  EXPECT_EQ(events[2].data, BytesOf("later"));
  EXPECT_EQ(events[3].code, uint32_t(SESSION_EVENT_CLOSED));
  SESSION_INFO info{};
  ASSERT_EQ(ClientManager()->GetSessionInfo(id, &info), S_OK);
  EXPECT_EQ(info.state, 4u) << "a session that ended stays until its owner closes it";
  EXPECT_EQ(ClientManager()->SendData(id, bye.data(), 3), E_FAIL);
  EXPECT_EQ(ClientManager()->CloseSession(id), S_OK);
  EXPECT_EQ(ClientManager()->GetSessionInfo(id, &info), E_FAIL);
  ASSERT_EQ(server.Received().size(), 1u);
  EXPECT_EQ(server.Received()[0].data, bye);
  EXPECT_EQ(server.Received()[0].appId, kApp);
}

TEST_F(SessionTransportTest, RefusedApplicationFailsTheConnectAndTheListenerGoesOn) {
  ASSERT_TRUE(server.AddApplication(kApp, SESSION_SECURITY_NONE));
  const uint16_t refused = Create(server.AddrLink(), SESSION_TYPE_RELIABLE, kApp + 1);
  ASSERT_NE(refused, 0);
  ASSERT_TRUE(client.WaitForCode(refused, SESSION_EVENT_CREATEFAIL));
  EXPECT_EQ(client.Codes(refused), std::vector<uint32_t>{SESSION_EVENT_CREATEFAIL});
  EXPECT_EQ(AcceptedId(server), 0);
  EXPECT_EQ(ClientManager()->CloseSession(refused), S_OK);

  const uint16_t accepted = Create(server.AddrLink(), SESSION_TYPE_RELIABLE, kApp);
  ASSERT_TRUE(client.WaitForCode(accepted, SESSION_EVENT_CREATED));
  EXPECT_TRUE(server.WaitUntil([&] { return AcceptedId(server) != 0; }, 5000));
  ClientManager()->CloseSession(accepted);
}

TEST_F(SessionTransportTest, LinksWithoutUsableEntriesFailAndBadArgumentsTakeNoId) {
  // Nothing listens on the first entry: the second is tried.
  ASSERT_TRUE(server.AddApplication(kApp, SESSION_SECURITY_NONE));
  const std::string twoServers = "TCP:127.0.0.1:" + std::to_string(sessiontest::FreePort()) + ";" + server.AddrLink();
  const uint16_t second = Create(twoServers, SESSION_TYPE_RELIABLE, kApp);
  ASSERT_TRUE(client.WaitForCode(second, SESSION_EVENT_CREATED));
  ClientManager()->CloseSession(second);

  for (const char* link : {"TCP:127.0.0.1:0;", "UDP:127.0.0.1:5000;", "HTTP:127.0.0.1:80", "x"}) {
    SCOPED_TRACE(link);
    const uint16_t id = Create(link, SESSION_TYPE_RELIABLE, kApp);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATEFAIL));
    ClientManager()->CloseSession(id);
  }
  const WBASE_NOTIFY notify = client.Notify();
  LogCapture log;
  EXPECT_EQ(ClientManager()->CreateSession(server.AddrLink().c_str(), 3, kApp, &notify), 0);
  EXPECT_TRUE(log.Contains("Type is invalid!"));
  EXPECT_EQ(ClientManager()->CreateSession(nullptr, 0, kApp, &notify), 0);
  EXPECT_EQ(ClientManager()->CreateSession(server.AddrLink().c_str(), 0, kApp, nullptr), 0);
}

TEST_F(SessionTransportTest, IdsFollowEachOtherAndAClosedIdIsNotReusedAtOnce) {
  ASSERT_TRUE(server.AddApplication(kApp, SESSION_SECURITY_NONE));
  const uint16_t first = Create(server.AddrLink(), SESSION_TYPE_RELIABLE, kApp);
  const uint16_t second = Create(server.AddrLink(), SESSION_TYPE_RELIABLE, kApp);
  ASSERT_NE(first, 0);
  EXPECT_EQ(second, first == 65535 ? 1 : first + 1);
  ClientManager()->CloseSession(first);
  const uint16_t third = Create(server.AddrLink(), SESSION_TYPE_RELIABLE, kApp);
  EXPECT_NE(third, first);
  for (uint16_t id : {second, third}) ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  ClientManager()->CloseSession(second);
  ClientManager()->CloseSession(third);
}

TEST_F(SessionTransportTest, JunkOnTheListenerClosesThatConnectionOnly) {
  ASSERT_TRUE(server.AddApplication(kApp, SESSION_SECURITY_NONE));
  server.AddRule({{}, {FakeServerAction::Echo()}, 0, false});
  const uint16_t id = Create(server.AddrLink(), SESSION_TYPE_RELIABLE, kApp);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));

  const std::string target = server.AddrLink().substr(4, server.AddrLink().size() - 5);  // 127.0.0.1:P
  const std::string host = target.substr(0, target.find(':'));
  const std::string portText = target.substr(target.find(':') + 1);
  // Plain text, a request whose size field lies, and a request too short to be one.
  for (const char* junk : {"GET / HTTP/1.0\\r\\n\\r\\n", "\\x00\\x20\\x00\\x00\\x13\\x10\\x00\\x29\\x00\\x01\\x00",
                           "\\x00\\x06\\x00\\x00\\x13\\x10"}) {
    SCOPED_TRACE(junk);
    const auto start = std::chrono::steady_clock::now();
    const int rc = testsupport::Shell("printf '" + std::string(junk) + "' | timeout 5 ncat " + host + " " + portText +
                                      " >/dev/null 2>&1");
    EXPECT_EQ(rc, 0) << "ncat ends when the server closes the connection";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  }
  const std::vector<uint8_t> still = BytesOf("still here");
  ASSERT_EQ(ClientManager()->SendData(id, still.data(), uint32_t(still.size())), S_OK);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_DATA));
  EXPECT_EQ(client.Events(id).back().data, still);
  EXPECT_EQ(server.OpenSessions().size(), 1u);
  ClientManager()->CloseSession(id);
}

// The reply of the handshake, however TCP cuts it, and the bytes that follow it in the
// same read, reach the session.
TEST(SessionHandshakeTest, ReplySplitOrSharingAReadWithDataIsRecognised) {
  enum class Cut { kSplitInTwo, kWithData, kByteByByte };
  for (Cut cut : {Cut::kSplitInTwo, Cut::kWithData, Cut::kByteByByte}) {
    SCOPED_TRACE(int(cut));
    RawTcpPeer peer;
    ClientRecorder client;
    const WBASE_NOTIFY notify = client.Notify();
    const uint16_t id = ClientManager()->CreateSession(peer.AddrLink().c_str(), SESSION_TYPE_DATAGRAM, 9, &notify);
    ASSERT_NE(id, 0);
    uint16_t src = 0;
    ASSERT_TRUE(peer.AcceptRequest(&src));
    EXPECT_EQ(src, id);
    const std::vector<uint8_t> reply = ReplyPacket(src, 777, 0, SESSION_SECURITY_NONE);
    std::vector<uint8_t> data = DataPacket(src, BytesOf("first"));
    const std::vector<uint8_t> second = DataPacket(src, BytesOf("second"));
    data.insert(data.end(), second.begin(), second.end());
    switch (cut) {
      case Cut::kSplitInTwo:
        ASSERT_TRUE(peer.Write({reply.begin(), reply.begin() + 4}));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(peer.Write({reply.begin() + 4, reply.end()}));
        ASSERT_TRUE(peer.Write(data));
        break;
      case Cut::kWithData: {
        std::vector<uint8_t> all = reply;
        all.insert(all.end(), data.begin(), data.end());
        ASSERT_TRUE(peer.Write(all));
        break;
      }
      case Cut::kByteByByte: {
        std::vector<uint8_t> all = reply;
        all.insert(all.end(), data.begin(), data.end());
        for (uint8_t b : all) {
          ASSERT_TRUE(peer.Write({b}));
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        break;
      }
    }
    ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, 2));
    const auto events = client.Events(id);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].code, uint32_t(SESSION_EVENT_CREATED));
    EXPECT_EQ(events[1].data, BytesOf("first"));
    EXPECT_EQ(events[2].data, BytesOf("second"));
    ClientManager()->CloseSession(id);
  }
}

// Events that only count their notices; the test drains the queue itself.
int CountNotice(uint32_t, uint64_t, uint64_t, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
  reinterpret_cast<std::atomic<int>*>(user)->fetch_add(1);
  return 1;
}

// A session of `type` to a hand-driven peer that accepts it; its owner only counts
// notices. The peer's session id for it goes to *peerSession.
uint16_t OpenCountedSession(RawTcpPeer& peer, int32_t type, std::atomic<int>* notices, uint16_t* peerSession) {
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &CountNotice;
  notify.nUserData = reinterpret_cast<uint64_t>(notices);
  const uint16_t id = ClientManager()->CreateSession(peer.AddrLink().c_str(), type, 9, &notify);
  if (id == 0 || !peer.AcceptRequest(peerSession) ||
      !peer.Write(ReplyPacket(*peerSession, 777, 0, SESSION_SECURITY_NONE)))
    return 0;
  return id;
}

// Messages of two bytes (their number) back to back, as one write.
std::vector<uint8_t> NumberedBurst(uint16_t dst, uint32_t count) {
  std::vector<uint8_t> burst;
  for (uint32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> packet = DataPacket(dst, {uint8_t(i >> 8), uint8_t(i)});
    burst.insert(burst.end(), packet.begin(), packet.end());
  }
  return burst;
}

// A datagram session over TCP loses nothing either: one read that brings more messages
// than the queue holds pauses the socket, the rest waits past the bound in order, and
// reading resumes once the owner drained the queue below 20 %.
TEST(SessionQueueTest, ADatagramSessionOverTcpPausesInsteadOfDroppingAndResumes) {
  auto* manager = static_cast<CWSessionManager*>(ClientManager());
  std::atomic<int> notices{0};
  RawTcpPeer peer;
  uint16_t src = 0;
  const uint16_t id = OpenCountedSession(peer, SESSION_TYPE_DATAGRAM, &notices, &src);
  ASSERT_NE(id, 0);
  const auto createdBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (notices.load() == 0 && std::chrono::steady_clock::now() < createdBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(notices.load(), 1) << "created";
  // 1100 messages of two bytes (their number) in one write of 7700 bytes: one read of
  // the client, more than the queue's 1000 with the created event.
  constexpr uint32_t kSent = 1100;
  const std::vector<uint8_t> burst = NumberedBurst(src, kSent);
  LogCapture log;
  const uint64_t droppedBefore = manager->GetDroppedEventCount();
  ASSERT_TRUE(peer.Write(burst));
  const auto pausedBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!log.HasPrefix("Pause sock read,sock = ") && std::chrono::steady_clock::now() < pausedBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(log.HasPrefix("Pause sock read,sock = "));
  // Let the socket layer hand over whatever it read before the pause took effect.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(log.HasPrefix("Restore sock read,sock = "));

  // Drain: the created event, then every message in order; reading resumes below 200.
  SESSION_EVENT2* created = manager->GetSessionEvent(id);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->type, uint32_t(SESSION_EVENT_CREATED));
  manager->FreeSessionEvent(id, created);
  uint32_t received = 0;
  int leftAtResume = -1;
  const auto drainDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (received < kSent && std::chrono::steady_clock::now() < drainDeadline) {
    SESSION_EVENT2* event = manager->GetSessionEvent(id);
    if (!event) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    ASSERT_EQ(event->type, uint32_t(SESSION_EVENT_DATA));
    ASSERT_EQ(event->length, 2u);
    ASSERT_EQ(uint32_t(event->data[0] << 8 | event->data[1]), received) << "every message once, in order";
    ++received;
    manager->FreeSessionEvent(id, event);
    if (leftAtResume < 0 && log.HasPrefix("Restore sock read,sock = ")) leftAtResume = int(kSent - received);
  }
  EXPECT_EQ(received, kSent);
  EXPECT_EQ(manager->GetDroppedEventCount(), droppedBefore);
  EXPECT_EQ(leftAtResume, 199) << "resumed when the queue fell below 20 %";

  // Reading goes on after the resume.
  ASSERT_TRUE(peer.Write(DataPacket(src, {0xff, 0xff})));
  SESSION_EVENT2* late = nullptr;
  const auto lateDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(late = manager->GetSessionEvent(id)) && std::chrono::steady_clock::now() < lateDeadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->length, 2u);
  manager->FreeSessionEvent(id, late);
  EXPECT_GT(notices.load(), 0);
  manager->CloseSession(id);
}

// A stream session pauses its socket instead of losing messages: what was read before
// the pause took hold waits past the queue's bound and nothing is dropped.
TEST(SessionQueueTest, AStreamSessionLosesNothingBeyondTheBound) {
  auto* manager = static_cast<CWSessionManager*>(ClientManager());
  std::atomic<int> notices{0};
  RawTcpPeer peer;
  uint16_t src = 0;
  const uint16_t id = OpenCountedSession(peer, SESSION_TYPE_STREAM, &notices, &src);
  ASSERT_NE(id, 0);
  constexpr uint32_t kSent = 5000;
  const std::vector<uint8_t> burst = NumberedBurst(src, kSent);
  const uint64_t droppedBefore = manager->GetDroppedEventCount();
  ASSERT_TRUE(peer.Write(burst));
  uint32_t received = 0;
  uint32_t expectedNext = 0;
  bool created = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Let the queue fill past the bound before draining it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  while (received < kSent && std::chrono::steady_clock::now() < deadline) {
    SESSION_EVENT2* event = manager->GetSessionEvent(id);
    if (!event) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (event->type == SESSION_EVENT_CREATED) {
      created = true;
    } else {
      ASSERT_EQ(event->type, uint32_t(SESSION_EVENT_DATA));
      ASSERT_EQ(event->length, 2u);
      EXPECT_EQ(uint32_t(event->data[0] << 8 | event->data[1]), expectedNext);
      expectedNext = uint32_t(event->data[0] << 8 | event->data[1]) + 1;
      ++received;
    }
    manager->FreeSessionEvent(id, event);
  }
  EXPECT_TRUE(created);
  EXPECT_EQ(received, kSent);
  EXPECT_EQ(manager->GetDroppedEventCount(), droppedBefore);
  manager->CloseSession(id);
}

// sessiontool in two processes: a server and a client on loopback.
class SessionToolTest : public ::testing::Test {
 protected:
  std::string Client(uint16_t port, uint16_t app, uint8_t security, int count, int size, int* rc) {
    const std::string out = dir / ("client-" + std::to_string(runs++));
    testsupport::ChildProcess client({SESSIONTOOL_PATH, "client", "--addr", "127.0.0.1:" + std::to_string(port),
                                      "--app", std::to_string(app), "--sec", std::to_string(security), "--count",
                                      std::to_string(count), "--size", std::to_string(size), "--transport", "tcp"},
                                     out);
    *rc = client.Wait(30000);
    return testsupport::ReadFile(out);
  }
  testsupport::TempDir dir;
  int runs = 0;
};

TEST_F(SessionToolTest, EchoesInOrderForEachCipherAndRefusesAnUnknownApplication) {
  for (uint8_t security = 0; security <= 3; ++security) {
    SCOPED_TRACE(int(security));
    const std::string serverOut = dir / ("server-" + std::to_string(security));
    testsupport::ChildProcess server({SESSIONTOOL_PATH, "server", "--port", "0", "--app", "12",
                                      "--sec", std::to_string(security), "--transport", "tcp"},
                                     serverOut);
    const uint16_t port = testsupport::WaitForListeningPort(serverOut, 30000);
    ASSERT_NE(port, 0) << testsupport::ReadFile(serverOut);
    int rc = -1;
    const std::string output = Client(port, 12, security, 200, 3000, &rc);
    EXPECT_EQ(rc, 0) << output;
    EXPECT_NE(output.find("ok 200\n"), std::string::npos) << output;
    ASSERT_TRUE(testsupport::WaitForFileText(serverOut, "event closed", 5000));
    const std::string events = testsupport::ReadFile(serverOut);
    const size_t accepted = events.find("event accepted");
    const size_t firstData = events.find("event data");
    const size_t closed = events.find("event closed");
    EXPECT_LT(accepted, firstData);
    EXPECT_LT(firstData, closed);
    if (security == 0) {
      const std::string refused = Client(port, 13, security, 1, 10, &rc);
      EXPECT_EQ(rc, 1);
      EXPECT_NE(refused.find("FAIL connect failed"), std::string::npos) << refused;
    }
  }
}

// Eight threads open, use and close sessions against one server for a bounded time.
TEST(SessionStressTest, EightThreadsCreateSendAndCloseAThousandSessions) {
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kApp, SESSION_SECURITY_XOR));
  ASSERT_NE(server.ListenTcp(), 0);
  server.AddRule({{}, {FakeServerAction::Echo()}, 0, false});
  auto* manager = static_cast<CWSessionManager*>(ClientManager());
  const std::string link = server.AddrLink();
  std::atomic<int> started{0};
  std::atomic<int> echoed{0};
  std::atomic<int> expected{0};
  std::atomic<int> opened{0};
  // Up to a thousand sessions within 6 s, and at least 12 per thread however slowly the
  // machine runs (under ThreadSanitizer, or loaded): what is checked is that every opened
  // session got all of its echoes, not how many fitted into the time.
  constexpr int kLeastPerThread = 12;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
  auto worker = [&](int seed) {
    std::mt19937 random{uint32_t(seed)};
    std::atomic<int> notices{0};
    WBASE_NOTIFY notify;
    notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    notify.pCallback = &CountNotice;
    notify.nUserData = reinterpret_cast<uint64_t>(&notices);
    int mine = 0;
    while (mine < kLeastPerThread ||
           (started.fetch_add(1) < 1000 && std::chrono::steady_clock::now() < deadline)) {
      ++mine;
      const uint16_t id = manager->CreateSession(link.c_str(), SESSION_TYPE_RELIABLE, kApp, &notify);
      if (id == 0) continue;
      // Some sessions are closed while they still connect.
      const bool early = random() % 8 == 0;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      bool created = early;
      while (!created && std::chrono::steady_clock::now() < until) {
        SESSION_EVENT2* event = manager->GetSessionEvent(id);
        if (!event) {
          std::this_thread::yield();
          continue;
        }
        created = event->type == SESSION_EVENT_CREATED;
        const bool failed = event->type != SESSION_EVENT_CREATED;
        manager->FreeSessionEvent(id, event);
        if (failed) break;
      }
      if (created && !early) {
        ++opened;
        expected += 3;
        const uint8_t payload[64] = {uint8_t(seed)};
        for (int i = 0; i < 3; ++i) manager->SendData(id, payload, sizeof(payload));
        int got = 0;
        while (got < 3 && std::chrono::steady_clock::now() < until) {
          SESSION_EVENT2* event = manager->GetSessionEvent(id);
          if (!event) {
            std::this_thread::yield();
            continue;
          }
          got += event->type == SESSION_EVENT_DATA ? 1 : 0;
          manager->FreeSessionEvent(id, event);
        }
        echoed.fetch_add(got);
      }
      manager->CloseSession(id);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) threads.emplace_back(worker, t + 1);
  for (auto& t : threads) t.join();
  EXPECT_GE(opened.load(), 8 * kLeastPerThread / 2);
  EXPECT_EQ(echoed.load(), expected.load());
  EXPECT_EQ(manager->GetSessionCount(), 0u);
  // A session closed while it still connected left without a bye: its server side
  // waits for a reconnect; every other one is closed.
  auto live = [&] {
    size_t n = 0;
    for (uint16_t sid : server.OpenSessions()) {
      SESSION_INFO info{};
      if (server.Manager()->GetSessionInfo(sid, &info) == S_OK && info.state != SESSION_STATE_WAITRECONNECT) ++n;
    }
    return n;
  };
  EXPECT_TRUE(server.WaitUntil([&] { return live() == 0; }, 5000)) << live() << " sessions still open on the server";
}

}  // namespace

namespace {

// A notice whose callback pulls at once, on the thread that pushed the event.
struct PullAtOnce {
  ISessionManager2* manager;
  std::atomic<int> notices{0};
  std::atomic<int> pulled{0};
  static int OnNotice(uint32_t, uint64_t, uint64_t sessionId, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<PullAtOnce*>(user);
    if (SESSION_EVENT2* event = self->manager->GetSessionEvent(uint16_t(sessionId))) {
      self->pulled.fetch_add(1);
      self->manager->FreeSessionEvent(uint16_t(sessionId), event);
    }
    self->notices.fetch_add(1);
    return 1;
  }
};

TEST(SessionQueueTest, TheFirstEventIsPulledByTheNoticeItCausedEvenWhenTheConnectFailsAtOnce) {
  PullAtOnce owner{ClientManager()};
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &PullAtOnce::OnNotice;
  notify.nUserData = reinterpret_cast<uint64_t>(&owner);
  constexpr int kRounds = 200;
  std::vector<uint16_t> ids;
  for (int i = 0; i < kRounds; ++i) {
    // No usable entry: the connect thread fails before the create may have returned.
    const uint16_t id = ClientManager()->CreateSession("TCP:127.0.0.1:0;", SESSION_TYPE_RELIABLE, 9, &notify);
    ASSERT_NE(id, 0);
    ids.push_back(id);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (owner.notices.load() < kRounds && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(owner.notices.load(), kRounds);
  EXPECT_EQ(owner.pulled.load(), kRounds) << "every notice found its event";
  for (uint16_t id : ids) ClientManager()->CloseSession(id);
}

}  // namespace

namespace {

// A server-mode manager tells an owner only when a queue stops being empty; a client is
// told of every event.
TEST(SessionNoticeTest, ServerModeNotifiesWhenTheQueueStopsBeingEmpty) {
  auto* server = new CWSessionManager(nullptr, nullptr);
  server->NonDelegatingAddRef();
  ASSERT_EQ(server->Start(Framework(), 1), S_OK);
  std::atomic<int> serverNotices{0};
  std::atomic<uint16_t> serverId{0};
  struct Owner {
    std::atomic<int>* notices;
    std::atomic<uint16_t>* id;
  } owner{&serverNotices, &serverId};
  WBASE_NOTIFY appNotify;
  appNotify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  appNotify.pCallback = [](uint32_t, uint64_t, uint64_t id, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    auto* o = reinterpret_cast<Owner*>(user);
    o->id->store(uint16_t(id));
    o->notices->fetch_add(1);
    return 1;
  };
  appNotify.nUserData = reinterpret_cast<uint64_t>(&owner);
  ASSERT_EQ(server->RegisterApplication(kApp, &appNotify, SESSION_SECURITY_NONE), S_OK);
  const uint16_t port = sessiontest::FreePort();
  ASSERT_GT(server->AddTcpListen2(inet_addr("127.0.0.1"), port, 0), 0);

  ClientRecorder client;
  const WBASE_NOTIFY notify = client.Notify();
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port);
  const uint16_t id = ClientManager()->CreateSession(link.c_str(), SESSION_TYPE_RELIABLE, kApp, &notify);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  const uint8_t byte = 1;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ClientManager()->SendData(id, &byte, 1), S_OK);
  const auto waitForServer = [&](size_t events) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<uint32_t> codes;
    while (codes.size() < events && std::chrono::steady_clock::now() < deadline) {
      SESSION_EVENT2* event = serverId.load() ? server->GetSessionEvent(serverId.load()) : nullptr;
      if (!event) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      codes.push_back(event->type);
      server->FreeSessionEvent(event->sessionid, event);
    }
    return codes;
  };
  // Give the three messages time to queue behind the accepted event before draining.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(waitForServer(4), (std::vector<uint32_t>{SESSION_EVENT_ACCEPTED, SESSION_EVENT_DATA,
                                                      SESSION_EVENT_DATA, SESSION_EVENT_DATA}));
  EXPECT_EQ(serverNotices.load(), 1);
  ASSERT_EQ(ClientManager()->SendData(id, &byte, 1), S_OK);
  EXPECT_EQ(waitForServer(1), std::vector<uint32_t>{SESSION_EVENT_DATA});
  EXPECT_EQ(serverNotices.load(), 2);
  ClientManager()->CloseSession(id);
  server->Stop();
  server->NonDelegatingRelease();
}

// Received packets and bytes are counted on TCP as on UDP: three greetings of 3, 3 and
// 5 bytes are three packets of 26 bytes with their 5-byte headers.
TEST(SessionTrafficTest, ReceivedTcpPacketsAndBytesAreCountedLikeDatagrams) {
  for (const bool tcp : {true, false}) {
    SCOPED_TRACE(tcp ? "TCP" : "UDP");
    FakeServer server(Framework());
    ASSERT_TRUE(server.AddApplication(kApp, SESSION_SECURITY_NONE));
    ASSERT_NE(tcp ? server.ListenTcp() : server.ListenUdp(), 0);
    server.OnAccepted({FakeServerAction::Send("one"), FakeServerAction::Send("two"), FakeServerAction::Send("three")});
    ClientRecorder client;
    const WBASE_NOTIFY notify = client.Notify();
    const std::string link = tcp ? server.AddrLink() : server.UdpAddrLink("UDP");
    const uint16_t id = ClientManager()->CreateSession(link.c_str(), SESSION_TYPE_DATAGRAM, kApp, &notify);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
    // A UDP accept completes at the client's first datagram.
    const uint8_t hi[] = {'h', 'i'};
    ASSERT_EQ(ClientManager()->SendData(id, hi, sizeof hi), S_OK);
    ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, 3));
    CWSession::Traffic traffic{};
    ASSERT_TRUE(static_cast<CWSessionManager*>(ClientManager())->TrafficForTest(id, &traffic));
    EXPECT_GE(traffic.recvPackets, 3u);
    EXPECT_GE(traffic.recvBytes, 26u);
    ClientManager()->CloseSession(id);
  }
}

}  // namespace
