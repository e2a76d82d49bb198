// What a reliable TCP session writes in a batch leaves in one system call: the
// acknowledgements of messages the peer wrote together, and the packets left unsent
// while the socket was full, once it drains. Each write is seen where it reaches the
// system (SendmsgRecorder.h); the bytes must be those that separate writes would send.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/RawPeerSessionTest.h"
#include "tests/sessionmanager/SendmsgRecorder.h"
#include "tests/sessionmanager/SessionPeers.h"

namespace {

using sessiontest::ClientManager;
using sessiontest::ClientRecorder;
using sessiontest::RawTcpPeer;
using sessiontest::ReliableDataPacket;
using sessiontest::ReplyPacket;
using sessiontest::SendCall;
using sessiontest::SendmsgRecorder;

constexpr uint16_t kBatchPeerId = 778;
constexpr uint32_t kOptionSendQueueLimit = 0x1001;

uint8_t TypeOf(const std::vector<uint8_t>& packet) { return uint8_t(packet[4] >> 4); }

struct PacketAt {
  size_t offset;
  size_t size;
  uint8_t type;
};

// The whole packets of a stream that starts at a packet's start.
std::vector<PacketAt> PacketsOf(const std::vector<uint8_t>& stream) {
  std::vector<PacketAt> out;
  for (size_t at = 0; at + kSessionHeadLen <= stream.size();) {
    const size_t size = ReadBe16(stream.data() + at);
    if (size < kSessionHeadLen || at + size > stream.size()) break;
    out.push_back({at, size, uint8_t(stream[at + 4] >> 4)});
    at += size;
  }
  return out;
}

// The packets of one type in a stream, joined. The session's heartbeat timer writes
// whenever it fires (a slow run may see one); it is part of no batch.
std::vector<uint8_t> OfType(const std::vector<uint8_t>& stream, uint8_t type) {
  std::vector<uint8_t> out;
  for (const PacketAt& p : PacketsOf(stream))
    if (p.type == type)
      out.insert(out.end(), stream.begin() + std::ptrdiff_t(p.offset),
                 stream.begin() + std::ptrdiff_t(p.offset + p.size));
  return out;
}

std::vector<uint8_t> Joined(const std::vector<SendCall>& calls) {
  std::vector<uint8_t> out;
  for (const SendCall& call : calls) out.insert(out.end(), call.bytes.begin(), call.bytes.end());
  return out;
}

class SessionSendBatchTest : public sessiontest::RawPeerSessionTest {
 protected:
  SessionSendBatchTest() : RawPeerSessionTest(kBatchPeerId) {}

  SendmsgRecorder recorder{peer.Port()};  // made before SetUp: it sees the whole stream
};

TEST_F(SessionSendBatchTest, AcknowledgementsOfMessagesReadTogetherLeaveInOneWrite) {
  const size_t before = recorder.Count();
  const size_t writtenBefore = Joined(recorder.Calls()).size();
  std::vector<uint8_t> burst;
  constexpr uint16_t kMessages = 9;  // an acknowledgement every third
  for (uint16_t seq = 0; seq < kMessages; ++seq) {
    const std::vector<uint8_t> packet = ReliableDataPacket(id, seq, {uint8_t(seq), 0x42});
    burst.insert(burst.end(), packet.begin(), packet.end());
  }
  ASSERT_TRUE(peer.Write(burst));

  // Once the session took them all, a heartbeat's answer comes behind what they made
  // it write.
  ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, kMessages));
  uint8_t heartbeat[kSessionHeadLen];
  EncodeSessionHead(heartbeat, kSessionHeadLen, id, kSessionProtocolVersion, SESSION_PACKET_HEARTBEAT);
  ASSERT_TRUE(peer.Write({heartbeat, heartbeat + kSessionHeadLen}));
  std::vector<uint8_t> read;
  std::vector<uint16_t> acked;
  std::vector<uint8_t> packet;
  for (;;) {
    ASSERT_TRUE(peer.ReadPacket(&packet)) << acked.size() << " acknowledgements";
    read.insert(read.end(), packet.begin(), packet.end());
    if (TypeOf(packet) == SESSION_PACKET_HEARTBEATACK) break;
    if (TypeOf(packet) != SESSION_PACKET_ACK) continue;
    SessionAckView ack{};
    ASSERT_TRUE(ParseSessionAck(packet.data(), uint32_t(packet.size()), &ack));
    acked.push_back(ack.wLastRecvSeq);
    std::vector<uint8_t> separate(kSessionAckLen);
    EncodeSessionAck(separate.data(), kBatchPeerId, kSessionProtocolVersion, acked.back());
    EXPECT_EQ(packet, separate);
  }
  // One every third message (the first may come sooner when the last one is old).
  EXPECT_GE(acked.size(), 3u);
  EXPECT_TRUE(std::is_sorted(acked.begin(), acked.end()));

  ASSERT_TRUE(recorder.WaitForWritten(writtenBefore + read.size()));
  const std::vector<SendCall> all = recorder.Calls();
  std::vector<SendCall> calls;
  for (size_t i = before; i < all.size(); ++i)
    if (!OfType(all[i].bytes, SESSION_PACKET_ACK).empty()) calls.push_back(all[i]);
  ASSERT_EQ(calls.size(), 1u) << "the acknowledgements left in " << calls.size() << " writes";
  EXPECT_EQ(calls[0].taken, ssize_t(calls[0].offered));
  EXPECT_GE(calls[0].pieces, acked.size());
  EXPECT_EQ(OfType(calls[0].bytes, SESSION_PACKET_ACK), OfType(read, SESSION_PACKET_ACK));
}

