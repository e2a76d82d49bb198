// The two-stage minimum tracker with both parameter sets the echo canceller creates.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/MinTracker.h"

namespace {

struct MinTrackerParams {
  int32_t window;
  float start;
  float floor;
  float rate;
};

// Channel and far-end spectrum energies; far-end frame energy.
const MinTrackerParams kMinTrackerSets[] = {{100, 2e12f, 1000.0f, 0.25f}, {100, 9.6e7f, 96000.0f, 0.25f}};

MinTracker MakeMinTracker(const MinTrackerParams& p) {
  MinTracker tracker;
  MinTracker_Init(p.window, p.start, p.floor, p.rate, &tracker);
  return tracker;
}

void ExpectMinTrackerShortStageEqual(const MinTracker& a, const MinTracker& b) {
  EXPECT_EQ(a.ShortMin, b.ShortMin);
  EXPECT_EQ(a.ShortCandidate, b.ShortCandidate);
  EXPECT_EQ(a.ShortCount, b.ShortCount);
  EXPECT_EQ(a.ShortSmooth, b.ShortSmooth);
}

TEST(MinTrackerTable, InitSetsEveryValueToTheStart) {
  for (const MinTrackerParams& p : kMinTrackerSets) {
    const MinTracker t = MakeMinTracker(p);
    for (float v : {t.ShortReset, t.ShortMin, t.ShortCandidate, t.ShortSmooth, t.LongReset, t.LongMin,
                    t.LongCandidate, t.LongSmooth})
      EXPECT_EQ(v, p.start);
    EXPECT_EQ(t.Floor, p.floor);
    EXPECT_EQ(t.FloorTest, p.floor);
    EXPECT_EQ(t.ShortWindow, 50);
    EXPECT_EQ(t.LongWindow, p.window);
    EXPECT_EQ(t.ShortAlpha, p.rate);
    EXPECT_EQ(t.LongAlpha, p.rate);
    EXPECT_EQ(t.ShortCount + t.LongCount + t.Hold, 0);
  }
}

TEST(MinTrackerTable, ConstantInputPullsBothSmoothedValuesByAlphaPerFrame) {
  for (const MinTrackerParams& p : kMinTrackerSets) {
    for (const float c : {p.floor, 10.0f * p.floor}) {
      MinTracker t = MakeMinTracker(p);
      double expected = p.start;
      // Past both windows' take-overs: the candidates are c as well, so nothing jumps.
      for (int frame = 0; frame < 400; ++frame) {
        MinTracker_Update(&t, c);
        expected += p.rate * (c - expected);
        const double tolerance = 1e-6 * p.start * std::pow(1.0 - p.rate, frame) + 1e-6 * c;
        ASSERT_NEAR(t.LongSmooth, expected, tolerance) << p.start << " frame " << frame;
        ASSERT_NEAR(t.ShortSmooth, expected, tolerance) << p.start << " frame " << frame;
      }
      EXPECT_EQ(t.ShortMin, c);
      EXPECT_EQ(t.LongMin, c);
    }
  }
}

TEST(MinTrackerTable, LoudFrameChangesTheLongStageOnly) {
  for (const MinTrackerParams& p : kMinTrackerSets) {
    MinTracker t = MakeMinTracker(p);
    const float c = 10.0f * p.floor;
    for (int frame = 0; frame < 60; ++frame) MinTracker_Update(&t, c);
    // Ten times the short smoothed value is already loud; just below it is not.
    for (const float loud : {10.0f * t.ShortSmooth, 1000.0f * t.ShortSmooth}) {
      const MinTracker before = t;
      MinTracker_Update(&t, loud);
      ExpectMinTrackerShortStageEqual(t, before);
      EXPECT_EQ(t.LongCount, before.LongCount + 1);
    }
    const MinTracker before = t;
    MinTracker_Update(&t, std::nextafter(10.0f * t.ShortSmooth, 0.0f));
    EXPECT_EQ(t.ShortCount, before.ShortCount + 1) << p.start;
  }
}

TEST(MinTrackerTable, InputBelowTheFloorCountsAsTheFloorInTheShortStage) {
  for (const MinTrackerParams& p : kMinTrackerSets) {
    MinTracker t = MakeMinTracker(p);
    MinTracker_Update(&t, 0.5f * p.floor);
    EXPECT_EQ(t.LongMin, 0.5f * p.floor);
    EXPECT_EQ(t.ShortMin, p.floor);
    EXPECT_FLOAT_EQ(t.ShortSmooth, p.start + p.rate * (p.floor - p.start));
    MinTracker_Update(&t, 0.0f);
    EXPECT_EQ(t.LongMin, 0.0f);
    EXPECT_EQ(t.ShortMin, p.floor);
  }
}

// After 3W/2 frames without a new minimum, the minimum becomes the smallest value of the
// second half of the window (a smaller value in the first half does not count), and the
// count restarts at W/2.
TEST(MinTrackerTable, StaleMinimumJumpsToTheSecondHalfCandidate) {
  for (const MinTrackerParams& p : kMinTrackerSets) {
    struct Stage {
      const char* name;
      int32_t window;
      float MinTracker::*minimum;
      int32_t MinTracker::*count;
      float MinTracker::*candidate;
    };
    const Stage stages[] = {
        {"long", p.window, &MinTracker::LongMin, &MinTracker::LongCount, &MinTracker::LongCandidate},
        {"short", 50, &MinTracker::ShortMin, &MinTracker::ShortCount, &MinTracker::ShortCandidate}};
    for (const Stage& s : stages) {
      MinTracker t = MakeMinTracker(p);
      const float c = 10.0f * p.floor;
      const int half = s.window / 2, last = (3 * s.window) / 2;
      MinTracker_Update(&t, c);  // the minimum, count 0
      for (int frame = 1; frame <= last + 1; ++frame) {
        float x = 4.0f * c;
        if (frame == 3) x = 2.0f * c;            // first half: ignored
        if (frame == half + 7) x = 3.0f * c;     // second half: the candidate
        MinTracker_Update(&t, x);
        if (frame == last) {
          EXPECT_EQ(t.*s.minimum, c) << s.name << " " << p.start;
          EXPECT_EQ(t.*s.candidate, 3.0f * c) << s.name << " " << p.start;
        }
      }
      EXPECT_EQ(t.*s.minimum, 3.0f * c) << s.name << " " << p.start;
      EXPECT_EQ(t.*s.count, half) << s.name << " " << p.start;
      EXPECT_EQ(t.*s.candidate, p.start) << s.name << " " << p.start;
    }
  }
}

}  // namespace
