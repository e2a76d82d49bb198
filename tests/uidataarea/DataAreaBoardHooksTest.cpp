// The data area's whiteboard half inside the real meeting window over the scripted room:
// the activation's delays and conditions on the virtual clock, what adding a board does to
// the window and the real layout chooser, the openings and their errors, the boards'
// requests, the unsupported-picture alert and the forwarding to the boards' tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/NSPopUpButton.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/FakeWhiteBoardController.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/UiFakes.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/KQWndLayoutSetCtrl.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace data_area_board_hooks_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;
using Lines = std::vector<std::string>;

// The ids of the two scripted participants. The trace prints them as plain numbers, so an expected
// line such as WB.OnUserWBMarkState(4002,1) is about the guest and one ending in (4001,4) is about
// the local user.
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;

// Looks up a displayed text by its key. A key without an entry gives back the key itself, so a
// comparison fails with a readable name instead of dereferencing a null string.
std::string Text(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Stands in for a real board tab and records what the data area forwards to it. The overrides do
// not call the base class, so the recorded pages and counters are their whole effect.
class TestBoard : public KQViewWhiteBoardItemCtrl {
 public:
  void SetCurPage(int32_t page) override { pages.push_back(page); }
  void resetWBTopLeft() override { ++topLeftResets; }
  void languageChanged() override { ++languageChanges; }
  std::vector<int32_t> pages;
  int topLeftResets = 0, languageChanges = 0;
};

// Runs the real window, data area and layout chooser over a scripted room and a fake whiteboard
// controller. A test calls Enter, adds boards, drives the area and reads the trace or the
// selection; Leave ends a round so that another Enter can follow in the same test.
class BoardHooks : public testsupport::MeetingWindowTest {
 protected:
  // The makers are registered before any Enter, because the window gets its data area and its
  // layout chooser through them.
  void SetUp() override {
    MeetingWindowTest::SetUp();
    MeetingServices::setDataAreaMaker([] { return KQViewMeetingDataAreaCtrl::make(); });
    MeetingServices::setLayoutSetWindowMaker([] { return KQWndLayoutSetCtrl::make(); });
    // Install is handed the address of wb, and Enter requires wb to be filled once the room has
    // started. The controller's lines go into the room's own trace, so both sides are read in one
    // order.
    testsupport::FakeWhiteBoardController::Install(
        [this](const std::string& line) {
          // The callback is installed before the first room exists and outlives each one, so a
          // line that arrives between rounds is dropped.
          if (room) room->trace().Add(line);
        },
        &wb);
  }

  // Undoes SetUp backwards: window and room go first, while the fake controller is still
  // installed. Tests that loop have already left by now, so Leave has to bear being called twice
  // in a row.
  void TearDown() override {
    Leave();
    testsupport::FakeWhiteBoardController::Uninstall();
    MeetingWindowTest::TearDown();
  }

  // Closes the window while the room it runs over still exists, then drops the room.
  void Leave() {
    CloseWindow();
    room.reset();
  }

  // Starts a round with the given data state for the local user; the guest's is 0. The state
  // decides, for example, whether colour and scale requests go on and how long an activation waits
  // for a missing tab.
  void Enter(uint8_t localDataState) {
    std::set<std::string> names = {"Whiteboard", "CreateWhiteboard", "Appshare", "Mediashare"};
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, localDataState, 1, {}},
                                         {kGuest, "guest", "attendee", 2, 0, 1, {}}},
        testsupport::ScriptedRoles{{"attendee", names}});
    // The room object has to be there before these calls, since they bring up the window and start
    // the meeting on it. Draining the main loop afterwards finishes the queued start-up work
    // before the window and its area are fetched.
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    window = KQWndMainFrameCtrl::instance();
    // The cast gives null if the window holds something other than the data area made by the maker
    // in SetUp, and the check below then stops the set-up.
    area = std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(window->viewCtrl_MeetingDataArea);
    ASSERT_TRUE(area);
    ASSERT_TRUE(wb);
    // Forgets what entering the room sent, so that a test's expected lines start with its own
    // first action.
    room->ClearCalls();
  }

  // A board's tab made through the controller's add callback, as the controller makes it.
  std::shared_ptr<TestBoard> AddBoard(uint64_t wbId, uint64_t creator, int32_t docType = 1, const std::string& guid = "") {
    // Id, creator and GUID are set before the add callback, so the area already finds them on the
    // board while it makes the tab.
    auto board = KQViewMeetingDataItemCtrl::initWithNibName<TestBoard>("KQViewWhiteBoard", nullptr);
    board->int_UserData = wbId;
    board->userID = creator;
    board->fileGuid = guid;
    wb->addWBBlock(board, wbId, "board " + std::to_string(wbId), docType, creator);
    return board;
  }

  // The selected tab's item id, which is a different number from a board's id; it is -1 while no
  // tab is selected.
  int64_t Selected() { return area->tabBar()->getSelectedItemID(); }
  // The item id of the board's tab, or 0 for a board that got no tab, so comparing with 0 tells
  // whether adding made one.
  int64_t TabOf(const std::shared_ptr<TestBoard>& board) { return board->item() ? board->item()->itemID() : 0; }

  // Keeps the calls that begin with "WB." in their order. rfind with position 0 is a prefix test.
  // The languageChanged lines are left out, so the expected lists need not name them.
  Lines WBCalls() {
    Lines out;
    for (const auto& call : room->Calls())
      if (call.rfind("WB.", 0) == 0 && call.rfind("WB.languageChanged", 0) != 0) out.push_back(call);
    return out;
  }

  // Sends a board's request the way a board tab does, as a notification carrying the board id and
  // one value. With "nZoom", 85 and 150 the dictionary holds dwWBID 85 and nZoom 150. The callers
  // read the trace right after posting, so the handler is expected to act within the post.
  void Post(const char* name, const char* key, uint64_t wbId, long long value) {
    auto info = NSMutableDictionary::make();
    info->setObject(NSNumber::numberWithUnsignedLongLong(wbId), NSString::from("dwWBID"));
    info->setObject(NSNumber::numberWithInteger(value), NSString::from(key));
    NSNotificationCenter::defaultCenter().postNotification(name, info);
  }

  testsupport::FakeMeetingServices services;
  // Declared before homeWindow, which keeps a pointer to it and so must be destroyed first.
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  // Null outside a round, that is before Enter and after Leave; the controller's callback tests
  // for that.
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::shared_ptr<testsupport::FakeWhiteBoardController> wb;
  std::shared_ptr<KQWndMainFrameCtrl> window;
  std::shared_ptr<KQViewMeetingDataAreaCtrl> area;
};

