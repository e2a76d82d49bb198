// The fake server's per-session send queue: a session that stops reading costs one wait
// of its own and never holds the script for the other sessions, and a reader that is
// slow but goes on reading gets every message, in order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/FakeServer.h"

namespace {

using sessiontest::Framework;
using sessiontest::RawTcpClient;
using sessiontest::ReliableDataPacket;
using testsupport::FakeServer;
using testsupport::FakeServerAction;
using testsupport::FakeServerEvent;
using QueueClock = std::chrono::steady_clock;

constexpr uint16_t kQueueApp = 0x2B;
constexpr uint32_t kQueueWindow = 100000;    // six 30,000-byte packets over it still pass
constexpr uint32_t kQueueBigMessage = 30000;

std::vector<uint8_t> QueueRequest(uint16_t src) {
  return {0x00, 0x0E, 0x00, 0x00, 0x13, 0x40, uint8_t(kQueueApp >> 8), uint8_t(kQueueApp),
          uint8_t(src >> 8), uint8_t(src), 0x00, 0x00, 0x00, 0x00};
}

bool QueueAccepted(FakeServer& server, uint16_t id) {
  for (const FakeServerEvent& e : server.Events())
    if (e.sessionId == id && e.code == SESSION_EVENT_ACCEPTED) return true;
  return false;
}

// Opens a session of the raw client; the server's id of it, with a small send window.
uint16_t QueueOpen(FakeServer& server, RawTcpClient& peer, uint16_t port, uint16_t src) {
  std::vector<uint8_t> reply;
  if (!peer.Connect(port) || !peer.Write(QueueRequest(src)) || !peer.ReadPacket(&reply) ||
      reply.size() != kSessionReplyLen)
    return 0;
  const uint16_t own = ReadBe16(reply.data() + 6);
  if (!server.WaitUntil([&] { return QueueAccepted(server, own); }, 5000)) return 0;
  uint32_t window = kQueueWindow;
  if (server.Manager()->SetSessionOption(own, SESSION_OPTION_SENDWINDOW, &window, 4) != S_OK) return 0;
  return own;
}

std::vector<uint8_t> QueueNumbered(uint32_t n, uint32_t size) {
  std::vector<uint8_t> m(size, 0x5a);
  std::memcpy(m.data(), &n, 4);
  return m;
}

// The next data packet's payload, skipping other packets; false when none comes in time.
bool QueueReadData(RawTcpClient& peer, uint16_t* seq, std::vector<uint8_t>* payload, uint32_t timeoutMs) {
  std::vector<uint8_t> packet;
  while (peer.ReadPacket(&packet, timeoutMs)) {
    if ((packet[4] >> 4) != SESSION_PACKET_DATA) continue;
    *seq = ReadBe16(packet.data() + kSessionHeadLen);
    payload->assign(packet.begin() + kSessionReliableHeadLen, packet.end());
    return true;
  }
  return false;
}

TEST(FakeServerSendQueueTest, ASessionThatStopsReadingCostsOneWaitAndHoldsNoOtherSession) {
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kQueueApp, SESSION_SECURITY_NONE));
  server.AddRule({{}, {FakeServerAction::Echo()}});
  const uint16_t port = server.ListenTcp();
  ASSERT_NE(port, 0);

  // The dead reader writes twelve large messages and never reads or acknowledges: seven
  // echoes fill its window, five wait in its queue.
  RawTcpClient dead;
  const uint16_t deadId = QueueOpen(server, dead, port, 0x1001);
  ASSERT_NE(deadId, 0);
  constexpr uint32_t kEchoed = 12;
  for (uint16_t seq = 0; seq < kEchoed; ++seq)
    ASSERT_TRUE(dead.Write(ReliableDataPacket(deadId, seq, QueueNumbered(seq, kQueueBigMessage))));
  ASSERT_TRUE(server.WaitUntil([&] { return server.ReceivedBy(deadId).size() == kEchoed; }, 5000));

  // Another session's echo comes back at once, not after the dead one's waits.
  RawTcpClient live;
  const uint16_t liveId = QueueOpen(server, live, port, 0x1002);
  ASSERT_NE(liveId, 0);
  const auto asked = QueueClock::now();
  ASSERT_TRUE(live.Write(ReliableDataPacket(liveId, 0, QueueNumbered(77, 16))));
  uint16_t seq = 0;
  std::vector<uint8_t> payload;
  ASSERT_TRUE(QueueReadData(live, &seq, &payload, 3000));
  EXPECT_LT(QueueClock::now() - asked, std::chrono::seconds(2));
  EXPECT_EQ(payload, QueueNumbered(77, 16));
  EXPECT_GT(server.Queued(deadId), 0u);

  // One wait later the dead session's queue is dropped, and sends to it fail at once.
  const auto until = QueueClock::now() + std::chrono::seconds(8);
  while (!server.IsDead(deadId) && QueueClock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(server.IsDead(deadId));
  EXPECT_EQ(server.Queued(deadId), 0u);
  const auto sent = QueueClock::now();
  EXPECT_EQ(server.Send(deadId, QueueNumbered(1, 8)), E_FAIL);
  EXPECT_LT(QueueClock::now() - sent, std::chrono::milliseconds(500));
  EXPECT_FALSE(server.IsDead(liveId));
}

TEST(FakeServerSendQueueTest, AReaderSlowerThanTheWaitButReadingGetsEveryMessageInOrder) {
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kQueueApp, SESSION_SECURITY_NONE));
  const uint16_t port = server.ListenTcp();
  ASSERT_NE(port, 0);
  RawTcpClient slow;
  const uint16_t id = QueueOpen(server, slow, port, 0x1003);
  ASSERT_NE(id, 0);

  // Thirty messages are handed over at once; the reader takes one a quarter second, so
  // the whole takes longer than the 5 s a session may take nothing.
  constexpr uint32_t kMessages = 30;
  const auto start = QueueClock::now();
  for (uint32_t n = 0; n < kMessages; ++n) ASSERT_EQ(server.Send(id, QueueNumbered(n, kQueueBigMessage)), S_OK) << n;
  EXPECT_LT(QueueClock::now() - start, std::chrono::seconds(1));
  EXPECT_GT(server.Queued(id), 0u);

  for (uint32_t n = 0; n < kMessages; ++n) {
    uint16_t seq = 0;
    std::vector<uint8_t> payload;
    ASSERT_TRUE(QueueReadData(slow, &seq, &payload, 8000)) << n;
    EXPECT_EQ(payload, QueueNumbered(n, kQueueBigMessage)) << n;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::vector<uint8_t> ack(kSessionAckLen);
    EncodeSessionAck(ack.data(), id, kSessionProtocolVersion, seq);
    ASSERT_TRUE(slow.Write(ack));
  }
  EXPECT_GT(QueueClock::now() - start, std::chrono::milliseconds(5500));
  EXPECT_FALSE(server.IsDead(id));
  EXPECT_EQ(server.Queued(id), 0u);
}

}  // namespace
