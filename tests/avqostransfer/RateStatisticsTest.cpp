#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/CPacketLostState.h"
#include "Sonvix/avqostransfer/RttStatistics.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"

using avqos_transfer::CPacketLostState;
using avqos_transfer::V1PacketLostState;

namespace {

TEST(RttStatisticsTest, MeanAndSmoothedFollowTheWindow) {
  RttStatistics rtt;
  EXPECT_EQ(rtt.GetMean(), -1);
  EXPECT_EQ(rtt.GetSmoothed(), -1);
  rtt.AddSample(100, 1000);
  EXPECT_EQ(rtt.GetSmoothed(), 100);
  rtt.AddSample(200, 1000);
  EXPECT_EQ(rtt.GetMean(), 150);
  EXPECT_EQ(rtt.GetSmoothed(), 115);  // 0.3 x 150 + 0.7 x 100, truncated
  EXPECT_EQ(rtt.GetLast(), 200u);
  rtt.Reset();
  EXPECT_EQ(rtt.GetMean(), -1);
  EXPECT_EQ(rtt.GetSmoothed(), -1);
  EXPECT_EQ(rtt.GetLast(), 0u);
}

TEST(RttStatisticsTest, ASampleLeavesTheWindowAt4501Ms) {
  struct Case {
    int64_t age;
    int64_t mean;
  };
  for (const Case c : {Case{4500, 150}, Case{4501, 200}}) {
    RttStatistics rtt;
    rtt.AddSample(100, 0);
    rtt.AddSample(200, c.age);
    EXPECT_EQ(rtt.GetMean(), c.mean) << "age " << c.age;
  }
}

TEST(RttStatisticsTest, UnstableNeedsANewestAbove39AndARisingTrendOrAbove500) {
  struct Case {
    uint64_t first, second;
    bool unstable;
  };
  const Case cases[] = {{30, 600, true}, {30, 38, false}, {40, 200, true}, {200, 201, false}, {30, 30, false}};
  for (const Case& c : cases) {
    RttStatistics rtt;
    EXPECT_FALSE(rtt.IsUnstable());
    rtt.AddSample(c.first, 0);
    EXPECT_FALSE(rtt.IsUnstable());
    rtt.AddSample(c.second, 10);
    EXPECT_EQ(rtt.IsUnstable(), c.unstable) << c.first << " then " << c.second;
  }
}

TEST(SlotBitrateStatisticsTest, RateOfFullSlotsAndPausesDiscardTheUnfinishedSlot) {
  SlotBitrateStatistics rate(150);
  EXPECT_EQ(rate.GetBitrate(), 0u);
  for (uint32_t t = 1000; t <= 1150; t += 50) rate.AddBytes(t, 1000);
  EXPECT_EQ(rate.GetBitrate(), 160000u);  // 3 x 1000 bytes in 150 ms

  SlotBitrateStatistics paused(150);
  paused.AddBytes(1000, 5000);
  paused.AddBytes(1100, 5000);
  paused.AddBytes(1400, 100);  // 300 ms later: the 10,000 bytes before are dropped
  paused.AddBytes(1450, 100);  // 100 ms of the pause plus 50 close the new slot
  EXPECT_EQ(paused.GetBitrate(), 100 * 8 / 150 * 1000u);
}

TEST(RateConversionsTest, TextNumbers) {
  EXPECT_EQ(avqos_transfer::StringToUInt8(""), 0);
  EXPECT_EQ(avqos_transfer::StringToUInt8("300"), 44);
  EXPECT_EQ(avqos_transfer::StringToUInt(""), 0u);
  EXPECT_EQ(avqos_transfer::StringToUInt("4000000000"), 4000000000u);
  EXPECT_EQ(avqos_transfer::UIntToString(4294967295u), "4294967295");
}

class PacketLostStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FreezeClockForTest();
    platform::SetMonotonicMsForTest(50000);
  }
  void TearDown() override { platform::ResetClockForTest(); }

  QosState Period(const std::vector<int>& sequences, uint32_t bytes = 100) {
    for (int s : sequences) lost.OnReceivePacket(static_cast<uint16_t>(s), bytes);
    platform::AdvanceClockForTest(1000 * 1000);
    QosState state;
    lost.GetStatistic(&state);
    return state;
  }

  CPacketLostState lost;
};

