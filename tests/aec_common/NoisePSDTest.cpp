// Noise estimation: hold, convergence on constant power, rise and fall of the background,
// the floor tables' sweep and their preconditions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/NoisePSD.h"

namespace {

// Runs the noise estimate and the floor tables on flat or simple spectra whose results can be
// worked out by hand. NoisePSD smooths its input on every unheld frame but changes the estimate
// only at periodic refreshes, so most tests step by refresh through RunRefreshes rather than by
// frame. NoiseFloor reads the estimate and spreads one pass over the bins across many calls,
// carrying its position and partial sum in its own state. Both states must be initialised before
// the first call.
std::unique_ptr<NoisePSDState> NewNoise() {
  auto state = std::make_unique<NoisePSDState>();
  NoisePSD_Init(state.get());
  return state;
}

// Feeds constant power until `refreshes` refreshes have happened; returns bin 100's
// estimate after each.
std::vector<float> RunRefreshes(NoisePSDState* state, float power, int refreshes) {
  const std::vector<float> spectrum(NUMBER_OF_BANDS, power);
  std::vector<float> estimates;
  while (int(estimates.size()) < refreshes) {
    NoisePSD(spectrum.data(), 0, NUMBER_OF_BANDS, state);
    // The counter reads 1 right after a refresh, which is how the loop recognises one. The hold
    // passed above has to be 0, because a held call leaves the counter alone and the loop would
    // not end.
    if (state->counter == 1) estimates.push_back(state->noise[100]);
  }
  return estimates;
}

TEST(NoisePSD, PositiveHoldChangesNothingNotEvenTheCounter) {
  auto state = NewNoise();
  RunRefreshes(state.get(), 5000.0f, 1);
  const std::vector<float> loud(NUMBER_OF_BANDS, 1e9f);
  // Ten loud frames leave the state between two refreshes, with the smoothing still moving, so a
  // held call that advanced anything would alter some byte.
  for (int i = 0; i < 10; ++i) NoisePSD(loud.data(), 0, NUMBER_OF_BANDS, state.get());
  NoisePSDState before;
  // A byte copy also carries any padding, which the memcmp below compares along with the fields.
  std::memcpy(&before, state.get(), sizeof(before));
  // Sixty calls are more than the 52 frames a first refresh takes, so held frames that were
  // counted would trigger one.
  for (int hold : {1, 10, 1000})
    for (int i = 0; i < 60; ++i) NoisePSD(loud.data(), hold, NUMBER_OF_BANDS, state.get());
  EXPECT_EQ(std::memcmp(&before, state.get(), sizeof(before)), 0);
}

TEST(NoisePSD, ConstantPowerIsApproachedFromAboveAndNeverBelowTen) {
  // Powers 1 and 0 settle at 10, the lower limit of the estimate, while 10 sits exactly on it.
  const struct {
    float power, settled;
  } cases[] = {{1e5f, 1e5f}, {500.0f, 500.0f}, {10.0f, 10.0f}, {1.0f, 10.0f}, {0.0f, 10.0f}};
  for (const auto& c : cases) {
    auto state = NewNoise();
    // The first refresh happens on the 52nd frame.
    const std::vector<float> spectrum(NUMBER_OF_BANDS, c.power);
    for (int i = 0; i < 51; ++i) NoisePSD(spectrum.data(), 0, NUMBER_OF_BANDS, state.get());
    // Until the first refresh the estimate still has its initial value, whatever the input was.
    EXPECT_EQ(state->noise[100], 2061458.5f);
    const std::vector<float> estimates = RunRefreshes(state.get(), c.power, 12);
    float previous = 2061458.5f;
    for (size_t i = 0; i < estimates.size(); ++i) {
      EXPECT_GE(estimates[i], c.settled) << c.power << " refresh " << i;
      EXPECT_LE(estimates[i], previous) << c.power << " refresh " << i;
      previous = estimates[i];
    }
    // The fast rate leaves 8.2 % of the gap per refresh.
    EXPECT_NEAR(estimates[0] - c.power, 0.082 * (2061458.5 - c.power), 0.001 * 2061458.5) << c.power;
    EXPECT_NEAR(estimates.back(), c.settled, c.settled * 1e-4) << c.power;
  }
}

TEST(NoisePSD, RiseClosesOneMinus0_8825PerRefreshAndAFallIsFollowedWithinTwo) {
  auto state = NewNoise();
  RunRefreshes(state.get(), 1000.0f, 12);
  ASSERT_NEAR(state->noise[100], 1000.0f, 0.5f);
  // The first refresh after the rise still sees the smoothing's climb in its minimum; from
  // the second on the minimum is the new level.
  const std::vector<float> rise = RunRefreshes(state.get(), 100000.0f, 21);
  // Progress is measured from the first refresh after the rise, so the smoothing's climb does not
  // distort the rate.
  const double start = rise[0];
  for (int n = 1; n <= 20; ++n) {
    const double left = (100000.0 - rise[n]) / (100000.0 - start);
    EXPECT_NEAR(left, std::pow(0.8825, n), 0.002) << n;
  }
  // Nineteen refreshes are the fewest that close 90 % of the gap: 0.8825^18 is about 0.105 and
  // 0.8825^19 about 0.093.
  EXPECT_LT((100000.0 - rise[19]) / (100000.0 - start), 0.1);

  const double before = state->noise[100];
  const std::vector<float> fall = RunRefreshes(state.get(), 2000.0f, 2);
  // A fall uses the fast rate, leaving 8.2 % of the gap after one refresh and about 0.7 % after
  // two.
  EXPECT_LT((fall[0] - 2000.0) / (before - 2000.0), 0.1);
  EXPECT_LT((fall[1] - 2000.0) / (before - 2000.0), 0.01);
}

TEST(NoiseFloor, OneSweepTakesFortyCalls) {
  auto noise = NewNoise();
  // Giving each bin its own index as noise makes the total a plain sum from 2 to 959, which is
  // 460319, so a skipped or repeated bin shifts it.
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) noise->noise[k] = float(k);
  auto floor = std::make_unique<NoiseFloorState>();
  NoiseFloor_Init(floor.get());
  // Each call handles 24 bins starting at bin 2. After 39 calls the position is 938, and the 40th
  // call takes the remaining 22. The total stays 0 until then because it is published only when
  // the sweep completes.
  for (int call = 1; call <= 39; ++call) {
    NoiseFloor(noise->noise, NUMBER_OF_BANDS, floor.get());
    ASSERT_EQ(floor->position, 2 + 24 * call) << call;
    ASSERT_EQ(floor->total, 0.0f) << call;
  }
  NoiseFloor(noise->noise, NUMBER_OF_BANDS, floor.get());
  EXPECT_EQ(floor->position, 2);
  EXPECT_EQ(floor->partialSum, 0.0f);
  EXPECT_NEAR(floor->total, (2.0 + 959.0) * 958 / 2, 1.0);
  // Bin 1 lies below the sweep and keeps its initial inverse gain.
  EXPECT_EQ(floor->inverseGain[1], 1000000.0f);
  for (int k : {2, 500, 959}) {
    EXPECT_FLOAT_EQ(floor->inverseGain[k], 1.0307293f / (k + 1.0f)) << k;
    EXPECT_FLOAT_EQ(floor->threshold[k], 3.2f * std::sqrt(float(k))) << k;
  }
}

