/*
 * Drives a real processor by hand: a test offers pictures on a frozen clock and reads back what
 * the encoder delivered. Feed moves the clock, hands over one sample and, if it was taken, blocks
 * until the processor thread has reported it and the encoder thread has nothing pending;
 * FeedPictures repeats this at a frame rate. Encoded pictures and parameter announcements arrive
 * in the recording sink on other threads, so it copies them under its own lock and gives out
 * copies. The free functions build formats and requests, make test pictures with ffmpeg and read
 * frame sizes back with ffprobe.
 */
#pragma once
// A processor with a recording sink, on the clock hook: the test moves time frame by
// frame and waits until each accepted picture has been processed and encoded.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/VideoProcessor.h"
#include "Sonvix/WVideo/WVideo.h"
#include "Sonvix/avqostransfer/QosState.h"
#include "base/WClock.h"
#include "platform/clock.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/TempDir.h"

namespace proctest {

using Bytes = std::vector<uint8_t>;

// The small pictures of the tests that need no particular size.
constexpr int kW = 320;
constexpr int kH = 240;

// An owned copy of one encoded layer, which stays valid after the sink callback has returned.
struct Layer {
  Bytes data;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t spatial = 0;
  bool key = false;
};

class RecordingSink final : public IVideoEncDataSink {
 public:
  void OnVideoEncFrame(const VideoEncodedFrame* frame) override {
    std::vector<Layer> layers;
    // Bounded by the array size as well as by the reported count, so a count that is too large
    // cannot read past the layers.
    for (uint32_t i = 0; i < frame->layerCount && i < kVideoEncodedLayers; ++i) {
      const VideoEncodedLayer& in = frame->layers[i];
      Layer layer;
      layer.data.assign(in.data, in.data + in.length);
      layer.width = in.width;
      layer.height = in.height;
      layer.spatial = in.spatialId;
      layer.key = in.keyFrame != 0;
      layers.push_back(std::move(layer));
    }
    // The copies are made before the lock is taken, so a test that is reading holds up the encoder
    // only for the push.
    std::lock_guard<std::mutex> hold(m_mutex);
    m_pictures.push_back(std::move(layers));
    m_changed.notify_all();
  }
  void OnEncBitrateRange(uint32_t minimum, uint32_t maximum, uint32_t current) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_ranges.push_back({minimum, maximum, current});
  }
  void OnEncParamChanged(const VideoEncLayerParam* param, int32_t restricted) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Stored by value, because the pointer is given for the length of the call. The restricted
    // flag with the same index belongs to it.
    m_params.push_back(*param);
    m_restricted.push_back(restricted);
  }
  std::vector<std::vector<Layer>> Pictures() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_pictures;
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_pictures.size();
  }
  std::vector<std::vector<uint32_t>> Ranges() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_ranges;
  }
  std::vector<VideoEncLayerParam> Params() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_params;
  }
  // Each spatial layer's bytes, in order, from picture `from` on.
  std::map<int, std::string> Streams(size_t from = 0) {
    std::map<int, std::string> streams;
    // Pictures() takes the lock itself. The mutex is not recursive, so this method must not hold
    // it here.
    const auto pictures = Pictures();
    for (size_t i = from; i < pictures.size(); ++i) {
      for (const Layer& layer : pictures[i]) streams[layer.spatial].append(layer.data.begin(), layer.data.end());
    }
    return streams;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::vector<Layer>> m_pictures;
  std::vector<std::vector<uint32_t>> m_ranges;
  std::vector<VideoEncLayerParam> m_params;
  std::vector<int32_t> m_restricted;
};

// The image size is filled in for the two raw formats, where it follows from the dimensions:
// 320x240 gives 307200 bytes as BGRA and 115200 as I420. For other formats it stays 0, since a
// compressed picture has no fixed length.
inline BITMAPINFOHEADER Format(uint32_t fourcc, int width, int height) {
  BITMAPINFOHEADER format{};
  format.biSize = 40;
  format.biWidth = width;
  format.biHeight = height;
  format.biPlanes = 1;
  format.biCompression = fourcc;
  if (fourcc == WVideo::FOURCC_BGRA) {
    format.biBitCount = 32;
    format.biSizeImage = uint32_t(width * height * 4);
  } else if (fourcc == WVideo::FOURCC_I420) {
    format.biBitCount = 12;
    format.biSizeImage = uint32_t(width * height * 3 / 2);
  }
  return format;
}

// A request as the device makes it: one layer of w x h at fps with bps.
inline VideoCaptureInfo Request(uint32_t fourcc, int width, int height, int fps, uint32_t bps) {
  VideoCaptureInfo info;
  // Fields that are not set below have to be zero, among them the entries of the second and higher
  // layers.
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  info.param.profile = 1;
  info.param.CapParam.nWidth = width;
  info.param.CapParam.nHeight = height;
  // The same rate goes into the capture part and the encoder part, so passing 0 makes both invalid
  // at once.
  info.param.CapParam.nFrameRate = fps;
  info.param.EncParam.nEncoderID = 3;
  info.param.EncParam.nEncoderMode = 1;
  info.param.EncParam.nSpatialLayers = 1;
  info.param.EncParam.svc.nWidth[0] = width;
  info.param.EncParam.svc.nHeight[0] = height;
  info.param.EncParam.svc.nTemporalLayers[0] = 1;
  info.param.EncParam.svc.nFrameRate[0] = fps;
  info.param.EncParam.svc.nBitrate[0][0] = bps;
  info.header = Format(fourcc, width, height);
  return info;
}

