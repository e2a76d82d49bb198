/*
 * Drives the rate control with made-up clock values and detector states and compares the resulting
 * bitrates with exact numbers. The main test is a table: a row holds an optional start rate and a
 * list of steps, and the state left by one step feeds the next, so the order and times of the
 * steps matter. The remaining tests cover the line logged at construction, the additive increase
 * rate with the period derived from it, and the delay before a further reduction.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CcLogRecorder.h"
#include "Sonvix/congestionController/AimdRateControl.h"

namespace {

using bitrate_controller::AimdRateControl;
using bitrate_controller::RateControlInput;

constexpr webrtc::BandwidthUsage kNormal = webrtc::kBwNormal;
constexpr webrtc::BandwidthUsage kUnder = webrtc::kBwUnderusing;
constexpr webrtc::BandwidthUsage kOver = webrtc::kBwOverusing;

// One step on a rate control: an update, or a new estimate set from outside.
struct Step {
  enum { kUpdate, kSetEstimate } op;
  int64_t nowMs;
  webrtc::BandwidthUsage state;
  // For kSetEstimate this is the value to set; when it is empty, expectedBps is set instead and so
  // serves as both input and expected result.
  std::optional<uint32_t> throughputBps;
  uint32_t expectedBps;
};

struct UpdateCase {
  const char* name;
  // Empty means SetStartBitrate is not called, which the "not initialised" rows rely on.
  std::optional<uint32_t> startBps;
  std::vector<Step> steps;
  // Expected ValidEstimate() after the last step; false for the row that stays on the default of
  // 30,000,000.
  bool valid = true;
};

// The throughputs are picked so that one limit at a time decides. With 66,000 the cap is 1.5 x
// 66,000 + 10,000 = 109,000, just under the 8 % growth of 101,000 x 1.08 = 109,080, so the cap
// wins by 80 bit/s.
TEST(AimdRateControl, MovesTheTargetByTheDetectorState) {
  const UpdateCase cases[] = {
      {"not initialised: normal use keeps the default", std::nullopt,
       {{Step::kUpdate, 1000, kNormal, std::nullopt, 30000000}}, false},
      {"not initialised: over-use backs off to 0.85 of the throughput", std::nullopt,
       {{Step::kUpdate, 1000, kOver, 1000000, 850000}}},
      {"not initialised: a throughput seen for more than 5 s becomes the estimate", std::nullopt,
       {{Step::kUpdate, 1000, kNormal, 400000, 30000000},
        {Step::kUpdate, 6000, kNormal, 400000, 30000000},
        {Step::kUpdate, 6001, kNormal, std::nullopt, 30000000},
        // Taken, and the first increase adds 1,000.
        {Step::kUpdate, 6002, kNormal, 400000, 401000}}},
      {"hold to increase adds 1,000; a second later, 8 % while the maximum is unknown", 500000,
       {{Step::kUpdate, 10000, kNormal, 500000, 501000},
        {Step::kSetEstimate, 10000, kNormal, std::nullopt, 500000},
        {Step::kUpdate, 11000, kNormal, 500000, 540000},
        // The increase counts at most one second.
        {Step::kUpdate, 14000, kNormal, 800000, 583200}}},
      {"under-use holds", 500000,
       {{Step::kUpdate, 10000, kNormal, 500000, 501000},
        {Step::kUpdate, 10500, kUnder, 500000, 501000},
        {Step::kUpdate, 11000, kUnder, 500000, 501000}}},
      {"over-use above the current rate never raises it", 500000,
       {{Step::kUpdate, 10000, kOver, 1000000, 500000},
        // Now near the maximum (1,000 kbit/s on average): the back-off uses that, capped too.
        {Step::kUpdate, 10500, kOver, 2000000, 500000}}},
      {"near the maximum the increase is additive", 1000000,
       {{Step::kUpdate, 10000, kOver, 800000, 680000},
        {Step::kUpdate, 10100, kNormal, 800000, 680000},
        // 680,000 / 30 bits per frame in 3 packets, 7,555 bits each per 300 ms: 25,185 bit/s
        // per second, so 25,185 after a second.
        {Step::kUpdate, 11100, kNormal, 800000, 705185}}},
      {"an increase stops at 1.5 x throughput + 10,000", 100000,
       {{Step::kUpdate, 10000, kNormal, 66000, 101000}, {Step::kUpdate, 11000, kNormal, 66000, 109000}}},
      {"unless the rate is already above that", 100000,
       {{Step::kUpdate, 10000, kNormal, 50000, 100000}, {Step::kUpdate, 11000, kNormal, 50000, 100000}}},
      {"without a throughput the latest one is used", 100000,
       {{Step::kUpdate, 10000, kNormal, 66000, 101000},
        {Step::kUpdate, 11000, kNormal, std::nullopt, 109000}}},
      {"a throughput far above the capacity seen searches again", 1000000,
       {{Step::kUpdate, 10000, kOver, 1000000, 850000},
        // 8 % a second again, not the 23,611 bit/s per second of the additive increase.
        {Step::kUpdate, 10100, kNormal, 2000000, 851000},
        {Step::kUpdate, 11100, kNormal, 2000000, 919080}}},
      {"an estimate set from outside is clamped like an increase", 100000,
       {{Step::kSetEstimate, 10000, kNormal, std::nullopt, 100000},
        {Step::kSetEstimate, 10000, kNormal, 5000, 10000}}},
  };
  for (const UpdateCase& c : cases) {
    // A new control per row, because the last change time and the capacity seen would otherwise
    // carry over.
    AimdRateControl control;
    if (c.startBps) control.SetStartBitrate(*c.startBps);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      if (s.op == Step::kUpdate) {
        EXPECT_EQ(control.Update(RateControlInput{s.state, s.throughputBps}, s.nowMs), s.expectedBps)
            << c.name << ", step " << i;
      } else {
        control.SetEstimate(s.throughputBps.value_or(s.expectedBps), s.nowMs);
      }
      // Checked after both kinds of step: an update must store the rate it returned, and a set
      // estimate has no return value to compare.
      EXPECT_EQ(control.LatestEstimate(), s.expectedBps) << c.name << ", step " << i;
    }
    EXPECT_EQ(control.ValidEstimate(), c.valid) << c.name;
  }
}

TEST(AimdRateControl, LogsItsBackOffFactor) {
  // The recorder must exist before the control, since the expected line is logged while the
  // control is constructed. The whole list is compared, so an additional line fails the test too.
  CcLogRecorder log;
  AimdRateControl control;
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Using aimd rate control with back off factor  0.850000."});
}

TEST(AimdRateControl, NearMaxIncreaseRateAndExpectedPeriod) {
  AimdRateControl control;
  EXPECT_EQ(control.GetExpectedBandwidthPeriodMs(), 3000);
  // A decrease of 1,000,000 to 300,000 bit/s.
  control.SetStartBitrate(1300000);
  // 0.85 x 352,941 is 299,999.85, which rounds to 300,000. The assertion ends the test on a
  // mismatch because the two values below are derived from this rate and the size of the drop.
  ASSERT_EQ(control.Update(RateControlInput{kOver, 352941}, 10000), 300000u);
  // 10,000 bits per frame, 2 packets of 5,000 bits per 300 ms.
  EXPECT_EQ(control.GetNearMaxIncreaseRateBps(), 16666);
  // Regaining 1,000,000 at 16,666 bit/s per second would take about 60 s, so the upper limit of 50
  // s applies.
  EXPECT_EQ(control.GetExpectedBandwidthPeriodMs(), 50000);

  struct Case {
    uint32_t bitrateBps;
    int64_t rttMs;
    int rateBps;
  } cases[] = {{300000, 200, 16666}, {300000, 0, 50000}, {60000, 200, 6666}, {30000, 200, 4000}};
  // The interval is the RTT plus 100 ms: at 300,000 and RTT 0, 5,000 bits per 100 ms give 50,000.
  // At 30,000 and 200 ms, 1,000 bits per 300 ms would give 3,333, so the lower limit of 4,000
  // shows.
  for (const Case& c : cases) {
    AimdRateControl other;
    other.SetStartBitrate(c.bitrateBps);
    other.SetRtt(c.rttMs);
    EXPECT_EQ(other.GetNearMaxIncreaseRateBps(), c.rateBps) << c.bitrateBps << " at " << c.rttMs;
  }

  // A short response time recovers a decrease fast, but the period is at least 2 s.
  AimdRateControl small;
  small.SetRtt(0);
  small.SetStartBitrate(300000);
  // The drop is 45,850. One packet of about 8,471 bits per 100 ms regains some 84,700 bit/s per
  // second, so the raw period is near 540 ms and gets raised to 2,000.
  ASSERT_EQ(small.Update(RateControlInput{kOver, 299000}, 10000), 254150u);
  EXPECT_EQ(small.GetExpectedBandwidthPeriodMs(), 2000);
}

TEST(AimdRateControl, ReducesFurtherAfterTheRttClampedTo10To200Ms) {
  struct Case {
    int64_t rttMs;
    int64_t sinceChangeMs;
    uint32_t throughputBps;
    bool reduce;
  } cases[] = {
      {5, 9, 600000, false},   {5, 10, 600000, true},   {500, 199, 600000, false}, {500, 200, 600000, true},
      {100, 99, 600000, false}, {100, 100, 600000, true}, {500, 0, 499999, true},    {500, 0, 500000, false},
  };
  for (const Case& c : cases) {
    AimdRateControl control;
    control.SetRtt(c.rttMs);
    // Sets the time of the last change to 10,000 ms, from which sinceChangeMs counts, and the rate
    // to 1,000,000. A throughput below half of that, 499,999 but not 500,000, allows a reduction
    // with no wait at all.
    control.SetEstimate(1000000, 10000);
    EXPECT_EQ(control.TimeToReduceFurther(10000 + c.sinceChangeMs, c.throughputBps), c.reduce)
        << "rtt " << c.rttMs << ", " << c.sinceChangeMs << " ms, " << c.throughputBps;
  }
}

}  // namespace
