/*
 * Tests a ring buffer that takes 960-sample frames of 16-bit audio and gives them back through an
 * interpolator at an adjustable clock ratio. NewDelayLine hands each test a line that frees
 * itself, and the signal tests run whole recordings through RunDelayLine, while the position tests
 * set readPos and writePos directly. The expected figures depend on one another: a fresh line
 * holds 3840 samples of silence and the interpolator adds 8, so input sample n comes out at n +
 * 3848, scaled by about 0.959. Some tests also need sox or the Python design script.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/ReferenceDelayLine.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

struct DelayLineFree {
  void operator()(ReferenceDelayLine* line) const { ReferenceDelayLine_Free(line); }
};
using DelayLinePtr = std::unique_ptr<ReferenceDelayLine, DelayLineFree>;

// A null result is reported here but still returned, because a fatal ASSERT cannot be used in a
// function that returns a value.
DelayLinePtr NewDelayLine() {
  DelayLinePtr line(ReferenceDelayLine_Create());
  EXPECT_NE(line, nullptr);
  return line;
}

// Writes and reads one frame per step, as the wrapper does; returns what was read.
std::vector<int16_t> RunDelayLine(ReferenceDelayLine* line, const std::vector<int16_t>& in) {
  // Dividing and multiplying again rounds down to whole frames, so 2000 input samples give 1920
  // output samples and the tail is dropped.
  std::vector<int16_t> out(in.size() / REFERENCE_DELAY_FRAME * REFERENCE_DELAY_FRAME);
  for (size_t at = 0; at + REFERENCE_DELAY_FRAME <= in.size(); at += REFERENCE_DELAY_FRAME) {
    // Each step adds 960 samples before the read takes 960 times the ratio, so at ratio 1.0 the
    // fill is the same after every step.
    ReferenceDelayLine_Write(line, in.data() + at);
    ReferenceDelayLine_ReadResampled(line, out.data() + at);
  }
  return out;
}

TEST(ReferenceDelayLine, StartsWithFourFramesOfSilence) {
  auto line = NewDelayLine();
  EXPECT_EQ(ReferenceDelayLine_Fill(line.get()), 3840);
  // Starting from 7 shows that the zeros were really written and not just left in the buffer.
  std::vector<int16_t> out(REFERENCE_DELAY_FRAME, 7);
  EXPECT_EQ(ReferenceDelayLine_ReadResampled(line.get(), out.data()), REFERENCE_DELAY_FRAME);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
  // A null line does nothing and answers 0.
  EXPECT_EQ(ReferenceDelayLine_Fill(nullptr), 0);
  EXPECT_EQ(ReferenceDelayLine_ReadResampled(nullptr, out.data()), 0);
  EXPECT_EQ(ReferenceDelayLine_CopyNewest(nullptr, out.data()), 0);
  ReferenceDelayLine_Write(nullptr, out.data());
  ReferenceDelayLine_Free(nullptr);
}

// At ratio 1.0001 a read moves on by 960.096 samples while a write adds 960, so the fill loses
// 0.096 per frame. After 200 frames that is 19.2 samples, from 3840 to 3820.8. The tolerance of 1
// leaves room for the whole-number fill.
TEST(ReferenceDelayLine, FillFollowsTheClockRatio) {
  struct Case {
    double ratio;
    double shrinkPerFrame;
  };
  for (const Case c : {Case{1.0, 0.0}, Case{1.0001, 0.096}, Case{0.9999, -0.096}}) {
    auto line = NewDelayLine();
    ReferenceDelayLine_SetRatio(line.get(), c.ratio);
    const std::vector<int16_t> in(200 * REFERENCE_DELAY_FRAME, 1000);
    RunDelayLine(line.get(), in);
    const double expected = 3840 - 200 * c.shrinkPerFrame;
    EXPECT_NEAR(ReferenceDelayLine_Fill(line.get()), expected, 1.0) << c.ratio;
  }
}

TEST(ReferenceDelayLine, ShiftMovesByWholeFramesAndResetKeepsTheTarget) {
  struct Case {
    int32_t writeBefore;
    int32_t shift;
    int32_t writeAfter;
  };
  // A shift is cut towards zero to a multiple of 960 and then wraps at 48000: -1000 moves by -960,
  // 500 and 959 move by nothing, and 0 - 960 becomes 47040.
  for (const Case c : {Case{4800, -1000, 3840}, Case{4800, 500, 4800}, Case{4800, 1920, 6720},
                       Case{0, -960, 47040}, Case{47040, 960, 0}, Case{4800, 959, 4800}}) {
    auto line = NewDelayLine();
    line->writePos = c.writeBefore;
    ReferenceDelayLine_Shift(line.get(), c.shift);
    EXPECT_EQ(line->writePos, c.writeAfter) << c.writeBefore << " " << c.shift;
  }
  auto line = NewDelayLine();
  // Reset keeps the read position and places the write position 3840 ahead, rounded down to a
  // frame start: 1000.5 + 3840 = 4840.5 gives 4800. The fill is then 3799.5, reported as 3800.
  line->readPos = 1000.5;
  ReferenceDelayLine_Reset(line.get());
  EXPECT_EQ(line->writePos, 4800);
  EXPECT_EQ(ReferenceDelayLine_Fill(line.get()), 3800);
  // A read position outside the ring starts again from 0.
  line->readPos = -3;
  ReferenceDelayLine_Reset(line.get());
  EXPECT_EQ(line->writePos, 3840);
  EXPECT_EQ(line->readPos, 0.0);
}

TEST(ReferenceDelayLine, CopyNewestGivesTheLastFrameWritten) {
  auto line = NewDelayLine();
  std::vector<int16_t> frame(REFERENCE_DELAY_FRAME), newest(REFERENCE_DELAY_FRAME);
  // The ring holds 48000 samples, or 50 frames, so 60 writes wrap once and the newest frame must
  // be found on both sides of the wrap.
  for (int k = 0; k < 60; ++k) {  // past the end of the ring
    std::fill(frame.begin(), frame.end(), int16_t(k));
    ReferenceDelayLine_Write(line.get(), frame.data());
    ASSERT_EQ(ReferenceDelayLine_CopyNewest(line.get(), newest.data()), REFERENCE_DELAY_FRAME);
    ASSERT_EQ(newest, frame) << k;
  }
}

TEST(ReferenceDelayLine, BrokenRatiosAreRefused) {
  auto line = NewDelayLine();
  // NaN compares false with everything, so a range check written the wrong way round would let it
  // through. The same line is used for all four values, and its ratio must stay at the 1.0 it
  // began with.
  for (double r : {0.0, -1.0, 2.5, std::nan("")}) {
    ReferenceDelayLine_SetRatio(line.get(), r);
    EXPECT_EQ(line->ratio, 1.0) << r;
  }
}

TEST(ReferenceDelayLine, FullScaleInputSaturatesInsteadOfWrapping) {
  auto line = NewDelayLine();
  std::vector<int16_t> square(20 * REFERENCE_DELAY_FRAME);
  // Plateaus of only three samples at both rails make the interpolator overshoot the 16-bit range,
  // which is what the saturation has to catch.
  for (size_t n = 0; n < square.size(); ++n) square[n] = (n / 3) % 2 ? 32767 : -32768;
  ReferenceDelayLine_SetRatio(line.get(), 1.0001);
  const auto out = RunDelayLine(line.get(), square);
  // A wrapped overshoot would jump between the rails within one sample.
  for (size_t n = 5 * REFERENCE_DELAY_FRAME; n + 1 < out.size(); ++n)
    ASSERT_LT(std::abs(int(out[n + 1]) - int(out[n])), 60000) << n;
}

TEST(ReferenceDelayLine, InterpolatorHasItsDesignedShape) {
  double sum0 = 0;
  // The table is stored tap by tap, so phase p of tap t sits at p + 256 * t. Every phase must have
  // the same sum, or the gain would ripple as the read position drifts. 0.003745 * 256 gives the
  // 0.95872 used as the gain in the tests below.
  for (int p = 0; p < REFERENCE_DELAY_PHASES; ++p) {
    double sum = 0;
    for (int t = 0; t < REFERENCE_DELAY_TAPS; ++t) sum += ReferenceDelayTable[p + REFERENCE_DELAY_PHASES * t];
    ASSERT_NEAR(sum, 0.003745, 1e-6) << p;
    if (p == 0) sum0 = sum;
  }
  EXPECT_NEAR(sum0 * 256, 0.959, 0.001);
  const float* phase0 = ReferenceDelayTable;
  int peak = 0;
  for (int t = 1; t < REFERENCE_DELAY_TAPS; ++t)
    if (phase0[REFERENCE_DELAY_PHASES * t] > phase0[REFERENCE_DELAY_PHASES * peak]) peak = t;
  EXPECT_EQ(peak, 8);
  EXPECT_NEAR(phase0[REFERENCE_DELAY_PHASES * 8], 0.0035283, 1e-5);
  // Phase 128 of 256 lies halfway between two samples, so the two middle taps must weigh the same.
  EXPECT_NEAR(ReferenceDelayTable[128 + 256 * 7], ReferenceDelayTable[128 + 256 * 8], 1e-6);
  EXPECT_NEAR(ReferenceDelayTable[128 + 256 * 7], 0.00245, 0.00015);
}

// The comparison is byte for byte, so a change to the table has to be made through the script and
// both files committed together.
TEST(ReferenceDelayLine, TheDesignerWritesTheCommittedTable) {
  testsupport::TempDir dir;
  const std::string source = AEC_COMMON_SOURCE_DIR;
  ASSERT_EQ(testsupport::Shell("/usr/bin/python3 " + source + "/design_reference_delay_table.py " + (dir / "t.cpp")),
            0);
  EXPECT_EQ(testsupport::ReadFile(dir / "t.cpp"), testsupport::ReadFile(source + "/ReferenceDelayTable.cpp"));
}

// If sox fails, this reports it and returns an empty recording, so callers must check for samples
// before they index into them.
testsupport::Pcm DelayLineSine() {
  const std::string path = testsupport::SoxSynthWav("3 sine 1000 vol 0.5", 48000, 1);
  testsupport::Pcm pcm;
  EXPECT_TRUE(!path.empty() && testsupport::ReadWav(path, &pcm));
  return pcm;
}

TEST(ReferenceDelayLine, SineComesOutEightSamplesBehindTheFillAtItsGain) {
  const testsupport::Pcm sine = DelayLineSine();
  ASSERT_FALSE(sine.samples.empty());
  auto line = NewDelayLine();
  const auto out = RunDelayLine(line.get(), sine.samples);
  // Behind the fill of 3840 by the interpolator's 8 (a sine repeats: look near it only).
  const std::vector<int16_t> afterFill(out.begin() + 3840, out.end());
  // At 48 kHz a 1 kHz sine repeats every 48 samples, so a lag of 56 would fit as well as 8; the
  // search limit of 20 rules that out.
  int lag = 0;
  testsupport::AlignedSnrDb(sine.samples, afterFill, 20, &lag);
  EXPECT_EQ(lag, 8);
  double in = 0, got = 0, err = 0;
  // One more frame is skipped after the delay of 3848, which keeps the onset of the tone out of
  // the measurement.
  for (size_t n = 3848 + 960; n < out.size(); ++n) {
    in += double(sine.samples[n - 3848]) * sine.samples[n - 3848];
    got += double(out[n]) * out[n];
    const double e = out[n] - 0.95872 * sine.samples[n - 3848];
    err += e * e;
  }
  EXPECT_NEAR(std::sqrt(got / in), 0.959, 0.0096);
  EXPECT_GT(10 * std::log10(in / err), 40.0);
}

TEST(ReferenceDelayLine, ReadingFasterMatchesSoxSpeed) {
  const testsupport::Pcm sine = DelayLineSine();
  ASSERT_FALSE(sine.samples.empty());
  const std::string fast = testsupport::SoxConvertWav(testsupport::SoxSynthWav("3 sine 1000 vol 0.5", 48000, 1),
                                                      48000, 1, "speed 1.0001");
  testsupport::Pcm reference;
  ASSERT_TRUE(!fast.empty() && testsupport::ReadWav(fast, &reference));
  auto line = NewDelayLine();
  ReferenceDelayLine_SetRatio(line.get(), 1.0001);
  // Start where the output stands for input at 1.0001 (n - 3848): a whole-sample lag.
  line->readPos = 4808 - 1.0001 * 3848;
  auto out = RunDelayLine(line.get(), sine.samples);
  // Takes out the interpolator's gain, so that both signals have the same level.
  for (auto& s : out) s = int16_t(std::lround(s / 0.95872));
  std::vector<int16_t> ours(out.begin() + 3848 + 960, out.end() - 960);
  std::vector<int16_t> theirs(reference.samples.begin() + 960, reference.samples.end());
  int lag = 0;
  EXPECT_GE(testsupport::AlignedSnrDb(theirs, ours, 20, &lag), 30.0);
  EXPECT_EQ(lag, 0);
}

}  // namespace
