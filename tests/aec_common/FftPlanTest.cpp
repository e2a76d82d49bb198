// The mixed-radix complex FFT against FFTW's single-precision transform, its plan layout,
// in-place runs and its failures.
#include <gtest/gtest.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/FftPlan.h"
#include "tests/support/AllocationCounter.h"

namespace {

std::vector<FftComplex> FftRandomInput(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<FftComplex> v(n);
  for (FftComplex& c : v) c = {value(random), value(random)};
  return v;
}

// FFTW's forward transform: e^(-j2pi kn/N), unnormalised, as ours.
std::vector<FftComplex> FftwForward(const std::vector<FftComplex>& in) {
  const int n = static_cast<int>(in.size());
  fftwf_complex* a = fftwf_alloc_complex(n);
  fftwf_complex* b = fftwf_alloc_complex(n);
  fftwf_plan plan = fftwf_plan_dft_1d(n, a, b, FFTW_FORWARD, FFTW_ESTIMATE);
  for (int i = 0; i < n; ++i) a[i][0] = in[i].re, a[i][1] = in[i].im;
  fftwf_execute(plan);
  std::vector<FftComplex> out(n);
  for (int i = 0; i < n; ++i) out[i] = {b[i][0], b[i][1]};
  fftwf_destroy_plan(plan);
  fftwf_free(a);
  fftwf_free(b);
  return out;
}

bool FftSameBits(const std::vector<FftComplex>& a, const std::vector<FftComplex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(FftComplex)) == 0;
}

std::vector<int> FftStagesOf(const FftPlan* plan) { return {plan->Radix, plan->Radix + plan->StageCount}; }

// 44 (4, 11) and 196 (7, 7, 4) bring in the radix-4 kernel, which no other length uses.
const int kFftLengths[] = {2, 7, 8, 11, 44, 49, 104, 121, 196, 480, 960, 1920};

TEST(FftPlanTransform, MatchesFftwWithinAHundredThousandthOfTheLargestOutput) {
  for (const int n : kFftLengths) {
    FftPlanPtr plan(FftPlanCreate(n));
    ASSERT_TRUE(plan) << n;
    const std::vector<FftComplex> in = FftRandomInput(n, n);
    std::vector<FftComplex> out(n);
    ASSERT_TRUE(FftRun(plan.get(), in.data(), out.data())) << n;
    const std::vector<FftComplex> reference = FftwForward(in);
    double largest = 0, error = 0;
    for (int k = 0; k < n; ++k) {
      largest = std::max(largest, double(std::hypot(reference[k].re, reference[k].im)));
      error = std::max(error, double(std::hypot(out[k].re - reference[k].re, out[k].im - reference[k].im)));
    }
    EXPECT_LE(error, 1e-5 * largest) << n << " stages " << ::testing::PrintToString(FftStagesOf(plan.get()));
  }
}

TEST(FftPlanTransform, FactorsByTheLargestRadixFirstWithGenericPrimes) {
  const struct {
    int n;
    std::vector<int> stages;
    int generic;
  } cases[] = {{960, {8, 8, 5, 3}, 0}, {11, {11}, 11},        {2, {2}, 0},          {49, {7, 7}, 0},
               {104, {8, 13}, 13},     {121, {11, 11}, 11},   {480, {8, 6, 5, 2}, 0}, {1920, {8, 8, 6, 5}, 0},
               {2 * 17 * 13, {2, 13, 17}, 17}};
  for (const auto& c : cases) {
    FftPlanPtr plan(FftPlanCreate(c.n));
    ASSERT_TRUE(plan) << c.n;
    EXPECT_EQ(FftStagesOf(plan.get()), c.stages) << c.n;
    EXPECT_EQ(plan->MaxGenericRadix, c.generic) << c.n;
    EXPECT_EQ(plan->FullTwiddles != nullptr, c.generic > 0) << c.n;
  }
}

// 960: stage blocks of 7 x 119, 7 x 14, 4 x 2 and 0 values, the last stage's first.
TEST(FftPlanTransform, StageTwiddlesLieInReverseStageOrder) {
  FftPlanPtr plan(FftPlanCreate(960));
  ASSERT_TRUE(plan);
  EXPECT_EQ(std::vector<int>(plan->TwiddleOffset, plan->TwiddleOffset + 4), (std::vector<int>{106, 8, 0, 0}));
  EXPECT_EQ(std::vector<int>(plan->Remainder, plan->Remainder + 4), (std::vector<int>{120, 15, 3, 1}));
  // Stage 1 (radix 8 after one of 8), column k = 2, l = 3: theta = (2pi 8 / 960) 6.
  const FftComplex w = plan->StageTwiddles[8 + (2 - 1) * 7 + (3 - 1)];
  EXPECT_NEAR(w.re, std::cos(2 * M_PI * 8 / 960 * 6), 1e-6);
  EXPECT_NEAR(w.im, std::sin(2 * M_PI * 8 / 960 * 6), 1e-6);
}

