// The tab bar inside the real meeting window over the scripted room, whose role tables
// stand behind the real permission helpers: the video area's clock reading it, the
// close buttons by rights (and a role change reaching them), full screen through the
// window's state, the details button, and the tab area the window records.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/TextSystem.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"
#include "ui/dataarea/base/KQViewMeetingDataTabBarCtrl.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/VideoAreaPanel.h"
#include "ui/meeting/panels/KQViewStatusBarCtrl.h"

namespace meeting_window_tab_bar_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;
using Names = std::set<std::string>;

constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;

// The window is made in Enter and not in SetUp, since each test chooses the rights of the role and
// whether there is a tab bar.
class InMeetingWindow : public testsupport::MeetingWindowTest {
 protected:
  // The local user in a room whose "attendee" role holds the names; with a tab bar, the
  // data area the window makes answers it.
  std::shared_ptr<KQWndMainFrameCtrl> Enter(const Names& names, bool withTabBar = true) {
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {}},
                                         {kGuest, "guest", "attendee", 2, 0, 1, {}}},
        testsupport::ScriptedRoles{{"attendee", names}});
    // The tab bar goes into the services before the frames make the window, and view() is called
    // first so that its controls are there. Without a tab bar the services keep what they held, so
    // a test that needs both cases has to enter without one first.
    if (withTabBar) {
      tabBar = KQViewMeetingDataTabBarCtrl::make();
      tabBar->view();
      services.dataTabBar = tabBar;
    }
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    // Drops what entering the room logged, so a test finds only the calls that it caused itself.
    services.log.clear();
    return KQWndMainFrameCtrl::instance();
  }

  // Gives null if the window's video controller is not a VideoAreaPanel.
  std::shared_ptr<KQViewVideoAreaCtrl> VideoArea(KQWndMainFrameCtrl& window) {
    auto* panel = dynamic_cast<VideoAreaPanel*>(window.viewCtrl_VideoArea.get());
    return panel ? panel->area() : nullptr;
  }

  // The engine belongs to the container of the current room, so the reference is of no use once
  // room has been reset. The static_cast checks nothing: the member has to point to a
  // RolePermissionEngine.
  RolePermissionEngine& engine() { return *static_cast<RolePermissionEngine*>(room->container().m_pRolePermissionEngine); }

  testsupport::FakeMeetingServices services;
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::shared_ptr<KQViewMeetingDataTabBarCtrl> tabBar;
};

