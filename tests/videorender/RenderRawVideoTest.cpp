/*
 * Feeds raw pictures to a render proxy and checks what comes out: format events, draws on the
 * recording render, raw data callbacks and saved bitmap files. The fixture installs the recording
 * render and initialises the library before each test; most tests then build a proxy and push
 * frames through WriteFrame. Counters filled by callbacks are globals, so a test relies on their
 * starting value. The saved picture test also needs the ffmpeg and ImageMagick command line tools.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WVideo/Render/render_proxy_raw_video.h"
#include "Sonvix/WVideo/VideoTextWriter.h"
#include "Sonvix/WVideo/WVideo.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/TempDir.h"
#include "tests/videorender/RecordingRender.h"
#include "tests/videorender/TestRenderClock.h"

namespace {

using rendertest::kWindow;
using wvideo::RenderProxyRawVideo;

struct RawPicture {
  // The length is given apart from width and height, so a test can build a frame that is too short
  // or too long for its size.
  RawPicture(uint32_t type, uint32_t w, uint32_t h, uint32_t length, uint8_t fill = 0x40) : bytes(length, fill) {
    frame.width = w;
    frame.height = h;
    frame.dataType = type;
    // Points into this object's own vector. A copy would still point at the original's bytes, and
    // refilling the vector calls for setting the pointer again.
    frame.data = bytes.data();
    frame.length = length;
  }
  std::vector<uint8_t> bytes;
  VideoSampleInfo frame{};
};

// Atomic, so the count holds whichever thread delivers the event.
std::atomic<int> g_events{0};
// The expected values match EventNotify and the render id 5 that the tests pass to the proxy.
// Other events are checked too but not counted.
int CountEvent(uint32_t message, uint64_t event, uint64_t renderId, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
  EXPECT_EQ(message, 33u);
  EXPECT_EQ(renderId, 5u);
  EXPECT_EQ(user, 44u);
  if (event == wvideo::kRenderEventFormat) ++g_events;
  return 1;
}

WBASE_NOTIFY EventNotify() {
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = CountEvent;
  notify.nMessage = 33;
  notify.nUserData = 44;
  return notify;
}

class RenderRawVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
    // The counter outlives each test, while the fixture and its recording scope are made anew.
    g_events = 0;
  }
  rendertest::RecordingRenderScope m_scope;
};

TEST_F(RenderRawVideo, FormatEventOnFirstPictureAndOnEachChange) {
  const WBASE_NOTIFY notify = EventNotify();
  RenderProxyRawVideo proxy(5, kWindow, &notify, 1);
  proxy.Start();
  struct Case {
    uint32_t length;
    int events;  // in all so far
    size_t draws;
  };
  // A 640x480 I420 picture takes 640 * 480 * 3 / 2 = 460800 bytes. One byte more at the same size
  // already counts as a new format, so the third picture brings a second event and a second
  // SetFormat.
  const Case cases[] = {{460800, 1, 1}, {460800, 1, 2}, {460801, 2, 3}};
  for (const Case& c : cases) {
    RawPicture picture(WVideo::FOURCC_I420, 640, 480, c.length);
    proxy.WriteFrame(&picture.frame);
    EXPECT_EQ(g_events.load(), c.events) << c.length;
    EXPECT_EQ(rendertest::RenderCalls().Count("Draw"), c.draws) << c.length;
  }
  EXPECT_EQ(rendertest::RenderCalls().Count("SetFormat 640x480"), 2u);
  wvideo::VideoRenderState state{};
  proxy.GetState(&state);
  EXPECT_EQ(state.width, 640u);
  EXPECT_EQ(state.height, 480u);
}

// The format event comes again each time a drawing-rate window of 2 s closes, and the
// rate of the closed window is what GetState reports.
TEST_F(RenderRawVideo, FormatEventAgainEveryTwoSecondsWithTheDrawingRate) {
  rendertest::TestRenderClock clock(0);
  const WBASE_NOTIFY notify = EventNotify();
  RenderProxyRawVideo proxy(5, kWindow, &notify, 1);
  proxy.Start();
  RawPicture picture(WVideo::FOURCC_I420, 64, 48, 64 * 48 * 3 / 2);
  struct Case {
    uint32_t now;
    int events;  // in all so far
  };
  // The window opens with the first picture at 1000, not at Start with the clock at 0, or 2000
  // would bring an event. It closes at exactly 2000 ms: 2999 is too early, 3000 closes it and
  // opens the next, which runs to 5000.
  const Case cases[] = {{1000, 1}, {2000, 1}, {2999, 1}, {3000, 2}, {4999, 2}, {5000, 3}};
  for (const Case& c : cases) {
    clock.Set(c.now);
    proxy.WriteFrame(&picture.frame);
    EXPECT_EQ(g_events.load(), c.events) << c.now;
  }
  wvideo::VideoRenderState state{};
  proxy.GetState(&state);
  EXPECT_EQ(state.frameRate, 1u) << "two pictures in the window from 3000 to 5000";
}

// Global because a lambda passed as a plain function pointer cannot capture.
int g_rawCallbacks = 0;
TEST_F(RenderRawVideo, OtherFormatsAreDroppedBeforeTheCallback) {
  RenderProxyRawVideo proxy(5, kWindow, nullptr, 1);
  proxy.SetRawDataCallback(0, [](uint64_t, const VideoSampleInfo*) { ++g_rawCallbacks; }, nullptr);
  const uint32_t types[] = {WVideo::FOURCC_NV12, WVideo::FOURCC_BGRA, WVideo::FOURCC_I420, WVideo::FOURCC_YV12,
                            WVideo::FOURCC_IYUV};
  // Running totals after each picture. NV12 is dropped although 384 bytes is its right size for
  // 16x16, so the type decides; the three planar 4:2:0 types pass.
  const int callbacks[] = {0, 0, 1, 2, 3};
  for (size_t i = 0; i < 5; ++i) {
    RawPicture picture(types[i], 16, 16, 384);
    proxy.WriteFrame(&picture.frame);
    EXPECT_EQ(g_rawCallbacks, callbacks[i]) << i;
  }
  EXPECT_EQ(rendertest::RenderCalls().Count("Draw"), 3u);
}

TEST_F(RenderRawVideo, FramesShorterThanTheirSizeAreDroppedBeforeTheCallback) {
  RenderProxyRawVideo proxy(5, kWindow, nullptr, 1);
  proxy.SetRawDataCallback(0, [](uint64_t, const VideoSampleInfo*) { ++g_rawCallbacks; }, nullptr);
  // The test above leaves its count behind.
  g_rawCallbacks = 0;
  // One byte short, far too short, no width, no height, and a size whose need of about 6.4 billion
  // bytes does not fit in 32 bits. Each must be dropped before the callback sees it.
  const struct {
    uint32_t width, height, length;
  } cases[] = {{640, 480, 460799}, {4096, 4096, 460800}, {0, 480, 460800}, {640, 0, 460800}, {65535, 65535, 1024}};
  for (const auto& c : cases) {
    RawPicture picture(WVideo::FOURCC_I420, c.width, c.height, c.length);
    proxy.WriteFrame(&picture.frame);
    EXPECT_EQ(g_rawCallbacks, 0) << c.width << "x" << c.height;
  }
  for (const std::string& call : rendertest::RenderCalls().Take()) {
    // rfind with position 0 tests for a prefix. Other calls, such as those made while the proxy is
    // built, are allowed.
    EXPECT_FALSE(call.rfind("Draw", 0) == 0 || call.rfind("SetFormat", 0) == 0) << call;
  }
}

// A text drawer that marks the first byte of the picture it draws into.
class MarkingDrawer : public WVideo::IVideoTextDrawer {
 public:
  // Both drawing methods leave the same mark, so the test does not depend on which one the proxy
  // picks.
  void DrawScaled(uint8_t* picture, int, int32_t, int32_t, int32_t, float) override { picture[0] = 0xEE; }
  void Draw(uint8_t* picture, int) override { picture[0] = 0xEE; }
  void SetText(const wchar_t*, uint32_t, int32_t, int32_t) override {}
  void Reserved() override {}
  void SetFormat(const BITMAPINFOHEADER&) override {}
};

TEST_F(RenderRawVideo, OverlayTextIsDrawnIntoACopyAndTheCallersBytesStay) {
  // The factory is shared by the whole process, so the test clears it again at its end.
  WVideo::SetVideoTextDrawerFactory([]() -> std::unique_ptr<WVideo::IVideoTextDrawer> {
    return std::make_unique<MarkingDrawer>();
  });
  RenderProxyRawVideo proxy(5, kWindow, nullptr, 1);
  RawPicture plain(WVideo::FOURCC_I420, 16, 16, 384, 0x11);
  proxy.WriteFrame(&plain.frame);
  EXPECT_EQ(rendertest::LastDrawn().pointer, plain.bytes.data()) << "no overlay: drawn in place";

  proxy.ShowText(L"hello");
  RawPicture marked(WVideo::FOURCC_I420, 16, 16, 384, 0x11);
  proxy.WriteFrame(&marked.frame);
  const rendertest::DrawnPicture drawn = rendertest::LastDrawn();
  // A different pointer shows that a copy was drawn; the mark in its first byte and the unchanged
  // source bytes show that the text went only into the copy.
  EXPECT_NE(drawn.pointer, marked.bytes.data());
  ASSERT_EQ(drawn.bytes.size(), 384u);
  EXPECT_EQ(drawn.bytes[0], 0xEE);
  EXPECT_EQ(marked.bytes, std::vector<uint8_t>(384, 0x11));
  WVideo::SetVideoTextDrawerFactory(nullptr);
}

TEST_F(RenderRawVideo, StatisticsAreNotOffered) {
  RenderProxyRawVideo proxy(5, kWindow, nullptr, 1);
  EXPECT_EQ(proxy.StartStatistic(), E_FAIL);
  EXPECT_EQ(proxy.GetStuckStatistic(0, nullptr), E_FAIL);
  EXPECT_EQ(proxy.ReadLastPicture(nullptr, 0, nullptr, nullptr), wvideo::kRenderNotImpl);
  // Pausing is accepted and remembered even though the proxy was never started.
  EXPECT_EQ(proxy.PauseRender(true), 0);
  EXPECT_TRUE(proxy.IsPaused());
}

TEST_F(RenderRawVideo, TickWithNothingQueuedDoesNotWait) {
  RenderProxyRawVideo proxy(5, kWindow, nullptr, 1);
  proxy.Start();
  const auto start = std::chrono::steady_clock::now();
  uint32_t now = 1000;
  for (int i = 0; i < 3; ++i, now += 1000) {
    // Starts at 99 so that the expected 0 must have been written by the tick.
    uint32_t elapsed = 99, next = 0;
    proxy.RenderTick(now, &elapsed, &next);
    EXPECT_EQ(elapsed, 0u);
    EXPECT_EQ(next, 10u);
  }
  const auto spent = std::chrono::steady_clock::now() - start;
  // The tick times are made up and move on by a second each, but this limit is real time for all
  // three ticks together.
  EXPECT_LT(spent, std::chrono::milliseconds(250)) << "a due tick waited for a buffer that never comes";
}

// Peak difference per channel between two pictures, as ImageMagick's compare reports it
// (0 to 1), or -1 when compare failed.
double PeakDifference(const std::string& a, const std::string& b) {
  // compare writes its metric to the error stream, hence the redirect. The text looks like "257
  // (0.00392157)", and the part in parentheses is the 0 to 1 value. The paths are in single quotes
  // and so must not contain one.
  const std::string out = testsupport::ShellOutput("compare -metric PAE '" + a + "' '" + b + "' null: 2>&1");
  const size_t open = out.find('(');
  if (open == std::string::npos) return -1;
  return std::atof(out.c_str() + open + 1);
}

TEST_F(RenderRawVideo, SavedPictureMatchesFfmpegsConversion) {
  testsupport::TempDir dir;
  // A folder name outside ASCII: the path travels as UTF-8.
  const std::string folder = dir / "Bilder-\xC3\xA4\xC3\xB6-\xE7\x94\xBB";
  ASSERT_EQ(testsupport::Shell("mkdir '" + folder + "'"), 0);
  // At 24 bits a row of 640 takes 1920 bytes and needs no padding; a row of 642 takes 1926 and is
  // padded to 1928.
  for (int width : {640, 642}) {
    const std::string size = std::to_string(width) + "x480";
    const std::string yuv = dir / ("pic" + size + ".yuv");
    const std::string ref = dir / ("ref" + size + ".bmp");
    ASSERT_EQ(testsupport::Shell("ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size +
                                 ":rate=1 -frames:v 1 -pix_fmt yuv420p -f rawvideo '" + yuv + "'"),
              0);
    ASSERT_EQ(testsupport::Shell("ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s " + size + " -i '" + yuv +
                                 "' -pix_fmt bgr24 '" + ref + "'"),
              0);
    const std::string bytes = testsupport::ReadFile(yuv);
    ASSERT_FALSE(bytes.empty());
    RawPicture picture(WVideo::FOURCC_I420, uint32_t(width), 480, uint32_t(bytes.size()));
    picture.bytes.assign(bytes.begin(), bytes.end());
    // Set again because assign may move the vector's storage.
    picture.frame.data = picture.bytes.data();

    RenderProxyRawVideo proxy(5, kWindow, nullptr, 1);
    const std::string ours = folder + "/ours" + size + ".bmp";
    // The wide path, decoded from the UTF-8 text by hand (no locale needed).
    std::wstring path;
    // The lead byte gives the sequence length and each following byte adds six bits. C3 A4 has
    // length 2: C3 & 1F = 3, shifted by six is C0, plus 24 gives E4. The text must be valid UTF-8,
    // and one wchar_t must hold a whole code point.
    for (size_t i = 0; i < ours.size();) {
      const unsigned char c = static_cast<unsigned char>(ours[i]);
      const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      uint32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
      for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(ours[i + size_t(k)]) & 0x3F);
      path.push_back(wchar_t(cp));
      i += size_t(n);
    }
    // Only places the request; the file is written from the next picture, so this must come before
    // WriteFrame.
    ASSERT_EQ(proxy.SavePicture(path.c_str()), 1);
    proxy.WriteFrame(&picture.frame);
    ASSERT_EQ(testsupport::ReadFile(ours).size(), testsupport::ReadFile(ref).size()) << size;
    const double peak = PeakDifference(ours, ref);
    // A failed comparison returns -1, which would pass the upper limit below.
    EXPECT_GE(peak, 0) << size;
    // libyuv's fixed-point colour matrix and swscale's round differently by up to 3 at
    // a few saturated pixels; rows, orientation and padding match exactly.
    EXPECT_LE(peak, 3.0 / 255 + 1e-6) << size;
  }
}

TEST_F(RenderRawVideo, TwoByTwoPictureFileHasPaddedRows) {
  testsupport::TempDir dir;
  RawPicture picture(WVideo::FOURCC_I420, 2, 2, 6, 0x80);
  BITMAPINFOHEADER format{};
  format.biWidth = 2;
  format.biHeight = 2;
  format.biBitCount = 12;
  format.biCompression = WVideo::FOURCC_I420;
  format.biSizeImage = 6;
  const std::string path = dir / "small.bmp";
  ASSERT_TRUE(wvideo::WritePicFile(picture.bytes.data(), 6, &format, path.c_str()));
  const std::string file = testsupport::ReadFile(path);
  // Headers of 14 and 40 bytes, then two rows of 2 * 3 = 6 bytes padded to 8: 54 + 16 = 70.
  ASSERT_EQ(file.size(), 70u);
  EXPECT_EQ(file.substr(0, 2), "BM");
  // The file size starts at offset 2 with its low byte, and 70 fits in that byte.
  EXPECT_EQ(uint8_t(file[2]), 70);
  EXPECT_FALSE(wvideo::WritePicFile(picture.bytes.data(), 6, &format, nullptr));
  EXPECT_FALSE(wvideo::WritePicFile(picture.bytes.data(), 5, &format, path.c_str())) << "shorter than its size";
}

TEST_F(RenderRawVideo, SavePictureRefusesLongPaths) {
  RenderProxyRawVideo proxy(5, kWindow, nullptr, 1);
  testsupport::TakeCallbackLog();
  // 256 characters is already too long. The null path is refused in the same way, so the message
  // is logged twice.
  const std::wstring longPath(256, L'a');
  EXPECT_EQ(proxy.SavePicture(longPath.c_str()), 0);
  EXPECT_EQ(proxy.SavePicture(nullptr), 0);
  EXPECT_EQ(testsupport::CountCallbackLog("SavePicture, Invalid args"), 2u);
}

}  // namespace
