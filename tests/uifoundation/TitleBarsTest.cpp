#include <gtest/gtest.h>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/windows/BLTitleBarView.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace {

constexpr unsigned kAllButtons =
    NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskResizable;

class WindowPicture {
 public:
  explicit WindowPicture(NSWindow& window) : m_surface(Renderer::renderWindow(window)) { cairo_surface_flush(m_surface); }
  ~WindowPicture() { cairo_surface_destroy(m_surface); }
  uint32_t at(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  int count(uint32_t rgb, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y) == rgb;
    return n;
  }

 private:
  cairo_surface_t* m_surface;
};

class OtherStatusWindow final : public NSWindow {
 public:
  using NSWindow::NSWindow;
  const char* className() const override { return "NSStatusBarWindow"; }
};

class CloseSink final : public NSResponder {
 public:
  bool performAction(const std::string& action, const Id&) override {
    if (action != "windowCloseAction:") return false;
    ++closes;
    return true;
  }
  int closes = 0;
};

// Posts a drag event to come while the loop waits, placed at the screen point (window
// coordinates of the frame the window has then).
void PostAt(NSEventType type, const std::shared_ptr<NSWindow>& window, NSPoint screen) {
  NSRunLoop::post([type, window, screen] {
    const NSPoint o = window->frame().origin;
    NSApplication::shared()->sendEvent(
        *NSEvent::mouseEvent(type, {screen.x - o.x, screen.y - o.y}, 0, 0, window));
  });
}

}  // namespace

TEST(TitleBarDragTest, MovesBelowAPointGatherUntilOneAxisReachesIt) {
  auto window = NSWindow::make(NSMakeRect(100, 100, 300, 200));
  auto bar = BLTitleBarView::make(NSMakeRect(0, 170, 300, 30));
  window->contentView()->addSubview(bar);
  std::vector<std::string> log;
  SetUiLogCallback([&](const std::string& line) { log.push_back(line); });
  struct Step {
    NSPoint screen;
    NSPoint origin;  // where the window is once the step is taken
  } steps[] = {
      {{250.4, 285.3}, {100, 100}},    // 0.4, 0.3: gathered
      {{250.8, 285.6}, {100, 100}},    // 0.8, 0.6
      {{251.0, 285.6}, {101, 100.6}},  // x reaches 1.0: the window moves by all that gathered
      {{251.0, 284.9}, {101, 100.6}},  // y -0.7
      {{251.2, 284.4}, {101.2, 99.4}}, // y -1.2 gathered: both axes move
      {{261.2, 284.4}, {111.2, 99.4}},
  };
  std::vector<NSPoint> origins;
  for (const auto& step : steps) {
    PostAt(NSEventType::kLeftMouseDragged, window, step.screen);
    NSRunLoop::post([&] { origins.push_back(window->frame().origin); });
  }
  PostAt(NSEventType::kLeftMouseUp, window, {400, 400});
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {150, 185}, 0, 1, window));
  SetUiLogCallback(nullptr);
  // Each origin is read while the loop waits for the next event.
  ASSERT_EQ(origins.size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_NEAR(origins[i].x, steps[i].origin.x, 1e-9) << "after step " << i;
    EXPECT_NEAR(origins[i].y, steps[i].origin.y, 1e-9) << "after step " << i;
  }
  EXPECT_NEAR(window->frame().origin.x, 111.2, 1e-9);
  EXPECT_NEAR(window->frame().origin.y, 99.4, 1e-9);
  EXPECT_EQ(log, std::vector<std::string>{"被拖动"});
}

TEST(TitleBarDragTest, ReleasingEndsTheLoopAtOnce) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 300, 200));
  auto bar = BLTitleBarView::make(NSMakeRect(0, 0, 300, 30));
  window->contentView()->addSubview(bar);
  PostAt(NSEventType::kLeftMouseUp, window, {10, 10});
  PostAt(NSEventType::kLeftMouseDragged, window, {80, 80});
  bool ranAfter = false;
  NSRunLoop::post([&] { ranAfter = true; });
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {10, 10}, 0, 1, window));
  EXPECT_FALSE(ranAfter);  // the loop returned on the release, leaving the rest queued
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(window->frame().origin, (NSPoint{0, 0}));
}