// When the activated board's tab is selected: its existence, the local data state, the
// active data type and the layout decide the delay and whether it is selected at all.
TEST_F(BoardHooks, ActivationSelectsAfterItsDelayOnlyInTheLayoutsAndActiveTypesThatShowBoards) {
  // Negative, so it falls outside the "greater than 0" branch below and cannot be mistaken for the
  // row with delay 0.
  constexpr int kNever = -1;
  struct Row {
    const char* name;
    bool tabExists;
    uint8_t dataState;
    int32_t activeType, mode, split;
    int selectedAtMs;  // kNever: remembered, not selected
  };
  // An existing tab waits 200 ms whatever the data state. A missing one waits 500 ms with data
  // state 2 and otherwise only for the next main-loop turn. With active type 0, layout 2 shows
  // boards at split 3 but not at split 9; type 1 selects even at split 9; types 2, 4 and 5 do not
  // select.
  const Row rows[] = {
      {"tab exists", true, 0, 0, 1, 0, 200},
      {"tab exists, data state 2", true, 2, 0, 1, 0, 200},
      {"no tab yet, data state 2", false, 2, 0, 1, 0, 500},
      {"no tab yet, other data state", false, 0, 0, 1, 0, 0},
      {"type 0, layout 3", true, 0, 0, 3, 0, 200},
      {"type 0, layout 2 split 3", true, 0, 0, 2, 3, 200},
      {"type 0, layout 2 split 9", true, 0, 0, 2, 9, kNever},
      {"type 1, layout 2 split 9", true, 0, 1, 2, 9, 200},
      {"type 2", true, 0, 2, 1, 0, kNever},
      {"type 4", true, 0, 4, 1, 0, kNever},
      {"type 5", true, 0, 5, 1, 0, kNever},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Enter(row.dataState);
    // A second board holds the selection at first, so that both a change to board 91 and the
    // absence of one can be seen.
    auto other = AddBoard(90, kGuest);
    area->tabBar()->selectItem(TabOf(other));
    platform::ProcessMainLoop().RunUntilIdle();
    std::shared_ptr<TestBoard> board;
    // The tab has to be in place before the activation, because its presence at that moment picks
    // the delay.
    if (row.tabExists) board = AddBoard(91, kGuest);
    platform::ProcessMainLoop().RunUntilIdle();
    // Set only after the adds have run to the end, since adding a board can itself change the
    // window's layout.
    window->MainframeWndState->layoutMode = row.mode;
    window->MainframeWndState->splitArea->userData = row.split;
    area->activeDataType = row.activeType;
    const int64_t before = Selected();
    wb->activeWBBlock(91);
    // The id is remembered in the area and in the tab bar in every row, also in those where the
    // selection does not follow.
    EXPECT_EQ(area->int_LastSelectWBItemID, 91u) << "remembered at once";
    EXPECT_EQ(area->tabBar()->lastSelecteWBItemID, 91);
    // A tab that did not exist arrives before the selection runs.
    if (!board) board = AddBoard(91, kGuest);
    EXPECT_EQ(Selected(), before) << "nothing selected on adding or activating";
    if (row.selectedAtMs > 0) {
      // Stops one millisecond short of the delay: for 200 the clock goes 199 ms, nothing may have
      // changed, and the last millisecond brings the selection. A wrong delay in either direction
      // fails.
      NSRunLoop::advance(static_cast<uint64_t>(row.selectedAtMs - 1));
      platform::ProcessMainLoop().RunUntilIdle();
      EXPECT_EQ(Selected(), before) << "not before " << row.selectedAtMs << " ms";
      NSRunLoop::advance(1);
    }
    platform::ProcessMainLoop().RunUntilIdle();
    if (row.selectedAtMs == kNever) {
      // Goes well past the longest delay in the table, 500 ms, so a selection that is merely late
      // would show.
      NSRunLoop::advance(1000);
      platform::ProcessMainLoop().RunUntilIdle();
      EXPECT_EQ(Selected(), before);
    } else {
      EXPECT_EQ(Selected(), TabOf(board));
    }
    // A fresh window for each row, so no remembered board or pending timer carries over.
    Leave();
  }
}

