// The reliable session's send window and its acknowledgements, seen from a hand-driven
// TCP peer: when SendData starts answering E_PENDING, the one ready-to-send that follows
// an acknowledgement, and acknowledgements across the 16-bit sequence wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/LogCapture.h"
#include "tests/sessionmanager/RawPeerSessionTest.h"
#include "tests/sessionmanager/SessionPeers.h"

namespace {

using sessiontest::ClientManager;
using sessiontest::ClientRecorder;
using sessiontest::RawTcpPeer;
using sessiontest::ReplyPacket;

constexpr uint16_t kPeerId = 777;

std::vector<uint8_t> AckPacket(uint16_t dst, uint16_t lastRecvSeq) {
  std::vector<uint8_t> out(kSessionAckLen);
  EncodeSessionAck(out.data(), dst, kSessionProtocolVersion, lastRecvSeq);
  return out;
}

class SessionAckWindowTest : public sessiontest::RawPeerSessionTest {
 protected:
  SessionAckWindowTest() : RawPeerSessionTest(kPeerId) {}

  void SetWindow(uint32_t bytes) { SetOption(SESSION_OPTION_SENDWINDOW, bytes); }
  // Returns once the session handled everything the peer wrote before: a heartbeat
  // follows it on the stream, and the session's answer comes back behind.
  bool Settle() {
    uint8_t heartbeat[kSessionHeadLen];
    EncodeSessionHead(heartbeat, kSessionHeadLen, id, kSessionProtocolVersion, SESSION_PACKET_HEARTBEAT);
    if (!peer.Write({heartbeat, heartbeat + kSessionHeadLen})) return false;
    std::vector<uint8_t> packet;
    while (peer.ReadPacket(&packet))
      if ((packet[4] >> 4) == SESSION_PACKET_HEARTBEATACK) return true;
    return false;
  }
  // Reads `count` data packets; the sequence number of the last.
  uint16_t ReadData(uint32_t count) {
    std::vector<uint8_t> packet;
    uint16_t seq = 0;
    for (uint32_t i = 0; i < count;) {
      if (!peer.ReadPacket(&packet)) {
        ADD_FAILURE() << "data packet " << i << " of " << count << " missing";
        return seq;
      }
      if ((packet[4] >> 4) != SESSION_PACKET_DATA) continue;
      seq = ReadBe16(packet.data() + kSessionHeadLen);
      ++i;
    }
    return seq;
  }
};

TEST_F(SessionAckWindowTest, TheWindowBlocksPastItsBytesAndSixPacketsOrAtFiftyThousandPackets) {
  struct Case {
    uint32_t window;
    uint32_t messageLen;
    uint32_t acceptedBeforePending;
  };
  // Six packets over the window still pass; the seventh makes the next send wait. Small
  // packets wait at 50,000 whatever their bytes.
  const Case cases[] = {{100000, 30000, 7}, {0x7FFFFFFF, 1, 50000}};
  uint16_t nextSeq = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messageLen);
    SetWindow(c.window);
    const std::vector<uint8_t> message(c.messageLen, 0x5a);
    for (uint32_t i = 0; i < c.acceptedBeforePending; ++i) ASSERT_EQ(Send(message), S_OK) << i;
    EXPECT_EQ(Send(message), E_PENDING);
    EXPECT_EQ(Send(message), E_PENDING);

    // One acknowledgement of everything frees the window: exactly one ready-to-send.
    // (A socket that was full may add its own once the peer reads, so count after it.)
    const uint16_t last = ReadData(c.acceptedBeforePending);
    EXPECT_EQ(last, uint16_t(nextSeq + c.acceptedBeforePending - 1));
    nextSeq = uint16_t(last + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const size_t before = client.Count(id, SESSION_EVENT_SENDREADY);
    ASSERT_TRUE(peer.Write(AckPacket(id, last)));
    ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_SENDREADY, before + 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(client.Count(id, SESSION_EVENT_SENDREADY), before + 1);
    ASSERT_EQ(Send(message), S_OK);
    ASSERT_TRUE(peer.Write(AckPacket(id, ReadData(1))));
    ++nextSeq;
    // The acknowledgement lands before the next case counts its packets.
    ASSERT_TRUE(Settle());
  }
}

TEST_F(SessionAckWindowTest, AcknowledgementsReleaseAcrossTheSequenceWrap) {
  // Numbers 0 to 65533 go out and are acknowledged in rounds, so the next four packets
  // are 65534, 65535, 0 and 1.
  const std::vector<uint8_t> message{1};
  constexpr uint32_t kBeforeWrap = 65534;
  for (uint32_t sent = 0; sent < kBeforeWrap;) {
    const uint32_t round = std::min<uint32_t>(1000, kBeforeWrap - sent);
    for (uint32_t i = 0; i < round; ++i) ASSERT_EQ(Send(message), S_OK);
    const uint16_t last = ReadData(round);
    ASSERT_EQ(last, uint16_t(sent + round - 1));
    ASSERT_TRUE(peer.Write(AckPacket(id, last)));
    sent += round;
  }
  ASSERT_TRUE(Settle());
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Send(message), S_OK);
  std::vector<uint16_t> seqs;
  for (int i = 0; i < 4; ++i) seqs.push_back(ReadData(1));
  EXPECT_EQ(seqs, (std::vector<uint16_t>{65534, 65535, 0, 1}));

  // An old number releases nothing and says so; 65535 releases the first two.
  LogCapture log;
  ASSERT_TRUE(peer.Write(AckPacket(id, 65533)));
  ASSERT_TRUE(peer.Write(AckPacket(id, 65535)));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(log.HasPrefix("session : " + std::to_string(id) + " receive repeat ack seq num : 65533"));

  // A reconnect in which the peer reports the same old number writes again only what
  // is still held: 0 and 1.
  SessionReconnectView reconnect{};
  ASSERT_TRUE(peer.AcceptReconnect(&reconnect));
  std::vector<uint8_t> reply(kSessionReplyLen);
  EncodeSessionReply(reply.data(), id, kPeerId, 0, SESSION_SECURITY_NONE, 65533);
  ASSERT_TRUE(peer.Write(reply));
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_RECONNECTED));
  std::vector<uint16_t> resent;
  std::vector<uint8_t> packet;
  while (peer.ReadPacket(&packet, 300))
    if ((packet[4] >> 4) == SESSION_PACKET_DATA) resent.push_back(ReadBe16(packet.data() + kSessionHeadLen));
  EXPECT_EQ(resent, (std::vector<uint16_t>{0, 1}));

  // 1 releases the rest: the close is not put off, the bye leaves at once.
  ASSERT_TRUE(peer.Write(AckPacket(id, 1)));
  ASSERT_TRUE(Settle());
  ClientManager()->CloseSession(id);
  bool bye = false;
  while (!bye && peer.ReadPacket(&packet, 1000)) bye = (packet[4] >> 4) == SESSION_PACKET_BYE;
  EXPECT_TRUE(bye);
  EXPECT_FALSE(log.HasPrefix("Pre close reliable session"));
}

}  // namespace
