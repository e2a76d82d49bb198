// The vote manager with callbacks the test installs: the editor limit, names counted
// across managers, the room's notices taken only from a vote's creator, the 20-option
// bound, results, stop and close, the data right, and the window state a start shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/main_loop.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/uivotes/VoteWindowTest.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/dataarea/votes/KQEditVoteContentVC.h"
#include "ui/dataarea/votes/KQReceiveVoteVC.h"
#include "ui/dataarea/votes/MultipleVoteManage.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"

namespace votetest {
namespace {

// Exercises MultipleVoteManage in two settings. In the first it stands alone: Install gives it
// callbacks that write into a Recorded, and the tests compare those records with the manager's own
// list. In the second it runs inside a meeting window, where the tab strip, the alert and the
// scripted room's call log are the evidence; there the main loop must run idle before tabs and
// calls are read. MakeVote builds the incoming votes, with one question for each number in its
// options and that many options in it, so {2, 20} gives two questions.
std::shared_ptr<VoteInfoObj> MakeVote(uint64_t voteId, uint64_t creator, std::vector<size_t> options = {2}) {
  auto vote = std::make_shared<VoteInfoObj>();
  vote->voteID = voteId;
  vote->creatorID = creator;
  vote->name->setString("lunch");
  for (size_t count : options) {
    auto item = std::make_shared<VoteItemObj>();
    item->type = 1;
    for (size_t i = 0; i < count; ++i) item->optionList->addObject(std::make_shared<VoteOptionObj>());
    vote->itemList->addObject(item);
  }
  return vote;
}

// The number a generated name ends in.
uint64_t NumberOf(const std::string& name) { return std::stoull(name.substr(name.rfind(' ') + 1)); }

// What the callbacks were told, in call order. Lines and names grow with both created editors and
// started ballots, ballots only with starts, so the same index can mean different votes: after
// editor 11 and then ballot 13, names[1] and ballots[0] belong to 13.
struct Recorded {
  std::vector<std::string> lines;
  std::vector<std::shared_ptr<KQReceiveVoteVC>> ballots;
  std::vector<std::string> names;
};

// The callbacks hold a reference to out and a plain pointer to the manager. So out must live as
// long as the manager may call them, and the manager, which owns the callbacks, is not kept alive
// by a shared pointer to itself.
void Install(MultipleVoteManage& manager, Recorded& out) {
  MultipleVoteManage* self = &manager;
  manager.createVote = [&out](const std::shared_ptr<KQEditVoteContentVC>&, uint64_t id, const std::string& name) {
    out.lines.push_back("create " + std::to_string(id));
    out.names.push_back(name);
  };
  // A non-null replaced is the editor whose place the ballot takes. Editor 11 started by the host
  // gives "start 11 local replacing", a guest's vote 900 gives "start 900 remote".
  manager.startVote = [&out](const MultipleVoteManage::ItemRef& replaced, const std::shared_ptr<KQReceiveVoteVC>& ballot,
                             uint64_t id, bool local, const std::string& name) {
    out.lines.push_back(std::string("start ") + std::to_string(id) + (local ? " local" : " remote") +
                        (replaced ? " replacing" : ""));
    out.ballots.push_back(ballot);
    out.names.push_back(name);
  };
  // As the data area does: the tab goes, and with it the manager's entry.
  manager.closeVote = [&out, self](const MultipleVoteManage::ItemRef& ctrl, uint64_t id) {
    // The callback also runs for a vote the manager does not hold, with a null controller: id 999
    // gives "close 999 none". Nothing may be removed then.
    out.lines.push_back("close " + std::to_string(id) + (ctrl ? "" : " none"));
    if (ctrl) self->removeVoteItem(ctrl);
  };
}

// Fixture for a manager without a window. The manager is released in TearDown, while the Recorded
// its callbacks write to still exists; members are destroyed in reverse order, so leaving it to
// the destructor would take the Recorded away first.
class VoteManager : public ::testing::Test {
 protected:
  // The editors the manager makes lay out their texts: fixed metrics, no fontconfig
  // (its caches outlive the program under the leak checker).
  void SetUp() override {
    TextSystem::useFixedMetrics();
    manager = MultipleVoteManage::make();
    Install(*manager, recorded);
    // The log callback is shared by the whole program and captures this fixture, so TearDown has
    // to clear it, or a later test's log line would be written into a destroyed vector.
    SetUiLogCallback([this](const std::string& line) { logLines.push_back(line); });
  }
  void TearDown() override {
    SetUiLogCallback(nullptr);
    manager.reset();
    // The text system is program-wide too; the tests that follow expect it as it was before the
    // fixed metrics.
    TextSystem::usePango();
  }

