// FEC of layered video: groups and repair payloads on the sending side, rebuilt
// segments and group loss on the receiving side, and the choice of the FEC shape.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/V1FecAdjust.h"
#include "Sonvix/avqostransfer/V1FecDecoder.h"
#include "Sonvix/avqostransfer/V1FecEncoder.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"

namespace {

using avqos_transfer::V1FecDecoder;
using avqos_transfer::V1FecEncoder;
using avqos_transfer::V1FecPacketSet;
using avqos_transfer::V1MediaSegment;
using SegmentPtr = std::shared_ptr<V1MediaSegment>;

// A continuation segment of `length` bytes with recognisable content.
SegmentPtr FecSegment(uint16_t seq, uint32_t length, uint8_t sid = 1, uint8_t tid = 0, uint8_t key = 0) {
  // The caller must ask for at least 3 bytes, since bytes 0 to 2 are overwritten below whatever
  // the length is.
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seq * 31 + i);
  // Flags of 0 mean neither first nor last segment of a frame, so the header is the short one of 3
  // bytes: flags, then the sequence number with its low byte first. These writes must follow the
  // fill loop, which would otherwise overwrite them.
  bytes[0] = 0;
  bytes[1] = static_cast<uint8_t>(seq);
  bytes[2] = static_cast<uint8_t>(seq >> 8);
  return V1MediaSegment::Make(bytes.data(), length, key, sid, tid);
}

// With k 4 the fourth segment completes the group inside its own AddSegment call; no later segment
// is needed to push it out.
TEST(V1FecEncoderTest, FullGroupGivesOneResult) {
  V1FecEncoder encoder;
  encoder.SetHeaderReserve(7);
  ASSERT_TRUE(encoder.AdjustFecParam(0, 4, 2, 2));
  V1FecPacketSet results[2];
  int produced = 0;
  // The segments are 110 to 113 bytes long, so the group has to be sized by its last member.
  // Summing the return values shows that the four calls together closed one group.
  for (uint16_t seq = 10; seq <= 13; ++seq) produced += encoder.AddSegment(FecSegment(seq, 100 + seq), seq, results);
  ASSERT_EQ(produced, 1);
  EXPECT_EQ(results[0].repairCount, 2);
  EXPECT_EQ(results[0].firstSeq, 10);
  EXPECT_EQ(results[0].lastSeq, 13);
  // Bit i of the mask stands for firstSeq + i, so four consecutive members from 10 on give 0b1111.
  EXPECT_EQ(results[0].memberMask, 0x0Fu);
  // A unit is the segment plus 3 bytes, here 113 + 3 = 116. The header reserve of 7 set above is
  // not part of this length.
  EXPECT_EQ(results[0].length, 3u + 113u) << "the longest member's unit";
}

// Covers a group that closes early: 40 is too far from 10 to share its group, so the call that
// adds 40 delivers the repair for 10 alone and puts 40 into a fresh group.
TEST(V1FecEncoderTest, ASequenceGapOf24ClosesTheGroup) {
  V1FecEncoder encoder;
  ASSERT_TRUE(encoder.AdjustFecParam(0, 4, 2, 2));
  V1FecPacketSet results[2];
  // Kept in a variable because its unit is compared with the repair payload after the group has
  // closed.
  const SegmentPtr ten = FecSegment(10, 50);
  EXPECT_EQ(encoder.AddSegment(ten, 10, results), 0);
  ASSERT_EQ(encoder.AddSegment(FecSegment(40, 50), 40, results), 1);
  // The repair count does not exceed the number of members: r 2 was asked for, but one member gets
  // one repair.
  EXPECT_EQ(results[0].repairCount, 1) << "a group of one: k 1";
  EXPECT_EQ(results[0].memberMask, 1u);
  // With k 1 the repair payload is the unit itself.
  EXPECT_EQ(std::vector<uint8_t>(results[0].buffers[0], results[0].buffers[0] + results[0].length),
            std::vector<uint8_t>(ten->FecUnit(), ten->FecUnit() + ten->FecUnitLength()));
  // The new group started at 40.
  for (uint16_t seq = 41; seq <= 42; ++seq) encoder.AddSegment(FecSegment(seq, 50), seq, results);
  // Segment 43 is the fourth member after 40, 41 and 42, so this group closes by being full and
  // not by a gap.
  ASSERT_EQ(encoder.AddSegment(FecSegment(43, 50), 43, results), 1);
  EXPECT_EQ(results[0].firstSeq, 40);
}

