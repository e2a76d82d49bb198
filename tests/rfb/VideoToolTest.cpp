// The Video encoding end to end: rfbtool serve and snapshot speaking it over loopback,
// and dumped streams read by ffprobe and ffmpeg as independent H.264 decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include "Sonvix/WVideo/ImageConvert.h"
#include "platform/clock.h"
#include "rdr/MemOutStream.h"
#include "rfb/ConnectionParams.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/TransImageGetter.h"
#include "rfb/VideoEncoder.h"
#include "rfb/VideoFormat.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

namespace {

const rfb::PixelFormat kToolRgb888(32, 24, false, true, 255, 255, 255, 16, 8, 0);

// A smooth picture as R, G, B triples: waves of colour and a soft bright disc.
std::vector<uint8_t> SmoothRgb(int w, int h) {
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x - w * 0.6, dy = y - h * 0.4;
      const double disc = 90.0 * std::exp(-(dx * dx + dy * dy) / (0.02 * w * w));
      uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      p[0] = uint8_t(std::min(255.0, 110 + 60 * std::sin(x / 37.0) + disc));
      p[1] = uint8_t(std::min(255.0, 120 + 50 * std::cos(y / 29.0) + disc));
      p[2] = uint8_t(std::min(255.0, 60 + 100.0 * (x + y) / (w + h) + disc));
    }
  return rgb;
}

std::string Ppm(int w, int h, const std::vector<uint8_t>& rgb) {
  return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" +
         std::string(reinterpret_cast<const char*>(rgb.data()), rgb.size());
}

std::vector<uint8_t> FlipRows(const std::vector<uint8_t>& rgb, int w, int h) {
  std::vector<uint8_t> out(rgb.size());
  const size_t row = size_t(w) * 3;
  for (int y = 0; y < h; ++y) std::memcpy(&out[size_t(y) * row], &rgb[size_t(h - 1 - y) * row], row);
  return out;
}

double RgbPsnr(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
    squares += d * d;
  }
  if (squares == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

// ImageMagick's PSNR of two PPM files (0 when it cannot tell).
double MagickPsnr(const std::string& a, const std::string& b) {
  const std::string text = testsupport::ShellOutput("compare -metric PSNR " + a + " " + b + " null: 2>&1");
  return std::atof(text.c_str());
}

// Restores the encoder's parameters and the clock.
struct ToolParamsGuard {
  ~ToolParamsGuard() {
    rfb::VideoEncoder::enableSVC.setParam(true);
    rfb::VideoEncoder::isNetImageUpright.setParam(false);
    rfb::VideoEncoder::forceKeyFrame.setParam(false);
    platform::ResetClockForTest();
  }
};

// Frames of one Video encoder over a picture, their payloads appended to an Annex B file.
class VideoDumper {
 public:
  VideoDumper(int w, int h, const std::vector<uint8_t>& rgb) : fb(kToolRgb888, w, h), writer(&cp, &out) {
    int stride = 0;
    uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* c = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        const uint32_t v = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        std::memcpy(p + (size_t(y) * size_t(stride) + size_t(x)) * 4, &v, 4);
      }
    cp.width = w;
    cp.height = h;
    cp.setPF(kToolRgb888);
    tig.init(&fb, kToolRgb888, &writer);
    encoder.reset(static_cast<rfb::VideoEncoder*>(rfb::VideoEncoder::create(&writer)));
  }
  // Encodes the whole picture once; the payload goes to the dump.
  bool Frame() {
    const size_t before = out.length();
    writer.writeFramebufferUpdateStart();
    rfb::Rect actual;
    const bool ok = encoder->writeRect(fb.getRect(), &tig, &actual);
    writer.writeFramebufferUpdateEnd();
    const uint8_t* p = static_cast<const uint8_t*>(out.data()) + before;
    // Update header 4, rectangle header 12, N 4, type byte 1.
    if (ok) dump.append(reinterpret_cast<const char*>(p) + 21, out.length() - before - 21);
    return ok;
  }
  rfb::ManagedPixelBuffer fb;
  rfb::ConnectionParams cp;
  rdr::MemOutStream out;
  rfb::SMsgWriterV3 writer;
  rfb::TransImageGetter tig;
  std::unique_ptr<rfb::VideoEncoder> encoder;
  std::string dump;
};