// Changes the active type halfway through the 200 ms wait. In the first row type 2 would block a
// selection at activation, yet type 1 holds when the delay ends and the board is selected; the
// other rows go the opposite way.
TEST_F(BoardHooks, TheDelayedSelectionReadsTheActiveTypeAndLayoutWhenItRuns) {
  struct Row {
    int32_t atActivation, atRun;
    bool selected;
  };
  for (const Row& row : {Row{2, 1, true}, Row{1, 2, false}, Row{0, 5, false}}) {
    SCOPED_TRACE(std::to_string(row.atActivation) + " then " + std::to_string(row.atRun));
    Enter(0);
    auto other = AddBoard(90, kGuest);
    auto board = AddBoard(91, kGuest);
    // The other board is selected first, so a blocked selection is recognised by its tab staying
    // selected.
    area->tabBar()->selectItem(TabOf(other));
    platform::ProcessMainLoop().RunUntilIdle();
    // Layout 1 shows boards, which leaves the active type as the one thing that decides.
    window->MainframeWndState->layoutMode = 1;
    area->activeDataType = row.atActivation;
    wb->activeWBBlock(91);
    // Half the delay. The selection must still be pending when the type is changed below, and the
    // second 100 ms completes the 200.
    NSRunLoop::advance(100);
    platform::ProcessMainLoop().RunUntilIdle();
    area->activeDataType = row.atRun;
    NSRunLoop::advance(100);
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_EQ(Selected(), row.selected ? TabOf(board) : TabOf(other));
    Leave();
  }
}

