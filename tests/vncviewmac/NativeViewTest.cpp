// The native window on an Xvfb of the test's own, with both views: what it draws read back
// with xwd and compared with ImageMagick, and input driven with xdotool.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/WVideo.h"
#include "Sonvix/WVncMP/view/mac/NSMetalVncView.h"
#include "Sonvix/WVncMP/view/mac/NSOpenGLVncView.h"
#include "Sonvix/WVncMP/view/mac/ViewWindowMac.h"
#include "gantrel/framework/configcenter.h"
#include "platform/videoview/VideoWindow.h"
#include "rfb/LogWriter.h"
#include "rfb/Logger.h"
#include "tests/support/ConfigCentreFramework.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/videorendermac/XvfbScreen.h"

namespace {

using vncview::mac::CViewWindowMac;
using vncview::mac::VncRect;
using viewtest::Rgb;
using viewtest::Screenshot;

using ConfigFramework = testsupport::ConfigCentreFramework;

// Collects the text logged through the "VncViewWrap" writer, so that a test can search it. The
// writer is given a plain pointer to this object, which therefore has to outlive the logging.
class WrapLines : public rfb::Logger {
 public:
  WrapLines() : rfb::Logger("NativeViewWrap") {
    Register();
    // Without a writer of that name nothing is attached and the text stays empty, which shows up
    // only in the test that searches for the error line.
    rfb::LogWriter* writer = rfb::LogWriter::find("VncViewWrap");
    if (writer) writer->setLog(this);
  }
  void write(int, const char*, const char* text) override {
    std::lock_guard<std::mutex> hold(m_lock);
    // Text piles up for the whole process and is not cleared between tests, so a search can also
    // match a line from an earlier one.
    m_text += text;
  }
  std::string Text() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_text;
  }

 private:
  std::mutex m_lock;
  std::string m_text;
};

// The object is made on first use and not destroyed, so the pointer held by the log writer stays
// valid until the process ends.
WrapLines& Wrap() {
  static WrapLines* lines = new WrapLines();
  return *lines;
}

// The viewer's input as one window's callback receives it.
class InputLog : public vncview::CViewWindow::Callback {
 public:
  void KeyEvent(rdr::U32 key, bool down) override {
    std::lock_guard<std::mutex> hold(m_lock);
    keys.push_back({int(key), down});
  }
  void PointerEvent(const rfb::Point& pos, int mask) override {
    std::lock_guard<std::mutex> hold(m_lock);
    pointer.push_back({pos.x, pos.y, mask});
  }
  void onViewChanged() override {}
  void onPaintDone() override {}
  bool onWindowCommand() override { return false; }
  void onWindowClosed() override {}
  void onViewRefresh() override {}

  struct Key {
    int sym;
    bool down;
  };
  struct Pointer {
    int x, y, mask;
  };
  // Runs f under the lock and returns its result by value. Callbacks may append at the same time,
  // so the tests read keys and pointer through here. f must not call With on the same log: the
  // mutex is not recursive.
  template <typename F>
  auto With(F f) {
    std::lock_guard<std::mutex> hold(m_lock);
    return f();
  }
  std::vector<Key> keys;
  std::vector<Pointer> pointer;

 private:
  std::mutex m_lock;
};

// A smooth picture (B, G, R, X): ImageMagick's resize and bilinear scaling agree on it.
std::vector<uint32_t> Gradient(int w, int h) {
  std::vector<uint32_t> p(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each channel stays within a byte, so the shifts below cannot spill into a neighbour. For
      // 1920 x 1080, red runs from 40 to 219, green from 30 to 229, and blue stays between 28 and
      // 228.
      const uint32_t r = uint32_t(40 + 180 * x / w), g = uint32_t(30 + 200 * y / h),
                     b = uint32_t(128 + 100 * std::sin(double(x + y) / 300.0));
      p[size_t(y) * size_t(w) + size_t(x)] = r << 16 | g << 8 | b;
    }
  return p;
}

