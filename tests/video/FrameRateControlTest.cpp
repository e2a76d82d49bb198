/*
 * Drives the frame rate limiter with a frozen test clock and checks which frames it lets through.
 * The tests move the clock to an arrival tick and then ask the control for a decision, so the
 * results depend on chosen milliseconds and not on real time. One helper plays a whole steady
 * source this way, and the tests count its decisions or carry on from where it stopped.
 */
#include "Sonvix/WVideo/FrameRateControl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace {

// Pins the millisecond tick where each frame arrives; the test clock is frozen between.
class FrameClock {
 public:
  FrameClock() { platform::FreezeClockForTest(); }
  // Gives the clock back, so a test keeps its instance alive for as long as it asks for decisions.
  ~FrameClock() { platform::ResetClockForTest(); }
  void At(uint64_t ms) { platform::SetMonotonicMsForTest(ms); }
};

struct Source {
  uint64_t startMs;
  double periodMs;
  uint64_t durationMs;
};

// Offers a frame at every period; the decisions in order, with their arrival times.
std::vector<std::pair<uint64_t, bool>> Offer(WVideo::CFrameRateControl& control, FrameClock& clock,
                                             const Source& source) {
  std::vector<std::pair<uint64_t, bool>> decisions;
  // The time is summed as a double and cut to whole milliseconds only for the arrival, so a period
  // of 1000 / 15 gives 0, 66, 133 without losing the fractions.
  for (double t = 0; t < double(source.durationMs); t += source.periodMs) {
    const uint64_t at = source.startMs + uint64_t(t);
    clock.At(at);
    decisions.emplace_back(at, control.AcceptFrame());
  }
  return decisions;
}

TEST(FrameRateControl, FirstFrameOpensTheWindowAndTheSameMillisecondIsDropped) {
  FrameClock clock;
  WVideo::CFrameRateControl control;
  clock.At(5000);
  EXPECT_FALSE(control.AcceptFrame());
  EXPECT_FALSE(control.AcceptFrame());
  clock.At(5100);
  EXPECT_TRUE(control.AcceptFrame());
}

TEST(FrameRateControl, ThinsASourceToItsTarget) {
  struct Case {
    const char* name;
    int target;
    Source source;
    int minPerSecond;
    int maxPerSecond;
  };
  const Case cases[] = {
      {"15 of 100 fps", 15, {100000, 10.0, 10000}, 14, 16},
      {"30 of 15 fps", 30, {100000, 1000.0 / 15, 10000}, 14, 16},
      // The tick wraps 2 s into the run.
      {"15 of 100 fps across the wrap", 15, {0xFFFFFFFFull - 2000, 10.0, 10000}, 14, 16},
  };
  for (const Case& c : cases) {
    FrameClock clock;
    WVideo::CFrameRateControl control;
    control.SetFrameRate(c.target);
    const auto decisions = Offer(control, clock, c.source);
    ASSERT_FALSE(decisions.empty());
    EXPECT_FALSE(decisions.front().second) << c.name;
    // One slot per second of the source. Arrival times are 64-bit and keep rising past 32 bits, so
    // the index also holds across the wrap.
    std::vector<int> perSecond(c.source.durationMs / 1000, 0);
    int dropped = 0;
    for (const auto& [at, passed] : decisions) {
      if (passed) ++perSecond[(at - c.source.startMs) / 1000];
      if (!passed) ++dropped;
    }
    // Second 0 is left out because it holds the dropped first frame.
    for (size_t s = 1; s < perSecond.size(); ++s) {
      EXPECT_GE(perSecond[s], c.minPerSecond) << c.name << " second " << s;
      EXPECT_LE(perSecond[s], c.maxPerSecond) << c.name << " second " << s;
    }
    if (c.target >= 30) {
      EXPECT_EQ(dropped, 1) << c.name << ": only the first";
    }
  }
}

TEST(FrameRateControl, SetFrameRateIgnoresBelowOneAndCapsAtSixty) {
  const struct {
    int rate;
    int expected;
  } cases[] = {{0, 15}, {-1, 15}, {100, 60}, {60, 60}, {1, 1}, {25, 25}};
  for (const auto& c : cases) {
    WVideo::CFrameRateControl control;
    control.SetFrameRate(c.rate);
    EXPECT_EQ(control.GetFrameRate(), c.expected) << c.rate;
  }
}

TEST(FrameRateControl, AFrameAfterAPausePassesAndStartsANewWindow) {
  FrameClock clock;
  WVideo::CFrameRateControl control;
  Offer(control, clock, {100000, 1000.0 / 15, 2000});
  clock.At(107000);
  EXPECT_TRUE(control.AcceptFrame()) << "five seconds after the last frame";
  clock.At(107001);
  EXPECT_FALSE(control.AcceptFrame()) << "one frame in one millisecond of the new window is too many";
  // One frame in the 70 ms since 107000 is about 14.3 per second, under the default 15.
  clock.At(107070);
  EXPECT_TRUE(control.AcceptFrame());
}

}  // namespace