// AdjustFecParam takes the stream id, k, r and the highest temporal layer to protect. A k of 17 is
// refused with a false return and a log line.
TEST(V1FecEncoderTest, LayersAboveTheMaximumAndBadParametersStayUnprotected) {
  qostest::QosLogLines log;
  V1FecEncoder encoder;
  EXPECT_FALSE(encoder.AdjustFecParam(9, 17, 2, 2));
  EXPECT_TRUE(log.HasPrefix("AdjustFecParam stmid[9] args[17 2] Error"));
  // Highest layer 0: a segment takes part if its temporal layer is 0, and a group closes at two
  // such members.
  ASSERT_TRUE(encoder.AdjustFecParam(0, 2, 3, 0));
  V1FecPacketSet results[2];
  EXPECT_EQ(encoder.AddSegment(FecSegment(1, 40), 1, results), 0);
  EXPECT_EQ(encoder.AddSegment(FecSegment(2, 40, 1, 1), 2, results), 0) << "temporal layer 1 is not protected";
  ASSERT_EQ(encoder.AddSegment(FecSegment(3, 40), 3, results), 1);
  EXPECT_EQ(results[0].repairCount, 2) << "r 3 on a group of two";
  // Segment 2 was passed over, so the members are 1 and 3: bits 0 and 2 counted from firstSeq 1.
  // The receiver learns from the zero bit that 2 does not belong to the group.
  EXPECT_EQ(results[0].memberMask, 0b101u);
  // These two segments would fill a group of k 2, yet with -1 even temporal layer 0 lies above the
  // maximum and no repair comes out.
  ASSERT_TRUE(encoder.AdjustFecParam(0, 2, 3, -1));
  EXPECT_EQ(encoder.AddSegment(FecSegment(4, 40), 4, results), 0);
  EXPECT_EQ(encoder.AddSegment(FecSegment(5, 40), 5, results), 0) << "layer -1: nothing protected";
}

// Records what the decoder reports, in the order of the calls. The bytes are copied, so the tests
// can compare them after the callback has returned.
struct RebuiltSegments final : avqos_transfer::IV1FecDecoderListener {
  struct Rebuilt {
    uint16_t seq;
    std::vector<uint8_t> bytes;
    uint8_t key, sid, tid;
  };
  std::vector<Rebuilt> rebuilt;
  // Each entry holds the sequence numbers of a whole group, received members included, and how
  // many more packets of it, members or repairs, are needed before it can be decoded.
  std::vector<std::pair<std::vector<uint16_t>, int>> losses;
  void OnFecSegment(uint16_t seq, const uint8_t* data, uint32_t length, uint8_t key, uint8_t sid,
                    uint8_t tid) override {
    rebuilt.push_back({seq, {data, data + length}, key, sid, tid});
  }
  void OnFecGroupLoss(const std::vector<uint16_t>& seqs, int missing) override { losses.push_back({seqs, missing}); }
};