// The same halfway change, made to the layout. Layout 2 with split 9 hides boards, so going from
// 2/9 to 1/9 or to 2/3 allows the selection, while going from 1/0 to 2/9 stops it.
TEST_F(BoardHooks, TheDelayedSelectionReadsTheLayoutWhenItRuns) {
  struct Row {
    int32_t modeAtActivation, splitAtActivation, modeAtRun, splitAtRun;
    bool selected;
  };
  for (const Row& row : {Row{2, 9, 1, 9, true}, Row{1, 0, 2, 9, false}, Row{2, 9, 2, 3, true}}) {
    SCOPED_TRACE(std::to_string(row.modeAtActivation) + "/" + std::to_string(row.splitAtActivation) + " then " +
                 std::to_string(row.modeAtRun) + "/" + std::to_string(row.splitAtRun));
    Enter(0);
    auto other = AddBoard(90, kGuest);
    auto board = AddBoard(91, kGuest);
    area->tabBar()->selectItem(TabOf(other));
    platform::ProcessMainLoop().RunUntilIdle();
    // Type 0 is the type for which the layout counts; with type 1 the board would be selected at
    // split 9 as well.
    area->activeDataType = 0;
    window->MainframeWndState->layoutMode = row.modeAtActivation;
    window->MainframeWndState->splitArea->userData = row.splitAtActivation;
    wb->activeWBBlock(91);
    NSRunLoop::advance(100);
    platform::ProcessMainLoop().RunUntilIdle();
    window->MainframeWndState->layoutMode = row.modeAtRun;
    window->MainframeWndState->splitArea->userData = row.splitAtRun;
    NSRunLoop::advance(100);
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_EQ(Selected(), row.selected ? TabOf(board) : TabOf(other));
    Leave();
  }
}

// Three adds take three paths: the local user's board brings the data area into view, a guest's
// board replays a stored window state, and a document of type 2 raises a warning but still gets
// its tab.
TEST_F(BoardHooks, AddingABoardShowsTheDataAreaOrReplaysThePendingStateAndWarnsOfAnUnsupportedDocument) {
  Enter(0);
  // The local user's board in a split layout: the real chooser sends the standard layout.
  window->MainframeWndState->layoutMode = 3;
  const int64_t none = Selected();
  auto own = AddBoard(80, kLocal);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(window->MainframeWndState->layoutMode, 1) << "the chooser's standard item was chosen";
  // The chooser is the real controller from the maker in SetUp. Its item_Changed is a weak
  // reference, so it is locked to compare it with the standard item.
  auto chooser = std::dynamic_pointer_cast<KQWndLayoutSetCtrl>(window->wndCtrl_LayoutSet);
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->item_Changed.lock(), chooser->item_Standard);
  // The new board is told the language once. Its view goes into the area's bottom view but stays
  // hidden, since adding does not select the tab.
  EXPECT_EQ(own->languageChanges, 1);
  EXPECT_TRUE(own->view()->isHidden());
  EXPECT_EQ(own->view()->superview(), area->view_BottomArea);
  EXPECT_EQ(Selected(), none) << "adding selects nothing";

  // Another's board replays a window state that came before the window was ready.
  auto pending = std::make_shared<RoomWndStateObj>();
  // Layout 2 with split 3 differs from the layout 1 left by the first add, so the replay is
  // visible as a change.
  pending->layoutMode = 2;
  pending->splitArea->userData = 3;
  window->preInitState = pending;
  AddBoard(81, kGuest);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(window->MainframeWndState->layoutMode, 2) << "the pending state was applied";
  // Cleared so that the next add does not apply the same state again.
  window->preInitState = nullptr;

  // A document of another type: the message in the window's panel, and its tab still.
  EXPECT_FALSE(window->wnd_SheetMsg->isVisible());
  const int64_t before = Selected();
  // Document type 2 instead of the usual 1. The message is checked without running the main loop,
  // so it has to appear during the add itself.
  auto ppt = AddBoard(82, kGuest, 2);
  EXPECT_TRUE(window->wnd_SheetMsg->isVisible());
  EXPECT_EQ(window->Lab_SheetMsg->stringValue(), Text("meetingDataArea_UnSupportWhiteBoard_PPT"));
  EXPECT_NE(TabOf(ppt), 0);
  EXPECT_EQ(area->itemCtrl(TabOf(ppt)), ppt);
  EXPECT_EQ(Selected(), before);
}

