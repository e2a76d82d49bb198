// The analysis and synthesis banks: reconstruction through window A, the window tables
// against their generator and their telling values, saturation, and states on two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/FilterBank.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"
#include "tests/aec_common/TransformReference.h"
#include "tests/aec_common/measure/AudioMeasure.h"
#include "tests/support/TempDir.h"

namespace {

// Three hops of 960 samples, so input sample n is compared with output sample n + 2880.
constexpr int kDelay = 2880;

TEST(FilterBank, UnitImpulseComesOut2880SamplesLaterAsOneSample) {
  constexpr int kAmplitude = 20000;
  // The first, middle and last sample of a hop, then 1500, which falls 540 samples into the next
  // hop.
  for (int position : {0, 479, 959, 1500}) {
    std::vector<int16_t> in(12 * FILTER_BANK_HOP);
    in[3 * FILTER_BANK_HOP + position] = kAmplitude;
    const std::vector<int16_t> out = transformtest::FilterBankRoundTrip(in);
    const int peak = 3 * FILTER_BANK_HOP + position + kDelay;
    // For 20000 in, the peak may lie between 19820 and 20020, and every other output sample must
    // stay below 200 in magnitude.
    EXPECT_NEAR(out[peak] / double(kAmplitude), 0.996, 0.005) << position;
    for (size_t n = 0; n < out.size(); ++n) {
      if (int(n) == peak) continue;
      ASSERT_LT(std::abs(out[n]) / double(kAmplitude), 0.01) << position << " at " << n;
    }
  }
}

TEST(FilterBank, ConstantComesOutWithinThreeTenthsOfAPercent) {
  for (int16_t level : {int16_t(10000), int16_t(-3000), int16_t(30000)}) {
    const std::vector<int16_t> out = transformtest::FilterBankRoundTrip(std::vector<int16_t>(12 * FILTER_BANK_HOP, level));
    // Checking starts at sample 8640, past the delay plus the six hops the window spans, so the
    // onset of the constant is left out and the last three of the twelve hops are compared.
    for (size_t n = kDelay + 6 * FILTER_BANK_HOP; n < out.size(); ++n)
      ASSERT_NEAR(out[n], level, std::abs(level) * 0.003) << level << " at " << n;
  }
}

TEST(FilterBank, SpeechIsReconstructedWithAnAlignedSnrOfAtLeast40Db) {
  std::vector<int16_t> speech = aecmeasure::SpeechAt(48000, 20000);
  // Cuts the speech to whole hops, since the banks work on 960 samples at a time.
  speech.resize(speech.size() / FILTER_BANK_HOP * FILTER_BANK_HOP);
  ASSERT_GT(speech.size(), 48000u);
  const std::vector<int16_t> out = transformtest::FilterBankRoundTrip(speech);
  double signal = 0, error = 0;
  for (size_t n = 0; n + kDelay < out.size(); ++n) {
    signal += double(speech[n]) * speech[n];
    const double diff = out[n + kDelay] - double(speech[n]);
    error += diff * diff;
  }
  // 40 dB allows an error energy of one ten-thousandth of the signal's; the last 2880 input
  // samples have no output to compare and are not counted.
  EXPECT_GE(10 * std::log10(signal / error), 40.0);
}

TEST(FilterBank, ZerosGiveExactZerosOnceTheAccumulatorsHaveDrained) {
  // A zero frame after a zero history is an exact zero spectrum.
  auto analysis = std::make_unique<FilterBankState>();
  FilterBank_AnalysisInit(FilterBankWindowA, analysis.get());
  const std::vector<int16_t> zeros(FILTER_BANK_HOP);
  float spectrum[2 * NUMBER_OF_BANDS];
  FilterBank_Analysis(zeros.data(), spectrum, analysis.get());
  for (float v : spectrum) ASSERT_EQ(v, 0.0f);

  // Five zero spectra after a loud one still output its tail; then everything is zero.
  auto synthesis = std::make_unique<FilterBankState>();
  FilterBank_SynthesisInit(FilterBankWindowA, synthesis.get());
  std::vector<int16_t> out(FILTER_BANK_HOP);
  for (int k = 0; k < 2 * NUMBER_OF_BANDS; ++k) spectrum[k] = float((k * 7919) % 2001 - 1000) * 50.0f;
  FilterBank_Synthesis(spectrum, out.data(), synthesis.get());
  for (int frame = 1; frame <= 8; ++frame) {
    float zero[2 * NUMBER_OF_BANDS] = {};
    FilterBank_Synthesis(zero, out.data(), synthesis.get());
    // The accumulators are read after the call, so frame 6 may still have put out the last of the
    // tail; the samples are therefore held to zero only from frame 7.
    if (frame >= 6) {
      for (float acc : synthesis->data) ASSERT_EQ(acc, 0.0f) << frame;
    }
    if (frame >= 7) {
      for (int16_t s : out) ASSERT_EQ(s, 0) << frame;
    }
  }
}

TEST(FilterBank, SynthesisSaturatesInsteadOfWrapping) {
  const struct {
    float value;
    int16_t expected;
  } cases[] = {{40000.0f, 32767},  {-40000.0f, -32768}, {100.7f, 100},   {-100.7f, -100},
               {32767.5f, 32767}, {-32768.5f, -32768}, {70000.0f, 32767}, {0.5f, 0}};
  auto state = std::make_unique<FilterBankState>();
  FilterBank_SynthesisInit(FilterBankWindowA, state.get());
  // Accumulator values whose de-emphasis gives each case's value.
  float previous = 0.0f;
  // De-emphasis adds 0.9 times the previous result, so that share is taken off first: for -40000
  // after 40000 the accumulator gets -76000, and -76000 + 36000 gives -40000 again. This also
  // requires the filter to remember the unclamped value: after -40000 the third case stores
  // 36100.7, which gives 100.7 only if -40000, not -32768, was kept. Fractions are cut towards
  // zero.
  for (size_t i = 0; i < std::size(cases); ++i) {
    state->segment[0][i] = cases[i].value - 0.9f * previous;
    previous = cases[i].value;
  }
  // The first sample after the cases cancels what the last one leaves behind (-0.45 after 0.5);
  // previous is cleared only after that use, so the rest are zero.
  for (size_t i = std::size(cases); i < FILTER_BANK_HOP; ++i) state->segment[0][i] = -0.9f * previous, previous = 0;
  float zero[2 * NUMBER_OF_BANDS] = {};
  int16_t out[FILTER_BANK_HOP];
  FilterBank_Synthesis(zero, out, state.get());
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(out[i], cases[i].expected) << cases[i].value;
}

TEST(FilterBankWindows, TheGeneratorWritesTheCommittedTables) {
  testsupport::TempDir dir;
  const std::string source = AEC_COMMON_SOURCE_DIR;
  // The comparison is of the whole text, so a change to the generator or to the table file alone
  // fails here; both must change together.
  ASSERT_EQ(testsupport::Shell("/usr/bin/python3 " + source + "/design_filterbank_windows.py " + (dir / "w.cpp")), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "w.cpp"), testsupport::ReadFile(source + "/FilterBankWindows.cpp"));
}

