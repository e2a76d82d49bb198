// The encoder thread with a recording sink: key-frame spacing, forced key frames, the
// rate limit, skipped pictures, camera-coded pictures, asynchronous encoders and the
// statistics. Time runs on the clock hook, moved by the test frame by frame.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/PreProcess/VideoPreProcessNodeYuv.h"
#include "Sonvix/WVideo/VideoCode/VideoCodecLoader.h"
#include "Sonvix/WVideo/VideoEncoderThread.h"
#include "Sonvix/WVideo/WVideo.h"
#include "base/WClock.h"
#include "gantrel/framework/configcenter.h"
#include "platform/clock.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/ConfigCentreFramework.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using WVideo::CVideoEncoderThread;

// The size the encoder is opened with and Raw hands in; pictures of another width or length are
// skipped by the thread.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// 320 x 240 x 3 / 2 = 115,200 bytes, one whole 4:2:0 picture.
constexpr uint32_t kImage = kWidth * kHeight * 3 / 2;

// Keeps every picture the sink is handed, and lets the test wait for a count.
class RecordingSink final : public IVideoEncDataSink {
 public:
  // Owns a copy of the coded bytes, so a test can read them after the callback has returned and
  // the encoder has gone on.
  struct Picture {
    Bytes data;  // the layers, concatenated
    uint32_t tag = 0;
    uint32_t time = 0;
    uint32_t layers = 0;
    bool key = false;  // any layer
  };
  // The picture is built before any lock is taken. The first locked block reports the entry and
  // the second stores the picture; the mutex is free in between, so the test can query the sink
  // while it blocks.
  void OnVideoEncFrame(const VideoEncodedFrame* frame) override {
    Picture picture;
    picture.tag = frame->outputTag;
    picture.time = frame->captureTime;
    picture.layers = frame->layerCount;
    for (uint32_t i = 0; i < frame->layerCount; ++i) {
      const VideoEncodedLayer& layer = frame->layers[i];
      picture.data.insert(picture.data.end(), layer.data, layer.data + layer.length);
      picture.key = picture.key || layer.keyFrame;
    }
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      // Counted ahead of the sleep, so that WaitEntered returns while the sink is still holding
      // its caller.
      ++m_entered;
      m_changed.notify_all();
    }
    // The slow sink under test: it holds the encoder thread (and its encode lock).
    if (m_blockMs) std::this_thread::sleep_for(std::chrono::milliseconds(m_blockMs));
    std::lock_guard<std::mutex> hold(m_mutex);
    m_pictures.push_back(std::move(picture));
    m_changed.notify_all();
  }
  // Until the sink has been entered count times.
  bool WaitEntered(size_t count, int timeoutMs = 20000) {
    std::unique_lock<std::mutex> hold(m_mutex);
    // The predicate is checked before waiting, so an entry that happened earlier is not missed.
    // False means the timeout ran out.
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return m_entered >= count; });
  }
  void OnEncBitrateRange(uint32_t, uint32_t, uint32_t) override {}
  void OnEncParamChanged(const VideoEncLayerParam*, int32_t) override {}

  bool WaitFor(size_t count, int timeoutMs = 20000) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return m_pictures.size() >= count; });
  }
  std::vector<Picture> Pictures() {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Returns a copy: the test can walk through it without the lock while the encoder thread
    // appends.
    return m_pictures;
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_pictures.size();
  }
  // Every picture's bytes in order: one H.264 stream.
  std::string Stream() {
    std::string all;
    for (const Picture& p : Pictures()) all.append(p.data.begin(), p.data.end());
    return all;
  }
  // The value is not guarded by the mutex, so it has to be set before the encoder thread starts.
  void BlockEachPicture(int ms) { m_blockMs = ms; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Picture> m_pictures;
  // Runs ahead of m_pictures.size() while a call sleeps in the sink.
  size_t m_entered = 0;
  int m_blockMs = 0;
};

using ConfigFramework = testsupport::ConfigCentreFramework;

