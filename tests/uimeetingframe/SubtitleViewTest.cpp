// The caption banner on the virtual clock with the fixed text metrics (a character is
// half the point size wide, a line 1.25 point sizes high): its frame rules as a table,
// the roll at 100 points a second pass after pass, press, drag and release, the window's
// resize and full-screen reset, and the window's replacing and closing of banners. The
// label's kept pictures: what a roll frame lays out and draws, which pieces of a text
// wider than one picture are drawn, and the pictures beside the label's own drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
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

 public:
  // Show for the helpers outside the fixture.
  std::shared_ptr<KQSubtitleView> ShowCaption(int64_t type, int64_t align, const std::shared_ptr<NSString>& text,
                                              int64_t size) {
    return Show(type, align, text, size);
  }

 protected:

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
      // 64 KB on one line, 1,048,576 points: it stays on that line however wide.
      {"rolling, 64 KB", 0, 1, Chars(65536), 2, 1000, 600, NSMakeRect(0, 267, 1048598, 66), 13, true},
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

// What rendering the window costs in text work, and the picture it made (the caller
// destroys it).
struct Frame {
  uint64_t layouts, draws;
  cairo_surface_t* picture;
};
Frame Render(NSWindow& window) {
  const TextWork before = TextSystem::work();
  cairo_surface_t* picture = Renderer::renderWindow(window);
  const TextWork after = TextSystem::work();
  return {after.layouts - before.layouts, after.draws - before.draws, picture};
}

// The largest difference of a channel between two pictures of one size.
int LargestDifference(cairo_surface_t* a, cairo_surface_t* b) {
  const int height = cairo_image_surface_get_height(a), stride = cairo_image_surface_get_stride(a);
  const unsigned char* pa = cairo_image_surface_get_data(a);
  const unsigned char* pb = cairo_image_surface_get_data(b);
  int largest = 0;
  for (int i = 0; i < height * stride; ++i) largest = std::max(largest, std::abs(int(pa[i]) - int(pb[i])));
  return largest;
}

