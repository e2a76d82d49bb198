// The data area inside the real meeting window over the scripted room: the close chain
// of every kind of tab (the question, the release of the operate right and its answer,
// the teardown), the close of one's own tabs on leaving or losing the right to share, the
// data right, the selection and the window states. What reaches the room, the
// whiteboard controller and the vote manager is read as one ordered trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/TextSystem.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/FakeWhiteBoardController.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/bridges/window/MeetingDataArea.h"
#include "ui/dataarea/votes/KQEditVoteContentVC.h"
#include "ui/dataarea/KQViewMediaShareCtrl.h"
#include "ui/dataarea/KQViewVNCCtrl.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace data_area_close_chain_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;
using Lines = std::vector<std::string>;
using ItemRef = KQViewMeetingDataAreaCtrl::ItemRef;

// These ids appear as plain numbers in the trace, for instance in Room.UserVNCState(4001,0).
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;
constexpr uint32_t kTerminal = 4003;  // a terminal whose desktop share the window hosts
// Not 0, so a release for a board is told apart from one for a share, which is sent with index 0:
// (0,6,4001,3) against (0,4,4001,0).
constexpr int32_t kBoardRightsIndex = 3;

// Counts the closed notices a tab's controller gets. The leaving test needs the count to show that
// no such notice is sent then.
class TestBoard : public KQViewWhiteBoardItemCtrl {
 public:
  void onItemClosed() override { ++itemClosed; }
  int itemClosed = 0;
};

// Lets a test name a sharing host other than the tab's owner, which is how the window's share for
// a terminal is told from the user's own.
class TestScreen : public KQViewVNCCtrl {
 public:
  uint64_t getVNCHostUserID() const override { return host; }
  void onItemClosed() override { ++itemClosed; }
  uint64_t host = 0;
  int itemClosed = 0;
};

class TestMedia : public KQViewMediaShareCtrl {
 public:
  void onItemClosed() override { ++itemClosed; }
  int itemClosed = 0;
};

// A vote tab that is not an editor. It sets its item type itself in initData, and its close is
// reported to the room.
class TestBallot : public KQViewMeetingDataItemCtrl {
 public:
  void initData() override { itemType = kItemTypeVote; }
  void onItemClosed() override { ++itemClosed; }
  int itemClosed = 0;
};

// Adds nothing; it only makes the editor controller available to AddTab, because closing an editor
// is treated differently from closing a ballot.
class TestEditor : public KQEditVoteContentVC {};

// The lines of the trace the close chain makes: rights, shares, votes, whiteboards.
Lines Chain(const Lines& calls) {
  // Filters without reordering, since the tests compare the exact order across room, controller
  // and votes. The prefixes exclude one another, so a call is copied at most once.
  Lines out;
  for (const auto& call : calls)
    for (const char* prefix : {"Room.QueryOperateRights", "Room.UserVNCState", "Room.UserMediaShare", "Room.CloseVote", "WB.",
                               "Votes."})
      if (call.rfind(prefix, 0) == 0) out.push_back(call);
  return out;
}