BITMAPINFOHEADER I420(int width, int height, uint32_t compression = WVideo::FOURCC_I420) {
  BITMAPINFOHEADER format{};
  // 40 is the size in bytes of a BITMAPINFOHEADER.
  format.biSize = 40;
  format.biWidth = width;
  format.biHeight = height;
  format.biPlanes = 1;
  format.biBitCount = 12;
  format.biCompression = compression;
  // The size is that of a 12-bit 4:2:0 picture whatever the fourcc, the texture format included.
  format.biSizeImage = uint32_t(width * height * 3 / 2);
  return format;
}

Video_Encoder_Param Layers(std::initializer_list<int> rates, uint32_t bitrate = 300000) {
  Video_Encoder_Param param{};
  param.nEncoderID = 3;
  param.nEncoderMode = 1;
  param.nVBRQuality = 80;
  // 0 leaves the choice of the interval to the thread, which the key-frame tests depend on.
  param.nKeyFrameInterval = 0;
  // The number of rates sets the number of spatial layers.
  param.nSpatialLayers = int32_t(rates.size());
  int i = 0;
  for (int rate : rates) {
    // Each layer has half the sides of the next. With two rates, index 0 is shifted by 1 to
    // 160x120 and index 1 by 0 to 320x240; a single rate gives the full size at index 0.
    param.svc.nWidth[i] = kWidth >> (int(rates.size()) - 1 - i);
    param.svc.nHeight[i] = kHeight >> (int(rates.size()) - 1 - i);
    param.svc.nTemporalLayers[i] = 1;
    param.svc.nFrameRate[i] = rate;
    param.svc.nBitrate[i][0] = bitrate;
    ++i;
  }
  return param;
}

// Finds the key frames by letting ffprobe decode the stream, independently of the flags the sink
// recorded. The indices count decoded pictures from 0.
std::vector<int> KeyFrameIndices(const testsupport::TempDir& dir, const std::string& stream) {
  const std::string path = dir / "out.h264";
  testsupport::WriteFile(path, stream);
  const std::string out = testsupport::ShellOutput("timeout 60 ffprobe -v error -show_frames -show_entries "
                                                   "frame=key_frame -of csv=p=0 " + path);
  std::vector<int> keys;
  int index = 0;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    if (!line.empty()) {
      // Only the first character is looked at, so further text on the line does no harm.
      if (line[0] == '1') keys.push_back(index);
      ++index;
    }
    // Covers a last line without a newline. Going on would compute npos + 1, which wraps to 0 and
    // starts the scan again without end.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return keys;
}

// --- The fake asynchronous SVC encoder, registered through the codec layer's seam ---

struct FakeSvc {
  // Guards the recorded fields, since the test's thread and the encoder thread both get at them.
  std::mutex mutex;
  Video_Encoder_Param opened{};
  BITMAPINFOHEADER format{};
  uint32_t optionKind = 0;
  VideoCodecPluginCallback* callback = nullptr;
  int opens = 0;
  // Filled once and then only read, which is why the delivering thread uses it without the lock.
  // The longest layer handed out is 32 bytes.
  uint8_t payload[64] = {0, 0, 0, 1, 0x65};
} g_svc;

