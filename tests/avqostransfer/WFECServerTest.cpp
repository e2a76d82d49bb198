/*
 * Feeds a WFECServer hand-built or sender-made packets and checks what it puts out: order,
 * position, bytes, regenerated repairs and requests for missing data. Packets go through
 * WriteUnit, directly or one per call through WriteEach, which turns the server's output arrays
 * into Out records. Describe renders these for order checks, while DataPacket and Expected supply
 * the right bytes independently of the server. A server keeps its groups between calls, so each
 * test builds its own and sets its shape before any write.
 */
#include "Sonvix/avqostransfer/WFECServer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "Sonvix/avqostransfer/wfec.h"
#include "tests/avqostransfer/QosTestHelpers.h"

using avqos_transfer::FecGroupOf;
using avqos_transfer::FecHeaderWord;
using avqos_transfer::FecIndexOf;
using avqos_transfer::FecLastOf;
using avqos_transfer::WFECServer;
using avqos_transfer::WFecEncoder;

namespace wfecserver_test {

using Packet = std::vector<uint8_t>;

// One packet the server put out. Group, index and last are decoded from its header word; position
// is the separate value the server reports beside it, and bytes include the header.
struct Out {
  int group;
  int index;
  int position;
  bool last;
  Packet bytes;
};


// A data packet of the group without an encoder (payload as SenderStream's).
Packet DataPacket(int group, int index, int framelen) {
  // The header word takes two bytes, low byte first, and framelen counts the payload alone: a
  // framelen of 20 gives a 22-byte packet.
  Packet packet(framelen + 2);
  const uint16_t word = FecHeaderWord(static_cast<uint16_t>(group), false, static_cast<uint8_t>(index));
  packet[0] = static_cast<uint8_t>(word);
  packet[1] = static_cast<uint8_t>(word >> 8);
  for (int b = 0; b < framelen; ++b) packet[b + 2] = qostest::FecFill(group, index, b);
  return packet;
}

// What a full-strength encoder makes as packet `index` of a group.
Packet Expected(int k, int group, int index, int framelen) {
  // With n = 2k there are as many repairs as data packets, so for k = 3 the indices 0 to 2 are
  // data and 3 to 5 repairs.
  wfec_t* code = wfec_new(k, 2 * k);
  std::vector<Packet> data;
  std::vector<const uint8_t*> pointers;
  for (int d = 0; d < k; ++d) {
    const Packet packet = DataPacket(group, d, framelen);
    // The code covers payloads only, so the two header bytes are cut off before encoding.
    data.emplace_back(packet.begin() + 2, packet.end());
  }
  for (auto& d : data) pointers.push_back(d.data());
  Packet packet(framelen + 2);
  const uint16_t word = FecHeaderWord(static_cast<uint16_t>(group), false, static_cast<uint8_t>(index));
  packet[0] = static_cast<uint8_t>(word);
  packet[1] = static_cast<uint8_t>(word >> 8);
  wfec_encode(code, pointers.data(), packet.data() + 2, index, framelen);
  wfec_free(code);
  return packet;
}

// Writes all packets in a single call. They must be non-empty in number and of one size, as just
// the first one's size is passed for the whole unit.
std::vector<Out> WriteUnit(WFECServer& server, const std::vector<Packet>& packets, uint32_t now = 1000) {
  Packet unit;
  for (const auto& p : packets) unit.insert(unit.end(), p.begin(), p.end());
  uint8_t* const* buffers = nullptr;
  const uint8_t* positions = nullptr;
  int length = 0;
  // A count left at -1 runs the loop below no more than 0 does, so a refused write comes back as
  // an empty result.
  int count = -1;
  server.Write(unit.data(), static_cast<int>(packets.front().size()), static_cast<int>(packets.size()), &buffers,
               &length, &count, &positions, now);
  std::vector<Out> outs;
  for (int i = 0; i < count; ++i) {
    const uint16_t word = static_cast<uint16_t>(buffers[i][0] | (buffers[i][1] << 8));
    // The bytes are copied out, so a result does not depend on the server's buffers once later
    // writes follow.
    outs.push_back({FecGroupOf(word), FecIndexOf(word), positions[i], FecLastOf(word),
                    Packet(buffers[i], buffers[i] + length)});
  }
  return outs;
}

std::vector<Out> WriteEach(WFECServer& server, const std::vector<Packet>& packets) {
  std::vector<Out> all;
  for (const auto& p : packets) {
    auto outs = WriteUnit(server, {p});
    all.insert(all.end(), outs.begin(), outs.end());
  }
  return all;
}

// Gives each packet as "group.index@position", so "0.2@1" is packet 2 of group 0 at position 1.
// The limit cuts off the tail of a stream that a test does not pin down.
std::string Describe(const std::vector<Out>& outs, size_t limit = 1000) {
  std::string text;
  for (size_t i = 0; i < outs.size() && i < limit; ++i) {
    text += (text.empty() ? "" : " ") + std::to_string(outs[i].group) + "." + std::to_string(outs[i].index) + "@" +
            std::to_string(outs[i].position);
  }
  return text;
}

Packet Cleared(Packet packet) {
  // The word is stored low byte first, so 0x04 in the second byte is its bit 10, the last flag.
  // Group and index stay as they were.
  packet[1] = static_cast<uint8_t>(packet[1] & ~0x04);
  return packet;
}

constexpr int kFramelen = 20;

TEST(WFECServer, FullStrengthSenderPassesEveryPacketOnceWithItsIndexAsPositionAndTheLastFlagCleared) {
  WFECServer server(2);
  ASSERT_TRUE(server.SetFECParam(3, 3, kFramelen));
  const auto input = qostest::FecSenderStream(3, 3, kFramelen, 5);
  const auto outs = WriteEach(server, input);
  ASSERT_EQ(outs.size(), input.size());
  bool sawLast = false;
  for (size_t i = 0; i < input.size(); ++i) {
    const uint16_t word = static_cast<uint16_t>(input[i][0] | (input[i][1] << 8));
    sawLast = sawLast || FecLastOf(word);
    EXPECT_EQ(outs[i].position, outs[i].index);
    EXPECT_FALSE(outs[i].last);
    EXPECT_EQ(outs[i].bytes, Cleared(input[i])) << i;
  }
  // Without a flagged packet in the input, the checks that the flag is cleared would prove
  // nothing.
  EXPECT_TRUE(sawLast);
  std::set<int> group1;
  for (const auto& o : outs) {
    if (o.group == 1) group1.insert(o.position);
  }
  EXPECT_EQ(group1, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST(WFECServer, WeakSenderGroupsAreFilledUpWithRegeneratedRepairsInTheSendersInterleaving) {
  WFECServer server(2);
  ASSERT_TRUE(server.SetFECParam(3, 3, kFramelen));
  // The sender makes one repair a group and the server is set to three, so indices 4 and 5 have to
  // come from the server. They appear between the next group's data packets, not in a burst.
  const auto outs = WriteEach(server, qostest::FecSenderStream(3, 1, kFramelen, 4));
  EXPECT_EQ(Describe(outs, 16),
            "0.0@0 0.1@1 0.2@2 0.3@3 1.0@0 0.4@4 1.1@1 0.5@5 1.2@2 1.3@3 2.0@0 1.4@4 2.1@1 1.5@5 2.2@2 2.3@3");
  for (const auto& o : outs) EXPECT_EQ(o.bytes, Expected(3, o.group, o.index, kFramelen)) << o.group << "." << o.index;
}

TEST(WFECServer, ALostDataPacketIsRebuiltWhenTheRepairCompletesTheGroup) {
  WFECServer server(2);
  ASSERT_TRUE(server.SetFECParam(3, 3, kFramelen));
  auto input = qostest::FecSenderStream(3, 2, kFramelen, 2);  // 0.0 0.1 0.2 0.3 1.0 0.4 ...
  input.erase(input.begin() + 1);
  const auto outs = WriteEach(server, {input[0], input[1], input[2]});
  // Position follows the order of output here, not the index: 0.2 goes out second at 1, the
  // rebuilt 0.1 at 2, and the repair at 3.
  EXPECT_EQ(Describe(outs), "0.0@0 0.2@1 0.1@2 0.3@3");
  EXPECT_EQ(outs[2].bytes, DataPacket(0, 1, kFramelen));
}

TEST(WFECServer, TheSamePacketTwiceIsPutOutOnce) {
  WFECServer server(2);
  ASSERT_TRUE(server.SetFECParam(3, 3, kFramelen));
  EXPECT_EQ(WriteUnit(server, {DataPacket(0, 0, kFramelen)}).size(), 1u);
  // The repeat comes in a separate call, so the server has to remember what it took earlier.
  EXPECT_EQ(WriteUnit(server, {DataPacket(0, 0, kFramelen)}).size(), 0u);
}

TEST(WFECServer, AJumpOfManyGroupsIsLoggedAndEachSkippedGroupIsAskedForWhileTheListHasRoom) {
  struct Case {
    int target;
    // Groups 0 to 2 are whole, so a jump to 10 skips 3 to 9, seven groups. A jump to 100 skips 97,
    // of which the list holds the first 40.
    int entries;
  } cases[] = {{10, 7}, {100, 40}};
  for (const auto& c : cases) {
    qostest::QosLogLines log;
    WFECServer server(2);
    ASSERT_TRUE(server.SetFECParam(3, 3, kFramelen));
    WriteEach(server, qostest::FecSenderStream(3, 3, kFramelen, 3));
    uint32_t entries[WFECServer::kNackListMax];
    int count = 0;
    EXPECT_FALSE(server.GetNackList(entries, &count));
    WriteUnit(server, {DataPacket(c.target, 0, kFramelen)});
    EXPECT_TRUE(log.HasPrefix("WriteFrame Group Data Lost from[")) << c.target;
    ASSERT_TRUE(server.GetNackList(entries, &count));
    ASSERT_EQ(count, c.entries) << c.target;
    // The upper 16 bits are a mask of missing data packets and the lower 16 the group; 7 is binary
    // 111, all three packets.
    for (int e = 0; e < count; ++e) EXPECT_EQ(entries[e], (7u << 16) | static_cast<uint32_t>(3 + e));
    EXPECT_EQ(server.LastPushedGroup(), c.target - 1);
  }
}

TEST(WFECServer, ANackAnswerAfterItsGroupRetiredPassesThroughAlone) {
  WFECServer server(2);
  ASSERT_TRUE(server.SetFECParam(3, 3, kFramelen));
  std::vector<Packet> input;
  for (int g = 0; g < 4; ++g) {
    for (int d = 0; d < 3; ++d) {
      // Group 1 gets only its packet 0, which leaves 1 and 2 missing: mask 2 + 4 = 6 in the
      // request below.
      if (g != 1 || d == 0) input.push_back(DataPacket(g, d, kFramelen));
    }
  }
  WriteEach(server, input);
  uint32_t entries[WFECServer::kNackListMax];
  int count = 0;
  ASSERT_TRUE(server.GetNackList(entries, &count));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(entries[0], (6u << 16) | 1u);

  const auto outs = WriteUnit(server, {DataPacket(1, 2, kFramelen), DataPacket(4, 0, kFramelen)});
  ASSERT_EQ(outs.size(), 1u);
  EXPECT_EQ(outs[0].bytes, DataPacket(1, 2, kFramelen));
  // The position is the index here; counting outputs would give 1, as only 1.0 went before it.
  EXPECT_EQ(outs[0].position, 2);
  // The answer is kept for receivers that ask for it too.
  const uint8_t* data = nullptr;
  int length = 0;
  // A kept packet is looked up by group * 32 + index, so 1.2 is 34.
  server.GetFrame(static_cast<uint16_t>(1 * 32 + 2), &data, &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Packet(data, data + length), DataPacket(1, 2, kFramelen));
}

TEST(WFECServer, OneCallNeverPutsOutMoreThanItsOutputBuffers) {
  qostest::QosLogLines log;
  WFECServer server(2);
  ASSERT_TRUE(server.SetFECParam(16, 16, 1));
  std::vector<Packet> unit;
  for (int g = 0; g < 3; ++g) {
    for (int d = 0; d < 16; ++d) unit.push_back(DataPacket(g, d, 1));
  }
  // 48 data packets and the 32 regenerated repairs of the first two groups.
  const auto outs = WriteUnit(server, unit);
  EXPECT_EQ(outs.size(), static_cast<size_t>(WFECServer::kMaxOutputs));
  // 48 + 32 makes 80 outputs, 16 more than the 64 that fit.
  EXPECT_TRUE(log.HasPrefix("Write from[0,0] output overflow, 16 packets dropped over 64"));
}

TEST(WFECServer, RefusesBadParametersAndWritesOfTheWrongLength) {
  qostest::QosLogLines log;
  WFECServer server(2);
  EXPECT_FALSE(server.SetFECParam(0, 3, kFramelen));
  EXPECT_FALSE(server.SetFECParam(3, 17, kFramelen));
  EXPECT_FALSE(server.SetFECParam(8, 16, kFramelen));  // three groups in flight
  EXPECT_TRUE(log.HasPrefix("SetFECParam group overflow[3>2]"));
  // The refusals before this leave the server usable: a good shape is still accepted.
  ASSERT_TRUE(server.SetFECParam(3, 3, kFramelen));
  EXPECT_EQ(WriteUnit(server, {DataPacket(0, 0, kFramelen + 1)}).size(), 0u);
  EXPECT_TRUE(log.HasPrefix("Write Args Error["));
}

}  // namespace wfecserver_test
