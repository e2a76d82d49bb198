// The caption banner on the virtual clock with the fixed text metrics (a character is
// half the point size wide, a line 1.25 point sizes high): its frame rules as a table,
// the roll at 100 points a second pass after pass, press, drag and release, the window's
// resize and full-screen reset, and the window's replacing and closing of banners.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/meeting/KQSubtitleView.h"

namespace subtitle_view_test {

// The roll's frames come 60 times a second (17 ms apart on the clock's whole
// milliseconds): between two, the banner stands where the last one put it, at most one
// frame's move (1.7 points at 100 a second) behind.
constexpr double kOneFrame = 1.7;

// A text of n characters with no space (one word).
std::shared_ptr<NSString> Chars(size_t n) { return NSString::from(std::string(n, 'x')); }
// n lines of "xx", each 32 points wide at size 2.
std::shared_ptr<NSString> Lines(int n) {
  std::string text = "xx";
  for (int i = 1; i < n; ++i) text += "\nxx";
  return NSString::from(text);
}

class Caption : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override { TextSystem::useFixedMetrics(); }
  void TearDown() override {
    if (banner) banner->removeAllAnimations();
    TextSystem::usePango();
  }

  // A banner in a window of the size, showing the caption.
  std::shared_ptr<KQSubtitleView> Show(int64_t type, int64_t align, const std::shared_ptr<NSString>& text,
                                       int64_t size, double width = 1000, double height = 600) {
    window = NSWindow::make(NSMakeRect(0, 0, width, height), NSWindowStyleMaskBorderless);
    banner = KQSubtitleView::make();
    window->contentView()->addSubview(banner);
    banner->OnMeetingCharNotify(type, align, text, 30, NSColor::colorWithRGBA(1, 0.5, 0, 1), size);
    return banner;
  }

  void Mouse(NSEventType type, NSPoint at) {
    auto event = NSEvent::mouseEvent(type, at, 0, 1, window);
    if (type == NSEventType::kLeftMouseDown) banner->mouseDown(*event);
    if (type == NSEventType::kLeftMouseDragged) banner->mouseDragged(*event);
    if (type == NSEventType::kLeftMouseUp) banner->mouseUp(*event);
  }

  std::shared_ptr<NSWindow> window;
  std::shared_ptr<KQSubtitleView> banner;
};