// Announces an H.264 encoder with spatial and temporal layers. The tests that open two layers
// expect this one to be chosen.
void SvcInfo(VideoCodecInfo* info) {
  *info = VideoCodecInfo{};
  info->codecId = kCodecH264;
  info->implementationId = kImplMxStSvc;
  info->canEncode = 1;
  info->temporalScalable = 1;
  info->spatialScalable = 1;
}
void* SvcOpen(const Video_Encoder_Param* param, const BITMAPINFOHEADER* format) {
  std::lock_guard<std::mutex> hold(g_svc.mutex);
  // Copied, because the tests look at the parameters after the call that passed them has ended.
  g_svc.opened = *param;
  g_svc.format = *format;
  ++g_svc.opens;
  // The shared object itself is the handle, so there is nothing to allocate or free per open.
  return &g_svc;
}
bool SvcOption(void*, uint32_t kind, void* value) {
  std::lock_guard<std::mutex> hold(g_svc.mutex);
  // Kept so that a test can check that the pointer came with the frame-callback option; the cast
  // below relies on that.
  g_svc.optionKind = kind;
  g_svc.callback = static_cast<VideoCodecPluginCallback*>(value);
  return true;
}
// Delivers two layers from a core thread of its own and answers at once, as the
// multi-core encoder does; nothing comes back through the call.
bool SvcEncode(void*, const VideoSampleInfo* frame, VideoEncodedFrame*) {
  VideoCodecPluginCallback* callback = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_svc.mutex);
    // Copied under the lock and called without it, so the delivery never runs with g_svc.mutex
    // held.
    callback = g_svc.callback;
  }
  const uint8_t key = frame->keyFrame;
  std::thread core([callback, key] {
    VideoEncodedFrame out{};
    out.outputTag = 3;
    out.layerCount = 2;
    for (uint32_t i = 0; i < 2; ++i) {
      out.layers[i].data = g_svc.payload;
      // 16 bytes for layer 0 and 32 for layer 1, which make the 48 the delivery test counts.
      out.layers[i].length = 16 * (i + 1);
      out.layers[i].spatialId = uint8_t(i);
      out.layers[i].keyFrame = key;
    }
    if (callback) callback->OnVideoFrameEncoded(&out);
  });
  // Waiting here makes the delivery complete before the call returns, so a test needs no extra
  // wait. It also means that OnVideoFrameEncoded must not wait for a lock the encoder thread holds
  // across this call, or the join would never end.
  core.join();
  // False with the output untouched says that this call carries no picture; the callback has
  // already delivered it.
  return false;
}
void SvcClose(void*) {}

// The members not set here stay zero from the initialiser.
VideoCodecDesc FakeSvcDesc() {
  VideoCodecDesc desc{};
  desc.GetCodecInfo = SvcInfo;
  desc.OpenEncoder = SvcOpen;
  desc.EncodeFrame = SvcEncode;
  desc.SetEncoderOption = SvcOption;
  desc.CloseEncoder = SvcClose;
  desc.outputTag = 3;
  return desc;
}