  // Declared before the manager, so the room is there when SetUp makes the manager and goes after
  // the other members.
  testsupport::ScriptedMeetingRoom room{{{kLocal, "chair", "attendee", 3, 2, 1, {}}, {kGuest, "guest", "attendee", 1, 0, 1, {}}, {kThird, "third", "attendee", 1, 0, 1, {}}},
                                        {{"attendee", {"Voteshare"}}}};
  std::shared_ptr<MultipleVoteManage> manager;
  Recorded recorded;
  std::vector<std::string> logLines;
};

TEST_F(VoteManager, FiveOpenVoteTabsRefuseASixthUntilOneCloses) {
  // The returned object is an error, so a null result means the editor opened.
  for (uint64_t id = 1; id <= 5; ++id) EXPECT_FALSE(manager->createNewVoteWithError(id)) << id;
  const auto refused = manager->createNewVoteWithError(6);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->domain, "com.tarnwell.vote");
  EXPECT_EQ(refused->code, 0);
  EXPECT_EQ(refused->errorInfo, Text("BroadcastmaxVotingNumber"));
  EXPECT_EQ(manager->createNewVote(6), Text("BroadcastmaxVotingNumber")) << "the text the window's sheet shows";
  EXPECT_EQ(manager->voteItems.size(), 5u);
  EXPECT_EQ(recorded.lines.size(), 5u) << "a refusal opens nothing";

