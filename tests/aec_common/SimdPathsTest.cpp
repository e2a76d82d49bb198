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
#include <cstdio>
#include <iterator>

#include "media_processor/algorithm/audio/aec/common/AecSimd.h"
#include "media_processor/algorithm/audio/aec/common/AudioResampler.h"
#include "media_processor/algorithm/audio/aec/common/FilterBank.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"
#include "media_processor/algorithm/audio/aec/common/PolyphasePlan.h"
#include "tests/aec_common/ConverterCases.h"
#include "tests/aec_common/TransformReference.h"
#include "tests/support/AllocationCounter.h"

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

// Every kind of the resampler chain by its rates, with the length and hash of the samples
// the plain loops have always made of ChainOutput's signal.
const struct ChainCase {
  int in, out;
  size_t length;
  uint64_t hash;
} kChainCases[] = {
    {48000, 48000, 24000, 0x60bec1588c753548ull},
    {8000, 16000, 8000, 0xf3479b698f66850full},
    {16000, 48000, 24000, 0xd81c407c53a29bb5ull},
    {8000, 32000, 16000, 0x59d3255300d5eab8ull},
    {8000, 48000, 24000, 0xbc9ce28d6838706aull},
    {16000, 8000, 4000, 0x69217e5548c582b8ull},
    {32000, 48000, 24000, 0xb8b50c95ff1d3a82ull},
    {8000, 44100, 22050, 0x4cea6e34b7764de6ull},
    {48000, 16000, 8000, 0xe0afcf5fd83e99f4ull},
    {48000, 32000, 16000, 0xb77b28f0ae70c92bull},
    {32000, 8000, 4000, 0xa01ff6ac764eb6feull},
    {16000, 44100, 22050, 0x7bd963c2c1290bf2ull},
    {48000, 8000, 4000, 0x00c062ada0ad781dull},
    {32000, 44100, 22050, 0x1f2317a6ed6f7004ull},
    {44100, 8000, 4000, 0x069b57ffa80e8e47ull},
    {44100, 16000, 8000, 0xe5bd442dbd3a4f22ull},
    {44100, 32000, 16000, 0xa56ca018a402fd4full},
    {44100, 48000, 24000, 0xb9b783ee2ebf4471ull},
    {48000, 44100, 22050, 0xeb6a2c1328aabf92ull},
};

// 10 ms calls (441 samples at 44.1 kHz) of a sine with noise and full-scale bursts, so
// that the sums reach the clamps.
std::vector<int16_t> ChainOutput(AecSimd level, const ChainCase& c, int calls) {
  ForcedLevel forced(level);
  AudioResampler r;
  if (AudioResampler_Init(&r, c.in, c.out) != 0) return {};
  const int count = c.in == 44100 ? 441 : c.in / 100;
  std::vector<int16_t> in(count), out, part(4 * 960);
  uint32_t noise = 777;
  for (int call = 0, n = 0; call < calls; ++call) {
    for (int16_t& x : in) {
      noise = noise * 1103515245 + 12345;
      const bool burst = (n / 300) % 7 == 3;
      x = burst ? ((n / 13) % 2 ? 32767 : -32768)
                : static_cast<int16_t>(9000 * std::sin(n * 0.031) + static_cast<int16_t>(noise >> 16) / 8);
      ++n;
    }
    const int written = AudioResampler_Process(&r, in.data(), count, part.data(), static_cast<int>(part.size()));
    if (written < 0) break;
    out.insert(out.end(), part.begin(), part.begin() + written);
  }
  AudioResampler_Free(&r);
  return out;
}

uint64_t Fnv1a(const std::vector<int16_t>& samples) {
  uint64_t hash = 14695981039346656037ull;
  for (int16_t s : samples) {
    for (int shift : {0, 8}) {
      hash ^= (static_cast<uint16_t>(s) >> shift) & 0xFF;
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

// The fixed-point chain's recorded samples on every level: a change of arithmetic in any
// path, the plain one too, changes a hash.
TEST(AecSimdConverters, EveryLevelKeepsTheChainsRecordedSamples) {
  for (const ChainCase& c : kChainCases) {
    for (AecSimd level : AllLevels()) {
      const std::vector<int16_t> out = ChainOutput(level, c, 50);
      EXPECT_EQ(out.size(), c.length) << c.in << "->" << c.out << " " << Name(level);
      EXPECT_EQ(Fnv1a(out), c.hash) << c.in << "->" << c.out << " " << Name(level);
    }
  }
}

TEST(AecSimdRealTime, ChainAndFilterBankAllocateNothingOnceWarmOnEveryLevel) {
  for (AecSimd level : AllLevels()) {
    ForcedLevel forced(level);
    for (const ChainCase& c : kChainCases) {
      AudioResampler r;
      ASSERT_EQ(AudioResampler_Init(&r, c.in, c.out), 0);
      // Uneven calls, so that the carry is used too.
      std::vector<int16_t> in(1000, 1234), out(4 * 1000 + 64);
      uint64_t made = 0;
      for (int call = 0; call < 40; ++call) {
        const int count = 200 + (call * 37) % 300;
        const testsupport::AllocationCount allocations;
        ASSERT_GE(AudioResampler_Process(&r, in.data(), count, out.data(), static_cast<int>(out.size())), 0);
        if (call >= 10) made += allocations.Made();
      }
      EXPECT_EQ(made, 0u) << c.in << "->" << c.out << " " << Name(level);
      AudioResampler_Free(&r);
    }
    auto analysis = std::make_unique<FilterBankState>();
    auto synthesis = std::make_unique<FilterBankState>();
    FilterBank_AnalysisInit(FilterBankWindowA, analysis.get());
    FilterBank_SynthesisInit(FilterBankWindowA, synthesis.get());
    std::vector<int16_t> in(FILTER_BANK_HOP, 5000), out(FILTER_BANK_HOP);
    std::vector<float> spectrum(2 * NUMBER_OF_BANDS);
    const testsupport::AllocationCount count;
    for (int frame = 0; frame < 10; ++frame) {
      FilterBank_Analysis(in.data(), spectrum.data(), analysis.get());
      FilterBank_Synthesis(spectrum.data(), out.data(), synthesis.get());
    }
    EXPECT_EQ(count.Made(), 0u) << Name(level);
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