// Runs a real CVideoEncoderThread between hand-made pictures and the recording sink. The clock is
// frozen and moves only when a test advances it, so key-frame spacing, the rate limit and the
// report times come out the same on a slow machine. A test usually calls Open, feeds pictures with
// Feed or FeedAtPlan, and then reads the sink. One-layer plans get a software encoder that codes
// real H.264, while two layers reach the fake SVC encoder.
class EncoderThread : public ::testing::Test {
 protected:
  void SetUp() override {
    // Empties the log, so that lines of an earlier test do not enter the report count of this one.
    testsupport::TakeCallbackLog();
    WVideo_Initialize(nullptr, testsupport::LogSourceLine, &m_framework);
    const VideoCodecDesc desc = FakeSvcDesc();
    VCodecWrapper_AddTestCodec(&desc);
    // Comes after the fake is registered; TearDown likewise resets the loader after removing it,
    // so no codec state passes from one test to the next.
    WVideo::CVideoCodecLoader::Instance().ResetForTesting();
    {
      // g_svc is global and outlives a test, so its callback would still point to the previous
      // fixture's thread.
      std::lock_guard<std::mutex> hold(g_svc.mutex);
      g_svc.callback = nullptr;
      g_svc.opens = 0;
    }
    platform::FreezeClockForTest();
    // Starts far from 0, the value GetLastKeyFrameTime is expected to give while no key frame has
    // been noted.
    platform::SetMonotonicMsForTest(1000000);
    m_picture.assign(kImage + 1024, 0);  // room for the longer pictures of the size test
    // Values change along a row and from row to row, so the picture is not flat. Index 320, for
    // example, gives 2,240 + 1 = 2,241, stored as 193.
    for (size_t i = 0; i < m_picture.size(); ++i) m_picture[i] = uint8_t(i * 7 + i / kWidth);
  }
  void TearDown() override {
    // First, while the clock, the codecs and the framework that the running thread uses are still
    // in place.
    StopThread();
    platform::ResetClockForTest();
    VCodecWrapper_AddTestCodec(nullptr);
    WVideo::CVideoCodecLoader::Instance().ResetForTesting();
    WVideo_Release();
  }
  bool Open(std::initializer_list<int> rates, uint32_t compression = WVideo::FOURCC_I420) {
    m_thread.Start();
    const bool opened = m_thread.SetParam(I420(kWidth, kHeight, compression), Layers(rates));
    // Encoding is enabled whatever SetParam answered; the return value is the answer of SetParam
    // alone.
    m_thread.EnableEncode(true);
    return opened;
  }
  // A frozen clock never ends the thread's timed wait: let it run, without a jump.
  void StopThread() {
    // A test may stop the thread itself and TearDown then does so again, so both calls below have
    // to stand being repeated.
    platform::ThawClockForTest();
    m_thread.Stop();
  }
  VideoSampleInfo Raw(uint32_t length = kImage, uint32_t width = kWidth) {
    VideoSampleInfo sample{};
    sample.width = width;
    sample.height = kHeight;
    sample.dataType = WVideo::FOURCC_I420;
    // Points into m_picture without copying. Up to kImage + 1,024 bytes are really there; longer
    // lengths are for samples that must be dropped before they are read.
    sample.data = m_picture.data();
    sample.length = length;
    return sample;
  }
  // Moves the clock on by stepUs, hands in one picture and waits until it is encoded.
  void Feed(const VideoSampleInfo& sample, int64_t stepUs) {
    // The clock moves before the picture goes in, so the thread sees the new time for this
    // picture.
    platform::AdvanceClockForTest(stepUs);
    m_thread.WriteFrame(sample, nullptr);
    // Polls with real sleeps, because the test clock stands still: up to 20,000 x 1 ms, about 20
    // seconds.
    for (int i = 0; i < 20000 && m_thread.GetPendingFrames() != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal failure leaves Feed only; the calling test carries on.
    ASSERT_EQ(m_thread.GetPendingFrames(), 0u);
  }
  // Frames at 67 ms: every one passes a 15-frame plan once its window is open.
  void FeedAtPlan(int count) {
    // 67,000 microseconds is just over 1/15 second (66,667), so the limiter never finds a picture
    // too early.
    for (int i = 0; i < count; ++i) Feed(Raw(), 67000);
  }

  ConfigFramework m_framework;
  RecordingSink m_sink;
  // Declared after the sink it points to, and so destroyed before it. The 7 is the id that the
  // statistics report shows as stmid.
  CVideoEncoderThread m_thread{7, &m_sink};
  Bytes m_picture;
  testsupport::TempDir m_dir;
};

TEST_F(EncoderThread, KeyFramesComeEveryTwoSecondsByDefault) {
  ASSERT_TRUE(Open({15}));
  FeedAtPlan(62);  // the first only opens the limiter's window
  ASSERT_EQ(m_sink.Count(), 61u);
  // No interval is configured, so 2 seconds x 15 frames = 30. The 61 coded pictures are numbers 0
  // to 60, just enough to reach the third key frame.
  EXPECT_EQ(KeyFrameIndices(m_dir, m_sink.Stream()), (std::vector<int>{0, 30, 60}));
}

TEST_F(EncoderThread, KeyFrameIntervalFromTheConfigurationTimesTheFrameRate) {
  // Set before Open, so that it is in place when the encoder is opened. One second x 15 frames
  // gives a key frame every 15 pictures.
  m_framework.centre()->Set("sonvix.video.keyframe.interval", "1");
  ASSERT_TRUE(Open({15}));
  FeedAtPlan(32);
  ASSERT_EQ(m_sink.Count(), 31u);
  EXPECT_EQ(KeyFrameIndices(m_dir, m_sink.Stream()), (std::vector<int>{0, 15, 30}));
}

TEST_F(EncoderThread, AForcedKeyFrameIsTheNextPictureOnly) {
  ASSERT_TRUE(Open({15}));
  // Six pictures in give five out, numbers 0 to 4, which makes the forced one number 5.
  FeedAtPlan(6);
  m_thread.ForceKeyFrame();
  FeedAtPlan(2);
  const auto pictures = m_sink.Pictures();
  ASSERT_EQ(pictures.size(), 7u);
  EXPECT_TRUE(pictures[5].key);
  EXPECT_FALSE(pictures[6].key);
  EXPECT_EQ(KeyFrameIndices(m_dir, m_sink.Stream()), (std::vector<int>{0, 5}));
}

// A picture the encoder does not take (here one of another width) leaves the request for
// the next picture it does.
TEST_F(EncoderThread, AForcedKeyFrameWaitsForAPictureTheEncoderTakes) {
  ASSERT_TRUE(Open({15}));
  FeedAtPlan(6);
  m_thread.ForceKeyFrame();
  // Two pixels too wide, so it is skipped and takes no number in the output; the forced key frame
  // is still number 5.
  Feed(Raw(kImage, kWidth + 2), 67000);
  FeedAtPlan(2);
  const auto pictures = m_sink.Pictures();
  ASSERT_GE(pictures.size(), 6u);
  EXPECT_TRUE(pictures[5].key);
  EXPECT_EQ(KeyFrameIndices(m_dir, m_sink.Stream()), (std::vector<int>{0, 5}));
}

TEST_F(EncoderThread, TwoLayersWithoutAConfiguredKeyGiveTheCodecSixty) {
  Open({15, 30});
  std::lock_guard<std::mutex> hold(g_svc.mutex);
  ASSERT_EQ(g_svc.opens, 1);
  // Equals two seconds at the upper layer's 30 frames, not at the lower layer's 15.
  EXPECT_EQ(g_svc.opened.nKeyFrameInterval, 60);
  EXPECT_EQ(g_svc.optionKind, kEncoderOptionFrameCallback);
  // The cast yields the address of the callback base inside the thread object, which need not be
  // the address of the object itself.
  EXPECT_EQ(g_svc.callback, static_cast<VideoCodecPluginCallback*>(&m_thread));
}

TEST_F(EncoderThread, AnAsynchronousEncoderDeliversThroughTheCallback) {
  ASSERT_TRUE(Open({15, 30}));
  FeedAtPlan(3);  // a 30-frame plan: every 67 ms picture passes
  const auto pictures = m_sink.Pictures();
  // Three pictures in, two out: the first opens the limiter's window.
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].layers, 2u);
  EXPECT_EQ(pictures[0].data.size(), 48u);
  // The fake sets no capture time, so the thread has to supply it. The clock has not moved since
  // the last picture, which allows an exact comparison.
  EXPECT_EQ(pictures[1].time, WBASELIB::WGetTickCount());
  uint32_t rate = 0, bitrate = 0, width = 0, height = 0, spatial = 0, temporal = 0, codec = 0;
  m_thread.GetStatistic2(&rate, &bitrate, &width, &height, &spatial, &temporal, &codec);
  EXPECT_EQ(spatial, 2u);
  EXPECT_EQ(temporal, 1u);
  EXPECT_EQ(codec, 3u);
  // The statistics give the size of the larger layer, not the 160 of the lower one.
  EXPECT_EQ(width, uint32_t(kWidth));
}

