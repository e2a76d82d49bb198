// The render thread makes no allocation once warm: 50 calls, then 1,000 more that
// allocate nothing, for the playout channel's render callback (with the speaker's
// clock-ratio update beside it, as the render thread runs it) and for the limiter.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "media_processor/audio_device/AudioLimiter.h"
#include "media_processor/audio_device/AudioUnitSinkChan.h"
#include "media_processor/audio_device/ClkRatioEstimator.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/AllocationCounter.h"

namespace {

constexpr int kWarmUp = 50;
constexpr int kCalls = 1000;

// A tone, as a mixing group would hand over.
class SquareWaveDelegate : public AudioUnitInputChanDelegate {
 public:
  void getAudioData(void* buffer, unsigned length, unsigned /*rate*/) override {
    auto* samples = static_cast<int16_t*>(buffer);
    for (unsigned i = 0; i < length / 2; ++i) samples[i] = int16_t((m_phase++ % 96) < 48 ? 8000 : -8000);
  }

 private:
  unsigned m_phase = 0;
};

TEST(RenderAllocation, RenderCallbackAndSpeakerClockUpdateAllocateNothingOnceWarm) {
  auto backend = std::make_shared<platform::audio::VirtualBackend>();
  platform::audio::SetAudioBackend(backend);
  const uint32_t speaker = backend->AddDevice({"uid:spk", "Spk", platform::audio::Transport::Usb, 0, 1});
  auto delegate = std::make_shared<SquareWaveDelegate>();
  AudioUnitSinkChan chan;
  chan.setInputDelegate(delegate);
  ClkRatioEstimator estimator{};
  ClkRatioEstimator_Init(&estimator);
  std::vector<int16_t> period(AudioUnitSinkChan::kFramesPerPeriod);
  auto render = [&] {
    chan.Render(period.data(), int(period.size()));
    ClkRatioEstimator_UpdateSpk(&estimator, speaker);
    backend->Advance(10'666'667);
  };
  for (int i = 0; i < kWarmUp; ++i) render();
  testsupport::AllocationCount count;
  for (int i = 0; i < kCalls; ++i) render();
  EXPECT_EQ(count.Made(), 0u);
  EXPECT_NE(period[1], 0) << "the delegate was asked";
  ClkRatioEstimator_Free(&estimator);
  platform::audio::SetAudioBackend(nullptr);
}

TEST(RenderAllocation, LimiterAllocatesNothingOnceWarm) {
  AudioLimiter limiter;
  AudioLimiter_Init(&limiter);
  std::vector<int16_t> chunk(960);
  int talk = 0;
  auto step = [&](int i) {
    for (size_t k = 0; k < chunk.size(); ++k) chunk[k] = int16_t(k % 2 ? -32768 : 32767);
    // Double talk comes and goes, so both thresholds are used.
    if (i % 40 == 0) talk = !talk;
    AudioLimiter_UpdateTalkState(&limiter, talk != 0);
    AudioLimiter_Process(&limiter, chunk.data(), int(chunk.size() * 2));
  };
  for (int i = 0; i < kWarmUp; ++i) step(i);
  testsupport::AllocationCount count;
  for (int i = 0; i < kCalls; ++i) step(kWarmUp + i);
  EXPECT_EQ(count.Made(), 0u);
  AudioLimiter_Free(&limiter);
}

}  // namespace
