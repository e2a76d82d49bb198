// The processor's sample intake, pool, node thread, re-plan timing and statistics, on the
// clock hook with small pictures.
#include "tests/videoproc/ProcessorKit.h"

namespace proctest {
namespace {

using WVideo::CVideoProcessor;
using WVideo::FOURCC_BGRA;
using WVideo::FOURCC_H264;
using WVideo::FOURCC_I420;
using WVideo::FOURCC_MJPG;
using WVideo::FOURCC_TEXT;

// 320 x 240 x 4 = 307200 bytes, the one length a raw BGRA sample of this size may have.
constexpr uint32_t kBgra = kW * kH * 4;

// Shared by both request callbacks in this file. It outlives a test, so SetUp sets it back to
// zero.
int g_requests = 0;
void CountRequest(void*, const BITMAPINFOHEADER*, const Video_Encoder_Param*, VideoCaptureInfo* out) {
  ++g_requests;
  *out = Request(FOURCC_BGRA, kW, kH, 15, 300000);
}

class FramePath : public ProcessorTest {
 protected:
  void SetUp() override {
    ProcessorTest::SetUp();
    g_requests = 0;
    m_picture.assign(kBgra + 4096, 0x80);
  }
  // One sample; the clock moves 100 ms first so that the limiter's window is open.
  VideoSampleInfo Offer(uint32_t fourcc, uint32_t length, bool noData = false) {
    // 100 ms is longer than the 66.7 ms between pictures at 15 frames per second, so the limiter
    // has no reason to hold the sample back.
    platform::AdvanceClockForTest(100000);
    VideoSampleInfo sample = Sample(fourcc, kW, kH, noData ? nullptr : m_picture.data(), length);
    // Unlike Feed, this does not wait for the processor thread. In tests that never start the
    // processor, accepted samples therefore stay in the queue and can be counted. The sample is
    // returned so that a test can read its encode flag.
    m_processor->WriteVideoSample(&sample);
    return sample;
  }
  Bytes m_picture;
};

TEST_F(FramePath, IntakeChecksTheSampleAgainstTheCaptureFormat) {
  struct Case {
    const char* name;
    uint32_t capture;
    uint32_t sampleType;
    uint32_t length;
    uint32_t written;  // counted samples after the primer
    uint32_t queued;
    int requests;
    const char* line;  // logged, or null
    bool noData = false;
  };
  // The numbers are length, written, queued and requests. A raw sample has to match in length and
  // in type: 307196 bytes of BGRA and 307200 bytes marked I420 are both refused, and both make the
  // processor ask the source for its format. A sample without data is dropped without asking,
  // since it says nothing about a new size.
  const Case cases[] = {
      {"raw of the wrong length", FOURCC_BGRA, FOURCC_BGRA, kBgra - 4, 0, 0, 1, "Invalid input size"},
      {"raw of another type", FOURCC_BGRA, FOURCC_I420, kBgra, 0, 0, 1, "Invalid input size"},
      {"raw of the capture size", FOURCC_BGRA, FOURCC_BGRA, kBgra, 1, 1, 0, nullptr},
      {"motion JPEG of any length", FOURCC_MJPG, FOURCC_MJPG, 1234, 1, 1, 0, nullptr},
      {"camera H.264 without data", FOURCC_H264, FOURCC_H264, 0, 0, 0, 0, "WriteVideoSample, Invalid BufferSize"},
      {"a length without data", FOURCC_BGRA, FOURCC_BGRA, kBgra, 0, 0, 0, "no data for length", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The processor is not started, so nothing takes samples out of the queue before it is
    // counted.
    m_processor = std::make_unique<CVideoProcessor>(7, &m_sink);
    m_processor->SetParamRequestCallback(CountRequest, this);
    VideoCaptureInfo request = Request(c.capture, kW, kH, 15, 300000);
    if (c.capture != FOURCC_BGRA) request.header.biSizeImage = 0;
    ASSERT_TRUE(m_processor->SetParam(request));
    // This first sample is not queued itself, which is why one good sample afterwards gives a
    // queue length of 1.
    Offer(c.capture, request.header.biSizeImage);  // opens the limiter's window
    // Read after the primer, so that the difference below belongs to the case's own sample.
    const uint32_t written = m_processor->GetWrittenFrames();
    g_requests = 0;
    testsupport::TakeCallbackLog();
    Offer(c.sampleType, c.length, c.noData);
    EXPECT_EQ(m_processor->GetWrittenFrames() - written, c.written);
    EXPECT_EQ(m_processor->GetQueuedFrames(), c.queued);
    EXPECT_EQ(g_requests, c.requests);
    // The size complaint and the request to the source go together: one of each, or neither.
    EXPECT_EQ(testsupport::CountCallbackLog("Invalid input size"), c.requests ? 1u : 0u);
    if (c.line) {
      EXPECT_EQ(testsupport::CountCallbackLog(c.line), 1u);
    }
  }
}

// The source's answer after a size change; a frame rate of 0 stands for a source not yet ready.
VideoCaptureInfo g_sourceNow;
void AnswerSourceNow(void*, const BITMAPINFOHEADER*, const Video_Encoder_Param*, VideoCaptureInfo* out) {
  ++g_requests;
  *out = g_sourceNow;
}

// An answer SetParam refuses keeps the old capture format, so the next picture of the new
// size asks the source again instead of reaching a node set up for the old one.
TEST_F(FramePath, ARefusedSourceAnswerKeepsAskingUntilTheSourceIsReady) {
  // 160 x 120 x 4 = 76800 bytes, against the 307200 of the format in force.
  constexpr uint32_t kSmall = 160 * 120 * 4;
  m_processor->SetParamRequestCallback(AnswerSourceNow, this);
  ASSERT_TRUE(m_processor->SetParam(Request(FOURCC_BGRA, kW, kH, 15, 300000)));
  Offer(FOURCC_BGRA, kBgra);
  // The rate of 0 makes SetParam refuse this answer, although the size is the right one.
  g_sourceNow = Request(FOURCC_BGRA, 160, 120, 0, 300000);
  const uint32_t written = m_processor->GetWrittenFrames();
  for (int i = 0; i < 2; ++i) Offer(FOURCC_BGRA, kSmall);
  // Two pictures, two requests: a refused answer does not stop the next picture from asking again.
  EXPECT_EQ(g_requests, 2);
  EXPECT_EQ(m_processor->GetWrittenFrames(), written);
  EXPECT_EQ(testsupport::CountCallbackLog("Invalid input size [76800],cap size[307200]"), 2u);

  g_sourceNow = Request(FOURCC_BGRA, 160, 120, 15, 300000);
  Offer(FOURCC_BGRA, kSmall);  // asks once more and is dropped; the next one fits
  Offer(FOURCC_BGRA, kSmall);
  // Two refused answers and one accepted. The last picture matches the new format and asks
  // nothing.
  EXPECT_EQ(g_requests, 3);
  EXPECT_EQ(m_processor->GetWrittenFrames(), written + 1);
}

TEST_F(FramePath, AFourthSampleWithThreeQueuedIsCountedAndDropped) {
  ASSERT_TRUE(m_processor->SetParam(Request(FOURCC_BGRA, kW, kH, 15, 300000)));
  // Opens the limiter and is neither queued nor counted. That leaves the numbers below to the four
  // samples that follow.
  Offer(FOURCC_BGRA, kBgra);
  // The processor thread is not running, so all three stay in the queue and the next sample finds
  // no free buffer.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Offer(FOURCC_BGRA, kBgra).encode, 1);
  EXPECT_EQ(testsupport::CountCallbackLog("GetFreeBuffer Fail"), 0u);
  Offer(FOURCC_BGRA, kBgra);
  EXPECT_EQ(testsupport::CountCallbackLog("GetFreeBuffer Fail"), 1u);
  // Three queued samples plus the dropped one: the count is of samples taken in, not of samples
  // kept.
  EXPECT_EQ(m_processor->GetWrittenFrames(), 4u);
  EXPECT_EQ(m_processor->GetQueuedFrames(), 3u);
}

// A refused record changes nothing: neither the request nor the node.
TEST_F(FramePath, SetParamRefusesAZeroRateOrSizeAndChangesNothing) {
  ASSERT_TRUE(m_processor->SetParam(Request(FOURCC_BGRA, kW, kH, 15, 300000)));
  ASSERT_TRUE(m_processor->StartProcessor());
  m_processor->EnableEncode(true);
  m_processor->SetSvcMode(false);
  // Type, size and bit rate all differ from the request in force, so a refusal that had already
  // stored part of the record would show in the checks below.
  VideoCaptureInfo zeroRate = Request(FOURCC_H264, 640, 480, 0, 900000);
  VideoCaptureInfo zeroSize = Request(FOURCC_H264, 640, 480, 15, 900000);
  // One zero dimension is enough for a refusal; the width stays valid.
  zeroSize.header.biHeight = 0;
  for (const VideoCaptureInfo& refused : {zeroRate, zeroSize}) {
    EXPECT_FALSE(m_processor->SetParam(refused));
    const Video_Param kept = m_processor->GetRequestedParam();
    EXPECT_EQ(kept.CapParam.nWidth, kW);
    EXPECT_EQ(kept.CapParam.nFrameRate, 15);
    EXPECT_EQ(kept.EncParam.svc.nBitrate[0][0], 300000u);
  }
  // The raw node is still in place: a raw picture is processed and encoded.
  const size_t encoded = m_sink.Count();
  Offer(FOURCC_BGRA, kBgra);
  // The encoder thread's rate window opens on the first picture.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Feed(Sample(FOURCC_BGRA, kW, kH, m_picture.data(), kBgra), 100000));
  EXPECT_EQ(m_lastWidth, uint32_t(kW));
  EXPECT_GT(m_sink.Count(), encoded);
}

TEST_F(FramePath, TextCaptureMakesNoNode) {
  VideoCaptureInfo text = Request(FOURCC_TEXT, kW, kH, 15, 300000);
  text.header.biSizeImage = 0;
  EXPECT_TRUE(m_processor->SetParam(text));
  // A true result from SetParam does not mean that there is a node. Text is accepted as a capture
  // format without one, and the BGRA request that follows creates it.
  EXPECT_FALSE(m_processor->HasNode());
  ASSERT_TRUE(m_processor->SetParam(Request(FOURCC_BGRA, kW, kH, 15, 300000)));
  EXPECT_TRUE(m_processor->HasNode());
}

TEST_F(FramePath, BeforeTheFirstPlanPicturesArePreviewedButNotEncoded) {
  ASSERT_TRUE(m_processor->StartProcessor());
  ASSERT_TRUE(m_processor->SetParam(Request(FOURCC_BGRA, kW, kH, 15, 300000)));
  m_processor->EnableEncode(true);
  // Opens the capture limiter without being processed, so the count below is exactly the five
  // pictures fed after it.
  Offer(FOURCC_BGRA, kBgra);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Feed(Sample(FOURCC_BGRA, kW, kH, m_picture.data(), kBgra), 100000));
  EXPECT_EQ(Processed(), 5u);
  // A width of 0 shows that no plan has reached the encoder yet. EnableEncode on its own does not
  // make one.
  EXPECT_EQ(m_processor->GetEncoderInputFormat().biWidth, 0);
  EXPECT_EQ(m_sink.Count(), 0u);
  // The first plan opens the encoder and the pictures flow.
  m_processor->SetSvcMode(false);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Feed(Sample(FOURCC_BGRA, kW, kH, m_picture.data(), kBgra), 100000));
  // One of the two pictures is encoded, because the first one opens the encoder thread's rate
  // window.
  EXPECT_EQ(m_sink.Count(), 1u);
}

TEST_F(FramePath, AWindowChangeWaitsForTheKeyFrameToSettleWhileAParameterSetDoesNot) {
  ASSERT_TRUE(m_processor->StartProcessor());
  ASSERT_TRUE(m_processor->SetParam(Request(FOURCC_BGRA, kW, kH, 15, 300000)));
  m_processor->SetSvcMode(false);
  m_processor->EnableEncode(true);
  Offer(FOURCC_BGRA, kBgra);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Feed(Sample(FOURCC_BGRA, kW, kH, m_picture.data(), kBgra), 67000));
  // The settling time is measured from this key frame, so the test needs one before it reports the
  // window.
  const uint32_t key = m_processor->EncoderThread().GetLastKeyFrameTime();
  ASSERT_NE(key, 0u);

