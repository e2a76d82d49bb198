// The x264 wrapper, its bitstreams checked by ffprobe, and its quality adapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "platform/cpu_count.h"
#include "tests/videocode/CodecTestSupport.h"
#include "third/VCodecWrapper/x264/VideoEncoderX264.h"

namespace {

// Encodes frames with the wrapper into an Annex B file; the key-frame flags per frame.
std::vector<bool> EncodeToFile(CVideoEncoderX264& encoder, std::vector<std::vector<uint8_t>>& frames,
                               const std::string& path, const std::set<size_t>& requestKey = {},
                               uint64_t* bytes = nullptr) {
  // Binary mode matters: newline translation would alter bytes of the stream on some platforms.
  std::ofstream out(path, std::ios::binary);
  std::vector<bool> keys;
  for (size_t i = 0; i < frames.size(); ++i) {
    VideoSampleInfo frame = codectest::RawFrame(frames[i], requestKey.count(i) != 0);
    VideoEncodedFrame encoded{};
    // A dropped picture also counts as success: Encode then returns true with no layer.
    EXPECT_TRUE(encoder.Encode(&frame, &encoded));
    // One flag is stored per input picture, dropped ones included as false, so an index into the
    // result is always a picture number.
    keys.push_back(encoded.layerCount == 1 && encoded.layers[0].keyFrame);
    for (uint32_t l = 0; l < encoded.layerCount; ++l) {
      out.write(reinterpret_cast<const char*>(encoded.layers[l].data), encoded.layers[l].length);
      // Adds to the caller's total and does not reset it.
      if (bytes) *bytes += encoded.layers[l].length;
    }
  }
  return keys;
}

TEST(X264Encoder, ComplexityLevelChoosesTheProfile) {
  testsupport::TempDir dir;
  std::vector<std::vector<uint8_t>> frames = codectest::TestFrames(dir, 320, 240, 5);
  ASSERT_EQ(frames.size(), 5u);
  const BITMAPINFOHEADER format = WVideo::I420Header(320, 240);
  // Levels 1, 4 and 7 stand for the three profiles. 0 and 11 are expected to give Main, the same
  // as level 4.
  const struct {
    int level;
    const char* profile;
  } cases[] = {{1, "Constrained Baseline"}, {4, "Main"}, {7, "High"}, {0, "Main"}, {11, "Main"}};
  for (const auto& c : cases) {
    Video_Encoder_Param param = codectest::OneLayer(320, 240, 15, 300000);
    param.nEncoderProfile = c.level;
    CVideoEncoderX264 encoder;
    ASSERT_TRUE(encoder.Open(&format, &param)) << c.level;
    const std::string path = dir / ("level" + std::to_string(c.level) + ".h264");
    EncodeToFile(encoder, frames, path);
    // The profile is read back by ffprobe from the coded file, so the check covers the bitstream
    // and not just the wrapper's settings.
    EXPECT_EQ(codectest::ProbeValue(path, "profile"), c.profile) << c.level;
  }
}

TEST(X264Encoder, KeyFramesComeAtTheIntervalAndOnRequest) {
  testsupport::TempDir dir;
  std::vector<std::vector<uint8_t>> frames = codectest::TestFrames(dir, 320, 240, 80);
  ASSERT_EQ(frames.size(), 80u);
  const BITMAPINFOHEADER format = WVideo::I420Header(320, 240);
  Video_Encoder_Param param = codectest::OneLayer(320, 240, 15, 300000);
  param.nKeyFrameInterval = 30;  // above the frame rate: it holds
  CVideoEncoderX264 encoder;
  ASSERT_TRUE(encoder.Open(&format, &param));
  const std::string path = dir / "keys.h264";
  const std::vector<bool> flags = EncodeToFile(encoder, frames, path, {40});
  std::vector<size_t> flagged;
  for (size_t i = 0; i < flags.size(); ++i) {
    if (flags[i]) flagged.push_back(i);
  }
  // The interval restarts at every key frame. Picture 30 is due by the interval and 40 was
  // requested, so the next comes at 40 + 30 = 70 and not at 60; the one after that, 100, lies
  // beyond the 80 pictures.
  const std::vector<size_t> expected = {0, 30, 40, 70};
  EXPECT_EQ(flagged, expected);
  std::vector<size_t> probed;
  size_t index = 0;
  for (const std::string& line : codectest::Probe(path, "frames")) {
    // Tests for a prefix only. Other lines of the probe output must not advance index, or it would
    // no longer be the picture number.
    if (line.rfind("key_frame=", 0) != 0) continue;
    if (line == "key_frame=1") probed.push_back(index);
    ++index;
  }
  EXPECT_EQ(index, 80u);
  EXPECT_EQ(probed, expected);

  param.nKeyFrameInterval = 5;  // below the frame rate: the frame rate holds
  X264Settings settings{};
  // Changes the open encoder in place. The new interval is read from its settings without coding
  // another picture.
  ASSERT_TRUE(encoder.Reconfigure(&param));
  ASSERT_TRUE(encoder.GetSettings(&settings));
  EXPECT_EQ(settings.keyintMax, 15);
}

TEST(X264Encoder, BitrateModeHitsTheTargetOverTenSeconds) {
  testsupport::TempDir dir;
  std::vector<std::vector<uint8_t>> frames = codectest::TestFrames(dir, 640, 360, 150);
  ASSERT_EQ(frames.size(), 150u);
  const BITMAPINFOHEADER format = WVideo::I420Header(640, 360);
  const uint32_t target = 500000;
  Video_Encoder_Param param = codectest::OneLayer(640, 360, 15, target, 1);
  CVideoEncoderX264 encoder;
  ASSERT_TRUE(encoder.Open(&format, &param));
  uint64_t bytes = 0;
  EncodeToFile(encoder, frames, dir / "abr.h264", {}, &bytes);
  // 150 pictures at 15 a second last 10 seconds.
  const double bitsPerSecond = double(bytes) * 8 / 10.0;
  // The tolerance of 15% is 75,000, so 425,000 to 575,000 bit/s pass.
  EXPECT_NEAR(bitsPerSecond, target, target * 0.15);
}

TEST(X264Encoder, QuantisersFollowTheQuality) {
  const BITMAPINFOHEADER format = WVideo::I420Header(320, 240);
  // The expected quantisers fit 51 - quality / 2: quality 100 gives 1 and quality 0 gives 51. In
  // mode 2 the caller's 50 would give 26; the adapter's 80 for 1,024,000 and 10 for 20,000, as
  // listed in InterpolatesTheTable, give 11 and 46 instead.
  const struct {
    int mode;
    int quality;
    uint32_t bitrate;
    int qpMin;       // -1: not checked
    int qpConstant;  // -1: not checked
  } cases[] = {
      {0, 100, 300000, 1, -1},
      {0, 0, 300000, 51, -1},
      // Fixed quantiser: the adapter's quality from the normalised bitrate replaces the caller's.
      {2, 50, 1024000, -1, 11},
      {2, 50, 20000, -1, 46},
      {2, 50, 5120000, -1, 3},
  };
  for (const auto& c : cases) {
    Video_Encoder_Param param = codectest::OneLayer(320, 240, 15, c.bitrate, c.mode);
    param.nVBRQuality = c.quality;
    CVideoEncoderX264 encoder;
    ASSERT_TRUE(encoder.Open(&format, &param)) << c.mode << "/" << c.quality;
    X264Settings settings{};
    ASSERT_TRUE(encoder.GetSettings(&settings));
    if (c.qpMin >= 0) {
      EXPECT_EQ(settings.qpMin, c.qpMin) << c.quality;
    }
    if (c.qpConstant >= 0) {
      EXPECT_EQ(settings.qpConstant, c.qpConstant) << c.bitrate;
    }
  }
}

TEST(X264Encoder, NarrowPicturesRunOneThread) {
  EXPECT_EQ(X264ThreadCount(320), 1);
  // Depends on the machine: 2 on two processors, 4 on sixteen. The expected count is therefore
  // computed, not written down.
  const int wide = std::min(platform::OnlineProcessorCount(), 4);
  EXPECT_EQ(X264ThreadCount(321), wide);
  EXPECT_GE(wide, 1);
  // Tall pictures: x264 runs no more sliced threads than the picture has slices for.
  for (const auto& [width, threads] : {std::pair{320, 1}, std::pair{336, wide}}) {
    const BITMAPINFOHEADER format = WVideo::I420Header(width, 720);
    Video_Encoder_Param param = codectest::OneLayer(width, 720, 15, 300000);
    CVideoEncoderX264 encoder;
    ASSERT_TRUE(encoder.Open(&format, &param));
    X264Settings settings{};
    ASSERT_TRUE(encoder.GetSettings(&settings));
    EXPECT_EQ(settings.threads, threads) << width;
  }
}

TEST(X264Encoder, RefusesFormatsOtherThanPlanar420) {
  BITMAPINFOHEADER format = WVideo::I420Header(320, 240);
  // Only the fourcc changes. NV12 is 4:2:0 of the same byte size, but its chroma is interleaved,
  // and so it is refused.
  format.biCompression = WVideo::FOURCC_NV12;
  Video_Encoder_Param param = codectest::OneLayer(320, 240, 15, 300000);
  EXPECT_EQ(X264CodecDesc().OpenEncoder(&param, &format), nullptr);
  format.biCompression = WVideo::FOURCC_YV12;
  void* handle = X264CodecDesc().OpenEncoder(&param, &format);
  EXPECT_NE(handle, nullptr);
  // The OpenH264 table differs here: its test expects a kind other than 0 to fail.
  EXPECT_TRUE(X264CodecDesc().SetEncoderOption(handle, 7, &param));  // any kind reconfigures
  X264CodecDesc().CloseEncoder(handle);
}

// Quality adapter: 320 x 240 at 15 frames per second, so the normalised target is the target.
TEST(X264QualityAdapter, InterpolatesTheTable) {
  // 10,000 gives the same quality as 20,000, so the curve is flat at its low end rather than
  // falling to 0.
  const std::pair<int64_t, int> cases[] = {{100000, 43}, {64000, 35}, {10000, 10}, {20000, 10},
                                           {6000000, 95}, {1024000, 80}, {768000, 75}};
  for (const auto& [target, quality] : cases) EXPECT_EQ(QualityAdapter::Interpolate(target), quality) << target;
  EXPECT_EQ(QualityAdapter(320, 240, 100000, 15).Quality(), 43);
  // Normalising scales by pixels and frame rate to 320 x 240 x 15 = 1,152,000 a second: 400,000 x
  // 1,152,000 / (640 x 480 x 15) = 100,000.
  EXPECT_EQ(QualityAdapter(640, 480, 400000, 15).NormalisedTarget(), 100000);
}

// Feeds `windows` windows of 15 frames of `bytes` each; true when the last one reported a change.
bool FeedWindows(QualityAdapter& adapter, int windows, uint32_t bytes) {
  bool changed = false;
  for (int w = 0; w < windows; ++w) {
    // Each call overwrites changed, so a change reported in an earlier window is lost. The 15
    // matches the adapters' frame rate, which makes the last call the one that closes a window.
    for (int f = 0; f < 15; ++f) changed = adapter.Update(bytes);
  }
  return changed;
}

TEST(X264QualityAdapter, MovesTheTargetAfterHighAndLowWindows) {
  // The floor and the cap, worked out: 20,000 bytes are 160,000 bits, so from a target of 21,000
  // all 30 frames are over the limit, the factor is 1 - 30 / 30 = 0 and the floor of 20,000
  // applies. 8,000,000 x 1.5 would be 12,000,000, and 10,000,000 is the cap.
  const struct {
    const char* what;
    int64_t target;
    int windows;
    uint32_t bytes;
    bool changed;
    int64_t normalised;
  } cases[] = {
      // 15 x 1000 bytes = 120,000 bits a window, above 1.5 x 64,000; over 96,000 from the
      // 13th frame on, 3 frames a window: 64,000 x (1 - 6 / 30).
      {"one high window waits", 64000, 1, 1000, false, 64000},
      {"two high windows lower", 64000, 2, 1000, true, 51200},
      {"never below 20,000", 21000, 2, 20000, true, 20000},
      // 15 x 100 bytes = 12,000 bits, under 0.7 x 64,000 = 44,800: at most 1.5 x.
      {"nine low windows wait", 64000, 9, 100, false, 64000},
      {"ten low windows raise", 64000, 10, 100, true, 96000},
      {"raise capped", 8000000, 10, 100, true, 10000000},
  };
  for (const auto& c : cases) {
    // A new adapter for each case, because the run of high or low windows is remembered between
    // updates.
    QualityAdapter adapter(320, 240, c.target, 15);
    EXPECT_EQ(FeedWindows(adapter, c.windows, c.bytes), c.changed) << c.what;
    EXPECT_EQ(adapter.NormalisedTarget(), c.normalised) << c.what;
    // The quality has to follow the moved target, not stay at the one the adapter was built with.
    EXPECT_EQ(adapter.Quality(), QualityAdapter::Interpolate(c.normalised)) << c.what;
  }
}

// With a rate of 1 a single Update call closes a window, so two calls make the two high windows
// that lower the target.
TEST(X264QualityAdapter, AZeroFrameRateCountsAsOneFramePerWindow) {
  QualityAdapter adapter(320, 240, 64000, 0);
  // 64,000 x 1,152,000 / (320 x 240 x 1).
  EXPECT_EQ(adapter.NormalisedTarget(), 960000);
  // 160,000 bits a frame: every one-frame window is high; the second lowers the target by
  // 1 - 2 / (2 x 1), to the floor, where a rate of 0 would divide by zero.
  EXPECT_FALSE(adapter.Update(20000));
  EXPECT_TRUE(adapter.Update(20000));
  EXPECT_EQ(adapter.NormalisedTarget(), 20000);
}

TEST(X264QualityAdapter, AFrameBeyondTwiceTheTargetDropsTheRestOfItsWindow) {
  testsupport::TempDir dir;
  std::vector<std::vector<uint8_t>> frames = codectest::TestFrames(dir, 320, 240, 30);
  ASSERT_EQ(frames.size(), 30u);
  const BITMAPINFOHEADER format = WVideo::I420Header(320, 240);
  // 2,000 bit/s: the first picture alone is beyond 2 x target.
  Video_Encoder_Param param = codectest::OneLayer(320, 240, 15, 2000, 2);
  CVideoEncoderX264 encoder;
  ASSERT_TRUE(encoder.Open(&format, &param));
  std::vector<uint32_t> layers;
  for (std::vector<uint8_t>& picture : frames) {
    VideoSampleInfo frame = codectest::RawFrame(picture);
    VideoEncodedFrame out{};
    EXPECT_TRUE(encoder.Encode(&frame, &out));
    layers.push_back(out.layerCount);
  }
  // The first picture is coded, since its size is known only afterwards. At 320x240 and 15 frames
  // the normalised target stays 2,000, so the limit is 4,000 bits, or 500 bytes.
  EXPECT_EQ(layers[0], 1u);
  // Pictures 1 to 14 are the rest of the 15-picture window. They are dropped with success and no
  // layer, which is why the loop above still expects true from Encode.
  for (size_t i = 1; i < 15; ++i) EXPECT_EQ(layers[i], 0u) << i;
  EXPECT_EQ(layers[15], 1u);  // a new window encodes again
}

}  // namespace
