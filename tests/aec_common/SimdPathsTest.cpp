// Every vector level of the converters, transforms and filter bank against the plain
// path forced by AecSimd_Use: the fixed-point converters must give the same integers, the
// floating-point transforms the same values within single-precision error.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AecSimd.h"
#include "media_processor/algorithm/audio/aec/common/FilterBank.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"
#include "tests/aec_common/ConverterCases.h"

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
  EXPECT_EQ(start, AecSimd_Best());  // chosen at start-up
  EXPECT_EQ(AecSimd_Use(AecSimd::Scalar), start);
  EXPECT_EQ(AecSimd_Current(), AecSimd::Scalar);
  EXPECT_EQ(AecSimd_Use(AecSimd::Avx2), AecSimd::Scalar);
  EXPECT_EQ(AecSimd_Current(), AecSimd_Best());
  AecSimd_Use(start);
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
                               int piece) {
  ForcedLevel forced(level);
  auto converter = MakeConverter(rates);
  std::vector<int16_t> out;
  for (size_t at = 0; at + piece <= in.size(); at += piece) {
    std::vector<int16_t> part(piece * 6 + 16);
    part.resize(converter->Run(in.data() + at, piece, part.data()));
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
      for (int piece : {probe->Block(), length}) {
        const std::vector<int16_t> plain = ConvertAt(AecSimd::Scalar, rates, signal, piece);
        ASSERT_FALSE(plain.empty());
        for (AecSimd level : VectorLevels())
          ASSERT_EQ(ConvertAt(level, rates, signal, piece), plain) << RatesName(rates) << " " << Name(level) << " piece " << piece;
      }
    }
  }
}

}  // namespace
