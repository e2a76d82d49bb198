// One FFT plan run by four threads at once: the plan is only read, each run has its own
// temporaries, so every result equals the single-threaded one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/FftPlan.h"

namespace {

TEST(FftPlanThreads, FourThreadsShareOnePlan) {
  for (const int n : {960, 104}) {
    FftPlanPtr plan(FftPlanCreate(n));
    ASSERT_TRUE(plan);
    std::mt19937 random(n);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<FftComplex> in(n), expected(n);
    for (FftComplex& c : in) c = {value(random), value(random)};
    ASSERT_TRUE(FftRun(plan.get(), in.data(), expected.data()));

    std::atomic<int> mismatches{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        std::vector<FftComplex> out(n), work(FftWorkLength(plan.get()));
        for (int round = 0; round < 60; ++round) {
          bool ok;
          switch ((round + t) % 3) {
            case 0: ok = FftRun(plan.get(), in.data(), out.data()); break;
            case 1: ok = FftRun(plan.get(), in.data(), out.data(), work.data(), int32_t(work.size())); break;
            default:
              out = in;
              ok = FftRun(plan.get(), out.data(), out.data());
              break;
          }
          if (!ok) ++failures;
          if (std::memcmp(out.data(), expected.data(), n * sizeof(FftComplex)) != 0) ++mismatches;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0) << n;
    EXPECT_EQ(mismatches.load(), 0) << n;
  }
}

}  // namespace