// The tolerance applies to each channel on its own: 86 against 89 passes, 86 against 90 does not.
bool Near(const Rgb& a, const Rgb& b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The colour expected wherever the view shows no frame, such as the bars beside or above a fitted
// picture.
const Rgb kClear{86, 129, 176};

// An xdotool command can return before the view's own thread has handled the event, so the tests
// wait for a condition instead of checking it once.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) { return testsupport::WaitUntil(done, ms, 20); }

// Every test runs once per value of the render type key: "" leaves the key unset, "0" asks for
// OpenGL and "1" for the software view. Each run has its own X server, configuration and library
// start.
class NativeView : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // RTLD_NODELETE keeps the driver mapped for the life of the process, even after later users
    // close it, and the static makes this happen once. The result is not checked: where the file
    // is absent, the tests simply go on without the pin.
    static void* const mesa = dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    (void)mesa;
    m_screen = std::make_unique<viewtest::XvfbScreen>();
    ASSERT_TRUE(m_screen->Started()) << "no Xvfb";
    // The key has to be in place before WVideo_Initialize receives the framework. An empty
    // parameter sets nothing, which tests the behaviour without a key rather than with an empty
    // value.
    if (std::strlen(GetParam()) > 0) m_framework.centre()->Set("sonvix.mac.render.type", GetParam());
    WVideo_Initialize(nullptr, nullptr, &m_framework);
    Wrap();
  }
  void TearDown() override {
    // The library is released while its X server still runs; the server goes last.
    WVideo_Release();
    m_screen.reset();
  }
  // False for the unset key as well as for "0", so both are held to the OpenGL expectations.
  bool Software() const { return std::strcmp(GetParam(), "1") == 0; }

  std::unique_ptr<platform::VideoWindow> Parent(int w, int h) {
    return platform::VideoWindow::Create(0, platform::VideoWindow::Kind::Software, "parent", w, h);
  }
  // Dereferences the renderer's view, so the window must have one.
  static uintptr_t ViewId(CViewWindowMac& window) { return window.Renderer().view()->surface().window(); }

  // A window of a w x h frame showing the gradient, in a parent.
  std::unique_ptr<CViewWindowMac> Show(platform::VideoWindow& parent, InputLog* input, int w, int h) {
    // The window keeps calling input and lives inside parent, so the tests declare both before the
    // window; locals are destroyed in reverse order, the window first.
    auto window = std::make_unique<CViewWindowMac>(input, reinterpret_cast<void*>(parent.window()));
    window->setPF(window->getNativePF());
    window->setSize(w, h);
    // This buffer is gone when Show returns, while later redraws still show the picture, so the
    // pixels have to be copied before then.
    const std::vector<uint32_t> frame = Gradient(w, h);
    window->imageRect(rfb::Rect(0, 0, w, h), frame.data(), 0);
    window->present();
    return window;
  }

  std::unique_ptr<viewtest::XvfbScreen> m_screen;
  ConfigFramework m_framework;
};