struct ProbedFrame {
  int width = 0, height = 0;
  bool key = false;
};

std::vector<ProbedFrame> Probe(const std::string& file) {
  std::vector<ProbedFrame> frames;
  std::istringstream lines(testsupport::ShellOutput(
      "ffprobe -v error -show_frames -show_entries frame=width,height,key_frame -of compact=p=0:nk=0 " + file));
  std::string line;
  while (std::getline(lines, line)) {
    ProbedFrame f;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '|')) {
      if (field.rfind("width=", 0) == 0) f.width = std::atoi(field.c_str() + 6);
      if (field.rfind("height=", 0) == 0) f.height = std::atoi(field.c_str() + 7);
      if (field.rfind("key_frame=", 0) == 0) f.key = field == "key_frame=1";
    }
    if (f.width > 0) frames.push_back(f);
  }
  return frames;
}

// A 1921 x 1081 frame buffer makes 1920 x 1080 frames; key frames come first, 15 s apart
// (not at 14,999 ms) and once per request; ffmpeg decodes every frame without a word.
TEST(VideoStream, FfprobeSeesEvenFramesAndKeyFramesOnTheClock) {
  ToolParamsGuard guard;
  testsupport::TempDir dir;
  for (bool svc : {true, false}) {
    SCOPED_TRACE(svc ? "svc" : "single layer");
    rfb::VideoEncoder::enableSVC.setParam(svc);
    platform::FreezeClockForTest();
    VideoDumper dumper(1921, 1081, SmoothRgb(1921, 1081));
    struct Step {
      int64_t advanceMs;
      bool force;
      bool key;
    };
    const Step steps[] = {{0, false, true},   {62, false, false},    {14937, false, false}, {1, false, true},
                          {62, false, false}, {62, true, true},      {62, false, false}};
    for (const Step& step : steps) {
      platform::AdvanceClockForTest(step.advanceMs * 1000);
      if (step.force) rfb::VideoEncoder::forceKeyFrame.setParam(true);
      ASSERT_TRUE(dumper.Frame());
      EXPECT_FALSE(rfb::VideoEncoder::forceKeyFrame);
    }
    platform::ResetClockForTest();
    const std::string file = dir / (svc ? "svc.h264" : "single.h264");
    testsupport::WriteFile(file, dumper.dump);
    const std::vector<ProbedFrame> frames = Probe(file);
    ASSERT_EQ(frames.size(), std::size(steps));
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].width, 1920) << i;
      EXPECT_EQ(frames[i].height, 1080) << i;
      EXPECT_EQ(frames[i].key, steps[i].key) << i;
    }
    EXPECT_EQ(testsupport::ShellOutput("ffmpeg -v error -i " + file + " -f null - 2>&1"), "");
  }
}

// ffmpeg's decode of the stream is the picture turned upside down unless the encoder
// sends it upright.
TEST(VideoStream, FfmpegSeesThePictureUpsideDownUnlessSentUpright) {
  ToolParamsGuard guard;
  testsupport::TempDir dir;
  const int w = 320, h = 240;
  const std::vector<uint8_t> rgb = SmoothRgb(w, h);
  testsupport::WriteFile(dir / "upright.ppm", Ppm(w, h, rgb));
  testsupport::WriteFile(dir / "flipped.ppm", Ppm(w, h, FlipRows(rgb, w, h)));
  for (bool upright : {false, true}) {
    SCOPED_TRACE(upright ? "upright" : "bottom row first");
    rfb::VideoEncoder::isNetImageUpright.setParam(upright);
    VideoDumper dumper(w, h, rgb);
    ASSERT_TRUE(dumper.Frame());
    const std::string stream = dir / "frame.h264";
    const std::string decoded = dir / "decoded.ppm";
    testsupport::WriteFile(stream, dumper.dump);
    ASSERT_EQ(testsupport::Shell("ffmpeg -v error -y -i " + stream + " -frames:v 1 " + decoded), 0);
    const std::string same = dir / (upright ? "upright.ppm" : "flipped.ppm");
    const std::string other = dir / (upright ? "flipped.ppm" : "upright.ppm");
    EXPECT_GE(MagickPsnr(same, decoded), 35.0);
    EXPECT_LT(MagickPsnr(other, decoded), 25.0);
  }
}