TEST_F(PacketLostStateTest, LossRateBurstAndBitrateOfAPeriod) {
  struct Case {
    std::vector<int> sequences;
    uint32_t lossRate, lossBurst;
  };
  const Case cases[] = {
      {{1, 2, 5}, 40, 2},         // expected 5, lost 2
      {{65535, 1}, 34, 1},        // one lost across the wrap: 1 of 3
      {{10, 12, 11}, 0, 1},       // 11 is late and fills the gap
      {{7, 7, 8}, 0, 0},          // a repeat is not counted
      {{1, 400}, 100, 255},       // a run above 255 saturates
  };
  for (const Case& c : cases) {
    CPacketLostState fresh;
    for (int s : c.sequences) fresh.OnReceivePacket(static_cast<uint16_t>(s), 100);
    platform::AdvanceClockForTest(500 * 1000);
    QosState state;
    fresh.GetStatistic(&state);
    EXPECT_EQ(state.lossRate, c.lossRate) << c.sequences.front();
    EXPECT_EQ(state.lossBurst, c.lossBurst) << c.sequences.front();
  }
}

TEST_F(PacketLostStateTest, RepeatIsLoggedAndAddsNoBytesAndAPeriodRestarts) {
  qostest::QosLogLines log;
  QosState first = Period({7, 7, 8});
  EXPECT_TRUE(log.HasPrefix("OnReceivePacket stmid[0] repeat packet[7]"));
  EXPECT_EQ(first.recvBitrate, 200u * 8 / 1000);  // kbit/s over 1000 ms; the repeat's bytes are not counted
  EXPECT_EQ(lost.Expected(), 0u);
  QosState empty = Period({});
  EXPECT_EQ(empty.recvBitrate, 0u);
  EXPECT_EQ(empty.lossRate, 0u);
  QosState second = Period({20});
  EXPECT_EQ(second.lossRate, 92u);  // 9 .. 19 missing, 20 received: 11 of 12
  EXPECT_EQ(second.lossBurst, 11u);
}

// Segments 100, 101 and 103 at time 0, judged at `now` with the given rtt.
QosState V1Loss(uint32_t rtt, uint32_t now, std::vector<uint16_t> sequences = {100, 101, 103}) {
  V1PacketLostState state;
  for (uint16_t s : sequences) EXPECT_FALSE(state.InsertItem(0, s, 500));
  QosState record;
  record.lossRate = 999;
  state.GetLossStatistic(now, &record, rtt);
  return record;
}

TEST(V1PacketLostStateTest, AGapOfTwoIsOneLoss) {
  const QosState record = V1Loss(0, 200);
  EXPECT_EQ(record.lossRate, 34u);  // one of a span of 3
  EXPECT_EQ(record.lossBurst, 1u);
  EXPECT_EQ(record.fecLossRate, 34u);
  EXPECT_EQ(record.reserved[0], 1u);
}

TEST(V1PacketLostStateTest, LossIsJudgedOnlyOnSegmentsOlderThanTheDelay) {
  EXPECT_EQ(V1PacketLostState::MatureDelay(200), 300u);
  EXPECT_EQ(V1PacketLostState::MatureDelay(80), 120u);
  struct Case {
    uint32_t rtt, now, lossRate;
  };
  const Case cases[] = {{200, 299, 0}, {200, 300, 34}, {80, 119, 0}, {80, 120, 34}};
  for (const Case& c : cases) EXPECT_EQ(V1Loss(c.rtt, c.now).lossRate, c.lossRate) << c.rtt << " " << c.now;
}

// A segment older than the oldest kept one is stale only below what the window let go:
// before any purge or reset it is a late packet of the window's start (the repair of a
// stream's lost first segment) and is kept.
TEST(V1PacketLostStateTest, OlderThanTheOldestIsStaleOnlyBelowWhatWasLetGo) {
  V1PacketLostState state;
  EXPECT_FALSE(state.InsertItem(0, 100, 10));
  EXPECT_FALSE(state.InsertItem(0, 102, 10));
  EXPECT_FALSE(state.InsertItem(0, 99, 10, V1PacketLostState::kRetransmitted));
  EXPECT_TRUE(state.InsertItem(0, 99, 10, V1PacketLostState::kRetransmitted)) << "now the oldest";
  EXPECT_EQ(state.Size(), 3u);
  QosState record;
  EXPECT_FALSE(state.InsertItem(1000, 110, 10));
  state.GetLossStatistic(1300, &record, 0);  // purges 99, 100 and 102
  EXPECT_EQ(state.Size(), 1u);
  EXPECT_TRUE(state.InsertItem(1300, 101, 10, V1PacketLostState::kRetransmitted)) << "purged before";
  EXPECT_TRUE(state.InsertItem(1300, 102, 10, V1PacketLostState::kRetransmitted));
  EXPECT_FALSE(state.InsertItem(1300, 105, 10, V1PacketLostState::kRetransmitted)) << "not yet let go";
  state.Reset();
  EXPECT_FALSE(state.InsertItem(1400, 120, 10));
  EXPECT_TRUE(state.InsertItem(1400, 108, 10, V1PacketLostState::kRetransmitted)) << "reset away";
  EXPECT_FALSE(state.InsertItem(1400, 115, 10, V1PacketLostState::kRetransmitted));
}

