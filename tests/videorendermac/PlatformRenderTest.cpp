// The platform render over the views: the choice of view, the format and draw rules, and
// the window and monitor it reports.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "Sonvix/WVideo/Render/render_proxy_raw_video.h"
#include "Sonvix/WVideo/WVideo.h"
#include "platform/videoview/VideoWindow.h"
#include "tests/videorendermac/ViewFixture.h"

namespace viewtest {

namespace {

// Only the teardown is shared, because each test calls StartViews itself with the key of its case.
// When an ASSERT leaves a test early, its local windows and renders go first, then TearDown
// releases the module and the display.
class RenderChoice : public ::testing::Test, protected ViewFixture {
 protected:
  void TearDown() override { StopViews(); }
};

TEST_F(RenderChoice, TheKeyChoosesTheViewAndASoftwareFailureFallsBackToOpenGL) {
  struct Case {
    const char* key;  // "" leaves it out
    bool failSoftware;
    uint32_t type;
    bool software;
    size_t errorLines;
  };
  const Case cases[] = {
      {"", false, 0, false, 0},
      {"0", false, 0, false, 0},
      {"1", false, 1, true, 0},
      {"1", true, 0, false, 1},
  };
  for (const Case& c : cases) {
    StartViews(c.key);
    auto parent = Parent(320, 180);
    ASSERT_TRUE(parent);
    // The failure has to be armed before Render, whose Open call creates the view and its
    // renderer. The view must then report type 0 and carry the OpenGL renderer, although the key
    // asked for "1".
    if (c.failSoftware) wvideo::MetalRenderer::FailNextInitForTest();
    auto render = Render(*parent, 320, 180);
    wvideo::MacRenderView* view = render->View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->renderType, c.type) << c.key;
    ASSERT_TRUE(view->renderer);
    // The two casts are checked in opposite directions, so each case accepts exactly one renderer
    // class and a null cast on both sides fails.
    EXPECT_EQ(dynamic_cast<wvideo::VideoRenderMacMetal*>(view->renderer.get()) != nullptr, c.software) << c.key;
    EXPECT_EQ(dynamic_cast<wvideo::VideoRenderNSOpenGL*>(view->renderer.get()) != nullptr, !c.software) << c.key;
    EXPECT_EQ(testsupport::CountCallbackLog("ERROR:MacRenderView::MacRenderView_Create"), c.errorLines) << c.key;
    // The fallback draws in the same parent.
    const std::vector<uint8_t> picture = PlainPicture(320, 180, 'g');
    render->SetDisplayMode(1);
    render->Draw(picture.data(), uint32_t(picture.size()));
    const Screenshot shot = m_screen->Capture(parent->window());
    ASSERT_TRUE(shot.ok());
    EXPECT_GT(shot.at(160, 90).g, 100) << c.key;
    // The render goes before the window it draws in, and both go before StopViews takes the
    // display away.
    render.reset();
    parent.reset();
    StopViews();
  }
}

TEST_F(RenderChoice, WithoutAKeyTheProgramsDefaultChoosesTheView) {
  // The two rows without a key must follow the default, and the two with a key must ignore it: key
  // "0" with default 1 still gives OpenGL.
  struct Case {
    const char* key;  // "" leaves it out
    int64_t defaultType;
    bool software;
  } const cases[] = {
      {"", 1, true},
      {"0", 1, false},
      {"", 0, false},
      {"1", 0, true},
  };
  for (const Case& c : cases) {
    WVideo_SetDefaultRenderType(c.defaultType);
    StartViews(c.key);
    auto parent = Parent(320, 180);
    ASSERT_TRUE(parent);
    auto render = Render(*parent, 320, 180);
    wvideo::MacRenderView* view = render->View();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->renderer);
    EXPECT_EQ(dynamic_cast<wvideo::VideoRenderMacMetal*>(view->renderer.get()) != nullptr, c.software)
        << "key \"" << c.key << "\", default " << c.defaultType;
    render.reset();
    parent.reset();
    StopViews();
  }
  // The default outlives StopViews, so it goes back to 0 for tests that start without a key and
  // expect OpenGL.
  WVideo_SetDefaultRenderType(0);
}

