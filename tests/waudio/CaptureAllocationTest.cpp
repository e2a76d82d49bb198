// The capture thread makes no allocation once warm: 50 frames through the default echo
// processor, then 1,000 more that allocate nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "Sonvix/waudio/webrtc/WebRTCAECProcessor.h"
#include "Sonvix/waudio/webrtc/WebRtcAudioProcess.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "tests/support/AllocationCounter.h"

namespace {

TEST(CaptureAllocation, EchoProcessorFramesAllocateNothingOnceWarm) {
  waudio::CWebRTCAECProcessor processor;
  WAVEFORMATEX nearFormat, farFormat, outFormat;
  audio_filter::MakePcmFormat(&nearFormat, 48000, 1);
  farFormat = outFormat = nearFormat;
  ASSERT_TRUE(processor.Init(&nearFormat, &farFormat, &outFormat));
  processor.SetAEC(1);
  processor.SetAGC(1);
  processor.SetANS(1);
  processor.SetVAD(1);
  const uint32_t samples = processor.GetFrameSamples();
  ASSERT_GT(samples, 0u);
  std::vector<int16_t> near(samples), far(samples), out(samples);
  auto frame = [&](int i) {
    for (uint32_t k = 0; k < samples; ++k) {
      far[k] = int16_t(((k + uint32_t(i) * samples) % 96) < 48 ? 6000 : -6000);
      near[k] = int16_t(far[k] / 4 + int16_t((k * 7919u) % 200) - 100);
    }
    processor.PutPlayData(far.data(), samples);
    processor.ProcessCaptureData(near.data(), samples, out.data(), nullptr);
  };
  for (int i = 0; i < 50; ++i) frame(i);
  testsupport::AllocationCount count;
  for (int i = 50; i < 1050; ++i) frame(i);
  EXPECT_EQ(count.Made(), 0u);
}

// The delay detector's worker switches delay-agnostic mode while capture runs: while the
// new options are being made, a capture frame still goes through.
TEST(CaptureWhileReconfiguring, AFrameGoesThroughWhileTheNewOptionsAreMade) {
  struct Scene {
    waudio::CWebRTCAECProcessor processor;
    std::vector<int16_t> near, far, out;
    int made = 0;
    bool frameWentThrough = false;
    std::future<void> capture;  // outlives the hook: a frame stuck behind the lock ends after it
  } scene;
  WAVEFORMATEX nearFormat, farFormat, outFormat;
  audio_filter::MakePcmFormat(&nearFormat, 48000, 1);
  farFormat = outFormat = nearFormat;
  ASSERT_TRUE(scene.processor.Init(&nearFormat, &farFormat, &outFormat));
  scene.processor.SetAEC(1);
  const uint32_t samples = scene.processor.GetFrameSamples();
  scene.near.assign(samples, 100);
  scene.far.assign(samples, 200);
  scene.out.assign(samples, 0);

  jw_webrtc::SetExtraOptionsMadeHookForTest(
      [](void* context) {
        auto& s = *static_cast<Scene*>(context);
        ++s.made;
        s.capture = std::async(std::launch::async, [&s] {
          s.processor.ProcessCaptureData(s.near.data(), uint32_t(s.near.size()), s.out.data(), nullptr);
        });
        s.frameWentThrough = s.capture.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
      },
      &scene);
  scene.processor.EnableDelayAgnostic(false);
  jw_webrtc::SetExtraOptionsMadeHookForTest(nullptr, nullptr);
  scene.capture.wait();
  EXPECT_EQ(scene.made, 1);
  EXPECT_TRUE(scene.frameWentThrough) << "the capture frame waited for the options being made";
}

}  // namespace