// Follows an opening through its three outcomes: a document already open is selected locally, a
// failing one shows the controller's error and leaves the active type, and a successful one sets
// the type to 1.
TEST_F(BoardHooks, AnOpenDocumentIsSelectedAndErrorsShowInTheAlertKeepingTheActiveType) {
  Enter(0);
  auto doc = AddBoard(85, kGuest, 1, "{guid-a}");
  auto other = AddBoard(86, kGuest);
  area->tabBar()->selectItem(TabOf(other));
  platform::ProcessMainLoop().RunUntilIdle();
  auto file = std::make_shared<FileListItemObj>();
  file->guidFile = NSMutableString::make("{guid-a}");
  // Adding the boards left lines in the trace; without them the empty list below proves that an
  // open document does not reach the controller.
  room->ClearCalls();
  EXPECT_TRUE(area->isShowWithFileListObj(file));
  EXPECT_TRUE(area->newDocumentWithFileListObj(file, nullptr));
  EXPECT_EQ(Selected(), TabOf(doc));
  EXPECT_EQ(WBCalls(), Lines{}) << "an open document goes nowhere";

  auto closed = std::make_shared<FileListItemObj>();
  closed->guidFile = NSMutableString::make("{guid-b}");
  EXPECT_FALSE(area->isShowWithFileListObj(closed));
  // A value other than the 1 that a success sets, so an opening that changed the type in spite of
  // its error would be noticed.
  area->activeDataType = 2;
  auto info = NSMutableDictionary::make();
  // The text under "errorInfo" is what the alert must show as its message.
  info->setObject(NSString::from("the board cannot be opened"), NSString::from("errorInfo"));
  // The fake fails every opening with this error until it is set back to null below.
  wb->openingError = NSError::errorWithDomain("whiteboard", 1, info);
  // User 4001 and index 4 come back at the end of the expected lines, which shows that the granted
  // right is passed on whole.
  auto granted = std::make_shared<OperateRightsDataObj>();
  granted->user = kLocal;
  granted->rights_index = 4;
  // Each failing opening runs the alert; its button ends the run.
  int runs = 0;
  // Has to be called before each opening. The opening blocks in the alert's modal run, so the
  // click must already be queued; the posted block then runs inside that loop, counts the run and
  // ends it.
  const auto answer = [&] {
    NSRunLoop::post([&] {
      auto alert = area->alert_WBCount();
      ASSERT_TRUE(alert && alert->isRunningModal());
      ++runs;
      alert->buttons().at(0)->performClick();
    });
  };
  answer();
  EXPECT_FALSE(area->newDocumentWithFileListObj(closed, granted));
  answer();
  area->newWBWithOperateRightsData(granted);
  answer();
  area->newPictureWithOperateRightsData(granted, "/tmp/p.png");
  answer();
  area->convertWithFilePath("/tmp/d.doc", granted);
  // One run for each of the four openings: document, new board, picture and conversion.
  EXPECT_EQ(runs, 4);
  ASSERT_TRUE(area->alert_WBCount());
  EXPECT_EQ(area->alert_WBCount()->messageText(), "the board cannot be opened");
  // The same alert serves all four errors, and its button must not be added again each time.
  EXPECT_EQ(area->alert_WBCount()->buttons().size(), 1u);
  EXPECT_EQ(area->alert_WBCount()->buttons()[0]->title(), Text("Common_String_Ok"));
  EXPECT_EQ(area->activeDataType, 2) << "kept after errors";
  EXPECT_EQ(WBCalls(), (Lines{"WB.newDocumentWithFileListObj({guid-b},NO,4001,4)", "WB.newWBWithOperateRightsData(4001,4)",
                              "WB.newPictureWithUserID(4001,4,/tmp/p.png)", "WB.convertWithFilePath(/tmp/d.doc,4001,4)"}));

  wb->openingError = nullptr;
  // With the error gone the closed document opens through the controller; null rights are accepted
  // here.
  EXPECT_TRUE(area->newDocumentWithFileListObj(closed, nullptr));
  EXPECT_EQ(area->activeDataType, 1) << "set by a success";
  // Something to clear: together with the active type 1 from the success above, ClearWB must bring
  // both back to 0.
  area->int_LastSelectWBItemID = 85;
  area->ClearWB();
  EXPECT_EQ(area->activeDataType, 0);
  EXPECT_EQ(area->int_LastSelectWBItemID, 0u);
  area->cancelFileConvert(77);
  EXPECT_EQ(WBCalls().back(), "WB.cancelFileConvert(77)");
}

