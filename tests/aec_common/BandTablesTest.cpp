// The per-bin band tables: flat table 4, the others their dB curves.
#include <gtest/gtest.h>

#include <cmath>

#include "media_processor/algorithm/audio/aec/common/BandTables.h"

namespace {

// Spot-checks chosen bins of four tables by turning each linear factor back into decibels, then
// walks every bin of the remaining table for exact unity.
TEST(BandTables, FollowTheirDbCurves) {
  const struct {
    const float* table;
    int bin;
    double db;
  } cases[] = {{BandTable1, 0, 4}, {BandTable1, 11, 2}, {BandTable1, 30, 0}, {BandTable1, 240, 4}, {BandTable1, 959, 2},
               {BandTable2, 240, 6}, {BandTable2, 30, 0}, {BandTable3, 3, 10}, {BandTable3, 60, 0},
               {BandTable3, 200, 1.5}, {BandTable3, 700, 3}, {BandTable5, 5, 4}, {BandTable5, 26, 0},
               {BandTable5, 80, -8}, {BandTable5, 320, 4}, {BandTable5, 900, 2}};
  // The entries are amplitude factors, hence 20 times the logarithm: 6 dB is about 1.995 and -8 dB
  // about 0.398.
  for (const auto& c : cases)
    EXPECT_NEAR(20 * std::log10(c.table[c.bin]), c.db, 1e-4) << "bin " << c.bin;
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) ASSERT_EQ(BandTable4[k], 1.0f) << k;
}

}  // namespace
