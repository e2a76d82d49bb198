// The LPC residual crest detector: pulse trains, pink noise, silent frames, its 205-tap
// decimator and the Levinson-Durbin recursion.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/DetectorTables.h"
#include "media_processor/algorithm/audio/aec/common/ResidualCrest.h"
#include "tests/support/AudioFixtures.h"

namespace {

std::unique_ptr<ResidualCrestState> NewCrest() {
  auto state = std::make_unique<ResidualCrestState>();
  ResidualCrest_Init(state.get());
  return state;
}

// A 20 ms frame of a 100 Hz pulse train: one pulse every 480 samples.
std::vector<int16_t> PulseFrame() {
  std::vector<int16_t> frame(RESIDUAL_CREST_FRAME, 0);
  // The frame is 960 samples long, so the pulse at 480 is also 480 before the first pulse of the
  // next frame. Passing the same frame again and again gives an unbroken train.
  frame[0] = 16000;
  frame[480] = 16000;
  return frame;
}

TEST(ResidualCrest, APulseTrainCountsOnceEightFramesAreIn) {
  auto state = NewCrest();
  const std::vector<int16_t> pulses = PulseFrame();
  for (int f = 1; f <= 20; ++f) {
    const int result = ResidualCrest_Detect(state.get(), pulses.data());
    // The decision averages eight frames, so the results of the first seven are left unchecked.
    if (f >= 8) {
      EXPECT_EQ(result, 1) << f;
    }
  }
  for (int i = 42; i < 50; ++i) EXPECT_GT(state->crestHistory[i], 5.0f) << "well above 3.7";
}

TEST(ResidualCrest, SteadyPinkNoiseNeverCounts) {
  // The two levels are 20 dB apart. A crest factor is a ratio of peak to average level, so
  // loudness alone must not change the answer, from the first frame on.
  for (const char* volume : {"0.5", "0.05"}) {
    testsupport::Pcm noise;
    ASSERT_TRUE(testsupport::ReadWav(testsupport::SoxSynthWav(std::string("3 pinknoise vol ") + volume, 48000, 1), &noise));
    auto state = NewCrest();
    for (size_t at = 0; at + RESIDUAL_CREST_FRAME <= noise.samples.size(); at += RESIDUAL_CREST_FRAME)
      ASSERT_EQ(ResidualCrest_Detect(state.get(), &noise.samples[at]), 0) << volume << " at " << at;
  }
}

// A frame whose residual is all zeros has no crest factor: 0 while it is among the eight
// averaged frames, then the pulses count again.
TEST(ResidualCrest, ASilentFrameGivesZeroForEightFrames) {
  auto state = NewCrest();
  const std::vector<int16_t> pulses = PulseFrame();
  // Fills the eight-frame average with pulses first, so that the zeros that follow can only come
  // from the silent frame.
  for (int f = 0; f < 12; ++f) ResidualCrest_Detect(state.get(), pulses.data());
  ASSERT_EQ(ResidualCrest_Detect(state.get(), pulses.data()), 1);
  const std::vector<int16_t> silence(RESIDUAL_CREST_FRAME, 0);
  EXPECT_EQ(ResidualCrest_Detect(state.get(), silence.data()), 0);
  // The silent call and these seven make eight zeros; the next call pushes the silent frame out of
  // the average.
  for (int f = 1; f < 8; ++f) EXPECT_EQ(ResidualCrest_Detect(state.get(), pulses.data()), 0) << f;
  EXPECT_EQ(ResidualCrest_Detect(state.get(), pulses.data()), 1);
  // Silence has a peak and a level of zero, and 0 / 0 would store a NaN that spoils every average
  // it enters.
  for (float crest : state->crestHistory) EXPECT_FALSE(std::isnan(crest));
}

TEST(ResidualCrest, DecimatorMeetsItsResponse) {
  const float* g = kResidualCrestDecimator;
  double dc = 0;
  for (int k = 0; k < 205; ++k) {
    dc += g[k];
    // Symmetry around tap 102 gives a constant delay of 102 samples at 48 kHz.
    EXPECT_EQ(g[k], g[204 - k]) << k;
  }
  // A gain of 0.938 at 0 Hz is about -0.55 dB, the pass-band level expected below.
  EXPECT_NEAR(dc, 0.938, 0.002);
  auto gainDb = [g](double hz) {
    std::complex<double> sum = 0;
    for (int k = 0; k < 205; ++k) sum += double(g[k]) * std::polar(1.0, -2 * M_PI * hz * k / 48000);
    return 20 * std::log10(std::abs(sum));
  };
  // The given edge taps allow -0.55 +- 0.5 dB to 3.4 kHz and -46 dB from 5 kHz, not -50.
  for (double hz = 0; hz <= 3400; hz += 10) EXPECT_NEAR(gainDb(hz), -0.55, 0.5) << hz;
  EXPECT_NEAR(gainDb(4000), -10.0, 0.5);
  // After decimation to 8 kHz, whatever is left above 4 kHz folds back: a 5 kHz tone would be
  // heard at 3 kHz.
  for (double hz = 5000; hz <= 24000; hz += 10) EXPECT_LT(gainDb(hz), -46.0) << hz;
  const float given[] = {0.00088692f, -0.00177234f, -0.00236594f, -0.00337299f, -0.00441419f, -0.00522528f};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(g[k], given[k]) << k;
  EXPECT_EQ(g[101], 0.15738936f);
  EXPECT_EQ(g[102], 0.16464636f);
}

TEST(ResidualCrest, DecimatesAToneToEightKilohertz) {
  const testsupport::Pcm tone = testsupport::Tone(48000, 1000.0, -6.0, 0.1);
  auto state = NewCrest();
  std::vector<float> low(RESIDUAL_CREST_LOW_FRAME);
  // Each call overwrites low, so only the third frame is checked, when the 205-tap filter holds
  // nothing but the tone.
  for (int f = 0; f < 3; ++f) ResidualCrest_Decimate(state.get(), &tone.samples[size_t(f) * RESIDUAL_CREST_FRAME], low.data());
  // 8 samples a period at 8 kHz, at the pass band's gain.
  double peak = 0;
  for (int n = 0; n + 8 < RESIDUAL_CREST_LOW_FRAME; ++n) {
    EXPECT_NEAR(low[n + 8], low[n], 30.0) << n;
    peak = std::max(peak, double(std::abs(low[n])));
  }
  // 16423 is -6 dB of full scale; the filter's -0.55 dB brings it down to about 15415.
  EXPECT_NEAR(peak, 16423.0 * std::pow(10.0, -0.55 / 20), 300.0);
}

// Solves the normal equations of order p directly, for comparison.
std::vector<double> SolveNormal(const std::vector<float>& r, int p) {
  // Each row holds the p coefficients r[|i - j|] and, in the extra last column, the right-hand
  // side r[i + 1].
  std::vector<std::vector<double>> m(size_t(p), std::vector<double>(size_t(p) + 1));
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < p; ++j) m[i][j] = r[size_t(std::abs(i - j))];
    m[i][p] = r[size_t(i) + 1];
  }
  // Elimination without row swaps, which suits the positive definite matrix of a real signal's
  // autocorrelation. With r all zero it would divide by zero, so that case is not compared with
  // this solver.
  for (int c = 0; c < p; ++c)
    for (int i = c + 1; i < p; ++i) {
      const double f = m[i][c] / m[c][c];
      for (int j = c; j <= p; ++j) m[i][j] -= f * m[c][j];
    }
  std::vector<double> a(static_cast<size_t>(p));
  // Solves from the last row upwards, as each row needs the unknowns after it. The result a[k - 1]
  // corresponds to lpc[k].
  for (int i = p - 1; i >= 0; --i) {
    double sum = m[i][p];
    for (int j = i + 1; j < p; ++j) sum -= m[i][j] * a[j];
    a[i] = sum / m[i][i];
  }
  return a;
}

