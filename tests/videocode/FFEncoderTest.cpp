// The libavcodec encoder by name, run on libx264 through the test seam, since the
// VideoToolbox encoders it is made for do not exist here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/videocode/CodecTestSupport.h"
#include "third/VCodecWrapper/ffmpeg/FFDecoder.h"
#include "third/VCodecWrapper/ffmpeg/H264Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// InterleaveChroma and the decoder format use these constants as well, so the pictures passed to
// the helpers must have exactly this size.
constexpr int kEncWidth = 320;
constexpr int kEncHeight = 240;

// The encoder name is set through a free function and not on a handle, so it would outlast the
// test that set it. TearDown therefore clears it with null, and a test that opens this encoder has
// to use the fixture.
class FFEncoder : public testing::Test {
 protected:
  void SetUp() override { CH264Encoder_SetEncoderNameForTesting(kFFEncoderH264, "libx264"); }
  void TearDown() override { CH264Encoder_SetEncoderNameForTesting(kFFEncoderH264, nullptr); }
};

BITMAPINFOHEADER EncoderFormat(uint32_t fourcc, int width = kEncWidth) {
  BITMAPINFOHEADER format = WVideo::I420Header(width, kEncHeight);
  format.biCompression = fourcc;
  return format;
}

// The same picture with its chroma interleaved, U first (NV12) or V first (NV21).
std::vector<uint8_t> InterleaveChroma(const std::vector<uint8_t>& i420, bool uFirst) {
  // At 320x240 luma is 76800 and quarter 19200, so the first chroma pair comes from offsets 76800
  // (U) and 96000 (V). The output is as long as the input.
  const size_t luma = size_t(kEncWidth) * kEncHeight, quarter = luma / 4;
  std::vector<uint8_t> out(i420.begin(), i420.begin() + long(luma));
  for (size_t i = 0; i < quarter; ++i) {
    const uint8_t u = i420[luma + i], v = i420[luma + quarter + i];
    out.push_back(uFirst ? u : v);
    out.push_back(uFirst ? v : u);
  }
  return out;
}

struct EncodedPacket {
  std::vector<uint8_t> bytes;
  bool key;
};

// Encodes every frame, a key frame requested at `keyAt`; the packets that came out.
std::vector<EncodedPacket> EncodePictures(uint32_t fourcc, const std::vector<std::vector<uint8_t>>& frames, int keyAt = -1) {
  Video_Encoder_Param param = codectest::OneLayer(kEncWidth, kEncHeight, 15, 400000);
  // The interval is longer than the 80 frames the tests encode. The value 30 from OneLayer would
  // allow further key frames and hide whether the requested one was obeyed.
  param.nKeyFrameInterval = 1000;
  const BITMAPINFOHEADER format = EncoderFormat(fourcc);
  const VideoCodecDesc& desc = FFH264VtEncoderDesc();
  void* handle = desc.OpenEncoder(&param, &format);
  EXPECT_NE(handle, nullptr);
  std::vector<EncodedPacket> packets;
  if (!handle) return packets;
  for (size_t i = 0; i < frames.size(); ++i) {
    // Each frame is copied because RawFrame needs a mutable vector, and the copy lives until
    // EncodeFrame has returned. A fourcc other than I420 or NV12 is treated as V first.
    std::vector<uint8_t> picture = fourcc == WVideo::FOURCC_I420 ? frames[i] : InterleaveChroma(frames[i], fourcc == WVideo::FOURCC_NV12);
    VideoSampleInfo raw = codectest::RawFrame(picture, int(i) == keyAt);
    VideoEncodedFrame out{};
    EXPECT_TRUE(desc.EncodeFrame(handle, &raw, &out));
    EXPECT_EQ(out.layerCount, 1u);
    const VideoEncodedLayer& layer = out.layers[0];
    EXPECT_EQ(layer.width, kEncWidth);
    EXPECT_EQ(layer.height, kEncHeight);
    // A successful call may deliver zero bytes while the encoder is still looking ahead, so only
    // filled layers become packets. The bytes are copied because the layer merely points at them.
    if (layer.length > 0) packets.push_back({std::vector<uint8_t>(layer.data, layer.data + layer.length), layer.keyFrame != 0});
  }
  desc.CloseEncoder(handle);
  return packets;
}

