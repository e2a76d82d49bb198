/*
 * Checks the 32-bit fixed-point helpers against small tables of inputs, mostly at the edges: zero,
 * both signs, powers of two and the limits of the type.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/FixedPoint.h"

namespace {

constexpr int32_t kMax32 = 2147483647;
// Written as a subtraction because 2147483648 does not fit an int32_t before it is negated.
constexpr int32_t kMin32 = -kMax32 - 1;

TEST(FixedPointPrimitives, NormShiftBringsTheMagnitudeToTheTopBit) {
  const struct {
    int32_t value;
    int16_t shift;
  } cases[] = {{0, 0}, {1, 30}, {-1, 30}, {2, 29}, {1 << 30, 0}, {(1 << 30) - 1, 1}, {kMax32, 0}, {kMin32, 0},
               {-(1 << 29), 1}};
  // Bit 30 is the target: 2^30 - 1 needs one shift, 2^30 none, and zero answers 0.
  for (const auto& c : cases) EXPECT_EQ(NormShift(c.value), c.shift) << c.value;
}

TEST(FixedPointPrimitives, SaturationStopsAtThe32BitLimits) {
  const struct {
    int64_t value;
    int32_t saturated;
  } cases[] = {{int64_t{1} << 40, kMax32}, {-(int64_t{1} << 40), kMin32}, {kMax32, kMax32}, {kMin32, kMin32},
               {int64_t{kMax32} + 1, kMax32}, {-5, -5}};
  for (const auto& c : cases) EXPECT_EQ(Sat32(c.value), c.saturated) << c.value;
  // The magnitude 2^31 has no int32_t value, so it stops at the maximum.
  EXPECT_EQ(AbsSat32(kMin32), kMax32);
  EXPECT_EQ(AbsSat32(-7), 7);
  EXPECT_EQ(AbsSat32(kMax32), kMax32);
}

}  // namespace