// Turns a list into one text so that a mismatch is shown line by line. An empty list gives an
// empty text.
std::string Join(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Drives the close chain in the real window. A test enters with sharing allowed or not, adds tabs,
// closes them, plays the server's reply through Answer and compares Trace with the expected lines.
// Without sharing there is no release to wait for, so several tests enter that way to have a close
// finish at once.
class DataArea : public testsupport::MeetingWindowTest {
 protected:
  // The data area maker is set before Enter builds the window, and Install fills wb through the
  // pointer it gets.
  void SetUp() override {
    MeetingWindowTest::SetUp();
    MeetingServices::setDataAreaMaker([] { return KQViewMeetingDataAreaCtrl::make(); });
    testsupport::FakeWhiteBoardController::Install(
        [this](const std::string& line) {
          // There is no room before Enter or after Leave, while the callback stays installed for
          // the whole test.
          if (room) room->trace().Add(line);
        },
        &wb);
  }

  // Leaves before the fake controller is uninstalled. After a test that left by itself this is a
  // second Leave, which finds no room.
  void TearDown() override {
    Leave();
    testsupport::FakeWhiteBoardController::Uninstall();
    MeetingWindowTest::TearDown();
  }

  void Leave() {
    CloseWindow();
    room.reset();
  }

  // The local user may share (whiteboards and desktops) when `enable`.
  void Enter(bool enable, uint8_t localDataState = 0) {
    // The base names are there in both cases; the three Create permissions are what turns sharing
    // on. The check on the share helper further down makes sure that the real permission code sees
    // it the same way.
    std::set<std::string> names = {"Whiteboard", "Appshare", "Mediashare"};
    if (enable) names.insert({"CreateWhiteboard", "CreateAppshare", "CreateMediashare"});
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, localDataState, 1, {}},
                                         {kGuest, "guest", "attendee", 2, 0, 1, {}},
                                         {kTerminal, "terminal", "attendee", 1, 0, 16, {}}},
        testsupport::ScriptedRoles{{"attendee", names}});
    // The room must exist before the window starts the meeting, and the drained loop completes the
    // start before the area is fetched.
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    window = KQWndMainFrameCtrl::instance();
    area = std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(window->viewCtrl_MeetingDataArea);
    ASSERT_TRUE(area);
    // Puts the vote manager's step into the room's trace, so its place before Room.CloseVote can
    // be checked.
    area->closeVote = [this](const ItemRef&, uint64_t voteId) { room->trace().Add("Votes.closeVote(" + std::to_string(voteId) + ")"); };
    ASSERT_EQ(RolePermissionManager::shared().shareHelper()->enable(), enable);
    // Entering leaves calls and log lines of its own; both records start empty for the test.
    room->ClearCalls();
    services.log.clear();
  }

  // A tab of the kind owned by `owner`; content ids from 70 up.
  std::shared_ptr<KQTabBarItemButton> AddTab(int32_t itemType, uint32_t owner, ItemRef* made = nullptr,
                                             bool editor = false, uint64_t host = 0) {
    // The controller is made by kind, then added with the data type and user data that belong to
    // that kind.
    ItemRef ctrl;
    int32_t dataType = kDataTypeWhiteBoard;
    // The number grows with every tab already present, shares included: the first tab gets 70, and
    // a board added after two shares gets 72.
    uint64_t userData = 70 + area->dic_MeetingDataCtrls().size();
    switch (itemType) {
      case kItemTypeWhiteBoard: {
        auto board = KQViewMeetingDataItemCtrl::initWithNibName<TestBoard>("KQViewWhiteBoard", nullptr);
        // The release of a board's right must carry this index from the board itself.
        board->rightsIndex = kBoardRightsIndex;
        ctrl = board;
        break;
      }
      case kItemTypeDesktopShare: {
        auto screen = KQViewMeetingDataItemCtrl::initWithNibName<TestScreen>("KQViewVNC", nullptr);
        screen->itemType = kItemTypeDesktopShare;
        // Without an explicit host the owner is the host, which makes it an ordinary share.
        screen->host = host ? host : owner;
        ctrl = screen;
        dataType = kDataTypeDesktopShare;
        // A share's tab carries the sharer's user id as user data, not a number from the 70s.
        userData = owner;
        break;
      }
      case kItemTypeMediaShare: {
        auto media = KQViewMeetingDataItemCtrl::initWithNibName<TestMedia>("KQViewMediaShare", nullptr);
        media->int_ShareUserID = owner;
        ctrl = media;
        dataType = kDataTypeMediaShare;
        userData = owner;
        break;
      }
      default:
        // Both kinds of vote tab have the same data type; only the controller's class tells an
        // editor from a ballot.
        ctrl = editor ? ItemRef(KQViewMeetingDataItemCtrl::initWithNibName<TestEditor>("KQEditVoteContent", nullptr))
                      : ItemRef(KQViewMeetingDataItemCtrl::initWithNibName<TestBallot>("KQVoteContent", nullptr));
        dataType = kDataTypeVote;
        break;
    }
    ctrl->userID = owner;
    // Boards and votes hold their content id, and it is set before the tab is made.
    if (itemType == kItemTypeWhiteBoard || itemType == kItemTypeVote) ctrl->int_UserData = userData;
    auto tab = area->addMeetingDataItem(ctrl, "tab", dataType, userData, static_cast<int32_t>(owner));
    // A share's controller holds the id of its own tab instead, which is known only once the tab
    // exists.
    if (tab && (itemType == kItemTypeDesktopShare || itemType == kItemTypeMediaShare))
      ctrl->int_UserData = static_cast<uint64_t>(tab->itemID());
    if (made) *made = ctrl;
    return tab;
  }

  // The server's answer to a release of the right for the user.
  void Answer(int64_t result, int32_t right, uint32_t user, int32_t index) {
    // Builds the reply to a release and hands it to the window as the room would. Result 0 means
    // granted, and any index or right must match the request made earlier. The loop is drained, so
    // the teardown it starts is complete on return.
    auto reply = std::make_shared<OperateRightsDataObj>();
    reply->operate = RolePermissionManager::kRelease;
    reply->rights = right;
    reply->user = static_cast<int32_t>(user);
    reply->rights_index = index;
    window->OnOperateRights(result, reply);
    platform::ProcessMainLoop().RunUntilIdle();
  }

  // Looks in the tab bar itself, not among the area's controllers, so the tests can check that
  // both drop a tab. It takes an id because the tab may be gone already.
  bool InStrip(int64_t itemId) {
    for (const auto& item : area->tabBar()->buttonArrayBar()->array_Items())
      if (item->itemID() == itemId) return true;
    return false;
  }

  Lines Trace() { return Chain(room->Calls()); }

  testsupport::FakeMeetingServices services;
  std::vector<std::string> log;
  // Keeps a pointer to log, which therefore stands before it.
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::shared_ptr<testsupport::FakeWhiteBoardController> wb;
  std::shared_ptr<KQWndMainFrameCtrl> window;
  std::shared_ptr<KQViewMeetingDataAreaCtrl> area;
};

// Outside the results 0 and 1 that the matrix sends, so it can mean that the server stays silent.
constexpr int kNoAnswer = -1;

