// The echo delay detector on spectra whose five band envelopes the test sets: the
// microphone's envelope of `lag` frames ago matches the far end's three-frame-delayed one.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/DetectEcho.h"
#include "media_processor/algorithm/audio/aec/common/SpectralTransform.h"

namespace {

using Lags = std::array<int, 5>;

struct Detection {
  std::vector<uint32_t> detected;
  std::vector<float> delay;
  int confirmedAt = -1;        // frame whose output first carries a confirmed lag
  int stableBeforeConfirm = -1;  // stableCount going into that frame
};

// One band amplitude per frame and band, placed in the band's centre bin.
void PutBands(const std::array<float, 5>& amplitude, std::vector<float>* spectrum) {
  spectrum->assign(2 * NUMBER_OF_BANDS, 0.0f);
  for (int b = 0; b < 5; ++b) (*spectrum)[2 * 16 * (b + 1)] = amplitude[b];
}

// `farScale` scales the far side only; with `split` each side is given as two halves.
Detection Detect(const Lags& lags, int frames, float farScale = 1.0f, bool split = false) {
  std::mt19937 random(42);
  std::uniform_real_distribution<float> level(500.0f, 5000.0f);
  std::vector<std::array<float, 5>> envelope(frames + 32);
  for (auto& e : envelope)
    for (float& v : e) v = level(random);
  DetectEchoState state{};
  DetectEcho_Init(&state);
  // As after steady sound on both sides: no onset for the slow averages to correlate.
  for (int b = 0; b < 5; ++b) {
    state.micFast[b] = state.micSlow[b] = 2750.0f;
    state.farFast[b] = state.farSlow[b] = 2750.0f * farScale;
    for (auto& energies : state.farDelay) energies[b] = std::pow(2750.0f * farScale, 2.0f);
  }
  Detection run;
  std::vector<float> far, mic, farHalf, micHalf;
  for (int t = 0; t < frames; ++t) {
    std::array<float, 5> farBands = envelope[t + 16], micBands{};
    for (int b = 0; b < 5; ++b) {
      farBands[b] *= farScale;
      // The microphone now carries what the far end will carry lags - 3 frames later.
      micBands[b] = envelope[t + 16 + lags[b] - 3][b];
    }
    PutBands(farBands, &far);
    PutBands(micBands, &mic);
    const int stable = state.stableCount;
    uint32_t detected = 9;
    float delay = 0;
    if (split) {
      for (float& v : far) v *= 0.5f;
      for (float& v : mic) v *= 0.5f;
      DetectEcho(far.data(), far.data(), mic.data(), mic.data(), &detected, &delay, 1, &state);
    } else {
      DetectEcho(far.data(), nullptr, mic.data(), nullptr, &detected, &delay, 0, &state);
    }
    if (run.confirmedAt < 0 && delay != -3.0f) {
      run.confirmedAt = t;
      run.stableBeforeConfirm = stable;
    }
    run.detected.push_back(detected);
    run.delay.push_back(delay);
  }
  return run;
}

TEST(DetectEcho, ConfirmsALagAfterMoreThanTwentyQualifyingFramesAndReportsItMinusThree) {
  for (int lag : {3, 6, 9, 13}) {
    const Detection run = Detect({lag, lag, lag, lag, lag}, 300);
    ASSERT_GE(run.confirmedAt, 21) << lag;
    EXPECT_EQ(run.stableBeforeConfirm, 20) << lag;
    for (int t = 0; t < run.confirmedAt; ++t) ASSERT_EQ(run.delay[t], -3.0f) << lag << " frame " << t;
    EXPECT_EQ(run.delay.back(), lag - 3.0f) << lag;
    EXPECT_EQ(run.detected.back(), 1u) << lag;
    // The sum of two halves is the same spectrum.
    EXPECT_EQ(Detect({lag, lag, lag, lag, lag}, 300, 1.0f, true).delay, run.delay) << lag;
  }
}

TEST(DetectEcho, MeanLagOf14DoesNotQualifyButThirteenPointEightDoes) {
  const Detection fourteen = Detect({14, 14, 14, 14, 14}, 300);
  EXPECT_EQ(fourteen.confirmedAt, -1);
  for (uint32_t d : fourteen.detected) ASSERT_EQ(d, 0u);
  const Detection below = Detect({14, 14, 14, 14, 13}, 300);
  ASSERT_GE(below.confirmedAt, 0);
  EXPECT_NEAR(below.delay.back(), 13.8f - 3.0f, 1e-5);
}

TEST(DetectEcho, SilentFarSideNeverReports) {
  // Band 2 of the far end stays below an energy of 20000 (amplitude 141), however well
  // it correlates; the louder control run does report.
  const struct {
    float farScale;
    bool reports;
  } cases[] = {{0.028f, false}, {1.0f, true}};
  for (const auto& c : cases) {
    const Detection run = Detect({7, 7, 7, 7, 7}, 300, c.farScale);
    EXPECT_EQ(run.confirmedAt >= 0, true) << c.farScale;
    bool any = false;
    for (uint32_t d : run.detected) any = any || d == 1u;
    EXPECT_EQ(any, c.reports) << c.farScale;
  }
}

TEST(DetectEcho, InitKeepsTheCandidateAndForgetsTheConfirmedLag) {
  DetectEchoState state{};
  state.confirmedLag = 9.0f;
  state.candidateLag = 4.0f;
  state.stableCount = 7;
  state.ringIndex = 5;
  state.farDelay[2][1] = 1234.0f;
  DetectEcho_Init(&state);
  EXPECT_EQ(state.confirmedLag, 0.0f);
  EXPECT_EQ(state.ringIndex, 0);
  EXPECT_EQ(state.candidateLag, 4.0f);
  EXPECT_EQ(state.stableCount, 7);
  EXPECT_EQ(state.farDelay[2][1], 1234.0f);
}

}  // namespace
