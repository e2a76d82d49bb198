// The Annex B helpers: NAL search, key-frame tests and SPS sizes, on hand-made parameter
// sets and on streams written by ffmpeg, checked against ffprobe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonvix/WVideo/VideoBitstream.h"
#include "tests/support/TempDir.h"
#include "tests/video/AnnexBWriter.h"

namespace {

using annexb::AppendNal;

std::vector<uint8_t> H264Stream(const annexb::H264Sps& sps) {
  std::vector<uint8_t> stream;
  AppendNal(&stream, {0x67}, annexb::H264SpsPayload(sps));
  AppendNal(&stream, {0x68}, {0xCE, 0x3C, 0x80});
  return stream;
}

// The parser must step over the VPS first. The type is in bits 1 to 6 of the first header byte:
// 0x40 gives 32 (VPS), 0x42 gives 33 (SPS).
std::vector<uint8_t> HevcStream(const annexb::HevcSps& sps) {
  std::vector<uint8_t> stream;
  AppendNal(&stream, {0x40, 0x01}, {0x0C, 0x01, 0xFF, 0xFF});  // VPS
  AppendNal(&stream, {0x42, 0x01}, annexb::HevcSpsPayload(sps));
  return stream;
}

struct SizeCase {
  const char* name;
  bool ok;
  int width, height;
};

TEST(VideoBitstream, H264SpsSizes) {
  annexb::H264Sps progressive;  // 120 x 68 macroblocks, bottom crop 4
  annexb::H264Sps interlaced;
  // Without frame_mbs_only_flag a map unit covers two macroblock rows: (33 + 1) * 2 * 16 = 1088
  // lines.
  interlaced.frameMbsOnly = false;
  interlaced.heightUnitsMinus1 = 33;
  interlaced.crop = false;
  annexb::H264Sps high = progressive;
  // Profile 100 puts chroma format, bit depths and scaling lists before the picture size, and poc
  // type 1 adds its offsets. A parser that misreads one of them loses its place and gets a wrong
  // size.
  high.profile = 100;
  high.scalingLists = true;
  high.pocType = 1;
  annexb::H264Sps croppedAway = progressive;
  croppedAway.cropBottom = 544;  // 1088 - 1088
  annexb::H264Sps tooWide = progressive;
  tooWide.widthMbsMinus1 = 1024;  // 16400
  annexb::H264Sps overCropped = progressive;
  // A crop unit is 2 pixels in 4:2:0, so 1000 units take 2000 pixels off 1920.
  overCropped.cropLeft = 1000;
  const std::pair<annexb::H264Sps, SizeCase> cases[] = {
      {progressive, {"1080p, bottom crop 4", true, 1920, 1080}},
      {interlaced, {"34 interlaced map units", true, 1920, 1088}},
      {high, {"high profile, scaling lists, poc type 1", true, 1920, 1080}},
      {croppedAway, {"height cropped to 0", false, 0, 0}},
      {tooWide, {"width over 16384", false, 0, 0}},
      {overCropped, {"width cropped below 0", false, 0, 0}},
  };
  for (const auto& [sps, expected] : cases) {
    const std::vector<uint8_t> stream = H264Stream(sps);
    // No valid size is -7, so the value shows whether a failed call wrote to its outputs.
    int width = -7, height = -7;
    EXPECT_EQ(H264_ParseSpsSize(stream.data(), int(stream.size()), &width, &height), expected.ok) << expected.name;
    EXPECT_EQ(width, expected.ok ? expected.width : -7) << expected.name;
    EXPECT_EQ(height, expected.ok ? expected.height : -7) << expected.name;
  }
}

TEST(VideoBitstream, HevcSpsSizes) {
  annexb::HevcSps base;  // 1920 x 1088, 4:2:0 window bottom 4
  annexb::HevcSps subLayers = base;
  subLayers.subLayersMinus1 = 2;
  annexb::HevcSps chroma422 = base;
  // 4:2:2 halves only the width: right 3 takes 6 pixels off 1920 for 1914, while bottom 4 now
  // takes 4 lines off 1088 for 1084.
  chroma422.chroma = 2;
  chroma422.right = 3;
  annexb::HevcSps chroma444 = base;
  chroma444.chroma = 3;
  chroma444.right = 3;
  annexb::HevcSps badChroma = base;
  badChroma.chroma = 4;
  annexb::HevcSps tooHigh = base;
  tooHigh.height = 16392;
  // The base window would bring the height down to 16392 - 8 = 16384, no longer over the limit.
  tooHigh.bottom = 0;
  annexb::HevcSps croppedAway = base;
  croppedAway.right = 960;
  const std::pair<annexb::HevcSps, SizeCase> cases[] = {
      {base, {"1920 x 1088, window 4", true, 1920, 1080}},
      {subLayers, {"three sub-layers", true, 1920, 1080}},
      {chroma422, {"4:2:2 units", true, 1914, 1084}},
      {chroma444, {"4:4:4 units", true, 1917, 1084}},
      {badChroma, {"chroma_format_idc 4", false, 0, 0}},
      {tooHigh, {"height over 16384", false, 0, 0}},
      {croppedAway, {"width cropped to 0", false, 0, 0}},
  };
  for (const auto& [sps, expected] : cases) {
    const std::vector<uint8_t> stream = HevcStream(sps);
    int width = -7, height = -7;
    EXPECT_EQ(HEVC_ParseSpsSize(stream.data(), int(stream.size()), &width, &height), expected.ok) << expected.name;
    EXPECT_EQ(width, expected.ok ? expected.width : -7) << expected.name;
    EXPECT_EQ(height, expected.ok ? expected.height : -7) << expected.name;
  }
}

// The units are a PPS and an IDR slice; read as H.265 their header bytes give types 52 and 50, not
// the SPS type 33. The start values 11 and 12 must survive all four failing calls.
TEST(VideoBitstream, BufferWithoutSpsLeavesTheOutputsAlone) {
  std::vector<uint8_t> stream;
  AppendNal(&stream, {0x68}, {0xCE, 0x3C, 0x80});
  AppendNal(&stream, {0x65}, {0x88, 0x84, 0x21});
  int width = 11, height = 12;
  EXPECT_FALSE(H264_ParseSpsSize(stream.data(), int(stream.size()), &width, &height));
  EXPECT_FALSE(HEVC_ParseSpsSize(stream.data(), int(stream.size()), &width, &height));
  EXPECT_FALSE(H264_ParseSpsSize(nullptr, 10, &width, &height));
  EXPECT_FALSE(H264_ParseSpsSize(stream.data(), int(stream.size()), nullptr, &height));
  EXPECT_EQ(width, 11);
  EXPECT_EQ(height, 12);
}

// NAL units given by their header bytes, each behind a 3-byte start code.
std::vector<uint8_t> Units(std::initializer_list<std::vector<uint8_t>> headers) {
  std::vector<uint8_t> stream;
  // An H.264 unit is 3 + 1 + 2 = 6 bytes long, an H.265 unit 3 + 2 + 2 = 7; the offsets expected
  // in the NAL search test build on this.
  for (const auto& header : headers) AppendNal(&stream, header, {0x80, 0x40}, 3);
  return stream;
}

// The first slice decides: an IDR after a P slice (0x41, type 1) does not make a key frame, nor
// does 0x26 (type 19) after 0x02 (type 1). H.265 types 16 to 23 are IRAP, so 0x2A (21), 0x2C (22)
// and 0x20 (16) count as key. Each stream also goes through the other codec's test, which must
// find no key frame in it.
TEST(VideoBitstream, KeyFrameTests) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    bool h264Key, hevcKey;
  } cases[] = {
      {"H.264 SPS PPS IDR", Units({{0x67}, {0x68}, {0x65}}), true, false},
      {"H.264 SPS PPS P IDR", Units({{0x67}, {0x68}, {0x41}, {0x65}}), false, false},
      {"H.264 SEI only", Units({{0x06}}), false, false},
      {"H.265 VPS SPS PPS CRA", Units({{0x40, 1}, {0x42, 1}, {0x44, 1}, {0x2A, 1}}), false, true},
      {"H.265 SEI then TRAIL_R", Units({{0x4E, 1}, {0x02, 1}, {0x26, 1}}), false, false},
      {"H.265 reserved 22 is IRAP", Units({{0x2C, 1}}), false, true},
      {"H.265 type 10 and 24 passed over", Units({{0x14, 1}, {0x30, 1}, {0x20, 1}}), false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(H264_IsKeyFrame(c.stream.data(), int(c.stream.size())), c.h264Key) << c.name;
    EXPECT_EQ(HEVC_IsKeyFrame(c.stream.data(), int(c.stream.size())), c.hevcKey) << c.name;
  }
}

