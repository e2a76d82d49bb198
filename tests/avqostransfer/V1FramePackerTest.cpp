// Cutting frames into media segments: segment sizes and flags, the reference-frame
// rule, and the segment record of the receiving side.
#include <gtest/gtest.h>

#include <vector>

#include "Sonvix/avqostransfer/v1famepacker.h"
#include "tests/avqostransfer/QosTestHelpers.h"

namespace {

using avqos_transfer::CFramePackerV1;
using avqos_transfer::V1MediaSegment;

// Copies each segment as the packer hands it over, in order, so sizes and header bytes can be read
// after WriteSample returns.
struct PackedSegments final : avqos_transfer::IFramePacketCallbackV1 {
  std::vector<std::vector<uint8_t>> segments;
  void OnFramePacket(const uint8_t* segment, uint32_t length, uint8_t, int8_t, int8_t) override {
    segments.emplace_back(segment, segment + length);
  }
  std::vector<size_t> Sizes() const {
    std::vector<size_t> sizes;
    for (const auto& s : segments) sizes.push_back(s.size());
    return sizes;
  }
  // Reads the reference frame number, low byte first, from the 11-byte header of a frame's first
  // segment. For a continuation segment these bytes would be payload, so the index must name a
  // first segment.
  uint16_t RefOf(size_t i) const { return static_cast<uint16_t>(segments[i][9] | segments[i][10] << 8); }
};

struct PackerFixture {
  CFramePackerV1 packer;
  PackedSegments out;
  explicit PackerFixture(int frameLen) {
    packer.SetCallback(&out);
    packer.SetFrameLen(frameLen);
  }
  // Head and body point into one buffer, the head being its first headBytes bytes. headBytes must
  // not exceed bytes, or the unsigned body length would wrap.
  bool Write(uint32_t bytes, uint16_t number, bool key, int8_t tid = 0, uint32_t headBytes = 0) {
    std::vector<uint8_t> frame(bytes);
    for (uint32_t i = 0; i < bytes; ++i) frame[i] = static_cast<uint8_t>(i * 7 + number);
    return packer.WriteSample(frame.data(), headBytes, frame.data() + headBytes, bytes - headBytes, number, key, 0,
                              tid);
  }
};

// The first segment spends 11 bytes on its header, the others 3. At length 100 a frame of 89 just
// fits; one of 90 leaves 1 byte, a second segment of 4. For 5,000 bytes at 998: 987 + 4 * 995 =
// 4,967, and the remaining 33 make the last segment 36. Flag 1 marks the first segment, 2 the
// last, 3 both.
TEST(V1FramePackerTest, CutsFramesIntoSegmentsOfTheFrameLength) {
  struct Case {
    int frameLen;
    uint32_t frameBytes;
    std::vector<size_t> sizes;
    std::vector<uint8_t> flags;
  } cases[] = {
      {100, 89, {100}, {3}},
      {100, 90, {100, 4}, {1, 2}},
      {998, 5000, {998, 998, 998, 998, 998, 36}, {1, 0, 0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    PackerFixture f(c.frameLen);
    ASSERT_TRUE(f.Write(c.frameBytes, 1, true));
    EXPECT_EQ(f.out.Sizes(), c.sizes) << c.frameBytes;
    std::vector<uint8_t> flags;
    for (const auto& s : f.out.segments) flags.push_back(s[0]);
    EXPECT_EQ(flags, c.flags) << c.frameBytes;
    // Segment sequences run on; the first header carries the whole frame length.
    for (size_t i = 0; i < f.out.segments.size(); ++i) {
      EXPECT_EQ(f.out.segments[i][1] | f.out.segments[i][2] << 8, static_cast<int>(i));
    }
    EXPECT_EQ(f.out.segments[0][3] | f.out.segments[0][4] << 8, static_cast<int>(c.frameBytes));
  }
}

TEST(V1FramePackerTest, ReferencesTheNewestEarlierFrameOfTheSameOrLowerTemporalLayer) {
  PackerFixture f(998);
  EXPECT_FALSE(f.Write(50, 1, false)) << "no key frame yet";
  EXPECT_TRUE(f.out.segments.empty());
  // key(10, t0), 11 t2, 12 t1, 13 t2, 14 t0
  ASSERT_TRUE(f.Write(50, 10, true, 0));
  ASSERT_TRUE(f.Write(50, 11, false, 2));
  ASSERT_TRUE(f.Write(50, 12, false, 1));
  ASSERT_TRUE(f.Write(50, 13, false, 2));
  ASSERT_TRUE(f.Write(50, 14, false, 0));
  // Each 50-byte frame fits one segment, so index i is also the frame's index. The key frame names
  // itself; 12 (t1) passes over 11 (t2) and takes 10; 13 (t2) may use 12; 14 (t0) has to go back
  // to 10.
  const std::vector<uint16_t> expected = {10, 10, 10, 12, 10};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(f.out.RefOf(i), expected[i]) << i;
}

TEST(V1FramePackerTest, RefusesAFrameWhoseHeadDoesNotFitTheFirstSegment) {
  qostest::QosLogLines log;
  PackerFixture f(100);
  // 100 - 11 leaves 89 bytes for the head, so 89 is the largest that fits and 90 is refused.
  EXPECT_TRUE(f.Write(200, 1, true, 0, 89));
  EXPECT_EQ(f.out.segments[0].size(), 100u);
  EXPECT_FALSE(f.Write(200, 2, true, 0, 90));
  // The first frame made three segments (89 + 97 + 14 bytes of payload). The refused one added
  // none: the check comes before anything is handed to the callback.
  EXPECT_EQ(f.out.segments.size(), 3u);
  EXPECT_TRUE(log.HasPrefix("WriteSample stmid[0] frame 2 refused"));
  // An unset frame length refuses every frame instead of cutting empty segments.
  PackerFixture unset(0);
  EXPECT_FALSE(unset.Write(10, 1, true));
}

TEST(V1FramePackerTest, SetFrameLenRefusesMoreThan1000) {
  qostest::QosLogLines log;
  CFramePackerV1 packer;
  packer.SetFrameLen(998);
  packer.SetFrameLen(1001);
  // A refused length leaves the earlier one in force.
  EXPECT_EQ(packer.GetFrameLen(), 998);
  EXPECT_TRUE(log.HasPrefix("SetFrameLen stmid[0] len[1001] over 1000"));
  packer.SetFrameLen(1000);
  EXPECT_EQ(packer.GetFrameLen(), 1000);
}

TEST(V1MediaSegmentTest, HoldsAnySegmentUpToThePacketLimit) {
  struct Case {
    uint32_t length;
    uint8_t flags;
    bool made;
  } cases[] = {{1300, 0, true}, {1400, 2, true}, {1401, 0, false}, {10, 1, false}, {11, 1, true}, {2, 0, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.length);
    for (uint32_t i = 0; i < c.length; ++i) bytes[i] = static_cast<uint8_t>(i);
    // Set after the fill, which would leave 0 in the flags byte.
    if (!bytes.empty()) bytes[0] = c.flags;
    auto segment = V1MediaSegment::Make(bytes.data(), c.length, 1, 2, 3);
    ASSERT_EQ(segment != nullptr, c.made) << c.length;
    if (!segment) continue;
    EXPECT_EQ(segment->Length(), c.length);
    EXPECT_EQ(std::vector<uint8_t>(segment->Data(), segment->Data() + c.length), bytes) << "kept whole";
    EXPECT_EQ(segment->HeaderLength(), (c.flags & 1) ? 11u : 3u);
  }
}

TEST(V1MediaSegmentTest, SequenceOrderWrapsAt65536) {
  EXPECT_TRUE(avqos_transfer::V1SeqNewer(0, 65535));
  EXPECT_FALSE(avqos_transfer::V1SeqNewer(65535, 0));
  // At half the number range the distance is 0x8000 in both directions and cannot decide. The
  // larger number then counts as newer, so two segments are never each newer than the other.
  EXPECT_TRUE(avqos_transfer::V1SeqNewer(0x8000, 0));
  EXPECT_FALSE(avqos_transfer::V1SeqNewer(0, 0x8000));
  EXPECT_TRUE(avqos_transfer::V1SeqIsNext(0, 65535));
}

}  // namespace