  WVideo::VideoWndList windows{};
  const VideoWndInfo small[] = {{160, 120, 1}};
  CVideoProcessor::InitWndList(&windows, small, 1);
  m_processor->AdjustVideoParamByWndSize(windows);
  EXPECT_EQ(m_processor->GetAdjustReason(), CVideoProcessor::kReasonWindows);
  bool applied = false;
  // 40 pictures at 67 ms cover 2680 ms, well past the threshold, so the loop ends even if the plan
  // is never applied.
  for (int i = 0; i < 40 && !applied; ++i) {
    ASSERT_TRUE(Feed(Sample(FOURCC_BGRA, kW, kH, m_picture.data(), kBgra), 67000));
    const uint32_t since = WBASELIB::WGetTickCount() - key;
    applied = m_processor->GetAdjustReason() == CVideoProcessor::kReasonNone;
    // Checked in both directions, so applying too early fails as well as too late. In steps of 67
    // ms the reason is still pending at 1541 ms and gone at 1608 ms.
    EXPECT_EQ(applied, since >= 1601) << since;
  }
  EXPECT_TRUE(applied);

  // Only the bit rate differs from the earlier request, yet the change is applied with the very
  // next picture.
  ASSERT_TRUE(m_processor->SetParam(Request(FOURCC_BGRA, kW, kH, 15, 200000)));
  EXPECT_EQ(m_processor->GetAdjustReason(), CVideoProcessor::kReasonParam);
  ASSERT_TRUE(Feed(Sample(FOURCC_BGRA, kW, kH, m_picture.data(), kBgra), 67000));
  EXPECT_EQ(m_processor->GetAdjustReason(), CVideoProcessor::kReasonNone);
}

