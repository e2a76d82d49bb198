// The OpenH264 simulcast encoder and the decoder, checked against FFmpeg.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "tests/videocode/CodecTestSupport.h"
#include "third/VCodecWrapper/x264/VideoEncoderX264.h"

namespace {

// Puts pictures through the encoder table that OpenH264CodecDesc returns and through the
// VIDEO_Decode functions, and takes FFmpeg's reading of the same bitstreams as the reference. The
// encoder tests open a handle, code raw I420 pictures and write both spatial layers to separate
// files for ffprobe and ffmpeg. The decoder tests get their input from x264 instead: TestFrames
// supplies pictures, X264Clip codes them one buffer per picture, and the buffers go through
// DecodeAll or a loop in the test. Nothing is shared between tests; each opens its own handles and
// works in local buffers.
const VideoCodecDesc& Codec() { return OpenH264CodecDesc(); }

// Layers run from small to large: OneLayer fills index 0 with 320x180, and index 1 doubles both
// sides to 640x360. The encoder test relies on this order when it compares spatialId with the
// layer index.
Video_Encoder_Param TwoLayers() {
  Video_Encoder_Param param = codectest::OneLayer(320, 180, 15, 200000);
  param.nSpatialLayers = 2;
  param.svc.nWidth[1] = 640;
  param.svc.nHeight[1] = 360;
  param.svc.nTemporalLayers[1] = 1;
  param.svc.nFrameRate[1] = 15;
  param.svc.nBitrate[1][0] = 600000;
  return param;
}

// Each frame of an x264 baseline clip as its own Annex B buffer.
std::vector<std::vector<uint8_t>> X264Clip(std::vector<std::vector<uint8_t>>& frames, int width, int height) {
  const BITMAPINFOHEADER format = WVideo::I420Header(width, height);
  Video_Encoder_Param param = codectest::OneLayer(width, height, 15, 400000);
  // X264EncoderTest.cpp expects level 1 to come out as Constrained Baseline.
  param.nEncoderProfile = 1;
  CVideoEncoderX264 encoder;
  std::vector<std::vector<uint8_t>> coded;
  // An encoder that does not open gives an empty list, which the callers' size assertions turn
  // into a failure.
  if (!encoder.Open(&format, &param)) return coded;
  for (std::vector<uint8_t>& picture : frames) {
    VideoSampleInfo frame = codectest::RawFrame(picture);
    VideoEncodedFrame out{};
    encoder.Encode(&frame, &out);
    // The bytes are copied out before the next Encode call. A picture that yields no layer leaves
    // no entry, so the result can be shorter than frames; callers compare the two counts.
    if (out.layerCount == 1) coded.emplace_back(out.layers[0].data, out.layers[0].data + out.layers[0].length);
  }
  return coded;
}

// Annex B units carry their own start codes, so buffers joined in coding order form one elementary
// stream that ffmpeg can read.
std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& parts) {
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Decodes each buffer; the pictures that came out, back to back.
std::vector<uint8_t> DecodeAll(const std::vector<std::vector<uint8_t>>& coded, const BITMAPINFOHEADER& format,
                               size_t* pictures = nullptr) {
  VideoCoderHandle handle = VIDEO_Decode_StartDecompress3(3, nullptr, &format, false, true);
  // EXPECT, not ASSERT: the fatal gtest macros need a function that returns void.
  EXPECT_TRUE(VIDEO_Coder_IsValid(handle));
  std::vector<uint8_t> all;
  // One buffer serves all pictures, so a picture has to be appended to the result before the next
  // decode call overwrites it.
  std::vector<uint8_t> picture(format.biSizeImage);
  for (const std::vector<uint8_t>& frame : coded) {
    VideoDecodeBuffer buffer{};
    buffer.input = frame.data();
    buffer.inputLength = uint32_t(frame.size());
    buffer.output = picture.data();
    // No picture is not treated as an error here; the callers notice a missing one from the byte
    // or picture count.
    if (!VIDEO_Decode_Decompress(&buffer, handle)) continue;
    EXPECT_EQ(buffer.outputSize, format.biSizeImage);
    all.insert(all.end(), picture.begin(), picture.begin() + buffer.outputSize);
    // Adds to the caller's counter without resetting it, so the caller starts it at 0.
    if (pictures) ++*pictures;
  }
  VIDEO_Decode_StopDecompress(&handle);
  return all;
}

TEST(OpenH264Encoder, TwoSpatialLayersGiveTwoStreamsThatFFmpegDecodes) {
  testsupport::TempDir dir;
  std::vector<std::vector<uint8_t>> frames = codectest::TestFrames(dir, 640, 360, 20);
  ASSERT_EQ(frames.size(), 20u);
  // The input has the size of the larger layer; the encoder derives the 320x180 layer from it.
  const BITMAPINFOHEADER format = WVideo::I420Header(640, 360);
  Video_Encoder_Param param = TwoLayers();
  void* encoder = Codec().OpenEncoder(&param, &format);
  ASSERT_NE(encoder, nullptr);
  std::ofstream streams[2] = {std::ofstream(dir / "s0.h264", std::ios::binary),
                              std::ofstream(dir / "s1.h264", std::ios::binary)};
  for (size_t i = 0; i < frames.size(); ++i) {
    // Picture 10 asks for a key frame in mid-stream. Both layers must then be key on that picture,
    // as on picture 0, and on no other.
    VideoSampleInfo frame = codectest::RawFrame(frames[i], i == 10);
    VideoEncodedFrame out{};
    ASSERT_TRUE(Codec().EncodeFrame(encoder, &frame, &out)) << i;
    ASSERT_EQ(out.layerCount, 2u) << i;
    for (uint32_t l = 0; l < 2; ++l) {
      const VideoEncodedLayer& layer = out.layers[l];
      EXPECT_EQ(layer.spatialId, l);
      EXPECT_EQ(layer.width, l == 0 ? 320 : 640);
      EXPECT_EQ(layer.height, l == 0 ? 180 : 360);
      EXPECT_EQ(layer.keyFrame, i == 0 || i == 10) << i;
      streams[l].write(reinterpret_cast<const char*>(layer.data), layer.length);
    }
  }
  Codec().CloseEncoder(encoder);
  // Closing flushes the buffered bytes, which ffprobe and ffmpeg need on disk before they open the
  // files.
  for (std::ofstream& stream : streams) stream.close();
  for (const auto& [name, width, height] : {std::tuple{"s0", 320, 180}, std::tuple{"s1", 640, 360}}) {
    const std::string path = dir / (std::string(name) + ".h264");
    EXPECT_EQ(codectest::ProbeValue(path, "width"), std::to_string(width));
    EXPECT_EQ(codectest::ProbeValue(path, "height"), std::to_string(height));
    const std::string decoded = dir / (std::string(name) + ".yuv");
    ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -i " + path +
                                 " -f rawvideo -pix_fmt yuv420p " + decoded),
              0);
    // The size proves that no picture was lost: 320 x 180 x 3 / 2 x 20 is 1,728,000 bytes for s0,
    // and 6,912,000 for s1.
    EXPECT_EQ(testsupport::ReadFile(decoded).size(), size_t(width * height * 3 / 2 * 20)) << name;
  }
}