// The teardown's lines of a tab of the kind (content id 70) owned by the user.
Lines Teardown(int32_t kind, uint32_t owner, bool leaving) {
  const std::string user = std::to_string(owner);
  switch (kind) {
    // Leaving the meeting only closes the board locally; any other close goes through closeWB.
    case kItemTypeWhiteBoard: return {leaving ? "WB.onlyCloseWB(70)" : "WB.closeWB(70)"};
    // The room adaptor gives the share's right back with the end of the share.
    case kItemTypeDesktopShare: return {"Room.QueryOperateRights(0,4," + user + ",0)", "Room.UserVNCState(" + user + ",0)"};
    case kItemTypeMediaShare: return {"Room.QueryOperateRights(0,5," + user + ",0)", "Room.UserMediaShare(" + user + ",0,0,0)"};
    // The room is told the local user's id, 4001, also when the vote belongs to the guest.
    default: return {"Votes.closeVote(70)", "Room.CloseVote(4001,70)"};
  }
}

// Runs every mix of two owners, four kinds, sharing on or off, leaving or not, and three answers,
// 96 rounds in all, and works out the expected trace from the conditions below.
TEST_F(DataArea, TheCloseChainOfEveryKindAsksReleasesAndTearsDownInOrder) {
  struct Right {
    int32_t right, index;
  };
  // Indexed by the item type's value: whiteboards use right 6, desktops 4 and media shares 5. The
  // vote entry is a filler, because closing a vote asks for no release.
  const Right rights[] = {{6, kBoardRightsIndex}, {4, 0}, {5, 0}, {0, 0}};
  for (uint32_t owner : {kLocal, kGuest})
    for (int32_t kind : {kItemTypeWhiteBoard, kItemTypeDesktopShare, kItemTypeMediaShare, kItemTypeVote})
      for (bool enable : {true, false})
        for (bool leaving : {false, true})
          for (int answer : {0, 1, kNoAnswer}) {
            SCOPED_TRACE("owner " + std::to_string(owner) + " kind " + std::to_string(kind) + " enable " +
                         std::to_string(enable) + " leaving " + std::to_string(leaving) + " answer " + std::to_string(answer));
            Enter(enable);
            ItemRef ctrl;
            auto tab = AddTab(kind, owner, &ctrl);
            ASSERT_TRUE(tab);
            // Id and view are taken now, since after the teardown the area no longer finds the
            // controller. Holding the view also keeps it alive for the superview check at the end.
            const int64_t id = tab->itemID();
            auto content = ctrl->view();
            if (leaving) {
              // Leaving closes without a question and without waiting for the answers.
              area->autoCloseAllSelfShareItem(true);
            } else {
              area->onTabBarItemWillClosed(tab);
              platform::ProcessMainLoop().RunUntilIdle();
              // A guest's tab raises the sheet; its second button is OK, and only that click lets
              // the chain go on.
              if (owner != kLocal) {
                auto alert = area->closeOtherShareAlert();
                ASSERT_TRUE(alert && alert->isSheetRunning()) << "another user's tab is closed only when confirmed";
                EXPECT_EQ(alert->informativeText(), KQCommonString::getCommonStringByKey("MeetingInsideCloseOtherSharedTip")->utf8());
                alert->buttons()[1]->performClick();
                platform::ProcessMainLoop().RunUntilIdle();
              }
            }
            const bool closes = !(leaving && owner != kLocal);  // leaving closes one's own tabs only
            // A release is requested only for a tab that is being closed, is not a vote, and only
            // while sharing is allowed.
            const bool asks = closes && kind != kItemTypeVote && enable;
            const Right& r = rights[kind];
            if (asks && answer != kNoAnswer) Answer(answer, r.right, owner, r.index);

            // The local user's desktop share closed with answer 0 gives three lines: the chain's
            // release (0,4,4001,0), the same release again with the end of the share, then
            // Room.UserVNCState(4001,0). With answer 1 only the first appears and the tab stays.
            Lines expected;
            if (asks)
              expected.push_back("Room.QueryOperateRights(0," + std::to_string(r.right) + "," + std::to_string(owner) + "," +
                                 std::to_string(r.index) + ")");
            // Without a release the teardown follows directly. With one it needs answer 0, except
            // on leaving, where it comes whatever the server says.
            const bool tornDown = closes && (!asks || leaving || answer == 0);
            if (tornDown)
              for (const auto& line : Teardown(kind, owner, leaving)) expected.push_back(line);
            EXPECT_EQ(Join(Trace()), Join(expected));
            // Strip and controllers must agree: a tab is in both or in neither.
            EXPECT_EQ(InStrip(id), !tornDown);
            EXPECT_EQ(area->itemCtrl(id) != nullptr, !tornDown);
            EXPECT_EQ(content->superview() != nullptr, !tornDown || leaving) << "leaving leaves the views in place";
            Leave();
          }
}