// Another kind of tab may carry a board's number as its user data (a sharer's id, a vote's
// id): an activation and an open document select the board's own tab. Tabs that hold no
// document have no GUID, and a file without one is none of them.
TEST_F(BoardHooks, ABoardIsSelectedByItsOwnTabAndAFileWithoutAGuidIsNeverTakenForAnOpenOne) {
  Enter(0);
  // A layout that shows boards, so the activation further down is not held back by it.
  window->MainframeWndState->layoutMode = 1;
  // A tab of type 2 whose user data is 85, the same number as the board's. It is added first, so a
  // search by number alone would meet it before the board's tab.
  auto lookalike = area->tabBar()->addBUttonItem("screen", 2, 85, kGuest);
  ASSERT_TRUE(lookalike);
  auto doc = AddBoard(85, kGuest, 1, "{guid-a}");
  auto plain = AddBoard(86, kGuest);
  area->tabBar()->selectItem(TabOf(plain));
  platform::ProcessMainLoop().RunUntilIdle();
  auto file = std::make_shared<FileListItemObj>();
  file->guidFile = NSMutableString::make("{guid-a}");
  // The document is open, so this selects it by its GUID; the selection moves away from the plain
  // board chosen above.
  EXPECT_TRUE(area->newDocumentWithFileListObj(file, nullptr));
  EXPECT_EQ(Selected(), TabOf(doc));

  area->tabBar()->selectItem(TabOf(plain));
  // The second way to the same tab, by board id. The tab exists, so the selection is due after 200
  // ms.
  wb->activeWBBlock(85);
  NSRunLoop::advance(200);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(Selected(), TabOf(doc));

  area->tabBar()->selectItem(TabOf(plain));
  platform::ProcessMainLoop().RunUntilIdle();
  room->ClearCalls();
  // A file with no GUID set. The plain board's GUID is empty too, and the two must not be matched:
  // the file counts as not open, goes to the controller with an empty GUID, and the selection
  // stays.
  auto unnamed = std::make_shared<FileListItemObj>();
  EXPECT_FALSE(area->isShowWithFileListObj(unnamed));
  EXPECT_TRUE(area->newDocumentWithFileListObj(unnamed, nullptr));
  EXPECT_EQ(Selected(), TabOf(plain));
  EXPECT_EQ(WBCalls(), Lines{"WB.newDocumentWithFileListObj(,NO,nil)"}) << "the controller opens it";
}

// The same three requests are posted with data state 0 and with 2. Only state 2 lets colour and
// scale through, while the page change reaches the controller in both rounds.
TEST_F(BoardHooks, ColourAndScaleNeedTheDataRightAndPagesAlwaysGoOn) {
  for (uint8_t dataState : {uint8_t{0}, uint8_t{2}}) {
    SCOPED_TRACE(int(dataState));
    Enter(dataState);
    Post("userSetBKColorForWBPageNotification", "nColor", 85, 3);
    Post("userSetScaleForWBPageNotification", "nZoom", 85, 150);
    Post("userSetCurPageIndexWBNotification", "nPage", 85, 2);
    Lines expected = {"WB.setWBCurPage(85,2)"};
    if (dataState == 2) expected = {"WB.setWBColor(85,3)", "WB.setWBScale(85,150)", "WB.setWBCurPage(85,2)"};
    EXPECT_EQ(WBCalls(), expected);
    Leave();
  }
}

