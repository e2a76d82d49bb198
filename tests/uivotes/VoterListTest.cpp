// The voter list in the editor's voter window, inside the real meeting window over the
// scripted room: its first state, choosing and select-all, the duration buttons, the
// checks on OK with their hint window, the start sequence up to the room, cancel and
// close, and the hint's modal run nested in the voter window's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/main_loop.h"
#include "tests/uivotes/VoteWindowTest.h"
#include "ui/dataarea/base/KQTabBarItemButton.h"
#include "ui/dataarea/votes/KQEditVoteContentVC.h"
#include "ui/dataarea/votes/KQReceiveVoteVC.h"
#include "ui/dataarea/votes/KQVoteUserListVC.h"
#include "ui/foundation/models/VoteObjects.h"

namespace votetest {
namespace {

// Keeps the main queue busy, so that a nested modal loop on the virtual clock returns
// only when something ends it; the steps run at their ticks.
struct Ticker {
  int ticks = 0;
  // The ticking stops here even if no step ends the modal loops, so a failing test runs out of
  // work instead of spinning for ever.
  int last = 300;
  // Pairs of a tick number and its step. Fill it before start(): tick() walks this list while a
  // step may be running nested ticks over the same list.
  std::vector<std::pair<int, std::function<void()>>> at;
  // Each posted closure holds a copy of this flag, so one that is still queued after the Ticker is
  // gone sees false and leaves the dead object alone.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  ~Ticker() { *alive = false; }
  void start() { post(); }
  void post() {
    NSRunLoop::post([this, alive = alive] {
      if (*alive) tick();
    });
  }
  void tick() {
    // A local copy, because a step that opens a modal loop lets further ticks raise the counter
    // before it returns. The step of tick 3 can come back when ticks is already 6, and the outer
    // loop must still compare with 3.
    const int now = ++ticks;
    // The next tick is queued before the steps run. A step may block in a modal loop, and the tick
    // that ends this loop has to come from inside it.
    if (now < last) post();
    for (auto& [when, action] : at)
      if (when == now) action();
  }
};

class VoterList : public VoteWindowTest {
 protected:
  // Leaves the test with a filled-in vote of two questions, its voter window open and an empty
  // room trace. The state given here becomes the local user's data state, which decides whether OK
  // may start the vote.
  void Open(uint8_t localDataState = 2) {
    Enter(localDataState);
    window->createNewVote();
    platform::ProcessMainLoop().RunUntilIdle();
    editor = std::dynamic_pointer_cast<KQEditVoteContentVC>(votes().voteItems.at(0));
    ASSERT_TRUE(editor);
    // Called for its effect, the result being unused: the editor's view is asked for before its
    // model is filled and its button clicked.
    editor->view();
    auto& model = *editor->voteInfo;
    model.topic = "Lunch";
    model.desc = "Where shall we go";
    model.subVoteInfos[0]->subTopic = "Place";
    (*model.subVoteInfos[0]->items)[0]->content = "Harbour";
    (*model.subVoteInfos[0]->items)[1]->content = "Hill";
    auto second = std::make_shared<SubVoteInfoModel>();
    second->subTopic = "Time";
    // The first question keeps its default kind and this one differs, so a started vote shows
    // both: the confirming test reads type 1 for the first and type 2 for this one.
    second->isRadio = false;
    (*second->items)[0]->content = "Noon";
    (*second->items)[1]->content = "One";
    model.subVoteInfos.push_back(second);
    // On the virtual clock the voter window's run returns once the queue is idle; the
    // window stays open with its list.
    editor->startVoteButton->performClick();
    list = editor->userListVC;
    ASSERT_TRUE(list);
    ASSERT_TRUE(editor->selectUserWnd->isVisible());
    room->ClearCalls();
  }
  // Passing true has the table make the row's view if it does not exist yet. Tests ask for the
  // cell anew each time, since a reload may put another view in the row.
  std::shared_ptr<VoteUserListCell> Cell(long row) {
    return std::dynamic_pointer_cast<VoteUserListCell>(list->allUserTableView->viewAtColumn(0, row, true));
  }
  // The choices as the model holds them, in row order with the local user first; the cells'
  // buttons are checked separately.
  std::vector<bool> Chosen() const {
    std::vector<bool> out;
    for (const auto& entry : list->userList) out.push_back(entry->isSelected);
    return out;
  }

