// The speech gate's and the crest detector's decimation filters: re-designed from their
// generator, and the gate's filters' shape.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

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

TEST(DetectorTables, GateDecimatorsAreSymmetricLowPassesToFourKilohertz) {
  const struct {
    const int16_t* taps;
    int length, rate;
    double passRipple, stopDb;
  } filters[] = {{kSpeechGateDecimate48k, 66, 48000, 0.3, -37.0},
                 {kSpeechGateDecimate32k, 44, 32000, 0.3, -37.0},
                 {kSpeechGateDecimate16k, 22, 16000, 4.0, -42.0}};
  for (const auto& f : filters) {
    auto gainDb = [&](double hz) {
      std::complex<double> sum = 0;
      for (int k = 0; k < f.length; ++k) sum += f.taps[k] / 32768.0 * std::polar(1.0, -2 * M_PI * hz * k / f.rate);
      return 20 * std::log10(std::abs(sum));
    };
    for (int k = 0; k < f.length; ++k) EXPECT_EQ(f.taps[k], f.taps[f.length - 1 - k]) << f.rate << " tap " << k;
    double low = 100, high = -100;
    for (double hz = 0; hz <= 3200; hz += 50) low = std::min(low, gainDb(hz)), high = std::max(high, gainDb(hz));
    EXPECT_LT(high - low, f.passRipple) << f.rate;
    EXPECT_NEAR((low + high) / 2, 0.0, 2.0) << f.rate;
    for (double hz = 4600; hz <= f.rate / 2; hz += 25) EXPECT_LT(gainDb(hz), f.stopDb) << f.rate << " at " << hz;
  }
}

}  // namespace
