// BGRA testsrc2 pictures through the processor, its node and the real encoders, checked
// with ffprobe: the single-layer plan, a network bit-rate drop, the three-layer SVC plan
// and a source that changes its size mid-stream.
#include "tests/videoproc/ProcessorKit.h"

namespace proctest {
namespace {

std::string Size(int width, int height) { return std::to_string(width) + "," + std::to_string(height); }

std::string StreamRate(const testsupport::TempDir& dir, const std::string& name) {
  return testsupport::ShellOutput("timeout 60 ffprobe -v error -select_streams v:0 -show_entries "
                                  "stream=r_frame_rate -of csv=p=0 " + (dir / name));
}

// Every size ffprobe reports is `size`, and there are frames.
void ExpectAllFramesAre(const std::vector<std::string>& sizes, const std::string& size) {
  ASSERT_FALSE(sizes.empty());
  for (const std::string& s : sizes) EXPECT_EQ(s, size);
}

class ProcessorEndToEnd : public ProcessorTest {
 protected:
  void SetUp() override {
    ProcessorTest::SetUp();
    m_pictures = TestPictures(m_dir, 1280, 720, 8);
    ASSERT_EQ(m_pictures.size(), size_t(1280 * 720 * 4 * 8));
    ASSERT_TRUE(m_processor->StartProcessor());
    ASSERT_TRUE(m_processor->SetParam(Request(WVideo::FOURCC_BGRA, 1280, 720, 30, 1500000)));
  }
  Bytes m_pictures;
};

TEST_F(ProcessorEndToEnd, SingleLayerPlanThenANetworkDropToTheLowerLevel) {
  m_processor->SetSvcMode(false);
  m_processor->EnableEncode(true);
  Video_Encoder_Param plan = m_processor->GetCurrentEncoderParam();
  ASSERT_EQ(plan.nSpatialLayers, 1);
  EXPECT_EQ(plan.svc.nWidth[0], 1280);
  EXPECT_EQ(plan.svc.nHeight[0], 720);
  EXPECT_EQ(plan.svc.nFrameRate[0], 30);
  FeedPictures(m_pictures, 1280, 720, 30, 60);
  const size_t before = m_sink.Count();
  ASSERT_GT(before, 50u);
  ExpectAllFramesAre(ProbeSizes(m_dir, "avc.h264", m_sink.Streams()[0]), Size(1280, 720));
  EXPECT_EQ(StreamRate(m_dir, "avc.h264"), "30/1\n");

  ASSERT_TRUE(m_processor->SetV0NetBitRate(300000));
  plan = m_processor->GetCurrentEncoderParam();
  EXPECT_EQ(plan.svc.nWidth[0], 768);
  EXPECT_EQ(plan.svc.nHeight[0], 432);
  EXPECT_EQ(plan.svc.nFrameRate[0], 10);
  EXPECT_EQ(plan.svc.nBitrate[0][0], 300000u);
  FeedPictures(m_pictures, 1280, 720, 30, 180);  // 6 seconds
  const size_t after = m_sink.Count() - before;
  // The encoder thread's rate window carries the old rate's count into the first second.
  EXPECT_GE(after, 40u);
  EXPECT_LE(after, 61u);
  const std::string low = m_sink.Streams(before)[0];
  ExpectAllFramesAre(ProbeSizes(m_dir, "low.h264", low), Size(768, 432));
  const double bps = double(low.size()) * 8.0 / (double(after) / 10.0);
  std::printf("planned 300000 bps, measured %.0f bps over %zu pictures\n", bps, after);
  EXPECT_NEAR(bps, 300000.0, 60000.0);
}

TEST_F(ProcessorEndToEnd, SvcModeGivesThreeLayersEachAtItsPlannedSize) {
  m_processor->SetSvcMode(true);
  m_processor->EnableEncode(true);
  const Video_Encoder_Param plan = m_processor->GetCurrentEncoderParam();
  ASSERT_EQ(plan.nSpatialLayers, 3);
  // Each layer's encoder thins its pictures to the layer's rate on the real clock, not the
  // test's: the pictures come at the camera's pace, or the 15 fps layers could see all 45
  // within the first fifteenth of a second and let none through.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 45; ++i) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(33333 * i));
    FeedPictures(m_pictures, 1280, 720, 30, 1);
  }
  // The multi-core encoder delivers on its own threads until closed. A frozen clock never
  // ends the threads' timed waits, so it runs again first.
  platform::ThawClockForTest();
  // Each layer's encoder works at its own pace: on a busy machine one may not have given
  // its first picture yet when the feeding ends. Closed once each has given one.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (m_sink.Streams().size() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  m_processor->StopProcessor();
  const auto streams = m_sink.Streams();
  ASSERT_EQ(streams.size(), 3u);
  for (int layer = 0; layer < 3; ++layer) {
    SCOPED_TRACE(layer);
    ASSERT_EQ(streams.count(layer), 1u);
    ExpectAllFramesAre(ProbeSizes(m_dir, "layer" + std::to_string(layer) + ".h264", streams.at(layer)),
                       Size(plan.svc.nWidth[layer], plan.svc.nHeight[layer]));
  }
}

// The source the parameter request reads: what the camera gives now.
struct Source {
  VideoCaptureInfo now;
  int requests = 0;
};
void AnswerRequest(void* user, const BITMAPINFOHEADER*, const Video_Encoder_Param*, VideoCaptureInfo* out) {
  auto* source = static_cast<Source*>(user);
  ++source->requests;
  *out = source->now;
}

TEST_F(ProcessorEndToEnd, ASourceThatChangesSizeRecoversAfterOneRequest) {
  const Bytes small = TestPictures(m_dir, 640, 480, 8);
  ASSERT_FALSE(small.empty());
  Source source{Request(WVideo::FOURCC_BGRA, 640, 480, 30, 800000)};
  m_processor->SetParamRequestCallback(AnswerRequest, &source);
  ASSERT_TRUE(m_processor->SetParam(source.now));
  m_processor->SetSvcMode(false);
  m_processor->EnableEncode(true);
  const Video_Encoder_Param first = m_processor->GetCurrentEncoderParam();
  FeedPictures(small, 640, 480, 30, 30);
  const size_t before = m_sink.Count();
  ASSERT_GT(before, 20u);
  testsupport::TakeCallbackLog();

  source.now = Request(WVideo::FOURCC_BGRA, 1280, 720, 30, 1500000);
  FeedPictures(m_pictures, 1280, 720, 30, 30);
  EXPECT_EQ(testsupport::CountCallbackLog("Invalid input size"), 1u);
  EXPECT_EQ(source.requests, 1);
  const Video_Encoder_Param second = m_processor->GetCurrentEncoderParam();
  EXPECT_EQ(second.svc.nWidth[0], 1280);
  const auto pictures = m_sink.Pictures();
  ASSERT_GT(pictures.size(), before + 20);
  EXPECT_TRUE(pictures[before][0].key);

  const auto sizes = ProbeSizes(m_dir, "switch.h264", m_sink.Streams()[0]);
  ASSERT_EQ(sizes.size(), pictures.size());
  EXPECT_EQ(sizes.front(), Size(first.svc.nWidth[0], first.svc.nHeight[0]));
  EXPECT_EQ(sizes.back(), Size(1280, 720));
}

}  // namespace
}  // namespace proctest
