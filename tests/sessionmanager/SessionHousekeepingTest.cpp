// The manager thread's housekeeping, on a moved clock: a closed session is destroyed
// (its id freed) 15 to 16 s after its close, or when the manager stops; a persistent
// listen whose socket closed listens again within one 10 s period. And the sessions of
// a UDP listen that is removed hear that its socket closed.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "base/WClock.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "tests/sessionmanager/ClockSteps.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/FakeServer.h"

namespace {

using sessiontest::ClientRecorder;
using sessiontest::Framework;
using sessiontest::MoveClockUntil;
using sessiontest::PrivateManager;
using sessiontest::RawUdpPeer;
using testsupport::FakeServer;
using testsupport::FakeServerAction;

constexpr uint16_t kHousekeepingApp = 71;

class SessionHousekeepingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(server.AddApplication(kHousekeepingApp, SESSION_SECURITY_NONE));
    ASSERT_NE(server.ListenTcp(), 0);
  }
  // A created session to the fake server, closed again at once; its id. closeTick is
  // the tick just before the close.
  uint16_t OpenAndClose() {
    const WBASE_NOTIFY notify = owner.Notify();
    const uint16_t id = client->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_DATAGRAM, kHousekeepingApp, &notify);
    if (id == 0 || !owner.WaitForCode(id, SESSION_EVENT_CREATED)) return 0;
    closeTick = WBASELIB::WGetTickCount();
    client->CloseSession(id);
    return id;
  }

  FakeServer server{Framework()};
  PrivateManager client;
  ClientRecorder owner{client.get()};
  uint32_t closeTick = 0;
};

TEST_F(SessionHousekeepingTest, AClosedSessionsIdIsFreedFifteenToSixteenSecondsLaterAndNotReusedBefore) {
  const uint16_t id = OpenAndClose();
  ASSERT_NE(id, 0);
  EXPECT_TRUE(client->SessionIdTakenForTest(id));
  EXPECT_EQ(client->DeferredSessionsForTest(), 1u);
  // Searching from the closed id passes over it while it waits.
  client->SetNextSessionIdForTest(id);
  const WBASE_NOTIFY notify = owner.Notify();
  const uint16_t next = client->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_DATAGRAM, kHousekeepingApp, &notify);
  EXPECT_NE(next, 0);
  EXPECT_NE(next, id);

  // Counted from the close: the time the session after it took to connect counts too.
  ASSERT_GE(MoveClockUntil([&] { return !client->SessionIdTakenForTest(id); }, 20000, 100), 0);
  const int64_t moved = int64_t(WBASELIB::WGetTickCount() - closeTick);
  EXPECT_GE(moved, 15000);
  EXPECT_LE(moved, 16500);
  EXPECT_EQ(client->DeferredSessionsForTest(), 0u);
  client->SetNextSessionIdForTest(id);
  const uint16_t again = client->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_DATAGRAM, kHousekeepingApp, &notify);
  EXPECT_EQ(again, id) << "free again";
  client->CloseSession(next);
  client->CloseSession(again);
}

TEST_F(SessionHousekeepingTest, SessionsStillWaitingForDestructionAreDestroyedWhenTheManagerStops) {
  const uint16_t id = OpenAndClose();
  ASSERT_NE(id, 0);
  ASSERT_EQ(client->DeferredSessionsForTest(), 1u);
  ASSERT_EQ(client->Stop(), S_OK);
  EXPECT_EQ(client->DeferredSessionsForTest(), 0u);
  EXPECT_FALSE(client->SessionIdTakenForTest(id));
  // A restarted manager has nothing left to destroy: its manager thread runs on past
  // the delay without touching what the stop took back.
  ASSERT_EQ(client->Start(Framework(), 0), S_OK);
  EXPECT_EQ(MoveClockUntil([&] { return false; }, 17000, 500), -1);
  EXPECT_NE(OpenAndClose(), 0);
}