// A group of four encoded from segments 100..103 (lengths differ), repairs r.
struct EncodedGroup {
  std::vector<SegmentPtr> segments;
  std::vector<std::vector<uint8_t>> repairs;
  uint32_t length = 0;
  // Runs a complete group through an encoder of its own. The highest layer is 2, so the temporal
  // layers 0 and 1 used below are all protected, and r must not exceed 4 if r repairs are
  // expected.
  EncodedGroup(int r, uint16_t first = 100) {
    V1FecEncoder encoder;
    encoder.AdjustFecParam(0, 4, r, 2);
    V1FecPacketSet results[2];
    for (uint16_t i = 0; i < 4; ++i) {
      const uint16_t seq = static_cast<uint16_t>(first + i);
      // Lengths are 400, 430, 460 and 490; sid runs 0, 1, 2, 0 and tid 0, 1, 0, 1; only the third
      // segment has the key flag. A member rebuilt with a neighbour's properties would therefore
      // be noticed.
      segments.push_back(FecSegment(seq, 400 + 30 * i, static_cast<uint8_t>(i % 3), static_cast<uint8_t>(i % 2),
                                    static_cast<uint8_t>(i == 2)));
      if (encoder.AddSegment(segments.back(), seq, results) == 0) continue;
      length = results[0].length;
      for (int j = 0; j < results[0].repairCount; ++j) {
        // The payloads are copied because encoder and results are local to this constructor, while
        // the tests use the repairs later. All repairs of a group share one length.
        repairs.emplace_back(results[0].buffers[j], results[0].buffers[j] + length);
      }
    }
  }
};

TEST(V1FecDecoderTest, RebuildsTheMissingMemberWithItsLengthAndLayers) {
  EncodedGroup group(2);
  ASSERT_EQ(group.length, 3u + 490u);
  // The decoder must try to decode on either event: when a repair arrives for members already
  // waiting, and when a member arrives for a repair already held.
  for (bool repairFirst : {false, true}) {
    V1FecDecoder decoder;
    RebuiltSegments out;
    decoder.SetListener(&out);
    // After the payload and its length come the first sequence number of the group, the member
    // mask and the index of this repair within the group.
    if (repairFirst) decoder.AddFec(group.repairs[0].data(), group.length, 100, 0x0F, 0);
    for (int i : {0, 1, 3}) decoder.AddSeg(static_cast<uint16_t>(100 + i), group.segments[i]);
    if (!repairFirst) decoder.AddFec(group.repairs[0].data(), group.length, 100, 0x0F, 0);
    ASSERT_EQ(out.rebuilt.size(), 1u) << repairFirst;
    const SegmentPtr& lost = group.segments[2];
    EXPECT_EQ(out.rebuilt[0].seq, 102);
    // The lost segment has 460 bytes but the repair 493, so the decoder must recover the true
    // length too and cut off the padding.
    EXPECT_EQ(out.rebuilt[0].bytes, std::vector<uint8_t>(lost->Data(), lost->Data() + lost->Length()));
    EXPECT_EQ(out.rebuilt[0].key, 1);
    EXPECT_EQ(out.rebuilt[0].sid, 2);
    EXPECT_EQ(out.rebuilt[0].tid, 0);
  }
}

// Any four different packets of this group, members or repairs, are enough to decode it. The
// reported number is four minus those at hand.
TEST(V1FecDecoderTest, ReportsWhatAGroupStillNeeds) {
  EncodedGroup group(3);
  V1FecDecoder decoder;
  RebuiltSegments out;
  decoder.SetListener(&out);
  decoder.AddSeg(100, group.segments[0]);
  decoder.AddFec(group.repairs[0].data(), group.length, 100, 0x0F, 0);
  ASSERT_EQ(out.losses.size(), 1u);
  EXPECT_EQ(out.losses[0].first, (std::vector<uint16_t>{100, 101, 102, 103}));
  // One member and one repair are there: 4 - 2 = 2.
  EXPECT_EQ(out.losses[0].second, 2);
  // Repairs 0 and 2 with one member: a code of r 3 rebuilds the other two... with one more.
  decoder.AddFec(group.repairs[2].data(), group.length, 100, 0x0F, 2);
  EXPECT_EQ(out.losses.back().second, 1);
  // Now two members and two repairs make four, and both lost members are rebuilt in this one call,
  // in sequence order.
  decoder.AddSeg(103, group.segments[3]);
  ASSERT_EQ(out.rebuilt.size(), 2u);
  EXPECT_EQ(out.rebuilt[0].seq, 101);
  EXPECT_EQ(out.rebuilt[1].seq, 102);
  EXPECT_EQ(out.rebuilt[1].bytes.size(), group.segments[2]->Length());
}