TEST(OpenH264Encoder, OnlyKindZeroReconfigures) {
  const BITMAPINFOHEADER format = WVideo::I420Header(640, 360);
  Video_Encoder_Param param = TwoLayers();
  void* encoder = Codec().OpenEncoder(&param, &format);
  ASSERT_NE(encoder, nullptr);
  // A valid pointer, so that the refusal of kind 2 cannot be put down to a null value; the null
  // case follows with kind 0.
  int sink = 0;
  EXPECT_FALSE(Codec().SetEncoderOption(encoder, 2, &sink));
  EXPECT_FALSE(Codec().SetEncoderOption(encoder, 0, nullptr));
  param.nSpatialLayers = 1;
  EXPECT_TRUE(Codec().SetEncoderOption(encoder, 0, &param));
  Codec().CloseEncoder(encoder);
  BITMAPINFOHEADER yv12 = format;
  yv12.biCompression = WVideo::FOURCC_YV12;
  // Null is the expected answer to YV12 input here, whereas the x264 table in X264EncoderTest.cpp
  // opens for it.
  EXPECT_EQ(Codec().OpenEncoder(&param, &yv12), nullptr);
}

TEST(OpenH264Decoder, DecodesX264BaselineLikeFFmpeg) {
  testsupport::TempDir dir;
  // The second size also exercises cropping: 360 lines are 22.5 macroblock rows, so H.264 codes 23
  // rows (368 lines) and the decoder has to cut 8 off. 320x240 divides evenly by 16. The second
  // round overwrites the files of the first.
  for (const auto& [width, height] : {std::pair{320, 240}, std::pair{640, 360}}) {
    std::vector<std::vector<uint8_t>> frames = codectest::TestFrames(dir, width, height, 30);
    ASSERT_EQ(frames.size(), 30u);
    const std::vector<std::vector<uint8_t>> coded = X264Clip(frames, width, height);
    ASSERT_EQ(coded.size(), 30u);
    const std::string clip = dir / "clip.h264";
    const std::string reference = dir / "clip.yuv";
    testsupport::WriteFile(clip, codectest::Join(Concat(coded)));
    ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -i " + clip +
                                 " -f rawvideo -pix_fmt yuv420p " + reference),
              0);
    size_t pictures = 0;
    const std::vector<uint8_t> ours = DecodeAll(coded, WVideo::I420Header(width, height), &pictures);
    // Baseline has no B pictures and so no reordering: each buffer must give its picture at once,
    // without a flush at the end.
    EXPECT_EQ(pictures, 30u) << width;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both strings, which are
    // 3,456,000 bytes each at 320x240.
    EXPECT_TRUE(codectest::Join(ours) == testsupport::ReadFile(reference)) << width;
  }
}

