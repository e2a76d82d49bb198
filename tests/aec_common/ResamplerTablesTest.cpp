// The coefficient tables: re-designed from their generator, shaped as the filters need,
// built once and shared by every converter on any thread.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "media_processor/algorithm/audio/aec/common/PolyphaseResampler.h"
#include "media_processor/algorithm/audio/aec/common/Rate441To48.h"
#include "media_processor/algorithm/audio/aec/common/Resampler2x4x.h"
#include "media_processor/algorithm/audio/aec/common/ResamplerTables.h"
#include "tests/aec_common/ConverterCases.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDir.h"

namespace {

// The files must match byte for byte, so a coefficient edited by hand fails here; change the
// script and write the table again.
TEST(ResamplerTables, TheGeneratorWritesTheCommittedTables) {
  testsupport::TempDir dir;
  const std::string source = AEC_COMMON_SOURCE_DIR;
  // Debian's python3 with scipy, whatever python3 comes first on the path.
  ASSERT_EQ(testsupport::Shell("/usr/bin/python3 " + source + "/design_resampler_tables.py " + (dir / "t.cpp")), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "t.cpp"), testsupport::ReadFile(source + "/ResamplerTables.cpp"));
}

// Tap 0 is zero and the others mirror around the middle, tap 24 of 48 or tap 32 of 64, so the
// delay is the same at all frequencies.
TEST(ResamplerTables, PrototypesAreSymmetricWithUnityDcGain) {
  const struct {
    const char* name;
    const float* taps;
    int length;
  } prototypes[] = {{"quarter band", kResampler2x4xQuarterBand, 48},
                    {"half band", kResampler2x4xHalfBand, 48},
                    {"A", ResamplerPrototypeA, 64},
                    {"B", ResamplerPrototypeB, 64}};
  for (const auto& p : prototypes) {
    EXPECT_EQ(p.taps[0], 0.0f) << p.name;
    double sum = 0, q15Magnitude = 0;
    for (int i = 1; i < p.length; ++i) {
      EXPECT_EQ(p.taps[i], p.taps[p.length - i]) << p.name << " tap " << i;
      sum += p.taps[i];
      q15Magnitude += std::abs(std::trunc(p.taps[i] * 32768.0));
    }
    EXPECT_NEAR(sum, 1.0, 1e-6) << p.name;
    // A full-scale input cannot overflow the 32-bit sums.
    EXPECT_LT(q15Magnitude, 65536) << p.name;
  }
}

TEST(ResamplerTables, InterpolatorPhasesStartWhereTheirBlockPositionIs) {
  // Output k of a block falls at input position k * 147 / 160, rounded down, after an offset of
  // 15. The last one, k = 159, gives 146 + 15 = 161.
  for (int k = 0; k < 160; ++k) EXPECT_EQ(kRate441To48Start[k], 15 + k * 147 / 160) << k;
  for (int k = 0; k < 147; ++k) EXPECT_EQ(kRate48To441Start[k], 15 + k * 160 / 147) << k;
  for (const auto* taps : {&kRate441To48Taps[0], &kRate441To48Taps[80], &kRate48To441Taps[0]}) {
    int sum = 0;
    for (int t = 0; t < 16; ++t) sum += (*taps)[t];
    // In Q15 a sum of 31400 is a gain of 31400 / 32768, about 0.958.
    EXPECT_NEAR(sum, 31400, 150);
  }
}

// Despite the name the values jump about between -10000 and 9999, and none repeats within 20000
// samples, so misplaced samples change the output.
std::vector<int16_t> Ramp(int length) {
  std::vector<int16_t> s(length);
  for (int i = 0; i < length; ++i) s[i] = static_cast<int16_t>((i * 997) % 20000 - 10000);
  return s;
}

std::vector<int16_t> ConvertRamp(ResamplePath& path, const std::vector<int16_t>& in) {
  std::vector<int16_t> out(in.size() * 6 + 16);
  out.resize(path.Run(in.data(), static_cast<int>(in.size()), out.data()));
  return out;
}

// If freeing one converter also released the tables it shares, the one kept here would give
// different output or crash.
TEST(ResamplerSharedTables, FreeingOneConverterLeavesAnotherWorking) {
  const std::vector<int16_t> in = Ramp(1764);
  for (const ConverterRates& rates : AllConverters()) {
    const std::vector<int16_t> expected = ConvertRamp(*MakeConverter(rates), in);
    auto kept = MakeConverter(rates);
    MakeConverter(rates).reset();  // created and freed beside it
    EXPECT_EQ(ConvertRamp(*kept, in), expected) << RatesName(rates);
  }
}

TEST(ResamplerSharedTables, ConvertersCreatedOnEightThreadsAtOnceAllWork) {
  const std::vector<int16_t> in = Ramp(1764);
  std::vector<std::vector<int16_t>> expected;
  std::vector<std::vector<std::vector<int16_t>>> got(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop goes on changing t. Each thread
    // writes only to its own slot of got, which was sized beforehand, so no lock is needed.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round)
        for (const ConverterRates& rates : AllConverters()) {
          auto path = MakeConverter(rates);
          // The first 19 rounds only create and free converters, to make those calls overlap
          // between threads; the last round checks that the result still converts.
          if (round == 19) got[t].push_back(ConvertRamp(*path, in));
        }
    });
  }
  for (auto& thread : threads) thread.join();
  // Computed after the join, so that this test does not create a converter before the threads
  // compete to do so.
  for (const ConverterRates& rates : AllConverters()) expected.push_back(ConvertRamp(*MakeConverter(rates), in));
  for (int t = 0; t < 8; ++t) EXPECT_EQ(got[t], expected) << "thread " << t;
}

TEST(ResamplerCreation, ReturnsNullWhenMemoryRunsOut) {
  {
    testsupport::RefuseNothrowAllocations fail;
    EXPECT_EQ(PolyphaseResampler_Create(), nullptr);
    EXPECT_EQ(Resampler2x4x_Create(), nullptr);
    EXPECT_EQ(Rate441To48_Create(), nullptr);
  }
  // The refusal ended with the block above. A failed creation must leave nothing behind that stops
  // a later one.
  PolyphaseResampler* resampler = PolyphaseResampler_Create();
  ASSERT_NE(resampler, nullptr);
  PolyphaseResampler_Free(resampler);
}

TEST(ResamplerCreation, TheToolsPathReportsAConverterItCouldNotCreate) {
  for (const ConverterRates& rates : AllConverters()) {
    std::string error;
    // Declared inside the loop, so the refusal is lifted and set up anew for each converter.
    testsupport::RefuseNothrowAllocations fail;
    EXPECT_EQ(ResamplePath::Create(rates.from, rates.to, &error), nullptr) << RatesName(rates);
    EXPECT_EQ(error, "out of memory");
  }
}

}  // namespace