// Compares the part of the shot inside r with a reference of packed RGB bytes, three per pixel and
// row by row, with no padding. The reference must hold w * h * 3 bytes, as it is indexed without a
// check. right and bottom are exclusive.
double Psnr(const Screenshot& shot, const VncRect& r, const std::vector<uint8_t>& reference) {
  double sum = 0;
  const int w = r.right - r.left, h = r.bottom - r.top;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb c = shot.at(r.left + x, r.top + y);
      const uint8_t* ref = &reference[(size_t(y) * size_t(w) + size_t(x)) * 3];
      const double dr = c.r - ref[0], dg = c.g - ref[1], db = c.b - ref[2];
      sum += dr * dr + dg * dg + db * db;
    }
  const double mse = sum / (3.0 * w * h);
  // Identical pictures have an error of 0, which would divide by zero, so they get a fixed high
  // score. For scale, 35 dB is a mean squared error of about 20.6, or some 4.5 levels per channel.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_P(NativeView, FitsTheFrameIntoTheViewOverTheClearColour) {
  struct Case {
    int viewW, viewH, frameW, frameH;
    VncRect want;
  };
  // The smaller of the two scales wins and the rest is split evenly. 1920 x 1080 in 800 x 600
  // scales by 800/1920 to 800 x 450, leaving 75 rows above and below. 1280 x 720 in 1000 x 400
  // becomes 711.1 wide, so the margin of 144.4 is cut to 144 and the right edge is 1000 - 144 =
  // 856. The third case has the same shape as its view and no bars.
  const Case cases[] = {{800, 600, 1920, 1080, {0, 75, 800, 525}},
                        {1000, 400, 1280, 720, {144, 0, 856, 400}},
                        {640, 360, 1280, 720, {0, 0, 640, 360}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.viewW) + "x" + std::to_string(c.viewH));
    auto parent = Parent(c.viewW, c.viewH);
    ASSERT_NE(parent, nullptr);
    InputLog input;
    auto window = Show(*parent, &input, c.frameW, c.frameH);
    ASSERT_NE(window->Renderer().view(), nullptr);
    VncRect fitted;
    window->Renderer().GetFittedRect(&fitted);
    EXPECT_EQ(fitted, c.want);
    const Screenshot shot = m_screen->Capture(ViewId(*window));
    ASSERT_TRUE(shot.ok());
    ASSERT_EQ(shot.width, c.viewW);
    if (c.want.top > 0) {
      // Checks the pixels on both sides of the edge: with the frame at 75 to 525, row 74 and row
      // 525 are background and row 75 is picture. A shift by one row fails.
      EXPECT_TRUE(Near(shot.at(c.viewW / 2, c.want.top - 1), kClear));
      EXPECT_TRUE(Near(shot.at(c.viewW / 2, c.want.bottom), kClear));
      EXPECT_FALSE(Near(shot.at(c.viewW / 2, c.want.top), kClear));
    }
    if (c.want.left > 0) {
      EXPECT_TRUE(Near(shot.at(c.want.left - 1, c.viewH / 2), kClear));
      EXPECT_TRUE(Near(shot.at(c.want.right, c.viewH / 2), kClear));
      EXPECT_FALSE(Near(shot.at(c.want.left, c.viewH / 2), kClear));
    }
    // Inside the rectangle: the frame, as ImageMagick scales it.
    const std::vector<uint32_t> frame = Gradient(c.frameW, c.frameH);
    // A binary PPM is this text header followed by R, G, B bytes, so the unused top byte of each
    // pixel is dropped.
    std::string ppm = "P6\n" + std::to_string(c.frameW) + " " + std::to_string(c.frameH) + "\n255\n";
    for (uint32_t p : frame) {
      ppm += char((p >> 16) & 255);
      ppm += char((p >> 8) & 255);
      ppm += char(p & 255);
    }
    const std::string in = m_screen->dir() + "/frame.ppm", out = m_screen->dir() + "/scaled.rgb";
    testsupport::WriteFile(in, ppm);
    const int w = c.want.right - c.want.left, h = c.want.bottom - c.want.top;
    // The "!" makes ImageMagick ignore the aspect ratio and give exactly w x h. The 712 x 400 case
    // needs it, since keeping the ratio of 1280 x 720 would not give that width.
    ASSERT_FALSE(m_screen->Run({"convert", in, "-resize", std::to_string(w) + "x" + std::to_string(h) + "!",
                                "-depth", "8", "rgb:" + out})
                     .empty());
    const std::string scaled = testsupport::ReadFile(out);
    // Psnr reads the reference by index, so a short file must stop the test here.
    ASSERT_EQ(scaled.size(), size_t(w) * size_t(h) * 3);
    EXPECT_GE(Psnr(shot, c.want, std::vector<uint8_t>(scaled.begin(), scaled.end())), 35.0);
  }
}