TEST(WindowAdditionsTest, VisibleWindowSkipsTheStatusBarAndTakesAMiniaturisedWindow) {
  // Windows of earlier tests are gone or hidden: orderOut every live one first.
  for (const auto& w : NSApplication::shared()->windows()) w->orderOut();
  auto status = std::make_shared<OtherStatusWindow>(NSMakeRect(0, 0, 10, 10));
  status->initWithContentRect(NSMakeRect(0, 0, 10, 10), NSWindowStyleMaskBorderless);
  status->makeKeyAndOrderFront();
  auto hidden = NSWindow::make(NSMakeRect(0, 0, 10, 10), kAllButtons);
  auto small = NSWindow::make(NSMakeRect(0, 0, 10, 10), kAllButtons);
  auto shown = NSWindow::make(NSMakeRect(0, 0, 10, 10));
  shown->makeKeyAndOrderFront();
  EXPECT_EQ(bl_visibleWindow(), shown);
  small->makeKeyAndOrderFront();
  small->miniaturize();
  EXPECT_FALSE(small->isVisible());
  EXPECT_EQ(bl_visibleWindow(), small);
  small->orderOut();
  small->deminiaturize();
  small->orderOut();
  shown->orderOut();
  EXPECT_EQ(bl_visibleWindow(), nullptr);
}

TEST(WindowAdditionsTest, TheCloseButtonReroutedToATargetWithoutTheActionDoesNothing) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 100), kAllButtons);
  window->makeKeyAndOrderFront();
  auto container = titleBarContainerView(*window);
  ASSERT_TRUE(container);
  EXPECT_EQ(closeButton(*window)->superview()->superview(), container);
  ASSERT_TRUE(minButton(*window) && zoomButton(*window));
  auto sink = std::make_shared<CloseSink>();
  hookCloseAction(*window, "windowCloseAction:", sink);
  closeButton(*window)->performClick();
  EXPECT_EQ(sink->closes, 1);
  EXPECT_TRUE(window->isVisible());
  hookCloseAction(*window, "noSuchAction:", sink);
  closeButton(*window)->performClick();
  EXPECT_EQ(sink->closes, 1);
  EXPECT_TRUE(window->isVisible());
  auto plain = NSWindow::make(NSMakeRect(0, 0, 10, 10));
  EXPECT_FALSE(titleBarContainerView(*plain));
  hookCloseAction(*plain, "windowCloseAction:", sink);  // nothing to reroute
}

TEST(TitleBarWindowTest, TheDefaultWindowShowsADarkRoundedBarUnderItsButtons) {
  KQCommonString::instance().onLanguage("en");
  auto window = KQWndDefualWindow::make(NSMakeRect(0, 0, 300, 100), kAllButtons);
  EXPECT_TRUE(window->isMovableByWindowBackground());
  EXPECT_TRUE(window->titlebarAppearsTransparent());
  EXPECT_FALSE(window->isOpaque());
  auto bar = window->titlebarView();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->superview(), titleBarContainerView(*window));
  EXPECT_EQ(bar->superview()->subviews().front(), bar);  // under the standard buttons
  EXPECT_EQ(bar->autoresizingMask(), unsigned(NSViewWidthSizable | NSViewMinYMargin));
  WindowPicture picture(*window);
  EXPECT_EQ(picture.at(150, 14), 0x32374Au);
  EXPECT_EQ(picture.at(299, 27), 0x32374Au);  // square at the bottom
  EXPECT_EQ(picture.at(0, 0), 0xFFFFFFu);     // rounded at the top: the white window shows
  EXPECT_EQ(picture.at(299, 0), 0xFFFFFFu);
  EXPECT_EQ(picture.at(4, 4), 0x32374Au);
  EXPECT_EQ(picture.at(150, 60), 0xFFFFFFu);  // content
  // The close, minimise and zoom circles at their centres.
  EXPECT_EQ(picture.at(14, 14), 0xFF5F57u);
  EXPECT_EQ(picture.at(34, 14), 0xFEBC2Eu);
  EXPECT_EQ(picture.at(54, 14), 0x28C840u);
  EXPECT_EQ(picture.count(0xFFFEFE, 0, 0, 300, 28), 0);  // no title yet
}

