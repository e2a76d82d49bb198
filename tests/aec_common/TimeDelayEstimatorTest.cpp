// The far-end time-delay estimator's decisions and probe ring, and the reference delay
// line, on values made by the tests. Its work on speech is checked through aectool
// (AectoolLinearTest.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/FarEndDelayLine.h"
#include "media_processor/algorithm/audio/aec/common/TimeDelayEstimator.h"

namespace {

// Frame 12 of a second decides on the votes collected; quiet probes add none.
TEST(TimeDelayEstimator, DecidesOnTheWinningVote) {
  struct Case {
    int delay;
    int index;  // of the winning vote
    int votes;
    int expected;
  } cases[] = {
      {0, 2, 3, 0},    // 3 votes change nothing
      {0, 2, 4, 8},    // 4 do
      {0, 1, 4, 0},    // 4 is not more than a frame above 0
      {8, 3, 4, 8},    // 12 is ignored from 8
      {8, 4, 4, 16},   // 16 is taken
      {8, 1, 12, 4},   // a decrease is taken at once
      {8, 0, 5, 0},    //
      {0, 6, 5, 20},   // 24 is held to 20
      {16, 7, 12, 20},  // 28 likewise
  };
  std::vector<float> reference(2 * NUMBER_OF_BANDS);
  SpectrumBin probes[TIME_DELAY_PROBES] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.delay << " vote " << c.votes << " at " << c.index);
    auto estimator = std::make_unique<TimeDelayEstimatorState>();
    TimeDelay_Estimator_Init(estimator.get());
    estimator->frameCount = 62;  // 12 mod 50
    estimator->delay = c.delay;
    estimator->votes[c.index] = c.votes;
    estimator->votes[(c.index + 1) % TIME_DELAY_TAPS] = c.votes - 1;
    TimeDelay_Estimator_Update(probes, reference.data(), reference.data(), 1, estimator.get());
    EXPECT_EQ(estimator->delay, c.expected);
    EXPECT_LE(estimator->delay, TIME_DELAY_MAX);
  }
}

// Probe b's held filter peaks at tap `peak`; the vote goes one frame earlier, or two
// when the tap before the peak carries a quarter of it or more.
TEST(TimeDelayEstimator, VotesAheadOfTheHeldFiltersPeak) {
  struct Case {
    int peak;
    float before;  // the tap before the peak, relative to it
    float level;
    int vote;  // -1: none
  } cases[] = {{0, 0, 1, 0}, {4, 0.1f, 1, 3}, {4, 0.3f, 1, 2}, {1, 0.5f, 1, 0}, {5, 0, 0.025f, -1}};
  std::vector<float> reference(2 * NUMBER_OF_BANDS);
  SpectrumBin probes[TIME_DELAY_PROBES] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "peak " << c.peak << " before " << c.before);
    auto estimator = std::make_unique<TimeDelayEstimatorState>();
    TimeDelay_Estimator_Init(estimator.get());
    estimator->held[0][0][c.peak] = {c.level * 0.5f, -c.level * 0.5f};
    if (c.peak > 0) estimator->held[0][0][c.peak - 1] = {c.before * c.level, 0};
    TimeDelay_Estimator_Update(probes, reference.data(), reference.data(), 1, estimator.get());
    for (int j = 0; j < TIME_DELAY_TAPS; ++j) EXPECT_EQ(estimator->votes[j], j == c.vote ? 1 : 0) << j;
  }
}

// The probe predictors adapt only on a loud reference (more than 5e7 over the span), and
// a reference 2 that is off feeds nothing.
TEST(TimeDelayEstimator, AdaptsOnlyOnALoudReference) {
  struct Case {
    float level1, level2;
    int reference2Off;
    bool adapts1, adapts2;
  } cases[] = {
      {1000, 0, 1, false, false},     // |X|^2 = 1e6: quiet
      {7000, 1000, 0, false, false},  // 4.9e7 + 1e6: still quiet
      {10000, 10000, 1, true, false},  // reference 2 off
      {10000, 10000, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level1 << "," << c.level2 << " off " << c.reference2Off);
    auto estimator = std::make_unique<TimeDelayEstimatorState>();
    TimeDelay_Estimator_Init(estimator.get());
    std::vector<float> reference1(2 * NUMBER_OF_BANDS), reference2(2 * NUMBER_OF_BANDS);
    SpectrumBin probes[TIME_DELAY_PROBES];
    for (int b = 0; b < TIME_DELAY_PROBES; ++b) {
      const int k = TIME_DELAY_FIRST_PROBE_BIN + 2 * b;
      reference1[2 * k] = c.level1;
      reference2[2 * k + 1] = c.level2;
      probes[b] = {1000, 0};
    }
    TimeDelay_Estimator_Update(probes, reference1.data(), reference2.data(), c.reference2Off, estimator.get());
    for (int b = 0; b < TIME_DELAY_PROBES; ++b) {
      const SpectrumBin a1 = estimator->adaptive[b][0][0], a2 = estimator->adaptive[b][1][0];
      EXPECT_EQ(a1.re != 0.0f || a1.im != 0.0f, c.adapts1) << b;
      EXPECT_EQ(a2.re != 0.0f || a2.im != 0.0f, c.adapts2) << b;
      if (c.reference2Off) {
        EXPECT_EQ(estimator->history[b][1][0].im, 0.0f) << b;
      }
    }
  }
}