// One's own three kinds are open together with a guest's board. The ends must be sent once
// although the answers to the releases still arrive afterwards.
TEST_F(DataArea, LeavingWithOwnSharesSendsEachEndOnceAndLeavesViewsAndTheMarkToolAlone) {
  Enter(true);
  ItemRef screen, media, board;
  auto screenTab = AddTab(kItemTypeDesktopShare, kLocal, &screen);
  auto mediaTab = AddTab(kItemTypeMediaShare, kLocal, &media);
  auto boardTab = AddTab(kItemTypeWhiteBoard, kLocal, &board);
  auto guests = AddTab(kItemTypeWhiteBoard, kGuest);
  ASSERT_TRUE(screenTab && mediaTab && boardTab && guests);
  // In the order the tabs were added. The board is the third tab and so has id 72.
  const Lines ends = {"Room.UserVNCState(4001,0)", "Room.UserMediaShare(4001,0,0,0)", "WB.onlyCloseWB(72)"};
  const Lines releases = {"Room.QueryOperateRights(0,4,4001,0)", "Room.QueryOperateRights(0,5,4001,0)",
                          "Room.QueryOperateRights(0,6,4001,3)"};
  area->autoCloseAllSelfShareItem(true);
  EXPECT_FALSE(InStrip(screenTab->itemID()) || InStrip(mediaTab->itemID()) || InStrip(boardTab->itemID()))
      << "all three leave the strip at once";
  EXPECT_TRUE(InStrip(guests->itemID()));
  // Every release answered with success: the ends are not sent again.
  Answer(0, 4, kLocal, 0);
  // Answers arriving after the teardown find no tab, and must not start a second one.
  Answer(0, 5, kLocal, 0);
  Answer(0, 6, kLocal, kBoardRightsIndex);
  Lines endsSent, releasesSent;
  // Splits the trace in two: ends are compared with their exact number, releases are not.
  for (const auto& line : Trace()) (line.rfind("Room.QueryOperateRights", 0) == 0 ? releasesSent : endsSent).push_back(line);
  EXPECT_EQ(Join(endsSent), Join(ends)) << "each end once";
  // A share's release shows up twice, from the chain and from the end of the share, so the
  // releases are compared as a sorted set.
  std::sort(releasesSent.begin(), releasesSent.end());
  releasesSent.erase(std::unique(releasesSent.begin(), releasesSent.end()), releasesSent.end());
  EXPECT_EQ(Join(releasesSent), Join(releases));
  for (const auto& ctrl : {screen, media, board}) EXPECT_TRUE(ctrl->view()->superview()) << "views stay in place";
  // The controllers get no closed notice when the meeting is left.
  EXPECT_EQ(std::static_pointer_cast<TestScreen>(screen)->itemClosed + std::static_pointer_cast<TestMedia>(media)->itemClosed +
                std::static_pointer_cast<TestBoard>(board)->itemClosed,
            0);
  EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "MarkTool.closeWindow()"), 0) << "the mark tool stays";
}

// The tab belongs to the local user, but the desktop is the terminal's. The release is asked for
// 4001, and the end then goes out for the host 4003.
TEST_F(DataArea, ADesktopShareOfAHostedTerminalStopsItsVirtualHost) {
  Enter(true);
  // Host 4003 differs from the owner, which makes this a virtual share.
  auto tab = AddTab(kItemTypeDesktopShare, kLocal, nullptr, false, kTerminal);
  area->onTabBarItemWillClosed(tab);
  Answer(0, 4, kLocal, 0);
  EXPECT_EQ(Join(Trace()), Join({"Room.QueryOperateRights(0,4,4001,0)", "Room.QueryOperateRights(0,4,4003,0)",
                                 "Room.UserVNCState(4003,0)"}));
  EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "MainMenu.updateDesktopShareMenuItem(0)"), 0)
      << "a virtual stop leaves the local user's own share menu alone";
  // The local user's own share: a real stop.
  auto own = AddTab(kItemTypeDesktopShare, kLocal);
  // Drops what adding the second share may have logged, so the one menu update counted below comes
  // from its close.
  services.log.clear();
  area->onTabBarItemWillClosed(own);
  Answer(0, 4, kLocal, 0);
  EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "MainMenu.updateDesktopShareMenuItem(0)"), 1);
}

// A ballot's close also sends Room.CloseVote(4001,70); for an editor just the vote manager's own
// step remains.
TEST_F(DataArea, AVoteEditorsCloseTellsTheServerNothing) {
  Enter(true);
  auto tab = AddTab(kItemTypeVote, kLocal, nullptr, true);
  area->onTabBarItemWillClosed(tab);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(Join(Trace()), Join({"Votes.closeVote(70)"}));
  EXPECT_FALSE(InStrip(tab->itemID()));
}

// Takes the same sheet through Cancel, an answer that is neither button, and OK, each time with
// the question as the only thing that may start a close.
TEST_F(DataArea, TheConfirmationDecidesOnceAndLogsAnUnknownAnswer) {
  Lines logged;
  // The callback refers to a local list, so it is taken off at the end of the test before the list
  // goes away.
  SetUiLogCallback([&logged](const std::string& line) { logged.push_back(line); });
  Enter(true);
  auto tab = AddTab(kItemTypeWhiteBoard, kGuest);
  area->onTabBarItemWillClosed(tab);
  platform::ProcessMainLoop().RunUntilIdle();
  auto alert = area->closeOtherShareAlert();
  ASSERT_TRUE(alert && alert->isSheetRunning());
  ASSERT_EQ(alert->buttons().size(), 2u);
  EXPECT_EQ(alert->buttons()[0]->title(), "Cancel");
  EXPECT_EQ(alert->buttons()[1]->title(), "OK");
  // A second close while it is up is dropped: one answer, one release.
  area->onTabBarItemWillClosed(tab);
  platform::ProcessMainLoop().RunUntilIdle();
  // Cancel answers the first request. Had the second one been queued, its sheet would now be up.
  alert->buttons()[0]->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(Trace().empty()) << "Cancel does nothing";
  EXPECT_FALSE(alert->isSheetRunning()) << "the dropped request raised no second sheet";
  EXPECT_TRUE(InStrip(tab->itemID()));

  area->onTabBarItemWillClosed(tab);
  platform::ProcessMainLoop().RunUntilIdle();
  // Ends the sheet with a code that belongs to neither button. Nothing may be closed, and the
  // code, -1000, must turn up in the log.
  alert->endSheet(NSAlert::kModalResponseStop);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(Trace().empty());
  EXPECT_NE(std::find(logged.begin(), logged.end(), "All Other return code -1000"), logged.end());

  area->onTabBarItemWillClosed(tab);
  platform::ProcessMainLoop().RunUntilIdle();
  // Another request while the sheet is up, this time before OK: a single release must follow.
  area->onTabBarItemWillClosed(tab);
  platform::ProcessMainLoop().RunUntilIdle();
  alert->buttons()[1]->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(Join(Trace()), Join({"Room.QueryOperateRights(0,6,4002,3)"})) << "one release for two requests";
  // The window is closed later, in TearDown, and must not log into the list that is gone by then.
  SetUiLogCallback(nullptr);
}