TEST(TitleBarWindowTest, TheBarSpansTheWindowAfterItGrows) {
  auto window = KQWndDefualWindow::make(NSMakeRect(0, 0, 300, 100), kAllButtons);
  NSRect frame = window->frame();
  frame.size.width = 500;
  frame.size.height += 50;
  window->setFrame(frame);
  auto bar = window->titlebarView();
  EXPECT_EQ(bar->frame(), NSMakeRect(0, 0, 500, 28));
  WindowPicture picture(*window);
  EXPECT_EQ(picture.at(450, 14), 0x32374Au);
  EXPECT_EQ(picture.at(499, 27), 0x32374Au);
  EXPECT_EQ(picture.at(499, 0), 0xFFFFFFu);  // the right corner rounded where it is now
  EXPECT_EQ(picture.at(450, 60), 0xFFFFFFu);
}

TEST(TitleBarWindowTest, TheTitleFollowsTheLanguageInFFFEFE) {
  KQCommonString::instance().onLanguage("en");
  auto window = KQWndDefualWindow::make(NSMakeRect(0, 0, 300, 100), kAllButtons);
  std::weak_ptr<KQWndDefualWindow> weak = window;
  kq_setupText(window, [weak](const NSNotification*) {
    auto text = KQCommonString::getCommonStringByKey("Gallery_Titlebars_Title");
    if (auto w = weak.lock()) w->setTitlebarText(text->utf8());
  });
  EXPECT_EQ(window->titlebarView()->titleText(), "Title bars");
  const int english = WindowPicture(*window).count(0xFFFEFE, 0, 0, 300, 28);
  KQCommonString::instance().onLanguage("zh-Hans");
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  EXPECT_EQ(window->titlebarView()->titleText(), "标题栏");
  WindowPicture chinese(*window);
  // Fixed metrics: 3 wide characters of 13 points, centred on 150, 13 points high on 14.
  EXPECT_GT(english, 0);
  EXPECT_EQ(chinese.at(150, 14), 0xFFFEFEu);
  EXPECT_EQ(chinese.at(150 - 19 - 2, 14), 0x32374Au);
  EXPECT_EQ(chinese.at(150 + 19 + 2, 14), 0x32374Au);
  KQCommonString::instance().onLanguage("en");
}

TEST(TitleBarWindowTest, APictureBarDrawsItsPictureAndHides) {
  auto window = KQWndImageTitlebarBase::make(NSMakeRect(0, 0, 200, 60), kAllButtons);
  EXPECT_TRUE(window->isOpaque());
  window->setTitlebarImage(NSImage::imageNamed("gallery_titlebar"));
  EXPECT_EQ(WindowPicture(*window).at(150, 14), 0x5B3F8Cu);
  window->setHiddenTitleBar(true);
  EXPECT_EQ(WindowPicture(*window).at(150, 14), 0xFFFFFFu);
  window->setHiddenTitleBar(false);
  EXPECT_EQ(WindowPicture(*window).at(150, 14), 0x5B3F8Cu);
}

TEST(TitleBarWindowTest, ABorderlessWindowGetsNoBar) {
  auto window = KQWndDefualWindow::make(NSMakeRect(0, 0, 100, 50), NSWindowStyleMaskBorderless);
  ASSERT_TRUE(window->titlebarView());
  EXPECT_FALSE(window->titlebarView()->superview());
  EXPECT_EQ(WindowPicture(*window).at(50, 2), 0xFFFFFFu);
}
