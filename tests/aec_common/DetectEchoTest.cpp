// The echo delay detector on spectra whose five band envelopes the test sets: the
// microphone's envelope of `lag` frames ago matches the far end's three-frame-delayed one.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/DetectEcho.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"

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

// One owner's detector fed the test's envelopes frame by frame. `farScale` scales the far
// side only; with `split` each side is given as two halves.
class Scenario {
 public:
  Scenario(const Lags& lags, int frames, float farScale = 1.0f, bool split = false, unsigned seed = 42)
      : lags_(lags), farScale_(farScale), split_(split), envelope_(frames + 32) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> level(500.0f, 5000.0f);
    for (auto& e : envelope_)
      for (float& v : e) v = level(random);
    DetectEcho_Init(&state_);
    // As after steady sound on both sides: no onset for the slow averages to correlate.
    for (int b = 0; b < 5; ++b) {
      state_.micFast[b] = state_.micSlow[b] = 2750.0f;
      state_.farFast[b] = state_.farSlow[b] = 2750.0f * farScale;
      for (auto& energies : state_.farDelay) energies[b] = std::pow(2750.0f * farScale, 2.0f);
    }
  }

  void Step(int t) {
    std::array<float, 5> farBands = envelope_[t + 16], micBands{};
    for (int b = 0; b < 5; ++b) {
      farBands[b] *= farScale_;
      // The microphone now carries what the far end will carry lags - 3 frames later.
      micBands[b] = envelope_[t + 16 + lags_[b] - 3][b];
    }
    PutBands(farBands, &far_);
    PutBands(micBands, &mic_);
    const int stable = state_.stableCount;
    uint32_t detected = 9;
    float delay = 0;
    if (split_) {
      for (float& v : far_) v *= 0.5f;
      for (float& v : mic_) v *= 0.5f;
      DetectEcho(far_.data(), far_.data(), mic_.data(), mic_.data(), &detected, &delay, 1, &state_);
    } else {
      DetectEcho(far_.data(), nullptr, mic_.data(), nullptr, &detected, &delay, 0, &state_);
    }
    if (run_.confirmedAt < 0 && delay != -3.0f) {
      run_.confirmedAt = t;
      run_.stableBeforeConfirm = stable;
    }
    run_.detected.push_back(detected);
    run_.delay.push_back(delay);
  }

  const Detection& run() const { return run_; }

 private:
  Lags lags_;
  float farScale_;
  bool split_;
  std::vector<std::array<float, 5>> envelope_;
  DetectEchoState state_{};
  std::vector<float> far_, mic_;
  Detection run_;
};

Detection Detect(const Lags& lags, int frames, float farScale = 1.0f, bool split = false) {
  Scenario scenario(lags, frames, farScale, split);
  for (int t = 0; t < frames; ++t) scenario.Step(t);
  return scenario.run();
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

// Two echo cancellers, each with its own detector, called frame by frame in turn: each
// confirms its own lag, exactly as it does alone.
TEST(DetectEcho, TwoOwnersInTurnEachMatchTheirRunAlone) {
  Scenario first({5, 5, 5, 5, 5}, 300, 1.0f, false, 1), second({11, 11, 11, 11, 11}, 300, 1.0f, false, 2);
  for (int t = 0; t < 300; ++t) {
    first.Step(t);
    second.Step(t);
  }
  EXPECT_EQ(first.run().delay.back(), 2.0f);
  EXPECT_EQ(second.run().delay.back(), 8.0f);
  Scenario firstAlone({5, 5, 5, 5, 5}, 300, 1.0f, false, 1);
  for (int t = 0; t < 300; ++t) firstAlone.Step(t);
  Scenario secondAlone({11, 11, 11, 11, 11}, 300, 1.0f, false, 2);
  for (int t = 0; t < 300; ++t) secondAlone.Step(t);
  EXPECT_EQ(first.run().delay, firstAlone.run().delay);
  EXPECT_EQ(first.run().detected, firstAlone.run().detected);
  EXPECT_EQ(second.run().delay, secondAlone.run().delay);
  EXPECT_EQ(second.run().detected, secondAlone.run().detected);
}

}  // namespace
