// The Video encoding: rfb::VideoEncoder and rfb::VideoDecoder over the video engine's
// codecs and converter, in memory, with the clock hook moving the key-frame clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Sonvix/WVideo/EncoderBitrate.h"
#include "platform/clock.h"
#include "rdr/MemInStream.h"
#include "rdr/MemOutStream.h"
#include "rdr/QueueInStream.h"
#include "rfb/CMsgReader.h"
#include "rfb/CMsgWriter.h"
#include "rfb/ConnectionParams.h"
#include "rfb/LogWriter.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/TransImageGetter.h"
#include "rfb/VideoDecoder.h"
#include "rfb/VideoEncoder.h"
#include "rfb/encodings.h"
#include "tests/rfb/RecordingLogger.h"
#include "tests/rfb/RfbMessageFixtures.h"

namespace {

using rfbfix::BlockIn;
using rfbfix::Bytes;
using rfbfix::DrawingHandler;

const rfb::PixelFormat kVideoRgb888(32, 24, false, true, 255, 255, 255, 16, 8, 0);
const rfb::PixelFormat kVideoRgb565(16, 16, false, true, 31, 63, 31, 11, 5, 0);
const rfb::PixelFormat kVideoRgb555(16, 15, false, true, 31, 31, 31, 10, 5, 0);
const rfb::PixelFormat kVideoBgr233(8, 8, false, true, 7, 7, 3, 0, 3, 6);

// Puts every process-wide Video parameter back as it was.
class VideoParamsGuard {
 public:
  VideoParamsGuard()
      : codec(rfb::VideoEncoder::codecID), quality(rfb::VideoEncoder::qualityLevel),
        rate(rfb::VideoEncoder::frameRate), svc(rfb::VideoEncoder::enableSVC),
        encUpright(rfb::VideoEncoder::isNetImageUpright), decUpright(rfb::VideoDecoder::isNetImageUpright) {}
  ~VideoParamsGuard() {
    rfb::VideoEncoder::codecID.setParam(codec);
    rfb::VideoEncoder::qualityLevel.setParam(quality);
    rfb::VideoEncoder::frameRate.setParam(rate);
    rfb::VideoEncoder::enableSVC.setParam(svc);
    rfb::VideoEncoder::forceKeyFrame.setParam(false);
    rfb::VideoEncoder::isNetImageUpright.setParam(encUpright);
    rfb::VideoDecoder::isNetImageUpright.setParam(decUpright);
    platform::ResetClockForTest();
  }

 private:
  int codec, quality, rate;
  bool svc, encUpright, decUpright;
};

// A smooth picture with edges: gradients, a dark block and a bright bar.
std::unique_ptr<rfb::ManagedPixelBuffer> VideoPattern(int w, int h) {
  auto pb = std::make_unique<rfb::ManagedPixelBuffer>(kVideoRgb888, w, h);
  int stride = 0;
  uint8_t* p = pb->getPixelsRW(pb->getRect(), &stride);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t r = uint32_t(x * 255 / w), g = uint32_t(y * 255 / h), b = 128;
      if (x < w / 3 && y < h / 3) r = g = b = 20;
      if (y > h * 3 / 4) r = g = b = 235;
      const uint32_t v = r << 16 | g << 8 | b;
      std::memcpy(p + (size_t(y) * size_t(stride) + size_t(x)) * 4, &v, 4);
    }
  return pb;
}

// One server connection's writer with a Video encoder made the way the writer makes it.
struct VideoServer {
  VideoServer(rfb::FullFramePixelBuffer* source, const rfb::PixelFormat& clientPF) : writer(&cp, &out) {
    cp.width = source->width();
    cp.height = source->height();
    cp.setPF(clientPF);
    tig.init(source, clientPF, &writer);
    encoder.reset(static_cast<rfb::VideoEncoder*>(rfb::VideoEncoder::create(&writer)));
  }
  // One update holding what writeRect wrote for r; empty when it wrote nothing.
  std::vector<uint8_t> Frame(const rfb::Rect& r, bool* written = nullptr) {
    const size_t before = out.length();
    writer.writeFramebufferUpdateStart();
    rfb::Rect actual;
    const bool ok = encoder->writeRect(r, &tig, &actual);
    writer.writeFramebufferUpdateEnd();
    if (written) *written = ok;
    const uint8_t* p = static_cast<const uint8_t*>(out.data());
    return std::vector<uint8_t>(p + before, p + out.length());
  }
  rfb::ConnectionParams cp;
  rdr::MemOutStream out;
  rfb::SMsgWriterV3 writer;
  rfb::TransImageGetter tig;
  std::unique_ptr<rfb::VideoEncoder> encoder;
};

