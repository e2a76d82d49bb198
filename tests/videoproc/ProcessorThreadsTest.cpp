// One thread feeds pictures, a second changes the parameters and a third stops the
// processor, on the real clock: run under ThreadSanitizer for races.
#include <atomic>

#include "tests/videoproc/ProcessorKit.h"

namespace proctest {
namespace {

using WVideo::CVideoProcessor;
using WVideo::FOURCC_BGRA;


void AnswerSmallRequest(void*, const BITMAPINFOHEADER*, const Video_Encoder_Param*, VideoCaptureInfo* out) {
  *out = Request(FOURCC_BGRA, kW, kH, 30, 400000);
}
void OnPicture(void* user, VideoSampleInfo*) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }

TEST(ProcessorThreads, FeedChangeAndStopFromThreeThreads) {
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  RecordingSink sink;
  std::atomic<int> previews{0};
  {
    CVideoProcessor processor(3, &sink);
    processor.SetParamRequestCallback(AnswerSmallRequest, &processor);
    processor.SetFrameCallback(OnPicture, &previews);
    ASSERT_TRUE(processor.StartProcessor());
    processor.EnableEncode(true);
    processor.StartStatistic();
    std::atomic<bool> stopped{false};
    std::atomic<int> fed{0};

    std::thread feeder([&] {
      Bytes picture(size_t(kW) * kH * 4, 0x40);
      while (!stopped.load()) {
        VideoSampleInfo sample{};
        sample.width = kW;
        sample.height = kH;
        sample.dataType = FOURCC_BGRA;
        sample.data = picture.data();
        // Now and then a sample of the wrong size, which asks the source again.
        sample.length = fed.load() % 50 == 7 ? uint32_t(picture.size() - 4) : uint32_t(picture.size());
        processor.OnVideoSample(&sample);
        processor.OnEncodedSample(&sample, nullptr);
        fed.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::thread changer([&] {
      WVideo::VideoWndList windows{};
      for (int i = 0; !stopped.load(); ++i) {
        const VideoWndInfo one[] = {{uint16_t(i % 2 ? 320 : 160), uint16_t(i % 2 ? 180 : 90), i}};
        CVideoProcessor::InitWndList(&windows, one, 1);
        switch (i % 6) {
          case 0: processor.SetSvcMode(i % 12 == 0); break;
          case 1: processor.SetV0NetBitRate(i % 4 ? 300000 : 900000); break;
          case 2: processor.SetV1NetBitrate(uint32_t(200 + i % 900), 1); break;
          case 3: processor.AdjustSpatialLayer(); break;
          case 4: processor.AdjustVideoParamByWndSize(windows); break;
          default: processor.SetParam(Request(FOURCC_BGRA, kW, kH, i % 2 ? 15 : 30, 500000)); break;
        }
        int32_t v[7];
        processor.GetStatistic(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        processor.GetStatistic2(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
        processor.ForceKeyFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    });
    std::thread stopper([&] {
      // Bounded: stop after enough samples or three seconds, whichever comes first.
      for (int i = 0; i < 300 && fed.load() < 150; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      processor.StopProcessor();
      stopped.store(true);
    });
    stopper.join();
    feeder.join();
    changer.join();
    EXPECT_GT(fed.load(), 0);
  }
  WVideo_Release();
}

}  // namespace
}  // namespace proctest
