// Scroll views moved both ways by the user (wheel, both scrollers) and by the program
// (scrollPoint:), within the document and its content insets; the live-scroll notices
// that only the user's scrolling posts; cursor updates of tracking areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSCursor.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

// A 200 x 100 scroll view over an unflipped 400 x 1000 document, with the live-scroll
// notices it posts recorded.
struct Scrolled {
  Scrolled() {
    window->contentView()->addSubview(scroll);
    scroll->setDocumentView(document);
    for (const char* name : {NSScrollViewWillStartLiveScrollNotification, NSScrollViewDidLiveScrollNotification,
                             NSScrollViewDidEndLiveScrollNotification})
      tokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
          name, scroll, nullptr, [this](const NSNotification& note) {
            const std::string text = note.name();
            notices.push_back(text.substr(std::string("NSScrollView").size(), text.size() - 12 - 12));
          }));
  }
  ~Scrolled() {
    for (const auto& token : tokens) NSNotificationCenter::defaultCenter().removeObserver(token.get());
  }
  NSPoint Offset() { return scroll->contentView()->bounds().origin; }
  void Wheel(double dx, double dy) { window->sendEvent(*NSEvent::scrollWheelEvent({50, 50}, dx, dy, 0, window)); }
  std::shared_ptr<NSWindow> window = NSWindow::make(NSMakeRect(0, 0, 300, 200));
  std::shared_ptr<NSScrollView> scroll = NSScrollView::make(NSMakeRect(0, 0, 200, 100));
  std::shared_ptr<NSView> document = NSView::make(NSMakeRect(0, 0, 400, 1000));
  std::vector<Id> tokens;
  std::vector<std::string> notices;
};

TEST(ScrollView, TheWheelScrollsBothWaysWithinTheDocumentAndPostsTheLiveNotices) {
  Scrolled s;
  struct Step {
    double dx, dy;
    NSPoint offset;
    std::vector<std::string> notices;
  } steps[] = {
      // Towards the top of an unflipped document: up its height.
      {0, 30, {0, 30}, {"WillStartLiveScroll", "DidLiveScroll", "DidEndLiveScroll"}},
      {-50, 0, {50, 30}, {"WillStartLiveScroll", "DidLiveScroll", "DidEndLiveScroll"}},
      {-500, 2000, {200, 900}, {"WillStartLiveScroll", "DidLiveScroll", "DidEndLiveScroll"}},
      // At the far corner: the gesture is told, no move is.
      {-10, 10, {200, 900}, {"WillStartLiveScroll", "DidEndLiveScroll"}},
      {500, -2000, {0, 0}, {"WillStartLiveScroll", "DidLiveScroll", "DidEndLiveScroll"}},
  };
  for (const Step& step : steps) {
    s.notices.clear();
    s.Wheel(step.dx, step.dy);
    EXPECT_EQ(s.Offset().x, step.offset.x) << step.dx << " " << step.dy;
    EXPECT_EQ(s.Offset().y, step.offset.y) << step.dx << " " << step.dy;
    EXPECT_EQ(s.notices, step.notices) << step.dx << " " << step.dy;
  }
}

TEST(ScrollView, ScrollPointShowsThePointAtTheOriginKeptWithinTheInsetsAndPostsNoLiveNotice) {
  Scrolled s;
  s.scroll->setAutomaticallyAdjustsContentInsets(false);
  struct Row {
    NSEdgeInsets insets;
    NSPoint asked, shown;
  } rows[] = {
      {{}, {0, 900}, {0, 900}},          // the top-left corner of an unflipped document
      {{}, {150, 300}, {150, 300}},
      {{}, {-40, -40}, {0, 0}},
      {{}, {9999, 9999}, {200, 900}},
      // Top 20, left 10, bottom 5, right 30: the range grows by each.
      {{20, 10, 5, 30}, {-40, -40}, {-10, -5}},
      {{20, 10, 5, 30}, {9999, 9999}, {230, 920}},
  };
  for (const Row& row : rows) {
    s.scroll->setContentInsets(row.insets);
    s.document->scrollPoint(row.asked);
    EXPECT_EQ(s.Offset().x, row.shown.x) << row.asked.x << " " << row.asked.y;
    EXPECT_EQ(s.Offset().y, row.shown.y) << row.asked.x << " " << row.asked.y;
  }
  EXPECT_EQ(s.scroll->contentInsets(), (NSEdgeInsets{20, 10, 5, 30}));
  EXPECT_TRUE(s.notices.empty());
  // A point of a subview is taken in that subview's coordinates.
  s.scroll->setContentInsets({});
  auto inner = NSView::make(NSMakeRect(100, 200, 50, 50));
  s.document->addSubview(inner);
  inner->scrollPoint({10, 20});
  EXPECT_EQ(s.Offset().x, 110);
  EXPECT_EQ(s.Offset().y, 220);
}