  // Removal goes straight to the manager, not through the close callback. Four entries are left,
  // and 7 becomes the fifth.
  manager->removeVoteItem(manager->findItemCtrl(3));
  EXPECT_FALSE(manager->createNewVoteWithError(7));
  EXPECT_TRUE(manager->findItemCtrl(7));
  EXPECT_EQ(manager->voteItems.size(), 5u);
}

// The limit for the host's own editors counts every open entry, editors and ballots alike, while a
// ballot from another participant is let in past it.
TEST_F(VoteManager, BallotsForOthersOpenBeyondFiveAndThenTheHostIsRefused) {
  for (uint64_t id = 1; id <= 5; ++id) ASSERT_FALSE(manager->createNewVoteWithError(id));
  manager->OnStartVote(kGuest, MakeVote(900, kGuest));
  EXPECT_EQ(manager->voteItems.size(), 6u);
  EXPECT_EQ(recorded.lines.back(), "start 900 remote");
  EXPECT_TRUE(manager->createNewVoteWithError(8)) << "six open";
  // The count has to fall below five, not merely back to it: six less vote 1 is five and still
  // refused, less vote 2 is four (3, 4, 5 and 900), and 8 opens.
  manager->removeVoteItem(manager->findItemCtrl(1));
  EXPECT_TRUE(manager->createNewVoteWithError(8)) << "still five open";
  manager->removeVoteItem(manager->findItemCtrl(2));
  EXPECT_FALSE(manager->createNewVoteWithError(8));
}

// One participant cannot fill this client with ballots: five open votes of one creator,
// as many as a host may edit, and a sixth new one is dropped; another's still opens.
TEST_F(VoteManager, OneCreatorsNewVotesOpenAtMostFiveBallots) {
  // Ten notices from one creator: 400 to 404 open, 405 to 409 are dropped without an entry.
  for (uint64_t id = 400; id < 410; ++id) manager->OnStartVote(kGuest, MakeVote(id, kGuest));
  EXPECT_EQ(manager->voteItems.size(), 5u);
  EXPECT_FALSE(manager->findItemCtrl(405));
  manager->OnStartVote(kThird, MakeVote(420, kThird));
  EXPECT_TRUE(manager->findItemCtrl(420)) << "another creator's vote";
  // Vote 401 is already open, so the bound on new ballots does not apply although its creator is
  // at five. The total stays at six, five of the guest's and one of the third participant's.
  manager->OnStartVote(kGuest, MakeVote(401, kGuest));
  EXPECT_EQ(manager->voteItems.size(), 6u) << "a refresh of an open one is no new ballot";
  // The bound counts open ballots, not notices received: with 400 gone the guest has four, and 430
  // is the fifth.
  manager->removeVoteItem(manager->findItemCtrl(400));
  manager->OnStartVote(kGuest, MakeVote(430, kGuest));
  EXPECT_TRUE(manager->findItemCtrl(430)) << "once one closed";
}

// The counter is never reset between tests, so the numbers are checked relative to the first one
// seen and not as fixed values.
TEST_F(VoteManager, NamesCountAcrossManagersAndTheHostsBallotKeepsItsEditorsName) {
  auto other = MultipleVoteManage::make();
  Recorded otherRecorded;
  Install(*other, otherRecorded);
  ASSERT_FALSE(manager->createNewVoteWithError(11));
  ASSERT_FALSE(other->createNewVoteWithError(12));
  manager->OnStartVote(kGuest, MakeVote(13, kGuest));
  ASSERT_EQ(recorded.names.size(), 2u);
  ASSERT_EQ(otherRecorded.names.size(), 1u);
  const uint64_t first = NumberOf(recorded.names[0]);
  EXPECT_EQ(recorded.names[0], Text("ElectronicVoting") + " " + std::to_string(first));
  EXPECT_EQ(NumberOf(otherRecorded.names[0]), first + 1) << "one counter for the program";
  EXPECT_EQ(NumberOf(recorded.names[1]), first + 2) << "another's ballot takes the next number";

  // The host starts editor 11: its ballot keeps the editor's name, and takes no number.
  auto editor = manager->findItemCtrl(11);
  // A local start travels as a notification whose dictionary carries the vote and whether the host
  // may vote himself. It reaches both managers; the vote's id 11 decides which of them has an
  // editor to replace.
  auto userInfo = NSMutableDictionary::make();
  userInfo->setObject(MakeVote(11, kLocal), NSString::from(kLocalStartVoteInfoKey));
  userInfo->setObject(NSNumber::numberWithBool(true), NSString::from(kLocalStartVoteCanVoteKey));
  NSNotificationCenter::defaultCenter().postNotification(kLocalStartVoteNotification, nullptr, userInfo);
  // The main loop is not run in between: the swap is finished when postNotification returns.
  ASSERT_EQ(recorded.names.size(), 3u);
  EXPECT_EQ(recorded.lines.back(), "start 11 local replacing");
  EXPECT_EQ(recorded.names.back(), editor->name);
  EXPECT_EQ(otherRecorded.names.size(), 1u) << "the manager without that editor opens nothing";
  // Asking for a name uses up a number. Editors 11 and 12 and ballot 13 took first to first + 2,
  // so getting first + 3 here proves that ballot 11 took none.
  EXPECT_EQ(NumberOf(MultipleVoteManage::voteName()), first + 3);
  EXPECT_FALSE(std::dynamic_pointer_cast<KQEditVoteContentVC>(manager->findItemCtrl(11))) << "the ballot took its place";
  EXPECT_TRUE(recorded.ballots.back()->isCanVote());
}

TEST_F(VoteManager, StartNoticesComeOnlyFromTheVotesCreator) {
  struct Case {
    const char* what;
    uint64_t sender, creator;
    std::vector<size_t> options;
    bool opens;
  } cases[] = {
      {"the local user's own vote", kLocal, kLocal, {2}, false},
      {"from its creator", kGuest, kGuest, {2}, true},
      {"from another than its creator", kThird, kGuest, {2}, false},
      {"twenty options", kGuest, kGuest, {2, 20}, true},
      {"a question of 21 options", kGuest, kGuest, {2, 21}, false},
  };
  // Raised before each use, so the cases run as votes 101 to 105 and none of them is mistaken for
  // a refresh of an earlier one.
  uint64_t id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = manager->voteItems.size();
    manager->OnStartVote(c.sender, MakeVote(++id, c.creator, c.options));
    EXPECT_EQ(manager->voteItems.size(), before + (c.opens ? 1 : 0));
    EXPECT_EQ(static_cast<bool>(manager->findItemCtrl(id)), c.opens);
  }
  // Three of the five cases open nothing but two lines are expected, so one refusal is silent. The
  // exact count also fails if an accepted notice starts to log.
  EXPECT_EQ(logLines.size(), 2u) << "the dropped notices are logged";
}

