// The best-microphone vote over 40 bins from 1 kHz to 2.95 kHz.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/BestMicSelector.h"

namespace {

// Feeds the vote made-up spectra of two microphones over a flat noise floor and checks the index
// it returns. Each case builds its own Mics, writes amplitudes with Set and then calls Select. The
// selector carries its current microphone and smoothed values from call to call, so tests preset
// or copy those fields before selecting.
struct Mics {
  std::vector<float> spectrum[2];
  std::unique_ptr<NoisePSDState[]> noise{new NoisePSDState[2]};
  BestMicSelector selector;

  Mics() {
    for (int m = 0; m < 2; ++m) {
      // Two floats per bin: Set writes only the first of each pair, so the second stays zero and
      // the power is the amplitude squared.
      spectrum[m].assign(2 * NUMBER_OF_BANDS, 0.0f);
      NoisePSD_Init(&noise[m]);
      // Written after the init so that this floor is the one in force: 32 times 10 is a power of
      // 320, or an amplitude of about 17.9.
      std::fill(std::begin(noise[m].noise), std::end(noise[m].noise), 10.0f);
    }
    BestMicSelector_Init(&selector);
  }
  // Amplitude of microphone m in bin step s (bin 40 + 2s).
  void Set(int m, int step, float amplitude) { spectrum[m][2 * (40 + 2 * step)] = amplitude; }
  int Select() {
    const float* spectra[2] = {spectrum[0].data(), spectrum[1].data()};
    return BestMicSelector_Select(spectra, noise.get(), &selector);
  }
};

TEST(BestMicSelector, EqualPowerKeepsTheCurrentMicrophone) {
  // Run from both starting microphones, so a tie that always fell to one index would fail.
  for (int current : {0, 1}) {
    Mics mics;
    mics.selector.current = current;
    for (int s = 0; s < 40; ++s) mics.Set(0, s, 3000.0f), mics.Set(1, s, 3000.0f);
    for (int frame = 0; frame < 50; ++frame) ASSERT_EQ(mics.Select(), current) << frame;
  }
}

TEST(BestMicSelector, ANewcomerNeedsMoreThanTwentyVotes) {
  const struct {
    int steps;
    int chosen;
  } cases[] = {{20, 0}, {21, 1}, {40, 1}, {0, 0}};
  for (const auto& c : cases) {
    Mics mics;
    // Twice the amplitude is four times the power, beyond the current one's 1.5 bias.
    for (int s = 0; s < 40; ++s) {
      const bool louder = s < c.steps;
      mics.Set(0, s, louder ? 1000.0f : 2000.0f);
      mics.Set(1, s, louder ? 2000.0f : 1000.0f);
    }
    EXPECT_EQ(mics.Select(), c.chosen) << c.steps;
  }
}

TEST(BestMicSelector, SilentFrameDecaysEverySmoothedValueBy0_7586) {
  Mics mics;
  for (int s = 0; s < 40; ++s) mics.Set(0, s, 1500.0f + 10 * s), mics.Set(1, s, 1200.0f);
  for (int frame = 0; frame < 5; ++frame) mics.Select();
  float before[40][3];
  std::memcpy(before, mics.selector.smoothed, sizeof(before));
  // A fresh instance has zero spectra, so only the copied history can shape the result.
  Mics silent;
  std::memcpy(silent.selector.smoothed, before, sizeof(before));
  // Power at or below 32 times the noise counts as nothing.
  for (int s = 0; s < 40; ++s) silent.Set(0, s, std::sqrt(32.0f * 10.0f));
  EXPECT_EQ(silent.Select(), 0);
  for (int s = 0; s < 40; ++s)
    for (int m = 0; m < 2; ++m) ASSERT_FLOAT_EQ(silent.selector.smoothed[s][m], before[s][m] * 0.7585776f) << s;
}

TEST(BestMicSelector, OneMicrophoneAlwaysSelectsTheFirst) {
  Mics mics;
  mics.selector.micCount = 1;
  // The current index and all the signal favour microphone 1, so the 0 must come from the count.
  mics.selector.current = 1;
  for (int s = 0; s < 40; ++s) mics.Set(1, s, 5000.0f);
  EXPECT_EQ(mics.Select(), 0);
}

}  // namespace