// BGRA testsrc2 pictures, made once per size by ffmpeg.
inline Bytes TestPictures(const testsupport::TempDir& dir, int width, int height, int count) {
  const std::string path = dir / ("src" + std::to_string(width) + ".raw");
  const std::string command = "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=" +
                              std::to_string(width) + "x" + std::to_string(height) +
                              ":r=30 -frames:v " + std::to_string(count) + " -pix_fmt bgra -f rawvideo " + path;
  // A failed ffmpeg run gives an empty buffer, which callers have to check before they feed it.
  if (testsupport::Shell(command) != 0) return {};
  const std::string all = testsupport::ShellOutput("cat " + path);
  return Bytes(all.begin(), all.end());
}

// "WxH@fps" of every frame ffprobe finds in an H.264 stream, and the stream's rate.
inline std::vector<std::string> ProbeSizes(const testsupport::TempDir& dir, const std::string& name,
                                           const std::string& stream) {
  const std::string path = dir / name;
  testsupport::WriteFile(path, stream);
  // Prints one line per frame holding bare values, such as "1280,720".
  const std::string out = testsupport::ShellOutput("timeout 60 ffprobe -v error -show_frames -show_entries "
                                                   "frame=width,height -of csv=p=0 " + path);
  std::vector<std::string> sizes;
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Side data (SEI) may follow the two fields on the same line.
    const size_t second = line.find(',', line.find(',') + 1);
    // Cuts at the second comma, so "1280,720,extra" becomes "1280,720". Without a second comma the
    // position is npos and the whole line is kept.
    if (!line.empty()) sizes.push_back(line.substr(0, second));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return sizes;
}

class ProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Throws away lines that an earlier test left in the shared log.
    testsupport::TakeCallbackLog();
    WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
    // From here on time stands still unless a test advances it, so rates and timeouts do not
    // depend on the speed of the machine.
    platform::FreezeClockForTest();
    platform::SetMonotonicMsForTest(1000000);
    // The 7 is the stream number that the tests look for as stmid in the log.
    m_processor = std::make_unique<WVideo::CVideoProcessor>(7, &m_sink);
    m_processor->SetFrameCallback(&ProcessorTest::OnProcessed, this);
  }
  void TearDown() override {
    // The clock has to run again before the processor is destroyed, because its threads may be in
    // timed waits that a frozen clock would never end. The library is released last, when no
    // processor uses it any more.
    platform::ThawClockForTest();
    m_processor.reset();
    platform::ResetClockForTest();
    WVideo_Release();
  }

  static void OnProcessed(void* user, VideoSampleInfo* sample) {
    auto* self = static_cast<ProcessorTest*>(user);
    std::lock_guard<std::mutex> hold(self->m_mutex);
    ++self->m_processed;
    self->m_lastWidth = sample->width;
    self->m_changed.notify_all();
  }
  size_t Processed() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_processed;
  }
  bool WaitProcessed(size_t count) {
    std::unique_lock<std::mutex> hold(m_mutex);
    // Waits for a total, not for a signal, so a picture that was finished before the wait began is
    // not missed.
    return m_changed.wait_for(hold, std::chrono::seconds(30), [&] { return m_processed >= count; });
  }

  VideoSampleInfo Sample(uint32_t fourcc, int width, int height, const uint8_t* data, uint32_t length) {
    VideoSampleInfo sample{};
    sample.width = uint32_t(width);
    sample.height = uint32_t(height);
    sample.dataType = fourcc;
    sample.data = const_cast<uint8_t*>(data);
    sample.length = length;
    return sample;
  }

  // Moves the clock on by stepUs, offers the sample and, when it was queued, waits until
  // the processor thread and the encoder thread are done with it.
  bool Feed(VideoSampleInfo sample, int64_t stepUs) {
    platform::AdvanceClockForTest(stepUs);
    // Read before the sample is offered, because the processor thread may finish it before
    // OnVideoSample returns.
    const size_t before = Processed();
    m_processor->OnVideoSample(&sample);
    // The flag stays 0 if the sample was not queued. Waiting for it would then run into the 30
    // second limit.
    if (!sample.encode) return false;
    if (!WaitProcessed(before + 1)) return false;
    m_processor->HasNode();  // the processor lock is free once the hand-over is done
    // Polls for up to 30000 sleeps of 1 ms, so a stuck encoder gives a false result instead of a
    // hang.
    for (int i = 0; i < 30000 && m_processor->EncoderThread().GetPendingFrames() != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return m_processor->EncoderThread().GetPendingFrames() == 0;
  }
  // count pictures at fps, cycling through `pictures` (each w x h BGRA).
  void FeedPictures(const Bytes& pictures, int width, int height, int fps, int count) {
    const size_t size = size_t(width) * size_t(height) * 4;
    const size_t frames = pictures.size() / size;
    for (int i = 0; i < count; ++i) {
      // The difference of two rounded times keeps rounding errors from adding up. At 30 frames per
      // second the steps are 33333, 33333 and 33334 microseconds, exactly 100000 for three
      // pictures.
      const int64_t step = (int64_t(m_fed + 1) * 1000000 / fps) - (int64_t(m_fed) * 1000000 / fps);
      ++m_fed;
      // The result of Feed is ignored on purpose: the limiter may drop pictures while a longer run
      // goes on.
      Feed(Sample(WVideo::FOURCC_BGRA, width, height, pictures.data() + (m_fed % frames) * size, uint32_t(size)),
           step);
    }
  }

  // Declared before the processor, so it is destroyed after the object that delivers to it.
  RecordingSink m_sink;
  std::unique_ptr<WVideo::CVideoProcessor> m_processor;
  testsupport::TempDir m_dir;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  size_t m_processed = 0;
  uint32_t m_lastWidth = 0;
  // Runs on across calls, so ten calls with one picture give the same timing and picture order as
  // one call with ten.
  uint64_t m_fed = 0;
};

}  // namespace proctest