// Reversed for analysis and as stored for synthesis, window A passes exactly the middle
// one of the five aliased copies of each sample.
TEST(FilterBankWindows, WindowAMeetsTheReconstructionConditions) {
  const float* w = FilterBankWindowA;
  // sum is the delay in hops from an input block to an output block, so only 3, which is kDelay,
  // may total 1. The range check drops blocks outside the window: sum 1 has products for s = 0 and
  // 1 only, sum 3 for s = 0 to 3, sum 9 for s = 4 and 5.
  for (int sum = 1; sum <= 9; sum += 2) {
    for (int n = 0; n < FILTER_BANK_HOP; ++n) {
      double total = 0;
      for (int s = 0; s < 6; ++s)
        if (sum - s >= 0 && sum - s < 6) total += double(w[960 * s + n]) * w[960 * (sum - s) + 959 - n];
      ASSERT_NEAR(total, sum == 3 ? 1.0 : 0.0, 1e-6) << sum << " " << n;
    }
  }
}

TEST(FilterBankWindows, TablesStayCloseToTheirTellingValues) {
  auto peak = [](const float* w) { return int(std::max_element(w, w + FILTER_BANK_LENGTH) - w); };
  auto trough = [](const float* w) { return int(std::min_element(w, w + FILTER_BANK_LENGTH) - w); };
  const float* a = FilterBankWindowA;
  // Window A is held loosely, so a new design may shift its peak by up to 20 samples; window B
  // below is pinned to exact positions and to float rounding.
  EXPECT_NEAR(a[0], -0.05463, 0.003);
  EXPECT_NEAR(a[960], 0.227248, 0.005);
  EXPECT_NEAR(peak(a), 2054, 20);
  EXPECT_NEAR(a[peak(a)], 0.907996, 0.005);
  EXPECT_NEAR(trough(a), 3921, 100);
  EXPECT_NEAR(a[trough(a)], -0.103908, 0.025);
  EXPECT_LT(std::abs(a[5759]), 0.006);
  const float* b = FilterBankWindowB;
  EXPECT_FLOAT_EQ(b[0], 0.091611f);
  EXPECT_FLOAT_EQ(b[960], 0.931747f);
  EXPECT_EQ(peak(b), 1319);
  EXPECT_FLOAT_EQ(b[1319], 1.070123f);
  EXPECT_EQ(trough(b), 3050);
  EXPECT_FLOAT_EQ(b[3050], -0.265310f);
  EXPECT_FLOAT_EQ(b[5759], -0.003909f);
}

// Two echo cancellers' banks on two threads at once (the tables are built on first use
// by whichever thread comes first) give what each gives alone. The two inputs differ, so
// a block or table shared between the states would mix them.
TEST(FilterBankThreads, TwoStreamsAtOnceMatchEachAlone) {
  std::vector<int16_t> ins[2];
  for (int which = 0; which < 2; ++which) {
    ins[which].resize(200 * FILTER_BANK_HOP);
    for (size_t n = 0; n < ins[which].size(); ++n)
      ins[which][n] = int16_t((n * (which == 0 ? 7919 : 104729)) % 30001 - 15000);
  }
  std::vector<int16_t> outs[2];
  // Each thread writes its own element of outs, which is read only after both joins.
  std::thread first([&] { outs[0] = transformtest::FilterBankRoundTrip(ins[0]); });
  std::thread second([&] { outs[1] = transformtest::FilterBankRoundTrip(ins[1]); });
  first.join();
  second.join();
  // The runs alone come last, because doing them first would build the tables before the threads
  // could race for them.
  EXPECT_TRUE(outs[0] == transformtest::FilterBankRoundTrip(ins[0]));
  EXPECT_TRUE(outs[1] == transformtest::FilterBankRoundTrip(ins[1]));
}

}  // namespace