TEST(V1FecDecoderTest, AllMembersBeforeTheRepairLeaveNothingToDo) {
  EncodedGroup group(1);
  V1FecDecoder decoder;
  RebuiltSegments out;
  decoder.SetListener(&out);
  for (int i = 0; i < 4; ++i) decoder.AddSeg(static_cast<uint16_t>(100 + i), group.segments[i]);
  // Without a repair the decoder cannot know which group a segment belongs to, so it keeps all
  // four waiting. The repair then claims them, and the count falls to 0.
  EXPECT_EQ(decoder.PendingCount(), 4u);
  decoder.AddFec(group.repairs[0].data(), group.length, 100, 0x0F, 0);
  EXPECT_EQ(decoder.PendingCount(), 0u);
  EXPECT_TRUE(out.rebuilt.empty());
  EXPECT_TRUE(out.losses.empty());
}

// The decoder must remember a finished group for a while. Otherwise a late repair would open it
// again, find its members gone and ask for packets nobody needs.
TEST(V1FecDecoderTest, ARepairAfterTheGroupWasRebuiltChangesNothing) {
  EncodedGroup group(2);
  V1FecDecoder decoder;
  RebuiltSegments out;
  decoder.SetListener(&out);
  for (int i : {0, 1, 3}) decoder.AddSeg(static_cast<uint16_t>(100 + i), group.segments[i]);
  decoder.AddFec(group.repairs[0].data(), group.length, 100, 0x0F, 0);
  ASSERT_EQ(out.rebuilt.size(), 1u);
  // The second repair of the same group comes late: nothing is missing, nothing to ask for.
  decoder.AddFec(group.repairs[1].data(), group.length, 100, 0x0F, 1);
  EXPECT_TRUE(out.losses.empty());
  EXPECT_EQ(out.rebuilt.size(), 1u);
  // Once the stream is far beyond it, the number may name a group of the next cycle.
  for (uint32_t seq = 104; seq < 100 + 0x5000; ++seq) decoder.AddSeg(static_cast<uint16_t>(seq), group.segments[0]);
  // The very repair that was ignored above now opens a new group, and a loss is reported for it.
  decoder.AddFec(group.repairs[1].data(), group.length, 100, 0x0F, 1);
  EXPECT_EQ(out.losses.size(), 1u);
}