// One alert object serves both the unsupported-picture sheet and the opening errors, so the test
// follows it through repeated posts, an error while it is up, and a second showing after it was
// closed.
TEST_F(BoardHooks, TheUnsupportedPictureAlertIsASheetOnTheWindowShownOnceWhileVisible) {
  Enter(0);
  NSNotificationCenter::defaultCenter().postNotification("DontSupportPictureType", nullptr);
  EXPECT_FALSE(area->alert_WBCount()) << "on the next main-queue turn";
  platform::ProcessMainLoop().RunUntilIdle();
  auto alert = area->alert_WBCount();
  ASSERT_TRUE(alert && alert->isSheetRunning());
  EXPECT_EQ(alert->messageText(), Text("picturewrongfromat"));
  EXPECT_EQ(alert->sheetParent(), window->window());
  // Posted while the sheet is up; it must neither end the sheet nor stack another on it.
  NSNotificationCenter::defaultCenter().postNotification("DontSupportPictureType", nullptr);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(alert->isSheetRunning());
  // An opening's error while it is up replaces the text and runs nothing more.
  auto info = NSMutableDictionary::make();
  info->setObject(NSString::from("no board"), NSString::from("errorInfo"));
  wb->openingError = NSError::errorWithDomain("whiteboard", 1, info);
  bool ranModal = false;
  // Acts only if the opening below runs the alert modally; it then notes the fact and clicks, so
  // the test cannot hang. Otherwise it returns and the flag stays false.
  NSRunLoop::post([&] {
    if (!alert->isRunningModal()) return;
    ranModal = true;
    alert->buttons().at(0)->performClick();
  });
  area->newWBWithOperateRightsData(std::make_shared<OperateRightsDataObj>());
  EXPECT_FALSE(ranModal);
  EXPECT_EQ(alert->messageText(), "no board");
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(alert->isSheetRunning());
  // The click ends the sheet, and the loop is run before its state is read.
  alert->buttons().at(0)->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_FALSE(alert->isSheetRunning());
  NSNotificationCenter::defaultCenter().postNotification("DontSupportPictureType", nullptr);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(alert->isSheetRunning()) << "shown again once down";
  // Takes the sheet down again, so the window closes in TearDown with none attached.
  alert->buttons().at(0)->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
}

// Page buttons and the top-left reset go to all boards, while SetCurPage and GetWndHandle pick one
// by its id.
TEST_F(BoardHooks, ForwardingReachesEveryBoardOrTheOneWithTheId) {
  Enter(0);
  auto a = AddBoard(60, kGuest);
  auto b = AddBoard(61, kGuest);
  for (const auto& board : {a, b}) {
    // The boards get a button and a bottom view of their own, because the test watches the
    // button's state and expects the bottom view back as the window handle.
    board->popBtn_Page = std::make_shared<NSPopUpButton>(NSMakeRect(0, 0, 60, 20));
    board->view_BottomArea = NSView::make(NSMakeRect(0, 0, 10, 10));
  }
  // A pop-up button starts enabled, so disabling comes first to make the change visible.
  area->UpdateWBBtnPage(false);
  EXPECT_FALSE(a->popBtn_Page->isEnabled());
  EXPECT_FALSE(b->popBtn_Page->isEnabled());
  area->UpdateWBBtnPage(true);
  EXPECT_TRUE(a->popBtn_Page->isEnabled() && b->popBtn_Page->isEnabled());
  area->resetWBTopLeft();
  EXPECT_EQ(a->topLeftResets + b->topLeftResets, 2);
  area->SetCurPage(61, 4);
  // No board has id 62. The call is ignored, as the recorded pages show: none for the first board
  // and just 4 for the second.
  area->SetCurPage(62, 5);
  EXPECT_EQ(a->pages, std::vector<int32_t>{});
  EXPECT_EQ(b->pages, std::vector<int32_t>{4});
  EXPECT_EQ(area->GetWndHandle(60), a->view_BottomArea);
  // An unknown id gives null, not some other board's view.
  EXPECT_EQ(area->GetWndHandle(62), nullptr);
  room->ClearCalls();
  // A mark state is passed to the controller with the user and the state; it is not handed out to
  // the tabs.
  area->OnUserWBMarkState(kGuest, 1);
  EXPECT_EQ(WBCalls(), Lines{"WB.OnUserWBMarkState(4002,1)"});
  EXPECT_EQ(area->GetWBCount(), 0);
  EXPECT_EQ(area->GetWBID(0), 0u);
}

}  // namespace data_area_board_hooks_test