// The rectangle of an update of one Video rectangle.
struct VideoRect {
  int x = 0, y = 0, w = 0, h = 0, encoding = 0;
  uint32_t n = 0;
  int codec = -1, frameType = -1;
  std::vector<uint8_t> body;     // N and what follows it
  std::vector<uint8_t> payload;  // the compressed frame
};

uint32_t BigEndian(const uint8_t* p, int size) {
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) v = v << 8 | p[i];
  return v;
}

VideoRect ParseVideoUpdate(const std::vector<uint8_t>& update) {
  VideoRect v;
  if (update.size() < 4 + 12 + 5) return v;
  const uint8_t* r = update.data() + 4;
  v.x = int(BigEndian(r, 2));
  v.y = int(BigEndian(r + 2, 2));
  v.w = int(BigEndian(r + 4, 2));
  v.h = int(BigEndian(r + 6, 2));
  v.encoding = int(int32_t(BigEndian(r + 8, 4)));
  v.n = BigEndian(r + 12, 4);
  v.codec = r[16] >> 4;
  v.frameType = r[16] & 15;
  v.body.assign(r + 12, update.data() + update.size());
  v.payload.assign(r + 17, update.data() + update.size());
  return v;
}

// A body of N (u32), type byte and payload.
std::vector<uint8_t> VideoBody(int codec, int frameType, const std::vector<uint8_t>& payload) {
  return Bytes().be(4, int64_t(payload.size()) + 1).be(1, codec << 4 | frameType).raw(payload).v;
}

// A reader whose input can be swapped between reads.
struct VideoStreamReader : rfb::CMsgReaderV3 {
  using CMsgReaderV3::CMsgReaderV3;
  void setStream(rdr::InStream* s) { is = s; }
};

// One viewer reading Video bodies through a decoder made the way the reader makes it.
struct VideoViewer {
  VideoViewer(const rfb::PixelFormat& pf, int w, int h) : handler(pf, w, h), reader(&handler, nullptr) {}
  // Reads one body for r; how many bytes it consumed.
  size_t Read(const rfb::Rect& r, const std::vector<uint8_t>& body) {
    BlockIn in(body);
    return ReadFrom(r, in.stream());
  }
  size_t ReadFrom(const rfb::Rect& r, rdr::InStream* is) {
    reader.setStream(is);
    if (!decoder) decoder.reset(static_cast<rfb::VideoDecoder*>(rfb::VideoDecoder::create(&reader)));
    const size_t before = is->pos();
    decoder->readRect(r, &handler);
    return is->pos() - before;
  }
  DrawingHandler handler;
  VideoStreamReader reader;
  std::unique_ptr<rfb::VideoDecoder> decoder;
};

// PSNR of the 8-bit channels of two pictures of format pf (channels widened to 8 bits).
double VideoPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const rfb::PixelFormat& pf) {
  const size_t bytes = size_t(pf.bpp / 8);
  double sum = 0;
  size_t count = 0;
  for (size_t i = 0; i + bytes <= a.size() && i + bytes <= b.size(); i += bytes) {
    uint32_t pa = 0, pb = 0;
    std::memcpy(&pa, &a[i], bytes);
    std::memcpy(&pb, &b[i], bytes);
    const int shifts[3] = {pf.redShift, pf.greenShift, pf.blueShift};
    const int maxima[3] = {pf.redMax, pf.greenMax, pf.blueMax};
    for (int c = 0; c < 3; ++c) {
      const double va = double((pa >> shifts[c]) & uint32_t(maxima[c])) * 255.0 / maxima[c];
      const double vb = double((pb >> shifts[c]) & uint32_t(maxima[c])) * 255.0 / maxima[c];
      sum += (va - vb) * (va - vb);
      ++count;
    }
  }
  if (count == 0) return 0;
  const double mse = sum / double(count);
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The pattern in the client's format, as the server's getter gives it, optionally turned
// upside down.
std::vector<uint8_t> Expected(VideoServer& s, const rfb::Rect& r, bool upsideDown) {
  const size_t bytes = size_t(s.cp.pixelFormat.bpp / 8);
  std::vector<uint8_t> image(size_t(r.area()) * bytes);
  s.tig.getImage(image.data(), r);
  if (!upsideDown) return image;
  std::vector<uint8_t> flipped(image.size());
  const size_t row = size_t(r.width()) * bytes;
  for (int y = 0; y < r.height(); ++y)
    std::memcpy(&flipped[size_t(y) * row], &image[size_t(r.height() - 1 - y) * row], row);
  return flipped;
}

std::string VideoThrown(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const rdr::Exception& e) {
    return e.str();
  }
  return "";
}