TEST_F(EncoderThread, ATextureFormatOpensTheEncoderForI420) {
  Open({15, 30}, WVideo::FOURCC_TEXT);
  std::lock_guard<std::mutex> hold(g_svc.mutex);
  ASSERT_EQ(g_svc.opens, 1);
  // The fake records what it was opened with: the texture fourcc must have been replaced before
  // the codec saw it.
  EXPECT_EQ(g_svc.format.biCompression, WVideo::FOURCC_I420);
}

TEST_F(EncoderThread, WithEncodingDisabledNothingReachesTheSink) {
  ASSERT_TRUE(Open({15}));
  m_thread.EnableEncode(false);
  FeedAtPlan(5);
  Bytes coded = {0, 0, 0, 1, 0x65, 0x88};
  VideoSampleInfo camera{};
  // Marks a picture that is coded already. It bypasses the encoder and reaches the sink inside
  // WriteFrame, so the counts need no waiting.
  camera.dataType = WVideo::FOURCC_H264;
  camera.data = coded.data();
  camera.length = uint32_t(coded.size());
  camera.keyFrame = 1;
  m_thread.WriteFrame(camera, nullptr);
  EXPECT_EQ(m_sink.Count(), 0u);
  // Switched on again, the same pictures go through.
  m_thread.EnableEncode(true);
  m_thread.WriteFrame(camera, nullptr);
  FeedAtPlan(2);  // the limiter saw none of the refused pictures: the first opens its window
  // One camera picture and the second of the two raw ones.
  EXPECT_EQ(m_sink.Count(), 2u);
}

