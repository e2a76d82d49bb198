// The share switcher over the real data area of the real meeting window, the scripted
// room behind its rights: thumbnails by data type and file GUID, close buttons by the
// close-others rights, a choice and a close through the strip (the close chain's
// release reaches the room), live reloads, the window-state notice, a click into the
// meeting window, and a switcher that outlives its data area.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/FakeWhiteBoardController.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/UiFakes.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/dataarea/KQViewMediaShareCtrl.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/base/KQDataAreaToolBarHost.h"
#include "ui/dataarea/base/KQSwitchShareWindowController.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace share_switcher_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;
using Names = std::set<std::string>;

// The owners of the tabs in these tests. Whether a tab belongs to kLocal or kGuest decides whether
// its thumbnail needs a right to show the close button.
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;
constexpr const char* kEmptyGuid = "00000000,0000,0000,00,00,00,00,00,00,00,00";

// Runs the work waiting on the main loop. Call it after an action before checking effects that are
// posted there.
void Pump() { platform::ProcessMainLoop().RunUntilIdle(); }

// A view of the meeting window that counts the mouse-downs it gets.
class ClickCounter final : public NSView {
 public:
  using NSView::NSView;
  // Counts left presses only. A right press goes to another method and leaves downs as it is.
  void mouseDown(const NSEvent&) override { ++downs; }
  // With true, AppKit may use a press on the view to drag the window, and the press would then not
  // count as an ordinary click.
  bool mouseDownCanMoveWindow() const override { return false; }
  int downs = 0;
};

// Enter starts a meeting with the given rights, Board, Media and Plain add tabs straight to the
// data area, and Open clicks the switch button of a tool bar host and returns its switcher.
// Thumbnails then reads what the switcher shows, and Has looks for calls that reached the room.
class Switcher : public testsupport::MeetingWindowTest {
 protected:
  void SetUp() override {
    MeetingWindowTest::SetUp();
    // Has to be installed before Enter, because the window gets its data area from this maker and
    // Enter expects the real class.
    MeetingServices::setDataAreaMaker([] { return KQViewMeetingDataAreaCtrl::make(); });
    testsupport::FakeWhiteBoardController::Install(
        [this](const std::string& line) {
          // The board controller can report while no room exists, before Enter or after the room
          // is released, so the pointer is checked each time.
          if (room) room->trace().Add(line);
        },
        &wb);
  }

  void TearDown() override {
    // The tool bar host and its switcher go first, then the meeting window, and the room last, so
    // that calls made while the window closes still find the room. The fake board controller is
    // uninstalled after that, since its callback uses this fixture.
    host.reset();
    CloseWindow();
    room.reset();
    testsupport::FakeWhiteBoardController::Uninstall();
    MeetingWindowTest::TearDown();
  }