TEST(VideoBitstream, StartCodesAndNalSearch) {
  const uint8_t two[] = {0, 0};
  int offset = -5;
  EXPECT_FALSE(FindStartCode(two, 2, &offset));
  EXPECT_EQ(offset, -5);
  const uint8_t some[] = {7, 0, 0, 0, 1, 0x65, 9};
  EXPECT_TRUE(FindStartCode(some, int(sizeof some), &offset));
  // The start code is reported at its 00 00 01, so the extra zero of a 4-byte code stays in front.
  // NextNalOffset goes past it, to the header byte at 2 + 3 = 5.
  EXPECT_EQ(offset, 2);
  EXPECT_EQ(NextNalOffset(some, some + sizeof some), 5);
  EXPECT_EQ(NextNalOffset(some + 5, some + sizeof some), 2);  // none left: the distance to the end

  const std::vector<uint8_t> stream = Units({{0x67}, {0x68}, {0x41}, {0x65}});
  const int slices[] = {1, 5};
  EXPECT_EQ(H264_FindNalOfTypes(stream.data(), int(stream.size()), slices, 2, &offset), 1);
  EXPECT_EQ(offset, 2 * 6 + 4);  // after the P slice's header byte
  const int none[] = {9};
  // A failed search returns -1 in place of the type and moves offset to the end of the data, where
  // FindStartCode leaves it alone.
  EXPECT_EQ(H264_FindNalOfTypes(stream.data(), int(stream.size()), none, 1, &offset), -1);
  EXPECT_EQ(offset, int(stream.size()));
  const std::vector<uint8_t> hevc = Units({{0x40, 1}, {0x2A, 1}});
  const int cra[] = {21};
  EXPECT_EQ(HEVC_FindNalOfTypes(hevc.data(), int(hevc.size()), cra, 1, &offset), 21);
  // 7 bytes of the first unit, the 3-byte start code and one header byte. The second byte of the
  // H.265 header still lies ahead.
  EXPECT_EQ(offset, 7 + 4);
}

