// Two noise suppressors at once, as two echo cancellers' capture threads would run them:
// each gives what it gives alone, its pitch included, since no state is shared.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/RnnDenoise.h"

namespace {

struct DenoiseRun {
  std::vector<int16_t> out;
  int period = 0;
  float gain = 0;
  bool operator==(const DenoiseRun&) const = default;
};

// A harmonic tone in noise through one suppressor of its own.
DenoiseRun DenoiseAlone(unsigned seed, double hz) {
  constexpr int kFrames = 60;
  std::mt19937 random(seed);
  std::normal_distribution<float> noise(0.0f, 300.0f);
  std::vector<int16_t> x(kFrames * RNN_PITCH_FRAME);
  for (size_t n = 0; n < x.size(); ++n) {
    double tone = 0;
    for (int h = 1; h <= 6; ++h) tone += 4000.0 / h * std::sin(2 * M_PI * hz * h * double(n) / 48000.0);
    x[n] = int16_t(tone + noise(random));
  }
  DenoiseRun run;
  run.out.resize(x.size());
  RnnDenoiseState* state = RnnDenoise_Create();
  if (state == nullptr) return run;
  for (int frame = 0; frame < kFrames; ++frame)
    RnnDenoiseFrame(state, &x[size_t(frame) * RNN_PITCH_FRAME], 2 * RNN_PITCH_FRAME,
                    &run.out[size_t(frame) * RNN_PITCH_FRAME]);
  run.period = RnnDenoise_Pitch(state)->period;
  run.gain = RnnDenoise_Pitch(state)->gain;
  RnnDenoise_Destroy(state);
  return run;
}

TEST(RnnDenoiseThreads, TwoSuppressorsAtOnceMatchEachAlone) {
  DenoiseRun runs[2];
  std::thread first([&] { runs[0] = DenoiseAlone(1, 150.0); });
  std::thread second([&] { runs[1] = DenoiseAlone(2, 400.0); });
  first.join();
  second.join();
  EXPECT_EQ(runs[0], DenoiseAlone(1, 150.0));
  EXPECT_EQ(runs[1], DenoiseAlone(2, 400.0));
  EXPECT_NEAR(runs[0].period, 320, 1);
  EXPECT_NEAR(runs[1].period, 120, 1);
}

}  // namespace