TEST_F(VoteManager, ASecondStartFromTheCreatorRefreshesAndOneFromAnotherChangesNothing) {
  manager->OnStartVote(kGuest, MakeVote(200, kGuest));
  ASSERT_EQ(recorded.ballots.size(), 1u);
  auto ballot = recorded.ballots[0];
  auto again = MakeVote(200, kGuest);
  again->name->setString("dinner");
  manager->OnStartVote(kGuest, again);
  // This compares the objects themselves, not their contents: the open ballot now holds the very
  // vote of the second notice.
  EXPECT_EQ(ballot->voteInfo(), again);
  EXPECT_EQ(recorded.ballots.size(), 1u) << "no new tab";

  // Another participant restarting it, even naming himself the creator, is dropped.
  auto forged = MakeVote(200, kThird);
  // Sender and stated creator agree here, so the notice would pass as a new vote. It is refused
  // because vote 200 is already open under the guest, and the creator on record counts.
  manager->OnStartVote(kThird, forged);
  EXPECT_EQ(ballot->voteInfo(), again);
  EXPECT_EQ(recorded.ballots.size(), 1u);
  // Nor may a refresh smuggle in more options than a ballot has letters for.
  manager->OnStartVote(kGuest, MakeVote(200, kGuest, {21}));
  EXPECT_EQ(ballot->voteInfo(), again);
}

TEST_F(VoteManager, ResultsStopAndCloseReachTheBallotOnlyAsTheCreatorMaySendThem) {
  manager->OnStartVote(kGuest, MakeVote(300, kGuest));
  auto ballot = recorded.ballots.at(0);
  auto answer = NSMutableArray::make();
  // The ballot says whom each answer it was handed came from.
  const auto handed = [&](uint32_t sender) {
    size_t count = 0;
    for (const auto& line : logLines) count += line.find("from " + std::to_string(sender)) != std::string::npos;
    return count;
  };
  manager->OnVoteResult(kGuest, 300, false, answer);
  EXPECT_EQ(handed(kGuest), 0u) << "the creator's own result is counted by his ballot";
  manager->OnVoteResult(kThird, 300, true, answer);
  EXPECT_EQ(handed(kThird), 1u) << "the ballot is handed the sender's id";
  // The same sender with an unknown vote id: the count stays at one, so the answer is not handed
  // to some other ballot.
  manager->OnVoteResult(kThird, 999, false, answer);
  EXPECT_EQ(handed(kThird), 1u);
  EXPECT_EQ(ballot->voteInfo()->giveUpUserCount, 0) << "a voter's ballot counts nothing";

  recorded.lines.clear();
  manager->OnStopVote(kThird, 300);
  EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateOpen) << "only the creator stops it";
  // For an unknown vote a stop does nothing visible, while a close still calls the callback with
  // no controller. That is why the one recorded line comes from the close.
  manager->OnStopVote(kGuest, 999);
  manager->OnCloseVote(kGuest, 999);
  EXPECT_EQ(recorded.lines, std::vector<std::string>{"close 999 none"}) << "an unknown vote has no tab to close";
  recorded.lines.clear();
  manager->OnCloseVote(kThird, 300);
  EXPECT_TRUE(recorded.lines.empty()) << "a voter closing his own tab leaves the others' open";
  EXPECT_TRUE(manager->findItemCtrl(300));
  // Stopping changes the ballot's state and leaves its tab; only the close that follows removes
  // the entry. The order matters, since after the close the manager no longer finds vote 300.
  manager->OnStopVote(kGuest, 300);
  EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateClosed);
  manager->OnCloseVote(kGuest, 300);
  EXPECT_EQ(recorded.lines, std::vector<std::string>{"close 300"});
  EXPECT_FALSE(manager->findItemCtrl(300));
}