TEST(ScrollView, BothScrollersShowWhenNeededAndTheirKnobsScrollLive) {
  Scrolled s;
  s.scroll->setHasVerticalScroller(true);
  s.scroll->setHasHorizontalScroller(true);
  auto across = s.scroll->horizontalScroller(), down = s.scroll->verticalScroller();
  ASSERT_TRUE(across && down);
  EXPECT_FALSE(across->isHidden());
  EXPECT_FALSE(down->isHidden());
  // The bottom edge, short of the vertical scroller; the right edge above the other.
  EXPECT_EQ(across->frame(), NSMakeRect(0, 0, 200 - NSScroller::kWidth, NSScroller::kWidth));
  EXPECT_EQ(down->frame(), NSMakeRect(200 - NSScroller::kWidth, NSScroller::kWidth, NSScroller::kWidth, 100 - NSScroller::kWidth));
  // 200 of 400 points show across: the knob is half of the 185-point track.
  EXPECT_EQ(across->knobRect(), NSMakeRect(0, 0, 92.5, NSScroller::kWidth));
  // The document's top shows at the start: the vertical knob sits at the top.
  s.document->scrollPoint({0, 900});
  EXPECT_EQ(down->knobRect().origin.y, 0);
  s.notices.clear();
  auto at = [&](NSEventType type, double x) { s.window->sendEvent(*NSEvent::mouseEvent(type, {x, 5}, 0, 1, s.window)); };
  at(NSEventType::kLeftMouseDown, 10);
  at(NSEventType::kLeftMouseDragged, 10 + 46.25);  // half the knob's room
  at(NSEventType::kLeftMouseDragged, 500);
  at(NSEventType::kLeftMouseUp, 500);
  EXPECT_EQ(s.Offset().x, 200);
  EXPECT_EQ(s.Offset().y, 900);
  EXPECT_EQ(s.notices, (std::vector<std::string>{"WillStartLiveScroll", "DidLiveScroll", "DidLiveScroll", "DidEndLiveScroll"}));
  // A document as wide as the view: nothing to scroll across.
  s.document->setFrame(NSMakeRect(0, 0, 200, 1000));
  NSScrollViewDocumentDidResize(*s.document);
  EXPECT_TRUE(across->isHidden());
  EXPECT_EQ(s.Offset().x, 0);
  EXPECT_EQ(down->frame(), NSMakeRect(200 - NSScroller::kWidth, 0, NSScroller::kWidth, 100));
}

// Sets its own cursor on a cursor update and records it.
class CursorView final : public NSView {
 public:
  CursorView(NSRect frame, NSCursor& cursor, std::vector<std::string>& log, std::string name)
      : NSView(frame), m_cursor(cursor), m_log(log), m_name(std::move(name)) {}
  void cursorUpdate(const NSEvent& event) override {
    m_log.push_back(m_name + (event.type() == NSEventType::kCursorUpdate ? "" : "?"));
    m_cursor.set();
  }

 private:
  NSCursor& m_cursor;
  std::vector<std::string>& m_log;
  std::string m_name;
};

// A layout pass that runs while drawing places the scroll view again at the same frame:
// nothing is to be drawn again, or every drawing pass would ask for the next one.
TEST(ScrollView, ALayoutPassThatChangesNothingAsksForNoDrawing) {
  Scrolled s;
  s.scroll->setHasVerticalScroller(true);
  s.scroll->setHasHorizontalScroller(true);
  std::vector<std::shared_ptr<NSView>> views = {s.window->contentView(), s.scroll, s.scroll->verticalScroller(),
                                                s.scroll->horizontalScroller()};
  for (const auto& view : views) view->setNeedsDisplay(false);
  s.scroll->setFrame(s.scroll->frame());
  s.scroll->verticalScroller()->setHidden(false);
  for (size_t i = 0; i < views.size(); ++i) EXPECT_FALSE(views[i]->needsDisplay()) << i;
  s.scroll->setFrame(NSMakeRect(0, 0, 220, 100));
  EXPECT_TRUE(s.scroll->verticalScroller()->needsDisplay()) << "placed anew";
}

TEST(TrackingAreas, CursorUpdatesGoToTheInnermostAreaAndTheArrowComesBackOutside) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 300, 200));
  std::vector<std::string> log;
  auto outer = std::make_shared<CursorView>(NSMakeRect(50, 50, 200, 100), NSCursor::openHandCursor(), log, "outer");
  auto inner = std::make_shared<CursorView>(NSMakeRect(10, 10, 50, 50), NSCursor::pointingHandCursor(), log, "inner");
  window->contentView()->addSubview(outer);
  outer->addSubview(inner);
  // 167 (in the key window, entered and exited, moves, cursor updates) and a cursor-only area.
  inner->addTrackingArea(std::make_shared<NSTrackingArea>(inner->bounds(), 167, inner, nullptr));
  outer->addTrackingArea(std::make_shared<NSTrackingArea>(NSRect{}, NSTrackingCursorUpdate | NSTrackingInVisibleRect, outer, nullptr));
  auto move = [&](double x, double y) { window->sendEvent(*NSEvent::mouseEvent(NSEventType::kMouseMoved, {x, y}, 0, 0, window)); };
  NSCursor::arrowCursor().set();
  struct Step {
    double x, y;
    std::vector<std::string> log;
    NSCursor::Shape cursor;
  } steps[] = {
      {70, 70, {"inner"}, NSCursor::Shape::kPointingHand},  // into both at once: the inner one
      {72, 72, {}, NSCursor::Shape::kPointingHand},         // moving inside: no update
      {200, 120, {"outer"}, NSCursor::Shape::kOpenHand},    // out of the inner one only
      {10, 10, {}, NSCursor::Shape::kArrow},                // out of every cursor area
      {75, 75, {"inner"}, NSCursor::Shape::kPointingHand},
  };
  for (const Step& step : steps) {
    log.clear();
    move(step.x, step.y);
    EXPECT_EQ(log, step.log) << step.x << " " << step.y;
    EXPECT_EQ(NSCursor::currentCursor().shape(), step.cursor) << step.x << " " << step.y;
  }
  NSCursor::arrowCursor().set();
}

}  // namespace