TEST_F(Caption, FrameRulesAsATable) {
  struct Row {
    const char* name;
    int64_t type, align;
    std::shared_ptr<NSString> text;
    int64_t size;
    double width, height;
    NSRect frame;
    double inset;
    bool rolling;
  } const rows[] = {
      // 25 characters of 16 points: 400 by 40.
      {"rolling, size 2, middle", 0, 1, Chars(25), 2, 1000, 600, NSMakeRect(1000, 267, 422, 66), 13, true},
      // 10 characters of 24 points: 240 by 60; height 60 + 12 + 16.
      {"standing, size 3, middle", 1, 1, Chars(10), 3, 1000, 600, NSMakeRect(369, 256, 262, 88), 14, false},
      {"rolling, top", 0, 0, Chars(25), 2, 1000, 600, NSMakeRect(1000, 534, 422, 66), 13, true},
      {"standing, bottom", 1, 2, Chars(25), 2, 1000, 600, NSMakeRect(289, 0, 422, 66), 13, false},
      // Four words of 20 characters in a window 500 wide: one to a line (two would be 41
      // characters, 656 points), each 336 points with the space it breaks after.
      {"standing, wraps within the window", 1, 1,
       NSString::from("xxxxxxxxxxxxxxxxxxxx xxxxxxxxxxxxxxxxxxxx xxxxxxxxxxxxxxxxxxxx xxxxxxxxxxxxxxxxxxxx"), 2, 500,
       600, NSMakeRect(71, 207, 358, 186), 13, false},
      // Twenty lines of 40 points in a window 300 high: cut to it, at y 0.
      {"standing, taller than the window", 1, 1, Lines(20), 2, 1000, 300, NSMakeRect(473, 0, 54, 300), 6, false},
      {"size 0: 32 points, no extra height", 1, 1, Chars(25), 0, 1000, 600, NSMakeRect(289, 274, 422, 52), 6, false},
      {"size 7: 32 points, no extra height", 1, 1, Chars(25), 7, 1000, 600, NSMakeRect(289, 274, 422, 52), 6, false},
      {"size 1", 1, 1, Chars(10), 1, 1000, 600, NSMakeRect(429, 273, 142, 54), 12, false},
      {"no text: 22 by 12 plus the extra height, still rolling", 0, 2, nullptr, 2, 1000, 600,
       NSMakeRect(1000, 0, 22, 26), 13, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto view = Show(row.type, row.align, row.text, row.size, row.width, row.height);
    const NSRect f = view->frame();
    EXPECT_DOUBLE_EQ(f.origin.x, row.frame.origin.x);
    EXPECT_DOUBLE_EQ(f.origin.y, row.frame.origin.y);
    EXPECT_DOUBLE_EQ(f.size.width, row.frame.size.width);
    EXPECT_DOUBLE_EQ(f.size.height, row.frame.size.height);
    EXPECT_DOUBLE_EQ(view->textInset(), row.inset);
    EXPECT_EQ(view->animation() != nullptr, row.rolling);
    EXPECT_DOUBLE_EQ(view->subtitleLab()->font()->pointSize(), KQSubtitleView::getFontSizeWith(row.size));
    view->removeAllAnimations();
  }
}

TEST_F(Caption, ARollCrossesTheWindowInItsTimeAndStartsAgainAtTheRightEdge) {
  auto view = Show(0, 1, Chars(25), 2);
  ASSERT_TRUE(view->animation());
  EXPECT_DOUBLE_EQ(view->animation()->duration(), 14.22);
  NSRunLoop::advance(1000);
  EXPECT_NEAR(view->frame().origin.x, 900, kOneFrame) << "100 points a second";
  NSRunLoop::advance(13210);
  EXPECT_NEAR(view->frame().origin.x, -421, kOneFrame);
  auto first = view->animation();
  NSRunLoop::advance(10);
  // The pass has reached -422 and the next starts at the right edge.
  EXPECT_NE(view->animation(), first);
  EXPECT_DOUBLE_EQ(view->frame().origin.x, 1000);
  EXPECT_DOUBLE_EQ(view->frame().origin.y, 267);
  NSRunLoop::advance(500);
  EXPECT_NEAR(view->frame().origin.x, 950, kOneFrame);
}

TEST_F(Caption, PressHoldsARollDragMovesItAndReleaseRollsOnFromThere) {
  auto view = Show(0, 1, Chars(25), 2);
  NSRunLoop::advance(5000);
  ASSERT_NEAR(view->frame().origin.x, 500, kOneFrame);
  Mouse(NSEventType::kLeftMouseDown, {510, 280});
  EXPECT_FALSE(view->animation()) << "pressed: the roll stops where it is";
  NSRunLoop::advance(1000);
  EXPECT_NEAR(view->frame().origin.x, 500, kOneFrame);
  Mouse(NSEventType::kLeftMouseDragged, {410, 330});
  EXPECT_NEAR(view->frame().origin.x, 400, kOneFrame);
  EXPECT_NEAR(view->frame().origin.y, 317, 1e-6);
  Mouse(NSEventType::kLeftMouseUp, {410, 330});
  ASSERT_TRUE(view->animation());
  EXPECT_NEAR(view->animation()->duration(), 8.22, kOneFrame / 100) << "a shorter pass from where it was dropped";
  NSRunLoop::advance(1000);
  EXPECT_NEAR(view->frame().origin.x, 300, kOneFrame);
  EXPECT_NEAR(view->frame().origin.y, 317, 1e-6);
}

TEST_F(Caption, AStandingBannerIsDraggedWithoutARoll) {
  auto view = Show(1, 1, Chars(25), 2);
  Mouse(NSEventType::kLeftMouseDown, {300, 280});
  Mouse(NSEventType::kLeftMouseDragged, {350, 280});
  Mouse(NSEventType::kLeftMouseUp, {350, 280});
  EXPECT_DOUBLE_EQ(view->frame().origin.x, 339);
  EXPECT_FALSE(view->animation());
}

TEST_F(Caption, AfterFullScreenABannerOutsideTheSmallerWindowComesBackAndRollsFromThere) {
  struct Row {
    const char* name;
    NSRect before;
    NSPoint after;
  } const rows[] = {
      {"past the top and the right", NSMakeRect(700, 580, 422, 66), {378, 334}},
      {"below and left of the window", NSMakeRect(-100, -20, 422, 66), {378, 0}},
      {"inside", NSMakeRect(100, 100, 422, 66), {100, 100}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto view = Show(0, 1, Chars(25), 2, 1600, 900);
    view->removeAllAnimations();
    window->contentView()->setFrame(NSMakeRect(0, 0, 800, 400));
    view->setFrame(row.before);
    auto other = NSView::make(NSMakeRect(0, 0, 10, 10));
    window->contentView()->addSubview(other);
    view->reset();
    EXPECT_DOUBLE_EQ(view->frame().origin.x, row.after.x);
    EXPECT_DOUBLE_EQ(view->frame().origin.y, row.after.y);
    EXPECT_EQ(window->contentView()->subviews().back(), view) << "in front of the window's other content";
    ASSERT_TRUE(view->animation());
    EXPECT_DOUBLE_EQ(view->animation()->duration(), (row.after.x + 422) / 100);
    NSRunLoop::advance(1000);
    EXPECT_NEAR(view->frame().origin.x, row.after.x - 100, kOneFrame);
    view->removeAllAnimations();
  }
}

// A pass under way carries on from where the banner is, at its new height: the pass's own
// frames would put it back at the old height, outside a smaller window, pass after pass.
TEST_F(Caption, AResizeDuringARollCarriesThePassOnAtTheNewHeight) {
  auto view = Show(0, 0, Chars(25), 2);
  NSRunLoop::advance(2000);
  ASSERT_NEAR(view->frame().origin.x, 800, kOneFrame);
  window->contentView()->setFrame(NSMakeRect(0, 0, 600, 400));
  view->windowResize();
  EXPECT_DOUBLE_EQ(view->frame().origin.y, 334) << "at the new top";
  EXPECT_NEAR(view->frame().origin.x, 800, kOneFrame);
  auto pass = view->animation();
  ASSERT_TRUE(pass);
  const auto ms = uint64_t(std::llround(pass->duration() * 1000));
  NSRunLoop::advance(1000);
  EXPECT_NEAR(view->frame().origin.x, 700, 2 * kOneFrame);
  EXPECT_DOUBLE_EQ(view->frame().origin.y, 334);
  NSRunLoop::advance(ms - 1000);
  EXPECT_NE(view->animation(), pass);
  EXPECT_DOUBLE_EQ(view->frame().origin.x, 600) << "the next pass starts at the new right edge";
  EXPECT_DOUBLE_EQ(view->frame().origin.y, 334);
}

TEST_F(Caption, AResizeLaysAStandingBannerOutAgain) {
  auto view = Show(1, 1, Chars(25), 2);
  window->contentView()->setFrame(NSMakeRect(0, 0, 600, 400));
  view->windowResize();
  EXPECT_DOUBLE_EQ(view->frame().origin.x, 89);
  EXPECT_DOUBLE_EQ(view->frame().origin.y, 167);
  EXPECT_FALSE(view->animation());
}

TEST_F(Caption, AStoppedRollDoesNotStartAgain) {
  auto view = Show(0, 1, Chars(25), 2);
  view->removeAllAnimations();
  const double x = view->frame().origin.x;
  NSRunLoop::advance(20000);
  EXPECT_DOUBLE_EQ(view->frame().origin.x, x);
  EXPECT_FALSE(view->animation());
}

}  // namespace subtitle_view_test
