// The file tile's overlay: which buttons show for each type and under the mouse, and
// that its buttons run their callbacks only when set.
#include <gtest/gtest.h>

#include <memory>

#include "platform/appkit/NSEvent.h"
#include "ui/home/FunctionView.h"

namespace {

// The point (80, 45) is the middle of the 160 by 90 frame used below. The tests hand the event
// straight to the view's handlers, so no window takes part.
std::shared_ptr<NSEvent> Crossing(NSEventType type) { return NSEvent::mouseEvent(type, {80, 45}, 0, 0, nullptr); }

TEST(FunctionView, TypeOneShowsOnlyTheCentredPlayButtonAndTheSameTypeTwiceReshowsNothing) {
  auto view = FunctionView::make();
  view->setFrame(NSMakeRect(0, 0, 160, 90));
  EXPECT_TRUE(view->playBtn()->isHidden());
  EXPECT_TRUE(view->shareBtn()->isHidden());
  view->setType(1);
  view->layoutSubtreeIfNeeded();
  EXPECT_FALSE(view->playBtn()->isHidden());
  EXPECT_TRUE(view->shareBtn()->isHidden());
  const NSRect play = view->playBtn()->frame();
  EXPECT_EQ(play.origin.x + play.size.width / 2, 80) << "centred";
  EXPECT_EQ(play.size.width, 36);
  view->mouseExited(*Crossing(NSEventType::kMouseExited));
  EXPECT_TRUE(view->playBtn()->isHidden());
  // The type is already 1 and the exit has hidden the button, so a setType that applied an equal
  // value again would show up here.
  view->setType(1);
  EXPECT_TRUE(view->playBtn()->isHidden()) << "the same type changes nothing";
  view->mouseEntered(*Crossing(NSEventType::kMouseEntered));
  EXPECT_FALSE(view->playBtn()->isHidden());
  EXPECT_TRUE(view->shareBtn()->isHidden());
  view->setType(0);
  view->layoutSubtreeIfNeeded();
  EXPECT_FALSE(view->shareBtn()->isHidden());
  // The play button is 36 wide: its right edge at 70 and the share button's left edge at 90 leave
  // 20 around the centre, 80.
  EXPECT_EQ(view->playBtn()->frame().origin.x + 36, 70) << "10 left of the centre";
  EXPECT_EQ(view->shareBtn()->frame().origin.x, 90) << "10 right of the centre";
}

TEST(FunctionView, ButtonsRunTheirCallbacksOnlyWhenSet) {
  auto view = FunctionView::make();
  // With neither callback set both actions must return quietly; calling an empty std::function
  // would throw.
  view->playBtnAction();
  view->shareBtnAction();
  int played = 0, shared = 0;
  view->setPlayCallback([&] { ++played; });
  view->setShareCallback([&] { ++shared; });
  view->playBtnAction();
  view->shareBtnAction();
  view->shareBtnAction();
  EXPECT_EQ(played, 1);
  EXPECT_EQ(shared, 2);
}

}  // namespace