TEST(OpenH264Decoder, YV12SwapsThePlanesAndAnIncompleteBufferGivesNothing) {
  testsupport::TempDir dir;
  std::vector<std::vector<uint8_t>> frames = codectest::TestFrames(dir, 320, 240, 1);
  ASSERT_EQ(frames.size(), 1u);
  const std::vector<std::vector<uint8_t>> coded = X264Clip(frames, 320, 240);
  ASSERT_EQ(coded.size(), 1u);
  const BITMAPINFOHEADER i420 = WVideo::I420Header(320, 240);
  BITMAPINFOHEADER yv12 = i420;
  yv12.biCompression = WVideo::FOURCC_YV12;
  const std::vector<uint8_t> a = DecodeAll(coded, i420);
  const std::vector<uint8_t> b = DecodeAll(coded, yv12);
  ASSERT_EQ(a.size(), size_t(320 * 240 * 3 / 2));
  // Must hold before the comparisons below: std::equal with three iterators reads as far into b as
  // the range in a is long.
  ASSERT_EQ(b.size(), a.size());
  const size_t luma = 320 * 240;
  // With 76,800 luma and 19,200 chroma bytes, I420 has U at 76,800 and V at 96,000, while YV12 has
  // V first. Hence the crossed offsets in the last two comparisons.
  const size_t chroma = luma / 4;
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + luma, b.begin()));
  EXPECT_TRUE(std::equal(a.begin() + luma, a.begin() + luma + chroma, b.begin() + luma + chroma));
  EXPECT_TRUE(std::equal(a.begin() + luma + chroma, a.end(), b.begin() + luma));

  // The parameter sets alone complete no picture.
  VideoCoderHandle handle = VIDEO_Decode_StartDecompress3(3, nullptr, &i420, false, true);
  ASSERT_TRUE(VIDEO_Coder_IsValid(handle));
  std::vector<uint8_t> picture(i420.biSizeImage);
  VideoDecodeBuffer buffer{};
  buffer.input = coded[0].data();
  buffer.inputLength = 30;  // SPS and PPS of an x264 stream fit in its first bytes
  buffer.output = picture.data();
  // A value other than 0 beforehand shows that the failing call itself clears outputSize.
  buffer.outputSize = 12345;
  EXPECT_FALSE(VIDEO_Decode_Decompress(&buffer, handle));
  EXPECT_EQ(buffer.outputSize, 0u);
  VIDEO_Decode_StopDecompress(&handle);
}

TEST(OpenH264Decoder, RefusesAPictureLargerThanTheOutputFormat) {
  testsupport::TempDir dir;
  std::vector<std::vector<uint8_t>> frames = codectest::TestFrames(dir, 1280, 720, 2);
  ASSERT_EQ(frames.size(), 2u);
  const std::vector<std::vector<uint8_t>> coded = X264Clip(frames, 1280, 720);
  ASSERT_EQ(coded.size(), 2u);
  // A decoded 1280x720 picture takes 1,382,400 bytes; this format offers 345,600.
  const BITMAPINFOHEADER small = WVideo::I420Header(640, 360);
  for (uint32_t fourcc : {WVideo::FOURCC_I420, WVideo::FOURCC_YV12}) {
    BITMAPINFOHEADER format = small;
    format.biCompression = fourcc;
    VideoCoderHandle handle = VIDEO_Decode_StartDecompress3(3, nullptr, &format, false, true);
    ASSERT_TRUE(VIDEO_Coder_IsValid(handle));
    constexpr size_t kGuard = 4096;
    // The extra 4,096 bytes lie behind the size the decoder was told. A write past the end changes
    // the 0xCD pattern and fails the test, where it would otherwise damage the heap unseen.
    std::vector<uint8_t> picture(format.biSizeImage + kGuard, 0xCD);
    // The refusal has to hold for the second picture too, not just for the one that first shows
    // the stream's size.
    for (const std::vector<uint8_t>& frame : coded) {
      VideoDecodeBuffer buffer{};
      buffer.input = frame.data();
      buffer.inputLength = uint32_t(frame.size());
      buffer.output = picture.data();
      EXPECT_FALSE(VIDEO_Decode_Decompress(&buffer, handle));
      EXPECT_EQ(buffer.outputSize, 0u);
    }
    // ASSERT stops at the first changed byte and prints its index, instead of reporting up to
    // 4,096 failures.
    for (size_t i = format.biSizeImage; i < picture.size(); ++i) ASSERT_EQ(picture[i], 0xCD) << i;
    VIDEO_Decode_StopDecompress(&handle);
  }
}

}  // namespace