TEST_P(NativeView, AResizedViewIsRefittedAndRedrawn) {
  auto parent = Parent(800, 600);
  ASSERT_NE(parent, nullptr);
  InputLog input;
  auto window = Show(*parent, &input, 1920, 1080);
  const uintptr_t view = ViewId(*window);
  char id[32];
  std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(parent->window()));
  // Only the parent is resized; the view has to follow by itself, which the next wait checks
  // against the X server.
  ASSERT_FALSE(m_screen->Run({"xdotool", "windowsize", "--sync", id, "1000", "400"}).empty());
  ASSERT_TRUE(WaitFor([&] {
    int w = 0, h = 0;
    return platform::QueryWindowSize(view, &w, &h) && w == 1000 && h == 400;
  }));
  if (!Software()) {
    // The OpenGL view draws its last frame at the new size by itself.
    EXPECT_TRUE(WaitFor([&] {
      // At 1000 x 400 the picture covers columns 144 to 855, so column 100 is background and 200
      // is picture. Point (500, 5) tells the new fit from the old one, which had a 75-row bar at
      // the top.
      const Screenshot shot = m_screen->Capture(view);
      return shot.ok() && shot.width == 1000 && Near(shot.at(100, 200), kClear) &&
             !Near(shot.at(200, 200), kClear) && !Near(shot.at(500, 5), kClear);
    }));
  }
  // The view's thread has taken the new size.
  ASSERT_TRUE(WaitFor([&] {
    // This is the size the renderer works with, which can lag behind the X server's answer above.
    // Presenting before it catches up could fit the frame to 800 x 600.
    int w = 0, h = 0;
    return window->Renderer().GetWindowSize(&w, &h) && w == 1000 && h == 400;
  }));
  // The next frame re-fits before it is drawn.
  window->present();
  VncRect fitted;
  window->Renderer().GetFittedRect(&fitted);
  EXPECT_EQ(fitted, (VncRect{144, 0, 856, 400}));
  uint32_t windowSize = 0, frameSize = 0;
  // Sizes come packed with the width in the high 16 bits and the height in the low 16. Reporting a
  // change uses it up: the second call, with nothing resized in between, returns false.
  EXPECT_TRUE(window->viewSizeChanged(&windowSize, &frameSize));
  EXPECT_EQ(windowSize, 1000u << 16 | 400u);
  EXPECT_EQ(frameSize, 1920u << 16 | 1080u);
  EXPECT_FALSE(window->viewSizeChanged(&windowSize, &frameSize));
  const Screenshot shot = m_screen->Capture(view);
  ASSERT_TRUE(shot.ok());
  EXPECT_TRUE(Near(shot.at(143, 200), kClear));
  EXPECT_FALSE(Near(shot.at(145, 200), kClear));
  EXPECT_TRUE(Near(shot.at(856, 200), kClear));
}

TEST_P(NativeView, TheKeyChoosesTheView) {
  auto parent = Parent(320, 240);
  InputLog input;
  auto window = Show(*parent, &input, 64, 48);
  vncview::mac::NSVncRender* view = window->Renderer().view();
  ASSERT_NE(view, nullptr);
  // Compares both ways: the software type must be present for "1" and absent otherwise, and the
  // next check does the reverse for OpenGL.
  EXPECT_EQ(dynamic_cast<vncview::mac::NSMetalVncView*>(view) != nullptr, Software());
  EXPECT_EQ(dynamic_cast<vncview::mac::NSOpenGLVncView*>(view) != nullptr, !Software());
  if (!Software()) return;
  // A software view that cannot start gives the OpenGL view and the error line.
  vncview::mac::NSMetalVncView::FailNextInitForTest();
  // The forced failure hits the next start only, so it is requested after the first window has its
  // view and just before this one is made.
  auto fallback = Show(*parent, &input, 64, 48);
  EXPECT_NE(dynamic_cast<vncview::mac::NSOpenGLVncView*>(fallback->Renderer().view()), nullptr);
  // The match covers the complete message, including the numbers in brackets, so a change to that
  // log line has to be repeated here.
  EXPECT_NE(Wrap().Text().find("ERROR: NSMetalVncView construction renderType[1] line[62]"), std::string::npos);
}