// Both clocks have to show elapsed time, not a number of ticks. The first part enters without a
// tab bar and finds the video area's label unchanged after 75 seconds.
TEST_F(InMeetingWindow, TheVideoAreasClockReadsTheTabBarEvenWhenTheMainThreadIsHeldUp) {
  {
    auto window = Enter({}, false);
    auto area = VideoArea(*window);
    ASSERT_TRUE(area);
    NSRunLoop::advance(75'000);
    EXPECT_EQ(area->meetingTimeLabel.lock()->stringValue(), "00:00") << "no tab bar: no clock";
    // The first window is taken down by hand to make way for the second Enter. The loop runs once
    // more before the room goes, so work still queued finds its room.
    window->destroy();
    KQWndMainFrameCtrl::destroyMainFrame();
    platform::ProcessMainLoop().RunUntilIdle();
    room.reset();
  }
  auto window = Enter({});
  auto area = VideoArea(*window);
  ASSERT_TRUE(area);
  auto clock = area->meetingTimeLabel.lock();
  // 75,000 ms are 75 seconds, shown as 01:15 in the video area and in the tab bar alike.
  NSRunLoop::advance(75'000);
  EXPECT_EQ(clock->stringValue(), "01:15");
  EXPECT_EQ(tabBar->meetingTimeLabel.lock()->stringValue(), "01:15");
  // 75 s and 2.5 s make 77.5 s, shown as 01:17; one late tick on a counter would give 01:16. The
  // further second makes 78.5 s, shown as 01:18. The cast to a reference throws if the process
  // does not run on the virtual loop.
  dynamic_cast<platform::VirtualMainLoop&>(platform::ProcessMainLoop()).HoldMs(2'500);
  EXPECT_EQ(clock->stringValue(), "01:17") << "a tick counter would have lost a second";
  NSRunLoop::advance(1'000);
  EXPECT_EQ(clock->stringValue(), "01:18");
}

// The first check falls while the button is held, as no mouse-up follows the mouse-down. The
// second comes after a complete click made in code.
TEST_F(InMeetingWindow, TheVideoAreasNameButtonShowsNoHighlightWhilePressed) {
  auto window = Enter({});
  auto name = VideoArea(*window)->meetingNameBtn.lock();
  ASSERT_TRUE(name);
  auto down = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {1, 1}, 0, 1, nullptr);
  name->mouseDown(*down);
  EXPECT_FALSE(name->isHighlighted());
  name->performClick();
  EXPECT_FALSE(name->isHighlighted());
}

// Each right opens the close button on other users' tabs of its own kind and no other. Vote tabs
// have it under every row, and one's own tabs need no right.
TEST_F(InMeetingWindow, CloseButtonsFollowOwnershipAndTheRightToCloseOthersTabs) {
  struct Row {
    const char* held;  // "" for none
    bool whiteboard, screen, media;  // shown on another user's tab of that kind
  };
  const Row rows[] = {{"", false, false, false},
                      {"CloseOthersWhiteboard", true, false, false},
                      {"CloseOthersAppshare", false, true, false},
                      {"CloseOthersMediashare", false, false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("holding ") + row.held);
    Names names;
    // The empty text stands for a role without rights and must not enter the set as a name.
    if (*row.held) names.insert(row.held);
    Enter(names);
    // Without a helper the buttons would follow the rule for missing role tables, and the rows
    // would not test the rights at all.
    ASSERT_TRUE(RolePermissionManager::shared().shareHelper());
    struct Tab {
      int32_t type;
      bool othersShown;
    };
    for (const Tab& kind : {Tab{kDataTypeWhiteBoard, row.whiteboard}, Tab{kDataTypeDesktopShare, row.screen},
                            Tab{kDataTypeMediaShare, row.media}, Tab{kDataTypeVote, true}}) {
      SCOPED_TRACE(kind.type);
      // The last argument is the owner, which is what sets the two tabs apart for the close
      // button. The offsets 1000 and 2000 give the two tabs of a kind different ids.
      auto own = tabBar->addBUttonItem("mine", kind.type, 1000 + kind.type, static_cast<int32_t>(kLocal));
      auto others = tabBar->addBUttonItem("theirs", kind.type, 2000 + kind.type, static_cast<int32_t>(kGuest));
      EXPECT_FALSE(own->imgBtn_Closed->isHidden()) << "one's own tab always closes";
      EXPECT_EQ(!others->imgBtn_Closed->isHidden(), kind.othersShown);
    }
    // Every row needs a room with its own role table, so window and room are taken down here, the
    // window first.
    KQWndMainFrameCtrl::instance()->destroy();
    KQWndMainFrameCtrl::destroyMainFrame();
    platform::ProcessMainLoop().RunUntilIdle();
    room.reset();
  }
}

// The tabs are added once and not touched again, so a change of their buttons can only come from
// the role notice. The screen tab shows that the notice opens nothing beyond the right it names.
TEST_F(InMeetingWindow, ARoleChangeShowsTheCloseButtonOnAnotherUsersBoardWithNoOtherEvent) {
  auto window = Enter({});
  auto board = tabBar->addBUttonItem("theirs", kDataTypeWhiteBoard, 77, static_cast<int32_t>(kGuest));
  auto screen = tabBar->addBUttonItem("screen", kDataTypeDesktopShare, kGuest, static_cast<int32_t>(kGuest));
  ASSERT_TRUE(board->imgBtn_Closed->isHidden());
  // The table changes first and the notice follows, so whatever the notice sets off already reads
  // the new right.
  engine().UpdateRolePermissionByName("attendee", "CloseOthersWhiteboard", true);
  window->OnRolePermissionNotify(NSMutableString::make("attendee"), NSMutableString::make("CloseOthersWhiteboard"), true);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_FALSE(board->imgBtn_Closed->isHidden());
  EXPECT_TRUE(screen->imgBtn_Closed->isHidden()) << "another right";
  // Taking the right away has to hide the button again on the same tab, again without any other
  // event.
  engine().UpdateRolePermissionByName("attendee", "CloseOthersWhiteboard", false);
  window->OnRolePermissionNotify(NSMutableString::make("attendee"), NSMutableString::make("CloseOthersWhiteboard"), false);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(board->imgBtn_Closed->isHidden());
}

TEST_F(InMeetingWindow, FullScreenHandsTheWindowAStateWithTheDataAreaFullOnlyWhenNoneIsFull) {
  auto window = Enter({});
  tabBar->addBUttonItem("Board 1", kDataTypeWhiteBoard, 11, static_cast<int32_t>(kLocal));
  auto second = tabBar->addBUttonItem("Board 2", kDataTypeWhiteBoard, 12, static_cast<int32_t>(kLocal));
  // The second tab is selected so that its recorded position, counted from 0, is 1 and differs
  // from that of the first.
  tabBar->selectItem(second->itemID());
  ASSERT_TRUE(window->MainframeWndState);
  // Starts from no full area, the one case in which the button may enter full screen.
  window->MainframeWndState->fullArea->idSet->removeAllObjects();
  tabBar->imgBtn_FullScreen->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
  auto& state = *window->MainframeWndState;
  ASSERT_EQ(state.fullArea->idSet->count(), 1u);
  EXPECT_EQ(ns_cast<NSNumber>(state.fullArea->idSet->objectAtIndex(0))->integerValue(), 1);
  EXPECT_EQ(state.fullArea->style, 0);
  EXPECT_EQ(state.tabArea->dataBlockList->count(), 2u) << "the window recorded the strip's tabs";
  EXPECT_EQ(state.tabArea->userData, 1) << "the selected tab's position";
  EXPECT_TRUE(tabBar->imgBtn_FullScreen->isHidden());
  EXPECT_FALSE(tabBar->imgBtn_ExitFullScreen->isHidden());

  tabBar->imgBtn_ExitFullScreen->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
  // Read through the window again and not through the reference above, which is bound to the state
  // object of the earlier moment.
  EXPECT_EQ(window->MainframeWndState->fullArea->idSet->count(), 0u);
  EXPECT_FALSE(tabBar->imgBtn_FullScreen->isHidden());
  EXPECT_TRUE(tabBar->imgBtn_ExitFullScreen->isHidden());

  // A full area already there (the video area's): entering changes nothing.
  window->MainframeWndState->fullArea->idSet->addObject(NSNumber::numberWithInteger(2));
  services.log.clear();
  tabBar->imgBtn_FullScreen->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
  ASSERT_EQ(window->MainframeWndState->fullArea->idSet->count(), 1u);
  EXPECT_EQ(ns_cast<NSNumber>(window->MainframeWndState->fullArea->idSet->objectAtIndex(0))->integerValue(), 2);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // log.
  EXPECT_TRUE(services.log.empty()) << services.log.front();
  EXPECT_FALSE(tabBar->imgBtn_FullScreen->isHidden());
  EXPECT_TRUE(tabBar->imgBtn_ExitFullScreen->isHidden());
}

TEST_F(InMeetingWindow, TheDetailsButtonOpensTheStatusBarsRoomInformation) {
  auto window = Enter({});
  auto detail = tabBar->meetingDetailBtn.lock();
  auto* statusBar = dynamic_cast<KQViewStatusBarCtrl*>(window->viewCtrl_StatusBar.get());
  ASSERT_TRUE(detail && statusBar);
  // Loads the status bar's view before its room information window is used. The check that follows
  // makes sure that the window is not open before the click.
  statusBar->view();
  ASSERT_FALSE(statusBar->wndCtrl_RoomInfo->isVisible());
  detail->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(statusBar->wndCtrl_RoomInfo->isVisible());
  statusBar->wndCtrl_RoomInfo->close();
}

// Its own suite, so its own process: no room has brought role tables.
TEST(TabBarWithoutRoleTables, HidesTheCloseButtonOnOtherUsersTabsOfEveryKindButVotes) {
  // There is no fixture here, so the test switches to the virtual clock itself.
  NSRunLoop::useVirtualClock();
  const auto& run = *::testing::UnitTest::GetInstance();
  // Skips only if a helper exists and another test has already finished in this process. A helper
  // that is there with no test before it still fails the assertion below and does not go
  // unnoticed.
  if (RolePermissionManager::shared().shareHelper() && run.successful_test_count() + run.failed_test_count() > 0)
    GTEST_SKIP() << "an earlier test's room gave this process its helpers; CTest runs the suite alone";
  ASSERT_EQ(RolePermissionManager::shared().shareHelper(), nullptr);
  // Texts are measured without Pango here (its caches leak under ASan).
  TextSystem::useFixedMetrics();
  auto bar = KQViewMeetingDataTabBarCtrl::make();
  bar->view();
  // With no helper, other users' tabs lose the close button for every kind that depends on a
  // right; the vote tab, which needs none, keeps it.
  for (int32_t type : {kDataTypeWhiteBoard, kDataTypeDesktopShare, kDataTypeMediaShare, kDataTypeVote}) {
    SCOPED_TRACE(type);
    auto others = bar->addBUttonItem("theirs", type, 3000 + type, static_cast<int32_t>(kGuest));
    EXPECT_EQ(others->imgBtn_Closed->isHidden(), type != kDataTypeVote);
  }
  // The bar goes before the metrics are switched back, so none of its texts is measured with
  // Pango. The setting is static and would otherwise carry over to later tests in the process.
  bar.reset();
  TextSystem::usePango();
}

}  // namespace meeting_window_tab_bar_test
