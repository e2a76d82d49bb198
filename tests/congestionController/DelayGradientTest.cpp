/*
 * Checks the two stages that turn packet times into a network state. InterArrival gathers packets
 * into send groups and yields the send, arrival and size deltas between completed groups;
 * JWTrendlineEstimator derives a trend from such deltas and holds it against a threshold that
 * moves with the samples. The stages are tested apart: the trend tests make up their deltas with
 * FeedRamp instead of taking them from InterArrival.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "CcLogRecorder.h"
#include "Sonvix/congestionController/InterArrival.h"
#include "Sonvix/congestionController/JWTrendlineEstimator.h"

namespace {

using bitrate_controller::InterArrival;
using bitrate_controller::JWTrendlineEstimator;

// Send times count in units of 1/2^26 s, so 1 ms is about 67,109 ticks and 32 bits run out at
// 64,000 ms. The fraction is cut off, hence the small tolerance on send deltas below.
uint32_t SendTicks(double ms) { return static_cast<uint32_t>(ms * (1 << 26) / 1000.0); }

// One packet in, what ComputeDeltas gives back: whether a group completed with valid
// deltas and, when it did, the deltas.
struct Packet {
  double sendMs;
  int64_t arrivalMs;
  // The local time, given beside arrivalMs because a reset depends on how far the two drift apart
  // from one group to the next.
  int64_t systemMs;
  bool deltas;
  double sendDeltaMs = 0;
  int64_t arrivalDeltaMs = 0;
  int sizeDelta = 0;
};

struct GroupingCase {
  const char* name;
  bool burstGrouping;
  std::vector<Packet> packets;
  // The one line the case must log; null means it must log nothing.
  const char* log = nullptr;
};

// A packet that starts a new group completes the one before, and deltas need two completed groups.
// In the first case 0 and 4 form one group and 20 the second, which the packet sent at 40
// completes: latest send times 20 - 4 = 16, latest arrivals 140 - 120 = 20, sizes 100 - 200 =
// -100.
TEST(InterArrival, GroupsPacketsAndYieldsDeltasOfCompletedGroups) {
  // In the reordered cases the packet sent at 41 sets its group's arrival to 90, before the 120 of
  // the group ahead. The packets at 60 and 80 are then refused and the group stays open, so 42 can
  // still join it: 42 - 20 = 22, 170 - 120 = 50, 300 - 100 = 200. A packet that triggers a reset
  // is dropped too; the next one opens the first group.
  const GroupingCase cases[] = {
      {"4 ms after the group's first joins it; the first completed group yields nothing",
       true,
       {{0, 100, 100, false}, {4, 120, 120, false}, {20, 140, 140, false}, {40, 160, 160, true, 16, 20, -100}}},
      {"6 ms after the group's first starts a new group",
       true,
       {{0, 100, 100, false}, {6, 120, 120, false}, {20, 140, 140, true, 6, 20, 0}}},
      {"6 ms after, but arriving 3 ms after the group: a burst",
       true,
       {{0, 100, 100, false}, {6, 103, 103, false}, {20, 140, 140, false}, {40, 160, 160, true, 14, 37, -100}}},
      {"without burst grouping the same packet starts a group",
       false,
       {{0, 100, 100, false}, {6, 103, 103, false}, {20, 140, 140, true, 6, 3, 0}}},
      {"same send time as the group's latest joins however late it arrives",
       true,
       {{0, 100, 100, false},
        {6, 103, 103, false},
        {6, 150, 150, false},
        {20, 160, 160, false},
        {40, 180, 180, true, 14, 10, -200}}},
      {"an older packet than the group's first is dropped",
       true,
       {{10, 100, 100, false}, {5, 101, 101, false}, {30, 120, 120, false}, {50, 140, 140, true, 20, 20, 0}}},
      {"arrival 2,999 ms further apart than the system time: still valid",
       true,
       {{0, 100, 100, false}, {20, 120, 120, false}, {40, 3139, 140, true, 20, 20, 0}, {60, 3159, 160, true, 20, 3019, 0}}},
      {"arrival 3,000 ms further apart than the system time: reset",
       true,
       {{0, 100, 100, false},
        {20, 120, 120, false},
        {40, 3140, 140, true, 20, 20, 0},
        {60, 3160, 160, false},
        // Starting over: a first group, a second, then deltas again.
        {80, 3180, 180, false},
        {100, 3200, 200, false},
        {120, 3220, 220, true, 20, 20, 0}},
       "The arrival time clock offset has changed (diff = 3000ms), resetting."},
      // A late packet of a group arrives first: the group completes before the one sent
      // ahead of it.
      {"two reordered groups in a row: no reset",
       true,
       {{0, 100, 100, false},
        {20, 120, 120, false},
        {40, 130, 140, true, 20, 20, 0},
        {41, 90, 141, false},
        {60, 150, 160, false},
        {80, 160, 180, false},
        // Another packet of the reordered group moves its arrival past the group before.
        {42, 170, 190, false},
        {100, 180, 200, true, 22, 50, 200}}},
      {"the third reordered group resets",
       true,
       {{0, 100, 100, false},
        {20, 120, 120, false},
        {40, 130, 140, true, 20, 20, 0},
        {41, 90, 141, false},
        {60, 150, 160, false},
        {80, 160, 180, false},
        {100, 170, 200, false},
        {120, 190, 220, false},
        {140, 210, 240, false},
        {160, 230, 260, true, 20, 20, 0}},
       "Packets are being reordered on the path from the socket to the bandwidth estimator. Ignoring this packet "
       "for bandwidth estimation, resetting."},
  };
  for (const GroupingCase& c : cases) {
    CcLogRecorder log;
    InterArrival grouping(InterArrival::kGroupLengthTicks, InterArrival::kTicksToMs, c.burstGrouping);
    for (size_t i = 0; i < c.packets.size(); ++i) {
      const Packet& p = c.packets[i];
      uint32_t sendDelta = 0;
      int64_t arrivalDelta = 0;
      int sizeDelta = 0;
      const bool got =
          grouping.ComputeDeltas(SendTicks(p.sendMs), p.arrivalMs, p.systemMs, 100, &sendDelta, &arrivalDelta, &sizeDelta);
      ASSERT_EQ(got, p.deltas) << c.name << ", packet " << i;
      if (!got) continue;
      EXPECT_NEAR(sendDelta * InterArrival::kTicksToMs, p.sendDeltaMs, 0.001) << c.name << ", packet " << i;
      EXPECT_EQ(arrivalDelta, p.arrivalDeltaMs) << c.name << ", packet " << i;
      EXPECT_EQ(sizeDelta, p.sizeDelta) << c.name << ", packet " << i;
    }
    if (c.log) {
      EXPECT_EQ(log.lines(), std::vector<std::string>{c.log}) << c.name;
    } else {
      EXPECT_TRUE(log.lines().empty()) << c.name;
    }
  }
}

// Feeds groups sent every sendMs whose one-way delay grows by extraMs per group.
void FeedRamp(JWTrendlineEstimator& detector, int64_t& arrivalMs, int groups, double extraMs, double sendMs = 20) {
  for (int i = 0; i < groups; ++i) {
    // The caller keeps arrivalMs, so several calls make one unbroken timeline. A negative extraMs
    // lets the queue drain.
    arrivalMs += static_cast<int64_t>(sendMs + extraMs);
    detector.Update(arrivalMs, sendMs + extraMs, sendMs);
  }
}

JWTrendlineEstimator MakeDetector() { return JWTrendlineEstimator(20, 0.85, 4.0); }

TEST(JWTrendlineEstimator, NeedsAFullWindowBeforeItHasATrend) {
  JWTrendlineEstimator detector = MakeDetector();
  int64_t arrivalMs = 1000;
  FeedRamp(detector, arrivalMs, 19, 5);
  EXPECT_EQ(detector.Trend(), 0.0);
  EXPECT_EQ(detector.State(), webrtc::kBwNormal);
  FeedRamp(detector, arrivalMs, 1, 5);
  EXPECT_GT(detector.Trend(), 0.0);
}

// The limit is on the difference between the two deltas, in either direction: 5100.5 - 100 =
// 5000.5 is dropped, 5100 - 100 = 5000 is still used.
TEST(JWTrendlineEstimator, IgnoresSamplesWhoseDelayJumpsMoreThanFiveSeconds) {
  struct Case {
    double receiveDeltaMs, sendDeltaMs;
    bool used;
  } cases[] = {{6000, 100, false}, {100, 6000, false}, {5100.5, 100, false}, {5100, 100, true}, {100, 5100, true}};
  for (const Case& c : cases) {
    JWTrendlineEstimator detector = MakeDetector();
    int64_t arrivalMs = 1000;
    FeedRamp(detector, arrivalMs, 30, 5);
    ASSERT_EQ(detector.State(), webrtc::kBwOverusing);
    const double trend = detector.Trend();
    const double threshold = detector.Threshold();
    detector.Update(arrivalMs + 20, c.receiveDeltaMs, c.sendDeltaMs);
    // A used sample may move either value, but a dropped one must leave both exactly as they were,
    // so they are compared without a tolerance.
    EXPECT_EQ(detector.Trend() != trend || detector.Threshold() != threshold, c.used)
        << c.receiveDeltaMs << " / " << c.sendDeltaMs;
    if (!c.used) {
      EXPECT_EQ(detector.State(), webrtc::kBwOverusing) << c.receiveDeltaMs << " / " << c.sendDeltaMs;
    }
  }
}

TEST(JWTrendlineEstimator, OverusesAfterTwoSamplesAboveTheThresholdAndReturnsToNormal) {
  // The first sample above the threshold counts half its send delta as over-use: with
  // 20 ms that is not more than 10 ms; with 30 ms it is, but one sample is not enough.
  for (const double sendMs : {20.0, 30.0}) {
    JWTrendlineEstimator detector = MakeDetector();
    int64_t arrivalMs = 1000;
    // This leaves the window one sample short, so i = 0 in the loop is sample 20, the first with a
    // trend.
    FeedRamp(detector, arrivalMs, 19, 0, sendMs);
    int firstAbove = -1;
    int overusing = -1;
    for (int i = 0; i < 40 && overusing < 0; ++i) {
      const double threshold = detector.Threshold();
      FeedRamp(detector, arrivalMs, 1, 5, sendMs);
      // The value held against the threshold is sample count, trend and gain multiplied. At i = 5
      // it is sample 25, and a trend of 0.1 gives 10. The threshold is read before the update,
      // because the update may move it.
      const double m = std::min(20 + i, 60) * detector.Trend() * 4.0;
      if (firstAbove < 0 && m > threshold) {
        firstAbove = i;
        EXPECT_EQ(detector.State(), webrtc::kBwNormal) << sendMs;
      } else if (detector.State() == webrtc::kBwOverusing) {
        overusing = i;
      }
    }
    ASSERT_GE(firstAbove, 0) << sendMs;
    EXPECT_EQ(overusing, firstAbove + 1) << sendMs;
    // The queue drains at the rate it grew: the slope falls through the band around zero.
    for (int i = 0; i < 40 && detector.State() == webrtc::kBwOverusing; ++i) {
      FeedRamp(detector, arrivalMs, 1, -5, sendMs);
    }
    EXPECT_EQ(detector.State(), webrtc::kBwNormal) << sendMs;
    // Forty samples are twice the window, so nothing of the rising ramp is left in the slope.
    FeedRamp(detector, arrivalMs, 40, -5, sendMs);
    EXPECT_EQ(detector.State(), webrtc::kBwUnderusing) << sendMs;
  }
}

}  // namespace
