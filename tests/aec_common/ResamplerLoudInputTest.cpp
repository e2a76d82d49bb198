// Full-scale and constant input through every converter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/aec_common/ConverterCases.h"

namespace {

std::vector<int16_t> ConvertLoud(const ConverterRates& rates, const std::vector<int16_t>& in) {
  auto converter = MakeConverter(rates);
  std::vector<int16_t> out(in.size() * 6 + 16);
  out.resize(converter->Run(in.data(), static_cast<int>(in.size()), out.data()));
  return out;
}

// A square wave between `high` and `low` with plateaus of `plateau` samples.
std::vector<int16_t> Square(int length, int plateau, int16_t high, int16_t low) {
  std::vector<int16_t> s(length);
  for (int i = 0; i < length; ++i) s[i] = (i / plateau) % 2 == 0 ? high : low;
  return s;
}

bool Is44k1Pair(const ConverterRates& r) { return r.from == 44100 || r.to == 44100; }

TEST(ResamplerLoudInput, AFullScaleSquareStopsAtTheLimitsAndNeverWraps) {
  for (const ConverterRates& rates : AllConverters()) {
    const int length = rates.from == 44100 ? 441 * 20 : 9600;
    const int plateau = rates.from / 200;
    const std::vector<int16_t> full = ConvertLoud(rates, Square(length, plateau, 32767, -32768));
    // The same wave at half scale stays linear everywhere: the full-scale output is twice
    // it, or the limit of the same sign where twice it would not fit.
    const std::vector<int16_t> half = ConvertLoud(rates, Square(length, plateau, 16384, -16384));
    const int top = Is44k1Pair(rates) ? 32767 : 32760;
    const int bottom = Is44k1Pair(rates) ? -32768 : -32761;
    ASSERT_EQ(full.size(), half.size());
    int clipped = 0;
    for (size_t i = 0; i < full.size(); ++i) {
      const int twice = 2 * half[i];
      const int expected = std::clamp(twice, bottom, top);
      if (expected != twice) ++clipped;
      // Each of the 16 or 64 products may round differently at the two scales; a wrap
      // would miss by about 65536.
      ASSERT_LE(std::abs(full[i] - expected), 48)
          << RatesName(rates) << " sample " << i << ": " << full[i] << " where twice the half-scale output is "
          << twice;
    }
    EXPECT_GT(clipped, 0) << RatesName(rates);
    EXPECT_EQ(*std::max_element(full.begin(), full.end()), top) << RatesName(rates);
    EXPECT_EQ(*std::min_element(full.begin(), full.end()), bottom) << RatesName(rates);
  }
}

TEST(ResamplerLoudInput, AConstantComesOutNearlyConstantOnceTheHistoryIsFull) {
  for (const ConverterRates& rates : AllConverters()) {
    for (int16_t level : {1000, 10000, -10000}) {
      const int length = rates.from == 44100 ? 441 * 4 : 960;
      const std::vector<int16_t> out = ConvertLoud(rates, std::vector<int16_t>(length, level));
      // The second half is past every filter's length.
      const auto [low, high] = std::minmax_element(out.begin() + out.size() / 2, out.end());
      // The 44.1 kHz interpolators have a gain of about 0.958, the others of 1 less the
      // truncation of their Q15 taps.
      const double gain = Is44k1Pair(rates) ? 0.958 : 1.0;
      const double tolerance = Is44k1Pair(rates) ? 0.006 * std::abs(level) + 16 : 0.001 * std::abs(level) + 2;
      EXPECT_NEAR(*low, gain * level, tolerance) << RatesName(rates) << " at " << level;
      EXPECT_NEAR(*high, gain * level, tolerance) << RatesName(rates) << " at " << level;
    }
  }
}

}  // namespace
