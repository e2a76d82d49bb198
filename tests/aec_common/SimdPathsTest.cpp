// Every vector level of the converters, transforms and filter bank against the plain
// path forced by AecSimd_Use: the fixed-point converters must give the same integers, the
// floating-point transforms the same values within single-precision error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>
#include <iterator>

#include "media_processor/algorithm/audio/aec/common/AecSimd.h"
#include "media_processor/algorithm/audio/aec/common/FilterBank.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"
#include "media_processor/algorithm/audio/aec/common/PolyphasePlan.h"
#include "tests/aec_common/ConverterCases.h"
#include "tests/aec_common/TransformReference.h"

namespace {

// Forces a level for one scope.
class ForcedLevel {
 public:
  explicit ForcedLevel(AecSimd level) : m_previous(AecSimd_Use(level)) {}
  ~ForcedLevel() { AecSimd_Use(m_previous); }

 private:
  AecSimd m_previous;
};

const char* Name(AecSimd level) {
  return level == AecSimd::Scalar ? "scalar" : level == AecSimd::Sse2 ? "sse2" : "avx2";
}

// The vector levels this processor runs.
std::vector<AecSimd> VectorLevels() {
  std::vector<AecSimd> levels;
  for (AecSimd level : {AecSimd::Sse2, AecSimd::Avx2})
    if (static_cast<int>(level) <= static_cast<int>(AecSimd_Best())) levels.push_back(level);
  return levels;
}

TEST(AecSimdLevel, UseLowersToWhatTheProcessorRunsAndReturnsThePrevious) {
  const AecSimd start = AecSimd_Current();
  // Chosen at start-up.
  EXPECT_EQ(start, AecSimd_Setting(std::getenv("CORVA_AEC_SIMD"), AecSimd_Best()));
  EXPECT_EQ(AecSimd_Use(AecSimd::Scalar), start);
  EXPECT_EQ(AecSimd_Current(), AecSimd::Scalar);
  EXPECT_EQ(AecSimd_Use(AecSimd::Avx2), AecSimd::Scalar);
  EXPECT_EQ(AecSimd_Current(), AecSimd_Best());
  AecSimd_Use(start);
}

// The setting lowers the level, never raises it above what the processor runs.
TEST(AecSimdLevel, TheSettingLowersTheLevelOnly) {
  const struct {
    const char* text;
    AecSimd best, expected;
  } cases[] = {
      {nullptr, AecSimd::Avx2, AecSimd::Avx2},        {"", AecSimd::Avx2, AecSimd::Avx2},
      {"scalar", AecSimd::Avx2, AecSimd::Scalar},     {"sse2", AecSimd::Avx2, AecSimd::Sse2},
      {"sse2", AecSimd::Scalar, AecSimd::Scalar},     {"avx2", AecSimd::Sse2, AecSimd::Sse2},
      {"AVX512", AecSimd::Sse2, AecSimd::Sse2},       {"scalar", AecSimd::Sse2, AecSimd::Scalar},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AecSimd_Setting(c.text, c.best), c.expected) << (c.text ? c.text : "(unset)") << " " << Name(c.best);
}

// The signals of the converter tests: a sine with noise, a full-scale square (the
// clamping and saturation), a constant and silence.
std::vector<std::vector<int16_t>> ConverterSignals(int length, int rate) {
  std::vector<int16_t> mixed(length), square(length), constant(length, 10000), silence(length, 0);
  uint32_t noise = 12345;
  for (int i = 0; i < length; ++i) {
    noise = noise * 1103515245 + 12345;
    mixed[i] = static_cast<int16_t>(12000 * std::sin(i * 0.05) + static_cast<int16_t>(noise >> 16) / 4);
    square[i] = (i / (rate / 200)) % 2 == 0 ? 32767 : -32768;
  }
  return {mixed, square, constant, silence};
}

std::vector<int16_t> ConvertAt(AecSimd level, const ConverterRates& rates, const std::vector<int16_t>& in,
                               int chunk) {
  ForcedLevel forced(level);
  auto converter = MakeConverter(rates);
  std::vector<int16_t> out;
  for (size_t at = 0; at + chunk <= in.size(); at += chunk) {
    std::vector<int16_t> part(chunk * 6 + 16);
    part.resize(converter->Run(in.data() + at, chunk, part.data()));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

TEST(AecSimdConverters, EveryLevelGivesThePlainPathsSamples) {
  for (const ConverterRates& rates : AllConverters()) {
    // Longer than one 44.1 kHz history block, so that long calls are split inside.
    const int length = rates.from == 44100 ? 147 * 40 : rates.from / 50 * 6;
    auto probe = MakeConverter(rates);
    for (const std::vector<int16_t>& signal : ConverterSignals(length, rates.from)) {
      for (int chunk : {probe->Block(), length}) {
        const std::vector<int16_t> plain = ConvertAt(AecSimd::Scalar, rates, signal, chunk);
        ASSERT_FALSE(plain.empty());
        for (AecSimd level : VectorLevels())
          ASSERT_EQ(ConvertAt(level, rates, signal, chunk), plain) << RatesName(rates) << " " << Name(level) << " chunk " << chunk;
      }
    }
  }
}

// The vector sums read every kernel to the longest one's padded length; a plan with a
// kernel that would read that far past the zeroed samples after the newest input is
// refused when it is built.
TEST(AecSimdConverters, APlanWhosePaddedKernelsReadPastTheZeroedSamplesIsRefused) {
  const std::vector<int16_t> taps(17, 100);
  // Two kernels over a 17-sample window: the first reads all of it, the second one sample.
  const PolyphasePlan fits = MakePolyphasePlan(taps, 16, 1, 2, [](int t, int i) { return i == 0 ? t : 0; });
  EXPECT_EQ(fits.padded, 32);
  EXPECT_DEATH(MakePolyphasePlan(taps, 16, 1, 2, [](int t, int i) { return i == 0 ? t : 16; }), "");
}

// All levels, the plain one first.
std::vector<AecSimd> AllLevels() {
  std::vector<AecSimd> levels{AecSimd::Scalar};
  for (AecSimd level : VectorLevels()) levels.push_back(level);
  return levels;
}

TEST(AecSimdTransforms, EveryLevelMatchesTheDefinitionAndInvertsExactly) {
  for (unsigned seed : {1u, 2u}) {
    const std::vector<float> x = transformtest::RandomFrame(1920, seed);
    const std::vector<std::complex<double>> reference = transformtest::ReferenceSpectrum(x);
    for (AecSimd level : AllLevels()) {
      ForcedLevel forced(level);
      std::vector<float> scratch(x), spectrum(1920), back(1920);
      RealFFT_1920(scratch.data(), spectrum.data(), 1);
      double worst = 0, scale = 0;
      for (int k = 0; k < 960; ++k) {
        worst = std::max(worst, std::abs(reference[k] - std::complex<double>(spectrum[2 * k], spectrum[2 * k + 1])));
        scale = std::max(scale, std::abs(reference[k]));
      }
      EXPECT_LT(worst / scale, 2e-6) << Name(level) << " seed " << seed;
      RealFFT_1920(spectrum.data(), back.data(), -1);
      for (int n = 0; n < 1920; ++n) ASSERT_NEAR(back[n], x[n], 32768 * 2e-6) << Name(level) << " " << n;
    }
  }
}

TEST(AecSimdTransforms, EveryLevelScalesTheComplexInverseBy1Over3840) {
  const std::vector<float> x = transformtest::RandomFrame(1920, 11);
  for (AecSimd level : AllLevels()) {
    ForcedLevel forced(level);
    std::vector<float> in(x), spectrum(1920), back(1920);
    ComplexFFT_960(in.data(), spectrum.data(), 1);
    // In place, as the real transform's callers may.
    std::vector<float> inPlace(x);
    ComplexFFT_960(inPlace.data(), inPlace.data(), 1);
    for (int i = 0; i < 1920; ++i) ASSERT_EQ(inPlace[i], spectrum[i]) << Name(level) << " " << i;
    ComplexFFT_960(spectrum.data(), back.data(), -1);
    for (int n = 0; n < 1920; ++n) ASSERT_NEAR(back[n] * 4.0f, x[n], 32768 * 2e-6) << Name(level) << " " << n;
  }
}

// Analysis then synthesis with window A at one level.
std::vector<int16_t> RoundTripAt(AecSimd level, const std::vector<int16_t>& in) {
  ForcedLevel forced(level);
  return transformtest::FilterBankRoundTrip(in);
}

TEST(AecSimdFilterBank, EveryLevelGivesThePlainPathsSamplesWithinOneStep) {
  constexpr int kLength = 12 * FILTER_BANK_HOP;
  std::vector<int16_t> impulse(kLength), constant(kLength, 30000), noise(kLength), loud(kLength);
  impulse[3 * FILTER_BANK_HOP + 479] = 20000;
  std::mt19937 random(5);
  std::uniform_int_distribution<int> sample(-20000, 20000);
  for (int n = 0; n < kLength; ++n) {
    noise[n] = static_cast<int16_t>(sample(random));
    loud[n] = (n / 40) % 2 ? 32767 : -32768;  // overshoots: the synthesis saturates
  }
  for (const std::vector<int16_t>* signal : {&impulse, &constant, &noise, &loud}) {
    const std::vector<int16_t> plain = RoundTripAt(AecSimd::Scalar, *signal);
    for (AecSimd level : VectorLevels()) {
      const std::vector<int16_t> out = RoundTripAt(level, *signal);
      for (int n = 0; n < kLength; ++n)
        ASSERT_LE(std::abs(out[n] - plain[n]), 1) << Name(level) << " signal " << (signal - &impulse) << " at " << n;
    }
  }
}

TEST(AecSimdFilterBank, EveryLevelSaturatesTruncatesAndDrainsToExactZeros) {
  const struct {
    float value;
    int16_t expected;
  } cases[] = {{40000.0f, 32767},  {-40000.0f, -32768}, {100.7f, 100},     {-100.7f, -100},
               {32767.5f, 32767}, {-32768.5f, -32768}, {70000.0f, 32767}, {0.5f, 0}};
  for (AecSimd level : AllLevels()) {
    ForcedLevel forced(level);
    auto state = std::make_unique<FilterBankState>();
    FilterBank_SynthesisInit(FilterBankWindowA, state.get());
    // Accumulator values whose de-emphasis gives each case's value, then zeros.
    float previous = 0.0f;
    for (size_t i = 0; i < std::size(cases); ++i) {
      state->segment[0][i] = cases[i].value - 0.9f * previous;
      previous = cases[i].value;
    }
    state->segment[0][std::size(cases)] = -0.9f * previous;
    float zero[2 * NUMBER_OF_BANDS] = {};
    int16_t out[FILTER_BANK_HOP];
    FilterBank_Synthesis(zero, out, state.get());
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(out[i], cases[i].expected) << Name(level) << " " << cases[i].value;
    for (size_t i = std::size(cases) + 1; i < FILTER_BANK_HOP; ++i) ASSERT_EQ(out[i], 0) << Name(level) << " " << i;
  }
}

}  // namespace