TEST(V1FecDecoderTest, NeverReadsOrWritesPastAUnit) {
  EncodedGroup group(2);
  qostest::QosLogLines log;
  {
    // A repair of another length than the packet that opened the group is dropped.
    V1FecDecoder decoder;
    RebuiltSegments out;
    decoder.SetListener(&out);
    // Cut from a genuine repair, so its length is the one thing wrong with it.
    std::vector<uint8_t> shorter(group.repairs[1].begin(), group.repairs[1].begin() + 20);
    decoder.AddFec(group.repairs[0].data(), group.length, 100, 0x0F, 0);
    decoder.AddFec(shorter.data(), 20, 100, 0x0F, 1);
    // Had the short repair counted, two members and two repairs would have made four and set off
    // decoding. With it dropped, the group has three and waits for 103.
    decoder.AddSeg(100, group.segments[0]);
    decoder.AddSeg(101, group.segments[1]);
    EXPECT_TRUE(out.rebuilt.empty()) << "the short repair did not count";
    EXPECT_TRUE(log.HasPrefix("AddFec repair of group 100 dropped: length 20"));
    decoder.AddSeg(103, group.segments[3]);
    ASSERT_EQ(out.rebuilt.size(), 1u);
    EXPECT_EQ(out.rebuilt[0].bytes.size(), group.segments[2]->Length());
  }
  {
    // A member longer than the group's unit makes the group undecodable.
    V1FecDecoder decoder;
    RebuiltSegments out;
    decoder.SetListener(&out);
    // Announces 200 bytes of a longer payload. Segment 0 alone needs a unit of 403, so it cannot
    // fit, although three members and one repair would otherwise be enough to decode.
    decoder.AddFec(group.repairs[0].data(), 200, 100, 0x0F, 0);
    decoder.AddSeg(100, group.segments[0]);
    decoder.AddSeg(101, group.segments[1]);
    decoder.AddSeg(103, group.segments[3]);
    EXPECT_TRUE(out.rebuilt.empty());
    EXPECT_TRUE(log.HasPrefix("CheckPushGroup group 100 undecodable"));
  }
  {
    // A segment of 1,300 bytes (beyond a 1,061-byte record) is protected and decoded
    // without reading past a unit; rebuilt, it is longer than any segment the packer cuts.
    V1FecEncoder encoder;
    encoder.AdjustFecParam(0, 2, 1, 2);
    V1FecPacketSet results[2];
    const SegmentPtr big = FecSegment(7, 1300), small = FecSegment(8, 900);
    encoder.AddSegment(big, 7, results);
    ASSERT_EQ(encoder.AddSegment(small, 8, results), 1);
    V1FecDecoder decoder;
    RebuiltSegments out;
    decoder.SetListener(&out);
    decoder.AddSeg(8, small);
    // A heap copy of exactly the payload's size, 1,303 bytes, so that a read past its end leaves
    // the allocation and a memory checker can catch it.
    std::vector<uint8_t> repair(results[0].buffers[0], results[0].buffers[0] + results[0].length);
    decoder.AddFec(repair.data(), results[0].length, 7, 0b11, 0);
    // Rebuilt data above 1,000 bytes fails the sanity test: it is logged, not handed on.
    EXPECT_TRUE(out.rebuilt.empty());
    EXPECT_TRUE(log.HasPrefix("CheckPushGroup invalid fecData datalen:1300"));
  }
}

TEST(V1FecDecoderTest, PendingSegmentsAreBounded) {
  V1FecDecoder decoder;
  // One segment more than the decoder keeps, which makes it drop exactly one. No repair arrives,
  // so nothing else takes segments out.
  for (int i = 0; i < 1537; ++i) decoder.AddSeg(static_cast<uint16_t>(i), FecSegment(static_cast<uint16_t>(i), 20));
  EXPECT_EQ(decoder.PendingCount(), V1FecDecoder::kMaxPending);
  // Segment 0 went first: a group over 0..1 finds only 1.
  RebuiltSegments out;
  decoder.SetListener(&out);
  // 23 is 3 + 20, the unit length of these segments. The test looks at the pending count alone,
  // not at what the group yields.
  std::vector<uint8_t> repair(23, 0);
  decoder.AddFec(repair.data(), 23, 0, 0b11, 0);
  // The group claims segment 1. Had segment 0 still been waiting, two would have gone.
  EXPECT_EQ(decoder.PendingCount(), V1FecDecoder::kMaxPending - 1);
}

// The sender makes a group's repair only when its next protected segment comes, which
// may be more than a second and many unprotected segments later: the group's waiting
// member is still there when the repair arrives, and the lost one is rebuilt.
TEST(V1FecDecoderTest, ARepairAfterALongUnprotectedRunStillRebuildsItsGroup) {
  // With the clock frozen, time passes only where the test advances it, so the delay does not
  // depend on how fast the test runs.
  platform::FreezeClockForTest();
  V1FecEncoder encoder;
  ASSERT_TRUE(encoder.AdjustFecParam(0, 4, 1, 0));  // temporal layer 0 only
  V1FecDecoder decoder;
  RebuiltSegments out;
  decoder.SetListener(&out);
  V1FecPacketSet results[2];
  const SegmentPtr hundred = FecSegment(100, 300), lost = FecSegment(101, 300);
  EXPECT_EQ(encoder.AddSegment(hundred, 100, results), 0);
  EXPECT_EQ(encoder.AddSegment(lost, 101, results), 0);
  decoder.AddSeg(100, hundred);  // 101 is lost on the way
  // These 69 segments are of temporal layer 1, above the protected maximum. The encoder skips them
  // and leaves the group of 100 and 101 open, while the decoder, which cannot tell, stores each
  // one beside 100.
  for (uint16_t seq = 102; seq <= 170; ++seq) {
    if (seq == 103) platform::AdvanceClockForTest(1100 * 1000);
    const SegmentPtr upper = FecSegment(seq, 300, 1, 1);
    EXPECT_EQ(encoder.AddSegment(upper, seq, results), 0);
    decoder.AddSeg(seq, upper);
  }
  // 171 is protected again and far from 100, so it closes the group with two of four members and
  // is itself not in the mask.
  ASSERT_EQ(encoder.AddSegment(FecSegment(171, 300), 171, results), 1);
  ASSERT_EQ(results[0].firstSeq, 100);
  ASSERT_EQ(results[0].memberMask, 0x3u);
  decoder.AddFec(results[0].buffers[0], results[0].length, 100, 0x3, 0);
  ASSERT_EQ(out.rebuilt.size(), 1u) << "losses reported: " << out.losses.size();
  EXPECT_EQ(out.rebuilt[0].seq, 101);
  EXPECT_EQ(out.rebuilt[0].bytes, std::vector<uint8_t>(lost->Data(), lost->Data() + lost->Length()));
  platform::ResetClockForTest();
}

