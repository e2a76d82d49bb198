#include "Sonvix/congestionController/JWSendSideBandwidthEstimation.h"

#include <gtest/gtest.h>

#include "tests/congestionController/CcLogRecorder.h"

namespace {

using bitrate_controller::JWDelayBasedBwe;
using bitrate_controller::JWSendSideBandwidthEstimation;

JWDelayBasedBwe::Result DelayBased(uint32_t target) {
  JWDelayBasedBwe::Result result;
  result.updated = true;
  result.targetBitrateBps = target;
  return result;
}

// Reports come after the first decrease interval (300 ms + RTT from time 0) has passed.
constexpr int64_t kStart = 10000;

uint32_t Current(const JWSendSideBandwidthEstimation& e) {
  uint32_t bitrate = 0;
  uint8_t loss = 0;
  int64_t rtt = 0;
  e.CurrentEstimate(&bitrate, &loss, &rtt);
  return bitrate;
}

TEST(JWSendSideBandwidthEstimation, ClampsTheConfiguredRange) {
  struct Case {
    uint32_t minimum, maximum, wantMin, wantMax;
  } cases[] = {
      {10000, 0, 40000, 1000000000},
      {50000, 30000, 50000, 50000},
      {50000, 2000000, 50000, 2000000},
      {0, 100, 40000, 40000},
  };
  for (const Case& c : cases) {
    JWSendSideBandwidthEstimation e;
    e.SetMinMaxBitrate(c.minimum, c.maximum);
    EXPECT_EQ(e.GetMinBitrate(), c.wantMin) << c.minimum << "," << c.maximum;
    EXPECT_EQ(e.GetMaxBitrate(), c.wantMax) << c.minimum << "," << c.maximum;
  }
}

TEST(JWSendSideBandwidthEstimation, OneReportMovesTheBitrateByItsLoss) {
  struct Case {
    uint32_t start;
    uint8_t loss;
    uint32_t want;
  } cases[] = {
      {1000000, 10, 950000},   // high loss: cut by half the loss
      {1000000, 6, 970000},
      {1000000, 5, 1000000},   // 0.05 lies just below the single-precision threshold
      {1000000, 4, 1000000},   // between the thresholds: hold
      {1000000, 2, 1000000},   // 0.02 lies just above the single-precision threshold
      {500000, 1, 541000},     // low loss: 8 % above the lowest of the last second, + 1,000
      {1000000, 0, 1081000},
      {1000000, 100, 500000},
      {1000000, 255, 500000},  // beyond 100 % counts as 100 %
      {40000, 50, 40000},      // never below the minimum
  };
  for (const Case& c : cases) {
    JWSendSideBandwidthEstimation e;
    e.SetSendBitrate(kStart, c.start);
    e.UpdateReceiverBlock(c.loss, 0, kStart);
    EXPECT_EQ(Current(e), c.want) << int(c.loss) << "% at " << c.start;
  }
}

TEST(JWSendSideBandwidthEstimation, HighLossCutsOncePerIntervalOfThreeHundredMsPlusRtt) {
  JWSendSideBandwidthEstimation e;
  e.SetSendBitrate(kStart, 1000000);
  e.UpdateReceiverBlock(10, 100, kStart);
  EXPECT_EQ(Current(e), 950000u);
  e.UpdateReceiverBlock(10, 0, kStart + 399);  // rtt 0 keeps the RTT of 100
  EXPECT_EQ(Current(e), 950000u);
  e.UpdateReceiverBlock(10, 0, kStart + 400);
  EXPECT_EQ(Current(e), 902500u);
  uint32_t bitrate = 0;
  uint8_t loss = 0;
  int64_t rtt = 0;
  e.CurrentEstimate(&bitrate, &loss, &rtt);
  EXPECT_EQ(loss, 10);
  EXPECT_EQ(rtt, 100);
}

TEST(JWSendSideBandwidthEstimation, LowLossClimbsFromTheLowestBitrateOfTheLastSecond) {
  JWSendSideBandwidthEstimation e;
  e.SetSendBitrate(kStart, 500000);
  e.UpdateReceiverBlock(10, 0, kStart);  // 475,000
  e.UpdateReceiverBlock(1, 0, kStart + 500);
  EXPECT_EQ(Current(e), 514000u);  // 475,000 × 1.08 + 1,000
  e.UpdateReceiverBlock(1, 0, kStart + 900);
  EXPECT_EQ(Current(e), 514000u);  // 475,000 is still the lowest of the last second
  e.UpdateReceiverBlock(1, 0, kStart + 1500);
  EXPECT_EQ(Current(e), 556120u);  // 514,000 × 1.08 + 1,000
}

TEST(JWSendSideBandwidthEstimation, ReceiverAndDelayBasedEstimatesCapTheBitrate) {
  JWSendSideBandwidthEstimation e;
  e.SetSendBitrate(kStart, 1000000);
  e.UpdateReceiverEstimate(kStart, 300000);
  EXPECT_EQ(Current(e), 300000u);
  e.UpdateReceiverBlock(0, 0, kStart + 3000);
  e.UpdateReceiverBlock(0, 0, kStart + 4000);
  EXPECT_EQ(Current(e), 300000u);  // the low-loss climb stays under the receiver's cap

  e.UpdateDelayBasedEstimate(kStart + 4100, DelayBased(200000));
  EXPECT_EQ(Current(e), 200000u);
  // Long after the last report only the caps move the bitrate, and a cap never raises it.
  e.UpdateDelayBasedEstimate(kStart + 10100, DelayBased(250000));
  EXPECT_EQ(Current(e), 200000u);
  e.UpdateReceiverEstimate(kStart + 10200, 150000);
  EXPECT_EQ(Current(e), 150000u);
  // A new send bitrate forgets the delay-based cap but keeps the receiver's.
  e.SetSendBitrate(kStart + 10300, 1000000);
  EXPECT_EQ(Current(e), 150000u);
}

TEST(JWSendSideBandwidthEstimation, StartPhaseJumpsToTheReceiverEstimateWithoutLoss) {
  JWSendSideBandwidthEstimation e;
  e.SetSendBitrate(kStart, 300000);
  e.UpdateReceiverEstimate(kStart, 2000000);
  EXPECT_EQ(Current(e), 300000u);
  e.UpdateReceiverBlock(0, 0, kStart);
  EXPECT_EQ(Current(e), 2000000u);

  // After 2 s of reports the receiver's estimate is only a cap again.
  JWSendSideBandwidthEstimation late;
  late.SetSendBitrate(kStart, 300000);
  late.UpdateReceiverBlock(0, 0, kStart);  // 325,000
  late.UpdateReceiverEstimate(kStart + 2000, 2000000);
  late.UpdateReceiverBlock(0, 0, kStart + 2000);
  EXPECT_EQ(Current(late), 352000u);  // 325,000 × 1.08 + 1,000

  // Loss in the first report ends the start phase as well.
  JWSendSideBandwidthEstimation lossy;
  lossy.SetSendBitrate(kStart, 300000);
  lossy.UpdateReceiverEstimate(kStart, 2000000);
  lossy.UpdateReceiverBlock(1, 0, kStart);
  EXPECT_EQ(Current(lossy), 325000u);
}

TEST(JWSendSideBandwidthEstimation, LogsABitrateBelowTheMinimumAtMostEveryTenSeconds) {
  CcLogRecorder log;
  JWSendSideBandwidthEstimation e;
  e.SetSendBitrate(kStart, 10000);
  EXPECT_EQ(Current(e), 40000u);
  e.SetSendBitrate(kStart + 10000, 20000);
  e.SetSendBitrate(kStart + 10001, 30000);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "Estimated available bandwidth 10 kbps is below configured min bitrate 40 kbps",
                             "Estimated available bandwidth 30 kbps is below configured min bitrate 40 kbps"}));
}

}  // namespace