TEST(VideoEncoderParam, BitRateLayersAndKeyIntervalOfTheOpenedRecord) {
  VideoParamsGuard guard;
  struct Case {
    int w, h;
    bool svc;
    uint32_t bitrate;
    int temporal;
  };
  const Case cases[] = {
      {1280, 720, true, 890154, 4},
      {1920, 1080, false, 1484800, 1},
      {1280, 720, false, 890154, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.svc ? " svc" : ""));
    rfb::VideoEncoder::frameRate.setParam(16);
    rfb::VideoEncoder::qualityLevel.setParam(35);
    rfb::VideoEncoder::enableSVC.setParam(c.svc);
    auto picture = VideoPattern(c.w, c.h);
    VideoServer s(picture.get(), kVideoRgb888);
    bool written = false;
    s.Frame(picture->getRect(), &written);
    ASSERT_TRUE(written);
    const Video_Encoder_Param& p = s.encoder->openParam();
    EXPECT_EQ(p.nEncoderID, 3);
    EXPECT_EQ(p.nVBRQuality, 35);
    EXPECT_EQ(p.nKeyFrameInterval, 16 * 15);
    EXPECT_EQ(p.nSpatialLayers, 1);
    EXPECT_EQ(p.svc.nWidth[0], c.w);
    EXPECT_EQ(p.svc.nHeight[0], c.h);
    EXPECT_EQ(p.svc.nFrameRate[0], 16);
    EXPECT_EQ(p.svc.nTemporalLayers[0], c.temporal);
    EXPECT_EQ(p.svc.nBitrate[0][0], c.bitrate);
    EXPECT_EQ(WVideo::LayerBitrate(p.svc, 0), c.bitrate);
  }
}