// ---- V1FecAdjust ----

struct FecShapes final : avqos_transfer::IV1FecAdjustListener {
  struct Shape {
    int k, r, layer, frameLength;
    bool operator==(const Shape&) const = default;
  };
  std::vector<Shape> shapes;
  void OnFECParamChanged(int k, int r, int layer, int frameLength) override {
    shapes.push_back({k, r, layer, frameLength});
  }
};

struct V1FecAdjustTest : ::testing::Test {
  avqos_transfer::V1FecAdjust adjust;
  FecShapes out;
  void SetUp() override {
    platform::FreezeClockForTest();
    // A start well above zero lets the tests compute Now() - 5000 without the unsigned value
    // wrapping.
    platform::SetMonotonicMsForTest(100000);
    adjust.Init(&out, 0);
    adjust.SetLayers(0, 2);
  }
  void TearDown() override { platform::ResetClockForTest(); }
  static uint32_t Now() { return static_cast<uint32_t>(platform::MonotonicUs() / 1000); }
  // Leaves the adjuster 4,001 ms after its start time, where loss and NACKs decide the shape
  // instead of the fixed warm-up one. The clock takes microseconds.
  void PastWarmUp() {
    adjust.SetStartTime(Now());
    platform::AdvanceClockForTest(4001 * 1000);
  }
};

// k grows with the loss in steps: 4 up to 10 percent, 5 up to 20, 6 up to 30, then 7. The rows fit
// r = k * loss / 100 rounded up, at most 6: loss 50 gives 7 * 0.5 = 3.5, so 4, and loss 100 stays
// at 6. Delay without loss gives no FEC.
TEST_F(V1FecAdjustTest, DecisionTable) {
  struct Row {
    int loss, rtt, k, r;
  } rows[] = {{0, 20, 0, 0}, {0, 100, 0, 0}, {1, 0, 4, 1},  {10, 0, 4, 1},  {11, 0, 5, 1}, {20, 0, 5, 1},
              {21, 0, 6, 2}, {30, 0, 6, 2},  {31, 0, 7, 3}, {50, 0, 7, 4},  {80, 0, 7, 6}, {100, 0, 7, 6}};
  for (const Row& row : rows) {
    avqos_transfer::V1FecAdjust fresh;
    FecShapes shapes;
    fresh.Init(&shapes, 0);
    fresh.SetLayers(0, 2);
    // A start time 5,000 ms back skips the warm-up without moving the clock shared by all rows.
    fresh.SetStartTime(Now() - 5000);
    fresh.OnLossRtt(1, row.rtt, row.loss);
    EXPECT_EQ(fresh.K(), row.k) << row.loss << "/" << row.rtt;
    EXPECT_EQ(fresh.R(), row.r) << row.loss << "/" << row.rtt;
    // Whatever the row, the first shape announced is 4+1 on layer 0; the row's own shape follows
    // it.
    EXPECT_EQ(shapes.shapes.front(), (FecShapes::Shape{4, 1, 0, 998}));
    if (row.k > 0) {
      EXPECT_EQ(fresh.Layer(), 2);
    }
  }
}