  // The names become the rights of the role attendee, which both participants have. An empty set
  // leaves the local user without special rights.
  void Enter(const Names& names) {
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {}, 0, 2},
                                         {kGuest, "guest", "attendee", 2, 0, 1, {}}},
        testsupport::ScriptedRoles{{"attendee", names}});
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    Pump();
    window = KQWndMainFrameCtrl::instance();
    area = std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(window->viewCtrl_MeetingDataArea);
    ASSERT_TRUE(area);
    room->ClearCalls();
  }

  // The board number serves as the tab's user data and as part of its title, so a test can find a
  // tab by 71 and recognise it as "Board 71". The GUID is set before the tab is added.
  std::shared_ptr<KQTabBarItemButton> Board(uint32_t owner, const std::string& guid, uint64_t board) {
    auto ctrl = KQViewMeetingDataItemCtrl::initWithNibName<KQViewWhiteBoardItemCtrl>("KQViewWhiteBoard", nullptr);
    ctrl->fileGuid = guid;
    ctrl->userID = owner;
    ctrl->int_UserData = board;
    return area->addMeetingDataItem(ctrl, "Board " + std::to_string(board), kDataTypeWhiteBoard, board,
                                    static_cast<int32_t>(owner));
  }

  std::shared_ptr<KQTabBarItemButton> Media(uint32_t owner) {
    auto ctrl = KQViewMeetingDataItemCtrl::initWithNibName<KQViewMediaShareCtrl>("KQViewMediaShare", nullptr);
    ctrl->int_ShareUserID = owner;
    ctrl->userID = owner;
    auto tab = area->addMeetingDataItem(ctrl, "Media", kDataTypeMediaShare, owner, static_cast<int32_t>(owner));
    // The item ID exists only once the tab has been added, so this field is filled in afterwards,
    // unlike in Board.
    ctrl->int_UserData = static_cast<uint64_t>(tab->itemID());
    return tab;
  }

  // Makes a tab without content of its own. Any data type other than a vote gets the desktop share
  // item type, including type 3 in the thumbnail test, so there the picture has to follow the data
  // type.
  std::shared_ptr<KQTabBarItemButton> Plain(int32_t dataType, uint32_t owner, uint64_t userData) {
    auto ctrl = KQViewMeetingDataItemCtrl::initWithNibName<KQViewMeetingDataItemCtrl>("KQVoteContent", nullptr);
    ctrl->itemType = dataType == kDataTypeVote ? kItemTypeVote : kItemTypeDesktopShare;
    ctrl->userID = owner;
    return area->addMeetingDataItem(ctrl, "Tab " + std::to_string(userData), dataType, userData, static_cast<int32_t>(owner));
  }

  // Opens the switcher through a host's switch button.
  std::shared_ptr<KQSwitchShareWindowController> Open() {
    // The host is built at the first call and reused, so opening again in the same test works with
    // the same host. After host.reset() the next call builds a new one.
    if (!host) {
      tabView = NSView::make(NSMakeRect(0, 0, 800, 500));
      host = KQDataAreaToolBarHost::make(nullptr, tabView, {KQDataAreaToolBar::kTypeDesktopShare, {410, 40}, 20});
      Pump();
    }
    host->toolbarView()->toolView()->switchBtn->performClick();
    Pump();
    return host->switchShareWindow();
  }

  // Reads the items in display order, which is the order in which the tabs were added. The result
  // is a snapshot: after a tab is added or removed, call it again.
  std::vector<std::shared_ptr<KQSwitchShareItem>> Thumbnails(KQSwitchShareWindowController& switcher) {
    std::vector<std::shared_ptr<KQSwitchShareItem>> out;
    auto collection = switcher.switchShareVC->collectionView();
    for (long i = 0; i < collection->numberOfItemsInSection(0); ++i)
      out.push_back(std::dynamic_pointer_cast<KQSwitchShareItem>(collection->itemAtIndexPath({0, i})));
    return out;
  }

  bool Has(const std::string& prefix) {
    // The copy matters if Calls returns by value: two separate calls would then give begin and end
    // of different vectors.
    auto calls = room->Calls();
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }

  testsupport::FakeMeetingServices services;
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::shared_ptr<testsupport::FakeWhiteBoardController> wb;
  std::shared_ptr<KQWndMainFrameCtrl> window;
  std::shared_ptr<KQViewMeetingDataAreaCtrl> area;
  std::shared_ptr<NSView> tabView;
  std::shared_ptr<KQDataAreaToolBarHost> host;
};

// The seven tabs are added in the same order as the expected pictures below. A board whose GUID
// has non-zero fields shows the document picture, and a data type without a picture of its own
// gives an empty name.
TEST_F(Switcher, ThumbnailsShowEachTabsPictureAndABoardWithAFileTheDocumentPicture) {
  Enter({});
  Board(kLocal, kEmptyGuid, 71);
  Board(kLocal, "5A2B0C1D,0001,0002,03,04,05,06,07,08,09,0A", 72);
  Plain(kDataTypeDesktopShare, kLocal, kLocal);
  Media(kLocal);
  Plain(kDataTypeVote, kLocal, 91);
  Plain(3, kLocal, 92);
  Board(kLocal, "", 73);  // never given a file
  auto switcher = Open();
  ASSERT_TRUE(switcher->window()->isVisible());
  EXPECT_EQ(switcher->window()->parentWindow(), window->window()) << "a child of the meeting window";
  auto thumbs = Thumbnails(*switcher);
  ASSERT_EQ(thumbs.size(), 7u);
  const char* pictures[] = {"share_thumbnail_whiteboard", "share_thumbnail_document", "share_thumbnail_screen",
                            "share_thumbnail_video",      "share_thumbnail_vote",     "",
                            "share_thumbnail_whiteboard"};
  for (size_t i = 0; i < thumbs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(thumbs[i]->pictureName(), pictures[i]);
    // A thumbnail without a picture may have no image at all, which is treated as an empty name
    // and so matches the sixth entry.
    auto image = thumbs[i]->defaultImageView.lock()->image();
    EXPECT_EQ(image ? image->name() : std::string(), pictures[i]);
  }
  EXPECT_EQ(thumbs[0]->view()->frame().origin.x, 30);
  // The first item starts at 30 and each item is 180 wide, so the second starts at 210. The equal
  // y values show that both are in one row.
  EXPECT_EQ(thumbs[1]->view()->frame().origin.x, 30 + 180) << "side by side, no spacing";
  EXPECT_EQ(thumbs[1]->view()->frame().origin.y, thumbs[0]->view()->frame().origin.y);
  EXPECT_EQ(thumbs[0]->shareName(), "Board 71");
  EXPECT_EQ(thumbs[0]->shareNameLabel.lock()->stringValue(), "Board 71");
  EXPECT_EQ(thumbs[0]->shareNameLabel.lock()->lineBreakMode(), NSLineBreakMode::kByTruncatingTail);
  // Centred over the meeting window.
  const NSRect m = window->window()->frame(), s = switcher->window()->frame();
  // Half of the space left over goes to each side. This also holds when the switcher is larger
  // than the meeting window, where the offset becomes negative.
  EXPECT_EQ(s.origin.x, m.origin.x + (m.size.width - s.size.width) / 2);
  EXPECT_EQ(s.origin.y, m.origin.y + (m.size.height - s.size.height) / 2);
}

