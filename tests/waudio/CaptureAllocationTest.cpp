// The capture thread makes no allocation once warm: 50 frames through the default echo
// processor, then 1,000 more that allocate nothing.
#include <gtest/gtest.h>

#include <vector>

#include "Sonvix/waudio/webrtc/WebRTCAECProcessor.h"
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

}  // namespace
