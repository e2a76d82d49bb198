// The speech gate's and the crest detector's decimation filters: re-designed from their
// generator, holding the taps they are given with, and meeting the response those taps allow.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/DetectorTables.h"
#include "tests/support/TempDir.h"

namespace {

TEST(DetectorTables, TheGeneratorWritesTheCommittedTables) {
  testsupport::TempDir dir;
  const std::string source = AEC_COMMON_SOURCE_DIR;
  // Debian's python3 with scipy, whatever python3 comes first on the path.
  ASSERT_EQ(testsupport::Shell("/usr/bin/python3 " + source + "/design_detector_tables.py " + (dir / "t.cpp")), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "t.cpp"), testsupport::ReadFile(source + "/DetectorTables.cpp"));
}

TEST(DetectorTables, GateDecimatorsHoldTheirGivenTapsAndTheirEquirippleResponse) {
  const struct {
    const int16_t* taps;
    int length, rate;
    std::vector<int16_t> given;  // from tap 0
  } filters[] = {
      {kSpeechGateDecimate48k, 66, 48000, {98, 83, 86, 58, -12, -125, -276, -444, -601, -714, -752, -693, -531, -284, 12, 300}},
      {kSpeechGateDecimate32k, 44, 32000, {121, 115, 46, -162, -496, -862}},
      {kSpeechGateDecimate16k, 22, 16000, {214, -112, -1391, -2261, -806, 1606, 1003, -2474, -2343, 5372, 14206}}};
  for (const auto& f : filters) {
    for (size_t k = 0; k < f.given.size(); ++k) EXPECT_EQ(f.taps[k], f.given[k]) << f.rate << " tap " << k;
    for (int k = 0; k < f.length; ++k) EXPECT_EQ(f.taps[k], f.taps[f.length - 1 - k]) << f.rate << " tap " << k;
    auto gainDb = [&](double hz) {
      std::complex<double> sum = 0;
      for (int k = 0; k < f.length; ++k) sum += f.taps[k] / 32768.0 * std::polar(1.0, -2 * M_PI * hz * k / f.rate);
      return 20 * std::log10(std::abs(sum));
    };
    // The given taps ripple by about +-1.8 dB to 3.5 kHz (the whole 16 kHz filter spans
    // -2.0..+1.63 dB) and reach -48 dB from 4.5 kHz.
    double low = 100, high = -100;
    for (double hz = 0; hz <= 3500; hz += 10) low = std::min(low, gainDb(hz)), high = std::max(high, gainDb(hz));
    EXPECT_GT(low, -2.1) << f.rate;
    EXPECT_LT(high, 1.7) << f.rate;
    EXPECT_GT(high - low, 3.0) << f.rate << ": not the given taps' equiripple shape";
    EXPECT_LT(gainDb(3800), -5.0) << f.rate;
    for (double hz = 4500; hz <= f.rate / 2; hz += 10) EXPECT_LT(gainDb(hz), -47.0) << f.rate << " at " << hz;
  }
}

}  // namespace