TEST_F(EncoderThread, SixtyPicturesASecondInAtAFifteenFramePlanGiveFifteenOut) {
  ASSERT_TRUE(Open({15}));
  Feed(Raw(), 1000);  // opens the limiter's window
  // 60 x 16,667 microseconds is one second.
  for (int i = 0; i < 60; ++i) Feed(Raw(), 16667);
  // One picture either way is allowed for where the limiter's window happens to begin and end.
  EXPECT_NEAR(double(m_sink.Count()), 15.0, 1.0);
}

TEST_F(EncoderThread, PicturesOfAnotherSizeAreSkipped) {
  ASSERT_TRUE(Open({15}));
  // Opens the limiter's window, so that the missing output below is due to the sizes and not to
  // the limiter.
  Feed(Raw(), 67000);
  Feed(Raw(kImage - 64), 67000);  // length differs
  Feed(Raw(kImage + 64), 67000);
  Feed(Raw(kImage, kWidth + 2), 67000);  // width differs
  EXPECT_EQ(m_sink.Count(), 0u);
  Feed(Raw(), 67000);
  EXPECT_EQ(m_sink.Count(), 1u);
}

// Lengths no buffer can take are dropped before any copy, and the pool keeps working.
TEST_F(EncoderThread, PicturesThatCannotBeCopiedAreDropped) {
  ASSERT_TRUE(Open({15}));
  // 32-bit sums wrap near the top of the range: 0xFFFFFC01 + 1,023 is 0, so a length rounded up
  // before it is checked could pass as a tiny one. The third case has a good length but no data.
  struct Case {
    bool data;
    uint32_t length;
  } cases[] = {{true, 0xFFFFFFFFu}, {true, 0xFFFFFC01u}, {false, kImage}};
  for (const Case& c : cases) {
    VideoSampleInfo sample = Raw(c.length);
    if (!c.data) sample.data = nullptr;
    // Feed also asserts that nothing stays pending, so a dropped picture must not remain in the
    // queue.
    Feed(sample, 67000);
  }
  EXPECT_EQ(m_sink.Count(), 0u);
  // Comes out at once, without a picture to open the window first: the limiter has already counted
  // the dropped ones. Pictures refused while encoding is disabled do not get that far.
  Feed(Raw(), 67000);
  EXPECT_EQ(m_sink.Count(), 1u);
}