TEST(VideoEncoderParam, BitRateFormulaAtItsAnchorsAndOutOfRangeValues) {
  struct Case {
    int w, h, quality, rate;
    uint32_t bitrate;
  };
  const Case cases[] = {
      {320, 240, 50, 1, 20000},    {1920, 1080, 50, 1, 160000}, {1920, 1080, 35, 16, 1484800},
      {1280, 720, 35, 16, 890154}, {1920, 1080, 35, -5, 0},     {1920, 1080, 35, INT32_MAX, 4294967295u},
      {0, 1080, 35, 16, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rfb::VideoEncoder::Bitrate(c.w, c.h, c.quality, c.rate), c.bitrate)
        << c.w << "x" << c.h << " q" << c.quality << " r" << c.rate;
  EXPECT_EQ(rfb::VideoEncoder::EncoderParam(64, 64, 3, 35, INT32_MAX, false).nKeyFrameInterval, INT32_MAX);
}

TEST(VideoEncoder, SendsEvenSizesWithTheCodecNibbleAndAKeyFrameFirst) {
  VideoParamsGuard guard;
  for (bool svc : {true, false}) {
    SCOPED_TRACE(svc ? "svc" : "single layer");
    rfb::VideoEncoder::enableSVC.setParam(svc);
    auto picture = VideoPattern(65, 49);
    VideoServer s(picture.get(), kVideoRgb888);
    const VideoRect v = ParseVideoUpdate(s.Frame(picture->getRect()));
    EXPECT_EQ(v.encoding, rfb::encodingVideo);
    EXPECT_EQ(v.w, 64);
    EXPECT_EQ(v.h, 48);
    EXPECT_EQ(v.codec, 3);
    EXPECT_NE(v.frameType, 0);
    EXPECT_EQ(v.n, v.payload.size() + 1);
    ASSERT_GE(v.payload.size(), 4u);
    EXPECT_EQ(BigEndian(v.payload.data(), 4), 1u) << "an Annex B start code";
  }
}

TEST(VideoEncoder, RefusesClientsWithoutSixteenOrThirtyTwoBitTrueColour) {
  VideoParamsGuard guard;
  auto picture = VideoPattern(32, 32);
  for (const rfb::PixelFormat& pf : {kVideoBgr233}) {
    VideoServer s(picture.get(), pf);
    const size_t before = s.out.length();
    rfb::Rect actual(1, 1, 5, 5);
    EXPECT_FALSE(s.encoder->writeRect(picture->getRect(), &s.tig, &actual));
    EXPECT_EQ(s.out.length(), before);
    EXPECT_TRUE(actual.is_empty());
  }
}

// Key frames: the first, then 15 s apart on the monotonic clock, and one per request.
TEST(VideoEncoder, KeyFramesAtStartEveryFifteenSecondsAndOnRequest) {
  VideoParamsGuard guard;
  for (bool svc : {true, false}) {
    SCOPED_TRACE(svc ? "svc" : "single layer");
    rfb::VideoEncoder::enableSVC.setParam(svc);
    platform::FreezeClockForTest();
    auto picture = VideoPattern(64, 48);
    VideoServer s(picture.get(), kVideoRgb888);
    struct Step {
      int64_t advanceMs;
      bool force;
      bool key;
    };
    const Step steps[] = {
        {0, false, true},       // the first frame
        {40, false, false},     //
        {14959, false, false},  // 14,999 ms after the key frame
        {1, false, true},       // 15,000 ms after it
        {40, false, false},     //
        {40, true, true},       // requested
        {40, false, false},     // exactly one
        {40, false, false},
    };
    int index = 0;
    for (const Step& step : steps) {
      platform::AdvanceClockForTest(step.advanceMs * 1000);
      if (step.force) rfb::VideoEncoder::forceKeyFrame.setParam(true);
      const VideoRect v = ParseVideoUpdate(s.Frame(picture->getRect()));
      EXPECT_EQ(v.frameType != 0, step.key) << "frame " << index;
      EXPECT_FALSE(rfb::VideoEncoder::forceKeyFrame) << "frame " << index;
      ++index;
    }
    platform::ResetClockForTest();
  }
}

TEST(VideoEncoder, QualityReopensTheEngineEncoderFrameRateAloneDoesNot) {
  VideoParamsGuard guard;
  platform::FreezeClockForTest();
  auto picture = VideoPattern(64, 48);
  VideoServer s(picture.get(), kVideoRgb888);
  rfb::VideoEncoder::enableSVC.setParam(false);
  rfb::VideoEncoder::qualityLevel.setParam(35);
  rfb::VideoEncoder::frameRate.setParam(16);
  EXPECT_NE(ParseVideoUpdate(s.Frame(picture->getRect())).frameType, 0);
  EXPECT_EQ(ParseVideoUpdate(s.Frame(picture->getRect())).frameType, 0);
  const uint32_t bitrate = s.encoder->openParam().svc.nBitrate[0][0];

  rfb::VideoEncoder::frameRate.setParam(8);
  EXPECT_EQ(ParseVideoUpdate(s.Frame(picture->getRect())).frameType, 0) << "still the same encoder";
  EXPECT_EQ(s.encoder->openParam().svc.nFrameRate[0], 16);
  EXPECT_EQ(s.encoder->openParam().svc.nBitrate[0][0], bitrate);

  rfb::VideoEncoder::qualityLevel.setParam(60);
  EXPECT_NE(ParseVideoUpdate(s.Frame(picture->getRect())).frameType, 0) << "a new encoder starts with a key frame";
  EXPECT_EQ(s.encoder->openParam().nVBRQuality, 60);
  EXPECT_EQ(s.encoder->openParam().svc.nFrameRate[0], 8);
}

// A frame too large for the output buffer goes out not at all, and the one after it
// is a key frame, so the viewer never decodes a cut frame.
TEST(VideoEncoder, FrameLargerThanTheOutputBufferIsDroppedWholeAndAKeyFrameFollows) {
  VideoParamsGuard guard;
  platform::FreezeClockForTest();
  rfb::VideoEncoder::enableSVC.setParam(false);
  auto picture = VideoPattern(64, 48);
  VideoServer s(picture.get(), kVideoRgb888);
  EXPECT_NE(ParseVideoUpdate(s.Frame(picture->getRect())).frameType, 0);
  EXPECT_EQ(ParseVideoUpdate(s.Frame(picture->getRect())).frameType, 0);
  s.encoder->setOutputCapacity(8);
  bool written = true;
  const size_t before = s.out.length();
  s.Frame(picture->getRect(), &written);
  EXPECT_FALSE(written);
  EXPECT_EQ(s.out.length(), before + 4) << "an empty update, no rectangle";
  s.encoder->setOutputCapacity(rfb::VideoEncoder::outputBufferSize);
  EXPECT_NE(ParseVideoUpdate(s.Frame(picture->getRect())).frameType, 0);
  EXPECT_EQ(ParseVideoUpdate(s.Frame(picture->getRect())).frameType, 0);
}

// Our client and server with Video: the picture arrives at PSNR >= 35 dB in every client
// format, upright when both ends agree on the orientation and upside down when not.
TEST(VideoRoundTrip, PictureArrivesInEveryFormatAndOrientation) {
  VideoParamsGuard guard;
  struct Case {
    rfb::PixelFormat pf;
    bool encoderUpright, decoderUpright;
  };
  const Case cases[] = {
      {kVideoRgb888, false, false}, {kVideoRgb888, true, true},  {kVideoRgb888, true, false},
      {kVideoRgb888, false, true},  {kVideoRgb565, false, false}, {kVideoRgb555, false, false},
  };
  for (const Case& c : cases) {
    char name[64];
    c.pf.Print(name, sizeof name);
    SCOPED_TRACE(std::string(name) + (c.encoderUpright ? " up" : " down") + (c.decoderUpright ? "/up" : "/down"));
    rfb::VideoEncoder::enableSVC.setParam(false);
    rfb::VideoEncoder::isNetImageUpright.setParam(c.encoderUpright);
    rfb::VideoDecoder::isNetImageUpright.setParam(c.decoderUpright);
    auto picture = VideoPattern(320, 240);
    VideoServer s(picture.get(), c.pf);
    const VideoRect v = ParseVideoUpdate(s.Frame(picture->getRect()));
    VideoViewer viewer(c.pf, 320, 240);
    viewer.Read(rfb::Rect(0, 0, 320, 240), v.body);
    ASSERT_EQ(viewer.decoder->pictures(), 1);
    const bool upsideDown = c.encoderUpright != c.decoderUpright;
    const rfb::Rect all(0, 0, 320, 240);
    EXPECT_GE(VideoPsnr(viewer.handler.pixels(), Expected(s, all, upsideDown), c.pf), 35.0);
    EXPECT_LT(VideoPsnr(viewer.handler.pixels(), Expected(s, all, !upsideDown), c.pf), 25.0);
  }
}

// The frame-rate lines of both ends, from the log, with the clock hook pacing the frames:
// one line per 15 s window, the window's frames per second, and the count restarting.
TEST(VideoRateLog, EncoderAndDecoderLogTheirFrameRateEveryFifteenSeconds) {
  VideoParamsGuard guard;
  rfb::VideoEncoder::enableSVC.setParam(false);
  platform::FreezeClockForTest();
  TestLog().Take();
  ASSERT_TRUE(rfb::LogWriter::SetLogParams("VideoEncoder:TestLog:100"));
  ASSERT_TRUE(rfb::LogWriter::SetLogParams("VideoDecoder:TestLog:100"));
  auto picture = VideoPattern(64, 48);
  const rfb::Rect all(0, 0, 64, 48);
  VideoServer s(picture.get(), kVideoRgb888);
  VideoViewer viewer(kVideoRgb888, 64, 48);
  viewer.Read(all, VideoBody(3, 0, {0, 0, 0, 1}));  // opens nothing; starts the decoder's window
  std::vector<std::string> lines;
  const auto rateLines = [&lines] {
    for (const std::string& l : TestLog().Take()) {
      if (l.find("framerate[") != std::string::npos) lines.push_back(l);
    }
  };
  struct Window {
    int frames;
    int64_t spacingMs;
  };
  // 30 frames 500 ms apart and one at 15,000 ms: 31 in the first window, 2 per second;
  // then 60 frames 250 ms apart: 4 per second.
  const Window windows[] = {{31, 500}, {60, 250}};
  std::vector<std::string> expected;
  bool first = true;
  for (const Window& win : windows) {
    for (int i = 0; i < win.frames; ++i) {
      if (!first) platform::AdvanceClockForTest(win.spacingMs * 1000);
      first = false;
      const VideoRect v = ParseVideoUpdate(s.Frame(all));
      ASSERT_EQ(v.encoding, rfb::encodingVideo);
      viewer.Read(all, v.body);
      rateLines();
      if (i + 1 < win.frames) {
        EXPECT_TRUE(lines.empty()) << "window of " << win.frames << ", frame " << i;
      }
    }
    const std::string rate = std::to_string(win.frames * 1000 / 15000);
    EXPECT_EQ(lines, (std::vector<std::string>{"VideoEncoder|30|enc framerate[" + rate + "]",
                                               "VideoDecoder|30|dec framerate[" + rate + "]"}));
    lines.clear();
  }
  rfb::LogWriter::SetLogParams("VideoEncoder::0");
  rfb::LogWriter::SetLogParams("VideoDecoder::0");
  EXPECT_EQ(viewer.decoder->pictures(), 91);
}

// The 8-bit red, green and blue of every pixel of format pf, read in its own byte order.
std::vector<double> VideoChannels8(const std::vector<uint8_t>& pixels, const rfb::PixelFormat& pf) {
  const size_t bytes = size_t(pf.bpp / 8);
  std::vector<double> out;
  for (size_t i = 0; i + bytes <= pixels.size(); i += bytes) {
    uint32_t p = 0;
    for (size_t k = 0; k < bytes; ++k)
      p |= uint32_t(pixels[i + k]) << (8 * (pf.bigEndian ? bytes - 1 - k : k));
    for (const auto& [shift, max] : {std::pair{pf.redShift, pf.redMax}, std::pair{pf.greenShift, pf.greenMax},
                                     std::pair{pf.blueShift, pf.blueMax}})
      out.push_back(double((p >> shift) & uint32_t(max)) * 255.0 / max);
  }
  return out;
}

double VideoChannelPsnr(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  if (n == 0) return 0;
  return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

// Client formats whose channels sit elsewhere than the converter's own layouts, on either
// end, against a peer in the plain 32-bit format: colours arrive unswapped.
TEST(VideoRoundTrip, ClientFormatsOutsideTheConverterLayoutsKeepTheirColours) {
  VideoParamsGuard guard;
  const rfb::PixelFormat bgr888(32, 24, false, true, 255, 255, 255, 0, 8, 16);
  const rfb::PixelFormat rgb888Big(32, 24, true, true, 255, 255, 255, 16, 8, 0);
  const rfb::PixelFormat rgb30(32, 30, false, true, 1023, 1023, 1023, 0, 10, 20);
  const rfb::PixelFormat bgr565(16, 16, false, true, 31, 63, 31, 0, 5, 11);
  const rfb::PixelFormat rgb565Big(16, 16, true, true, 31, 63, 31, 11, 5, 0);
  struct Case {
    const char* name;
    rfb::PixelFormat server, viewer;
  };
  const Case cases[] = {
      {"bgr888 host", bgr888, kVideoRgb888},       {"bgr888 viewer", kVideoRgb888, bgr888},
      {"big-endian host", rgb888Big, kVideoRgb888}, {"big-endian viewer", kVideoRgb888, rgb888Big},
      {"30-bit host", rgb30, kVideoRgb888},         {"30-bit viewer", kVideoRgb888, rgb30},
      {"bgr565 host", bgr565, kVideoRgb888},        {"bgr565 viewer", kVideoRgb888, bgr565},
      {"big-endian 565 viewer", kVideoRgb888, rgb565Big},
  };
  auto picture = VideoPattern(320, 240);
  const rfb::Rect all(0, 0, 320, 240);
  std::vector<uint8_t> source(size_t(all.area()) * 4);
  picture->getImage(source.data(), all);
  const std::vector<double> original = VideoChannels8(source, kVideoRgb888);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rfb::VideoEncoder::enableSVC.setParam(false);
    VideoServer s(picture.get(), c.server);
    const VideoRect v = ParseVideoUpdate(s.Frame(all));
    VideoViewer viewer(c.viewer, 320, 240);
    viewer.Read(all, v.body);
    ASSERT_EQ(viewer.decoder->pictures(), 1);
    // Upside down on the network and back: the picture arrives upright.
    EXPECT_GE(VideoChannelPsnr(VideoChannels8(viewer.handler.pixels(), c.viewer), original), 32.0);
  }
}

TEST(VideoDecoder, SkipsInterFramesUntilAKeyFrameAndClosesOnANewCodec) {
  VideoParamsGuard guard;
  platform::FreezeClockForTest();
  rfb::VideoEncoder::enableSVC.setParam(false);
  auto picture = VideoPattern(64, 48);
  VideoServer s(picture.get(), kVideoRgb888);
  std::vector<VideoRect> frames;
  for (int i = 0; i < 4; ++i) frames.push_back(ParseVideoUpdate(s.Frame(picture->getRect())));
  ASSERT_NE(frames[0].frameType, 0);
  for (int i = 1; i < 4; ++i) ASSERT_EQ(frames[i].frameType, 0);
  const rfb::Rect r(0, 0, 64, 48);

  VideoViewer viewer(kVideoRgb888, 64, 48);
  viewer.Read(r, frames[1].body);
  viewer.Read(r, frames[2].body);
  EXPECT_FALSE(viewer.decoder->isOpen());
  EXPECT_EQ(viewer.decoder->pictures(), 0);
  viewer.Read(r, frames[0].body);
  EXPECT_TRUE(viewer.decoder->isOpen());
  EXPECT_EQ(viewer.decoder->pictures(), 1);
  viewer.Read(r, frames[1].body);
  EXPECT_EQ(viewer.decoder->pictures(), 2);

  // The same inter frame under another codec's nibble: the decoder closes and waits.
  std::vector<uint8_t> otherCodec = frames[2].body;
  otherCodec[4] = uint8_t(9 << 4);
  viewer.Read(r, otherCodec);
  EXPECT_FALSE(viewer.decoder->isOpen());
  viewer.Read(r, frames[2].body);
  EXPECT_FALSE(viewer.decoder->isOpen());
  EXPECT_EQ(viewer.decoder->pictures(), 2);
}

// N + 4 bytes are consumed, whatever becomes of the frame.
TEST(VideoDecoder, ConsumesTheWholeBodyWhetherItDecodesOrIsSkipped) {
  VideoParamsGuard guard;
  rfb::VideoEncoder::enableSVC.setParam(false);
  auto picture = VideoPattern(64, 48);
  VideoServer s(picture.get(), kVideoRgb888);
  const VideoRect key = ParseVideoUpdate(s.Frame(picture->getRect()));
  ASSERT_LT(key.payload.size(), 1000u);
  // Zero bytes after the last NAL unit are trailing padding to an H.264 decoder.
  std::vector<uint8_t> padded = key.payload;
  padded.resize(1000, 0);
  std::vector<uint8_t> noise(1000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 37 + 11);
  const std::vector<uint8_t> tail = {0xEE, 0xEE, 0xEE};
  const rfb::Rect r(0, 0, 64, 48);
  struct Case {
    const char* name;
    rfb::PixelFormat pf;
    std::vector<uint8_t> body;
    int pictures;
    size_t consumed;
  };
  const Case cases[] = {
      {"key frame that decodes", kVideoRgb888, VideoBody(3, 1, padded), 1, 1005},
      {"inter frame before any key frame", kVideoRgb888, VideoBody(3, 0, padded), 0, 1005},
      {"key frame that fails to decode", kVideoRgb888, VideoBody(3, 1, noise), 0, 1005},
      {"codec without a decoder", kVideoRgb888, VideoBody(12, 1, padded), 0, 1005},
      {"8 bpp client", kVideoBgr233, VideoBody(3, 1, padded), 0, 1005},
      {"N = 1, type byte only", kVideoRgb888, Bytes().be(4, 1).be(1, 0x31).v, 0, 5},
      {"N = 0", kVideoRgb888, Bytes().be(4, 0).v, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoViewer viewer(c.pf, 64, 48);
    std::vector<uint8_t> input = c.body;
    input.insert(input.end(), tail.begin(), tail.end());
    EXPECT_EQ(viewer.Read(r, input), c.consumed);
    EXPECT_EQ(viewer.decoder->pictures(), c.pictures);
    if (c.pictures) {
      ASSERT_EQ(viewer.handler.imageRects.size(), 1u);
      EXPECT_TRUE(viewer.handler.imageRects[0].equals(r));
    }
  }
}

// A body that the input does not hold whole is bad data, never read past its end; a
// stream still gathering arrivals asks for the rest instead.
TEST(VideoDecoder, BodyShorterThanItsLengthIsBadData) {
  VideoParamsGuard guard;
  const std::vector<uint8_t> whole = VideoBody(3, 1, std::vector<uint8_t>(1000, 0));
  const rfb::Rect r(0, 0, 64, 48);
  for (size_t cut : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(5), size_t(500), whole.size() - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    // Exactly the cut bytes in memory of their own, so a read past them is seen.
    std::vector<uint8_t> shortBody(whole.begin(), whole.begin() + long(cut));
    std::unique_ptr<uint8_t[]> exact(new uint8_t[cut ? cut : 1]);
    if (cut) std::memcpy(exact.get(), shortBody.data(), cut);
    rdr::MemInStream in(exact.get(), cut);
    VideoViewer viewer(kVideoRgb888, 64, 48);
    EXPECT_EQ(VideoThrown([&] { viewer.ReadFrom(r, &in); }), "Video: rectangle body cut short");
  }
}

TEST(VideoDecoder, BodyArrivingInPartsIsReadOnceWhole) {
  VideoParamsGuard guard;
  rfb::VideoEncoder::enableSVC.setParam(false);
  auto picture = VideoPattern(64, 48);
  VideoServer s(picture.get(), kVideoRgb888);
  const VideoRect key = ParseVideoUpdate(s.Frame(picture->getRect()));
  const rfb::Rect r(0, 0, 64, 48);
  rdr::QueueInStream in;
  VideoViewer viewer(kVideoRgb888, 64, 48);
  size_t given = 0;
  for (size_t step : {size_t(2), size_t(7), key.body.size()}) {
    const size_t upTo = std::min(step, key.body.size());
    in.append(key.body.data() + given, upTo - given);
    given = upTo;
    in.mark();
    if (given < key.body.size()) {
      EXPECT_THROW(viewer.ReadFrom(r, &in), rdr::EndOfStream);
      in.rewind();
    } else {
      EXPECT_EQ(viewer.ReadFrom(r, &in), key.body.size());
    }
  }
  EXPECT_EQ(viewer.decoder->pictures(), 1);
}

// A length no frame of ours reaches is refused at once, on a stream that gathers
// arrivals as the viewer's does, instead of waiting for (and holding) up to 4 GiB.
TEST(VideoDecoder, LengthBeyondTheLargestFrameIsBadDataBeforeWaitingForTheBody) {
  VideoParamsGuard guard;
  const rfb::Rect r(0, 0, 64, 48);
  struct Case {
    uint32_t n;
    const char* thrown;  // "" when the stream is left waiting for the rest
  };
  const Case cases[] = {
      {4194304, ""},
      {4194305, "Video: frame length too large"},
      {0xFFFFFFFFu, "Video: frame length too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("N = " + std::to_string(c.n));
    rdr::QueueInStream in;
    const std::vector<uint8_t> head = Bytes().be(4, c.n).be(1, 3 << 4 | 1).raw({0, 0, 0, 1}).v;
    in.append(head.data(), head.size());
    in.mark();
    VideoViewer viewer(kVideoRgb888, 64, 48);
    bool waiting = false;
    std::string thrown;
    try {
      viewer.ReadFrom(r, &in);
    } catch (const rdr::EndOfStream&) {
      waiting = true;
    } catch (const rdr::Exception& e) {
      thrown = e.str();
    }
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_EQ(waiting, std::string(c.thrown).empty());
  }
}

// Other servers number a different encoding 8: our viewer neither asks for it nor reads
// it unless it speaks to the system's own host.
TEST(VideoOptIn, ViewerAsksForAndReadsEncodingEightOnlyWhenOptedIn) {
  for (bool optIn : {false, true}) {
    SCOPED_TRACE(optIn ? "opted in" : "plain");
    rdr::MemOutStream out;
    rfb::ConnectionParams cp;
    cp.videoOptIn = optIn;
    cp.acceptsDesktopSize = false;
    rfb::CMsgWriterV3 writer(&cp, &out);
    writer.writeSetEncodings(rfb::encodingVideo, false);
    const std::vector<uint8_t> sent = rfbfix::BytesOf(out);
    bool listed = false;
    for (size_t i = 4; i + 4 <= sent.size(); i += 4) listed |= BigEndian(&sent[i], 4) == uint32_t(rfb::encodingVideo);
    EXPECT_EQ(listed, optIn);
    EXPECT_EQ(BigEndian(&sent[4], 4) == uint32_t(rfb::encodingVideo), optIn) << "preferred first";

    DrawingHandler viewer(kVideoRgb888, 16, 16);
    viewer.cp.videoOptIn = optIn;
    BlockIn in(Bytes().raw({0, 0}).be(2, 1).rect(0, 0, 16, 16, rfb::encodingVideo).be(4, 1).be(1, 0x30).v);
    rfb::CMsgReaderV3 reader(&viewer, in.stream());
    reader.readMsg();
    EXPECT_EQ(VideoThrown([&] { reader.readMsg(); }), optIn ? "" : "Unknown rect encoding");
  }
}

}  // namespace