TEST_F(VoteManager, TheDataRightEnablesEveryEditorsStartButtonAndLeavesBallots) {
  ASSERT_FALSE(manager->createNewVoteWithError(1));
  ASSERT_FALSE(manager->createNewVoteWithError(2));
  manager->OnStartVote(kGuest, MakeVote(3, kGuest));
  std::vector<std::shared_ptr<KQEditVoteContentVC>> editors;
  for (uint64_t id : {1, 2}) editors.push_back(std::dynamic_pointer_cast<KQEditVoteContentVC>(manager->findItemCtrl(id)));
  // Only state 2 enables the button. Starting and ending with 2 covers switching off and on again,
  // and 3 shows that the test is for equality and not for "at least 2".
  for (uint8_t state : {2, 0, 1, 3, 2}) {
    manager->OnUserDataState(kLocal, state);
    for (const auto& editor : editors) EXPECT_EQ(editor->startVoteButton->isEnabled(), state == 2) << int(state);
  }
  // Asking a controller for its view loads it, so an unloaded view proves that the manager passed
  // the ballot by.
  EXPECT_FALSE(recorded.ballots.at(0)->isViewLoaded()) << "the ballot is not touched";
}

// The function returns a changed copy when the layout has to change and null when it can stay, so
// modes 1 and 2 give null.
TEST(VoteWindowState, AStartInASplitLayoutShowsTheDataAreaAndTheStandardLayoutsStay) {
  RoomWndStateObj current;
  for (int i = 0; i < 3; ++i) {
    auto block = std::make_shared<DataBlockObj>();
    block->dataType = 1;
    block->dataID = 70 + i;
    current.tabArea->dataBlockList->addObject(block);
  }
  // The selected tab is given as an index into the blocks: 1 means the middle one, with id 71.
  // Only that block is turned into type 5, and it keeps its id.
  current.tabArea->userData = 1;
  current.splitArea->userData = 4;
  for (int32_t mode : {1, 2}) {
    current.layoutMode = mode;
    EXPECT_FALSE(MultipleVoteManage::WndStateShowingVote(current)) << mode;
  }
  current.layoutMode = 3;
  auto shown = MultipleVoteManage::WndStateShowingVote(current);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->layoutMode, 1);
  EXPECT_EQ(shown->splitArea->userData, 0u);
  const auto& blocks = *shown->tabArea->dataBlockList;
  EXPECT_EQ(ns_cast<DataBlockObj>(blocks.objectAtIndex(1))->dataType, 5);
  EXPECT_EQ(ns_cast<DataBlockObj>(blocks.objectAtIndex(1))->dataID, 71u);
  EXPECT_EQ(ns_cast<DataBlockObj>(blocks.objectAtIndex(0))->dataType, 1);
  // The copy has to reach down to the blocks. With shared block objects, changing the type in the
  // result would change the window's current state as well.
  EXPECT_EQ(ns_cast<DataBlockObj>(current.tabArea->dataBlockList->objectAtIndex(1))->dataType, 1) << "the current state stays";
  // Index 7 with three blocks lies outside the list; the layout change must still be returned,
  // without touching a block.
  current.tabArea->userData = 7;
  EXPECT_TRUE(MultipleVoteManage::WndStateShowingVote(current)) << "a selection beyond the blocks changes no block";
}

// Here the callbacks are the ones the window and its data area install, so a vote's tab, its sheet
// and its calls to the room can be checked together.
class VoteManagerInWindow : public VoteWindowTest {};

TEST_F(VoteManagerInWindow, TheSixthVoteShowsTheLimitInTheWindowsSheet) {
  Enter();
  for (int i = 0; i < 5; ++i) window->createNewVote();
  EXPECT_EQ(votes().voteItems.size(), 5u);
  EXPECT_FALSE(window->voteAlert);
  // The window's method hands back no error; the refusal shows only in voteAlert, which stayed
  // null through the first five.
  window->createNewVote();
  ASSERT_TRUE(window->voteAlert);
  EXPECT_EQ(window->voteAlert->messageText(), Text("BroadcastmaxVotingNumber"));
  EXPECT_EQ(votes().voteItems.size(), 5u);
  EXPECT_EQ(area->tabBar()->buttonArrayBar()->array_Items().size(), 5u);
  // Answers the sheet, so that it is not left running when the window is torn down.
  window->voteAlert->buttons().at(0)->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
}

