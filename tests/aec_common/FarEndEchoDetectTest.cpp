// Far-end echo detection on frames of noise whose loudness jumps from frame to frame (the
// onsets it follows), and the ExtraEchoDetect record's queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/ExtraEchoDetect.h"
#include "media_processor/algorithm/audio/aec/common/FarEndEchoDetect.h"

namespace {

using Frame = std::vector<int16_t>;

// Frames of white noise at a random loudness each, from a fixed seed.
std::vector<Frame> BurstFrames(int count, double sigma, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> loudness(0.05, 1.0);
  std::vector<Frame> frames(static_cast<size_t>(count), Frame(FAR_END_ECHO_FRAME));
  for (Frame& frame : frames) {
    const double gain = sigma * loudness(random);
    for (int16_t& sample : frame) sample = int16_t(std::lround(std::clamp(gain * normal(random), -32767.0, 32767.0)));
  }
  return frames;
}

Frame Scaled(const Frame& frame, double factor) {
  Frame out(frame.size());
  for (size_t n = 0; n < frame.size(); ++n) out[n] = int16_t(std::lround(frame[n] * factor));
  return out;
}

std::unique_ptr<FarEndEchoDetectState> NewState(int rate = 48000) {
  auto state = std::make_unique<FarEndEchoDetectState>();
  FarEndEchoDetect_Init(rate, state.get());
  return state;
}

TEST(FarEndEchoDetect, WindowIsTheBellItsFoldingExpects) {
  const float* h = FarEndEchoWindow();
  const struct {
    int n;
    float value;
  } points[] = {{0, 0.0f},        {1, 0.000015f},   {2, 0.000062f},   {10, 0.001558f},  {60, 0.066764f},
                {120, 0.341641f}, {200, 0.895127f}, {239, 0.999982f}, {240, 0.999982f}, {300, 0.769331f},
                {360, 0.335097f}, {400, 0.126806f}, {479, 0.0f},      {30, 0.014693f},  {450, 0.013685f}};
  for (const auto& p : points) EXPECT_NEAR(h[p.n], p.value, 1e-6) << p.n;
}

// The same signal on both sides: lag 0, aligned once the microphone's 1200 Hz band
// carries 20000 or more; quieter, never.
TEST(FarEndEchoDetect, IdenticalSignalsAlignAtLagZeroOnceLoudEnough) {
  const std::vector<Frame> quiet = BurstFrames(80, 3.0, 1);
  const std::vector<Frame> loud = BurstFrames(80, 3000.0, 2);
  auto state = NewState();
  for (const Frame& frame : quiet)
    ASSERT_EQ(FarEndEchoDetect(frame.data(), frame.data(), 2, state.get()), 0) << "band 2 below 20000";
  EXPECT_EQ(state->delay, 0.0f);
  int alignedFrames = 0;
  for (size_t t = 0; t < loud.size(); ++t) {
    const int result = FarEndEchoDetect(loud[t].data(), loud[t].data(), 2, state.get());
    if (t >= 40) alignedFrames += result & 1;
  }
  EXPECT_EQ(alignedFrames, 40);
  EXPECT_EQ(state->delay, 0.0f);
}

TEST(FarEndEchoDetect, SilentMicrophoneIsNeverAlignedWhateverTheCorrelation) {
  const std::vector<Frame> far = BurstFrames(200, 3000.0, 3);
  auto state = NewState();
  for (const Frame& frame : far) {
    const Frame mic = Scaled(frame, 1.0 / 1000.0);  // the same onsets, far too quiet
    ASSERT_EQ(FarEndEchoDetect(frame.data(), mic.data(), 2, state.get()), 0);
  }
  EXPECT_EQ(state->delay, 0.0f) << "the lag is still found";
}

// The microphone hears the reference n frames late: n becomes the delay once two frames
// in a row agree on it, for lags below 75 only.
TEST(FarEndEchoDetect, ReferenceLeadingByFramesGivesThatDelay) {
  const std::vector<Frame> far = BurstFrames(260, 3000.0, 4);
  const Frame silence(size_t(FAR_END_ECHO_FRAME), 0);
  const struct {
    int lead;
    float delay;
  } cases[] = {{3, 3.0f}, {17, 17.0f}, {60, 60.0f}, {74, 74.0f}, {90, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lead);
    auto state = NewState();
    int alignedFrames = 0;
    for (int t = 0; t < int(far.size()); ++t) {
      const Frame mic = t >= c.lead ? Scaled(far[size_t(t - c.lead)], 0.5) : silence;
      const float before = state->delay, previousLag = state->lastMeanLag;
      alignedFrames += FarEndEchoDetect(far[size_t(t)].data(), mic.data(), 2, state.get()) & 1;
      // A new delay needs the frame before to have agreed on nearly the same lag.
      if (state->delay != before) {
        EXPECT_LT(std::fabs(previousLag - state->delay), 2.0f) << "frame " << t;
      }
    }
    EXPECT_EQ(state->delay, c.delay);
    if (c.lead < 75) {
      EXPECT_GT(alignedFrames, 20);
    }
  }
}

TEST(FarEndEchoDetect, OtherRatesAreBroughtTo48k) {
  Frame ramp(640);
  for (int n = 0; n < 640; ++n) ramp[size_t(n)] = int16_t(3 * n - 900);
  const struct {
    int rate;
    int32_t supported;
  } rates[] = {{48000, 1}, {32000, 1}, {16000, 1}, {44100, 0}, {8000, 0}};
  for (const auto& r : rates) {
    auto state = NewState(r.rate);
    EXPECT_EQ(FarEndEchoDetect_Init(r.rate, state.get()), r.supported) << r.rate;
  }

  auto at32 = NewState(32000);
  FarEndEchoDetect(ramp.data(), ramp.data(), 2, at32.get());
  for (int i = 0; i < 320; ++i) {
    const float a = ramp[size_t(2 * i)], b = ramp[size_t(2 * i + 1)];
    const float next = i < 319 ? ramp[size_t(2 * i + 2)] : ramp[639];
    ASSERT_EQ(at32->refFrame[3 * i], a) << i;
    ASSERT_FLOAT_EQ(at32->refFrame[3 * i + 1], 0.67f * b + 0.33f * a) << i;
    ASSERT_FLOAT_EQ(at32->micFrame[3 * i + 2], 0.67f * b + 0.33f * next) << i;
  }

  auto at16 = NewState(16000);
  FarEndEchoDetect(ramp.data(), ramp.data(), 2, at16.get());
  for (int n = 0; n < 960; ++n) ASSERT_EQ(at16->refFrame[n], ramp[size_t(n / 3)]) << n;

  auto unsupported = NewState(44100);
  Frame loud(960, 1000);
  FarEndEchoDetect(loud.data(), loud.data(), 2, unsupported.get());
  for (int n = 0; n < 960; ++n) ASSERT_EQ(unsupported->refFrame[n], 0.0f) << "left as it was";
}

// Queued frames whose buffers come from malloc, as the capture engine's would.
void Queue(ExtraEchoDetect* detector, int frames, int counted) {
  for (int i = 0; i < frames; ++i) {
    ListNode* node = List_NewNode(std::malloc(FAR_END_ECHO_FRAME * sizeof(int16_t)));
    ASSERT_NE(node, nullptr);
    detector->frames->AddTail(detector->frames, node);
  }
  detector->frameCount = counted;
}

TEST(ExtraEchoDetect, StartsFreshAndFreesEveryQueuedBuffer) {
  ExtraEchoDetect* detector = ExtraEchoDetect_Create();
  ASSERT_NE(detector, nullptr);
  EXPECT_EQ(detector->frameCount, 0);
  EXPECT_EQ(detector->gain.gain, 1.0f);
  EXPECT_EQ(detector->gain.sampleRate, 48000);
  EXPECT_EQ(detector->detect.sampleRate, 48000);
  EXPECT_EQ(detector->detect.micMin[7], 1e8f);
  Queue(detector, 3, 3);
  EXPECT_EQ(ExtraEchoDetect_Destroy(detector), 3);

  // A count above what the list holds: the missing one is logged, the rest freed.
  detector = ExtraEchoDetect_Create();
  Queue(detector, 2, 3);
  EXPECT_EQ(ExtraEchoDetect_Destroy(detector), 2);
}

}  // namespace
