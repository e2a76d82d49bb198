// An owner's close of a reliable TCP session whose messages are not all acknowledged:
// the session goes on sending until the peer has them all, then says its bye, while
// its owner hears nothing more; with a peer that never acknowledges it gives up after
// half its time-out.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/Session.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/ClockSteps.h"
#include "tests/sessionmanager/LogCapture.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/FakeServer.h"
#include "tests/support/ImpairmentRelay.h"

namespace {

using sessiontest::ClientManager;
using sessiontest::ClientRecorder;
using sessiontest::Framework;
using sessiontest::MoveClockUntil;
using testsupport::FakeServer;
using testsupport::FakeServerAction;
using testsupport::FakeServerEvent;

constexpr uint16_t kPreCloseApp = 23;

CWSessionManager* Client() { return static_cast<CWSessionManager*>(ClientManager()); }

size_t CountEndingWith(LogCapture& log, const std::string& suffix) {
  size_t n = 0;
  for (const CapturedLog& r : log.records())
    n += r.text.size() >= suffix.size() && r.text.compare(r.text.size() - suffix.size(), suffix.size(), suffix) == 0;
  return n;
}

TEST(SessionPreCloseTest, MessagesQueuedBeforeTheCloseAllArriveAndThenTheBye) {
  ASSERT_NE(ClientManager(), nullptr);
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kPreCloseApp, SESSION_SECURITY_AES_ECB));
  const uint16_t serverPort = server.ListenTcp();
  ASSERT_NE(serverPort, 0);
  // A slow path: everything the client writes reaches the server 150 ms later, so at
  // the close none of it has been acknowledged and most of it is still on the way.
  testsupport::ImpairmentConfig slow;
  slow.delayMs = 150;
  testsupport::ImpairmentRelay relay(testsupport::ImpairmentRelay::Proto::Tcp, serverPort, slow);
  ASSERT_TRUE(relay.Start());
  std::atomic<uint16_t> serverId{0};
  std::atomic<uint32_t> arrived{0};
  std::atomic<bool> serverClosed{false};
  server.SetEventObserver([&](const FakeServerEvent& e) {
    if (e.code == SESSION_EVENT_ACCEPTED) serverId = e.sessionId;
    if (e.code == SESSION_EVENT_DATA) ++arrived;
    if (e.code == SESSION_EVENT_CLOSED) serverClosed = true;
  });

  LogCapture log;
  ClientRecorder client;
  const WBASE_NOTIFY notify = client.Notify();
  const std::string link = "TCP:127.0.0.1:" + std::to_string(relay.port()) + ";";
  const uint16_t id = ClientManager()->CreateSession(link.c_str(), SESSION_TYPE_RELIABLE, kPreCloseApp, &notify);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  uint32_t window = 8 << 20;
  ASSERT_EQ(ClientManager()->SetSessionOption(id, SESSION_OPTION_SENDWINDOW, &window, 4), S_OK);
  const uint32_t sessionsBefore = Client()->GetSessionCount();

  // Fewer messages than the receiver's pause mark, so its event queue never overflows.
  constexpr uint32_t kCount = 300;
  constexpr uint32_t kSize = 16000;
  for (uint32_t i = 0; i < kCount; ++i) {
    std::vector<uint8_t> message(kSize, uint8_t(i));
    message[0] = uint8_t(i >> 8);
    ASSERT_EQ(ClientManager()->SendData(id, message.data(), kSize), S_OK) << i;
  }
  const size_t ownerEvents = client.Events(id).size();
  ASSERT_EQ(ClientManager()->CloseSession(id), S_OK);
  EXPECT_EQ(log.CountStartingWith("Pre close reliable session, sessionid = " + std::to_string(id) + ","), 1u);
  EXPECT_LT(arrived.load(), kCount);
  // Closing: the owner's calls fail, the session stays until it finished.
  const uint8_t more[] = {1};
  EXPECT_EQ(ClientManager()->SendData(id, more, 1), E_FAIL);
  SESSION_INFO info{};
  EXPECT_EQ(ClientManager()->GetSessionInfo(id, &info), E_FAIL);
  EXPECT_EQ(ClientManager()->SetSessionUserData(id, 1, nullptr), E_FAIL);
  EXPECT_EQ(Client()->GetSessionCount(), sessionsBefore);

  ASSERT_TRUE(server.WaitUntil([&] { return arrived.load() == kCount; }, 10000)) << arrived.load();
  // The peer's last acknowledgement may wait for its housekeeping tick.
  ASSERT_GE(MoveClockUntil([&] { return serverClosed.load() && Client()->GetSessionCount() < sessionsBefore; },
                           20000, 100),
            0);
  uint32_t expected = 0;
  for (const testsupport::FakeServerReceived& r : server.Received()) {
    ASSERT_EQ(r.data.size(), kSize);
    ASSERT_EQ(r.data[0], uint8_t(expected >> 8));
    ASSERT_EQ(r.data[kSize - 1], uint8_t(expected));
    ++expected;
  }
  EXPECT_EQ(expected, kCount);
  const std::vector<FakeServerEvent> events = server.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().code, uint32_t(SESSION_EVENT_CLOSED)) << "the bye comes after the last message";
  EXPECT_EQ(events.back().sessionId, serverId.load());
  EXPECT_EQ(log.CountStartingWith("Heartbeat timeout"), 0u);
  EXPECT_EQ(client.Events(id).size(), ownerEvents) << "nothing reaches the owner after its close";
  server.Close(serverId.load());
}

