// The adaptive echo filter on spectra made by the tests: what passes untouched, what is
// cleared, which filter's error is output, the copy and clearing rules, the band accounting
// and convergence on an exact sub-band echo.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AdaptiveFilter.h"

namespace {

struct Canceller {
  std::unique_ptr<AdaptiveFilterState> state = std::make_unique<AdaptiveFilterState>();
  std::unique_ptr<NoisePSDState> noise = std::make_unique<NoisePSDState>();
  std::vector<float> mic = std::vector<float>(2 * NUMBER_OF_BANDS);
  std::vector<float> far = std::vector<float>(2 * NUMBER_OF_BANDS);
  float coupling[ADAPTIVE_FILTER_BANDS] = {1, 1, 1, 1, 1, 1};

  explicit Canceller(float noiseLevel = 1.0f) {
    AdaptiveFilter_Mono_Init(state.get());
    NoisePSD_Init(noise.get());
    for (float& n : noise->noise) n = noiseLevel;
  }
  void Second(int limit, int mode = 2) {
    float* spectra[1] = {mic.data()};
    AdaptiveFilter_Mono_Second(spectra, far.data(), 0, 0, 1, coupling, noise.get(), mode, limit, state.get());
  }
  SpectrumBin Mic(int k) const { return {mic[2 * k], mic[2 * k + 1]}; }
  void SetMic(int k, SpectrumBin v) { mic[2 * k] = v.re, mic[2 * k + 1] = v.im; }
  void SetFar(int k, SpectrumBin v) { far[2 * k] = v.re, far[2 * k + 1] = v.im; }
  // Tap 0 of the live adaptive (or held) filter of a bin, whatever its region.
  SpectrumBin* Taps(int k, bool held) {
    AdaptiveFilterState& s = *state;
    if (k < REGION1_END) return held ? s.held1[0][k] : s.adaptive1[0][k];
    if (k < REGION2_END) return held ? s.held2[0][k] : s.adaptive2[0][k];
    return held ? s.held3[0][k] : s.adaptive3[0][k];
  }
  static int TapCount(int k) { return k < REGION1_END ? REGION1_TAPS : k < REGION2_END ? REGION2_TAPS : REGION3_TAPS; }
  bool FilterIsZero(int k, bool held) {
    for (int t = 0; t < TapCount(k); ++t)
      if (Taps(k, held)[t].re != 0.0f || Taps(k, held)[t].im != 0.0f) return false;
    return true;
  }
};

std::vector<float> RandomSpectrum(std::mt19937& random, float scale) {
  std::vector<float> s(2 * NUMBER_OF_BANDS);
  if (scale == 0.0f) return s;
  std::normal_distribution<float> value(0.0f, scale);
  for (float& v : s) v = value(random);
  return s;
}

TEST(AdaptiveFilter, PassesTheMicrophoneAndClearsFromTheLimit) {
  struct Case {
    int limit;
    float farScale;
  } cases[] = {{200, 0.0f}, {959, 0.0f}, {200, 1000.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << " far " << c.farScale);
    Canceller canceller;
    std::mt19937 random(7);
    for (int frame = 0; frame < 30; ++frame) {
      const std::vector<float> input = RandomSpectrum(random, 1000.0f);
      canceller.mic = input;
      canceller.far = RandomSpectrum(random, c.farScale);
      canceller.Second(c.limit);
      for (int k = c.limit; k < NUMBER_OF_BANDS; ++k) {
        ASSERT_EQ(canceller.mic[2 * k], 0.0f) << k;
        ASSERT_EQ(canceller.mic[2 * k + 1], 0.0f) << k;
      }
      if (c.farScale != 0.0f) continue;
      for (int k = 0; k < c.limit; ++k) {
        ASSERT_EQ(canceller.mic[2 * k], input[2 * k]) << k;
        ASSERT_EQ(canceller.mic[2 * k + 1], input[2 * k + 1]) << k;
      }
    }
    if (c.farScale != 0.0f) continue;
    for (int k = LOW_BIN; k < c.limit; ++k) {
      EXPECT_TRUE(canceller.FilterIsZero(k, false)) << k;
      EXPECT_TRUE(canceller.FilterIsZero(k, true)) << k;
    }
  }
}

// A far end of 1000 through tap 0 against a microphone of 1: the filter's error is far
// beyond eight times the microphone power on the first frame.
TEST(AdaptiveFilter, ClearsADivergedFilterAndRestartsThePowers) {
  struct Case {
    int bin;
    bool held;
  } cases[] = {{10, false}, {50, false}, {300, false}, {10, true}, {50, true}, {300, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bin " << c.bin << (c.held ? " held" : " adaptive"));
    Canceller canceller;
    for (float& v : canceller.coupling) v = 0.0f;  // no adaptation after the clearing
    canceller.Taps(c.bin, c.held)[0] = {1.0f, 0.0f};
    canceller.Taps(c.bin, c.held)[1] = {0.5f, 0.5f};
    canceller.SetFar(c.bin, {1000.0f, 0.0f});
    canceller.SetMic(c.bin, {1.0f, 0.0f});
    canceller.Second(959);
    EXPECT_TRUE(canceller.FilterIsZero(c.bin, c.held));
    EXPECT_EQ(canceller.state->errorPowerA[0][c.bin], 0.0f);
    EXPECT_EQ(canceller.state->errorPowerB[0][c.bin], 0.0f);
    EXPECT_EQ(canceller.state->micPower[0][c.bin], 0.0f);
  }
}

// Far end 1 through tap 0, microphone 0: A = 1 and B = j give errors of equal power
// but opposite phase, so the output shows whose error was taken.
TEST(AdaptiveFilter, OutputsTheSmallerErrorAndTiesGoToTheHeldFilter) {
  struct Case {
    SpectrumBin adaptive, held;
    SpectrumBin expected;
  } cases[] = {
      {{1, 0}, {0, 1}, {0, -1}},      // tie: the held filter's error
      {{0.5f, 0}, {0, 1}, {-0.5f, 0}},  // the adaptive filter errs less
      {{1, 0}, {0, 0.5f}, {0, -0.5f}},  // the held filter errs less
  };
  for (const int bin : {20, 100, 500}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "bin " << bin << " expected " << c.expected.re << "," << c.expected.im);
      Canceller canceller;
      canceller.Taps(bin, false)[0] = c.adaptive;
      canceller.Taps(bin, true)[0] = c.held;
      canceller.SetFar(bin, {1, 0});
      canceller.Second(959);
      EXPECT_EQ(canceller.Mic(bin).re, c.expected.re);
      EXPECT_EQ(canceller.Mic(bin).im, c.expected.im);
      EXPECT_EQ(canceller.state->residualPower[0][bin], c.expected.re * c.expected.re + c.expected.im * c.expected.im);
    }
  }
}