TEST_F(VoteManagerInWindow, ClosingAVoteTabTakesItOutOfTheManagerAndOnlyABallotsCloseReachesTheRoom) {
  Enter();
  window->createNewVote();
  votes().OnStartVote(kGuest, MakeVote(600, kGuest));
  platform::ProcessMainLoop().RunUntilIdle();
  ASSERT_EQ(votes().voteItems.size(), 2u);
  const auto strip = [&] { return area->tabBar()->buttonArrayBar()->array_Items().size(); };
  ASSERT_EQ(strip(), 2u);
  // Forgets the calls made while the two tabs opened, so any close found below comes from closing
  // a tab.
  room->ClearCalls();
  auto editor = votes().voteItems[0];
  area->onTabBarItemWillClosed(editor->item());
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(votes().voteItems.size(), 1u);
  EXPECT_EQ(strip(), 1u);
  EXPECT_TRUE(RoomCalls("Room.CloseVote").empty()) << "an editor's vote never reached the room";
  auto ballot = votes().voteItems[0];
  area->onTabBarItemWillClosed(ballot->item());
  platform::ProcessMainLoop().RunUntilIdle();
  // Another's vote: the window asks first.
  auto alert = area->closeOtherShareAlert();
  ASSERT_TRUE(alert && alert->isSheetRunning());
  // The second button confirms. Only after it does the ballot leave the manager and the strip, and
  // the room hears exactly one close, for vote 600.
  alert->buttons()[1]->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_TRUE(votes().voteItems.empty());
  EXPECT_EQ(strip(), 0u);
  EXPECT_EQ(RoomCalls("Room.CloseVote"), std::vector<std::string>{"Room.CloseVote(4001,600)"});
  // The room's close for it, later, finds no tab.
  votes().OnCloseVote(kGuest, 600);
  EXPECT_EQ(strip(), 0u);
}

TEST_F(VoteManagerInWindow, AStartInLayoutModeThreeSendsModeOneAndModesOneAndTwoSendNothing) {
  Enter();
  // The local user holds the layout right: his window states go to the room.
  RolePermissionManager::shared().isCanAutoLayout = true;
  for (int32_t mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    // Set afresh in each round, since a start in mode 3 leaves the window in mode 1. The vote ids
    // 501 to 503 differ as well, so every round opens a new tab.
    window->MainframeWndState->layoutMode = mode;
    room->ClearCalls();
    votes().OnStartVote(kGuest, MakeVote(500 + uint64_t(mode), kGuest));
    platform::ProcessMainLoop().RunUntilIdle();
    const auto sent = RoomCalls("Room.WndState");
    // The new tab's selection tells the room the window state as it is; only the
    // split layout is changed, to mode 1.
    const std::string changed = "mode 1,";
    // The comma in the searched text ends the number, so "mode 1," cannot match a mode such as 10.
    // At least one match is asked for, because selecting the new tab may report the state again.
    size_t toModeOne = 0;
    for (const auto& line : sent) toModeOne += line.find(changed) != std::string::npos;
    if (mode == 3) {
      EXPECT_GE(toModeOne, 1u) << testing::PrintToString(sent);
      EXPECT_EQ(window->MainframeWndState->layoutMode, 1);
    } else {
      for (const auto& line : sent) EXPECT_NE(line.find("mode " + std::to_string(mode) + ","), std::string::npos) << line;
      EXPECT_EQ(window->MainframeWndState->layoutMode, mode);
    }
  }
}