std::vector<std::vector<uint8_t>> DecodePackets(const std::vector<EncodedPacket>& packets) {
  const BITMAPINFOHEADER format = EncoderFormat(WVideo::FOURCC_I420);
  void* handle = FFH264DecoderDesc().OpenDecoder(nullptr, &format);
  std::vector<std::vector<uint8_t>> pictures;
  // A failed open gives an empty list without a message, and the callers notice it through their
  // size checks.
  if (!handle) return pictures;
  for (const EncodedPacket& packet : packets) {
    std::vector<uint8_t> picture(format.biSizeImage);
    VideoDecodeBuffer buffer{};
    buffer.input = packet.bytes.data();
    buffer.inputLength = uint32_t(packet.bytes.size());
    buffer.output = picture.data();
    // Packets that yield no picture are left out, so positions match the packets only when every
    // decode succeeds.
    if (FFH264DecoderDesc().DecodeFrame(handle, &buffer, 1)) pictures.push_back(picture);
  }
  FFH264DecoderDesc().CloseDecoder(handle);
  return pictures;
}

// The second picture must be at least as long as the first. A difference of 1 in every byte gives
// 10 * log10(65025), about 48.1 dB, and a difference of 2 about 42.1 dB, so the limit of 45 used
// below lies between them. Identical pictures return 99, which avoids a division by zero.
double PicturePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) squares += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
  if (squares == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

TEST_F(FFEncoder, InterleavedChromaEncodesAsPlanar) {
  testsupport::TempDir dir;
  const std::vector<std::vector<uint8_t>> frames = codectest::TestFrames(dir, kEncWidth, kEncHeight, 80);
  ASSERT_EQ(frames.size(), 80u);
  const std::vector<std::vector<uint8_t>> planar = DecodePackets(EncodePictures(WVideo::FOURCC_I420, frames));
  ASSERT_GE(planar.size(), 10u);  // the encoder's look-ahead holds the rest back
  for (uint32_t fourcc : {WVideo::FOURCC_NV12, WVideo::FOURCC_NV21}) {
    const std::vector<std::vector<uint8_t>> pictures = DecodePackets(EncodePictures(fourcc, frames));
    ASSERT_EQ(pictures.size(), planar.size());
    // The reference is the decoded I420 run and not the source frames, so ordinary coding loss
    // does not count against the result. Swapped chroma planes would.
    for (size_t i = 0; i < pictures.size(); ++i) EXPECT_GE(PicturePsnr(pictures[i], planar[i]), 45.0) << fourcc << " " << i;
  }
}

TEST_F(FFEncoder, KeyFrameRequestGivesAKeyPacket) {
  testsupport::TempDir dir;
  const std::vector<std::vector<uint8_t>> frames = codectest::TestFrames(dir, kEncWidth, kEncHeight, 80);
  const std::vector<EncodedPacket> packets = EncodePictures(WVideo::FOURCC_I420, frames, 5);
  ASSERT_GE(packets.size(), 10u);
  std::vector<size_t> keys;
  for (size_t i = 0; i < packets.size(); ++i) {
    if (packets[i].key) keys.push_back(i);
  }
  // The positions are those of packets, which equal frame numbers as long as each picture gives
  // one packet in input order. Packet 0 is a key frame because a stream has to start with one.
  EXPECT_EQ(keys, (std::vector<size_t>{0, 5}));
}

TEST_F(FFEncoder, OpenRefusesOddAndUnknownInput) {
  Video_Encoder_Param param = codectest::OneLayer(641, kEncHeight, 15, 400000);
  BITMAPINFOHEADER odd = EncoderFormat(WVideo::FOURCC_I420, 641);
  EXPECT_EQ(FFH264VtEncoderDesc().OpenEncoder(&param, &odd), nullptr);
  BITMAPINFOHEADER yuy2 = EncoderFormat(WVideo::FOURCC_YUY2);
  // Capture starts after the odd width has been refused, so the message found below belongs to the
  // YUY2 attempt.
  codectest::StartLogCapture();
  EXPECT_EQ(FFH264VtEncoderDesc().OpenEncoder(&param, &yuy2), nullptr);
  EXPECT_TRUE(codectest::Logged(codectest::TakeLog(), "CH264Encoder: only FOURCC_I420 is supported currently."));
  EXPECT_EQ(FFH264VtEncoderDesc().OpenEncoder(nullptr, &odd), nullptr);
}

TEST_F(FFEncoder, RateModesAndOptions) {
  struct Case {
    // These rows apply to mode 0, where quality sets the quantiser range. The scale is inverted:
    // quality 96 gives the low range 3 to 6, and quality 3 gives 46 to 49.
    int quality, qmin, qmax;
  } cases[] = {{80, 8, 14}, {96, 3, 6}, {3, 46, 49}};
  for (const Case& c : cases) {
    Video_Encoder_Param param = codectest::OneLayer(kEncWidth, kEncHeight, 15, 400000, 0);
    param.nVBRQuality = c.quality;
    const BITMAPINFOHEADER format = EncoderFormat(WVideo::FOURCC_I420);
    // The class is used directly here because the test has to read the codec context, which the
    // descriptor functions do not expose.
    CH264Encoder encoder;
    ASSERT_TRUE(encoder.Open(&format, &param, kFFEncoderH264)) << c.quality;
    EXPECT_EQ(encoder.CodecContext()->qmin, c.qmin) << c.quality;
    EXPECT_EQ(encoder.CodecContext()->qmax, c.qmax) << c.quality;
    EXPECT_EQ(encoder.CodecContext()->max_qdiff, 3);
    encoder.Close();
  }

  Video_Encoder_Param param = codectest::OneLayer(kEncWidth, kEncHeight, 15, 400000, 1);
  const BITMAPINFOHEADER format = EncoderFormat(WVideo::FOURCC_I420);
  void* handle = FFH264VtEncoderDesc().OpenEncoder(&param, &format);
  ASSERT_NE(handle, nullptr);
  // The cast relies on the descriptor's handle being a CH264Encoder, so it has to change if
  // OpenEncoder ever returns another type.
  const AVCodecContext* context = static_cast<CH264Encoder*>(handle)->CodecContext();
  EXPECT_EQ(context->bit_rate, 400000);
  EXPECT_EQ(context->rc_max_rate, 400000);
  Video_Encoder_Param faster = param;
  faster.svc.nBitrate[0][0] = 900000;
  // Option 0 takes a complete parameter structure and applies the new bitrate to the open codec.
  // The tolerance expected below is a tenth of the rate: 900000 gives 90000.
  EXPECT_TRUE(FFH264VtEncoderDesc().SetEncoderOption(handle, 0, &faster));
  EXPECT_EQ(static_cast<CH264Encoder*>(handle)->CodecContext(), context);  // not reopened
  EXPECT_EQ(context->bit_rate, 900000);
  EXPECT_EQ(context->bit_rate_tolerance, 90000);
  EXPECT_EQ(context->rc_min_rate, 900000);
  int value = 1;
  EXPECT_TRUE(FFH264VtEncoderDesc().SetEncoderOption(handle, 1, &value));
  // An option number without a handler is refused, and so is a null handle.
  EXPECT_FALSE(FFH264VtEncoderDesc().SetEncoderOption(handle, 3, &faster));
  EXPECT_FALSE(FFH264VtEncoderDesc().SetEncoderOption(nullptr, 0, &faster));
  Video_Encoder_Param badMode = param;
  // The copy differs from the accepted parameters in the mode alone, so the refusal can only come
  // from the mode.
  badMode.nEncoderMode = 5;
  EXPECT_FALSE(FFH264VtEncoderDesc().SetEncoderOption(handle, 0, &badMode));
  FFH264VtEncoderDesc().CloseEncoder(handle);
}

}  // namespace