TEST(LevinsonDurbin, SolvesTheNormalEquations) {
  // AR(1): a1 = rho, the rest 0, error 1 - rho^2.
  std::vector<float> r(19);
  // Order 18 needs 19 lags, 0 to 18. With rho = 0.8 the remaining error is 1 - 0.64 = 0.36,
  // expected both as the return value and through the pointer.
  for (int l = 0; l <= 18; ++l) r[l] = float(std::pow(0.8, l));
  float lpc[19], reflection[19];
  double error = 0;
  EXPECT_NEAR(LevinsonDurbin(r.data(), 18, lpc, reflection, &error), 0.36, 1e-5);
  EXPECT_NEAR(error, 0.36, 1e-5);
  EXPECT_NEAR(lpc[1], 0.8, 1e-5);
  for (int k = 2; k <= 18; ++k) EXPECT_NEAR(lpc[k], 0.0, 1e-4) << k;
  // Autocorrelation of a coloured noise.
  std::mt19937 random(11);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> x(2000);
  double s1 = 0, s2 = 0;
  for (double& v : x) {
    const double e = normal(random);
    // Each sample is predicted from the two before it with weights 1.2 and -0.5, so the recursion
    // should find these as lpc[1] and lpc[2], with the same signs.
    v = e + 1.2 * s1 - 0.5 * s2;
    s2 = s1;
    s1 = v;
  }
  for (int l = 0; l <= 18; ++l) {
    double sum = 0;
    for (size_t n = 0; n + size_t(l) < x.size(); ++n) sum += x[n] * x[n + size_t(l)];
    r[l] = float(sum);
  }
  LevinsonDurbin(r.data(), 18, lpc, reflection, &error);
  const std::vector<double> direct = SolveNormal(r, 18);
  // This tight limit compares two solutions for the same lags; the looser 0.1 below allows for
  // estimating the weights from only 2000 random samples.
  for (int k = 1; k <= 18; ++k) EXPECT_NEAR(lpc[k], direct[size_t(k) - 1], 2e-3) << k;
  EXPECT_NEAR(lpc[1], 1.2, 0.1);
  EXPECT_NEAR(lpc[2], -0.5, 0.1);
  // Zero autocorrelation: no prediction, no division by zero.
  std::fill(r.begin(), r.end(), 0.0f);
  EXPECT_EQ(LevinsonDurbin(r.data(), 18, lpc, reflection, &error), 0.0);
  for (int k = 1; k <= 18; ++k) EXPECT_EQ(lpc[k], 0.0f) << k;
}

}  // namespace
