// The capture thread's hand-over to the processor: a virtual camera at 60 frames per
// second through the capture source, while the processor thread reopens the encoder and
// draws a slow preview. Real time: the camera paces itself on the process clock.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "Sonvix/WVideo/CamCaptureSource/CVideoDevSourceMac.h"
#include "Sonvix/WVideo/CamCaptureSource/DisableVideoCaptureMac.h"
#include "platform/camera/VirtualCameras.h"
#include "tests/videoproc/ProcessorKit.h"

namespace proctest {
namespace {

using Clock = std::chrono::steady_clock;

// Passes each picture on to the processor, timing the call on the capture thread.
class TimedHandOver final : public CVideoDataCallbackDev {
 public:
  static constexpr int kWarmUp = 30;
  explicit TimedHandOver(WVideo::CVideoProcessor* processor) : m_processor(processor) {}
  HRESULT OnVideoSample(VideoSampleInfo* sample) override {
    const Clock::time_point start = Clock::now();
    const HRESULT result = m_processor->OnVideoSample(sample);
    // The first pictures grow the pool's buffers to the picture size: warm-up.
    if (m_calls.load() < kWarmUp) {
      ++m_calls;
      return result;
    }
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    int64_t seen = m_longestUs.load();
    while (us > seen && !m_longestUs.compare_exchange_weak(seen, us)) {
    }
    ++m_calls;
    if (us >= 2000) ++m_slow;
    return result;
  }
  HRESULT OnEncodedSample(VideoSampleInfo*, void*) override { return 0; }
  int64_t LongestUs() const { return m_longestUs.load(); }
  int Calls() const { return m_calls.load(); }
  int Slow() const { return m_slow.load(); }

 private:
  WVideo::CVideoProcessor* const m_processor;
  std::atomic<int64_t> m_longestUs{0};
  std::atomic<int> m_calls{0};
  std::atomic<int> m_slow{0};
};

// Timed inside the hand-over call on an ordinary thread: a wait on the processor lasts as
// long as a slow preview (150 ms) or a reopen, while the loaded machine's scheduler only
// now and then takes a few milliseconds from a call.
void ExpectNoWaits(const TimedHandOver& handOver) {
  EXPECT_LT(handOver.LongestUs(), 50000) << "the capture thread waited on the processor";
  EXPECT_LE(handOver.Slow() * 100, handOver.Calls()) << "more than 1% of the hand-overs took 2 ms or longer";
}

// The preview draw: every tenth picture takes 150 ms, longer than the pool's three
// pictures last at 60 frames per second.
std::atomic<int> g_previewed{0};
void SlowPreview(void*, VideoSampleInfo*) {
  if (g_previewed++ % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

TEST(CaptureHandOver, EncoderReopensAndASlowPreviewNeverHoldUpTheCamera) {
  testsupport::TakeCallbackLog();
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  platform::camera::VirtualCameras cameras;
  platform::camera::SetCameraBackend(&cameras);
  cameras.Add({"usb-front", "Front", "Front camera"}, {{320, 320, 1, 240, 240, 1}});
  g_previewed = 0;
  {
    RecordingSink sink;
    WVideo::CVideoProcessor processor(7, &sink);
    ASSERT_TRUE(processor.StartProcessor());
    TimedHandOver handOver(&processor);
    av_device::CVideoDevSourceMac source(0, L"Front", L"usb-front");
    source.SetDataSink(&handOver);
    VideoCaptureInfo request = Request(WVideo::FOURCC_BGRA, 320, 240, 60, 900000);
    ASSERT_EQ(source.StartCapture(&request.param, 1), 0);
    // The processor takes the source's own description, as the device hands it over.
    VideoCaptureInfo described{};
    ASSERT_EQ(source.GetCaptureInfo(&described), 0);
    request.header = described.header;
    processor.SetFrameCallback(&SlowPreview, &processor);
    ASSERT_TRUE(processor.SetParam(request));
    processor.SetSvcMode(false);
    processor.EnableEncode(true);

    std::atomic<bool> done{false};
    std::thread camera([&] {
      std::vector<uint8_t> frame(320 * 240 * 4);
      const Clock::time_point start = Clock::now();
      for (int i = 0; !done.load(); ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * i));
        std::fill(frame.begin(), frame.begin() + 320 * 4, uint8_t(i));
        cameras.Push("usb-front", frame.data(), 320, 240, 320 * 4);
      }
    });
    // Twenty reopens: the network rate swings between two plans, 120 ms apart.
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
      processor.SetV0NetBitRate(i % 2 ? 900000 : 250000);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    done = true;
    camera.join();
    source.StopCapture();
    // Whatever was handed over is processed before the count is read.
    for (int i = 0; i < 200 && processor.GetQueuedFrames() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    processor.StopProcessor();

    EXPECT_GE(sink.Params().size(), 20u) << "the encoder was not reopened twenty times";
    EXPECT_GT(handOver.Calls(), 100);
    ExpectNoWaits(handOver);
    const uint32_t dropped = processor.GetDroppedFrames();
    std::printf("offered %d (%d over 2 ms), handed over %u, dropped %u, longest hand-over %lld us\n",
                handOver.Calls(), handOver.Slow(), processor.GetHandedOverFrames(), dropped,
                static_cast<long long>(handOver.LongestUs()));
    EXPECT_GT(dropped, 0u);
    // Every picture handed over was either processed (and previewed) or dropped and counted.
    EXPECT_EQ(processor.GetHandedOverFrames(), uint32_t(g_previewed.load()) + dropped);
    // Drops are logged once per run, not once each.
    EXPECT_LT(testsupport::CountCallbackLog("GetFreeBuffer Fail"), size_t(dropped));
  }
  platform::camera::SetCameraBackend(nullptr);
}

// The placeholder source's timer thread hands its still picture over the same way.
TEST(CaptureHandOver, ThePlaceholderNeverWaitsOnASlowPreview) {
  testsupport::TakeCallbackLog();
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  g_previewed = 0;
  RecordingSink sink;
  WVideo::CVideoProcessor processor(8, &sink);
  ASSERT_TRUE(processor.StartProcessor());
  TimedHandOver handOver(&processor);
  auto* source = new WVideo::CDisableVideoCaptureMac;
  source->SetImagePath("");
  source->SetDataSink(&handOver);
  VideoCaptureInfo request = Request(WVideo::FOURCC_I420, 640, 480, 60, 900000);
  ASSERT_EQ(source->StartCapture(&request.param, 1), 0);
  VideoCaptureInfo described{};
  ASSERT_EQ(source->GetCaptureInfo(&described), 0);
  request.header = described.header;
  processor.SetFrameCallback(&SlowPreview, &processor);
  ASSERT_TRUE(processor.SetParam(request));
  processor.SetSvcMode(false);
  processor.EnableEncode(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  source->StopCapture();
  source->Destroy();
  processor.StopProcessor();
  EXPECT_GT(handOver.Calls(), 40);
  ExpectNoWaits(handOver);
  std::printf("offered %d (%d over 2 ms), dropped %u, longest hand-over %lld us\n", handOver.Calls(),
              handOver.Slow(), processor.GetDroppedFrames(), static_cast<long long>(handOver.LongestUs()));
  EXPECT_GT(processor.GetDroppedFrames(), 0u);
}

}  // namespace
}  // namespace proctest