TEST(V1PacketLostStateTest, StaleAndDuplicateSegmentsAreRefused) {
  qostest::QosLogLines log;
  V1PacketLostState state;
  EXPECT_FALSE(state.InsertItem(0, 100, 10));
  EXPECT_FALSE(state.InsertItem(0, 105, 10));
  EXPECT_FALSE(state.InsertItem(0, 103, 10, V1PacketLostState::kRetransmitted));
  EXPECT_TRUE(state.InsertItem(0, 100, 10));
  EXPECT_TRUE(log.HasPrefix("InsertItem, nCurSeqNum:100, minSeqNum:100, DISCARD"));
  EXPECT_TRUE(state.InsertItem(0, 105, 10));  // duplicate of a kept newer one
  EXPECT_EQ(state.Size(), 3u);
  QosState record;
  state.GetLossStatistic(500, &record, 0);
  EXPECT_EQ(record.reserved[3], 1u);  // duplicates
  EXPECT_EQ(record.reserved[2], 1u);  // retransmitted
  EXPECT_EQ(record.reserved[0], 4u);  // 101, 102, 104 and the retransmitted 103
  EXPECT_EQ(record.fecLossRate, 60u);
  state.Reset();
  EXPECT_TRUE(state.InsertItem(600, 104, 10));
  EXPECT_TRUE(log.HasPrefix("InsertItem, nCurSeqNum:104, m_nLastBiggestSeqNum:105, DISCARD"));
  EXPECT_FALSE(state.InsertItem(600, 106, 10));
}

