// The clock-drift measurement on spectra made by the tests: the microphone against a
// far end that slot 1's filters pass unchanged, shifted in phase as a delay would.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AdaptiveFilter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Drift {
  std::unique_ptr<AdaptiveFilterState> state = std::make_unique<AdaptiveFilterState>();
  std::unique_ptr<NoisePSDState> noise = std::make_unique<NoisePSDState>();
  std::vector<float> mic = std::vector<float>(2 * NUMBER_OF_BANDS);
  std::vector<float> far = std::vector<float>(2 * NUMBER_OF_BANDS);
  float coupling[ADAPTIVE_FILTER_BANDS] = {1, 1, 1, 1, 1, 1};

  Drift() {
    AdaptiveFilter_Mono_Init(state.get());
    NoisePSD_Init(noise.get());
    for (float& n : noise->noise) n = 1.0f;
    // Slot 1 passes the newest far-end value unchanged.
    for (int k = LOW_BIN; k < REGION2_END; ++k) {
      if (k < REGION1_END) state->adaptive1[1][k][0] = state->held1[1][k][0] = {1, 0};
      else state->adaptive2[1][k][0] = state->held2[1][k][0] = {1, 0};
    }
  }
  // The far end is the microphone delayed by `lag` samples (its prediction lags).
  void SetLag(double lag) {
    for (int k = 0; k < NUMBER_OF_BANDS; ++k) {
      const double phase = -2 * kPi * k * lag / 1920.0;
      mic[2 * k] = 1000.0f, mic[2 * k + 1] = 0.0f;
      far[2 * k] = float(1000.0 * std::cos(phase)), far[2 * k + 1] = float(1000.0 * std::sin(phase));
    }
  }
  float First(int mode, int convergeCount) {
    float* spectra[1] = {mic.data()};
    return AdaptiveFilter_Mono_First(spectra, far.data(), 0, 0, 1, coupling, noise.get(), mode, convergeCount, 300,
                                     state.get());
  }
};

TEST(ClockDrift, MeasuresAPredictionLagAndIntegratesIt) {
  struct Case {
    double lag;
    int convergeCount;
    float delay;
    float increment;
  } cases[] = {
      {0.5, 300, 0.46875f, 1.40625e-6f},     // fine: hypothesis 4
      {-0.5, 300, -0.46875f, -1.40625e-6f},  // fine: hypothesis -4
      {3.75, 0, 3.75f, 1.58203125e-4f},      // coarse: hypothesis 32, 3.75^3 x 3e-6
      {-3.75, 8, -3.75f, -1.58203125e-4f},   // 8 is still coarse
      {0.9, 0, 0.9375f, 0.9375f * 3e-6f},    // coarse below 1: linear
      {15.0, 0, 15.0f, 49 * 15.0f * 3e-6f},  // coarse from 7: 49 x delay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lag " << c.lag << " count " << c.convergeCount);
    Drift drift;
    drift.SetLag(c.lag);
    EXPECT_EQ(drift.First(2, c.convergeCount), c.delay);
    EXPECT_FLOAT_EQ(drift.state->clockDrift.increment, c.increment);
    EXPECT_NEAR(drift.state->clockScale - 1.0, c.increment, 1e-12);
    EXPECT_EQ(drift.state->clockDrift.callCount, 1);
  }
}

TEST(ClockDrift, FineModeIgnoresLagsOfOneAndAHalfSamplesOrMore) {
  Drift drift;
  drift.SetLag(15.0);
  EXPECT_EQ(drift.First(2, 300), 15.0f);
  EXPECT_EQ(drift.state->clockScale, 1.0);
}

TEST(ClockDrift, OtherTalkStatesAndQuietBinsLeaveTheScale) {
  struct Case {
    int mode;
    float noise;
  } cases[] = {{1, 1.0f}, {3, 1.0f}, {2, 1e6f}};  // 1e6: every bin below 40 x noise
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Drift drift;
    for (float& n : drift.noise->noise) n = c.noise;
    drift.SetLag(0.5);
    EXPECT_EQ(drift.First(c.mode, 300), 1000.0f);
    EXPECT_EQ(drift.state->clockScale, 1.0);
    EXPECT_EQ(drift.state->clockDrift.callCount, 1);
    for (int k = LOW_BIN; k < REGION2_END; ++k) ASSERT_NE(drift.state->crossSpectrum[k].re, 0.0f) << k;
  }
}