TEST_F(EncoderThread, ACameraKeyFrameMovesTheKeyTimeOnlyWithOneSpatialLayer) {
  Bytes coded = {0, 0, 0, 1, 0x65, 0x88, 0x84};
  VideoSampleInfo camera{};
  // Unlike raw pictures, coded ones need not match the size the encoder was opened with.
  camera.width = 1280;
  camera.height = 720;
  camera.dataType = WVideo::FOURCC_H264;
  camera.data = coded.data();
  camera.length = uint32_t(coded.size());
  camera.keyFrame = 1;

  Open({15, 30});
  m_thread.WriteFrame(camera, nullptr);
  ASSERT_EQ(m_sink.Count(), 1u);
  EXPECT_EQ(m_thread.GetLastKeyFrameTime(), 0u) << "two spatial layers in force";

  // Goes down to one spatial layer on the running thread, after which a camera key frame counts
  // for the key-frame timing.
  m_thread.SetParam(I420(kWidth, kHeight), Layers({15}));
  // Moves on 5 ms, so the time noted for the second key frame differs from that of the first.
  platform::AdvanceClockForTest(5000);
  m_thread.WriteFrame(camera, nullptr);
  EXPECT_EQ(m_thread.GetLastKeyFrameTime(), WBASELIB::WGetTickCount());
  const auto pictures = m_sink.Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[1].tag, 3u);
  EXPECT_EQ(pictures[1].layers, 1u);
  EXPECT_TRUE(pictures[1].key);
  // The coded bytes have to arrive unchanged.
  EXPECT_EQ(pictures[1].data, coded);

  camera.dataType = WVideo::FOURCC_H265;
  m_thread.WriteFrame(camera, nullptr);
  // The tag follows the picture's own fourcc, 9 for H.265, although the open encoder produces
  // H.264.
  EXPECT_EQ(m_sink.Pictures().back().tag, 9u);
}

TEST_F(EncoderThread, ATextureGoesOnAsRawDataWithASoftwareEncoder) {
  ASSERT_TRUE(Open({15}));
  ASSERT_FALSE(m_thread.IsHardwareEncoder());
  // Lives in the test body and must outlast its use by the thread; Feed returns only after the
  // queue has emptied or an assertion has failed.
  WVideo::CVideoPreProcessBaseYuv node(7);
  VideoSampleInfo texture = Raw();
  texture.dataType = WVideo::FOURCC_TEXT;
  texture.node = &node;
  for (int i = 0; i < 3; ++i) Feed(texture, 67000);
  // Again three in and two out, the first having opened the window.
  EXPECT_EQ(m_sink.Count(), 2u);
  // Without picture data there is nothing to encode.
  texture.data = nullptr;
  Feed(texture, 67000);
  EXPECT_EQ(m_sink.Count(), 2u);
}

// A sink that takes 200 ms a picture: the producer is never held up; the pool being full
// drops new pictures. Runs under ThreadSanitizer too.
TEST_F(EncoderThread, ABlockingSinkNeverHoldsUpTheProducer) {
  // Before Open, because the sink reads the value without a lock once the thread runs.
  m_sink.BlockEachPicture(200);
  ASSERT_TRUE(Open({15}));
  platform::AdvanceClockForTest(1000);
  // WriteFrame directly: Feed would wait for the blocked sink and hide what is being measured.
  m_thread.WriteFrame(Raw(), nullptr);  // opens the limiter's window
  platform::AdvanceClockForTest(67000);
  m_thread.WriteFrame(Raw(), nullptr);
  ASSERT_TRUE(m_sink.WaitEntered(1)) << "the encoder thread now sits in the sink";
  for (int i = 0; i < 10; ++i) {
    platform::AdvanceClockForTest(67000);
    // Real time is needed here, since the clock hook moves only when the test moves it.
    const auto start = std::chrono::steady_clock::now();
    m_thread.WriteFrame(Raw(), nullptr);
    // 150 ms is below the sink's 200 ms, so a producer that waited out a whole sink call would
    // fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150)) << i;
  }
  // Stopped before counting, so that no late picture can change the result.
  StopThread();
  EXPECT_LE(m_sink.Count(), 4u) << "at most the one in the sink and the pool's 3 pictures";
}

// --- Statistics ---

class EncoderStatistics : public EncoderThread {};