TEST(VideoBitstream, BitReaderReadsZerosPastTheEnd) {
  const uint8_t bytes[] = {0b10100000, 0xFF};
  // The end is set after one byte; the 0xFF behind it would show up as ones if the reader went too
  // far.
  H264BitReader bits(bytes, bytes + 1);
  EXPECT_EQ(bits.ReadBits(0), 0u);
  EXPECT_EQ(bits.ReadUE(), 0u);  // 1
  EXPECT_EQ(bits.ReadUE(), 1u);  // 010
  EXPECT_EQ(bits.ReadBits(6), 0u);  // 4 zero bits, then past the end
  EXPECT_TRUE(bits.AtEnd());
  // An Exp-Golomb code with n leading zeros is worth 2^n - 1 plus the next n bits. Past the end no
  // closing 1 comes, so the count stops at 32: 2^32 - 1 + 0.
  EXPECT_EQ(bits.ReadUE(), 0xFFFFFFFFull);  // 32 zeros counted, then zeros

  const uint8_t escaped[] = {0x00, 0x00, 0x03, 0x80, 0x00, 0x00, 0x03};
  H264BitReader payload(escaped, escaped + sizeof escaped);
  // Without the two 03 bytes the payload is 00 00 80 00 00, 40 bits: sixteen zeros and a one, then
  // 23 zeros. The 03 at the very end must not keep AtEnd false.
  EXPECT_EQ(payload.ReadBits(17), 1u);  // the 03 after 00 00 is not payload
  EXPECT_EQ(payload.ReadBits(23), 0u);
  EXPECT_TRUE(payload.AtEnd());
}

// Streams written by ffmpeg: the parsers must agree with ffprobe.
TEST(VideoBitstream, SpsSizesAgreeWithFfprobe) {
  testsupport::TempDir dir;
  struct Case {
    const char* encoder;
    int width, height;
    const char* options;
    bool hevc;
  } cases[] = {
      {"libx264", 1366, 768, "", false},
      {"libx264", 1920, 1080, "", false},
      {"libx264", 642, 362, "-x264-params cqm=jvt", false},
      {"libx264", 720, 576, "-flags +ildct+ilme", false},
      {"libx265", 1920, 1080, "-pix_fmt yuv420p", true},
      {"libx265", 1920, 1080, "-pix_fmt yuv422p", true},
      {"libx265", 1920, 1080, "-pix_fmt yuv444p", true},
  };
  int index = 0;
  for (const Case& c : cases) {
    // The extension chooses ffmpeg's raw output format. The number keeps the names apart, because
    // ffmpeg without -y does not overwrite an existing file.
    const std::string path = dir / ("s" + std::to_string(index++) + (c.hevc ? ".h265" : ".h264"));
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    ASSERT_EQ(testsupport::Shell("timeout 120 ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=" + size +
                                 ":r=15 -frames:v 2 -c:v " + c.encoder + " -preset ultrafast " + c.options +
                                 (c.hevc ? " -x265-params log-level=error " : " ") + path),
              0)
        << path;
    const std::string probed =
        testsupport::ShellOutput("ffprobe -v error -show_entries stream=width,height -of csv=p=0 " + path);
    const std::string bytes = testsupport::ReadFile(path);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    int width = 0, height = 0;
    const bool ok = c.hevc ? HEVC_ParseSpsSize(data, int(bytes.size()), &width, &height)
                           : H264_ParseSpsSize(data, int(bytes.size()), &width, &height);
    EXPECT_TRUE(ok) << path;
    EXPECT_EQ(std::to_string(width) + "," + std::to_string(height) + "\n", probed) << c.encoder << " " << c.options;
    // ffprobe is held to the requested size too, so a stream encoded at another size cannot pass
    // just because both readers agree.
    EXPECT_EQ(probed, std::to_string(c.width) + "," + std::to_string(c.height) + "\n");
  }
}

}  // namespace