TEST_F(Caption, ARollFrameLaysOutAndDrawsNoText) {
  struct Row {
    const char* name;
    std::shared_ptr<NSString> text;
  } const rows[] = {
      {"25 characters", Chars(25)},
      {"64 KB, wider than one picture", Chars(65536)},
      {"lines", Lines(3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto view = Show(0, 1, row.text, 2);
    NSRunLoop::advance(1000);
    cairo_surface_destroy(Render(*window).picture);
    for (int frame = 0; frame < 120; ++frame) {
      SCOPED_TRACE(frame);
      const double x = view->frame().origin.x;
      NSRunLoop::advance(17);
      ASSERT_LT(view->frame().origin.x, x) << "the roll goes on";
      const Frame drawn = Render(*window);
      cairo_surface_destroy(drawn.picture);
      EXPECT_EQ(drawn.layouts, 0u);
      EXPECT_EQ(drawn.draws, 0u);
    }
    view->removeAllAnimations();
  }
}

// 65,536 characters of 16 points: the label's pieces are 16,128 wide, the window 1000.
TEST_F(Caption, AWideCaptionDrawsOnlyThePiecesInSightAndLetsTheOthersGo) {
  constexpr double kPiece = Renderer::kPiece;
  // The banner's x that puts the label's point p at the window's left edge.
  auto showing = [](double p) { return -8 - p; };
  struct Step {
    const char* name;
    double x;
    uint64_t draws;
  } const steps[] = {
      {"beyond the right edge: nothing to draw", 1000, 0},
      {"the first piece comes in", 500, 1},
      {"moved: kept", 400, 0},
      {"the second piece comes in beside the first", showing(kPiece - 500), 1},
      {"the first goes out of sight", showing(kPiece + 10), 0},
      {"the first again: it was let go", 300, 1},
      {"a far piece", showing(40 * kPiece + 100), 1},
      {"the last piece and its end", showing(1048582 - 200), 1},
      {"past the left edge", showing(1048582 + 10), 0},
      {"back in", 500, 1},
  };
  auto view = Show(0, 1, Chars(65536), 2);
  view->removeAllAnimations();
  cairo_surface_destroy(Render(*window).picture);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const NSRect f = view->frame();
    view->setFrame(NSMakeRect(step.x, f.origin.y, f.size.width, f.size.height));
    const Frame drawn = Render(*window);
    cairo_surface_destroy(drawn.picture);
    EXPECT_EQ(drawn.layouts, 0u);
    EXPECT_EQ(drawn.draws, step.draws);
  }
  view->subtitleLab()->setTextColor(NSColor::colorWithRGBA(0, 0, 1, 1));
  const Frame recoloured = Render(*window);
  cairo_surface_destroy(recoloured.picture);
  EXPECT_EQ(recoloured.draws, 1u) << "a label that needs display is drawn again";
}

// A rolled frame's picture beside the label drawing itself on that frame, across the
// seam of two pieces; and beside a label without a layer, whose text goes straight onto
// the window rather than through its layer's group (a rounding of at most one in a
// channel).
struct PictureRow {
  const char* name;
  std::shared_ptr<NSString> text;
  double seam;  // a label point brought to the window's middle, or -1 to roll
};

void ExpectThePicturesAlike(Caption& test, const PictureRow& row) {
  SCOPED_TRACE(row.name);
  // At the top, on whole pixels whatever the text's height.
  auto view = test.ShowCaption(0, 0, row.text, 2);
  NSWindow& window = *view->window();
  // 1.02 s of a roll: 60 frames, 102 points on.
  NSRunLoop::advance(1020);
  view->removeAllAnimations();
  if (row.seam >= 0) {
    const NSRect f = view->frame();
    view->setFrame(NSMakeRect(500 - 8 - row.seam, f.origin.y, f.size.width, f.size.height));
  }
  ASSERT_NEAR(view->frame().origin.x, std::round(view->frame().origin.x), 1e-6);
  auto& layer = view->subtitleLab()->layer();
  cairo_surface_destroy(Render(window).picture);
  const Frame kept = Render(window);
  EXPECT_EQ(kept.draws, 0u) << "from the kept pictures";
  layer.shouldRasterize = false;
  const Frame own = Render(window);
  EXPECT_GE(own.draws, 1u);
  EXPECT_EQ(LargestDifference(kept.picture, own.picture), 0);
  view->subtitleLab()->setWantsLayer(false);
  const Frame plain = Render(window);
  EXPECT_LE(LargestDifference(kept.picture, plain.picture), 1);
  // The pictures show the text at all.
  view->subtitleLab()->setHidden(true);
  const Frame none = Render(window);
  EXPECT_GT(LargestDifference(kept.picture, none.picture), 100);
  for (cairo_surface_t* s : {kept.picture, own.picture, plain.picture, none.picture}) cairo_surface_destroy(s);
}

TEST_F(Caption, ARolledFramesPictureIsTheLabelsOwnDrawing) {
  const PictureRow rows[] = {
      {"rolled", Chars(60), -1},
      {"over the seam", Chars(65536), Renderer::kPiece},
  };
  for (const PictureRow& row : rows) ExpectThePicturesAlike(*this, row);
}

// The glyphs of a seam are whole on both sides (cairo loses glyphs drawn near the end of
// a surface as wide as its limit).
TEST_F(Caption, ARolledFramesPictureIsTheLabelsOwnDrawingWithPango) {
  TextSystem::usePango();
  std::string words;
  while (words.size() < 40000) words += "roll \u5b57\u5e55 caption ";
  const PictureRow rows[] = {
      {"rolled", NSString::from("Caption \u5b57\u5e55 with Pango: 0123456789"), -1},
      {"over the seam", NSString::from(words), Renderer::kPiece},
      {"over a far seam", NSString::from(words), 20 * Renderer::kPiece + 7},
  };
  for (const PictureRow& row : rows) ExpectThePicturesAlike(*this, row);
}

}  // namespace subtitle_view_test
