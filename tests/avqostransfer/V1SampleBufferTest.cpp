// Putting frames back together from media segments that arrive out of order, twice,
// late or on another spatial layer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/v1famepacker.h"
#include "Sonvix/avqostransfer/v1samplebuffer.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"

namespace {

using avqos_transfer::V1MediaSample;
using avqos_transfer::V1MediaSegment;
using avqos_transfer::V1SampleBuffer;
using SegmentPtr = std::shared_ptr<V1MediaSegment>;

// Takes every complete sample it is offered and notes its frame number.
struct DeliveredFrames final : avqos_transfer::IV1SampleBufferListener {
  std::vector<uint16_t> frames;
  int offers = 0;
  bool OnSampleSegment(const std::shared_ptr<V1MediaSample>& sample, const V1MediaSegment&) override {
    ++offers;
    return Take(sample);
  }
  bool OnSampleReady(const std::shared_ptr<V1MediaSample>& sample) override { return Take(sample); }
  bool Take(const std::shared_ptr<V1MediaSample>& sample) {
    if (!sample->IsComplete()) return false;
    frames.push_back(sample->frameNumber);
    return true;
  }
};

// Cuts frames with one packer per spatial layer; each segment gets the next network sequence.
struct SegmentSource final : avqos_transfer::IFramePacketCallbackV1 {
  avqos_transfer::CFramePackerV1 packers[2];
  std::vector<SegmentPtr> out;
  uint16_t netSeq = 0;
  SegmentSource() {
    for (auto& packer : packers) {
      packer.SetCallback(this);
      packer.SetFrameLen(30);
    }
  }
  void OnFramePacket(const uint8_t* segment, uint32_t length, uint8_t key, int8_t sid, int8_t tid) override {
    out.push_back(V1MediaSegment::Make(segment, length, key, static_cast<uint8_t>(sid), static_cast<uint8_t>(tid)));
    out.back()->netSeq = netSeq++;
  }
  std::vector<SegmentPtr> Frame(uint16_t number, bool key, uint32_t bytes = 50, int8_t sid = 0) {
    out.clear();
    std::vector<uint8_t> body(bytes, static_cast<uint8_t>(number));
    packers[sid].WriteSample(nullptr, 0, body.data(), bytes, number, key, sid, 0);
    return out;
  }
};

struct V1SampleBufferTest : ::testing::Test {
  V1SampleBuffer buffer;
  DeliveredFrames delivered;
  SegmentSource source;
  void SetUp() override {
    platform::FreezeClockForTest();
    buffer.SetListener(&delivered);
  }
  void TearDown() override { platform::ResetClockForTest(); }
  void Feed(const std::vector<SegmentPtr>& segments, bool recovery = false) {
    for (const auto& s : segments) buffer.RecvNewSeg(s, recovery);
  }
};

TEST_F(V1SampleBufferTest, ParksASegmentThatComesBeforeItsPredecessor) {
  auto frame = source.Frame(1, true, 50);  // 19 + 27 + 4 data bytes: three segments
  ASSERT_EQ(frame.size(), 3u);
  buffer.RecvNewSeg(frame[0], false);
  buffer.RecvNewSeg(frame[2], false);
  EXPECT_EQ(buffer.OrphanCount(), 1u);
  EXPECT_TRUE(delivered.frames.empty());
  buffer.RecvNewSeg(frame[1], false);
  EXPECT_EQ(buffer.OrphanCount(), 0u);
  EXPECT_EQ(delivered.frames, std::vector<uint16_t>{1});
  EXPECT_TRUE(buffer.IsFrameDelivered(1));
}

TEST_F(V1SampleBufferTest, DuplicatesChangeNothing) {
  auto frame = source.Frame(1, true, 50);
  buffer.RecvNewSeg(frame[0], false);
  buffer.RecvNewSeg(frame[0], false);  // a second start of the same frame is dropped
  buffer.RecvNewSeg(frame[1], false);
  buffer.RecvNewSeg(frame[1], false);  // a later segment twice is taken unchanged
  buffer.RecvNewSeg(frame[2], false);
  EXPECT_EQ(buffer.PendingCount(), 1u);
  EXPECT_EQ(delivered.frames, std::vector<uint16_t>{1});
}

TEST_F(V1SampleBufferTest, DeliversFollowersOnceTheirPredecessorArrives) {
  auto key = source.Frame(65534, true);
  auto f1 = source.Frame(65535, false);
  auto f2 = source.Frame(0, false);  // frame numbers wrap
  Feed(key);
  Feed({f1[0], f1[1]});
  Feed(f2);
  Feed({f1[2]});
  EXPECT_EQ(delivered.frames, (std::vector<uint16_t>{65534, 0, 65535}))
      << "the catch-up offers the complete later frame; the listener decides";
}

TEST_F(V1SampleBufferTest, KeyFrameOfAnotherSpatialLayerClearsTheOldLayer) {
  auto f0 = source.Frame(1, true, 50, 0);
  Feed({f0[0], f0[2]});  // one sample and one orphan of layer 0
  ASSERT_EQ(buffer.PendingCount(), 1u);
  ASSERT_EQ(buffer.OrphanCount(), 1u);
  qostest::QosLogLines log;
  Feed(source.Frame(1, true, 20, 1));
  EXPECT_EQ(buffer.PendingCount(), 1u);
  EXPECT_EQ(buffer.OrphanCount(), 0u);
  EXPECT_EQ(buffer.CurrentSid(), 1);
  EXPECT_TRUE(log.HasPrefix("ClearSampleListNotSLayer 1"));
}

TEST_F(V1SampleBufferTest, DropsAnOldRecoveredFirstSegmentOfAnotherLayer) {
  auto old1 = source.Frame(1, true, 20, 1);  // network sequences 0, 1
  Feed(source.Frame(1, true, 20, 0));        // network sequences 2, 3 on layer 0
  qostest::QosLogLines log;
  Feed(old1, true);
  EXPECT_TRUE(log.HasPrefix("RecvNewSeg too old Recovery segSid:1,  curSid:0, segNetSeq:0, curMaxNet:2"));
  EXPECT_EQ(buffer.CurrentSid(), 0);
  EXPECT_EQ(delivered.frames, std::vector<uint16_t>{1});
  // The same segment, not recovered, switches the layer.
  Feed(old1, false);
  EXPECT_EQ(buffer.CurrentSid(), 1);
}

// The stream's first segment (network sequence 0) lost and repaired after the rest of
// its frame: no layer is current yet, so there is nothing for it to be older than.
TEST_F(V1SampleBufferTest, TakesTheRepairedFirstSegmentOfTheFirstFrame) {
  auto key = source.Frame(1, true, 50);
  ASSERT_EQ(key.size(), 3u);
  ASSERT_EQ(key[0]->netSeq, 0);
  Feed({key[1], key[2]});
  Feed({key[0]}, true);
  EXPECT_EQ(buffer.CurrentSid(), 0);
  EXPECT_EQ(delivered.frames, std::vector<uint16_t>{1});
}

TEST_F(V1SampleBufferTest, SamplesThatNeverCompleteTimeOut) {
  auto stuck = source.Frame(1, true, 50);
  Feed({stuck[0]});
  platform::AdvanceClockForTest(2001 * 1000);
  Feed(source.Frame(5, true, 20));
  EXPECT_EQ(buffer.PendingCount(), 1u) << "older than 2000 ms: removed when another sample goes in";
  auto late = source.Frame(6, false, 50);
  Feed({late[0]});
  platform::AdvanceClockForTest(3001 * 1000);
  Feed(source.Frame(7, true, 20));  // a key frame runs the clean-up
  EXPECT_EQ(buffer.PendingCount(), 1u);
}

TEST_F(V1SampleBufferTest, OrphansAreBoundedInNumberAndAge) {
  // Continuation segments whose frame start never comes.
  auto makeOrphan = [](uint16_t seq) {
    uint8_t bytes[8] = {0, static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8), 1, 2, 3, 4, 5};
    return V1MediaSegment::Make(bytes, sizeof(bytes), 0, 0, 0);
  };
  for (uint16_t seq = 100; seq < 100 + V1SampleBuffer::kMaxOrphans + 1; ++seq) buffer.RecvNewSeg(makeOrphan(seq), false);
  EXPECT_EQ(buffer.OrphanCount(), V1SampleBuffer::kMaxOrphans);
  // The oldest (100) went: a first segment whose frame continues at 100 finds no orphan.
  platform::AdvanceClockForTest(3001 * 1000);
  buffer.RecvNewSeg(makeOrphan(5000), false);
  EXPECT_EQ(buffer.OrphanCount(), 1u) << "orphans older than 3 s go although no sample is pending";
}

}  // namespace