// The adaptive filter matches the echo exactly, the held one is empty: the first frame
// copies and restarts the powers; on the next frame, with the same signals, neither rule
// fires and the powers build up from zero.
TEST(AdaptiveFilter, NoRuleFiresOnTheFrameAfterACopy) {
  for (const int bin : {20, 100, 500}) {
    SCOPED_TRACE(bin);
    Canceller canceller;
    for (float& v : canceller.coupling) v = 0.0f;
    canceller.Taps(bin, false)[0] = {0.5f, 0.0f};
    canceller.SetFar(bin, {1, 0});
    canceller.SetMic(bin, {0.5f, 0});
    canceller.Second(959);
    EXPECT_EQ(canceller.Taps(bin, true)[0].re, 0.5f);
    EXPECT_EQ(canceller.state->micPower[0][bin], 0.0f);
    EXPECT_EQ(canceller.state->errorPowerB[0][bin], 0.0f);

    canceller.SetMic(bin, {0.5f, 0});
    canceller.Second(959);
    const float beta = bin < REGION1_END ? 0.03f : 0.05f;
    EXPECT_FLOAT_EQ(canceller.state->micPower[0][bin], beta * 0.25f);
    EXPECT_EQ(canceller.state->errorPowerA[0][bin], 0.0f);
    EXPECT_EQ(canceller.state->errorPowerB[0][bin], 0.0f);
    EXPECT_EQ(canceller.Taps(bin, false)[0].re, 0.5f);
    EXPECT_EQ(canceller.Taps(bin, true)[0].re, 0.5f);
  }
}