TEST_F(V1FecAdjustTest, WarmUpProtectsLayerZeroWheneverThereIsLossOrDelay) {
  adjust.SetStartTime(Now());
  adjust.OnLossRtt(1, 50, 40);
  EXPECT_EQ(out.shapes.back(), (FecShapes::Shape{4, 1, 0, 998}));
  platform::AdvanceClockForTest(4001 * 1000);
  adjust.OnLossRtt(2, 50, 40);  // no change in the reports: no evaluation yet
  // A NACK forces the evaluation that the unchanged report did not. Loss 40 is over 30, so k is 7,
  // and 7 * 0.4 = 2.8 gives r 3.
  adjust.OnNackEvent(Now(), 1);
  EXPECT_EQ(out.shapes.back(), (FecShapes::Shape{7, 3, 2, 998}));
}

TEST_F(V1FecAdjustTest, NackEvidenceLastsTwoAndAHalfSeconds) {
  PastWarmUp();
  // No loss has been reported, so the NACK alone brings about the weakest protection, 4+1.
  adjust.OnNackEvent(Now(), 3);
  EXPECT_EQ(out.shapes.back(), (FecShapes::Shape{4, 1, 2, 998}));
  platform::AdvanceClockForTest(2500 * 1000);
  // SetStartTime evaluates the shape anew, which is why it is called here; the value 5,000 ms back
  // keeps the warm-up over.
  adjust.SetStartTime(Now() - 5000);
  EXPECT_EQ(adjust.K(), 4) << "2,500 ms old: still evidence";
  platform::AdvanceClockForTest(1 * 1000);
  adjust.SetStartTime(Now() - 5000);
  EXPECT_EQ(out.shapes.back(), (FecShapes::Shape{0, 0, 2, 998}));
}

TEST_F(V1FecAdjustTest, LossIsTheLargestOfTheLastFiveReports) {
  PastWarmUp();
  for (int loss : {3, 25, 0, 0, 0}) adjust.OnLossRtt(1, 0, loss);
  // The 25 is the second of five reports, so it still counts after three reports of 0.
  EXPECT_EQ(adjust.Loss(), 25);
  const size_t notified = out.shapes.size();
  adjust.OnLossRtt(1, 0, 0);  // 25 leaves the history, but the loss only follows a large change
  EXPECT_EQ(out.shapes.size(), notified);
  // RTT: a move of 4 causes no evaluation, 5 does.
  avqos_transfer::V1FecAdjust rtt;
  rtt.SetStartTime(Now() - 5000);
  rtt.OnLossRtt(1, 40, 0);
  EXPECT_EQ(rtt.Rtt(), 40);
  rtt.OnLossRtt(1, 44, 0);
  EXPECT_EQ(rtt.Rtt(), 40);
  // The move is measured from the RTT last adopted, 40, and not from the last report of 44. Slow
  // drift therefore adds up until it is noticed.
  rtt.OnLossRtt(1, 45, 0);
  EXPECT_EQ(rtt.Rtt(), 45);
}

TEST_F(V1FecAdjustTest, OnlyChangesReachTheListener) {
  PastWarmUp();
  adjust.OnLossRtt(1, 0, 15);
  const size_t notified = out.shapes.size();
  // The shape is already 5+1 on layer 2, and neither this call nor the next alters any of its
  // values, so the listener hears nothing.
  adjust.SetLayers(1, 2);
  adjust.SetFecEnabled(0);
  EXPECT_EQ(out.shapes.size(), notified);
  // The second argument sets the shape's layer, so going from 2 to 1 is a change and is announced.
  adjust.SetLayers(1, 1);
  EXPECT_EQ(out.shapes.back(), (FecShapes::Shape{5, 1, 1, 998}));
}

}  // namespace