// The sharer ended the share while the question was up: the answer finds the tab gone
// and ends nothing, neither the right nor a share the sharer may have started since.
TEST_F(DataArea, AConfirmationAnsweredAfterTheTabLeftClosesNothing) {
  Enter(true);
  auto tab = AddTab(kItemTypeMediaShare, kGuest);
  ASSERT_TRUE(tab);
  area->onTabBarItemWillClosed(tab);
  platform::ProcessMainLoop().RunUntilIdle();
  auto alert = area->closeOtherShareAlert();
  ASSERT_TRUE(alert && alert->isSheetRunning());
  // The room reports the end of the guest's share, which removes the tab while the sheet stays
  // open.
  area->OnUserMediaShare(kGuest, 0, 0, 0);
  ASSERT_FALSE(InStrip(tab->itemID()));
  // From here on the trace holds only what the late OK causes, and that must be nothing.
  room->ClearCalls();
  alert->buttons()[1]->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(Join(Trace()), "");
}

// Vote and whiteboard ids are counted apart: the controller's report of a closed board
// takes that board's tab only, not a vote's (or a share's) tab with the same number.
TEST_F(DataArea, AClosedBoardsReportLeavesATabOfAnotherKindWithTheSameId) {
  // With sharing off the close runs through without waiting for an answer.
  Enter(false);
  ItemRef ballot;
  auto vote = AddTab(kItemTypeVote, kLocal, &ballot);  // vote 70
  // Built by hand, because AddTab would number the second tab 71 and the test needs the vote's 70
  // again.
  auto board = KQViewMeetingDataItemCtrl::initWithNibName<TestBoard>("KQViewWhiteBoard", nullptr);
  board->userID = kLocal;
  board->int_UserData = 70;
  auto boardTab = area->addMeetingDataItem(board, "board", kDataTypeWhiteBoard, 70, static_cast<int32_t>(kLocal));
  ASSERT_TRUE(vote && boardTab);
  // Registers the board with the fake controller as well, so that closing it brings the
  // controller's report with id 70 back to the area.
  wb->AddBoard(board, 70, "board", 0, kLocal);
  platform::ProcessMainLoop().RunUntilIdle();
  area->onTabBarItemWillClosed(boardTab);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_FALSE(InStrip(boardTab->itemID()));
  EXPECT_TRUE(InStrip(vote->itemID())) << "the vote's tab stays with its controller";
  // Not just the tab: the ballot's controller must still be registered under it.
  EXPECT_EQ(area->itemCtrl(vote->itemID()), ballot);
}

// The same call, autoCloseAllSelfShareItem(false), is made with sharing still on and with sharing
// off. The first waits for the release to be answered, the second tears down directly.
TEST_F(DataArea, LosingTheRightToShareClosesOwnTabsUnaskedAfterTheirAnswersOrAtOnce) {
  Enter(true);
  auto board = AddTab(kItemTypeWhiteBoard, kLocal);
  auto guests = AddTab(kItemTypeWhiteBoard, kGuest);
  area->autoCloseAllSelfShareItem(false);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_FALSE(area->closeOtherShareAlert()) << "no question";
  EXPECT_EQ(Join(Trace()), Join({"Room.QueryOperateRights(0,6,4001,3)"}));
  EXPECT_TRUE(InStrip(board->itemID())) << "still enabled: the tab waits for its answer";
  Answer(0, 6, kLocal, kBoardRightsIndex);
  EXPECT_FALSE(InStrip(board->itemID()));
  EXPECT_TRUE(InStrip(guests->itemID()));
  Leave();

  // A new window, so the first board has id 70 again.
  Enter(false);
  board = AddTab(kItemTypeWhiteBoard, kLocal);
  area->autoCloseAllSelfShareItem(false);
  // Checked without running the loop: the close has to happen inside the call.
  EXPECT_EQ(Join(Trace()), Join({"WB.closeWB(70)"})) << "sharing disabled: at once, no release";
  EXPECT_FALSE(InStrip(board->itemID()));
}

