// The encoder parameter control: bit-rate announcements, the network and probe bit rates,
// dropping the top layer, the window list, the re-plans of both modes and SetEncoderParam.
#include <functional>

#include "tests/videoproc/ProcessorKit.h"

namespace proctest {
namespace {

using WVideo::CVideoProcessor;
using WVideo::FOURCC_BGRA;
using WVideo::FOURCC_H264;
using WVideo::FOURCC_I420;

// Keeps just the encoder half of a capture request, so SetEncoderParam gets the same one-layer
// record that SetParam would. The FOURCC passed here has no effect on the result, because Request
// writes it to the header alone.
Video_Encoder_Param OneLayer(int width, int height, int fps, uint32_t bps) {
  return Request(FOURCC_BGRA, width, height, fps, bps).param.EncParam;
}

class EncoderControl : public ProcessorTest {
 protected:
  // A 1280 x 720 stream at 30 in SVC mode: three layers in force.
  void StartSvc() {
    // Two pictures are enough because FeedPictures cycles through the buffer. An empty buffer
    // would make it take a remainder by zero frames, so the helper stops on the next line if
    // ffmpeg failed.
    m_pictures = TestPictures(m_dir, 1280, 720, 2);
    ASSERT_FALSE(m_pictures.empty());
    ASSERT_TRUE(m_processor->StartProcessor());
    ASSERT_TRUE(m_processor->SetParam(Request(FOURCC_BGRA, 1280, 720, 30, 1500000)));
    m_processor->SetSvcMode(true);
    FeedPictures(m_pictures, 1280, 720, 30, 2);  // opens the capture limiter; applies the request
    ASSERT_EQ(m_processor->GetAdjustReason(), CVideoProcessor::kReasonNone);
    ASSERT_EQ(m_processor->GetCurrentEncoderParam().nSpatialLayers, 3);
    // Drains the lines of the start-up, so that the counts in a test cover what the test itself
    // causes.
    testsupport::TakeCallbackLog();
  }
  // One picture through the processor thread: the pending re-plan runs.
  void ProcessOne() { FeedPictures(m_pictures, 1280, 720, 30, 1); }
  size_t Lines(const std::string& part) { return testsupport::CountCallbackLog(part); }

