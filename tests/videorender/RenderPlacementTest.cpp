/*
 * Checks where a render proxy places its picture and how its requests travel on to the render
 * behind it. The placement tests set window and monitor values in the shared geometry, build a
 * proxy, and compare the rectangle it calculates with a literal or with an independent copy of the
 * formula. Calls that reach the recording render are logged in shared state, so tests empty that
 * log before the steps they count. The last tests cover the render that forwards to a decoder and
 * the choice of render by type number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Sonvix/WVideo/Render/null_render.h"
#include "Sonvix/WVideo/Render/render_proxy_raw_video.h"
#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "Sonvix/WVideo/WVideo.h"
#include "gantrel/framework/configcenter.h"
#include "tests/support/CallbackLog.h"
#include "tests/videorender/RecordingRender.h"

namespace wvideo {
// Found by argument lookup from the assertions.
bool operator==(const RenderRect& a, const RenderRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Lets a failed assertion print the four edges as numbers.
std::ostream& operator<<(std::ostream& out, const RenderRect& r) {
  return out << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}
}  // namespace wvideo

namespace {

using rendertest::kWindow;

using wvideo::RenderRect;


// Calculates first and reads second, since the getter alone would not show a fresh result. The -1
// start values prove that the getter wrote all four edges, even when the answer is zero.
RenderRect PictureRect(wvideo::RenderProxyBase& proxy) {
  proxy.CalcRenderWinPos();
  RenderRect r{-1, -1, -1, -1};
  proxy.GetRenderWinPos(&r);
  return r;
}

// The picture size of the formula, for a window on a monitor.
RenderRect Expected(const RenderRect& wnd, double mw, double mh, double pw, double ph, double arcsec) {
  const double d = wvideo::ViewingDistanceInches(std::sqrt(pw * pw + ph * ph));
  // Pixels per inch that the eye can tell apart at distance d. For a 27-inch diagonal d is about
  // 43.9, and 20 arc seconds give about 235 pixels per inch.
  const double g = 1 / (2 * std::tan(arcsec * 3.14159265 / 648000 * 0.5) * d);
  const double w = wnd.right - wnd.left, h = wnd.bottom - wnd.top;
  // Window size in inches times that density. A 640x480 window on 19200x10800 covers about
  // 0.78x0.59 inches, so about 184x138 pixels are useful; on 1920x1080 the result is about
  // 1843x1382.
  const double iw = w / mw * pw * g, ih = h / mh * ph * g;
  // Areas are compared, not single sides, and the picture never grows past the window. The smaller
  // picture keeps the window's top left corner.
  if (iw * ih >= w * h) return wnd;
  return RenderRect{wnd.left, wnd.top, int32_t(wnd.left + iw), int32_t(wnd.top + ih)};
}

TEST(RenderPlacement, ViewingDistanceFollowsTheMonitorDiagonal) {
  const double cases[][2] = {{27, 43.9}, {13.3, 19.9}, {18, 18 * 8 / 4.918893304316412}};
  for (const auto& c : cases) EXPECT_NEAR(wvideo::ViewingDistanceInches(c[0]), c[1], 0.05) << c[0];
}

TEST(RenderPlacement, PictureRectangleFromWindowMonitorAndCallback) {
  rendertest::RecordingRenderScope scope;
  const RenderRect window{10, 20, 650, 500};
  struct Case {
    const char* name;
    RenderRect monitor;
    double pw, ph;
    RenderRect expected;
  };
  // A 27-inch 16:9 panel of very many pixels: the eye resolves less than the window.
  const double pw27 = 23.53, ph27 = 13.24;
  const Case cases[] = {
      {"monitor size unknown", {0, 0, 1920, 1080}, 0, 0, window},
      {"monitor rectangle empty", {0, 0, 0, 0}, pw27, ph27, window},
      {"ordinary monitor: the window", {0, 0, 1920, 1080}, pw27, ph27, window},
      {"dense monitor: the useful size", {0, 0, 19200, 10800}, pw27, ph27,
       Expected(window, 19200, 10800, pw27, ph27, 20)},
  };
  for (const Case& c : cases) {
    rendertest::NextGeometry() = rendertest::RenderGeometry{window, c.monitor, c.pw, c.ph};
    // A new proxy for each case: the window is the same in all of them, and a proxy keeps its
    // rectangle while its window stays unchanged.
    wvideo::RenderProxyRawVideo proxy(1, kWindow, nullptr, 0);
    EXPECT_EQ(PictureRect(proxy), c.expected) << c.name;
  }
  // Makes sure the dense case really shrinks the picture; otherwise its expected value would equal
  // the window and prove nothing.
  EXPECT_LT(Expected(window, 19200, 10800, pw27, ph27, 20).right, window.right);
}

TEST(RenderPlacement, UnchangedWindowKeepsItsRectangle) {
  rendertest::RecordingRenderScope scope;
  const RenderRect window{0, 0, 640, 480};
  rendertest::NextGeometry() = rendertest::RenderGeometry{window, {0, 0, 19200, 10800}, 23.53, 13.24};
  wvideo::RenderProxyRawVideo proxy(1, kWindow, nullptr, 0);
  const RenderRect first = PictureRect(proxy);
  // The first rectangle must differ from the window, or the next check could not tell a kept
  // rectangle from a recalculated one.
  EXPECT_NE(first, window);
  // The monitor changes but the window does not: the rectangle stays.
  rendertest::NextGeometry().monitorWidth = 0;
  EXPECT_EQ(PictureRect(proxy), first);
  // The window is resized: recomputed (unknown monitor size now gives the window).
  rendertest::NextGeometry().window = RenderRect{0, 0, 800, 600};
  EXPECT_EQ(PictureRect(proxy), (RenderRect{0, 0, 800, 600}));
}

// Global because the callback is a plain function pointer and its user value is only checked, not
// used to find data.
RenderRect g_callbackRect{};
bool SizeCallback(uint64_t user, RenderRect* out) {
  EXPECT_EQ(user, 9u);
  *out = g_callbackRect;
  return true;
}

TEST(RenderPlacement, LargerCallbackRectangleWinsAndSmallerDoesNot) {
  rendertest::RecordingRenderScope scope;
  const RenderRect window{0, 0, 640, 480};
  rendertest::NextGeometry() = rendertest::RenderGeometry{window, {0, 0, 1920, 1080}, 0, 0};
  // Pairs of callback rectangle and expected result. With the monitor size unknown the calculated
  // rectangle is the 640x480 window, so 1280x720 replaces it and 320x240 does not.
  const RenderRect cases[][2] = {{{0, 0, 1280, 720}, {0, 0, 1280, 720}}, {{0, 0, 320, 240}, window}};
  for (const auto& c : cases) {
    wvideo::RenderProxyRawVideo proxy(1, kWindow, nullptr, 0);
    proxy.SetRawDataCallback(9, nullptr, SizeCallback);
    g_callbackRect = c[0];
    EXPECT_EQ(PictureRect(proxy), c[1]);
  }
}

// A framework object answering only the configuration centre.
class ConfigFramework final : public IUnknown {
 public:
  // Borrows the centre without counting a reference, so the centre must outlive this object.
  explicit ConfigFramework(CConfigCenter* centre) : m_centre(centre) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IConfigCenter) return m_centre->NonDelegatingQueryInterface(iid, out);
    return E_NOINTERFACE;
  }
  // The object lives on the test's stack, so the counts are constant and Release never deletes it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

 private:
  CConfigCenter* m_centre;
};

TEST(RenderPlacement, VisualResolutionIsClampedToTwentyAndTwoHundred) {
  rendertest::RecordingRenderScope scope;
  auto* centre = new CConfigCenter(nullptr, nullptr, "");
  // The test's own reference, given back at the end after the library has been released.
  centre->NonDelegatingAddRef();
  ConfigFramework framework(centre);
  // Other tests in this process initialise the library without a framework and leave it so;
  // releasing first lets the next call start with this one.
  WVideo_Release();
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, &framework);
  // Below and above the range, inside it, and text that is no number, which ends at the lower
  // limit.
  const std::pair<const char*, int64_t> cases[] = {{"5", 20}, {"500", 200}, {"60", 60}, {"many", 20}};
  for (const auto& c : cases) {
    centre->Set("sonvix.video.display.visualres", c.first);
    wvideo::RenderProxyRawVideo proxy(1, nullptr, nullptr, 0);
    EXPECT_EQ(proxy.GetVisualResolution(), c.second) << c.first;
  }
  // Must come before the centre's release and before the framework leaves scope, while both still
  // exist.
  WVideo_Release();
  centre->NonDelegatingRelease();
}

TEST(NullRender, ProxySwitchedToTheNullRenderLeavesRectanglesZero) {
  rendertest::RecordingRenderScope scope;
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  wvideo::RenderProxyRawVideo proxy(1, kWindow, nullptr, 0);
  // Drops the lines logged while the proxy was built, so only the two switches are counted.
  testsupport::TakeCallbackLog();
  proxy.SetRender(3);
  proxy.SetRender(3);
  EXPECT_EQ(testsupport::CountCallbackLog("SetRender: delete m_pRender."), 1u) << "the same type changes nothing";
  RenderRect wnd{};
  proxy.GetWndRect(&wnd);
  EXPECT_EQ(wnd, (RenderRect{0, 0, 0, 0}));
  EXPECT_EQ(PictureRect(proxy), (RenderRect{0, 0, 0, 0}));
  std::vector<uint8_t> picture(16 * 16 * 3 / 2);
  VideoSampleInfo frame{16, 16, WVideo::FOURCC_I420, 0, picture.data(), uint32_t(picture.size()), 0, 0, nullptr, {}, 0};
  proxy.WriteFrame(&frame);
  // The frame is a complete 16x16 picture of 384 bytes, so the missing draw comes from the
  // switched render and not from a short buffer.
  EXPECT_EQ(rendertest::RenderCalls().Count("Draw"), 0u);
}

// The placement reaches the render at once and again each render made in its place; a
// hide reaches the render as well as a show.
TEST(RenderPlacement, RenderPositionAndVisibilityReachTheRenderAndItsReplacement) {
  rendertest::RecordingRenderScope scope;
  wvideo::RenderProxyRawVideo proxy(1, kWindow, nullptr, 0);
  rendertest::RenderCalls().Take();
  const RenderRect at{10, 20, 330, 260};
  proxy.SetRenderPos(&at);
  // A null position is ignored: the exact list below has no entry for it.
  proxy.SetRenderPos(nullptr);
  proxy.Show(false);
  proxy.Show(true);
  EXPECT_EQ(rendertest::RenderCalls().Take(),
            (std::vector<std::string>{"SetRenderPos 10,20,330,260", "OnShow 0", "OnShow 1"}));
  // Type 3 replaces the recording render, and type 0 brings a new one. Take has emptied the log,
  // so the single entry is the kept position being given to that new render.
  proxy.SetRender(3);
  proxy.SetRender(0);
  EXPECT_EQ(rendertest::RenderCalls().Count("SetRenderPos 10,20,330,260"), 1u);
}

// A self-rendering decoder's descriptor that records what it is asked.
std::vector<std::string> g_decoderCalls;
bool RecordParam(void* codec, uint32_t id, void* value) {
  g_decoderCalls.push_back("param " + std::to_string(id) + (value ? " value" : " null"));
  // The codec is a marker value that is compared and never dereferenced.
  EXPECT_EQ(codec, reinterpret_cast<void*>(0x77));
  // The right edge carries the id, so the rectangles of the two requests can be told apart.
  if (value && (id == 1 || id == 2)) *static_cast<RenderRect*>(value) = RenderRect{0, 0, int32_t(id), 1};
  return true;
}
void RecordMode(void*, int mode) { g_decoderCalls.push_back("mode " + std::to_string(mode)); }
void RecordWindow(void*, void* window) { g_decoderCalls.push_back(window ? "window set" : "window null"); }

TEST(DecoderBuiltInRender, PassesRequestsToTheDecoderOnlyWhenItHasTheOperations) {
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  VideoCodecDesc full{};
  // These two operations sit in untyped slots, so the function pointers are stored as void
  // pointers; the signatures must match what the render calls.
  full.reserved[1] = reinterpret_cast<void*>(&RecordMode);
  full.reserved[2] = reinterpret_cast<void*>(&RecordWindow);
  full.SetDecoderParam = RecordParam;
  VideoCodecDesc empty{};
  struct Case {
    const VideoCodecDesc* desc;
    void* codec;
    std::vector<std::string> calls;
  };
  // Operations and codec present, operations missing, codec missing, both missing. Only the first
  // may reach the recorders.
  const Case cases[] = {
      {&full, reinterpret_cast<void*>(0x77), {"param 100 null", "mode 2", "window set", "param 1 value", "param 2 value"}},
      {&empty, reinterpret_cast<void*>(0x77), {}},
      {&full, nullptr, {}},
      {nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    g_decoderCalls.clear();
    // Declared before the render, which holds only a pointer to it, so it is destroyed after the
    // render.
    VideoCoderHandle handle{c.desc, c.codec, 1};
    wvideo::CDecoderBuiltInRender render;
    render.m_decoder = &handle;
    EXPECT_TRUE(render.Open(kWindow));
    render.Draw(nullptr, 0);
    render.SetDisplayMode(2);
    // The null window is not passed on: the expected list has one "window set" and no "window
    // null".
    render.SetRenderWnd(nullptr);
    render.SetRenderWnd(kWindow);
    RenderRect wnd{}, rect{};
    render.GetWndRect(&wnd);
    render.GetRenderRect(&rect);
    EXPECT_EQ(g_decoderCalls, c.calls);
    RenderRect monitor{};
    render.GetMonitorRect(&monitor);
    // The monitor answers are the same in all four cases: a fixed rectangle, and a size of 0,
    // which the placement treats as unknown.
    EXPECT_EQ(monitor, (RenderRect{0, 0, 1920, 1080}));
    double w = -1, h = -1;
    render.GetMonitorSize(&w, &h);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(h, 0.0);
  }
  BITMAPINFOHEADER format{};
  format.biWidth = 8;
  wvideo::CDecoderBuiltInRender render;
  EXPECT_TRUE(render.SetFormat(&format));
  EXPECT_EQ(render.m_format.biWidth, 8);
  EXPECT_EQ(render.m_window, nullptr) << "Open does not keep the window";
}

TEST(NullRender, CreateRenderMakesTheRenderOfEachType) {
  // No recording scope is active here, so the library's own types come back. The caller owns each
  // returned render.
  std::unique_ptr<wvideo::RenderBase> builtIn(wvideo::CreateRender(1));
  std::unique_ptr<wvideo::RenderBase> platform(wvideo::CreateRender(0));
  std::unique_ptr<wvideo::RenderBase> null(wvideo::CreateRender(3));
  EXPECT_NE(dynamic_cast<wvideo::CDecoderBuiltInRender*>(builtIn.get()), nullptr);
  EXPECT_NE(dynamic_cast<wvideo::CNullRender*>(platform.get()), nullptr) << "until the X11 render exists";
  EXPECT_NE(dynamic_cast<wvideo::CNullRender*>(null.get()), nullptr);
}

}  // namespace
