// The converter against FFmpeg's own conversions of the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Sonvix/WVideo/ImageConvert.h"
#include "tests/support/TempDir.h"
#include "tools/vconv/RawPicture.h"

namespace {

// A small picture holds every colour bar, gradient and edge of the test pattern, and
// whole rows for the converter's wide paths; a larger one only costs the sanitizer time.
constexpr int kWidth = 320;
constexpr int kHeight = 180;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// One frame of FFmpeg's test pattern in each of the given pixel formats, from one run of
// ffmpeg (one output each): starting ffmpeg costs more than the conversions.
std::map<std::string, std::vector<uint8_t>> TestPatterns(const testsupport::TempDir& dir,
                                                        const std::vector<std::string>& pixFmts) {
  std::string command = "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=" + std::to_string(kWidth) +
                        "x" + std::to_string(kHeight);
  for (const std::string& pixFmt : pixFmts)
    command += " -frames:v 1 -pix_fmt " + pixFmt + " -f rawvideo " + dir / (pixFmt + ".raw");
  EXPECT_EQ(testsupport::Shell(command), 0) << command;
  std::map<std::string, std::vector<uint8_t>> patterns;
  for (const std::string& pixFmt : pixFmts) patterns[pixFmt] = Bytes(testsupport::ReadFile(dir / (pixFmt + ".raw")));
  return patterns;
}

// FFmpeg's conversions of a raw I420 picture to other pixel formats, from one run.
std::map<std::string, std::vector<uint8_t>> FromI420(const testsupport::TempDir& dir, const std::vector<uint8_t>& i420,
                                                    const std::vector<std::string>& pixFmts) {
  const std::string in = dir / "from.yuv";
  testsupport::WriteFile(in, std::string(i420.begin(), i420.end()));
  std::string command = "timeout 60 ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt yuv420p -s " +
                        std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -i " + in;
  for (const std::string& pixFmt : pixFmts)
    command += " -pix_fmt " + pixFmt + " -f rawvideo " + dir / ("from-" + pixFmt + ".raw");
  EXPECT_EQ(testsupport::Shell(command), 0) << command;
  std::map<std::string, std::vector<uint8_t>> converted;
  for (const std::string& pixFmt : pixFmts)
    converted[pixFmt] = Bytes(testsupport::ReadFile(dir / ("from-" + pixFmt + ".raw")));
  return converted;
}

std::vector<uint8_t> Convert(const std::string& inName, const std::string& outName, bool vflip,
                             const std::vector<uint8_t>& src) {
  BITMAPINFOHEADER in{};
  BITMAPINFOHEADER out{};
  EXPECT_TRUE(vconv::ParseFormat(inName, &in));
  EXPECT_TRUE(vconv::ParseFormat(outName, &out));
  for (BITMAPINFOHEADER* format : {&in, &out}) {
    format->biWidth = kWidth;
    format->biHeight = kHeight;
  }
  const vconv::Layout inLayout = vconv::PictureLayout(in.biCompression, in.biBitCount, kWidth, kHeight);
  const vconv::Layout outLayout = vconv::PictureLayout(out.biCompression, out.biBitCount, kWidth, kHeight);
  std::vector<uint8_t> dst(size_t(outLayout.bytes));
  void* converter = TImage_Convert_Create();
  EXPECT_TRUE(TImage_Convert_SetFormat(converter, &in, &out, vflip)) << inName << " -> " << outName;
  EXPECT_EQ(TImage_Convert_Process(converter, src.data(), uint32_t(src.size()), inLayout.stride, dst.data(),
                                   outLayout.stride),
            0)
      << inName << " -> " << outName;
  TImage_Convert_Destroy(&converter);
  return dst;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  const double mse = sum / double(a.size());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// Each capture format, as FFmpeg lays it out, converted to I420 by the converter matches
// FFmpeg's own yuv420p of the same picture. RGB counts as bottom-up, so vflip keeps the
// rows in FFmpeg's top-down order. The converter's "BGRA" and "RGBA" are libyuv's
// orders: A,R,G,B and A,B,G,R in memory.
TEST(ImageConverterPeer, CaptureFormatsToI420MatchFfmpeg) {
  testsupport::TempDir dir;
  const struct {
    const char* pixFmt;
    const char* format;
    bool vflip;
  } cases[] = {
      {"bgra", "0:32", true},      {"argb", "BGRA", true},     {"abgr", "RGBA", true},
      {"rgb24", "raw ", true},     {"bgr24", "0:24", true},    {"rgb565le", "RGB6", true},
      {"rgb565le", "0:16", true},  {"rgb555le", "RGB5", true}, {"rgb555le", "0:15", true},
      {"yuyv422", "YUY2", false},  {"yuyv422", "YUYV", false}, {"uyvy422", "UYVY", false},
      {"nv12", "NV12", false},     {"nv21", "NV21", false},    {"yuv420p", "I420", false},
  };
  std::vector<std::string> pixFmts;
  for (const auto& c : cases)
    if (std::find(pixFmts.begin(), pixFmts.end(), c.pixFmt) == pixFmts.end()) pixFmts.push_back(c.pixFmt);
  const std::map<std::string, std::vector<uint8_t>> patterns = TestPatterns(dir, pixFmts);
  const std::vector<uint8_t>& reference = patterns.at("yuv420p");
  ASSERT_EQ(reference.size(), size_t(kWidth * kHeight * 3 / 2));
  for (const auto& c : cases) {
    const std::vector<uint8_t>& source = patterns.at(c.pixFmt);
    ASSERT_FALSE(source.empty()) << c.pixFmt;
    const double psnr = Psnr(Convert(c.format, "I420", c.vflip, source), reference);
    EXPECT_GE(psnr, 40.0) << c.pixFmt << " as " << c.format;
  }
}

// I420 drawn as 32- and 24-bit RGB matches FFmpeg's conversion of the same I420 picture.
TEST(ImageConverterPeer, I420ToRgbMatchesFfmpeg) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> i420 = TestPatterns(dir, {"yuv420p"}).at("yuv420p");
  const struct {
    const char* pixFmt;
    const char* format;
  } cases[] = {{"bgra", "0:32"}, {"argb", "BGRA"}, {"rgb24", "raw "}, {"bgr24", "0:24"}};
  std::vector<std::string> pixFmts;
  for (const auto& c : cases) pixFmts.push_back(c.pixFmt);
  const std::map<std::string, std::vector<uint8_t>> expected = FromI420(dir, i420, pixFmts);
  for (const auto& c : cases) {
    const std::vector<uint8_t> ours = Convert("I420", c.format, true, i420);
    EXPECT_LE(MaxDifference(ours, expected.at(c.pixFmt)), 3) << c.pixFmt << " as " << c.format;
  }
}

// The command-line converter gives the library's picture, and refuses what it cannot do.
TEST(ImageConverterPeer, VconvConvertsOneRawPicture) {
  testsupport::TempDir dir;
  const std::map<std::string, std::vector<uint8_t>> patterns = TestPatterns(dir, {"bgra", "yuv420p"});
  const std::vector<uint8_t>& bgra = patterns.at("bgra");
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const std::string tool = VCONV_PATH;
  ASSERT_EQ(testsupport::Shell(tool + " --in 0:32 " + size + " " + dir / "bgra.raw" + " --out I420 " +
                               dir / "out.yuv" + " --vflip"),
            0);
  EXPECT_EQ(Bytes(testsupport::ReadFile(dir / "out.yuv")), Convert("0:32", "I420", true, bgra));
  EXPECT_GE(Psnr(Bytes(testsupport::ReadFile(dir / "out.yuv")), patterns.at("yuv420p")), 40.0);

  const std::string refused[] = {
      " --in 0:32 " + size + " " + dir / "bgra.raw" + " --out YUY2 " + dir / "x.raw",  // no I420 side
      " --in 0:32 " + std::to_string(kWidth) + "x" + std::to_string(kHeight + 2) + " " + dir / "bgra.raw" +
          " --out I420 " + dir / "x.raw",  // the file is too short for the size
      " --in 0:32 " + size + " " + dir / "missing.raw" + " --out I420 " + dir / "x.raw",
      " --in ABCDE " + size + " " + dir / "bgra.raw" + " --out I420 " + dir / "x.raw",
      " --out I420 " + dir / "x.raw",
  };
  for (const std::string& args : refused) EXPECT_NE(testsupport::Shell(tool + args + " 2>/dev/null"), 0) << args;
}

}  // namespace