TEST_F(EncoderStatistics, OneReportEveryFiveSecondsWithTheSinksRates) {
  ASSERT_TRUE(Open({15}));
  FeedAtPlan(160);  // about 10.7 s
  std::vector<std::string> reports;
  for (const std::string& line : testsupport::TakeCallbackLog()) {
    if (line.find("\"title\":\"vencthr\"") != std::string::npos) reports.push_back(line);
  }
  // Coding starts with the second picture and goes on for 158 steps of 67 ms, or 10,586 ms.
  // Reports fall due at 5,025 and 10,050 ms, and a third would need about 15 seconds.
  ASSERT_EQ(reports.size(), 2u);
  // The first report covers the pictures from the first encode up to the one 5 s on.
  const auto pictures = m_sink.Pictures();
  const uint32_t start = pictures.front().time;
  uint64_t bytes = 0;
  uint32_t count = 0;
  uint32_t end = 0;
  for (const auto& p : pictures) {
    bytes += p.data.size();
    ++count;
    // Checked after the picture has been added, because the one that completes the 5 seconds
    // belongs to the report. At 67 ms this is the 76th, 5,025 ms after the first.
    if (p.time - start >= 5000) {
      end = p.time;
      break;
    }
  }
  const uint32_t elapsed = end - start;
  // Bits divided by milliseconds give kbit/s. Both divisions cut off the remainder as the report
  // does: 76 x 1,000 / 5,025 gives 15.
  const std::string expected = "\"slayer_0\":\"[br=" + std::to_string(bytes * 8 / elapsed) +
                               ", fr=" + std::to_string(uint64_t(count) * 1000 / elapsed) + "]\"";
  EXPECT_NE(reports[0].find(expected), std::string::npos) << reports[0] << "\nexpected " << expected;
  EXPECT_NE(reports[0].find("\"stmid\":7"), std::string::npos) << reports[0];
}

TEST_F(EncoderStatistics, RatesReadTwiceInOneMillisecondStayAsTheyWere) {
  ASSERT_TRUE(Open({15}));
  FeedAtPlan(16);
  uint32_t rate = 0, bitrate = 0, width = 0, height = 0, spatial = 0, temporal = 0, codec = 0;
  m_thread.GetStatistic2(&rate, &bitrate, &width, &height, &spatial, &temporal, &codec);
  EXPECT_EQ(rate, 15u);  // 15 pictures over the 1005 ms since the first
  EXPECT_GT(bitrate, 0u);
  EXPECT_EQ(codec, 3u);
  EXPECT_EQ(spatial, 1u);
  // Marker values: no time has passed since the last read, so there is no rate to compute and both
  // must be left as they are.
  rate = bitrate = 12345;
  m_thread.GetStatistic2(&rate, &bitrate, &width, &height, &spatial, &temporal, &codec);
  EXPECT_EQ(rate, 12345u);
  EXPECT_EQ(bitrate, 12345u);
  // A millisecond on, the window read is empty.
  platform::AdvanceClockForTest(1000);
  m_thread.GetStatistic2(&rate, &bitrate, &width, &height, &spatial, &temporal, &codec);
  EXPECT_EQ(rate, 0u);
  EXPECT_EQ(bitrate, 0u);
}

TEST_F(EncoderStatistics, EncodeTimesAreAveragedPerWindow) {
  ASSERT_TRUE(Open({15}));
  uint32_t average = 99, maximum = 99, kbps = 99;
  // Without StartStatistic there is no window to average, and the call answers with the Windows
  // code E_FAIL. The maximum may be null.
  EXPECT_EQ(m_thread.GetStatistic(WBASELIB::WGetTickCount(), &average, nullptr, &kbps), int32_t(0x80004005));
  m_thread.StartStatistic(WBASELIB::WGetTickCount());
  FeedAtPlan(4);
  EXPECT_EQ(m_thread.GetStatistic(WBASELIB::WGetTickCount(), &average, &maximum, &kbps), 0);
  EXPECT_EQ(average, 0u);  // the clock stands still while a picture is encoded
  EXPECT_EQ(maximum, 0u);
  // Three coded pictures over 268 ms: the first of the four opens the limiter's window.
  EXPECT_GT(kbps, 0u);
}

}  // namespace