TEST_P(NativeView, InputReachesOnlyTheWindowItHappenedOn) {
  auto parentA = Parent(800, 600);
  auto parentB = Parent(800, 600);
  ASSERT_TRUE(parentA && parentB);
  InputLog inputA, inputB;
  auto a = Show(*parentA, &inputA, 1920, 1080);
  auto b = Show(*parentB, &inputB, 1920, 1080);
  char idA[32], parentIdB[32];
  std::snprintf(idA, sizeof idA, "%lu", static_cast<unsigned long>(ViewId(*a)));
  std::snprintf(parentIdB, sizeof parentIdB, "%lu", static_cast<unsigned long>(parentB->window()));
  // Side by side: B, made last, would otherwise lie over A.
  ASSERT_FALSE(m_screen->Run({"xdotool", "windowmove", "--sync", parentIdB, "1000", "0"}).empty());
  struct Move {
    int x, y, fx, fy;
  };
  // x, y are view pixels and fx, fy the frame pixels expected for them. The frame covers rows 75
  // to 524, and its first and last pixels map to 0 and 1919 or 1079. The values fit x * 1919 / 799
  // rounded down: 10 gives 24 and 400 gives 960. Row 10 lies above the picture and 590 below it,
  // so y is held at 0 and 1079.
  const Move moves[] = {{0, 75, 0, 0}, {799, 524, 1919, 1079}, {400, 300, 960, 540}, {400, 10, 960, 0}, {10, 590, 24, 1079}};
  for (const Move& m : moves) {
    SCOPED_TRACE(std::to_string(m.x) + "," + std::to_string(m.y));
    ASSERT_FALSE(m_screen->Run({"xdotool", "mousemove", "--sync", "--window", idA, std::to_string(m.x),
                                std::to_string(m.y)})
                     .empty());
    // Looks at the newest event only, since motions from earlier moves may still be in the list.
    EXPECT_TRUE(WaitFor([&] {
      return inputA.With([&] {
        return !inputA.pointer.empty() && inputA.pointer.back().x == m.fx && inputA.pointer.back().y == m.fy;
      });
    })) << inputA.With([&] { return inputA.pointer.empty() ? std::string("none") : std::to_string(inputA.pointer.back().x) + "," + std::to_string(inputA.pointer.back().y); });
  }
  // Buttons and the wheel at the middle of the frame.
  ASSERT_FALSE(m_screen->Run({"xdotool", "mousemove", "--sync", "--window", idA, "400", "300"}).empty());
  struct Click {
    const char* button;
    std::vector<int> masks;
  };
  // Button n sets bit n - 1, so 1 to 5 give 1, 2, 4, 8 and 16; the wheel arrives as buttons 4 and
  // 5. Each click must end with mask 0, or the button would appear held.
  const Click clicks[] = {{"1", {1, 0}}, {"2", {2, 0}}, {"3", {4, 0}}, {"4", {8, 0}}, {"5", {16, 0}}};
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.button);
    // Taken before the click, so fromPress starts behind everything earlier clicks have left.
    const size_t before = inputA.With([&] { return inputA.pointer.size(); });
    ASSERT_FALSE(m_screen->Run({"xdotool", "click", c.button}).empty());
    // The masks from the press on (a motion of the move may still come before it).
    auto fromPress = [&] {
      // Reads the list without locking, so it has to be called inside With, as both uses below do.
      std::vector<int> masks;
      size_t i = before;
      while (i < inputA.pointer.size() && inputA.pointer[i].mask == 0) ++i;
      for (; i < inputA.pointer.size(); ++i) {
        masks.push_back(inputA.pointer[i].mask);
        EXPECT_EQ(inputA.pointer[i].x, 960);
        EXPECT_EQ(inputA.pointer[i].y, 540);
      }
      return masks;
    };
    EXPECT_TRUE(WaitFor([&] { return inputA.With([&] { return fromPress().size() >= 2; }); }));
    inputA.With([&] {
      // Compares the full list, so an extra event that has arrived by now fails the check as well.
      EXPECT_EQ(fromPress(), c.masks);
      return 0;
    });
  }
  ASSERT_FALSE(m_screen->Run({"xdotool", "windowfocus", "--sync", idA}).empty());
  ASSERT_FALSE(m_screen->Run({"xdotool", "key", "--window", idA, "a"}).empty());
  EXPECT_TRUE(WaitFor([&] { return inputA.With([&] { return inputA.keys.size() >= 2; }); }));
  inputA.With([&] {
    // The wait above only records a failure and goes on, so the list may be too short to index.
    if (inputA.keys.size() < 2) {
      ADD_FAILURE() << "keys: " << inputA.keys.size();
      return 0;
    }
    // For a plain letter the key symbol equals its ASCII code, 0x61 for "a". The press must come
    // before the release.
    EXPECT_EQ(inputA.keys[0].sym, 0x61);
    EXPECT_TRUE(inputA.keys[0].down);
    EXPECT_EQ(inputA.keys[1].sym, 0x61);
    EXPECT_FALSE(inputA.keys[1].down);
    return 0;
  });
  // Viewer B, constructed last, heard none of it.
  inputB.With([&] {
    EXPECT_TRUE(inputB.keys.empty());
    EXPECT_TRUE(inputB.pointer.empty());
    return 0;
  });
}

