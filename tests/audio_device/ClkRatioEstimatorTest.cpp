/*
 * Feeds a clock ratio estimator from virtual devices whose rates are set slightly off 48 kHz, and
 * checks its result against the quotient of speaker rate over microphone rate. Time moves only
 * when a test advances the backend, so measurements depend on the number of steps and not on real
 * time. Each side has to be updated repeatedly while the clock advances before its rate is known;
 * estimates made earlier fall back to 1.0 for the missing rate. The last test runs the updates and
 * the estimates on separate threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "media_processor/algorithm/audio/aec/common/CAEC.h"
#include "media_processor/audio_device/ClkRatioEstimator.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/TempDir.h"

namespace {

using platform::audio::Transport;
using platform::audio::VirtualBackend;
using platform::audio::VirtualDeviceSpec;

// Nanoseconds in a millisecond, the unit Advance is given here: 20 * kMs is one 20 ms frame.
constexpr uint64_t kMs = 1'000'000;

// A microphone at 47990 Hz and a speaker at 48010 Hz on the virtual clock.
class ClkRatioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::audio::SetAudioBackend(m_backend);
    VirtualDeviceSpec mic{"uid:mic", "Mic", Transport::Usb, 1, 0};
    // Turns a rate into its offset from 48000 Hz in parts per million: 47990 Hz is about -208.3
    // ppm, and the speaker's 48010 Hz about +208.3 ppm.
    mic.ratePpm = (47990.0 / 48000.0 - 1) * 1e6;
    VirtualDeviceSpec spk{"uid:spk", "Spk", Transport::Usb, 0, 1};
    spk.ratePpm = (48010.0 / 48000.0 - 1) * 1e6;
    m_mic = m_backend->AddDevice(mic);
    m_spk = m_backend->AddDevice(spk);
    ClkRatioEstimator_Init(&m_estimator);
  }
  void TearDown() override {
    ClkRatioEstimator_Free(&m_estimator);
    platform::audio::SetAudioBackend(nullptr);
  }

  // Both estimators updated and one estimate made per 20 ms frame.
  float RunFrames(int frames) {
    float estimate = 0;
    for (int i = 0; i < frames; ++i) {
      ClkRatioEstimator_UpdateMic(&m_estimator, m_mic);
      ClkRatioEstimator_UpdateSpk(&m_estimator, m_spk);
      estimate = ClkRatioEstimator_Estimate(&m_estimator, nullptr);
      // The clock moves after the estimate, so the first frame is measured at time 0 and the
      // returned estimate belongs to the time before the last advance.
      m_backend->Advance(20 * kMs);
    }
    return estimate;
  }

  std::shared_ptr<VirtualBackend> m_backend = std::make_shared<VirtualBackend>();
  uint32_t m_mic = 0;
  uint32_t m_spk = 0;
  ClkRatioEstimator m_estimator{};
};

TEST_F(ClkRatioTest, QuotientOfTheTwoDeviceRates) {
  EXPECT_FLOAT_EQ(ClkRatioEstimator_Estimate(&m_estimator, nullptr), 1.0f);  // nothing measured
  float estimate = RunFrames(600);
  EXPECT_NEAR(estimate, 48010.0 / 47990.0, 2e-6);
  EXPECT_NEAR(ClkRatioEstimator_GetRatio(&m_estimator), 1.000417, 2e-6);
  double mic = 0;
  SRE_GetRate(m_estimator.mic, &mic);
  EXPECT_NEAR(mic, 47990.0, 0.01);
  // Without an echo canceller the reported scale is 1.0.
  EXPECT_FLOAT_EQ(ClkRatioEstimator_GetScale(&m_estimator), 1.0f);
}

// With an echo canceller, the scale it reports is the one its core holds.
TEST_F(ClkRatioTest, ScaleComesFromARealEchoCanceller) {
  testsupport::TempDir dir;
  CAEC aec(dir.path() + "/");
  ASSERT_TRUE(aec.ok());
  // The first field is the converge count read back at the end, the second the scale; neither may
  // be changed by the estimates in between.
  const AecStats set{30, 1.0005, 0, 0};
  ASSERT_EQ(aec.SetStats(&set), 1);
  for (int i = 0; i < 50; ++i) ClkRatioEstimator_Estimate(&m_estimator, &aec);
  EXPECT_NEAR(ClkRatioEstimator_GetScale(&m_estimator), 1.0005, 1e-6);
  AecStats read{0, 0, 0, 0};
  AecGetStats(&aec, &read);
  EXPECT_EQ(read.convergeCount, 30);
}

TEST_F(ClkRatioTest, FirstRateAfterTwoIntervalsOfJustOverATenthOfASecond) {
  SRE sre;
  SRE_Init(&sre, platform::audio::Direction::Input);
  uint64_t measuredAtMs = 0;
  for (uint64_t t = 0; t <= 400 && measuredAtMs == 0; t += 20) {
    SRE_Update(&sre, m_mic);
    double rate = -1;
    SRE_GetRate(&sre, &rate);
    // A rate of -1 means that nothing has been measured yet.
    if (rate != -1) measuredAtMs = t;
    m_backend->Advance(20 * kMs);
  }
  // Updates come every 20 ms, so the first interval longer than 100 ms closes at 120 ms and the
  // second at 240 ms.
  EXPECT_EQ(measuredAtMs, 240u);
}

TEST_F(ClkRatioTest, SmoothedRatioIsUsedOnlyWhenSettledNearOne) {
  RunFrames(30);  // both rates measured
  struct Case {
    int frames;
    float smoothed;
    bool usesSmoothed;
  } cases[] = {
      {600, 1.02f, false},
      {600, 0.98f, false},
      {600, 1.01f, true},
      {100, 1.01f, false},
  };
  for (const Case& c : cases) {
    // The smoothing state is set by hand, which saves running hundreds of frames for each case. A
    // ratio 0.02 away from one is refused even after 600 frames, and 1.01 is refused after only
    // 100.
    m_estimator.frames = c.frames;
    m_estimator.ratio = c.smoothed;
    float estimate = ClkRatioEstimator_Estimate(&m_estimator, nullptr);
    if (c.usesSmoothed) {
      EXPECT_NEAR(estimate, ClkRatioEstimator_GetRatio(&m_estimator), 1e-7) << c.smoothed;
      // The measured quotient is about 1.0004, so a value above 1.005 can only have come from the
      // smoothed ratio.
      EXPECT_GT(estimate, 1.005f);
    } else {
      EXPECT_NEAR(estimate, 48010.0 / 47990.0, 2e-6) << c.smoothed << " after " << c.frames;
    }
  }
}

TEST_F(ClkRatioTest, DeviceWithoutTimeIsNotMeasured) {
  for (int i = 0; i < 20; ++i) {
    // No device has this id. The loop covers two seconds, far beyond the 240 ms a real device
    // needs for its first rate.
    ClkRatioEstimator_UpdateMic(&m_estimator, 4242);
    m_backend->Advance(100 * kMs);
  }
  double rate = -1;
  SRE_GetRate(m_estimator.mic, &rate);
  EXPECT_EQ(rate, -1);
}

// The speaker rate is written on the render thread while the capture queue reads it,
// with nothing else ordering the two.
TEST(ClkRatioThreads, RenderThreadUpdatesWhileCaptureEstimates) {
  auto backend = std::make_shared<VirtualBackend>();
  platform::audio::SetAudioBackend(backend);
  VirtualDeviceSpec spk{"uid:spk", "Spk", Transport::Usb, 0, 1};
  // 100 ppm fast makes 48000 * 1.0001 = 48004.8 Hz, the value expected at the end.
  spk.ratePpm = 100;
  uint32_t speaker = backend->AddDevice(spk);
  ClkRatioEstimator estimator{};
  ClkRatioEstimator_Init(&estimator);
  std::atomic<bool> done{false};
  std::thread render([&] {
    for (int i = 0; i < 400; ++i) {
      ClkRatioEstimator_UpdateSpk(&estimator, speaker);
      backend->Advance(20 * kMs);
    }
    // Relaxed on purpose: a release store paired with an acquire load would order the two threads
    // and weaken the test of the estimator's own synchronisation.
    done.store(true, std::memory_order_relaxed);
  });
  int estimates = 0;
  // The second condition guarantees at least one estimate even if the render thread finishes
  // first.
  while (!done.load(std::memory_order_relaxed) || estimates == 0) {
    ClkRatioEstimator_Estimate(&estimator, nullptr);
    ++estimates;
  }
  // The thread uses the estimator and the backend, so it must have ended before the final estimate
  // and the free.
  render.join();
  // No microphone rate measured: the quotient is the speaker's rate over 1.0.
  EXPECT_NEAR(ClkRatioEstimator_Estimate(&estimator, nullptr), 48004.8, 0.01);
  ClkRatioEstimator_Free(&estimator);
  platform::audio::SetAudioBackend(nullptr);
}

}  // namespace