TEST_F(SessionSendBatchTest, PacketsLeftUnsentWhileTheSocketWasFullLeaveInOneWriteOnceItDrains) {
  SetOption(SESSION_OPTION_SENDWINDOW, 0x7FFFFFFF);
  // The peer reads nothing until the system takes no more and the socket layer queues.
  std::vector<std::vector<uint8_t>> messages;
  const std::vector<uint8_t> big(60000, 0xb6);
  while (!recorder.AnyShort()) {
    ASSERT_LT(messages.size(), 2000u) << "the system never filled";
    ASSERT_EQ(Send(big), S_OK);
    messages.push_back(big);
  }
  // Two more keep the queue from running dry; then the socket layer refuses everything,
  // so what follows stays with the session, unsent.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Send(big), S_OK);
    messages.push_back(big);
  }
  SetOption(kOptionSendQueueLimit, 0);
  const size_t firstUnsent = messages.size();
  constexpr size_t kUnsent = 16;
  for (size_t i = 0; i < kUnsent; ++i) {
    const std::vector<uint8_t> small(100, uint8_t(i));
    ASSERT_EQ(Send(small), S_OK);
    messages.push_back(small);
  }
  SetOption(kOptionSendQueueLimit, 0x40000);

  // Every packet arrives once, in order.
  std::vector<uint8_t> expected;
  std::vector<uint8_t> packet;
  for (size_t seq = 0; seq < messages.size();) {
    ASSERT_TRUE(peer.ReadPacket(&packet)) << "packet " << seq << " missing";
    if (TypeOf(packet) != SESSION_PACKET_DATA) continue;
    const std::vector<uint8_t> separate = ReliableDataPacket(kBatchPeerId, uint16_t(seq), messages[seq]);
    ASSERT_EQ(packet, separate) << "packet " << seq;
    expected.insert(expected.end(), separate.begin(), separate.end());
    ++seq;
  }
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_SENDREADY));

  // The stream the calls wrote, past the request, holds exactly those packets.
  const size_t requestLen = ReadBe16(Joined(recorder.Calls()).data());
  ASSERT_TRUE(recorder.WaitForWritten(requestLen + expected.size()));
  const std::vector<SendCall> calls = recorder.Calls();
  const std::vector<uint8_t> stream = Joined(calls);
  const std::vector<uint8_t> past(stream.begin() + std::ptrdiff_t(requestLen), stream.end());
  ASSERT_EQ(OfType(past, SESSION_PACKET_DATA), expected);

  // The first write that was given any of the unsent packets was given all of them.
  size_t unsentStart = 0;
  size_t unsentEnd = 0;
  size_t seq = 0;
  for (const PacketAt& p : PacketsOf(past)) {
    if (p.type != SESSION_PACKET_DATA) continue;
    if (seq == firstUnsent) unsentStart = requestLen + p.offset;
    unsentEnd = requestLen + p.offset + p.size;
    ++seq;
  }
  size_t at = 0;
  for (const SendCall& call : calls) {
    if (at + call.offered > unsentStart) {
      EXPECT_GE(at + call.offered, unsentEnd) << "the first write of the unsent packets was given "
                                              << call.offered << " bytes in " << call.pieces << " pieces";
      EXPECT_GE(call.pieces, kUnsent);
      return;
    }
    at += call.taken > 0 ? size_t(call.taken) : 0;
  }
  FAIL() << "no write offered the unsent packets";
}

}  // namespace
