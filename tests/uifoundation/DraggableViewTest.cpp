#include <gtest/gtest.h>

#include "platform/appkit/NSWindow.h"
#include "ui/foundation/widgets/ArrayAdditions.h"
#include "ui/foundation/widgets/KQDraggableView.h"

namespace {

// Presses at `grab` (view coordinates) and drags so that the origin would land on `to`.
void DragOriginTo(KQDraggableView& view, NSPoint grab, NSPoint to) {
  auto press = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, view.convertPointToView(grab, nullptr), 0, 1, nullptr);
  view.mouseDown(*press);
  const NSRect f = view.frame();
  const NSPoint inWindow = view.convertPointToView({grab.x + to.x - f.origin.x, grab.y + to.y - f.origin.y}, nullptr);
  view.mouseDragged(*NSEvent::mouseEvent(NSEventType::kLeftMouseDragged, inWindow, 0, 0, nullptr));
  view.mouseUp(*press);
}

}  // namespace

TEST(DraggableViewTest, DragsStayInsideTheSuperviewsFrameWithTheFarEdgesWinning) {
  struct Case {
    NSSize size;
    NSPoint wouldLand;
    NSPoint lands;
  } cases[] = {
      {{100, 50}, {350, -20}, {300, 0}},
      {{100, 50}, {120, 80}, {120, 80}},
      {{100, 50}, {-30, 290}, {0, 250}},
      {{500, 50}, {20, 10}, {-100, 10}},
      {{500, 50}, {-150, 10}, {0, 10}},
  };
  for (const auto& c : cases) {
    auto parent = NSView::make(NSMakeRect(0, 0, 400, 300));
    auto view = KQDraggableView::make(NSMakeRect(10, 10, c.size.width, c.size.height));
    parent->addSubview(view);
    DragOriginTo(*view, {5, 5}, c.wouldLand);
    EXPECT_EQ(view->frame().origin, c.lands) << c.size.width << " wide to " << c.wouldLand.x << "," << c.wouldLand.y;
    EXPECT_EQ(view->frame().size, c.size);
    EXPECT_EQ(view->draggedPoint(), (NSPoint{0, 0}));
  }
}

TEST(DraggableViewTest, WithoutASuperviewTheViewMovesFreely) {
  auto view = KQDraggableView::make(NSMakeRect(10, 10, 100, 50));
  DragOriginTo(*view, {3, 4}, {-500, 900});
  EXPECT_EQ(view->frame().origin, (NSPoint{-500, 900}));
}

TEST(DraggableViewTest, LeavingMakesTheWindowMovableWhateverItWasBefore) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 400, 300));
  auto view = KQDraggableView::make(NSMakeRect(10, 10, 100, 50));
  window->contentView()->addSubview(view);
  view->updateTrackingAreas();
  view->updateTrackingAreas();
  ASSERT_EQ(view->trackingAreas().size(), 1u);
  EXPECT_EQ(view->trackingAreas()[0]->rect(), view->bounds());
  for (bool before : {false, true}) {
    window->setMovableByWindowBackground(before);
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kMouseMoved, {50, 30}, 0, 0, window));
    EXPECT_FALSE(window->isMovableByWindowBackground());
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kMouseMoved, {300, 200}, 0, 0, window));
    EXPECT_TRUE(window->isMovableByWindowBackground());
  }
}

TEST(ArrayAdditionsTest, SplitCutsConsecutiveChunks) {
  std::vector<Id> letters;
  for (const char* s : {"a", "b", "c", "d", "e"}) letters.push_back(NSString::from(s));
  auto chunks = bl_splitWithRange(*NSArray::with(letters), 2);
  ASSERT_EQ(chunks->count(), 3u);
  EXPECT_EQ(chunks->description(), "((a, b), (c, d), (e))");
  EXPECT_EQ(bl_splitWithRange(*NSArray::with({}), 2)->count(), 0u);
  EXPECT_EQ(bl_splitWithRange(*NSArray::with(letters), 0)->count(), 0u);
  EXPECT_EQ(bl_splitWithRange(*NSArray::with(letters), 9)->count(), 1u);
}
