// The device's encoded-frame fan-out reached by several encoder core threads at once, as
// a multi-core encoder delivers its layers: every sink still sees one call at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/VideoDevice.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"

namespace {

// Counts its calls and the calls that came while another was still inside.
class OverlapSink final : public IVideoEncDataSink {
 public:
  void OnVideoEncFrame(const VideoEncodedFrame*) override {
    if (m_inside.fetch_add(1) != 0) m_overlaps.fetch_add(1);
    // Stay inside a while, as a sender copying the layers would.
    for (int i = 0; i < 20; ++i) std::this_thread::yield();
    m_inside.fetch_sub(1);
    m_calls.fetch_add(1);
  }
  void OnEncBitrateRange(uint32_t, uint32_t, uint32_t) override {}
  void OnEncParamChanged(const VideoEncLayerParam*, int32_t) override {}

  std::atomic<int> m_inside{0}, m_overlaps{0}, m_calls{0};
};

class VideoDeviceFanOut : public avdevicetest::DeviceFixture {
 protected:
  VideoDeviceFanOut() : DeviceFixture({"cam0"}) {}
};

TEST_F(VideoDeviceFanOut, CoreThreadsReachEachSinkOneCallAtATime) {
  OverlapSink first, second;
  ASSERT_EQ(m_source->AddEncDataSink(&first, 0, 1), S_OK);
  ASSERT_EQ(m_source->AddEncDataSink(&second, 0, 1), S_OK);
  // The processor's own output stays out of the count: no picture is pushed to the camera.
  IVideoEncDataSink* fanOut = static_cast<av_device::CVideoDevice*>(m_device);
  constexpr int kThreads = 4, kFrames = 300;
  std::latch ready(kThreads);
  std::vector<std::thread> cores;
  for (int core = 0; core < kThreads; ++core) {
    cores.emplace_back([&, core] {
      VideoEncodedFrame frame{};
      frame.layerCount = 1;
      frame.layers[0].spatialId = uint8_t(core);
      ready.arrive_and_wait();
      for (int i = 0; i < kFrames; ++i) fanOut->OnVideoEncFrame(&frame);
    });
  }
  for (std::thread& core : cores) core.join();
  for (OverlapSink* sink : {&first, &second}) {
    EXPECT_EQ(sink->m_calls.load(), kThreads * kFrames);
    EXPECT_EQ(sink->m_overlaps.load(), 0);
  }
  EXPECT_EQ(m_source->RemoveEncDataSink(&first), S_OK);
  EXPECT_EQ(m_source->RemoveEncDataSink(&second), S_OK);
}

}  // namespace
