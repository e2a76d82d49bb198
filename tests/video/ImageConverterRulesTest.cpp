/*
 * Checks the image converter's rules on small synthetic pictures: row order, plane order, format
 * descriptions, and the refusal of pairs, sizes and strides it cannot handle. Most tests describe
 * an input and an output format, set the pair on a converter and then process a buffer; a pair can
 * be accepted when set and still be refused when processed. Destinations are often filled with
 * 0xAB beforehand, so counting that byte shows whether a refused call wrote anything. In-place
 * conversion is tested on the C++ class directly, the other conversions through the C functions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Sonvix/WVideo/ImageConvert.h"
#include "Sonvix/WVideo/TlibyuvConverter.h"
#include "tools/vconv/RawPicture.h"

namespace {

// Takes the compression and bit count from the name and the size as given, so zero and negative
// sizes reach the refusal tests unchanged. Parsing also accepts formats that the converter itself
// refuses, such as HEVC and 0:8.
BITMAPINFOHEADER Format(const std::string& name, int width, int height) {
  BITMAPINFOHEADER format{};
  EXPECT_TRUE(vconv::ParseFormat(name, &format)) << name;
  format.biWidth = width;
  format.biHeight = height;
  return format;
}

// One converter for one pair of formats.
class Converter {
 public:
  // The instance owns the handle until its destructor runs, so it is not to be copied: two
  // instances would destroy the same handle.
  Converter() : m_handle(TImage_Convert_Create()) {}
  ~Converter() { TImage_Convert_Destroy(&m_handle); }
  bool Set(const BITMAPINFOHEADER& in, const BITMAPINFOHEADER& out, bool vflip) {
    return TImage_Convert_SetFormat(m_handle, &in, &out, vflip);
  }
  void* handle() { return m_handle; }
  // Only the source length is handed over. The destination must already be large enough for the
  // output at dstStride, since the converter gets just its pointer.
  int Process(const std::vector<uint8_t>& src, int srcStride, std::vector<uint8_t>& dst, int dstStride) {
    return TImage_Convert_Process(m_handle, src.data(), uint32_t(src.size()), srcStride, dst.data(), dstStride);
  }

 private:
  void* m_handle;
};

TEST(ImageConverterRules, BottomUpRgbIsFlippedUnlessVflipSaysOtherwise) {
  // 32-bit RGB, 4 x 4, each row one grey level, darkest first in memory.
  constexpr int kSide = 4;
  std::vector<uint8_t> rgb(kSide * kSide * 4);
  for (int y = 0; y < kSide; ++y) {
    // All four bytes of a pixel get the row's level, 40, 100, 160 or 220, so channel order does
    // not matter and luma rises with the level.
    for (int x = 0; x < kSide; ++x) std::memset(&rgb[(y * kSide + x) * 4], 40 + 60 * y, 4);
  }
  for (bool vflip : {false, true}) {
    Converter converter;
    ASSERT_TRUE(converter.Set(Format("0:32", kSide, kSide), Format("I420", kSide, kSide), vflip));
    std::vector<uint8_t> i420(kSide * kSide * 3 / 2);
    ASSERT_EQ(converter.Process(rgb, kSide * 4, i420, kSide), 0);
    // Compares the first luma sample of the first and last rows. Without vflip the bottom-up RGB
    // is turned over and the brightest row leads; with it the memory order stays.
    const bool darkestFirst = i420[0] < i420[(kSide - 1) * kSide];
    EXPECT_EQ(darkestFirst, vflip) << "vflip " << vflip;
  }
}

TEST(ImageConverterRules, I420ToYV12SwapsTheChromaPlanes) {
  constexpr int kW = 8;
  constexpr int kH = 4;
  std::vector<uint8_t> i420(kW * kH * 3 / 2);
  // For 8 x 4, luma takes bytes 0 to 31, U 32 to 39 and V 40 to 47, so the checks below read the
  // first byte of each plane.
  std::memset(i420.data(), 100, kW * kH);
  std::memset(i420.data() + kW * kH, 50, kW * kH / 4);                // U
  std::memset(i420.data() + kW * kH * 5 / 4, 200, kW * kH / 4);       // V
  Converter converter;
  ASSERT_TRUE(converter.Set(Format("I420", kW, kH), Format("YV12", kW, kH), false));
  std::vector<uint8_t> yv12(i420.size());
  ASSERT_EQ(converter.Process(i420, kW, yv12, kW), 0);
  EXPECT_EQ(yv12[0], 100);
  EXPECT_EQ(yv12[kW * kH], 200) << "V comes first";
  EXPECT_EQ(yv12[kW * kH * 5 / 4], 50);
}

// A flipped I420 picture written as a planar or semi-planar one lands in the destination,
// rows reversed, and nothing before or after it is written.
TEST(ImageConverterRules, FlippedPlanarOutputStaysInsideTheDestination) {
  constexpr int kW = 8;
  constexpr int kH = 4;
  constexpr size_t kGuard = 256;
  std::vector<uint8_t> i420(kW * kH * 3 / 2);
  // The luma rows become 20, 70, 120 and 170 and the chroma 60, so no input byte equals the guard
  // byte 0xAB, which is 171.
  for (int row = 0; row < kH; ++row) std::memset(&i420[row * kW], 20 + 50 * row, kW);
  std::memset(i420.data() + kW * kH, 60, kW * kH / 2);
  for (const char* output : {"I420", "YV12", "NV12", "NV21", "YUY2", "0:32"}) {
    Converter converter;
    const BITMAPINFOHEADER out = Format(output, kW, kH);
    ASSERT_TRUE(converter.Set(Format("I420", kW, kH), out, true)) << output;
    const vconv::Layout layout = vconv::PictureLayout(out.biCompression, out.biBitCount, kW, kH);
    std::vector<uint8_t> guarded(kGuard + size_t(layout.bytes) + kGuard, 0xAB);
    // The destination starts kGuard bytes into the vector, so a write up to 256 bytes outside the
    // picture still lands in memory the test owns and shows up as a changed guard.
    ASSERT_EQ(TImage_Convert_Process(converter.handle(), i420.data(), uint32_t(i420.size()), kW,
                                     guarded.data() + kGuard, layout.stride),
              0)
        << output;
    EXPECT_EQ(std::count(guarded.begin(), guarded.begin() + kGuard, 0xAB), int64_t(kGuard)) << output << ": before";
    EXPECT_EQ(std::count(guarded.end() - kGuard, guarded.end(), 0xAB), int64_t(kGuard)) << output << ": after";
    // YUY2 and 32-bit RGB have no separate luma plane, so only their guards are checked. For the
    // others the first byte must be 170, from source row 3.
    const bool lumaPlaneFirst = std::string(output) != "YUY2" && std::string(output) != "0:32";
    if (lumaPlaneFirst) {
      EXPECT_EQ(guarded[kGuard], 20 + 50 * (kH - 1)) << output << ": the last row first";
    }
  }
}

TEST(ImageConverterRules, PairsWithoutAnI420SideOrAKnownFormatAreRefused) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"HEVC", "I420"}, {"0:8", "I420"}, {"I420", "HEVC"}, {"YUY2", "BGRA"}, {"0:32", "NV12"}};
  for (const auto& c : cases) {
    Converter converter;
    const BITMAPINFOHEADER in = Format(c.in, 64, 48);
    const BITMAPINFOHEADER out = Format(c.out, 64, 48);
    EXPECT_FALSE(converter.Set(in, out, false)) << c.in << " -> " << c.out;
    // Both buffers allow four bytes per pixel, so lack of room cannot be what causes the refusal.
    const std::vector<uint8_t> src(size_t(64) * 48 * 4, 0x80);
    std::vector<uint8_t> dst(size_t(64) * 48 * 4, 0xAB);
    EXPECT_NE(converter.Process(src, 64 * 4, dst, 64 * 4), 0) << c.in << " -> " << c.out << ": left unusable";
    EXPECT_EQ(std::count(dst.begin(), dst.end(), 0xAB), int64_t(dst.size())) << c.in << " -> " << c.out;
  }
  // A refused pair leaves a converter that worked before unusable too.
  Converter reused;
  ASSERT_TRUE(reused.Set(Format("0:32", 64, 48), Format("I420", 64, 48), false));
  ASSERT_FALSE(reused.Set(Format("YUY2", 64, 48), Format("BGRA", 64, 48), false));
  // The buffers and strides fit the first pair, 0:32 to I420, so this call would succeed if the
  // refused Set had left the old settings in place.
  const std::vector<uint8_t> src(size_t(64) * 48 * 4, 0x80);
  std::vector<uint8_t> dst(size_t(64) * 48 * 3 / 2, 0xAB);
  EXPECT_NE(reused.Process(src, 64 * 4, dst, 64), 0);

  // A null handle is answered with an error value: false from SetFormat, -1 from Process.
  EXPECT_FALSE(TImage_Convert_SetFormat(nullptr, nullptr, nullptr, false));
  EXPECT_EQ(TImage_Convert_Process(nullptr, nullptr, 0, 0, nullptr, 0), -1);
}

TEST(ImageConverterRules, ColourSpaceCodesGiveTheirFormats) {
  // The byte counts are width x height x bits / 8: 307,200 pixels give 1,228,800 at 32 bits,
  // 921,600 at 24, 614,400 at 16 and 460,800 at 12.
  const struct {
    int code;
    bool known;
    const char* compression;  // "" for uncompressed
    int planes;
    int bits;
    uint32_t bytes;
  } cases[] = {
      {8, true, "", 1, 32, 1228800},   {7, true, "", 1, 24, 921600},     {1, true, "I420", 3, 12, 460800},
      {2, true, "YV12", 3, 12, 460800}, {9, true, "NV12", 2, 12, 460800}, {11, true, "RGBA", 1, 32, 1228800},
      {12, true, "BGRA", 1, 32, 1228800}, {5, true, "RGB5", 1, 16, 614400}, {13, false, "", 0, 0, 0},
      {0, false, "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    BITMAPINFOHEADER format{};
    ASSERT_EQ(VideoCspToBitmapInfo(c.code, 640, 480, &format), c.known) << c.code;
    // For an unknown code only the false result is checked, not what the format holds afterwards.
    if (!c.known) continue;
    const uint32_t compression =
        *c.compression ? WVideo::MakeFourCC(c.compression[0], c.compression[1], c.compression[2], c.compression[3])
                       : 0;
    EXPECT_EQ(format.biSize, 40u);
    EXPECT_EQ(format.biWidth, 640);
    EXPECT_EQ(format.biHeight, 480);
    EXPECT_EQ(format.biCompression, compression) << c.code;
    EXPECT_EQ(format.biPlanes, c.planes) << c.code;
    EXPECT_EQ(format.biBitCount, c.bits) << c.code;
    EXPECT_EQ(format.biSizeImage, c.bytes) << c.code;
  }
}

TEST(ImageConverterRules, I420FormatOfAPicture) {
  BITMAPINFOHEADER yuy2{};
  ASSERT_TRUE(VideoCspToBitmapInfo(3, 640, 480, &yuy2));
  // The code above only supplies a filled-in 640 x 480 header; replacing the compression turns it
  // into a packed picture.
  yuy2.biCompression = WVideo::FOURCC_YUY2;
  BITMAPINFOHEADER out{};
  // False is not a failure here: out is still filled with an I420 format of the same size, 640 x
  // 480 x 3 / 2 = 460,800 bytes. True means the picture is already planar and keeps its own
  // format.
  EXPECT_FALSE(GetI420Format(yuy2, &out));
  EXPECT_EQ(out.biCompression, WVideo::FOURCC_I420);
  EXPECT_EQ(out.biSizeImage, 460800u);
  EXPECT_EQ(out.biBitCount, 12);
  EXPECT_EQ(out.biPlanes, 3);
  EXPECT_EQ(out.biWidth, 640);

  BITMAPINFOHEADER yv12 = yuy2;
  yv12.biCompression = WVideo::FOURCC_YV12;
  EXPECT_TRUE(GetI420Format(yv12, &out));
  EXPECT_EQ(out.biCompression, WVideo::FOURCC_YV12) << "a planar picture stays as it is";
  // The output pointer may be null when only the answer is wanted, as here for a planar picture.
  EXPECT_TRUE(GetI420Format(yv12, nullptr));
}

// Sizes that would make libyuv read past the source or write past the destination are
// refused before it runs, and the destination is left as it was.
TEST(ImageConverterRules, RefusesSizesThatReachOutsideTheBuffers) {
  constexpr int kW = 64;
  constexpr int kH = 48;
  struct Case {
    const char* name;
    const char* in;
    const char* out;
    int inW, inH, outW, outH;
    int64_t srcBytesDelta;  // to the tight source size
    int srcStride;          // 0: tight
    int dstStride;          // 0: tight
    bool accepted;
  };
  // Chroma rounds up at odd sizes. A row of I420 5 wide needs 3 bytes in each chroma plane, but
  // half of a stride of 5 is only 2; NV12 needs 3 pairs, 6 bytes, in that same stride. Both are
  // refused although the luma row fits.
  const Case cases[] = {
      {"tight BGRA source", "0:32", "I420", kW, kH, kW, kH, 0, 0, 0, true},
      {"BGRA source one byte short", "0:32", "I420", kW, kH, kW, kH, -1, 0, 0, false},
      {"RGB24 source one byte short", "raw ", "I420", kW, kH, kW, kH, -1, 0, 0, false},
      {"RGB565 source one byte short", "RGB6", "I420", kW, kH, kW, kH, -1, 0, 0, false},
      {"YUY2 source one byte short", "YUY2", "I420", kW, kH, kW, kH, -1, 0, 0, false},
      {"NV12 source one byte short", "NV12", "I420", kW, kH, kW, kH, -1, 0, 0, false},
      {"I420 source one byte short", "I420", "0:32", kW, kH, kW, kH, -1, 0, 0, false},
      {"tight NV21 of odd height", "NV21", "I420", 6, 3, 6, 3, 0, 0, 0, true},
      {"NV21 of odd height one byte short", "NV21", "I420", 6, 3, 6, 3, -1, 0, 0, false},
      {"tight odd-sized I420 to RGB24", "I420", "0:24", 5, 3, 5, 3, 0, 0, 0, true},
      {"I420 destination stride below the row", "0:32", "I420", kW, kH, kW, kH, 0, 0, kW - 1, false},
      {"odd I420 destination whose chroma row is cut", "0:32", "I420", 5, 4, 5, 4, 0, 0, 5, false},
      {"RGB destination stride below the row", "I420", "BGRA", kW, kH, kW, kH, 0, 0, kW * 4 - 1, false},
      {"YUY2 destination stride below the row", "I420", "YUY2", kW, kH, kW, kH, 0, 0, kW * 2 - 1, false},
      {"NV12 destination stride below the row", "I420", "NV12", 5, 4, 5, 4, 0, 0, 5, false},
      {"I420 source stride below the row", "I420", "0:32", kW, kH, kW, kH, 0, kW - 2, 0, false},
      {"zero width", "0:32", "I420", 0, kH, 0, kH, 0, 0, 0, false},
      {"zero height", "I420", "0:32", kW, 0, kW, 0, 0, 0, 0, false},
      {"negative height", "0:32", "I420", kW, -kH, kW, -kH, 0, 0, 0, false},
      {"negative width", "I420", "0:32", -kW, kH, -kW, kH, 0, 0, 0, false},
      {"output larger than the input", "0:32", "I420", kW, kH, kW + 2, kH, 0, 0, 0, false},
      {"output taller than the input", "I420", "0:32", kW, kH, kW, kH + 2, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    const BITMAPINFOHEADER in = Format(c.in, c.inW, c.inH);
    const BITMAPINFOHEADER out = Format(c.out, c.outW, c.outH);
    // The layouts use absolute sizes, so a case with a negative size still gets a real buffer and
    // must be refused for its sign.
    const vconv::Layout inLayout = vconv::PictureLayout(in.biCompression, in.biBitCount, std::abs(c.inW),
                                                        std::abs(c.inH));
    const vconv::Layout outLayout = vconv::PictureLayout(out.biCompression, out.biBitCount, std::abs(c.outW),
                                                         std::abs(c.outH));
    std::vector<uint8_t> src(size_t(inLayout.bytes + c.srcBytesDelta), 0x80);
    const int dstStride = c.dstStride ? c.dstStride : outLayout.stride;
    // The destination the caller means: its picture at its stride.
    const vconv::Layout claimed = vconv::PictureLayout(out.biCompression, out.biBitCount,
                                                       std::abs(c.outW), std::abs(c.outH));
    // Scales the tight size to the stride under test: I420 of 64 x 48 takes 4,608 bytes at stride
    // 64, so 4,536 at stride 63. The divisor is kept at 1 or more in case an empty picture has a
    // zero stride.
    const int64_t dstBytes = claimed.bytes * dstStride / std::max(claimed.stride, 1);
    std::vector<uint8_t> dst(size_t(std::max<int64_t>(dstBytes, 1)), 0xAB);
    Converter converter;
    // Even the bad sizes are accepted at this point; the refusal has to come from Process, which
    // sees the buffers and strides.
    ASSERT_TRUE(converter.Set(in, out, true)) << c.name;
    const int result = converter.Process(src, c.srcStride ? c.srcStride : inLayout.stride, dst, dstStride);
    if (c.accepted) {
      EXPECT_EQ(result, 0) << c.name;
      continue;
    }
    EXPECT_NE(result, 0) << c.name;
    EXPECT_EQ(std::count(dst.begin(), dst.end(), 0xAB), int64_t(dst.size())) << c.name << ": destination touched";
  }
}

// libyuv refuses most of these itself; the converter must not get that far.
TEST(ImageConverterRules, ZeroOrNegativeSizesAreRefusedBeforeLibyuv) {
  struct Case {
    const char* in;
    const char* out;
    int w, h;
  };
  const Case cases[] = {
      {"0:32", "I420", 0, 48}, {"I420", "0:32", 64, 0}, {"0:32", "I420", -64, 48}, {"I420", "BGRA", -64, 48},
  };
  for (const Case& c : cases) {
    Converter converter;
    ASSERT_TRUE(converter.Set(Format(c.in, c.w, c.h), Format(c.out, c.w, c.h), false));
    // Room for 64 x 48 at four bytes per pixel, so the size in the format is the only thing wrong
    // with the call.
    const std::vector<uint8_t> src(64 * 48 * 4, 0x80);
    std::vector<uint8_t> dst(64 * 48 * 4, 0xAB);
    testing::internal::CaptureStdout();
    const int result = converter.Process(src, 64 * 4, dst, 64 * 4);
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(result, 0) << c.in << " " << c.w << "x" << c.h;
    // A nonzero result alone could also come from libyuv. The exact text, with nothing else
    // printed, shows that the converter stopped the call itself.
    EXPECT_EQ(printed, "TlibyuvConverter::Convert,failed to convert data,invalid param.\n") << c.in << " " << c.w;
  }
}

TEST(ImageConverterRules, ConvertsInPlaceThroughItsCopy) {
  constexpr int kW = 16;
  constexpr int kH = 8;
  std::vector<uint8_t> rgb(kW * kH * 4);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);

  WImageFilter::TlibyuvConverter same;
  ASSERT_TRUE(same.SetBmpInfo(Format("I420", kW, kH), Format("I420", kW, kH), false));
  std::vector<uint8_t> untouched = rgb;
  // Equal formats without a flip return 12 instead of 0, so a caller that tests for 0 alone would
  // take this for an error.
  EXPECT_EQ(same.ConvertInPlace(untouched.data(), uint32_t(untouched.size()), kW), 12) << "nothing to do";
  EXPECT_EQ(untouched, rgb);

  WImageFilter::TlibyuvConverter toI420;
  ASSERT_TRUE(toI420.SetBmpInfo(Format("0:32", kW, kH), Format("I420", kW, kH), false));
  std::vector<uint8_t> expected(kW * kH * 3 / 2);
  // The conversion between two buffers provides the reference for the in-place one.
  ASSERT_EQ(toI420.Convert(rgb.data(), uint32_t(rgb.size()), kW * 4, expected.data(), kW), 0);
  std::vector<uint8_t> buffer = rgb;
  ASSERT_EQ(toI420.ConvertInPlace(buffer.data(), uint32_t(buffer.size()), kW * 4), 0);
  // The I420 result fills the first 192 bytes of the 512-byte buffer; what follows it is not
  // compared.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));

  // I420 grows to 32 bits: the buffer of the I420 picture cannot hold it.
  WImageFilter::TlibyuvConverter toRgb;
  ASSERT_TRUE(toRgb.SetBmpInfo(Format("I420", kW, kH), Format("0:32", kW, kH), false));
  std::vector<uint8_t> small = expected;
  // 16 x 8 at 32 bits needs 512 bytes and the buffer has 192, so the refusal must come before
  // anything is written back.
  EXPECT_NE(toRgb.ConvertInPlace(small.data(), uint32_t(small.size()), kW), 0);
  EXPECT_EQ(small, expected);
}

// A FourCC output takes any bit count: bit count / 8 x width past an int is refused, not
// wrapped to a stride that happens to fit the buffer.
TEST(ImageConverterRules, InPlaceStrideBeyondAnIntIsRefused) {
  constexpr int kW = 524609;  // 8191 x kW wraps to 2,105,023, above 4 x kW
  constexpr int kH = 2;
  BITMAPINFOHEADER out = Format("BGRA", kW, kH);
  // 65535 / 8 is 8191 bytes per pixel, a true stride of 4,297,072,319. Less 2^32 that is
  // 2,105,023, which looks like a plausible row because 4 x kW is 2,098,436.
  out.biBitCount = 65535;
  WImageFilter::TlibyuvConverter converter;
  ASSERT_TRUE(converter.SetBmpInfo(Format("I420", kW, kH), out, false));
  // Holds two rows at the wrapped stride and some spare, so a size check made with the wrapped
  // value would pass.
  std::vector<uint8_t> buffer(size_t(2105023) * kH + 4096, 0x80);
  const std::vector<uint8_t> before = buffer;
  // The source stride is one above the odd width, so half of it, 262,305, covers the rounded-up
  // chroma row. The input side is then valid and only the output stride is left to refuse.
  EXPECT_NE(converter.ConvertInPlace(buffer.data(), uint32_t(buffer.size()), kW + 1), 0);
  EXPECT_TRUE(buffer == before) << "buffer touched";
}

TEST(ImageConverterRules, MotionJpegIsSizedByItsOwnLength) {
  Converter converter;
  ASSERT_TRUE(converter.Set(Format("MJPG", 64, 48), Format("I420", 64, 48), false));
  // A JPEG picture starts with the bytes FF D8, which this buffer lacks. Compressed data has no
  // rows, so the stride passed below is 0 and the byte count alone gives its length.
  const std::vector<uint8_t> garbage(32, 0xFF);
  std::vector<uint8_t> dst(64 * 48 * 3 / 2);
  EXPECT_NE(converter.Process(garbage, 0, dst, 64), 0) << "not a JPEG picture";
}

}  // namespace
