// The gain blocks: level control, output AGC and the limiter's volume table.
#include <gtest/gtest.h>

#include <cmath>

#include "media_processor/algorithm/audio/aec/common/LevelControl.h"
#include "media_processor/algorithm/audio/aec/common/LimiterLoss.h"
#include "media_processor/algorithm/audio/aec/common/OutputAgc.h"

namespace {

// Drives each gain block frame by frame through its update function and reads the state struct
// directly, so the expectations depend on the fields as well as on the returned gains. Every block
// keeps history between calls: a test first brings it to a known condition, then checks how the
// next frames move it. The limiter tests cover the rate-dependent setup, the volume lookup and the
// sample rates that setup refuses.
TEST(LevelControl, SilentSpeechLevelLeavesTheGainToTheTrackedLevel) {
  LevelControl control;
  LevelControl_Init(&control);
  LevelControl_Update(0, &control, 0.0f, LEVEL_CONTROL_IDLE_LEVEL);
  EXPECT_NEAR(control.peakLimit, 579244200.0f, 100.0f);
  // 2 x level is above the target: unit gain, not the peak limit.
  EXPECT_FLOAT_EQ(control.gain, 1.0f);
}

TEST(LevelControl, WithoutTalkTheLevelDriftsToIdleAndThePeaksReset) {
  LevelControl control;
  LevelControl_Init(&control);
  for (int frame = 0; frame < 20; ++frame) LevelControl_Update(1, &control, 12000.0f, LEVEL_CONTROL_IDLE_LEVEL);
  EXPECT_GT(control.level, 5000.0f) << "talk raises the tracked level";
  // Enough quiet frames to run the hold down to 0; the steady drift is measured only after that.
  for (int frame = 0; frame < 100; ++frame) LevelControl_Update(0, &control, 500.0f, LEVEL_CONTROL_IDLE_LEVEL);
  EXPECT_EQ(control.hold, 0);
  for (int frame = 0; frame < 5; ++frame) {
    const float gapBefore = control.level - LEVEL_CONTROL_IDLE_LEVEL;
    LevelControl_Update(0, &control, 500.0f, LEVEL_CONTROL_IDLE_LEVEL);
    const float gapAfter = control.level - LEVEL_CONTROL_IDLE_LEVEL;
    // Each quiet frame keeps 99 % of the distance to the idle level, so a gap of 100 becomes 99,
    // then 98.01.
    EXPECT_NEAR(gapAfter / gapBefore, 0.99, 0.0005);
    EXPECT_FLOAT_EQ(control.peaks.max, 1023.95886f);
    EXPECT_EQ(control.peaks.count, 0);
  }
}

TEST(RunningMax, HoldsAPeakThenFallsToTheLargestValueSinceTheHold) {
  RunningMax r;
  RunningMax_Init(10, 1.0f, &r);
  EXPECT_EQ(RunningMax_Update(100.0f, &r), 100.0f);
  float last = 0;
  for (int frame = 1; frame <= 16; ++frame) last = RunningMax_Update(frame <= 5 ? 90.0f : 40.0f, &r);
  EXPECT_EQ(last, 40.0f) << "90 came within the first 5 frames of the hold and is not kept";
}

TEST(OutputAgc, ReferenceBelowTenOnlyReappliesTheCaps) {
  OutputAgc agc;
  OutputAgc_Init(&agc);
  for (int frame = 0; frame < 50; ++frame) OutputAgc_Gain(&agc, 0.0f, 0, 1000.0f, 1000.0f);
  const float raised = agc.gain;
  EXPECT_GT(raised, 3.0f);
  // All references lie below 10, the first one just barely. The order matters because one AGC runs
  // through all cases: 100000 pushes the gain to its floor, and the quiet level after it shows
  // that a looser cap does not raise the gain again.
  const struct {
    float level, reference;
  } cases[] = {{10.0f, 9.99f}, {1.0f, 0.0f}, {4000.0f, 5.0f}, {100000.0f, 0.0f}, {10.0f, 0.0f}};
  float previous = raised;
  for (const auto& c : cases) {
    const float gain = OutputAgc_Gain(&agc, 0.0f, 0, c.level, c.reference);
    EXPECT_LE(gain, previous) << c.level;
    EXPECT_GE(gain, 0.5f);
    previous = gain;
  }
  EXPECT_FLOAT_EQ(previous, 0.5f) << "a level of 100000 caps at 0.135, raised to the 0.5 floor";
}

TEST(LimiterLoss, VolumeLevelsPickTheirTableRow) {
  LimiterLoss limiter;
  LimiterLoss_Init(48000, &limiter);
  EXPECT_EQ(limiter.volumeIndex, 29);
  EXPECT_EQ(limiter.volumeGain, 1.0f);
  EXPECT_EQ(limiter.FrameSize, 960);
  EXPECT_EQ(limiter.LimiterDelay, 192);
  EXPECT_EQ(limiter.holdFrames, 2);
  EXPECT_NEAR(limiter.attack, 0.040810544f, 1e-7);
  EXPECT_NEAR(limiter.release, 0.63212055f, 1e-6);
  // Requests outside the table take its end rows: 30 dB gets 11.22, which is 21 dB, and -200 dB
  // gets a gain of 0. A request can also land on a louder row, as -21 dB does with 0.1, which is
  // -20 dB. The requests jump up and down on one limiter, so a row left over from the previous
  // call would show.
  const struct {
    int dB, row;
    float gain;
  } cases[] = {{-45, 2, 0.0070126154f}, {-200, 0, 0.0f}, {30, 50, 11.220184f},
               {-120, 0, 0.0f},         {-21, 9, 0.1f},   {0, 29, 1.0f}, {-1, 28, 0.891250938f}};
  for (const auto& c : cases) {
    LimiterLoss_SetVolume_dB(c.dB, &limiter);
    EXPECT_EQ(limiter.volumeIndex, c.row) << c.dB;
    EXPECT_FLOAT_EQ(limiter.volumeGain, c.gain) << c.dB;
  }
  for (int row = 9; row < LIMITER_VOLUME_ROWS; ++row)
    EXPECT_NEAR(LimiterVolumeTable[row].gain, std::pow(10.0, LimiterVolumeTable[row].dB / 20.0), 1e-5);
  LimiterLoss_Free(&limiter);
}

TEST(LimiterLossDeathTest, RatesWithoutWholeBlocksStopTheProcess) {
  LimiterLoss limiter;
  // A 48000 Hz frame is 960 samples, or 20 ms. The same length at 44100 Hz is 882 samples, which
  // leaves 2 after division by 8. At 400 Hz the frame is 8 samples and passes, so the delay
  // condition is the one that stops it.
  EXPECT_DEATH(LimiterLoss_Init(44100, &limiter), "\\(pThis->FrameSize % 8\\) == 0");
  EXPECT_DEATH(LimiterLoss_Init(400, &limiter), "\\(pThis->LimiterDelay % 4\\) == 0");
}

}  // namespace