TEST(NoiseFloor, HighBinThreeProcessesBinTwoOnlyAndCompletesEveryCall) {
  auto noise = NewNoise();
  noise->noise[2] = 99.0f;
  auto floor = std::make_unique<NoiseFloorState>();
  NoiseFloor_Init(floor.get());
  for (int call = 0; call < 3; ++call) {
    NoiseFloor(noise->noise, 3, floor.get());
    EXPECT_EQ(floor->position, 2);
    // The total is replaced on each completed sweep, not added to: it stays 99 rather than growing
    // to 198.
    EXPECT_EQ(floor->total, 99.0f);
  }
  EXPECT_FLOAT_EQ(floor->inverseGain[2], 1.0307293f / 100.0f);
  // The high bin is exclusive, so bin 3 still has its initial values.
  EXPECT_EQ(floor->inverseGain[3], 1000000.0f);
  EXPECT_EQ(floor->threshold[3], 0.0f);
}

TEST(NoiseFloorDeathTest, HighBinOutsideTheBinsStopsWithTheCondition) {
  auto noise = NewNoise();
  NoiseFloorState floor;
  NoiseFloor_Init(&floor);
  EXPECT_DEATH(NoiseFloor(noise->noise, 2, &floor), "HighBin > LOW_BIN");
  EXPECT_DEATH(NoiseFloor(noise->noise, 961, &floor), "HighBin <= NUMBER_OF_BANDS");
  EXPECT_DEATH(NoisePSD_Init(nullptr), "This != NULL");
  // The estimate itself refuses bins past its arrays, held or not.
  std::vector<float> power(NUMBER_OF_BANDS, 1.0f);
  // The bound is checked before the hold is considered, so a held call with 961 bins stops as
  // well.
  for (int hold : {0, 5}) EXPECT_DEATH(NoisePSD(power.data(), hold, 961, noise.get()), "HighBin <= NUMBER_OF_BANDS");
}

}  // namespace