// Our server and client speaking Video: the snapshot is the served picture, and the
// dumped payloads are a stream ffprobe reads.
TEST(VideoTool, SnapshotOfServedVideoMatchesThePictureAndDumpsItsStream) {
  testsupport::TempDir dir;
  const int w = 320, h = 240;
  const std::vector<uint8_t> rgb = SmoothRgb(w, h);
  const std::string image = dir / "picture.ppm";
  testsupport::WriteFile(image, Ppm(w, h, rgb));
  const std::string port = std::to_string(testsupport::FreePort());
  const std::string serveLog = dir / "serve.log";
  testsupport::ChildProcess server(
      {RFBTOOL_PATH, "serve", "--port", port, "--security", "none", "--image", image, "--encoding", "video"}, serveLog);
  ASSERT_TRUE(testsupport::WaitForFileText(serveLog, "listening on", 10000));
  for (const char* pf : {"rgb888", "rgb565"}) {
    SCOPED_TRACE(pf);
    const std::string out = dir / (std::string(pf) + ".ppm");
    const std::string dump = dir / (std::string(pf) + ".h264");
    testsupport::ChildProcess snap({RFBTOOL_PATH, "snapshot", "--addr", "127.0.0.1:" + port, "--encoding", "video",
                                    "--pf", pf, "--dump-h264", dump, "--out", out},
                                   dir / "snap.log");
    ASSERT_EQ(snap.Wait(10000), 0) << testsupport::ReadFile(dir / "snap.log");
    const std::string picture = testsupport::ReadFile(out);
    const std::string header = "P6\n320 240\n255\n";
    ASSERT_EQ(picture.substr(0, header.size()), header);
    const std::string served(reinterpret_cast<const char*>(rgb.data()), rgb.size());
    EXPECT_GE(RgbPsnr(picture.substr(header.size()), served), 35.0);
    const std::vector<ProbedFrame> frames = Probe(dump);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].key);
    EXPECT_EQ(frames[0].width, 320);
  }
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(10000), 0);
}

// Converts with the records the Video encoder and decoder hand the converter, upright.
std::vector<uint8_t> ConvertLikeVideo(const BITMAPINFOHEADER& in, const BITMAPINFOHEADER& out,
                                      const std::string& src, int srcStride, int dstStride) {
  std::vector<uint8_t> dst(out.biSizeImage);
  void* converter = TImage_Convert_Create();
  const bool ok = TImage_Convert_SetFormat(converter, &in, &out, true) &&
                  TImage_Convert_Process(converter, reinterpret_cast<const uint8_t*>(src.data()),
                                         uint32_t(src.size()), srcStride, dst.data(), dstStride) == 0;
  TImage_Convert_Destroy(&converter);
  if (!ok) dst.clear();
  return dst;
}