// Closes two tabs of the local user one after the other. The layout right, number 1, may be
// released only with the second, and not at all with data state 2.
TEST_F(DataArea, ClosingOnesOwnLastTabReleasesTheLayoutRightUnlessHoldingTheDataRight) {
  for (uint8_t dataState : {uint8_t{0}, uint8_t{2}}) {
    SCOPED_TRACE(int(dataState));
    Enter(true, dataState);
    // The permission manager is a shared object, so the flag is set in every round after entering.
    RolePermissionManager::shared().isCanAutoLayout = true;
    auto first = AddTab(kItemTypeWhiteBoard, kLocal);
    auto second = AddTab(kItemTypeDesktopShare, kLocal);
    area->onTabBarItemWillClosed(first);
    Answer(0, 6, kLocal, kBoardRightsIndex);
    EXPECT_EQ(Join(Trace()), Join({"Room.QueryOperateRights(0,6,4001,3)", "WB.closeWB(70)"})) << "another own tab is left";
    // Separates the two closes, so the second trace holds the last tab's lines alone.
    room->ClearCalls();
    area->onTabBarItemWillClosed(second);
    Answer(0, 4, kLocal, 0);
    // The first release is the chain's and the second comes with the end of the share; neither is
    // the layout right.
    Lines expected = {"Room.QueryOperateRights(0,4,4001,0)", "Room.QueryOperateRights(0,4,4001,0)", "Room.UserVNCState(4001,0)"};
    // The layout right goes last, after the share has ended, and is kept by a user who holds the
    // data right.
    if (dataState != 2) expected.push_back("Room.QueryOperateRights(0,1,4001,0)");
    EXPECT_EQ(Join(Trace()), Join(expected));
    Leave();
  }
}

// Sharing is off, so each close is complete when the call returns and the counts can be read
// directly.
TEST_F(DataArea, TheMarkToolClosesAfterTheLastWhiteboardAndTheEmptyViewFollowsTheCount) {
  Enter(false);
  EXPECT_FALSE(area->emptyView->isHidden());
  auto first = AddTab(kItemTypeWhiteBoard, kLocal);
  EXPECT_TRUE(area->emptyView->isHidden()) << "hidden with the first tab";
  auto second = AddTab(kItemTypeWhiteBoard, kLocal);
  area->onTabBarItemWillClosed(first);
  EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "MarkTool.closeWindow()"), 0) << "another whiteboard is open";
  EXPECT_TRUE(area->emptyView->isHidden());
  area->onTabBarItemWillClosed(second);
  // Closing the last board closes the mark tool exactly once.
  EXPECT_EQ(std::count(services.log.begin(), services.log.end(), "MarkTool.closeWindow()"), 1);
  EXPECT_FALSE(area->emptyView->isHidden()) << "shown at count 0";
}

// With data state 2, selecting a board's tab updates the window's item id, swaps the visible view
// and activates the board at the controller once.
TEST_F(DataArea, ASelectionReportsTwiceShowsOnlyTheNewTabAndActivatesAWhiteboardWithTheDataRight) {
  Enter(true, 2);
  ItemRef boardCtrl, screenCtrl;
  auto board = AddTab(kItemTypeWhiteBoard, kLocal, &boardCtrl);
  auto screen = AddTab(kItemTypeDesktopShare, kGuest, &screenCtrl);
  // The screen is selected first, so that choosing the board is a real change and has a view to
  // hide.
  area->tabBar()->selectItem(screen->itemID());
  room->ClearCalls();
  area->tabBar()->selectItem(board->itemID());
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(window->itemId, board->itemID());
  EXPECT_FALSE(boardCtrl->view()->isHidden());
  EXPECT_TRUE(screenCtrl->view()->isHidden());
  EXPECT_EQ(Join(Trace()), Join({"WB.activeWB(70)"}));
}

// Two of the three boards are converting a file. Losing the data right must cancel and close these
// two and leave the plain one alone.
TEST_F(DataArea, LosingTheDataRightClosesEveryConvertingWhiteboardByItsTab) {
  Enter(true);
  ItemRef a, b, c;
  auto first = AddTab(kItemTypeWhiteBoard, kLocal, &a);
  auto plain = AddTab(kItemTypeWhiteBoard, kLocal, &b);
  auto third = AddTab(kItemTypeWhiteBoard, kLocal, &c);
  // Only the first and the third board; the one between them shows that the search does not stop
  // at or take a board that is not converting.
  for (const auto& ctrl : {a, c}) std::static_pointer_cast<TestBoard>(ctrl)->fileConverting = true;
  // A conversion's first file id is its tab's user data; a retried upload gave the first
  // board a new one, and its tab is still found.
  a->fileID = 70;
  c->fileID = 72;
  // Now the file id and the tab's number differ: the cancel must use 601, the close 70.
  a->fileID = 601;
  area->OnUserDataState(kLocal, 0);
  // Each conversion is cancelled before its board is closed. No release is requested, although
  // sharing is allowed.
  EXPECT_EQ(Join(Trace()), Join({"WB.cancelFileConvert(601)", "WB.closeWB(70)", "WB.cancelFileConvert(72)", "WB.closeWB(72)"}));
  EXPECT_FALSE(InStrip(first->itemID()));
  EXPECT_TRUE(InStrip(plain->itemID()));
  EXPECT_FALSE(InStrip(third->itemID()));
  EXPECT_FALSE(a->view()->superview());
}

