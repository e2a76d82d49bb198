/*
 * Pins down how the host picks a frame rate and quality and how it spaces frames in time. The
 * calculator tests walk a level up and down and read the values of the current mode. The pacer
 * tests pass in made-up millisecond times, so no test sleeps or depends on a clock.
 */
#include <gtest/gtest.h>

#include "Sonvix/WVncMP/host/FrameRatePacer.h"
#include "Sonvix/WVncMP/host/VideoParamCaculator.h"
#include "VncLogRecorder.h"

using vnchost::FrameRatePacer;
using vnchost::VideoParamCaculator;

// The row index is the level. DownFeedback(12) first takes the starting level to 0, then one
// UpFeedback per pass moves to the next row. SetMode is called twice in between, so the level has
// to survive a change of mode.
TEST(VideoParamCaculator, LevelTablesOfBothProfiles) {
  struct Row {
    int docRate, docQuality, videoRate, videoQuality;
  };
  const Row rows[13] = {{1, 46, 3, 32},  {3, 46, 5, 32},  {5, 46, 7, 32},   {5, 47, 9, 32},   {6, 57, 11, 33},
                        {6, 58, 13, 33}, {7, 59, 15, 34}, {7, 50, 17, 34},  {8, 54, 19, 35},  {8, 54, 21, 35},
                        {9, 56, 23, 36}, {10, 58, 25, 36}, {15, 58, 30, 40}};
  VideoParamCaculator calc;
  calc.DownFeedback(12);
  for (int level = 0; level <= 12; ++level) {
    ASSERT_EQ(calc.GetLevel(), level);
    calc.SetMode(VideoParamCaculator::kModeDocument);
    EXPECT_EQ(calc.GetFrameRate(), rows[level].docRate) << level;
    EXPECT_EQ(calc.GetQuality(), rows[level].docQuality) << level;
    calc.SetMode(VideoParamCaculator::kModeVideo);
    EXPECT_EQ(calc.GetFrameRate(), rows[level].videoRate) << level;
    EXPECT_EQ(calc.GetQuality(), rows[level].videoQuality) << level;
    calc.UpFeedback();
  }
}

TEST(VideoParamCaculator, FeedbackSteps) {
  VncLogRecorder log;
  VideoParamCaculator calc;
  EXPECT_EQ(calc.GetLevel(), 2);
  EXPECT_TRUE(calc.TakeChanged());
  EXPECT_FALSE(calc.TakeChanged());
  // From level 2 ten calls reach 12 and the other ten do nothing. The many moves leave one change
  // flag, which TakeChanged reads and clears.
  for (int i = 0; i < 20; ++i) calc.UpFeedback();
  EXPECT_EQ(calc.GetLevel(), 12);
  EXPECT_TRUE(calc.TakeChanged());
  calc.UpFeedback();  // at 12: nothing changes
  EXPECT_FALSE(calc.TakeChanged());
  EXPECT_TRUE(log.Contains("VideoParamCaculator::UpFeedback adjust level:12, frameRate:15, quality:58\n"));

  calc.DownFeedback(11);
  ASSERT_EQ(calc.GetLevel(), 1);
  calc.DownFeedback(3);
  EXPECT_EQ(calc.GetLevel(), 0);
  EXPECT_TRUE(log.Contains("VideoParamCaculator::DownFeedback adjust level:0, frameRate:1, quality:46\n"));

  for (int i = 0; i < 7; ++i) calc.UpFeedback();
  ASSERT_EQ(calc.GetLevel(), 7);
  // Halving drops the remainder: 7 / 2 gives 3.
  calc.DownFeedbackHalf();
  EXPECT_EQ(calc.GetLevel(), 3);

  // Clears the flag the level moves left, so the next TakeChanged answers for SetMode alone.
  calc.TakeChanged();
  calc.SetMode(VideoParamCaculator::kModeVideo);
  EXPECT_TRUE(calc.TakeChanged());
  calc.SetMode(VideoParamCaculator::kModeVideo);
  EXPECT_FALSE(calc.TakeChanged());
  EXPECT_TRUE(log.Contains("VideoParamCaculator::SetMode video\n"));
  calc.Init();
  EXPECT_EQ(calc.GetLevel(), 2);
  EXPECT_EQ(calc.GetMode(), VideoParamCaculator::kModeDocument);
}

TEST(FrameRatePacer, RateIntervalTable) {
  struct Case {
    int fps, rate, interval;
  };
  // 30 is capped to 25, 0 and -5 fall back to 12, and the interval is 1000 / rate cut to whole
  // milliseconds: 1000 / 7 gives 142.
  const Case cases[] = {{30, 25, 40}, {7, 7, 142}, {25, 25, 40}, {1, 1, 1000}, {0, 12, 83}, {-5, 12, 83}};
  for (const Case& c : cases) {
    FrameRatePacer pacer;
    pacer.SetFrameRate(c.fps);
    EXPECT_EQ(pacer.GetFrameRate(), c.rate) << c.fps;
    EXPECT_EQ(pacer.GetFrameInterval(), c.interval) << c.fps;
  }
}

TEST(FrameRatePacer, PacesAtTwentyFive) {
  FrameRatePacer pacer;
  pacer.SetFrameRate(25);
  uint32_t wait = 0;
  EXPECT_TRUE(pacer.Pace(1000, wait));
  EXPECT_EQ(wait, 40u);
  // The next frame is due at 1040, so 15 ms remain; a refused frame does not move that time.
  EXPECT_FALSE(pacer.Pace(1025, wait));
  EXPECT_EQ(wait, 15u);
  EXPECT_TRUE(pacer.Pace(1040, wait));
  EXPECT_EQ(wait, 40u);
  EXPECT_FALSE(pacer.Pace(1041, wait));
  EXPECT_EQ(wait, 39u);
}

// After a frame's work the wait is what is left of the interval from the frame's start.
TEST(FrameRatePacer, WaitAfterWorkIsWhatIsLeftOfTheInterval) {
  struct Case {
    uint64_t now;
    uint32_t wait;
  };
  // The frame was due at 1000 with 40 ms frames.
  const Case cases[] = {{1000, 40}, {1015, 25}, {1039, 1}, {1040, 0}, {1100, 0}, {999, 40}};
  // A late time gives 0, not a wrapped unsigned value, and 999, before the frame's start, gives
  // one whole interval, not 41.
  for (const Case& c : cases) {
    FrameRatePacer pacer;
    pacer.SetFrameRate(25);
    uint32_t wait = 0;
    EXPECT_EQ(pacer.WaitFrom(1000), 40u) << "before any frame";
    ASSERT_TRUE(pacer.Pace(1000, wait));
    EXPECT_EQ(pacer.WaitFrom(c.now), c.wait) << c.now;
  }
}