TEST(AdaptiveFilter, BinsCountInTheirBands) {
  const struct {
    int bin, band;
  } cases[] = {{2, 0},  {11, 0},  {12, 1},  {23, 1},  {24, 2},  {39, 2},  {40, 2},
               {59, 2}, {60, 3}, {139, 3}, {140, 4}, {279, 4}, {280, 5}, {958, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(AdaptiveFilter_Band(c.bin), c.band) << c.bin;
    Canceller canceller;
    canceller.SetFar(c.bin, {3, 4});
    canceller.SetMic(c.bin, {6, 8});
    canceller.Second(959);
    for (int b = 0; b < ADAPTIVE_FILTER_BANDS; ++b) {
      EXPECT_EQ(canceller.state->bandFar[b], b == c.band ? 25.0f : 0.0f) << c.bin << " band " << b;
      EXPECT_EQ(canceller.state->bandMic[0][b], b == c.band ? 100.0f : 0.0f) << c.bin << " band " << b;
      EXPECT_EQ(canceller.state->bandResidual[0][b], b == c.band ? 100.0f : 0.0f) << c.bin << " band " << b;
    }
    EXPECT_EQ(canceller.state->totalResidual[0], c.bin < REGION2_END ? 100.0f : 0.0f) << c.bin;
  }
}

// The microphone is the far end's past frames through a fixed response of each bin's
// tap count; after 600 frames every bin keeps less than a thousandth of its echo.
TEST(AdaptiveFilter, ConvergesOnAnExactSubbandEcho) {
  Canceller canceller;
  std::mt19937 random(11);
  std::normal_distribution<float> gauss(0.0f, 1.0f);
  std::vector<std::vector<SpectrumBin>> response(NUMBER_OF_BANDS);
  for (int k = LOW_BIN; k < 959; ++k) {
    for (int t = 0; t < Canceller::TapCount(k); ++t) {
      const float decay = 0.5f * std::pow(0.7f, float(t));
      response[k].push_back({decay * gauss(random), decay * gauss(random)});
    }
  }
  std::vector<std::vector<float>> past;
  std::vector<double> micEnergy(NUMBER_OF_BANDS), residualEnergy(NUMBER_OF_BANDS);
  const int frames = 600, measured = 50;
  for (int frame = 0; frame < frames; ++frame) {
    past.insert(past.begin(), RandomSpectrum(random, 1000.0f));
    if (past.size() > REGION1_TAPS) past.pop_back();
    canceller.far = past[0];
    for (int k = 0; k < NUMBER_OF_BANDS; ++k) {
      SpectrumBin d{0, 0};
      for (size_t t = 0; t < response[k].size() && t < past.size(); ++t) {
        const SpectrumBin x{past[t][2 * k], past[t][2 * k + 1]}, g = response[k][t];
        d.re += x.re * g.re - x.im * g.im;
        d.im += x.re * g.im + x.im * g.re;
      }
      canceller.SetMic(k, d);
      if (frame >= frames - measured) micEnergy[k] += double(d.re) * d.re + double(d.im) * d.im;
    }
    canceller.Second(959);
    if (frame < frames - measured) continue;
    for (int k = LOW_BIN; k < 959; ++k) residualEnergy[k] += canceller.state->residualPower[0][k];
  }
  for (int k = LOW_BIN; k < 959; ++k)
    EXPECT_LE(10 * std::log10(residualEnergy[k] / micEnergy[k]), -30.0) << "bin " << k;
}

TEST(AdaptiveFilterDeathTest, StopsOnABadChannelOrNoState) {
  Canceller canceller;
  float* spectra[1] = {canceller.mic.data()};
  EXPECT_DEATH(AdaptiveFilter_Mono_Second(spectra, canceller.far.data(), 1, 0, 1, canceller.coupling,
                                          canceller.noise.get(), 2, 200, canceller.state.get()),
               "BestMic<NumberOfMics");
  EXPECT_DEATH(AdaptiveFilter_Mono_First(spectra, canceller.far.data(), 1, 0, 1, canceller.coupling,
                                         canceller.noise.get(), 2, 300, 300, canceller.state.get()),
               "BestMic<NumberOfMics");
  EXPECT_DEATH(AdaptiveFilter_Mono_Init(nullptr), "This != NULL");
}

}  // namespace