// The window hears the room take the sharer role away (own tabs close after their release
// answers, sharing still allowed) or withdraw the share right (own tabs close at once).
TEST_F(DataArea, TheRoomTakingTheSharerRoleOrTheShareRightClosesTheOwnTabs) {
  for (bool rightWithdrawn : {false, true}) {
    SCOPED_TRACE(rightWithdrawn ? "share right withdrawn" : "sharer role lost");
    Enter(true);
    auto board = AddTab(kItemTypeWhiteBoard, kLocal);
    auto screen = AddTab(kItemTypeDesktopShare, kLocal);
    auto other = AddTab(kItemTypeDesktopShare, kGuest);
    if (rightWithdrawn) {
      // The permission is changed in the engine first and the window is told afterwards, so the
      // window finds the new value when it looks.
      auto& engine = *static_cast<RolePermissionEngine*>(room->container().m_pRolePermissionEngine);
      for (const char* name : {"CreateWhiteboard", "CreateAppshare", "CreateMediashare"}) {
        engine.UpdateRolePermissionByName("attendee", name, false);
        window->OnRolePermissionNotify(NSMutableString::make("attendee"), NSMutableString::make(name), false);
      }
      platform::ProcessMainLoop().RunUntilIdle();
      ASSERT_FALSE(RolePermissionManager::shared().shareHelper()->enable());
      // Only the release that comes with the end of the desktop share appears; the board closes
      // without one.
      EXPECT_EQ(Join(Trace()), Join({"WB.closeWB(70)", "Room.QueryOperateRights(0,4,4001,0)", "Room.UserVNCState(4001,0)"}))
          << "no release asked first";
    } else {
      // Only the sharer state drops to 0. The Create permissions stay, so the releases are asked
      // for and both tabs wait.
      window->OnUserSharerState(static_cast<int32_t>(kLocal), 0);
      platform::ProcessMainLoop().RunUntilIdle();
      ASSERT_TRUE(RolePermissionManager::shared().shareHelper()->enable());
      EXPECT_EQ(Join(Trace()), Join({"Room.QueryOperateRights(0,6,4001,3)", "Room.QueryOperateRights(0,4,4001,0)"}));
      EXPECT_TRUE(InStrip(board->itemID()) && InStrip(screen->itemID())) << "before the answers";
      // Leaves out the two requests already checked, so what follows is the effect of the answers.
      room->ClearCalls();
      Answer(0, 6, kLocal, kBoardRightsIndex);
      Answer(0, 4, kLocal, 0);
      EXPECT_EQ(Join(Trace()), Join({"WB.closeWB(70)", "Room.QueryOperateRights(0,4,4001,0)", "Room.UserVNCState(4001,0)"}));
    }
    EXPECT_FALSE(InStrip(board->itemID()));
    EXPECT_FALSE(InStrip(screen->itemID()));
    EXPECT_TRUE(InStrip(other->itemID())) << "another user's tab stays";
    // The alert may not exist at all, so both having none and having one that is down count as no
    // question.
    auto alert = area->closeOtherShareAlert();
    EXPECT_FALSE(alert && alert->isSheetRunning()) << "nobody is asked about another user's tab";
    Leave();
  }
}

// Builds a window state. The blocks keep their order, because with the new protocol the tab area's
// user data is an index into them; full lists the areas shown full screen.
std::shared_ptr<RoomWndStateObj> State(int32_t mode, int32_t tabUserData, const std::vector<std::pair<int32_t, uint64_t>>& blocks,
                                       const std::vector<int>& full = {}) {
  auto state = std::make_shared<RoomWndStateObj>();
  state->layoutMode = mode;
  state->tabArea->userData = tabUserData;
  for (const auto& [type, id] : blocks) {
    auto block = std::make_shared<DataBlockObj>();
    block->dataType = type;
    block->dataID = id;
    state->tabArea->dataBlockList->addObject(block);
  }
  for (int area : full) state->fullArea->idSet->addObject(NSNumber::numberWithInteger(area));
  return state;
}