// How far our picture's channels lie from ffmpeg's BGRA, with each of ffmpeg's channels
// cut to the bits the client format keeps: the largest difference, and how many
// channels differ by more than `allowed`.
struct ChannelDiff {
  int worst = 0;
  size_t beyond = 0, channels = 0;
};
ChannelDiff CompareChannels(const std::vector<uint8_t>& ours, const rfb::PixelFormat& pf, const std::string& bgra,
                            int allowed) {
  const size_t bytes = size_t(pf.bpp / 8);
  ChannelDiff d;
  for (size_t i = 0; i * 4 + 3 < bgra.size() && (i + 1) * bytes <= ours.size(); ++i) {
    uint32_t v = 0;
    std::memcpy(&v, &ours[i * bytes], bytes);
    const int shifts[3] = {pf.redShift, pf.greenShift, pf.blueShift};
    const int maxima[3] = {pf.redMax, pf.greenMax, pf.blueMax};
    const int theirs[3] = {uint8_t(bgra[i * 4 + 2]), uint8_t(bgra[i * 4 + 1]), uint8_t(bgra[i * 4])};
    for (int c = 0; c < 3; ++c) {
      const int bits = maxima[c] == 255 ? 8 : maxima[c] == 63 ? 6 : 5;
      const int mine = int((v >> shifts[c]) & uint32_t(maxima[c]));
      const int diff = std::abs(mine - (theirs[c] >> (8 - bits)));
      d.worst = std::max(d.worst, diff);
      d.beyond += diff > allowed ? 1 : 0;
      ++d.channels;
    }
  }
  return d;
}

// I420 pictures made by ffmpeg, turned into each client format by the decoder's
// converter, match ffmpeg's own BGRA within 2 (and within a step after the reduction to
// 5-6-5 and 5-5-5). libyuv's 6-bit coefficients and swscale's round a few channels in
// ten thousand one step further apart (3 of 8 bits at most). The encoder's converter
// turns ffmpeg's BGRA into the I420 ffmpeg makes of it with box-averaged chroma.
TEST(VideoStream, ConvertersMatchFfmpeg) {
  testsupport::TempDir dir;
  const int w = 320, h = 240;
  const std::string yuv = dir / "in.yuv", bgra = dir / "in.bgra";
  ASSERT_EQ(testsupport::Shell("ffmpeg -v error -y -f lavfi -i testsrc2=s=320x240 -frames:v 1 -pix_fmt yuv420p -f "
                               "rawvideo " + yuv),
            0);
  ASSERT_EQ(testsupport::Shell("ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 320x240 -i " + yuv +
                               " -pix_fmt bgra -f rawvideo " + bgra),
            0);
  const std::string backFf = dir / "back.yuv";
  ASSERT_EQ(testsupport::Shell("ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s 320x240 -i " + bgra +
                               " -sws_flags area -pix_fmt yuv420p -f rawvideo " + backFf),
            0);
  const std::string i420 = testsupport::ReadFile(yuv);
  const std::string theirs = testsupport::ReadFile(bgra);
  const std::string theirI420 = testsupport::ReadFile(backFf);
  ASSERT_EQ(i420.size(), size_t(w * h * 3 / 2));
  ASSERT_EQ(theirs.size(), size_t(w * h * 4));
  struct Case {
    const char* name;
    rfb::PixelFormat pf;
    int tolerance;
  };
  const Case cases[] = {
      {"rgb888", kToolRgb888, 2},
      {"rgb565", rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0), 1},
      {"rgb555", rfb::PixelFormat(16, 15, false, true, 31, 31, 31, 10, 5, 0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> ours =
        ConvertLikeVideo(rfb::VideoI420Record(w, h), rfb::VideoRgbRecord(c.pf, w, h), i420, w, w * c.pf.bpp / 8);
    ASSERT_FALSE(ours.empty());
    const ChannelDiff d = CompareChannels(ours, c.pf, theirs, c.tolerance);
    EXPECT_LE(d.worst, c.tolerance + 1);
    EXPECT_LE(d.beyond * 1000, d.channels) << d.beyond << " of " << d.channels;
  }
  const std::vector<uint8_t> back =
      ConvertLikeVideo(rfb::VideoRgbRecord(kToolRgb888, w, h), rfb::VideoI420Record(w, h), theirs, w * 4, w);
  ASSERT_EQ(back.size(), theirI420.size());
  int worst = 0;
  for (size_t i = 0; i < back.size(); ++i) worst = std::max(worst, std::abs(int(back[i]) - int(uint8_t(theirI420[i]))));
  EXPECT_LE(worst, 2);
}

}  // namespace
