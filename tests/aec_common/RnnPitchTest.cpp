// The noise suppressor's pitch analysis on made signals: silence, clamped periods, pure
// harmonic tones, and no allocation per frame. (AectoolPitchTest.cpp compares it with
// aubio on tones and speech.)
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/RnnPitchAnalysis.h"
#include "tests/support/AllocationCounter.h"

namespace {

// A harmonic tone: sawtooth-like sum of the first harmonics.
std::vector<float> HarmonicTone(double hz, int samples) {
  std::vector<float> x(size_t(samples), 0.0f);
  for (int n = 0; n < samples; ++n)
    for (int h = 1; h <= 8; ++h) x[size_t(n)] += float(6000.0 / h * std::sin(2 * M_PI * hz * h * n / 48000.0));
  return x;
}

TEST(RnnPitch, SilenceGivesPeriod766AndNoGain) {
  RnnPitchAnalysis analysis;
  RnnPitchAnalysis_Init(&analysis);
  const std::vector<float> silence(RNN_PITCH_FRAME, 0.0f);
  for (int frame = 0; frame < 3; ++frame) {
    RnnPitchAnalysis_Frame(silence.data(), &analysis);
    EXPECT_EQ(analysis.period, 766);
    EXPECT_EQ(analysis.gain, 0.0f);
  }
}

TEST(RnnPitch, LongPeriodArgumentsAreClampedBeforeTheDoublingCheck) {
  // A signal with no period shorter than the longest: the candidate stands.
  std::vector<float> lowRate(RNN_PITCH_BUFFER / 2);
  for (size_t i = 0; i < lowRate.size(); ++i) lowRate[i] = float((i * 7919 % 1000) - 500);
  RnnPitchScratch scratch;
  for (int argument : {768, 769, 800, 5000, 1 << 20}) {
    int period = argument;
    remove_doubling_rnn(lowRate.data(), 768, 60, 960, &period, 0, 0.0f, &scratch);
    EXPECT_LE(period, 2 * 383 + 1) << argument;
    EXPECT_GE(period, 60) << argument;
  }
  // Below 2 the halved period would be 0 or less and the correlation around it would read
  // past the end of the signal (the sanitizer sees the vector's exact end).
  for (int argument : {1, 0, -5}) {
    int period = argument;
    remove_doubling_rnn(lowRate.data(), 768, 60, 960, &period, 0, 0.0f, &scratch);
    EXPECT_GE(period, 60) << argument;
  }
}

TEST(RnnPitch, HarmonicTonesGiveTheirPeriod) {
  struct Case {
    double hz;
    int period;
  };
  for (const Case& c : {Case{100.0, 480}, Case{150.0, 320}, Case{220.0, 218}, Case{400.0, 120}}) {
    const std::vector<float> tone = HarmonicTone(c.hz, 8 * RNN_PITCH_FRAME);
    RnnPitchAnalysis analysis;
    RnnPitchAnalysis_Init(&analysis);
    for (int frame = 0; frame < 8; ++frame) {
      RnnPitchAnalysis_Frame(&tone[size_t(frame) * RNN_PITCH_FRAME], &analysis);
      if (frame < 1) continue;  // the buffer's past is still silent
      EXPECT_NEAR(analysis.period, c.period, 1) << c.hz << " Hz, frame " << frame;
      EXPECT_GT(analysis.gain, 0.8f) << c.hz << " Hz, frame " << frame;
    }
  }
}

TEST(RnnPitch, SearchFindsTheLagOfAShiftedCopy) {
  // y is x delayed by lag (24 kHz samples); the search reports full-rate samples. White
  // noise keeps its correlation through the coarse search's decimation only at even lags.
  const int len = 960, maxPitch = 588;
  for (int lag : {40, 102, 250}) {
    std::vector<float> y((len + maxPitch) / 2);
    for (size_t i = 0; i < y.size(); ++i) y[i] = float(((i * 2654435761u) >> 7) % 2001) - 1000.0f;
    const float* x = y.data() + lag;
    int pitch = -1;
    RnnPitchScratch scratch;
    pitch_search_rnn(x, y.data(), len, maxPitch, &pitch, &scratch);
    EXPECT_NEAR(pitch, 2 * lag, 1) << lag;
  }
}

TEST(RnnPitch, FramesAllocateNothing) {
  const std::vector<float> tone = HarmonicTone(180.0, 4 * RNN_PITCH_FRAME);
  RnnPitchAnalysis analysis;
  RnnPitchAnalysis_Init(&analysis);
  const testsupport::AllocationCount count;
  for (int frame = 0; frame < 4; ++frame) RnnPitchAnalysis_Frame(&tone[size_t(frame) * RNN_PITCH_FRAME], &analysis);
  EXPECT_EQ(count.Made(), 0u);
}

}  // namespace