// With the new protocol the user data picks a block and the block names the tab; with the old one
// the user data is itself the data type. The test goes through both, then the fallbacks, then
// hiding.
TEST_F(DataArea, WindowStatesSelectTabsSetTheActiveTypeAndHideThePane) {
  Enter(true);
  auto board1 = AddTab(kItemTypeWhiteBoard, kLocal);   // 70
  auto board2 = AddTab(kItemTypeWhiteBoard, kLocal);   // 71
  auto screen = AddTab(kItemTypeDesktopShare, kGuest);
  auto media = AddTab(kItemTypeMediaShare, kGuest);
  auto vote = AddTab(kItemTypeVote, kLocal);           // 74
  // Captures the fixture, not the present area, so it also reads the new area after the Leave and
  // Enter further down.
  auto selected = [this] { return area->tabBar()->getSelectedItemID(); };
  // One block per index. User data 1 picks {5, 74}, so the vote's tab is selected and the active
  // type becomes 5. Types 3 and 6 have no tab here and change just the active type.
  const std::vector<std::pair<int32_t, uint64_t>> blocks = {{1, 71}, {5, 74}, {2, kGuest}, {4, kGuest}, {3, 0}, {6, 9}};
  struct Row {
    const char* what;
    bool newProtocol;
    int32_t userData;
    int64_t selects;  // tab id, 0: the selection stays
    int32_t activeType;
  };
  // Index 6 equals the number of blocks and -1 lies below the first, so neither picks one:
  // selection and active type stay as they were.
  const Row rows[] = {
      {"new: whiteboard", true, 0, board2->itemID(), 1},
      {"new: vote", true, 1, vote->itemID(), 5},
      {"new: desktop", true, 2, screen->itemID(), 2},
      {"new: media", true, 3, media->itemID(), 4},
      {"new: type 3", true, 4, 0, 3},
      {"new: type 6", true, 5, 0, 6},
      {"new: index = count", true, 6, 0, -1},
      {"new: negative", true, -1, 0, -1},
      {"old: 2", false, 2, screen->itemID(), 2},
      {"old: 4", false, 4, media->itemID(), 4},
      {"old: 5", false, 5, vote->itemID(), 5},
      {"old: 1 none remembered", false, 1, board1->itemID(), 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    area->tabBar()->selectItem(board1->itemID());
    // A value no state sets, so a type left untouched can be recognised.
    area->activeDataType = -1;
    // Starts from a tab other than the expected one: normally the first board, but the desktop
    // share for the row that expects that board.
    area->tabBar()->selectItem(row.selects == board1->itemID() ? screen->itemID() : board1->itemID());
    const int64_t before = selected();
    area->setWndState(State(1, row.userData, row.newProtocol ? blocks : std::vector<std::pair<int32_t, uint64_t>>{}),
                      row.newProtocol);
    EXPECT_EQ(selected(), row.selects ? row.selects : before);
    EXPECT_EQ(area->activeDataType, row.activeType);
    EXPECT_FALSE(area->view()->isHidden());
  }
  // Old protocol, whiteboard: the remembered board present selects nothing; gone, the last tab.
  area->tabBar()->selectItem(screen->itemID());
  // Board 70 is among the tabs. The old protocol's type 1 then leaves the selection alone instead
  // of moving it to the board.
  area->int_LastSelectWBItemID = 70;
  area->setWndState(State(1, 1, {}), false);
  EXPECT_EQ(selected(), screen->itemID()) << "the remembered board is there";
  // No tab has number 99, so the fallback runs, and it keeps a selection that exists.
  area->int_LastSelectWBItemID = 99;
  area->setWndState(State(1, 1, {}), false);
  EXPECT_EQ(selected(), screen->itemID()) << "autoChangeItem keeps a selection";
  for (int32_t other : {0, 3}) {
    area->activeDataType = -1;
    area->setWndState(State(1, other, {}), false);
    EXPECT_EQ(area->activeDataType, other);
    EXPECT_EQ(selected(), screen->itemID()) << "autoChangeItem keeps a selection";
  }
  // Without a selection the fallback selects the last tab: the remembered board gone, 0, 3.
  struct Fallback {
    const char* what;
    int32_t type;
    uint64_t remembered;
  };
  for (const Fallback& row : {Fallback{"1, remembered board gone", 1, 99}, Fallback{"0", 0, 0}, Fallback{"3", 3, 0}}) {
    SCOPED_TRACE(row.what);
    // The window above already has a selection, so each fallback row needs a new one, where adding
    // tabs leaves none.
    Leave();
    Enter(true);
    AddTab(kItemTypeDesktopShare, kGuest);
    AddTab(kItemTypeWhiteBoard, kLocal);
    // The last tab is neither a board nor of the type asked for, so selecting it can only come
    // from the fallback.
    auto last = AddTab(kItemTypeMediaShare, kGuest);
    ASSERT_EQ(selected(), -1) << "adding selects nothing";
    area->int_LastSelectWBItemID = row.remembered;
    area->activeDataType = -1;
    area->setWndState(State(1, row.type, {}), false);
    EXPECT_EQ(selected(), last->itemID());
    EXPECT_EQ(area->activeDataType, row.type);
  }
  // Layout mode 3: hidden, nothing selected, the full-screen pair still switches.
  area->tabBar()->selectItem(screen->itemID());
  // Index 0 names board 71, but with layout 3 it must not be selected. The full-screen set is
  // still read: with area 1 in it the exit button replaces the enter button.
  area->setWndState(State(3, 0, blocks, {1}), true);
  EXPECT_TRUE(area->view()->isHidden());
  EXPECT_EQ(selected(), screen->itemID());
  EXPECT_TRUE(area->tabBar()->imgBtn_FullScreen->isHidden());
  EXPECT_FALSE(area->tabBar()->imgBtn_ExitFullScreen->isHidden());
  struct Full {
    std::vector<int> ids;
    bool hidden;
  };
  // The pane is hidden when the set holds 2 without 1; with 1 in it, or with an empty set, it is
  // shown.
  for (const Full& full : {Full{{2}, true}, Full{{1}, false}, Full{{1, 2}, false}, Full{{}, false}}) {
    SCOPED_TRACE(full.ids.size());
    area->setWndState(State(1, 0, {}, full.ids), true);
    EXPECT_EQ(area->view()->isHidden(), full.hidden);
    // The button depends only on whether the set is empty: {2} hides it as well, although the pane
    // itself is then hidden.
    EXPECT_EQ(area->tabBar()->imgBtn_FullScreen->isHidden(), !full.ids.empty());
  }
}

}  // namespace data_area_close_chain_test