// Frames arrive on the viewer's thread while the window is resized under them and another
// thread changes the scaling mode: the view redraws its last frame on its own thread, never
// while an upload fills it.
TEST_P(NativeView, UploadsAndResizeRedrawsNeverOverlap) {
  auto parent = Parent(800, 600);
  ASSERT_NE(parent, nullptr);
  InputLog input;
  auto window = Show(*parent, &input, 320, 240);
  const uintptr_t view = ViewId(*window);
  char id[32];
  std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(parent->window()));
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  // While the two threads run, the body uses EXPECT and not ASSERT: an early return would destroy
  // a thread that has not been joined, which ends the process.
  std::thread viewer([&] {
    // The shared desktop also changes its size (both 4:3) while the view is resized.
    const std::vector<uint32_t> small = Gradient(320, 240), large = Gradient(400, 300);
    for (int n = 0; !stop; ++n) {
      const bool big = n % 2 == 1;
      const int w = big ? 400 : 320, h = big ? 300 : 240;
      window->setSize(w, h);
      window->imageRect(rfb::Rect(0, 0, w, h), (big ? large : small).data(), 0);
      window->present();
      // Counted after present returns, so the number stands for frames fully handed over and lets
      // the main thread tell that uploads keep going.
      frames.fetch_add(1);
    }
  });
  // Another thread changes the scaling mode, each change a redraw of the last frame.
  vncview::mac::NSVncRender* native = window->Renderer().view();
  std::thread modes([&] {
    for (int n = 0; !stop; ++n) {
      native->setScalingMode(n % 2 ? 3 : 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Ends on mode 1, which fits the whole frame (see EachModeDrawsItsQuad), whatever mode the
    // loop stopped on.
    native->setScalingMode(1);
  });
  // The shapes range from wide to tall, so the fit changes each time. The list has to end with 800
  // x 600, the size the last check expects.
  const char* sizes[][2] = {{"640", "480"}, {"1000", "400"}, {"500", "700"}, {"800", "600"},
                            {"700", "500"}, {"900", "300"}, {"800", "600"}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size[0]);
    // Frames keep coming between the resizes.
    const int before = frames.load();
    EXPECT_TRUE(WaitFor([&] { return frames.load() > before + 2; }));
    EXPECT_FALSE(m_screen->Run({"xdotool", "windowsize", "--sync", id, size[0], size[1]}).empty());
    const int w = std::atoi(size[0]), h = std::atoi(size[1]);
    EXPECT_TRUE(WaitFor([&] {
      int vw = 0, vh = 0;
      return platform::QueryWindowSize(view, &vw, &vh) && vw == w && vh == h;
    }));
  }
  // Three more frames must finish after the last resize. The first may have begun before it, but
  // the later ones are fitted to the final size.
  const int before = frames.load();
  EXPECT_TRUE(WaitFor([&] { return frames.load() > before + 2; }));
  stop = true;
  viewer.join();
  modes.join();
  // The last frames were fitted to the last size: 4:3 in 800 x 600 fills it.
  VncRect fitted;
  window->Renderer().GetFittedRect(&fitted);
  EXPECT_EQ(fitted, (VncRect{0, 0, 800, 600}));
}