// Each right must open the close button for its own kind of tab and leave the other two kinds
// alone. The own tab at index 0 and the vote at index 4 are the controls, with a visible button in
// each of the four rows.
TEST_F(Switcher, CloseButtonsFollowOwnershipAndTheCloseOthersRights) {
  struct Row {
    const char* held;
    bool board, screen, media;  // shown on the guest's tab of that kind
  };
  for (const Row& row : {Row{"", false, false, false}, Row{"CloseOthersWhiteboard", true, false, false},
                         Row{"CloseOthersAppshare", false, true, false}, Row{"CloseOthersMediashare", false, false, true}}) {
    SCOPED_TRACE(row.held);
    Names names;
    // Tests the first character, so the row with the empty text adds no right.
    if (*row.held) names.insert(row.held);
    Enter(names);
    Board(kLocal, kEmptyGuid, 71);
    Board(kGuest, kEmptyGuid, 72);
    Plain(kDataTypeDesktopShare, kGuest, kGuest);
    Media(kGuest);
    Plain(kDataTypeVote, kGuest, 91);
    auto thumbs = Thumbnails(*Open());
    ASSERT_EQ(thumbs.size(), 5u);
    EXPECT_FALSE(thumbs[0]->isCloseBtnHidden()) << "one's own tab";
    EXPECT_EQ(!thumbs[1]->isCloseBtnHidden(), row.board);
    EXPECT_EQ(!thumbs[2]->isCloseBtnHidden(), row.screen);
    EXPECT_EQ(!thumbs[3]->isCloseBtnHidden(), row.media);
    EXPECT_FALSE(thumbs[4]->isCloseBtnHidden()) << "a vote always shows it";
    EXPECT_EQ(thumbs[1]->closeBtn.lock()->isHidden(), thumbs[1]->isCloseBtnHidden());
    // Releases host, window and room in the order TearDown uses, so the next row starts with its
    // own room and its own rights.
    host.reset();
    CloseWindow();
    room.reset();
  }
}

TEST_F(Switcher, AChoiceShowsThatTabAndClosesTheSwitcher) {
  Enter({});
  auto first = Board(kLocal, kEmptyGuid, 71);
  auto second = Board(kLocal, kEmptyGuid, 72);
  // Selects the first tab explicitly, so the starting point does not depend on which tab is
  // selected after adding two.
  area->tabBar()->selectItem(first->itemID());
  Pump();
  ASSERT_EQ(window->itemId, first->itemID());
  auto switcher = Open();
  auto thumbs = Thumbnails(*switcher);
  ASSERT_EQ(thumbs.size(), 2u);
  EXPECT_TRUE(thumbs[0]->isSelected());
  EXPECT_FALSE(thumbs[0]->selectedImageView.lock()->isHidden());
  EXPECT_FALSE(thumbs[1]->isSelected());

  // Calls the view's mouseDown directly, so neither hit testing nor the switcher's event monitor
  // takes part. Choosing the tab that is already shown must still close the switcher.
  thumbs[0]->view()->mouseDown(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {90, 60}, 0, 1, switcher->window()));
  Pump();
  EXPECT_EQ(area->tabBar()->getSelectedItemID(), first->itemID()) << "the shown tab: nothing changes";
  EXPECT_FALSE(switcher->window()->isVisible());

  // The switcher was closed by the first choice, so it is opened again and its thumbnails are read
  // afresh.
  switcher = Open();
  Thumbnails(*switcher)[1]->view()->mouseDown(
      *NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {90, 60}, 0, 1, switcher->window()));
  Pump();
  EXPECT_EQ(area->tabBar()->getSelectedItemID(), second->itemID());
  // The window's own itemId has to follow the tab bar, so the choice is checked in both places.
  EXPECT_EQ(window->itemId, second->itemID());
  EXPECT_FALSE(switcher->window()->isVisible());
}

