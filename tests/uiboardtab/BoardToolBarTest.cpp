// The board tab's floating toolbar on the virtual clock, through the data-area toolbars'
// auto-hide helper: the pointer's band, the 3-second hide that also closes both menu
// windows, fixed mode and its end; and where the two menus open over the toolbar.
#include "platform/appkit/NSApplication.h"
#include "tests/uiboardtab/BoardTabFixture.h"
#include "ui/dataarea/base/KQDataAreaToolBarHost.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/whiteboard/KQColorMenuWindowController.h"
#include "ui/whiteboard/KQScaleMenuWindowController.h"

namespace boardtab {
namespace {

class BoardToolBar : public BoardTabFixture {
 protected:
  void Pointer(double height) { board->toolBarHost()->pointerMovedTo({400, height}); }
  void Wait(uint64_t ms) {
    NSRunLoop::advance(ms);
    NSRunLoop::runUntilIdle();
  }
  bool Shown() const { return !board->toolbarView->isHidden(); }
  bool ColorMenuShown() { return board->colorMenuWindowController()->window()->isVisible(); }
  bool ScaleMenuShown() { return board->scaleMenuWindowController()->window()->isVisible(); }
};

TEST_F(BoardToolBar, LaidOutOverTheBottomEdge) {
  Open();
  board->view()->layoutSubtreeIfNeeded();
  const NSRect frame = board->toolbarView->frame();
  EXPECT_EQ(frame.size, (NSSize{420, 40}));
  EXPECT_EQ(frame.origin, (NSPoint{190, 20}));
  EXPECT_EQ(board->toolbarView->delegate(), board->toolBarHost());
}

TEST_F(BoardToolBar, ThePointerBackInTheBandBeforeThreeSecondsKeepsIt) {
  Open();
  Pointer(150);
  Wait(2000);
  Pointer(90);
  Wait(2000);
  EXPECT_TRUE(Shown());
  Wait(5000);
  EXPECT_TRUE(Shown());
}

TEST_F(BoardToolBar, ThreeSecondsAboveTheBandHideItAndCloseBothMenus) {
  window->orderFront();
  Open();
  board->colorMenuBtnAction(100);
  board->windowScaleBtnAction(200);
  ASSERT_TRUE(ColorMenuShown());
  ASSERT_TRUE(ScaleMenuShown());
  Pointer(150);
  Wait(2999);
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(ColorMenuShown());
  Wait(1);
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(ColorMenuShown());
  EXPECT_FALSE(ScaleMenuShown());
  // Back in the band it shows again.
  Pointer(60);
  EXPECT_TRUE(Shown());
}

TEST_F(BoardToolBar, FixedModeKeepsItUntilItEnds) {
  Open();
  board->toolBarHost()->fixedBtnAction(true);
  EXPECT_TRUE(board->isFixed);
  Pointer(150);
  Wait(10000);
  EXPECT_TRUE(Shown());
  board->toolBarHost()->fixedBtnAction(false);
  EXPECT_FALSE(board->isFixed);
  Wait(2999);
  EXPECT_TRUE(Shown());
  Wait(1);
  EXPECT_FALSE(Shown());
}

TEST_F(BoardToolBar, MenusOpenOneAboveTheToolbarOverTheirButton) {
  window->orderFront();
  Open();
  board->view()->layoutSubtreeIfNeeded();
  const NSRect bar = board->toolbarView->frame();
  const NSRect w = window->frame();
  board->colorMenuBtnAction(120);
  auto colour = board->colorMenuWindowController()->window();
  EXPECT_EQ(colour->frame().origin, (NSPoint{w.origin.x + bar.origin.x + 120 - 150, w.origin.y + bar.origin.y + 41}));
  EXPECT_EQ(colour->parentWindow(), window);
  board->windowScaleBtnAction(300);
  auto zoom = board->scaleMenuWindowController()->window();
  EXPECT_EQ(zoom->frame().origin, (NSPoint{w.origin.x + bar.origin.x + 300 - 45, w.origin.y + bar.origin.y + 41}));
}

// A tab that closes, or goes with its menus open, takes them along: no menu window is
// left over the meeting window without a tab to answer it.
TEST_F(BoardToolBar, ATabThatClosesOrGoesClosesItsMenus) {
  for (const bool released : {false, true}) {
    SCOPED_TRACE(released ? "released" : "closed");
    Renew();
    window->orderFront();
    Open();
    board->colorMenuBtnAction(100);
    board->windowScaleBtnAction(200);
    const auto colour = board->colorMenuWindowController()->window();
    const auto zoom = board->scaleMenuWindowController()->window();
    ASSERT_TRUE(colour->isVisible() && zoom->isVisible());
    const size_t monitors = NSApplication::shared()->monitorCount();
    if (released) board.reset();
    else board->onItemClosed();
    NSRunLoop::runUntilIdle();
    EXPECT_FALSE(colour->isVisible());
    EXPECT_FALSE(zoom->isVisible());
    EXPECT_TRUE(window->childWindows().empty());
    EXPECT_EQ(NSApplication::shared()->monitorCount(), monitors - 2);
  }
}

TEST_F(BoardToolBar, MarkAndStopPresses) {
  Open();
  // The mark tool is shown from its making.
  EXPECT_EQ(board->Btn_Mark->image(), NSImage::imageNamed("wb_marking_pressed"));
  int opened = 0;
  board->markToolWindowBlock = [&] { ++opened; };
  board->toolBarHost()->markBtnAction(true);
  board->clickMarkButton();
  EXPECT_EQ(opened, 2);
  tool.shown = true;
  NSNotificationCenter::defaultCenter().postNotification(kNotificationShowMarkBtn);
  EXPECT_EQ(board->Btn_Mark->image(), NSImage::imageNamed("wb_marking_pressed"));
  tool.shown = false;
  NSNotificationCenter::defaultCenter().postNotification(kNotificationShowMarkBtn);
  EXPECT_EQ(board->Btn_Mark->image(), NSImage::imageNamed("wb_marking"));
}

}  // namespace
}  // namespace boardtab