TEST(FftPlanTransform, InPlaceEqualsOutOfPlace) {
  for (const int n : kFftLengths) {
    FftPlanPtr plan(FftPlanCreate(n));
    ASSERT_TRUE(plan);
    const std::vector<FftComplex> in = FftRandomInput(n, 3 * n);
    std::vector<FftComplex> out(n), inPlace = in;
    ASSERT_TRUE(FftRun(plan.get(), in.data(), out.data()));
    ASSERT_TRUE(FftRun(plan.get(), inPlace.data(), inPlace.data()));
    EXPECT_TRUE(FftSameBits(out, inPlace)) << n;
    // And the same through a lent work buffer.
    std::vector<FftComplex> work(FftWorkLength(plan.get())), lent = in;
    ASSERT_TRUE(FftRun(plan.get(), lent.data(), lent.data(), work.data(), int32_t(work.size())));
    EXPECT_TRUE(FftSameBits(out, lent)) << n;
  }
}

TEST(FftPlanTransform, LengthsBelowTwoOrAbove2To27GiveNoPlan) {
  for (const int n : {1, 0, -1, -960, 2147483647}) EXPECT_EQ(FftPlanCreate(n), nullptr) << n;
  FftPlanFree(nullptr);
}

// A large prime is one generic stage: it needs N full twiddles and no stage twiddles,
// not room for (N - 1)^2 of them.
TEST(FftPlanTransform, LargePrimeGetsAPlanOfLinearSize) {
  FftPlanPtr plan(FftPlanCreate(1000003));
  ASSERT_TRUE(plan);
  EXPECT_EQ(FftStagesOf(plan.get()), std::vector<int>{1000003});
  EXPECT_EQ(plan->StageTwiddles, plan->FullTwiddles + 1000003);
}

TEST(FftPlanFailures, RefusedMemoryGivesNoPlan) {
  testsupport::RefuseNothrowAllocations fail;
  EXPECT_EQ(FftPlanCreate(960), nullptr);
}

// A run that cannot have its temporaries says so and leaves the output alone: in place
// (the whole result) and out of place with a generic stage (its column buffer).
TEST(FftPlanFailures, RunWithoutItsTemporariesFailsAndLeavesTheOutput) {
  const struct {
    int n;
    bool inPlace;
  } cases[] = {{960, true}, {11, true}, {11, false}, {104, false}};
  for (const auto& c : cases) {
    FftPlanPtr plan(FftPlanCreate(c.n));
    ASSERT_TRUE(plan);
    const std::vector<FftComplex> in = FftRandomInput(c.n, 9);
    std::vector<FftComplex> out = c.inPlace ? in : std::vector<FftComplex>(c.n, {5.0f, 5.0f});
    const std::vector<FftComplex> before = out;
    {
      testsupport::RefuseNothrowAllocations fail;
      EXPECT_FALSE(FftRun(plan.get(), c.inPlace ? out.data() : in.data(), out.data())) << c.n;
    }
    EXPECT_TRUE(FftSameBits(out, before)) << c.n;
    // Too short a work buffer is refused the same way.
    std::vector<FftComplex> work((c.inPlace ? plan->N : 0) + plan->MaxGenericRadix - 1);
    EXPECT_FALSE(FftRun(plan.get(), c.inPlace ? out.data() : in.data(), out.data(), work.data(),
                        int32_t(work.size())))
        << c.n;
    EXPECT_TRUE(FftSameBits(out, before)) << c.n;
  }
}

// A lent buffer sized wrong fails every run of the audio thread; after the first report
// those failures cost no allocation (nor a log line each).
TEST(FftPlanFailures, ShortWorkBufferFailsWithoutAllocatingOnEveryRun) {
  for (const int n : {960, 104}) {
    FftPlanPtr plan(FftPlanCreate(n));
    ASSERT_TRUE(plan);
    std::vector<FftComplex> data = FftRandomInput(n, 6), work(FftWorkLength(plan.get()) - 1);
    EXPECT_FALSE(FftRun(plan.get(), data.data(), data.data(), work.data(), int32_t(work.size())));
    const testsupport::AllocationCount count;
    for (int run = 0; run < 10; ++run)
      EXPECT_FALSE(FftRun(plan.get(), data.data(), data.data(), work.data(), int32_t(work.size())));
    EXPECT_EQ(count.Made(), 0u) << n;
  }
}

// The noise suppressor runs on the audio thread with a work buffer: no allocation of any
// kind, even in place and with generic stages. Without one, a run allocates once,
// however many column groups its generic stages have.
TEST(FftPlanFailures, LentWorkBufferMeansNoAllocationAndOtherwiseOne) {
  for (const int n : {960, 121, 104, 2 * 17 * 13}) {
    FftPlanPtr plan(FftPlanCreate(n));
    ASSERT_TRUE(plan);
    std::vector<FftComplex> data = FftRandomInput(n, 4), out(n);
    std::vector<FftComplex> work(FftWorkLength(plan.get()));
    const testsupport::AllocationCount count;
    ASSERT_TRUE(FftRun(plan.get(), data.data(), data.data(), work.data(), int32_t(work.size())));
    ASSERT_TRUE(FftRun(plan.get(), data.data(), out.data(), work.data(), int32_t(work.size())));
    EXPECT_EQ(count.Made(), 0u) << n;
    ASSERT_TRUE(FftRun(plan.get(), data.data(), out.data()));
    EXPECT_EQ(count.Made(), plan->MaxGenericRadix > 0 ? 1u : 0u) << n;
    ASSERT_TRUE(FftRun(plan.get(), data.data(), data.data()));
    EXPECT_EQ(count.Made(), plan->MaxGenericRadix > 0 ? 2u : 1u) << n;
  }
}

}  // namespace