// A vote tab names no member. With the vote id's low 32 bits (here the local user's
// id) or the creator's id as its user id, the local user's losing the sharer role would
// close it and send the vote's close to the room, and it would keep the layout right.
TEST_F(VoteManagerInWindow, VoteTabsCarryNoUserAndOutliveTheLossOfTheSharerRole) {
  Enter(0);
  RolePermissionManager::shared().isCanAutoLayout = true;
  // This id is 4294967296 plus the local user's id; cut to 32 bits it is exactly that user's id.
  const uint64_t lookalike = (uint64_t{1} << 32) | kLocal;
  window->createNewVote();
  votes().OnStartVote(kGuest, MakeVote(lookalike, kGuest));
  platform::ProcessMainLoop().RunUntilIdle();
  ASSERT_EQ(votes().voteItems.size(), 2u);
  const auto strip = [&] { return area->tabBar()->buttonArrayBar()->array_Items(); };
  ASSERT_EQ(strip().size(), 2u);
  for (const auto& tab : strip()) EXPECT_EQ(tab->userId(), 0) << tab->userData();
  room->ClearCalls();
  window->OnUserSharerState(static_cast<int32_t>(kLocal), 0);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(strip().size(), 2u) << "no vote tab is one of the user's own shares";
  EXPECT_EQ(votes().voteItems.size(), 2u);
  EXPECT_TRUE(RoomCalls("Room.CloseVote").empty());
  area->releaseAutoLayout();
  EXPECT_EQ(RoomCalls("Room.QueryOperateRights"), std::vector<std::string>{"Room.QueryOperateRights(0,1,4001,0)"})
      << "open vote tabs keep nobody's layout right";
}

// The editor's tab went (closed by the user) before its start was swapped in: its view
// leaves the data area and the ballot gets no tab and no registry entry.
TEST_F(VoteManagerInWindow, ASwapWhoseEditorIsGoneRemovesTheEditorsViewAndRegistersNothing) {
  Enter();
  // Made directly and not through the manager, so neither the registry nor the strip knows this
  // editor; only its view sits in the data area.
  auto editor = KQViewMeetingDataItemCtrl::initWithNibName<KQEditVoteContentVC>(KQEditVoteContentVC::kNibName, nullptr);
  area->view_BottomArea->addSubview(editor->view());
  auto ballot = KQViewMeetingDataItemCtrl::initWithNibName<KQReceiveVoteVC>(KQReceiveVoteVC::kNibName, nullptr);
  ballot->itemType = kItemTypeVote;
  ballot->int_UserData = 830;
  const auto registry = area->dic_MeetingDataCtrls();
  const size_t tabs = area->tabBar()->buttonArrayBar()->array_Items().size();
  ASSERT_TRUE(votes().startVote);
  // Calls the window's own callback as the manager would for a local start, with an editor whose
  // tab cannot be found.
  votes().startVote(editor, ballot, 830, true, "Vote 1");
  EXPECT_EQ(editor->view()->superview(), nullptr);
  EXPECT_EQ(area->dic_MeetingDataCtrls(), registry);
  EXPECT_EQ(area->tabBar()->buttonArrayBar()->array_Items().size(), tabs);
  // Whether the view is loaded is asked first, because view() would load it.
  EXPECT_FALSE(ballot->isViewLoaded() && ballot->view()->superview());
}

// A new editor in a layout that hides the data area switches it to mode 1 first: the
// first window state the room hears, the new tab's own included, is already in mode 1.
TEST_F(VoteManagerInWindow, ANewEditorInASplitLayoutSwitchesToModeOneBeforeItsTabAppears) {
  Enter();
  RolePermissionManager::shared().isCanAutoLayout = true;
  for (int32_t mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    window->MainframeWndState->layoutMode = mode;
    room->ClearCalls();
    window->createNewVote();
    platform::ProcessMainLoop().RunUntilIdle();
    const auto sent = RoomCalls("Room.WndState");
    // Stops the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(sent.empty()) << "the new tab's selection is told";
    const int32_t shown = mode == 3 ? 1 : mode;
    // The first call decides. Were the tab added before the switch, its selection would report
    // "mode 3," first and mode 1 only afterwards.
    EXPECT_NE(sent.front().find("mode " + std::to_string(shown) + ","), std::string::npos) << sent.front();
    EXPECT_EQ(window->MainframeWndState->layoutMode, shown);
  }
}

}  // namespace
}  // namespace votetest