TEST_F(Switcher, AThumbnailsCloseRunsTheCloseChainAndClosesTheSwitcher) {
  Enter({});
  Board(kLocal, kEmptyGuid, 71);
  auto media = Media(kLocal);
  auto switcher = Open();
  auto thumbs = Thumbnails(*switcher);
  ASSERT_EQ(thumbs.size(), 2u);
  // Index 1 is the media tab, added after the board.
  thumbs[1]->closeBtn.lock()->performClick();
  Pump();
  // The prefix stops after the user ID, without a closing parenthesis, so arguments after it do
  // not matter. The call reaching the room shows that the close ran the whole chain and did not
  // just remove the tab.
  EXPECT_TRUE(Has("Room.QueryOperateRights(0,5," + std::to_string(kLocal))) << "the release of the media right";
  EXPECT_FALSE(switcher->window()->isVisible());
  EXPECT_EQ(switcher->eventMonitor(), nullptr) << "the monitor left with the window";
}

TEST_F(Switcher, ATabAddedWhileOpenAppearsAtOnceAndTheWindowStateNoticeClosesIt) {
  Enter({});
  Board(kLocal, kEmptyGuid, 71);
  auto switcher = Open();
  ASSERT_EQ(Thumbnails(*switcher).size(), 1u);
  // The switcher stays open and is not opened again, so the second thumbnail can only come from a
  // reload.
  Board(kLocal, kEmptyGuid, 72);
  Pump();
  EXPECT_EQ(Thumbnails(*switcher).size(), 2u);
  // The tab is found by its user data, the board number 71, and not by its item ID.
  area->tabBar()->removeButtonItemUserData(71);
  Pump();
  ASSERT_EQ(Thumbnails(*switcher).size(), 1u);
  EXPECT_EQ(Thumbnails(*switcher)[0]->shareName(), "Board 72");

  NSNotificationCenter::defaultCenter().postNotification(kNotificationWndStateChange);
  Pump();
  EXPECT_FALSE(switcher->window()->isVisible());
  NSNotificationCenter::defaultCenter().postNotification(kNotificationWndStateChange);
  Pump();
  EXPECT_FALSE(switcher->window()->isVisible()) << "closing a closed switcher does nothing";
}

// Events go through the application's sendEvent so that the switcher's monitor sees them. The
// window's state is checked without Pump, so the close must happen during the dispatch itself.
TEST_F(Switcher, AClickIntoTheMeetingWindowClosesItAndStillReachesTheMeetingWindow) {
  Enter({});
  Board(kLocal, kEmptyGuid, 71);
  auto meeting = window->window();
  // Covers the lower left 40 by 40 points of the content view, so the later click at (10, 10)
  // lands on it.
  auto counter = std::make_shared<ClickCounter>(NSMakeRect(0, 0, 40, 40));
  meeting->contentView()->addSubview(counter);
  auto switcher = Open();
  ASSERT_TRUE(switcher->window()->isVisible());
  auto app = NSApplication::shared();
  // Both this event and the next use the point (5, 5); apart from the button, they differ in the
  // window they carry. The position alone therefore cannot tell inside from outside.
  app->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {5, 5}, 0, 1, switcher->window()));
  EXPECT_TRUE(switcher->window()->isVisible()) << "a click inside the switcher keeps it";
  app->sendEvent(*NSEvent::mouseEvent(NSEventType::kRightMouseDown, {5, 5}, 0, 1, meeting));
  EXPECT_FALSE(switcher->window()->isVisible());
  switcher = Open();
  app->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {10, 10}, 0, 1, meeting));
  app->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, {10, 10}, 0, 1, meeting));
  EXPECT_FALSE(switcher->window()->isVisible());
  // The count is exactly 1: the right press before it is not counted, and the press that closes
  // the switcher is passed on once.
  EXPECT_EQ(counter->downs, 1) << "the click still reached the meeting window";
}

// The switcher is kept alive here by the local pointer and the host while the data area goes. A
// refresh must then give an empty list and must not keep the two items it had.
TEST_F(Switcher, ASwitcherThatOutlivesItsDataAreaShowsNoThumbnail) {
  Enter({});
  Board(kLocal, kEmptyGuid, 71);
  Board(kLocal, kEmptyGuid, 72);
  auto switcher = Open();
  ASSERT_EQ(Thumbnails(*switcher).size(), 2u);
  switcher->closeWindow();
  std::weak_ptr<KQViewMeetingDataAreaCtrl> weakArea = area;
  std::weak_ptr<KQWidgetButtonArrayBar> weakStrip = area->tabBar()->buttonArrayBar();
  std::weak_ptr<KQViewMeetingDataTabBarCtrl> weakBar = area->tabBar();
  // The fixture's own pointers have to be dropped before CloseWindow, or they would keep the data
  // area alive and the refresh would still find its tabs.
  area.reset();
  window.reset();
  CloseWindow();
  room.reset();
  switcher->refreshUI();
  EXPECT_EQ(Thumbnails(*switcher).size(), 0u);
}

}  // namespace share_switcher_test