// The figures kept as segments come and go equal a count of the whole window at every
// statistic, over random streams: losses, reordering, late repairs between judged
// segments, duplicates, an RTT that moves the delay both ways, resets, a sequence wrap and
// a clock moved back; copies of segments already judged, jumps of thousands of numbers,
// an RTT jumping past the window and the millisecond tick wrapping.
TEST(V1PacketLostStateTest, KeptFiguresEqualACountOfTheWholeWindow) {
  struct Case {
    const char* name;
    unsigned seed;
    int lossPercent, latePercent, duplicatePercent;
    uint32_t rttMax;  // the RTT moves between 0 and this
    uint16_t firstSeq;
    int resetPerMille, clockBackPerMille;
    int oldCopyPercent = 0;   // a copy of one of the last 200 segments sent
    int jumpPerMille = 0;     // the sender's numbers jump by thousands
    uint32_t startTime = 1000;
  };
  const Case cases[] = {
      {"clean", 1, 0, 0, 0, 0, 100, 0, 0},
      {"lossy", 2, 10, 0, 0, 0, 200, 0, 0},
      {"bursts and repairs", 3, 25, 30, 5, 0, 65000, 0, 0},
      {"moving delay", 4, 8, 20, 3, 400, 500, 0, 0},
      {"resets and clock", 5, 12, 25, 5, 300, 65500, 3, 3},
      {"copies of judged segments", 6, 10, 10, 0, 0, 300, 0, 0, 20},
      {"jumps and a far RTT", 7, 10, 10, 3, 1000, 65000, 2, 0, 5, 4},
      {"tick wraps", 8, 10, 15, 3, 200, 1000, 0, 0, 5, 0, UINT32_MAX - 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(c.seed);
    const auto chance = [&](int perMille) { return int(rng() % 1000) < perMille; };
    V1PacketLostState kept, counted;
    counted.SetRecountForTest(true);
    const auto insert = [&](uint32_t now, uint16_t seq, uint32_t kind) {
      const bool a = kept.InsertItem(now, seq, 1000, kind);
      const bool b = counted.InsertItem(now, seq, 1000, kind);
      EXPECT_EQ(a, b) << "seq " << seq;
    };
    uint32_t now = c.startTime;
    uint16_t next = c.firstSeq;
    std::vector<uint16_t> missing, sent;
    uint32_t rtt = 0;
    int statistics = 0;
    for (int step = 0; step < 6000; ++step) {
      now += rng() % 12;
      if (chance(c.clockBackPerMille)) now -= 300;
      // Late repairs of earlier gaps land between segments already judged.
      if (!missing.empty() && chance(c.latePercent * 10)) {
        const size_t at = rng() % missing.size();
        insert(now, missing[at], rng() % 2 ? V1PacketLostState::kRebuilt : V1PacketLostState::kRetransmitted);
        missing.erase(missing.begin() + std::ptrdiff_t(at));
      }
      const int burst = chance(c.lossPercent * 10) ? 1 + int(rng() % 6) : 0;
      for (int i = 0; i < burst; ++i) missing.push_back(next++);
      if (missing.size() > 200) missing.erase(missing.begin(), missing.begin() + 100);
      if (chance(c.jumpPerMille)) {
        next = static_cast<uint16_t>(next + 1000 + rng() % 40000);
        missing.clear();
      }
      insert(now, next, V1PacketLostState::kAsSent);
      if (chance(c.duplicatePercent * 10)) insert(now, next, V1PacketLostState::kAsSent);
      if (!sent.empty() && chance(c.oldCopyPercent * 10)) insert(now, sent[rng() % sent.size()], V1PacketLostState::kAsSent);
      sent.push_back(next);
      if (sent.size() > 200) sent.erase(sent.begin());
      ++next;
      ASSERT_FALSE(HasFailure()) << "step " << step;
      if (chance(c.resetPerMille)) {
        kept.Reset();
        counted.Reset();
      }
      if (step % 9 == 0) {
        if (c.rttMax > 0) rtt = rng() % (c.rttMax + 1);
        QosState a, b;
        kept.GetLossStatistic(now, &a, rtt);
        counted.GetLossStatistic(now, &b, rtt);
        const std::string where = "step " + std::to_string(step);
        ASSERT_EQ(a.lossRate, b.lossRate) << where;
        ASSERT_EQ(a.fecLossRate, b.fecLossRate) << where;
        ASSERT_EQ(a.lossBurst, b.lossBurst) << where;
        ASSERT_EQ(a.recvBitrate, b.recvBitrate) << where;
        for (int i = 0; i < 4; ++i) ASSERT_EQ(a.reserved[i], b.reserved[i]) << where << " field " << i;
        ASSERT_EQ(kept.Size(), counted.Size()) << where;
        statistics += a.lossRate > 0;
      }
    }
    if (c.lossPercent > 0) {
      EXPECT_GT(statistics, 100) << "the stream showed loss " << statistics;
    }
  }
}

// Just before the millisecond tick wraps, a segment's arrival plus a long delay wraps and
// reads as mature; 100 ms later the RTT has fallen and the same segment is young again.
// The kept figures must drop it as a count of the window does.
TEST(V1PacketLostStateTest, KeptFiguresFollowAShorterDelayAcrossTheTicksWrap) {
  V1PacketLostState kept, counted;
  counted.SetRecountForTest(true);
  for (V1PacketLostState* state : {&kept, &counted}) {
    EXPECT_FALSE(state->InsertItem(UINT32_MAX - 1000, 1, 1000));
    EXPECT_FALSE(state->InsertItem(UINT32_MAX - 250, 3, 1000));  // 2 is missing
  }
  const struct {
    uint32_t now, rtt;
  } steps[] = {{UINT32_MAX - 240, 200}, {UINT32_MAX - 140, 0}, {UINT32_MAX - 20, 0}};
  for (const auto& step : steps) {
    QosState a, b;
    kept.GetLossStatistic(step.now, &a, step.rtt);
    counted.GetLossStatistic(step.now, &b, step.rtt);
    EXPECT_EQ(a.lossRate, b.lossRate) << "at " << step.now;
    EXPECT_EQ(a.reserved[0], b.reserved[0]) << "at " << step.now;
  }
}

TEST(V1PacketLostStateTest, SerialOrder) {
  EXPECT_TRUE(V1PacketLostState::IsNewer(1, 65535));
  EXPECT_FALSE(V1PacketLostState::IsNewer(65535, 1));
  EXPECT_TRUE(V1PacketLostState::IsNewer(32768, 0));
  EXPECT_FALSE(V1PacketLostState::IsNewer(0, 32768));
  EXPECT_FALSE(V1PacketLostState::IsNewer(5, 5));
}

}  // namespace