TEST(TimeDelayEstimator, ProbesComeFromTheRingDelayFramesBack) {
  auto estimator = std::make_unique<TimeDelayEstimatorState>();
  TimeDelay_Estimator_Init(estimator.get());
  std::vector<float> mic(2 * NUMBER_OF_BANDS);
  SpectrumBin probes[TIME_DELAY_PROBES];
  for (int frame = 0; frame < 20; ++frame) {
    for (int b = 0; b < TIME_DELAY_PROBES; ++b) mic[2 * (TIME_DELAY_FIRST_PROBE_BIN + 2 * b)] = float(100 * frame + b);
    const int delay = frame % 2 == 0 ? 0 : 8;
    TimeDelay_Estimator_DelayProbes(mic.data(), probes, estimator.get(), delay);
    const int source = frame - delay / 4;
    for (int b = 0; b < TIME_DELAY_PROBES; ++b)
      EXPECT_EQ(probes[b].re, source < 0 ? 0.0f : float(100 * source + b)) << frame << "," << b;
  }
}

std::vector<int16_t> Frame(int index, int salt) {
  std::vector<int16_t> frame(FAR_END_DELAY_FRAME);
  for (int n = 0; n < FAR_END_DELAY_FRAME; ++n) frame[n] = int16_t((index * FAR_END_DELAY_FRAME + n) % 30000 + salt);
  return frame;
}

// Two lines run interleaved, as two cancellers would: each gives back its own input
// 240 x delay samples late (delay 0: unchanged).
TEST(FarEndDelayLine, DelaysEachLinesOwnReference) {
  for (const int delay : {0, 4, 7, 20}) {
    SCOPED_TRACE(delay);
    auto first = std::make_unique<FarEndDelayLineState>();
    auto second = std::make_unique<FarEndDelayLineState>();
    FarEndDelayLine_Init(first.get());
    FarEndDelayLine_Init(second.get());
    std::vector<int16_t> in[2], out[2];
    for (int index = 0; index < 30; ++index) {
      for (int line = 0; line < 2; ++line) {
        std::vector<int16_t> frame = Frame(index, line * 1000), other = Frame(index, 2000);
        in[line].insert(in[line].end(), frame.begin(), frame.end());
        FarEndDelayLine_Process(frame.data(), other.data(), 0, delay, line == 0 ? first.get() : second.get());
        out[line].insert(out[line].end(), frame.begin(), frame.end());
      }
    }
    const size_t lag = size_t(FAR_END_DELAY_UNIT * delay);
    for (int line = 0; line < 2; ++line)
      for (size_t n = 0; n < in[line].size(); ++n)
        ASSERT_EQ(out[line][n], n < lag ? 0 : in[line][n - lag]) << "line " << line << " sample " << n;
  }
}

TEST(FarEndDelayLine, DelaysTheSecondChannelOnlyWhenAsked) {
  auto line = std::make_unique<FarEndDelayLineState>();
  FarEndDelayLine_Init(line.get());
  std::vector<int16_t> a = Frame(0, 0), b = Frame(0, 5), untouched = b;
  FarEndDelayLine_Process(a.data(), b.data(), 0, 4, line.get());
  EXPECT_EQ(b, untouched);
  a = Frame(1, 0), b = Frame(1, 5);
  FarEndDelayLine_Process(a.data(), b.data(), 1, 4, line.get());
  EXPECT_EQ(b[0], 0);  // the second ring had nothing yet
  EXPECT_EQ(a[0], Frame(0, 0)[FAR_END_DELAY_FRAME - FAR_END_DELAY_UNIT * 4]);
}

TEST(TimeDelayEstimatorDeathTest, StopsWithoutState) {
  EXPECT_DEATH(TimeDelay_Estimator_Init(nullptr), "This != NULL");
}

}  // namespace