  std::shared_ptr<KQEditVoteContentVC> editor;
  std::shared_ptr<KQVoteUserListVC> list;
};

TEST_F(VoterList, OpensWithEveryoneChosenTheLocalUserIncluded) {
  Open();
  ASSERT_EQ(list->userList.size(), 3u);
  EXPECT_EQ(list->userList[0]->userID, kLocal);
  EXPECT_EQ(Chosen(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(list->selectAllButton->state(), NSControlStateValueOn);
  EXPECT_EQ(list->rememberUserNameButton->state(), NSControlStateValueOff);
  EXPECT_TRUE(list->okButton->isEnabled());
  EXPECT_EQ(list->timeTextField->stringValue(), "15");
  EXPECT_EQ(list->minuteLabel->stringValue(), Text("Minutes")) << "the value is in minutes";
  EXPECT_EQ(editor->selectUserWnd->title(), Text("SelectUsers"));
  for (long r = 0; r < 3; ++r) EXPECT_EQ(Cell(r)->selectorButton->state(), NSControlStateValueOn) << r;
}

TEST_F(VoterList, TheLastUnchosenDisablesOkAnyChoiceEnablesItAndAllChosenSetsSelectAll) {
  Open();
  // Three members are chosen at first. Clicks on rows 0 and 1 leave two and then one, so OK stays
  // enabled; the click on row 2 leaves none and disables it. Select-all is off from the first
  // click, as two of three is no longer everyone.
  for (long r = 0; r < 3; ++r) {
    Cell(r)->selectorButton->performClick();
    EXPECT_EQ(list->selectAllButton->state(), NSControlStateValueOff);
    EXPECT_EQ(list->okButton->isEnabled(), r < 2) << r;
  }
  EXPECT_EQ(Chosen(), (std::vector<bool>{false, false, false}));
  // One chosen voter is enough for OK, but select-all waits until the third is back.
  Cell(1)->selectorButton->performClick();
  EXPECT_TRUE(list->okButton->isEnabled());
  EXPECT_EQ(list->selectAllButton->state(), NSControlStateValueOff);
  Cell(0)->selectorButton->performClick();
  Cell(2)->selectorButton->performClick();
  EXPECT_EQ(list->selectAllButton->state(), NSControlStateValueOn);
  EXPECT_EQ(Chosen(), (std::vector<bool>{true, true, true}));
}

TEST_F(VoterList, SelectAllOffUnchoosesEveryoneAndOnChoosesEveryone) {
  Open();
  list->selectAllButton->performClick();
  EXPECT_EQ(Chosen(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(list->okButton->isEnabled());
  // The click changes the model, so the rows are read again to show that the table follows it.
  for (long r = 0; r < 3; ++r) EXPECT_EQ(Cell(r)->selectorButton->state(), NSControlStateValueOff) << "reloaded";
  list->selectAllButton->performClick();
  EXPECT_EQ(Chosen(), (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(list->okButton->isEnabled());
}

TEST_F(VoterList, TheDurationButtonsStayWithinOneToNinetyNine) {
  Open();
  // Each case puts a text in the field, presses plus or minus once and reads the field. Results
  // are held within the limits: 1 minus 1 shows 1, 99 plus 1 shows 99, and 120 plus 1 comes down
  // to 99. An empty field gives 1 with either button, as if it had held 0.
  struct Case {
    const char* typed;
    bool plus;
    const char* shown;
  } cases[] = {
      {"1", false, "1"}, {"2", false, "1"}, {"15", false, "14"}, {"", false, "1"},
      {"99", true, "99"}, {"98", true, "99"}, {"", true, "1"}, {"120", true, "99"}, {"15", true, "16"},
  };
  for (const auto& c : cases) {
    list->timeTextField->setStringValue(c.typed);
    (c.plus ? list->addTimeButton : list->reduceTimeButton)->performClick();
    EXPECT_EQ(list->timeTextField->stringValue(), c.shown) << c.typed << (c.plus ? " +" : " -");
  }
}

TEST_F(VoterList, ADurationOutsideOneToNinetyNineIsRefusedWithAHint) {
  Open();
  // 0 and 100 are the nearest values outside the limits. The empty text is refused here, although
  // the plus and minus buttons would turn it into 1.
  for (const char* typed : {"120", "0", "", "100"}) {
    SCOPED_TRACE(typed);
    list->timeTextField->setStringValue(typed);
    // With an idle queue on the virtual clock the hint's modal run returns by itself, so the click
    // comes back while the hint is still on screen.
    list->okButton->performClick();
    EXPECT_TRUE(list->hintWindow->isVisible());
    EXPECT_EQ(list->hintLabel->stringValue(), Text("TimeLimitHint"));
    list->hintOkButton->performClick();
    EXPECT_FALSE(list->hintWindow->isVisible());
  }
  EXPECT_TRUE(RoomCalls("Room.StartVote").empty());
  EXPECT_TRUE(editor->selectUserWnd->isVisible()) << "the choice stays open";
}

TEST_F(VoterList, WithoutTheDataRightOnlyThePresenterMayStart) {
  // Voters and duration stay as they opened, which is enough for a start in the other tests; the
  // data state of 0 is what differs.
  Open(0);
  list->okButton->performClick();
  EXPECT_TRUE(list->hintWindow->isVisible());
  EXPECT_EQ(list->hintLabel->stringValue(), Text("OnlySpeakerCanVote"));
  EXPECT_TRUE(RoomCalls("Room.StartVote").empty());
  EXPECT_EQ(Chosen(), (std::vector<bool>{true, true, true}));
}

// Follows one confirmation through its order: the voter window closes, the manager is told and
// swaps the editor for the ballot in the same tab, and then the room gets the start. Id, tab and
// name are noted beforehand to compare with the ballot.
TEST_F(VoterList, ConfirmingClosesTheWindowSwapsTheEditorInItsTabAndThenSendsTheStart) {
  Open();
  const uint64_t voteId = editor->int_UserData;
  auto tab = editor->item();
  ASSERT_TRUE(tab);
  const int64_t tabId = tab->itemID();
  const std::string name = editor->name;
  // What holds when the manager hears the start: the window closed, nothing sent yet.
  bool windowOpenAtSwap = true;
  // Both starting values are wrong on purpose: if the notification never came, true and 99 would
  // fail the checks below.
  size_t startsAtSwap = 99;
  // Without a queue the block runs inside the post itself, so it sees the state of that very
  // moment. It captures locals by reference and is therefore removed before the test ends.
  auto token = NSNotificationCenter::defaultCenter().addObserverForName(
      kLocalStartVoteNotification, nullptr, nullptr, [&](const NSNotification&) {
        windowOpenAtSwap = editor->selectUserWnd && editor->selectUserWnd->isVisible();
        startsAtSwap = RoomCalls("Room.StartVote").size();
      });
  Cell(1)->selectorButton->performClick();  // the guest does not vote
  list->timeTextField->setStringValue("7");
  list->rememberUserNameButton->performClick();
  list->okButton->performClick();
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
  platform::ProcessMainLoop().RunUntilIdle();

  EXPECT_FALSE(windowOpenAtSwap);
  EXPECT_EQ(startsAtSwap, 0u);
  // The creator comes first, then the chosen voters: 4002 was unchosen, which leaves 4001 and
  // 4003.
  EXPECT_EQ(RoomCalls("Room.StartVote"), (std::vector<std::string>{"Room.StartVote(4001,[4001 4003],{})"}));
  auto ballot = std::dynamic_pointer_cast<KQReceiveVoteVC>(votes().findItemCtrl(voteId));
  ASSERT_TRUE(ballot);
  EXPECT_EQ(area->itemCtrl(tabId), ballot) << "the same tab";
  EXPECT_EQ(ballot->name, name);
  EXPECT_EQ(ballot->item(), tab);
  EXPECT_EQ(area->tabBar()->buttonArrayBar()->array_Items().size(), 1u);
  EXPECT_FALSE(ballot->view()->isHidden());
  EXPECT_TRUE(ballot->isCanVote());
  EXPECT_EQ(ballot->dstUserList(), (std::vector<uint64_t>{kLocal, kThird}));
  const auto& info = *ballot->voteInfo();
  EXPECT_EQ(info.voteID, voteId);
  EXPECT_EQ(info.creatorID, kLocal);
  EXPECT_EQ(info.dura, 7);
  EXPECT_EQ(info.isRememberNameVote, 1);
  // Counts the chosen voters, not the members of the meeting: two of three here.
  EXPECT_EQ(info.allUserCount, 2);
  ASSERT_EQ(info.itemList->count(), 2u);
  EXPECT_EQ(ns_cast<VoteItemObj>(info.itemList->objectAtIndex(0))->type, 1);
  EXPECT_EQ(ns_cast<VoteItemObj>(info.itemList->objectAtIndex(1))->type, 2);
  EXPECT_FALSE(editor->selectUserWnd->isVisible());
  EXPECT_FALSE(editor->userListVC);
}

// The local user's started ballot sits in the tab his editor opened. Were that tab to name
// him (the creator), losing the sharer role would close the ballot and send the vote's
// close to every member.
TEST_F(VoterList, TheCreatorsStartedBallotOutlivesHisLossOfTheSharerRole) {
  Open();
  const uint64_t voteId = editor->int_UserData;
  list->okButton->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
  auto ballot = std::dynamic_pointer_cast<KQReceiveVoteVC>(votes().findItemCtrl(voteId));
  ASSERT_TRUE(ballot && ballot->item());
  // A user id of 0 names nobody, so the loss of the role by kLocal below finds no tab of his to
  // close.
  EXPECT_EQ(ballot->item()->userId(), 0);
  room->ClearCalls();
  window->OnUserSharerState(static_cast<int32_t>(kLocal), 0);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(votes().findItemCtrl(voteId) == ballot) << "the ballot is still open";
  EXPECT_EQ(area->tabBar()->buttonArrayBar()->array_Items().size(), 1u);
  EXPECT_TRUE(RoomCalls("Room.CloseVote").empty());
}

// Once the data area is torn down, a close from the manager changes nothing in it.
TEST_F(VoterList, TheManagersCloseAfterTheDataAreaIsGoneChangesNothing) {
  Open();
  // The manager and its closeVote callback outlive this call, so the close below still reaches the
  // callback and has to be ignored there.
  area->destroy();
  ASSERT_TRUE(votes().closeVote);
  votes().closeVote(editor, editor->int_UserData);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(editor->view()->superview() == area->view_BottomArea) << "the editor keeps its place";
  EXPECT_EQ(area->tabBar()->buttonArrayBar()->array_Items().size(), 1u);
  EXPECT_EQ(votes().voteItems.size(), 1u);
}

// The creator and the voters are separate: 4001 remains the first argument of the start, although
// the list holds just 4002 and 4003, and his own ballot opens without the right to vote.
TEST_F(VoterList, AHostWhoUnchoosesHimselfStartsWithTheFlagNo) {
  Open();
  const uint64_t voteId = editor->int_UserData;
  Cell(0)->selectorButton->performClick();
  list->okButton->performClick();
  EXPECT_EQ(RoomCalls("Room.StartVote"), (std::vector<std::string>{"Room.StartVote(4001,[4002 4003],{})"}));
  auto ballot = std::dynamic_pointer_cast<KQReceiveVoteVC>(votes().findItemCtrl(voteId));
  ASSERT_TRUE(ballot);
  EXPECT_FALSE(ballot->isCanVote());
}

TEST_F(VoterList, CancelAndTheWindowsOwnCloseSendNothing) {
  // SetUp runs once for both rounds, so each round closes its window and drops its room at the
  // end; the next Open() then begins a new meeting.
  for (bool ownClose : {false, true}) {
    SCOPED_TRACE(ownClose ? "the window's close" : "cancel");
    Open();
    if (ownClose) editor->selectUserWnd->performAction("performClose:", nullptr);
    else list->cancelButton->performClick();
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_FALSE(editor->selectUserWnd->isVisible());
    EXPECT_FALSE(editor->userListVC);
    EXPECT_TRUE(RoomCalls("Room.StartVote").empty());
    // The same editor is still found under its vote id, not a ballot put in its place.
    EXPECT_EQ(votes().findItemCtrl(editor->int_UserData), editor) << "the editor stays";
    CloseWindow();
    room.reset();
  }
}

TEST_F(VoterList, TheHintsOkAndCloseEachEndOnlyTheInnermostRun) {
  // Open() is not used here, as it clicks start on an idle queue and the run would return at once.
  // This test needs the click to block while the ticker works.
  Enter();
  window->createNewVote();
  platform::ProcessMainLoop().RunUntilIdle();
  editor = std::dynamic_pointer_cast<KQEditVoteContentVC>(votes().voteItems.at(0));
  ASSERT_TRUE(editor);
  editor->view();
  auto& model = *editor->voteInfo;
  model.topic = "t";
  model.desc = "d";
  model.subVoteInfos[0]->subTopic = "q";
  for (const auto& option : *model.subVoteInfos[0]->items) option->content = "o";
  auto app = NSApplication::shared();
  std::vector<std::string> seen;
  Ticker ticker;
  auto voterRuns = [&] { return app->runsModalSession(*editor->selectUserWnd); };
  // The editor drops its list once the voter window closes, so the pointer is tested before the
  // hint window is asked for.
  auto hintRuns = [&] { return editor->userListVC && app->runsModalSession(*editor->userListVC->hintWindow); };
  auto hint = [&](const char* how) {
    editor->userListVC->timeTextField->setStringValue("120");
    editor->userListVC->okButton->performClick();  // returns when the hint's run ends
    seen.push_back(std::string(how) + (voterRuns() ? ": voter window still modal" : ": voter window ended"));
  };
  // The step of tick 3 blocks in the hint's run until tick 6 clicks its OK. That is why "nested"
  // is noted before "ok: voter window still modal". Ticks 10 and 13 repeat this with the window's
  // own close, and tick 20 cancels the voter window, which ends the outermost run.
  ticker.at.push_back({3, [&] { hint("ok"); }});
  ticker.at.push_back({6, [&] {
    seen.push_back(hintRuns() && voterRuns() ? "nested" : "not nested");
    editor->userListVC->hintOkButton->performClick();
  }});
  ticker.at.push_back({10, [&] { hint("close"); }});
  ticker.at.push_back({13, [&] { editor->userListVC->hintWindow->performAction("performClose:", nullptr); }});
  ticker.at.push_back({20, [&] {
    seen.push_back(voterRuns() ? "voter modal at the end" : "voter ended early");
    editor->userListVC->cancelButton->performClick();
  }});
  // The first tick must be queued before the click, which does not return until the voter window's
  // run is over.
  ticker.start();
  editor->startVoteButton->performClick();
  EXPECT_EQ(seen, (std::vector<std::string>{"nested", "ok: voter window still modal", "close: voter window still modal",
                                           "voter modal at the end"}));
  EXPECT_FALSE(voterRuns());
  EXPECT_FALSE(editor->selectUserWnd->isVisible());
  EXPECT_TRUE(RoomCalls("Room.StartVote").empty());
}

// The manager's close of an editor's vote: its tab leaves by the vote id, the editor leaves
// the manager and its open voter window closes.
TEST_F(VoterList, TheManagersCloseRemovesTheTabByTheVoteIdAndClosesTheVoterWindow) {
  Open();
  // The editor lets go of its window when the vote closes, so the test keeps its own pointer to
  // see that the window was also hidden.
  auto voterWindow = editor->selectUserWnd;
  ASSERT_TRUE(voterWindow && voterWindow->isVisible());
  ASSERT_EQ(area->tabBar()->buttonArrayBar()->array_Items().size(), 1u);
  ASSERT_TRUE(votes().closeVote);
  votes().closeVote(editor, editor->int_UserData);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(area->tabBar()->buttonArrayBar()->array_Items().empty());
  EXPECT_TRUE(area->dic_MeetingDataCtrls().empty());
  EXPECT_TRUE(votes().voteItems.empty());
  EXPECT_FALSE(voterWindow->isVisible());
  EXPECT_FALSE(editor->selectUserWnd);
}

}  // namespace
}  // namespace votetest