  Bytes m_pictures;
};

TEST_F(EncoderControl, AnnounceBitrateRangeTellsTheFixedRangeAndTheParameters) {
  m_processor->AnnounceBitrateRange();
  ASSERT_EQ(m_sink.Ranges().size(), 1u);
  // The order is minimum, maximum, current, in bits per second. No request has been set in this
  // test, so these are the values a new processor starts with.
  EXPECT_EQ(m_sink.Ranges()[0], (std::vector<uint32_t>{80000, 10000000, 1000000}));
  ASSERT_EQ(m_sink.Params().size(), 1u);
  EXPECT_EQ(m_sink.Params()[0].snum, 1);
}

TEST_F(EncoderControl, AProbeIsTakenOnlyAboveTheCurrentTotal) {
  // Puts 600000 bps in force as the total that the probes below are compared with.
  m_processor->SetEncoderParam(Format(FOURCC_I420, 320, 240),
                               OneLayer(320, 240, 15, 600000), 600000, false);
  struct Case {
    uint32_t kbps;
    bool taken;
    int32_t reason;
  };
  // The probe is given in kbps: 500 is below the total, 600 equals 600000 bps and is still
  // refused, 700 is above and taken. The accepted case has to stay last. All cases share one
  // processor whose thread is not running, so a pending kReasonProbe would still be there when a
  // later case expects kReasonNone.
  for (const Case& c : {Case{500, false, CVideoProcessor::kReasonNone}, Case{600, false, CVideoProcessor::kReasonNone},
                        Case{700, true, CVideoProcessor::kReasonProbe}}) {
    SCOPED_TRACE(c.kbps);
    EXPECT_EQ(m_processor->SetV1NetBitrate(c.kbps, 1), c.taken);
    EXPECT_EQ(m_processor->GetAdjustReason(), c.reason);
  }
}

TEST_F(EncoderControl, SingleLayerReplansAtOnceAndOpensEvenAPlanEqualToTheRequest) {
  ASSERT_TRUE(m_processor->SetParam(Request(FOURCC_BGRA, 1280, 720, 30, 1400000)));
  // The processor thread is never started in this test. The plan read on the next line must
  // therefore have been made inside this call.
  m_processor->SetSvcMode(false);
  Video_Encoder_Param plan = m_processor->GetCurrentEncoderParam();
  EXPECT_EQ(plan.svc.nWidth[0], 1280);
  EXPECT_EQ(plan.svc.nBitrate[0][0], 1400000u);
  EXPECT_EQ(m_processor->GetEncoderInputFormat().biWidth, 1280);
  testsupport::TakeCallbackLog();
  EXPECT_TRUE(m_processor->SetV0NetBitRate(10000000));  // what SetSvcMode set: no change
  EXPECT_EQ(Lines("SetV0NetBitRate"), 0u);
  EXPECT_TRUE(m_processor->SetV0NetBitRate(300000));
  // The "last" figure is the 1400000 bps of the plan in force, not the 10000000 bps network limit
  // that was set before.
  EXPECT_EQ(Lines("SetV0NetBitRate stmid[7] ajust video bitrate: last[1400000]bps cur [300000]bps"), 1u);
  plan = m_processor->GetCurrentEncoderParam();
  // One drop lowers both size and rate: 1280 at 30 frames becomes 768 at 10 frames for 300000 bps.
  EXPECT_EQ(plan.svc.nWidth[0], 768);
  EXPECT_EQ(plan.svc.nFrameRate[0], 10);
}

TEST_F(EncoderControl, DroppingTheTopLayerPlansAtMostTwoAtHalfTheRate) {
  StartSvc();
  // A processor without an SVC plan has no layer to drop. It writes to the same log as the
  // fixture's processor, so the zero count below has to be taken before the real drop.
  CVideoProcessor single(8, &m_sink);
  single.AdjustSpatialLayer();
  EXPECT_EQ(single.GetAdjustReason(), CVideoProcessor::kReasonNone);
  EXPECT_EQ(Lines("AdjustSpatialLayer"), 0u);

  m_processor->AdjustSpatialLayer();
  EXPECT_EQ(m_processor->GetAdjustReason(), CVideoProcessor::kReasonDropLayer);
  // The budget falls by 1400000 bps together with the layer count. The call only leaves a reason
  // and this line behind; the plan itself changes with the next processed picture.
  EXPECT_EQ(Lines("AdjustSpatialLayer, SLayer[3->2], bitrate[2165000->765000]"), 1u);
  ProcessOne();
  EXPECT_EQ(m_processor->GetAdjustReason(), CVideoProcessor::kReasonNone);
  const Video_Encoder_Param plan = m_processor->GetCurrentEncoderParam();
  // Two is the ceiling after the drop, not a promise: the smaller budget may leave a single layer.
  EXPECT_LE(plan.nSpatialLayers, 2);
  EXPECT_GE(plan.nSpatialLayers, 1);
  // The budget cut layers at 30, so the plan was made again at 15.
  EXPECT_EQ(Lines("capfr:30, encfr:15"), 1u);
}

TEST_F(EncoderControl, AProbeNeverRemovesLayers) {
  StartSvc();
  WVideo::VideoWndList windows{};
  const VideoWndInfo small[] = {{320, 180, 0}};
  CVideoProcessor::InitWndList(&windows, small, 1);
  // The window size and the probe are both reported before a picture is processed, so one re-plan
  // has to settle them together. The 320x180 window alone would ask for one layer.
  m_processor->AdjustVideoParamByWndSize(windows);
  // 3000 kbps is above the 2165000 bps in force, so the probe is accepted.
  ASSERT_TRUE(m_processor->SetV1NetBitrate(3000, 1));
  ProcessOne();
  EXPECT_EQ(Lines("Larger bitrate[2165000->3000000] cannot coresponeded to smaller slayer[3->1]"), 1u);
  EXPECT_EQ(m_processor->GetCurrentEncoderParam().nSpatialLayers, 3);
  // The smaller plan is thrown away before it reaches the encoder, so no parameter set is logged
  // and three layers stay.
  EXPECT_EQ(Lines("SetEncoderParam stmid"), 0u);
}

TEST_F(EncoderControl, OnlyWindowSizesCountAsAChange) {
  WVideo::VideoWndList windows{};
  const VideoWndInfo first[] = {{640, 360, 1}, {320, 180, 2}};
  // Same sizes as the first list with other third numbers (1 to 5, 2 to 9), which must not count
  // as a change. The next list shrinks the second window from 320x180 to 160x90, which must.
  const VideoWndInfo values[] = {{640, 360, 5}, {320, 180, 9}};
  const VideoWndInfo sizes[] = {{640, 360, 5}, {160, 90, 9}};
  CVideoProcessor::InitWndList(&windows, first, 2);
  m_processor->AdjustVideoParamByWndSize(windows);
  EXPECT_EQ(m_processor->GetAdjustReason(), CVideoProcessor::kReasonWindows);
  EXPECT_EQ(Lines("changed wndInfo: [640x360:1, 320x180:2, ]"), 1u);
  m_processor->EnableEncode(false);  // clears the pending reason
  EXPECT_EQ(m_processor->GetAdjustReason(), CVideoProcessor::kReasonNone);

  CVideoProcessor::InitWndList(&windows, values, 2);
  m_processor->AdjustVideoParamByWndSize(windows);
  EXPECT_EQ(m_processor->GetAdjustReason(), CVideoProcessor::kReasonNone);
  CVideoProcessor::InitWndList(&windows, sizes, 2);
  m_processor->AdjustVideoParamByWndSize(windows);
  EXPECT_EQ(m_processor->GetAdjustReason(), CVideoProcessor::kReasonWindows);
}

// The sender hears of new encoder parameters with the processor lock held, while a
// receiver's window sizes reach the processor from the network thread that holds the
// sender's own lock: the window report must not wait for the processor lock.
class WaitingSink final : public IVideoEncDataSink {
 public:
  void OnVideoEncFrame(const VideoEncodedFrame*) override {}
  void OnEncBitrateRange(uint32_t, uint32_t, uint32_t) override {}
  void OnEncParamChanged(const VideoEncLayerParam*, int32_t) override {
    // Calls that come before the test has set its report are ignored. The joinable check lets a
    // single report thread start, because assigning to a std::thread that is still joinable ends
    // the program.
    if (!report || network.joinable()) return;
    network = std::thread(report);
    std::unique_lock<std::mutex> hold(mutex);
    // The wait releases the mutex, so the report thread can set done; the predicate also covers a
    // report that finished first. The limit of two seconds turns a deadlock into a failed
    // expectation: the callback returns, the processor lock is freed and the report thread can
    // end.
    reported = changed.wait_for(hold, std::chrono::seconds(2), [&] { return done; });
  }
  std::function<void()> report;
  std::thread network;  // joined once the processor lock is free
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  bool reported = false;
};

TEST(EncoderWindows, AWindowReportDoesNotWaitForTheProcessorWhileItTellsTheSender) {
  // There is no fixture here, so the test opens and releases the library itself. The inner block
  // destroys the processor before WVideo_Release.
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  {
    // Declared before the processor, so it outlives the object that holds a pointer to it.
    WaitingSink sink;
    CVideoProcessor processor(4, &sink);
    // Set after the processor exists, since the lambda refers to it. The lambda marks done after
    // AdjustVideoParamByWndSize has returned, which is the moment the waiting callback looks for.
    sink.report = [&] {
      WVideo::VideoWndList windows{};
      const VideoWndInfo one[] = {{320, 180, 1}};
      CVideoProcessor::InitWndList(&windows, one, 1);
      processor.AdjustVideoParamByWndSize(windows);
      std::lock_guard<std::mutex> hold(sink.mutex);
      sink.done = true;
      sink.changed.notify_all();
    };
    processor.SetEncoderParam(Format(FOURCC_I420, 320, 240), OneLayer(320, 240, 15, 600000), 600000, false);
    ASSERT_TRUE(sink.network.joinable());
    // The thread uses locals of this block, so it has to end before they do. Joining also makes
    // the reason below final.
    sink.network.join();
    EXPECT_TRUE(sink.reported) << "the window report waited for the processor lock";
    EXPECT_EQ(processor.GetAdjustReason(), CVideoProcessor::kReasonWindows);
  }
  WVideo_Release();
}

TEST_F(EncoderControl, AListOfMoreThanNineWindowsKeepsItsFirstNine) {
  VideoWndInfo many[12];
  // Window i is (100+i) by (50+i) with the value i, so the last one kept, at index 8, reads
  // 108x58:8.
  for (int i = 0; i < 12; ++i) many[i] = {uint16_t(100 + i), uint16_t(50 + i), i};
  struct {
    WVideo::VideoWndList list;
    // Lies behind the list in memory. An entry written past the end of the list would show as a
    // changed value here.
    uint32_t after = 0xA5A5A5A5;
  } guarded{};
  guarded.after = 0xA5A5A5A5;
  CVideoProcessor::InitWndList(&guarded.list, many, 12);
  EXPECT_EQ(guarded.list.nCount, 9u);
  EXPECT_EQ(guarded.list.wnd[8].nWidth, 108);
  EXPECT_EQ(guarded.after, 0xA5A5A5A5u);
  EXPECT_EQ(Lines("InitWndList 12 windows, keeping the first 9"), 1u);

  guarded.list.nCount = 12;  // as a caller that miscounts would pass it
  m_processor->AdjustVideoParamByWndSize(guarded.list);
  EXPECT_EQ(Lines("AdjustVideoParamByWndSize stmid[7] 12 windows, keeping the first 9"), 1u);
  // The bracket directly after the ninth entry shows that no tenth one was printed.
  EXPECT_EQ(Lines("108x58:8, ]"), 1u);
}

TEST_F(EncoderControl, AnUnchangedRecordIsAnnouncedAndLoggedButNotReopened) {
  const BITMAPINFOHEADER format = Format(FOURCC_I420, 320, 240);
  const Video_Encoder_Param param = OneLayer(320, 240, 15, 300000);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(m_processor->SetEncoderParam(format, param, 450000, true), 1);
  // The maximum is the third argument, 450000, while the current rate is the layer's own 300000.
  // Both calls announce this range, but the sink hears of the parameters once.
  EXPECT_EQ(m_sink.Ranges(), (std::vector<std::vector<uint32_t>>{{80000, 450000, 300000}, {80000, 450000, 300000}}));
  ASSERT_EQ(m_sink.Params().size(), 1u);
  EXPECT_EQ(Lines("SetEncoderParam stmid[7], slnum:1, [320x240:15:300000:1], maxBr:450000"), 2u);
  EXPECT_EQ(Lines("SetParam stmid[7] inw[320]"), 1u);  // the encoder thread opened once
}

// A camera that encodes is told the new parameters; a raw one is not.
int g_cameraCalls = 0;
void Reconfigure(void*, const BITMAPINFOHEADER*, const Video_Encoder_Param*, VideoCaptureInfo* out) {
  ++g_cameraCalls;
  *out = Request(FOURCC_H264, 640, 480, 15, 500000);
  out->header.biSizeImage = 0;
}

TEST_F(EncoderControl, ACodedCaptureIsReconfiguredWithTheNewParameters) {
  for (const uint32_t capture : {FOURCC_BGRA, FOURCC_H264}) {
    SCOPED_TRACE(capture);
    g_cameraCalls = 0;
    // A new processor for each format, so that neither the capture format nor the parameters of
    // the first case affect the second.
    m_processor = std::make_unique<CVideoProcessor>(7, &m_sink);
    m_processor->SetParamRequestCallback(Reconfigure, this);
    VideoCaptureInfo request = Request(capture, 320, 240, 15, 300000);
    ASSERT_TRUE(m_processor->SetParam(request));
    m_processor->SetEncoderParam(Format(FOURCC_I420, 320, 240), OneLayer(320, 240, 15, 300000), 300000, false);
    EXPECT_EQ(g_cameraCalls, capture == FOURCC_H264 ? 1 : 0);
  }
}

}  // namespace
}  // namespace proctest
