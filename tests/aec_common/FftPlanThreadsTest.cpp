// One FFT plan run by four threads at once: the plan is only read, each run has its own
// temporaries, so every result equals the single-threaded one. The fixed-point
// transforms' tables are built by whichever of four first callers comes first.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/FftPlan.h"
#include "media_processor/algorithm/audio/aec/common/RealFFT256Fx.h"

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

// Run first in its process (each suite has one), so the four calls race for the tables.
TEST(RealFFT256FxThreads, FourFirstCallersGetTheSameSpectrum) {
  std::vector<int32_t> samples(256);
  for (int n = 0; n < 256; ++n) samples[n] = (n * 7919) % 20001 - 10000;
  std::vector<std::vector<int32_t>> spectra(4, std::vector<int32_t>(REAL_FFT256_SPECTRUM));
  std::vector<int> exponents(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) exponents[t] = RealFFT256Fx_Forward(samples.data(), spectra[t].data());
    });
  for (std::thread& thread : threads) thread.join();
  std::vector<int32_t> expected(REAL_FFT256_SPECTRUM);
  const int exponent = RealFFT256Fx_Forward(samples.data(), expected.data());
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(exponents[t], exponent);
    EXPECT_EQ(spectra[t], expected);
  }
}

}  // namespace
