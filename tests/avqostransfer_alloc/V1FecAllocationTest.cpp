// Layered-video FEC on a relay's per-receiver path: groups whose unit length changes
// from one group to the next (segments of every length) cost no allocation for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/V1FecDecoder.h"
#include "Sonvix/avqostransfer/V1FecEncoder.h"
#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "tests/support/AllocationCounter.h"

namespace {

using avqos_transfer::V1FecDecoder;
using avqos_transfer::V1FecEncoder;
using avqos_transfer::V1FecPacketSet;
using avqos_transfer::V1MediaSegment;
using SegmentPtr = std::shared_ptr<V1MediaSegment>;

SegmentPtr FecSegment(uint16_t seq, uint32_t length) {
  std::vector<uint8_t> bytes(length, static_cast<uint8_t>(seq));
  bytes[0] = 0;  // a continuation segment: 3-byte header
  bytes[1] = static_cast<uint8_t>(seq);
  bytes[2] = static_cast<uint8_t>(seq >> 8);
  return V1MediaSegment::Make(bytes.data(), length, 0, 1, 0);
}

struct CountingListener final : avqos_transfer::IV1FecDecoderListener {
  int rebuilt = 0;
  void OnFecSegment(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t) override { ++rebuilt; }
  void OnFecGroupLoss(const std::vector<uint16_t>&, int) override {}
};

// Groups of four with two repairs; group g's longest unit is one of `lengths`.
struct Stream {
  std::vector<uint32_t> lengths;
  std::vector<SegmentPtr> segments;  // made before counting, used round
  uint16_t seq = 0;
  explicit Stream(std::vector<uint32_t> unitLengths) : lengths(std::move(unitLengths)) {
    for (int g = 0; g < 8; ++g)
      for (int i = 0; i < 4; ++i) segments.push_back(FecSegment(0, lengths[g % lengths.size()] - 10 * i));
  }
  const SegmentPtr& At(int group, int member) const { return segments[(group % 8) * 4 + member]; }
};

// The encoder encodes every group; alternating unit lengths allocate nothing once both
// lengths have been seen.
TEST(V1FecAllocation, EncodingGroupsOfChangingUnitLengthAllocatesNothing) {
  for (const std::vector<uint32_t>& lengths : {std::vector<uint32_t>{900}, {203, 303}, {1000, 400, 700}}) {
    SCOPED_TRACE(lengths.size());
    V1FecEncoder encoder;
    ASSERT_TRUE(encoder.AdjustFecParam(0, 4, 2, 2));
    Stream stream(lengths);
    V1FecPacketSet results[2];
    int groups = 0;
    const auto run = [&](int count) {
      for (int g = 0; g < count; ++g)
        for (int i = 0; i < 4; ++i) groups += encoder.AddSegment(stream.At(g, i), stream.seq++, results);
    };
    run(16);
    const testsupport::AllocationCount count;
    run(200);
    EXPECT_EQ(count.Made(), 0u);
    EXPECT_EQ(groups, 216);
  }
}

// The decoder rebuilds one lost member per group; a stream whose unit length changes
// every group costs no more allocations than one whose length never changes.
TEST(V1FecAllocation, DecodingGroupsOfChangingUnitLengthCostsNoMoreThanOneLength) {
  const auto allocations = [](const std::vector<uint32_t>& lengths, int* rebuilt) {
    V1FecEncoder encoder;
    encoder.AdjustFecParam(0, 4, 1, 2);
    V1FecDecoder decoder;
    CountingListener listener;
    decoder.SetListener(&listener);
    Stream stream(lengths);
    // Each group's repair, made before counting.
    std::vector<std::vector<uint8_t>> repairs;
    std::vector<uint32_t> repairLengths;
    V1FecPacketSet results[2];
    for (int g = 0; g < 8; ++g) {
      for (int i = 0; i < 4; ++i) {
        if (encoder.AddSegment(stream.At(g, i), static_cast<uint16_t>(g * 4 + i), results) == 0) continue;
        repairs.emplace_back(results[0].buffers[0], results[0].buffers[0] + results[0].length);
        repairLengths.push_back(results[0].length);
      }
    }
    uint64_t made = 0;
    for (int g = 0; g < 208; ++g) {
      const uint16_t first = static_cast<uint16_t>(g * 4);
      const testsupport::AllocationCount count;
      for (int i = 0; i < 4; ++i)
        if (i != 2) decoder.AddSeg(static_cast<uint16_t>(first + i), stream.At(g, i));
      decoder.AddFec(repairs[g % 8].data(), repairLengths[g % 8], first, 0x0F, 0);
      if (g >= 8) made += count.Made();
    }
    *rebuilt = listener.rebuilt;
    return made;
  };
  int rebuiltOne = 0, rebuiltMany = 0;
  const uint64_t one = allocations({900}, &rebuiltOne);
  const uint64_t many = allocations({1000, 400, 700, 203}, &rebuiltMany);
  EXPECT_EQ(rebuiltOne, 208);
  EXPECT_EQ(rebuiltMany, 208);
  EXPECT_LE(many, one);
}

// The first-generation encoder makes a repair beside each of the next group's first data
// packets: with its resend store off, encoding allocates nothing after the first groups.
TEST(V1FecAllocation, FirstGenerationEncodingWithoutTheStoreAllocatesNothing) {
  avqos_transfer::WFecEncoder encoder;
  ASSERT_TRUE(encoder.AdjustFECParam(8, 4, 1200, 8));
  encoder.SetSaveFlag(false);
  std::vector<uint8_t> frame(1100, 7), out(2 * (1200 + 2));
  int count = 0;
  int lengths[2] = {};
  int repairs = 0;
  const auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      encoder.Encode(frame.data(), int(frame.size()), out.data(), &count, lengths);
      repairs += count - 1;
    }
  };
  run(24);
  const testsupport::AllocationCount allocations;
  run(800);
  EXPECT_EQ(allocations.Made(), 0u);
  EXPECT_EQ(repairs, 4 * 102);
}

}  // namespace
