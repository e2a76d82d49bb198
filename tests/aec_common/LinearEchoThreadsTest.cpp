// Two linear echo paths at once, as two echo cancellers would run them: each gives what
// it gives alone, since neither drift state, scratch nor delay line is shared.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "tools/aectool/LinearStage.h"

namespace {

struct CancelRun {
  std::vector<int16_t> out;
  int delay = 0;
  double clockScale = 0;
  bool operator==(const CancelRun&) const = default;
};

// A noise reference and its echo `lag` samples later.
CancelRun Cancel(unsigned seed, int lag) {
  constexpr int kFrames = 150, kFrame = aectool::LinearStage::kFrame;
  std::mt19937 random(seed);
  std::normal_distribution<float> level(0.0f, 3000.0f);
  std::vector<int16_t> reference(kFrames * kFrame), mic(kFrames * kFrame);
  for (auto& s : reference) s = int16_t(level(random));
  for (size_t n = size_t(lag); n < mic.size(); ++n) mic[n] = int16_t(reference[n - lag] / 2);
  aectool::LinearStage stage;
  CancelRun run;
  run.out.resize(mic.size());
  for (int frame = 0; frame < kFrames; ++frame)
    stage.Process(&mic[frame * kFrame], &reference[frame * kFrame], &run.out[frame * kFrame]);
  run.delay = stage.Delay();
  run.clockScale = stage.ClockScale();
  return run;
}

TEST(LinearEchoThreads, TwoCancellersAtOnceMatchEachAlone) {
  CancelRun runs[2];
  std::thread first([&] { runs[0] = Cancel(1, 1920); });
  std::thread second([&] { runs[1] = Cancel(2, 5760); });
  first.join();
  second.join();
  EXPECT_TRUE(runs[0] == Cancel(1, 1920));
  EXPECT_TRUE(runs[1] == Cancel(2, 5760));
  EXPECT_NE(runs[1].delay, runs[0].delay);
}

}  // namespace