// Xvfb offers GLX without direct rendering: Mesa would draw on the CPU.
TEST_F(RenderChoice, OpenGlOnADisplayWithoutDirectRenderingIsNotAccelerated) {
  StartViews("");
  // Copied into a string because the pointer getenv returns need not survive the setenv and
  // unsetenv calls below.
  const std::string software = std::getenv("LIBGL_ALWAYS_SOFTWARE") ? std::getenv("LIBGL_ALWAYS_SOFTWARE") : "";
  struct Case {
    const char* forceSoftware;  // nullptr leaves LIBGL_ALWAYS_SOFTWARE out
    bool accelerated;
  } const cases[] = {{nullptr, false}, {"0", false}, {"1", false}};
  for (const Case& c : cases) {
    if (c.forceSoftware)
      setenv("LIBGL_ALWAYS_SOFTWARE", c.forceSoftware, 1);
    else
      unsetenv("LIBGL_ALWAYS_SOFTWARE");
    EXPECT_EQ(platform::OpenGlIsAccelerated(), c.accelerated) << (c.forceSoftware ? c.forceSoftware : "unset");
  }
  // No display to ask: nothing says OpenGL would be slow.
  const std::string display = std::getenv("DISPLAY");
  unsetenv("LIBGL_ALWAYS_SOFTWARE");
  // With DISPLAY naming a server that is not there, the question cannot be put, and the answer
  // must be true. The real name is put back before StopViews.
  setenv("DISPLAY", ":987", 1);
  EXPECT_TRUE(platform::OpenGlIsAccelerated());
  setenv("DISPLAY", display.c_str(), 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", software.c_str(), 1);
  StopViews();
}

class PlatformRender : public ::testing::TestWithParam<const char*>, protected ViewFixture {
 protected:
  void SetUp() override { StartViews(GetParam()); }
  void TearDown() override { StopViews(); }
};

TEST_P(PlatformRender, FormatDrawAndModeRules) {
  auto parent = Parent(640, 360);
  // The second window is for the last step, which moves the render there. Both windows are
  // declared before the render, so they are destroyed after it.
  auto other = Parent(640, 360);
  ASSERT_TRUE(parent && other);
  auto render = Render(*parent, 640, 360);
  wvideo::MetalRenderer* software = SoftwareView(*render);
  // The OpenGL view has no draw counter here, so this gives 0 for it. Checks for an unchanged
  // count then hold by themselves, and the check for one more draw is skipped when software is
  // null.
  auto draws = [&] { return software ? software->draws() : 0u; };
  const std::vector<uint8_t> picture = PlainPicture(640, 360, 'g');
  const BITMAPINFOHEADER format = I420Format(640, 360);

  struct Step {
    const char* name;
    std::function<bool()> check;
  };
  // The steps share one render and one log, so their order matters. The log counts are totals
  // since the start: the refused draw must be the first to leave its line, and the mode line must
  // still be at 0 before the step that changes the mode.
  const Step steps[] = {
      {"640 x 360 I420 gives 921,600 BGRA bytes and a converter",
       [&] {
         const BITMAPINFOHEADER& out = render->OutputFormat();
         return out.biWidth == 640 && out.biHeight == 360 && out.biBitCount == 32 &&
                out.biCompression == WVideo::FOURCC_BGRA && out.biSizeImage == 921600 && render->Converter();
       }},
      {"345,600 bytes draw",
       [&] {
         // 345,600 is 640 x 360 x 3 / 2, the full I420 picture: 230,400 bytes of luma and two
         // chroma planes of 57,600.
         const uint32_t before = draws();
         render->Draw(picture.data(), 345600);
         return testsupport::CountCallbackLog("Draw input length") == 0 && (!software || draws() == before + 1);
       }},
      {"345,599 bytes are dropped with their line",
       [&] {
         // One byte short is enough for a refusal. The counter is read before the call, so the
         // check does not depend on how many pictures earlier steps drew.
         const uint32_t before = draws();
         render->Draw(picture.data(), 345599);
         return testsupport::CountCallbackLog(
                    "Draw input length not input nLength = 345599,render biSizeImage = 345600.") == 1 &&
                draws() == before;
       }},
      {"the same header again keeps the converter and buffer",
       [&] {
         // Equal addresses show that neither object was replaced.
         void* converter = render->Converter();
         const uint8_t* buffer = render->Buffer();
         return render->SetFormat(&format) && render->Converter() == converter && render->Buffer() == buffer;
       }},
      {"width 0 is refused and the format stays",
       [&] {
         // Both the output header and the stored input header are read, since a refusal that had
         // changed just one would leave the two disagreeing.
         BITMAPINFOHEADER zero = format;
         zero.biWidth = 0;
         return !render->SetFormat(&zero) && render->OutputFormat().biWidth == 640 && render->m_format.biWidth == 640;
       }},
      {"a size whose 32-bit picture length would wrap is refused and the format stays",
       [&] {
         // 40,000 x 40,000 x 4 is 6,400,000,000 bytes, above the 32-bit limit of 4,294,967,295.
         // The I420 length, 2,400,000,000, still fits, so it is the BGRA output length that rules
         // the size out.
         const BITMAPINFOHEADER huge = I420Format(40000, 40000);
         return !render->SetFormat(&huge) && render->OutputFormat().biSizeImage == 921600 &&
                render->m_format.biWidth == 640;
       }},
      {"the current mode again causes no call",
       [&] {
         // No earlier step sets a mode, so this also pins the starting mode as 2. The draw is
         // needed because a changed mode is passed to the view at a draw, not in SetDisplayMode.
         render->SetDisplayMode(2);
         render->Draw(picture.data(), 345600);
         return testsupport::CountCallbackLog("MacRenderView_SetDisplayMode") == 0;
       }},
      {"a new mode is applied once at the next draw",
       [&] {
         // Two draws follow one change: the first must pass the mode on, and the second must find
         // nothing left to do.
         render->SetDisplayMode(3);
         render->Draw(picture.data(), 345600);
         render->Draw(picture.data(), 345600);
         return testsupport::CountCallbackLog("MacRenderView_SetDisplayMode") == 1 && render->View()->displayMode == 3;
       }},
      {"SetRenderWnd keeps the view and the format, and draws in the new window",
       [&] {
         // The format must survive the move, or the next draw would have no length to compare
         // with. Mode 1 fills the whole window, so its middle pixel at 320, 180 must be green.
         wvideo::MacRenderView* view = render->View();
         render->SetRenderWnd(reinterpret_cast<void*>(other->window()));
         if (render->View() != view || render->m_format.biSizeImage != 345600 || render->m_window == nullptr) return false;
         render->SetDisplayMode(1);
         render->Draw(picture.data(), 345600);
         const Screenshot shot = m_screen->Capture(other->window());
         return shot.ok() && shot.at(320, 180).g > 100;
       }},
  };
  // EXPECT lets the later steps run after a failure, but they build on the state the failed step
  // left, so read the first failure first.
  for (const Step& step : steps) EXPECT_TRUE(step.check()) << step.name;
}

INSTANTIATE_TEST_SUITE_P(Backends, PlatformRender, ::testing::Values("0", "1"), BackendName);

class Monitor : public ::testing::Test, protected ViewFixture {
 protected:
  void SetUp() override { StartViews("1"); }
  void TearDown() override {
    // The test installs a factory for the whole process. It is cleared so that later tests do not
    // get platform renders from it.
    wvideo::SetPlatformRenderFactory(nullptr);
    StopViews();
  }
};

TEST_F(Monitor, RectangleAndInchesAsTheServerReportsAndThePlacedRectangle) {
  const std::string info = m_screen->Run({"xdpyinfo"});
  const size_t at = info.find("dimensions:");
  ASSERT_NE(at, std::string::npos);
  int pw = 0, ph = 0, mmw = 0, mmh = 0;
  // The blank in the pattern matches a run of spaces of any length, so the column alignment in the
  // tool's output does not matter. All four numbers must be read.
  ASSERT_EQ(std::sscanf(info.c_str() + at, "dimensions: %dx%d pixels (%dx%d millimeters)", &pw, &ph, &mmw, &mmh), 4);
  ASSERT_EQ(pw, 1920);
  ASSERT_EQ(ph, 1080);

  auto parent = Parent(1280, 1080);
  ASSERT_TRUE(parent);
  auto render = Render(*parent, 640, 360);
  // Starting from -1 makes a field that was not written fail, which 0 would hide for left and top.
  wvideo::RenderRect monitor{-1, -1, -1, -1};
  render->GetMonitorRect(&monitor);
  EXPECT_EQ(monitor.left, 0);
  EXPECT_EQ(monitor.top, 0);
  EXPECT_EQ(monitor.right, 1920);
  EXPECT_EQ(monitor.bottom, 1080);
  double inchesW = 0, inchesH = 0;
  render->GetMonitorSize(&inchesW, &inchesH);
  // 25.4f widened to double differs slightly from 25.4, and the comparison allows only a few units
  // in the last place, so the expected value has to use the float constant too.
  EXPECT_DOUBLE_EQ(inchesW, mmw / double(25.4f));
  EXPECT_DOUBLE_EQ(inchesH, mmh / double(25.4f));
  // At 96 dots per inch 1920 pixels are 20 inches and 1080 are 11.25. The tolerance of 0.05 inch,
  // about 1.3 mm, covers a size reported in whole millimetres.
  EXPECT_NEAR(inchesW, 20.0, 0.05);
  EXPECT_NEAR(inchesH, 11.25, 0.05);
  wvideo::RenderRect window{-1, -1, -1, -1};
  render->GetWndRect(&window);
  EXPECT_EQ(window.right, 1280);
  EXPECT_EQ(window.bottom, 1080);

  // The proxy places the picture by the eye's resolution (20 seconds of arc) at the
  // distance this monitor's diagonal gives.
  wvideo::InstallPlatformRender();
  wvideo::RenderProxyRawVideo proxy(1, reinterpret_cast<void*>(parent->window()), nullptr, 0);
  proxy.CalcRenderWinPos();
  wvideo::RenderRect placed{-1, -1, -1, -1};
  proxy.GetRenderWinPos(&placed);
  const double d = wvideo::ViewingDistanceInches(std::sqrt(inchesW * inchesW + inchesH * inchesH));
  // 648,000 is the number of arc seconds in 180 degrees, so the tangent takes half of 20 arc
  // seconds in radians. Twice that times the distance is the smallest detail the eye separates, in
  // inches, and g is how many such details fit in an inch.
  const double g = 1 / (2 * std::tan(20 * 3.14159265 / 648000 * 0.5) * d);
  // The window's share of the monitor gives its size in inches, 1280 / 1920 x 20 = 13.3 across,
  // and g turns that into the pixels worth drawing. The placed rectangle takes this size only if
  // its area is below the window's, with fractions cut off.
  const double iw = 1280.0 / 1920 * inchesW * g, ih = 1080.0 / 1080 * inchesH * g;
  const bool useImage = iw * ih < 1280.0 * 1080;
  EXPECT_EQ(placed.left, 0);
  EXPECT_EQ(placed.top, 0);
  EXPECT_EQ(placed.right, useImage ? int32_t(iw) : 1280);
  EXPECT_EQ(placed.bottom, useImage ? int32_t(ih) : 1080);
}

// The view whose lock the log callback checks, and the lines it took with the lock held.
std::atomic<wvideo::MacRenderView*> g_watchedView{nullptr};
// Atomic, like the pointer, so that the callback may run on a thread other than the test's.
std::atomic<int> g_linesUnderLock{0};

// try_lock returns at once instead of waiting, so a lock held elsewhere is counted rather than
// blocking the callback. The line is then passed on to the usual log, which keeps CountCallbackLog
// working.
void LogCheckingTheViewLock(const char* source, int line, const char* format, ...) {
  wvideo::MacRenderView* view = g_watchedView.load();
  if (view) {
    if (view->mutex.try_lock()) {
      view->mutex.unlock();
    } else {
      g_linesUnderLock.fetch_add(1);
    }
  }
  va_list args;
  va_start(args, format);
  testsupport::LogFileLineV(source, line, format, args);
  va_end(args);
}

TEST_F(RenderChoice, TheViewLogsWithItsLockFree) {
  StartViews("");
  // The log callback is the application's: it may call back into the view.
  WVideo_Initialize(nullptr, LogCheckingTheViewLock, &m_framework);
  auto parent = Parent(320, 180);
  ASSERT_TRUE(parent);
  wvideo::MacRenderView view;
  wvideo::MacRenderView_Create(&view, reinterpret_cast<void*>(parent->window()));
  // Counting starts after creation, so only the two calls below are checked.
  g_linesUnderLock.store(0);
  g_watchedView.store(&view);
  wvideo::MacRenderView_SetDisplayMode(&view, 3);
  // A null picture of length 0 takes the error path, which gives the draw a line to log.
  wvideo::MacRenderView_Draw(&view, nullptr, 0, 320, 180);
  // The view is a local, so the callback must stop looking at it before it goes out of scope.
  g_watchedView.store(nullptr);
  // These two counts show that the callback really ran during both calls. Without them, zero lines
  // under the lock would prove nothing.
  EXPECT_EQ(testsupport::CountCallbackLog("MacRenderView_SetDisplayMode this["), 1u);
  EXPECT_EQ(testsupport::CountCallbackLog("ERROR:MacRenderView_Draw this["), 1u);
  EXPECT_EQ(g_linesUnderLock.load(), 0);
  EXPECT_EQ(view.displayMode, 3u);
}

}  // namespace

}  // namespace viewtest
