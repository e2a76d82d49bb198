// The noise suppressor: sample conversion, one state per owner, the pitch per
// 960-sample frame, and no allocation per frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/RnnDenoise.h"
#include "media_processor/algorithm/audio/aec/common/RnnSuppress.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/AudioFixtures.h"

namespace {

// Drives the suppressor through its 16-bit and its float entry points and holds samples and pitch
// against references run separately. A state is created, fed frames in order, asked for its pitch
// and then destroyed. RnnDenoiseFrame takes 960 samples at a time and RnnDenoise half of that, so
// two float calls complete one pitch frame. Results depend on what a state was fed before, so both
// sides of a comparison get the same signal from its start, made from fixed seeds.
TEST(RnnDenoise, FloatsSaturateAndTruncateTowardsZero) {
  struct Case {
    float in;
    int16_t out;
  };
  // Values past either end clamp instead of wrapping, and the fraction is dropped, not rounded:
  // 1.9 gives 1 and -1.9 gives -1. NaN has no integer value, so it needs its own answer, 0.
  const Case cases[] = {{40000.0f, 32767},  {-40000.0f, -32768}, {32767.9f, 32767}, {-32768.5f, -32768},
                        {1.9f, 1},          {-1.9f, -1},         {0.0f, 0},         {-32767.9f, -32767},
                        {std::numeric_limits<float>::infinity(), 32767},
                        {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(RnnDenoise_ToPcm(c.in), c.out) << c.in;
}

// A noisy tone of a few seconds, from a seed.
std::vector<int16_t> NoisyTone(double hz, uint32_t seed) {
  const testsupport::Pcm noise = testsupport::Noise(48000, -30, 2.0, seed);
  const testsupport::Pcm tone = testsupport::Tone(48000, hz, -12, 2.0);
  std::vector<int16_t> x(noise.samples.size());
  for (size_t n = 0; n < x.size(); ++n) x[n] = int16_t(noise.samples[n] + tone.samples[n]);
  return x;
}

TEST(RnnDenoise, EachOwnerKeepsItsOwnState) {
  const std::vector<int16_t> a = NoisyTone(150.0, 1), b = NoisyTone(400.0, 2);
  const size_t frames = a.size() / RNN_PITCH_FRAME;
  // a alone.
  RnnDenoiseState* alone = RnnDenoise_Create();
  ASSERT_NE(alone, nullptr);
  // Starts as a copy of the input because the frames are processed in place. Samples after the
  // last whole frame would stay equal to a, as they would in firstOut.
  std::vector<int16_t> aloneOut(a);
  for (size_t f = 0; f < frames; ++f)
    RnnDenoiseFrame(alone, &aloneOut[f * RNN_PITCH_FRAME], 2 * RNN_PITCH_FRAME, &aloneOut[f * RNN_PITCH_FRAME]);
  // Copied out while the state still exists, since the pitch is reached through a pointer got from
  // it.
  const int alonePeriod = RnnDenoise_Pitch(alone)->period;
  RnnDenoise_Destroy(alone);
  // a and b frame by frame on two suppressors, as two echo cancellers would.
  RnnDenoiseState* first = RnnDenoise_Create();
  RnnDenoiseState* second = RnnDenoise_Create();
  ASSERT_TRUE(first != nullptr && second != nullptr);
  std::vector<int16_t> firstOut(a), secondOut(b);
  for (size_t f = 0; f < frames; ++f) {
    // This one writes to a separate buffer, while the lone run worked in place, so the equality
    // below also shows that both ways give the same samples.
    RnnDenoiseFrame(first, &a[f * RNN_PITCH_FRAME], 2 * RNN_PITCH_FRAME, &firstOut[f * RNN_PITCH_FRAME]);
    RnnDenoiseFrame(second, &secondOut[f * RNN_PITCH_FRAME], 2 * RNN_PITCH_FRAME, &secondOut[f * RNN_PITCH_FRAME]);
  }
  EXPECT_EQ(firstOut, aloneOut);
  EXPECT_EQ(RnnDenoise_Pitch(first)->period, alonePeriod);
  // The period counts samples at 48 kHz: 48000 / 150 = 320 here, and 48000 / 400 = 120 for the
  // second.
  EXPECT_NEAR(alonePeriod, 320, 1);
  EXPECT_NEAR(RnnDenoise_Pitch(second)->period, 120, 1);
  RnnDenoise_Destroy(first);
  RnnDenoise_Destroy(second);
}

TEST(RnnDenoise, PitchRunsOncePerFrameOfTwoHalves) {
  RnnDenoiseState* state = RnnDenoise_Create();
  ASSERT_NE(state, nullptr);
  // A frame of 200 Hz, then one of 400 Hz.
  const testsupport::Pcm low = testsupport::Tone(48000, 200.0, -6, 0.02);
  const testsupport::Pcm high = testsupport::Tone(48000, 400.0, -6, 0.02);
  // 48000 / 200 = 240 and 48000 / 400 = 120. Half 2 already carries the 400 Hz tone but still
  // reports 240, the result of the last complete frame.
  const int expected[4] = {0, 240, 240, 120};  // the analysis runs after halves 1 and 3 only
  std::vector<float> half(RNN_DENOISE_HALF);
  for (int h = 0; h < 4; ++h) {
    const testsupport::Pcm& tone = h < 2 ? low : high;
    // h % 2 picks the first or second half of the current tone, so half 3 reads high from sample
    // 480.
    for (int n = 0; n < RNN_DENOISE_HALF; ++n) half[size_t(n)] = tone.samples[size_t((h % 2) * RNN_DENOISE_HALF + n)];
    RnnDenoise(state, half.data());
    EXPECT_NEAR(RnnDenoise_Pitch(state)->period, expected[h], 1) << "half " << h;
  }
  RnnDenoise_Destroy(state);
}

// The pitch it reports is the suppressor's own, found once per call on the high-passed
// input, and the samples are the suppressor's alone.
TEST(RnnDenoise, ReportsTheSuppressorsOwnPitchAndOutput) {
  const std::vector<int16_t> x = NoisyTone(180.0, 4);
  RnnDenoiseState* state = RnnDenoise_Create();
  RnnState* suppressor = RnnState_Create();
  ASSERT_TRUE(state != nullptr && suppressor != nullptr);
  RnnPitchAnalysis pitch;
  RnnPitchAnalysis_Init(&pitch);
  // The filter's memory carries over from half to half; clearing it inside the loop would make the
  // reference pitch drift from the suppressor's.
  float highPass[2] = {0, 0};
  std::vector<float> half(RNN_DENOISE_HALF), alone(RNN_DENOISE_HALF), filtered(RNN_DENOISE_HALF);
  for (size_t at = 0, h = 0; at + RNN_DENOISE_HALF <= x.size(); at += RNN_DENOISE_HALF, ++h) {
    for (int n = 0; n < RNN_DENOISE_HALF; ++n) half[size_t(n)] = float(x[at + size_t(n)]);
    HighPassBiquad(filtered.data(), highPass, half.data(), RNN_DENOISE_HALF);
    RnnPitchAnalysis_Step(filtered.data(), RNN_DENOISE_HALF, &pitch);
    // Must come before RnnDenoise, which overwrites half with its output.
    rnn_suppress_frame(suppressor, alone.data(), half.data());
    RnnDenoise(state, half.data());
    ASSERT_EQ(half, alone) << "half " << h;
    // Only odd halves complete a pitch frame, so the periods and gains are compared there.
    if (h % 2 == 1) {
      ASSERT_EQ(RnnDenoise_Pitch(state)->period, pitch.period) << "half " << h;
      ASSERT_EQ(RnnDenoise_Pitch(state)->gain, pitch.gain) << "half " << h;
    }
  }
  // 48000 / 180 = 266.7, so the nearest whole period is 267.
  EXPECT_NEAR(RnnDenoise_Pitch(state)->period, 267, 1);
  RnnState_Destroy(suppressor);
  RnnDenoise_Destroy(state);
}

TEST(RnnDenoise, RefusedMemoryGivesNoSuppressor) {
  testsupport::RefuseNothrowAllocations fail;
  EXPECT_EQ(RnnDenoise_Create(), nullptr);
}

TEST(RnnDenoise, FramesAllocateNothing) {
  RnnDenoiseState* state = RnnDenoise_Create();
  ASSERT_NE(state, nullptr);
  std::vector<int16_t> x = NoisyTone(220.0, 3);
  // Counting starts after the state and the signal are built, so only allocations made by the
  // frames can show up.
  const testsupport::AllocationCount count;
  for (size_t at = 0; at + RNN_PITCH_FRAME <= x.size(); at += RNN_PITCH_FRAME)
    RnnDenoiseFrame(state, &x[at], 2 * RNN_PITCH_FRAME, &x[at]);
  EXPECT_EQ(count.Made(), 0u);
  RnnDenoise_Destroy(state);
}

}  // namespace