TEST_F(FramePath, StatisticsAnswerFailForANullOutAndZerosBeforeAFrame) {
  // Filled with ones, so that untouched values can be told from zeros that were written.
  int32_t v[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(m_processor->GetStatistic(&v[0], &v[1], nullptr, &v[3], &v[4], &v[5]), HRESULT(0x80004005));
  // One null pointer fails the whole call, and the other outputs keep their old values.
  EXPECT_EQ(v[0], 1);
  m_processor->StartStatistic();
  // The clock is frozen, so without this step no time would have passed since StartStatistic.
  platform::AdvanceClockForTest(500000);
  EXPECT_EQ(m_processor->GetStatistic(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
  for (int x : v) EXPECT_EQ(x, 0);
}

TEST_F(FramePath, TheCaptureReportComesOncePerFiveSecondsAndCountsEverySample) {
  ASSERT_TRUE(m_processor->StartProcessor());
  ASSERT_TRUE(m_processor->SetParam(Request(FOURCC_BGRA, kW, kH, 15, 300000)));
  testsupport::TakeCallbackLog();
  // 12 seconds at 15 frames per second.
  for (int i = 0; i < 180; ++i) Feed(Sample(FOURCC_BGRA, kW, kH, m_picture.data(), kBgra), 66667);
  std::vector<std::string> reports;
  for (const std::string& line : testsupport::TakeCallbackLog()) {
    if (line.find("\"vidcap\"") != std::string::npos) reports.push_back(line);
  }
  // 180 steps of 66667 microseconds make about 12 seconds, which holds two full periods of five
  // seconds; the rest gives no report.
  ASSERT_EQ(reports.size(), 2u);
  for (const std::string& report : reports) {
    // Everything up to the measured rate is known in advance. Only the number directly after this
    // text varies, and it is read from there.
    const std::string fixed =
        "\"stmid\":7,\"devid\":0,\"capw\":320,\"caph\":240,\"capcsp\":1095911234,\"bctlcapfr\":15,\"actlcapfr\":";
    const size_t at = report.find(fixed);
    ASSERT_NE(at, std::string::npos) << report;
    const int actual = std::atoi(report.c_str() + at + fixed.size());
    // A measured rate one below the nominal 15 is accepted.
    EXPECT_GE(actual, 14) << report;
    EXPECT_LE(actual, 15) << report;
  }
}

}  // namespace
}  // namespace proctest
