// The real palette over the real meeting window with the kit's whiteboard behind the
// controller: where it sits (normal, full screen with and without full-screen areas),
// its windows states as the controller and the window drive them, and its key status.
#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "tests/uiwbctrl/BoardsFixture.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/meeting/MeetingPanels.h"
#include "ui/whiteboard/marktool/KQMarkToolWhiteBoardCtrl.h"

namespace boards {
namespace {

std::shared_ptr<OperateRightsDataObj> Granted(int32_t user, int32_t index) {
  auto rights = std::make_shared<OperateRightsDataObj>();
  rights->operate = 1;
  rights->rights = 6;
  rights->user = user;
  rights->rights_index = index;
  return rights;
}

class PalettePlace : public BoardsFixture {
 protected:
  void SetUp() override {
    BoardsFixture::SetUp();
    palette = KQMarkToolWhiteBoardCtrl::shareInstance();
    MeetingServices::setMarkToolWhiteBoard(palette.get());
    // Wanted, as a member who never closed it leaves it: the controller opens it.
    palette->showWindow();
    palette->hiddenWindow();
  }
  void TearDown() override {
    palette->closeWindow();
    BoardsFixture::TearDown();
    MeetingServices::setMarkToolWhiteBoard(nullptr);
  }

  // The local member's own board open and selected: the palette shows over it.
  void OpenOwnBoard() {
    Enter({"Whiteboard", "CreateWhiteboard", "MarkWhiteboard"});
    Ctrl()->newWBWithOperateRightsData(Granted(kLocal, 3));
    Announce(8, kLocal, "mine");
    Activation();
    Ctrl()->updateWBAccessMode();
    Idle();
  }

  static std::shared_ptr<KQWndMainFrameCtrl> Frame() { return KQWndMainFrameCtrl::instance(); }
  static double StatusHeight() { return Frame()->viewCtrl_StatusBar->view()->frame().size.height; }

  std::shared_ptr<KQMarkToolWhiteBoardCtrl> palette;
};

TEST_F(PalettePlace, SitsAtTheBoardAreasTopLeftInEachLayout) {
  OpenOwnBoard();
  ASSERT_TRUE(palette->isWindowVisible()) << "the controller opened it over the member's own board";
  auto meeting = Frame()->window();
  ASSERT_GT(Area()->getWBHeight(), 0);
  ASSERT_GT(StatusHeight(), 0);
  const double height = palette->window()->frame().size.height;
  struct Row {
    const char* what;
    bool fullScreen;
    std::vector<int> areas;
    double dx;            // from the meeting window's x
    bool statusIncluded;  // the status bar's height under the board
  } rows[] = {
      {"normal", false, {}, 8, true},
      {"normal with areas listed", false, {1, 2}, 8, true},
      {"full screen with areas", true, {1}, 0, false},
      {"full screen with an empty area list", true, {}, 8, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (Frame()->isMainframeFullScreen() != row.fullScreen) {
      meeting->toggleFullScreen();
      meeting->completeFullScreenTransition();
      Idle();
    }
    ASSERT_EQ(Frame()->isMainframeFullScreen(), row.fullScreen);
    auto ids = Frame()->MainframeWndState->fullArea->idSet;
    ids->removeAllObjects();
    for (int id : row.areas) ids->addObject(NSNumber::numberWithInteger(id));
    palette->resetOriginRect();
    const NSRect m = meeting->frame();
    const NSRect p = palette->window()->frame();
    EXPECT_DOUBLE_EQ(p.origin.x, m.origin.x + row.dx);
    EXPECT_DOUBLE_EQ(p.origin.y, m.origin.y + (row.statusIncluded ? StatusHeight() : 0) + Area()->getWBHeight() - height);
    EXPECT_DOUBLE_EQ(p.size.width, KQMarkToolWhiteBoardCtrl::kWidth) << "only the origin moves";
  }
}

TEST_F(PalettePlace, TheWindowsFullScreenAndBackMoveIt) {
  OpenOwnBoard();
  ASSERT_TRUE(palette->isWindowVisible());
  auto meeting = Frame()->window();
  const double height = palette->window()->frame().size.height;
  auto expectNormal = [&] {
    const NSRect m = meeting->frame();
    EXPECT_DOUBLE_EQ(palette->window()->frame().origin.x, m.origin.x + 8);
    EXPECT_DOUBLE_EQ(palette->window()->frame().origin.y, m.origin.y + StatusHeight() + Area()->getWBHeight() - height);
  };
  expectNormal();
  // The zoom button's full screen (no full-screen areas): the normal place in the new frame.
  // Dragged away first: the window's own calls bring it back.
  palette->window()->setFrameOrigin(NSPoint{3, 3});
  Frame()->willEnterOrExitFullScreen();
  meeting->completeFullScreenTransition();
  Idle();
  ASSERT_TRUE(Frame()->isMainframeFullScreen());
  expectNormal();
  // And back.
  palette->window()->setFrameOrigin(NSPoint{3, 3});
  Frame()->willEnterOrExitFullScreen();
  meeting->completeFullScreenTransition();
  Idle();
  ASSERT_FALSE(Frame()->isMainframeFullScreen());
  expectNormal();
}

TEST_F(PalettePlace, FloatsAboveTheMeetingWindowAndHandsTheKeyBack) {
  OpenOwnBoard();
  auto meeting = Frame()->window();
  ASSERT_TRUE(palette->isWindowVisible());
  EXPECT_EQ(palette->window()->parentWindow(), meeting);
  EXPECT_TRUE(meeting->isKeyWindow()) << "shown, yet the meeting window keeps the keyboard";
  palette->window()->makeKeyAndOrderFront();
  EXPECT_TRUE(meeting->isKeyWindow());
  EXPECT_FALSE(palette->window()->isKeyWindow());
}

TEST_F(PalettePlace, HiddenStaysWantedAndPostsNothingClosedPostsOnce) {
  OpenOwnBoard();
  int notices = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserverForName(kNotificationShowMarkBtn, nullptr, nullptr,
                                                                        [&](const NSNotification&) { ++notices; });
  palette->hiddenWindow();
  EXPECT_FALSE(palette->isWindowVisible());
  EXPECT_TRUE(palette->bShowMarkTool());
  EXPECT_EQ(notices, 0);
  palette->showWindow();
  EXPECT_TRUE(palette->isWindowVisible());
  EXPECT_EQ(notices, 1);
  palette->closeWindow();
  EXPECT_FALSE(palette->isWindowVisible());
  EXPECT_FALSE(palette->bShowMarkTool());
  EXPECT_EQ(notices, 2);
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

TEST_F(PalettePlace, TheCloseButtonClosesThroughTheControllerAndKeepsTheTool) {
  OpenOwnBoard();
  palette->button(KQMarkToolWhiteBoardCtrl::kEraser)->performClick();
  ASSERT_EQ(palette->objectType(), 14);
  palette->button(KQMarkToolWhiteBoardCtrl::kClose)->performClick();
  Idle();
  EXPECT_FALSE(palette->isWindowVisible());
  EXPECT_FALSE(palette->bShowMarkTool());
  // The data area's mark button opens it again with the eraser.
  palette->setObjectType(0);
  Ctrl()->markToolWindow();
  EXPECT_TRUE(palette->isWindowVisible());
  EXPECT_EQ(palette->objectType(), 14);
}

}  // namespace
}  // namespace boards