// The peer takes the session and the messages but never acknowledges: the socket layer
// wrote every packet, only the acknowledgements are missing.
TEST(SessionPreCloseTest, WithASilentPeerTheCloseEndsAfterHalfTheTimeout) {
  ASSERT_NE(ClientManager(), nullptr);
  sessiontest::RawTcpPeer peer;
  LogCapture log;
  ClientRecorder client;
  const WBASE_NOTIFY notify = client.Notify();
  const uint16_t id = ClientManager()->CreateSession(peer.AddrLink().c_str(), SESSION_TYPE_RELIABLE, kPreCloseApp, &notify);
  ASSERT_NE(id, 0);
  uint16_t src = 0;
  ASSERT_TRUE(peer.AcceptRequest(&src));
  ASSERT_TRUE(peer.Write(sessiontest::ReplyPacket(src, 777, 0, SESSION_SECURITY_NONE)));
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  ASSERT_EQ(ClientManager()->SetSessionTimeout(id, 15000), S_OK);
  const std::vector<uint8_t> message(10, 0x42);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ClientManager()->SendData(id, message.data(), 10), S_OK);
  const uint32_t sessionsBefore = Client()->GetSessionCount();

  const std::string preClose = "Pre close reliable session, sessionid = " + std::to_string(id) + ",";
  ASSERT_EQ(ClientManager()->CloseSession(id), S_OK);
  EXPECT_EQ(log.CountStartingWith(preClose), 1u);
  const uint32_t packetBytes = 3 * (7 + 10);
  // Every packet was written: what holds the close is what the peer did not acknowledge.
  EXPECT_EQ(CountEndingWith(log, "ackbuffer size = " + std::to_string(packetBytes) + ".\n"), 1u);
  // A second close changes nothing.
  EXPECT_EQ(ClientManager()->CloseSession(id), S_OK);
  EXPECT_EQ(log.CountStartingWith(preClose), 1u);
  EXPECT_EQ(log.CountStartingWith("Send Session Bye,sessionid = " + std::to_string(id) + ","), 0u);
  EXPECT_EQ(Client()->GetSessionCount(), sessionsBefore);

  const int64_t moved = MoveClockUntil([&] { return Client()->GetSessionCount() < sessionsBefore; }, 20000);
  // At the first housekeeping tick (every 5 s) at least 7.5 s after the close; the
  // heartbeat time-out (15 s) does not come first.
  EXPECT_GE(moved, 7500);
  EXPECT_LE(moved, 13500);
  EXPECT_TRUE(log.Contains("CheckSessionTimeout, close applayerclosed session, sessionid = " + std::to_string(id) +
                           ", session state = 4 ackbuffer size = " + std::to_string(packetBytes) + ".\n"));
  EXPECT_EQ(log.CountStartingWith("Send Session Bye,sessionid = " + std::to_string(id) + ","), 1u);
  EXPECT_EQ(log.CountStartingWith("Heartbeat timeout"), 0u);
  EXPECT_EQ(client.Codes(id), std::vector<uint32_t>{SESSION_EVENT_CREATED});
}

}  // namespace