// The viewer stops on another thread while the user moves the pointer over its window:
// once the window's destructor returns, the X window is gone and its callback hears nothing.
TEST_P(NativeView, AWindowDestroyedOnAnotherThreadIsGoneWhenItReturns) {
  auto parent = Parent(400, 300);
  ASSERT_NE(parent, nullptr);
  InputLog input;
  auto window = Show(*parent, &input, 320, 240);
  const uintptr_t view = ViewId(*window);
  char id[32];
  std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(view));
  ASSERT_FALSE(m_screen->Run({"xdotool", "mousemove", "--sync", "--window", id, "10", "10"}).empty());
  // Shows that input does reach the callback while the window lives; without this, silence after
  // the destruction would prove nothing.
  ASSERT_TRUE(WaitFor([&] { return input.With([&] { return !input.pointer.empty(); }); }));
  std::atomic<bool> stop{false};
  std::thread user([&] {
    // The pointer keeps moving over where the window is; a window that is gone hears none of it.
    for (int i = 0; !stop && i < 200; ++i)
      m_screen->Run({"xdotool", "mousemove", std::to_string(20 + i % 300), std::to_string(20 + i % 200)});
  });
  ASSERT_TRUE(WaitFor([&] { return input.With([&] { return input.pointer.size() > 2; }); }));
  // The window is destroyed on a thread that did not create it, while moves are still being sent.
  // The join makes sure the destructor has returned before anything is checked.
  std::thread stopper([&] { window.reset(); });
  stopper.join();
  int w = 0, h = 0;
  EXPECT_FALSE(platform::QueryWindowSize(view, &w, &h)) << "the X window outlived its destructor";
  // The count is taken after the destructor has returned, so events delivered during it are
  // allowed and only later ones fail.
  const size_t heard = input.With([&] { return input.pointer.size(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(input.With([&] { return input.pointer.size(); }), heard);
  stop = true;
  user.join();
}

// The quad each view draws a 1920 x 1080 frame on in a 1600 x 1200 drawable, by mode.
TEST_P(NativeView, EachModeDrawsItsQuad) {
  if (std::strlen(GetParam()) == 0) GTEST_SKIP() << "the OpenGL case runs with the key at 0";
  std::unique_ptr<vncview::mac::NSVncRender> view;
  if (Software()) {
    auto soft = vncview::mac::NSMetalVncView::initWithFrame(0, 1600, 1200);
    ASSERT_NE(soft, nullptr);
    // The software view takes a second step after creation, and 0 means success; the OpenGL view
    // is ready once created.
    ASSERT_EQ(soft->initMetal(), 0);
    view = std::move(soft);
  } else {
    view = vncview::mac::NSOpenGLVncView::initWithFrame(0, 1600, 1200);
    ASSERT_NE(view, nullptr);
  }
  int w = 0, h = 0;
  ASSERT_TRUE(view->getWindowSize(&w, &h));
  ASSERT_EQ(w, 1600);
  ASSERT_EQ(h, 1200);
  const std::vector<uint32_t> frame = Gradient(1920, 1080);
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
  struct Case {
    int mode;
    float x, y;
  };
  // x and y are the quad's share of the 1600 x 1200 view. Mode 1 fits: 1600 x 900 gives 0.75 in
  // height. Mode 2 fills: at full height the frame is 2133 wide, or 1.3333. Mode 0 keeps the
  // frame's size: 1920/1600 = 1.2 and 1080/1200 = 0.9. Mode 3 stretches to the whole view. Mode 1
  // comes again at the end to show that nothing sticks from the others.
  const Case cases[] = {{1, 1.0f, 0.75f}, {2, 1.3333f, 1.0f}, {0, 1.2f, 0.9f}, {3, 1.0f, 1.0f}, {1, 1.0f, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    view->setScalingMode(uint64_t(c.mode));
    view->renderBuffer(bytes, uint32_t(frame.size() * 4), 1920, 1080);
    float x = 0, y = 0;
    if (Software()) {
      // The cast is unchecked and correct only because the same Software() test chose the type
      // above.
      static_cast<vncview::mac::NSMetalVncView*>(view.get())->quad(&x, &y);
    } else {
      static_cast<vncview::mac::NSOpenGLVncView*>(view.get())->quad(&x, &y);
    }
    EXPECT_NEAR(x, c.x, 1e-4);
    EXPECT_NEAR(y, c.y, 1e-4);
  }
}

TEST_P(NativeView, TheSoftwareViewDrawsNothingWhileUnmapped) {
  if (!Software()) GTEST_SKIP() << "the software view's own rule";
  auto view = vncview::mac::NSMetalVncView::initWithFrame(0, 200, 100);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->initMetal(), 0);
  const std::vector<uint32_t> frame = Gradient(64, 32);
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
  view->renderBuffer(bytes, uint32_t(frame.size() * 4), 64, 32);
  // While the view is mapped, one frame makes exactly one draw; this is the baseline for the
  // unmapped case.
  EXPECT_EQ(view->draws(), 1u);
  char id[32];
  std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(view->surface().window()));
  ASSERT_FALSE(m_screen->Run({"xdotool", "windowunmap", "--sync", id}).empty());
  // The unmap reaches the view's thread through its X connection: from then on a frame
  // adds no draw.
  uint32_t last = view->draws();
  // Each poll sends another frame and compares the counter with the previous poll. It ends at the
  // first frame that adds no draw, which means the unmap has arrived.
  ASSERT_TRUE(WaitFor([&] {
    view->renderBuffer(bytes, uint32_t(frame.size() * 4), 64, 32);
    const uint32_t now = view->draws();
    const bool still = now == last;
    last = now;
    return still;
  }));
  view->renderBuffer(bytes, uint32_t(frame.size() * 4), 64, 32);
  EXPECT_EQ(view->draws(), last);
  ASSERT_FALSE(m_screen->Run({"xdotool", "windowmap", "--sync", id}).empty());
  // Mapped again, the last frame comes back without a new one.
  EXPECT_TRUE(WaitFor([&] { return view->draws() > last; }));
}

// The suite needs a non-empty alphanumeric name for each case, which the empty parameter could not
// supply itself.
std::string BackendName(const ::testing::TestParamInfo<const char*>& info) {
  return std::strcmp(info.param, "1") == 0 ? "Software" : (std::strlen(info.param) ? "OpenGL" : "NoKey");
}

INSTANTIATE_TEST_SUITE_P(Backends, NativeView, ::testing::Values("", "0", "1"), BackendName);

}  // namespace
