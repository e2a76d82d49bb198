/*
 * Feeds timed byte counts to the windowed bitrate estimator, to the tracker that takes packet
 * feedback, and to the send budget, and compares the results with values worked out by hand. Two
 * helpers build the update lists, and the tracker test reuses one so that its result must equal
 * the estimator's first window. A sample appears only when a later update closes its window, so
 * many lists end with a zero-byte update whose sole purpose is to move the time on.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Sonvix/congestionController/AckedBitrateTracker.h"
#include "Sonvix/congestionController/IntervalBudget.h"
#include "Sonvix/congestionController/JWBitrateEstimator.h"

namespace {

using bitrate_controller::AckedBitrateTracker;
using bitrate_controller::IntervalBudget;
using bitrate_controller::JWBitrateEstimator;
using bitrate_controller::PacketFeedbackEntry;

// (time ms, bytes) updates, then the estimate expected after them.
struct EstimateCase {
  const char* name;
  std::vector<std::pair<int64_t, int>> updates;
  uint32_t expected;
};

// Both ends are included: 0 to 500 gives 11 updates. The one at 500 closes the first window before
// its own bytes are added, so 10,000 bytes count there and 1,000 go to the next window.
std::vector<std::pair<int64_t, int>> Every50Ms(int64_t from, int64_t to, int bytes) {
  std::vector<std::pair<int64_t, int>> updates;
  for (int64_t t = from; t <= to; t += 50) updates.emplace_back(t, bytes);
  return updates;
}

// Appends without sorting, so `more` may step back in time, as the restart rows need.
std::vector<std::pair<int64_t, int>> Then(std::vector<std::pair<int64_t, int>> updates,
                                          std::vector<std::pair<int64_t, int>> more) {
  updates.insert(updates.end(), more.begin(), more.end());
  return updates;
}

TEST(JWBitrateEstimator, EstimatesFromWindowsOf500MsThen150Ms) {
  const EstimateCase cases[] = {
      {"no window closed yet", Every50Ms(0, 450, 1000), 0},
      {"first window: 8 x 10,000 / 500 kbit/s", Every50Ms(0, 500, 1000), 160000},
      // One ms short of the 150 ms window, then on it: 1,000 bytes in 150 ms pull the
      // estimate from 160 towards 53.3 kbit/s.
      {"150 ms window still open", Then(Every50Ms(0, 500, 1000), {{649, 0}}), 160000},
      {"150 ms window closed", Then(Every50Ms(0, 500, 1000), {{650, 0}}), 101006},
      // The window restarts at 100 ms, so the first sample at 600 holds only its bytes.
      {"earlier time restarts the window", Then(Every50Ms(0, 450, 1000), {{100, 1000}, {599, 0}}), 0},
      {"restarted window closes 500 ms on", Then(Every50Ms(0, 450, 1000), {{100, 1000}, {600, 0}}), 16000},
      // 9,000 bytes before a 600 ms gap are dropped; only the 1,000 after it count.
      {"gap longer than the window", Then(Every50Ms(0, 400, 1000), {{1000, 1000}, {1500, 0}}), 16000},
      // A window of nothing gives an estimate of 0; the next sample must not turn it
      // into NaN.
      {"zero estimate takes the next sample", {{0, 0}, {500, 0}, {650, 1000}, {800, 0}}, 53333},
  };
  for (const EstimateCase& c : cases) {
    JWBitrateEstimator estimator;
    for (const auto& [t, bytes] : c.updates) estimator.Update(t, bytes);
    // The tolerance of 2 bit/s absorbs floating-point rounding in the weighted estimate.
    EXPECT_NEAR(estimator.BitrateEstimate(), c.expected, 2) << c.name;
  }
}

TEST(JWBitrateEstimator, ExpectingAFastChangeLetsTheNextSampleWeighMore) {
  JWBitrateEstimator steady;
  JWBitrateEstimator warned;
  for (const auto& [t, bytes] : Every50Ms(0, 500, 1000)) {
    steady.Update(t, bytes);
    warned.Update(t, bytes);
  }
  // Must come after the first window has closed and before the update at 650 that blends in the
  // second sample; later it could not affect that sample.
  warned.ExpectFastRateChange();
  steady.Update(650, 0);
  warned.Update(650, 0);
  // The sample is 53.3 kbit/s against an estimate of 160.
  EXPECT_LT(warned.BitrateEstimate(), steady.BitrateEstimate() - 10000);
  // The sample gains weight but does not replace the estimate, so the result stays above it.
  EXPECT_GT(warned.BitrateEstimate(), 53333u);
}

TEST(AckedBitrateTracker, CountsOnlyPacketsThatWereSent) {
  AckedBitrateTracker tracker;
  std::vector<PacketFeedbackEntry> packets;
  for (const auto& [t, bytes] : Every50Ms(0, 500, 1000)) {
    PacketFeedbackEntry sent;
    sent.arrivalTimeMs = t;
    sent.sendTimeMs = t;
    sent.payloadSize = static_cast<uint64_t>(bytes);
    packets.push_back(sent);
    // Same arrival time but no send time, and 50 times the bytes: counting these entries would
    // give 8,160,000 instead of 160,000.
    PacketFeedbackEntry unknown = sent;
    unknown.sendTimeMs = PacketFeedbackEntry::kNoSendTime;
    unknown.payloadSize = 50000;
    packets.push_back(unknown);
  }
  // Drops the pair that arrives at 500 ms, so the window is still open and the tracker must report
  // no value rather than 0.
  const std::vector<PacketFeedbackEntry> beforeWindow(packets.begin(), packets.end() - 2);
  tracker.IncomingPacketFeedbackVector(beforeWindow);
  EXPECT_FALSE(tracker.Bitrate().has_value());
  // The braces build a vector from the iterator range, here the last sent and unknown pair. Its
  // arrival time closes the window, which shows that the state is kept between calls.
  tracker.IncomingPacketFeedbackVector({packets.end() - 2, packets.end()});
  EXPECT_EQ(tracker.Bitrate(), 160000u);
}

TEST(IntervalBudget, HoldsAtMostHalfASecondOfTheRateEitherWay) {
  // At 1,000 kbit/s the window holds 62,500 bytes.
  struct BudgetStep {
    enum { kIncrease, kUse, kTarget } op;
    // Milliseconds for kIncrease, bytes for kUse, kbit/s for kTarget.
    int64_t value;
    // A debt reads as 0, so its size shows only in how much increase it takes before bytes appear
    // again.
    int32_t remaining;
  };
  struct Case {
    const char* name;
    // Decides whether unused bytes survive the next increase: 10,000 left plus 10 ms at 1,000
    // kbit/s gives 11,250 when true, and just the new 1,250 when false.
    bool buildUp;
    std::vector<BudgetStep> steps;
  } cases[] = {
      {"increase, then a debt capped at the window",
       false,
       {{BudgetStep::kIncrease, 100, 12500},
        {BudgetStep::kUse, 100000, 0},
        // The debt of 62,500 is paid off by 500 ms of rate, not by 100 ms.
        {BudgetStep::kIncrease, 400, 0},
        {BudgetStep::kIncrease, 100, 0},
        {BudgetStep::kIncrease, 100, 12500}}},
      {"budget capped at the window", false, {{BudgetStep::kIncrease, 2000, 62500}}},
      {"left over is lost", false, {{BudgetStep::kIncrease, 80, 10000}, {BudgetStep::kIncrease, 10, 1250}}},
      {"left over builds up", true, {{BudgetStep::kIncrease, 80, 10000}, {BudgetStep::kIncrease, 10, 11250}}},
      {"lower target cuts the budget", true, {{BudgetStep::kIncrease, 400, 50000}, {BudgetStep::kTarget, 100, 6250}}},
      {"lower target cuts the debt", false,
       {{BudgetStep::kUse, 100000, 0}, {BudgetStep::kTarget, 100, 0}, {BudgetStep::kIncrease, 500, 0}, {BudgetStep::kIncrease, 1, 12}}},
  };
  // In the last row the debt is first capped at 62,500, then cut to 6,250 by the target of 100
  // kbit/s. 500 ms at that rate pays it off exactly, and 1 ms more yields 12.5 bytes, read as 12.
  for (const Case& c : cases) {
    IntervalBudget budget(1000, c.buildUp);
    EXPECT_EQ(budget.TargetRateKbps(), 1000);
    EXPECT_EQ(budget.BytesRemaining(), 0) << c.name;
    for (const BudgetStep& s : c.steps) {
      if (s.op == BudgetStep::kIncrease) budget.IncreaseBudget(s.value);
      if (s.op == BudgetStep::kUse) budget.UseBudget(s.value);
      if (s.op == BudgetStep::kTarget) budget.SetTargetRateKbps(static_cast<int>(s.value));
      // The step index comes from the element's address, so `s` has to stay a reference into
      // c.steps; a copy would make the subtraction meaningless.
      EXPECT_EQ(budget.BytesRemaining(), s.remaining) << c.name << ", step " << (&s - c.steps.data());
    }
  }
}

}  // namespace