// A persistent UDP listen whose socket the socket layer reports closed: the manager
// thread opens it again within one period (under a new listen id, same port).
TEST(SessionListenHousekeepingTest, APersistentListenClosedUnderItListensAgainWithinOnePeriod) {
  PrivateManager server(1);
  ASSERT_TRUE(server.started());
  ClientRecorder owner(server.get());
  const WBASE_NOTIFY notify = owner.Notify();
  ASSERT_EQ(server->RegisterApplication(kHousekeepingApp, &notify, SESSION_SECURITY_NONE), S_OK);
  const uint16_t port = sessiontest::FreePort();
  const int32_t listenId = server->AddUdpListen2(inet_addr("127.0.0.1"), port, 1);
  ASSERT_GT(listenId, 0);
  RawUdpPeer peer;
  uint16_t src = 100;
  // A reply to this request or a late one to an earlier request: someone listens.
  const auto answeredWithin = [&](int ms) {
    return peer.SendTo(port, sessiontest::RequestPacket(kHousekeepingApp, ++src, SESSION_TYPE_DATAGRAM)) &&
           peer.Receive(ms).size() == kSessionReplyLen;
  };
  const auto answered = [&] { return answeredWithin(50); };
  ASSERT_TRUE(answeredWithin(5000));

  const uint32_t sock = server->ListenManagerForTest().GetUdpListenSock(uint32_t(listenId), nullptr);
  ASSERT_NE(sock, 0u);
  WNET_EVENT closed{};
  closed.nEventType = WNET_EVENT_UDP_CLOSED;
  closed.dwSockID = sock;
  closed.dwLocalIP = inet_addr("127.0.0.1");
  closed.wLocalPort = port;
  uint8_t freeFlag = 0;
  server->OnUdpRecvComplete(int32_t(sock), &closed, &freeFlag);
  EXPECT_FALSE(answeredWithin(200)) << "closed";

  // One period, and the manager thread wakes at least once a second (plus a clock step).
  const int64_t moved = MoveClockUntil(answered, 15000);
  EXPECT_GE(moved, 0);
  EXPECT_LE(moved, int64_t(CWSessionManager::kListenReopenMs) + 1500);
  EXPECT_EQ(server->ListenManagerForTest().GetUdpListenSock(uint32_t(listenId), nullptr), 0u);
  EXPECT_NE(server->ListenManagerForTest().GetUdpListenSock(uint32_t(listenId) + 1, nullptr), 0u) << "a new id";
}

// Removing a UDP listen closes its socket: the sessions accepted on it and the
// connecting sessions that send from it are told, and a connecting one reconnects on a
// socket of its own.
TEST(SessionListenHousekeepingTest, RemovingAUdpListenTellsEverySessionThatUsesItsSocket) {
  for (const uint8_t persistent : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(persistent ? "persistent" : "not persistent");
    FakeServer far(Framework());
    ASSERT_TRUE(far.AddApplication(kHousekeepingApp, SESSION_SECURITY_NONE));
    ASSERT_NE(far.ListenUdp(), 0);
    far.AddRule({{}, {FakeServerAction::Echo()}, 0, false});

    PrivateManager manager(1);
    ASSERT_TRUE(manager.started());
    ClientRecorder owner(manager.get());
    const WBASE_NOTIFY notify = owner.Notify();
    ASSERT_EQ(manager->RegisterApplication(kHousekeepingApp, &notify, SESSION_SECURITY_NONE), S_OK);
    const uint16_t port = sessiontest::FreePort();
    const int32_t listenId = manager->AddUdpListen2(inet_addr("127.0.0.1"), port, persistent);
    ASSERT_GT(listenId, 0);

    // Accepted on the listen's socket.
    RawUdpPeer peer;
    ASSERT_TRUE(peer.SendTo(port, sessiontest::RequestPacket(kHousekeepingApp, 500, SESSION_TYPE_DATAGRAM)));
    const std::vector<uint8_t> answer = peer.Receive(5000);
    SessionReplyView reply{};
    ASSERT_TRUE(ParseSessionReply(answer.data(), uint32_t(answer.size()), &reply));
    const uint16_t accepted = reply.wSrcSessionID;
    ASSERT_TRUE(peer.SendTo(port, sessiontest::DataPacket(accepted, sessiontest::BytesOf("first"))));
    ASSERT_TRUE(owner.WaitForCode(accepted, SESSION_EVENT_DATA));
    // Connecting from the listen's socket.
    const std::string link = far.UdpAddrLink("UDP");
    const uint16_t connecting =
        manager->CreateSession2(link.c_str(), SESSION_TYPE_DATAGRAM, kHousekeepingApp, &notify, listenId);
    ASSERT_NE(connecting, 0);
    ASSERT_TRUE(owner.WaitForCode(connecting, SESSION_EVENT_CREATED));
    // The far side's session exists from the first datagram on.
    const std::vector<uint8_t> hello = sessiontest::BytesOf("hello");
    ASSERT_EQ(manager->SendData(connecting, hello.data(), uint32_t(hello.size())), S_OK);
    ASSERT_TRUE(owner.WaitForCode(connecting, SESSION_EVENT_DATA));

    ASSERT_EQ(manager->RemoveUdpListen(listenId), S_OK);
    EXPECT_TRUE(owner.WaitForCode(accepted, SESSION_EVENT_RECONNECTING));
    EXPECT_TRUE(owner.WaitForCode(connecting, SESSION_EVENT_RECONNECTING));
    EXPECT_TRUE(owner.WaitForCode(connecting, SESSION_EVENT_RECONNECTED, 10000)) << "on a socket of its own";
    const std::vector<uint8_t> again = sessiontest::BytesOf("still here");
    ASSERT_EQ(manager->SendData(connecting, again.data(), uint32_t(again.size())), S_OK);
    EXPECT_TRUE(owner.WaitForCount(connecting, SESSION_EVENT_DATA, 2)) << "the echo comes back";
    manager->CloseSession(accepted);
    manager->CloseSession(connecting);
  }
}

}  // namespace