// A real cross-spectrum that changes sign 8 times per 1024 bins matches coarse row 8 as
// a lead and as a lag alike: the lag, searched first, wins.
TEST(ClockDrift, TiesKeepTheEarlierHypothesis) {
  Drift drift;
  drift.SetLag(0.0);
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) drift.far[2 * k] = float(1000.0 * std::cos(2 * kPi * 8 * k / 1024.0));
  EXPECT_EQ(drift.First(2, 0), 15.0f);
}

TEST(ClockDrift, PhaseTablesHoldLinearPhaseRows) {
  const struct {
    const PhaseTable& table;
    double period;
  } tables[] = {{PhaseTableFine(), 16384}, {PhaseTableCoarse(), 1024}};
  for (const auto& t : tables) {
    for (int i : {0, 1, 7, 15}) {
      for (int k : {0, 1, 100, 270}) {
        const double theta = 2 * kPi * i * k / t.period;
        EXPECT_NEAR(t.table[i][k].re, std::cos(theta), 2e-5) << i << "," << k;
        EXPECT_NEAR(t.table[i][k].im, -std::sin(theta), 2e-5) << i << "," << k;
      }
    }
  }
}

// Fine mode: after 25 accepted increments the step shrinks tenfold when they nearly cancel
// (never below 0.005) and doubles, while below 0.25, when they add up; the 25th increment
// already counts with the new step.
TEST(ClockDrift, FineModeAdaptsItsStepEvery25Increments) {
  struct Case {
    float step;
    double lag;
    float expected;
  } cases[] = {
      {1.0f, 0.0, 0.1f},      // cancelling: slower
      {0.04f, 0.0, 0.005f},   // never below 0.005
      {0.1f, 0.5, 0.2f},      // a steady sum of 3.5e-5 while slow: faster
      {0.2f, 0.5, 0.4f},      //
      {0.3f, 0.5, 0.3f},      // from 0.25 up it stays
      {0.5f, 0.15, 0.5f},     // a sum of 8.8e-6: neither rule
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " lag " << c.lag);
    Drift drift;
    drift.SetLag(c.lag);
    // The first call sets fine mode; the step is set after it.
    drift.First(2, 300);
    drift.state->clockDrift.stepFactor = c.step;
    drift.state->clockScale = 1.0;
    for (int frame = 1; frame < 25; ++frame) drift.First(2, 300);
    EXPECT_EQ(drift.state->clockDrift.accumulatedCount, 0u);
    EXPECT_FLOAT_EQ(drift.state->clockDrift.stepFactor, c.expected);
    const double increment = drift.state->clockDrift.increment;
    EXPECT_NEAR(drift.state->clockScale - 1.0, 23 * c.step * increment + c.expected * increment, 1e-12);
  }
}

// Each canceller integrates on its own: 25 frames without drift slow the first one's
// step tenfold, and the second one's first increment still counts in full.
TEST(ClockDrift, CancellersDoNotShareTheirIntegrator) {
  Drift first, second;
  first.SetLag(0.0);
  for (int frame = 0; frame < 25; ++frame) EXPECT_EQ(first.First(2, 300), 0.0f);
  EXPECT_FLOAT_EQ(first.state->clockDrift.stepFactor, 0.1f);
  second.SetLag(0.5);
  EXPECT_EQ(second.First(2, 300), 0.46875f);
  EXPECT_EQ(second.state->clockDrift.callCount, 1);
  EXPECT_NEAR(second.state->clockScale - 1.0, 1.40625e-6, 1e-12);
  first.SetLag(0.5);
  first.First(2, 300);
  EXPECT_NEAR(first.state->clockScale - 1.0, 1.40625e-7, 1e-12);
}

}  // namespace
