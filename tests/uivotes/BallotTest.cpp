// The ballot in the real meeting window over the scripted room: choosing options,
// answering and abstaining, the creator's tally (one answer per chosen voter) with its
// result rows, percentages and bars, the stop, the final state, the countdown on the
// virtual clock, the row heights with fixed metrics, and the result export.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/main_loop.h"
#include "tests/support/TempDir.h"
#include "tests/uivotes/VoteWindowTest.h"
#include "ui/dataarea/votes/KQReceiveVoteVC.h"
#include "ui/dataarea/votes/ReceiveVoteCellHeight.h"
#include "ui/dataarea/votes/VoteResultExport.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/foundation/support/UiLog.h"

namespace votetest {
namespace {

// The fields are filled by position in brace lists such as kSingle, so their order matters to
// every such list. Vote() copies the texts out, and one constant can therefore serve several
// votes.
struct QuestionRows {
  int32_t type;  // 1 single, 2 multiple
  std::string content;
  std::vector<std::string> options;
};

// Builds a new record with its own items and options at each call, so marks and counts set in one
// vote do not show in another. asked is stored as given and is not compared with the voter list
// that OpenOwn passes separately. dura is in minutes: 5 gives the 300 seconds that the restart
// test expects.
std::shared_ptr<VoteInfoObj> Vote(uint64_t id, uint64_t creator, std::vector<QuestionRows> questions, int64_t asked,
                                  int64_t dura = 15) {
  auto vote = std::make_shared<VoteInfoObj>();
  vote->voteID = id;
  vote->creatorID = creator;
  vote->name->setString("lunch");
  vote->desc->setString("where we eat");
  vote->dura = dura;
  vote->allUserCount = asked;
  for (const auto& question : questions) {
    auto item = std::make_shared<VoteItemObj>();
    item->type = question.type;
    item->content->setString(question.content);
    for (const auto& text : question.options) {
      auto option = std::make_shared<VoteOptionObj>();
      option->text->setString(text);
      item->optionList->addObject(option);
    }
    vote->itemList->addObject(item);
  }
  return vote;
}

const QuestionRows kSingle{1, "Where", {"Yes", "No", "Maybe"}};
const QuestionRows kMultiple{2, "What", {"Soup", "Rice", "Tea"}};

// An answer as the room relays it: question index and the chosen options.
std::shared_ptr<NSMutableArray> Answer(std::vector<std::pair<int64_t, std::vector<int64_t>>> items) {
  // Question and option indexes count from 0 and are passed on unchecked. Repeated questions,
  // repeated options and indexes past the end reach the ballot as written, which the counting
  // tests need.
  auto answer = NSMutableArray::make();
  for (const auto& [question, chosen] : items) {
    auto item = std::make_shared<VoteResultItemObj>();
    item->itemIndex = question;
    for (int64_t n : chosen) item->itemSelectList->addObject(NSNumber::numberWithInteger(n));
    answer->addObject(item);
  }
  return answer;
}

// Gives the option object held by the record itself, not a copy. Tests read the tally through it,
// and the export test writes counts and shares through it. Both indexes count from 0 and must
// exist.
std::shared_ptr<VoteOptionObj> OptionOf(const VoteInfoObj& vote, size_t question, size_t option) {
  auto item = ns_cast<VoteItemObj>(vote.itemList->objectAtIndex(question));
  return ns_cast<VoteOptionObj>(item->optionList->objectAtIndex(option));
}

// Tests reach a ballot by two routes: OpenOwn for a vote the local user created and OpenOthers for
// one that arrives from the room. Both end in Loaded, which sizes the tab and lets pending work
// finish before a test looks at it.
class Ballot : public VoteWindowTest {
 protected:
  void SetUp() override {
    VoteWindowTest::SetUp();
    // The callback keeps a pointer to this fixture, so TearDown has to remove it before the
    // fixture is destroyed. It is set after the base SetUp, so log lines from that step are not
    // collected here.
    SetUiLogCallback([this](const std::string& line) { logLines.push_back(line); });
  }
  void TearDown() override {
    SetUiLogCallback(nullptr);
    VoteWindowTest::TearDown();
  }

  // The local user's own vote, as his editor hands it over.
  std::shared_ptr<KQReceiveVoteVC> OpenOwn(const std::shared_ptr<VoteInfoObj>& vote, bool canVote,
                                           std::vector<uint64_t> voters) {
    // The voters named here decide whose answers the creator's tally accepts. canVote false leaves
    // the creator without vote and abstain buttons and with locked rows.
    votes().startVoteWith(nullptr, true, vote, canVote, nullptr, voters);
    return Loaded(vote->voteID);
  }
  // Another's vote reaching the local voter.
  std::shared_ptr<KQReceiveVoteVC> OpenOthers(const std::shared_ptr<VoteInfoObj>& vote) {
    votes().OnStartVote(vote->creatorID, vote);
    return Loaded(vote->voteID);
  }
  // Returns null when no ballot with this id is found, so callers that may fail check it first.
  // The fixed size of 800 by 900 keeps the row widths and the distances measured by TableBottom
  // the same from run to run.
  std::shared_ptr<KQReceiveVoteVC> Loaded(uint64_t id) {
    auto ballot = std::dynamic_pointer_cast<KQReceiveVoteVC>(votes().findItemCtrl(id));
    if (!ballot) return nullptr;
    ballot->view()->setFrame(NSMakeRect(0, 0, 800, 900));
    ballot->viewDidResize();
    // Work posted to the main loop while the ballot opened or was resized must be done before the
    // rows are read.
    platform::ProcessMainLoop().RunUntilIdle();
    return ballot;
  }
  // The last argument asks the table to make the cell if it does not have one yet. A reload may
  // replace a cell or change its class, so tests fetch the row again after an action instead of
  // keeping an old pointer.
  static std::shared_ptr<VoteQuestionCell> Row(KQReceiveVoteVC& ballot, long row) {
    return std::dynamic_pointer_cast<VoteQuestionCell>(ballot.tableView->viewAtColumn(0, row, true));
  }
  // Presses the option's real button, so the choice takes the same path as a user's click. A
  // failed ASSERT here leaves only this helper and not the calling test, and it needs the void
  // return type.
  static void Click(KQReceiveVoteVC& ballot, long row, size_t option) {
    auto cell = Row(ballot, row);
    ASSERT_TRUE(cell);
    ASSERT_LT(option, cell->itemList.size());
    cell->itemList[option]->selectedButton->performClick();
  }
  // Reads the marks from the vote record, not from the buttons, as 1 for chosen and 0 for not.
  // After a click on the second of three single options the result is {0, 1, 0}.
  static std::vector<int> Marks(KQReceiveVoteVC& ballot, size_t question) {
    std::vector<int> marks;
    auto item = ns_cast<VoteItemObj>(ballot.voteInfo()->itemList->objectAtIndex(question));
    for (const Id& element : item->optionList->items()) marks.push_back(ns_cast<VoteOptionObj>(element)->isSelected);
    return marks;
  }
  // One enabled button is enough to call the row unlocked. A row without options would count as
  // locked.
  static bool RowLocked(KQReceiveVoteVC& ballot, long row) {
    auto cell = Row(ballot, row);
    for (const auto& option : cell->itemList)
      if (option->selectedButton->isEnabled()) return false;
    return true;
  }
  // Distance of the table's scroll view from the tab's bottom edge.
  static double TableBottom(KQReceiveVoteVC& ballot) {
    // Frames are current only after a layout pass, so this must come before they are read. With y
    // counted downward, a view 900 high whose table ends at 880 gives 20, the value expected with
    // the vote buttons hidden; an end at 814 gives 86, the value with them shown.
    ballot.view()->layoutSubtreeIfNeeded();
    auto scroll = ballot.tableView->superview()->superview();  // clip view, scroll view
    const NSRect frame = scroll->frame();
    return ballot.view()->bounds().size.height - (frame.origin.y + frame.size.height);
  }
  // Counts lines, not occurrences: a line that holds the text twice adds one. Lines gather for the
  // whole test, so the result is a running total.
  size_t LogsWith(const std::string& text) const {
    size_t count = 0;
    for (const auto& line : logLines) count += line.find(text) != std::string::npos;
    return count;
  }

  std::vector<std::string> logLines;
};

TEST_F(Ballot, ChoosingMovesASingleMarkTogglesMultipleOnesAndTheVoteButtonFollows) {
  Enter();
  auto ballot = OpenOthers(Vote(700, kGuest, {kSingle, kMultiple}, 3));
  ASSERT_TRUE(ballot);
  EXPECT_FALSE(ballot->voteButton->isEnabled()) << "nothing chosen yet";
  // The steps build on each other: each row of the table gives the full state after its own click
  // and all the clicks before it. The button is expected to be enabled from the first choice on,
  // although the second question is still unanswered.
  struct Step {
    long row;
    size_t option;
    std::vector<int> single, multiple;
    bool voteEnabled;
  } steps[] = {
      {0, 0, {1, 0, 0}, {0, 0, 0}, true},
      {0, 1, {0, 1, 0}, {0, 0, 0}, true},   // a second option moves the mark
      {0, 1, {0, 1, 0}, {0, 0, 0}, true},   // the marked one chosen again stays
      {1, 2, {0, 1, 0}, {0, 0, 1}, true},
      {1, 0, {0, 1, 0}, {1, 0, 1}, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.row) + "/" + std::to_string(step.option));
    Click(*ballot, step.row, step.option);
    EXPECT_EQ(Marks(*ballot, 0), step.single);
    EXPECT_EQ(Marks(*ballot, 1), step.multiple);
    EXPECT_EQ(ballot->voteButton->isEnabled(), step.voteEnabled);
    // The cell is fetched after the click, because the choice reloads the row and a pointer taken
    // before it could show the old state.
    auto cell = Row(*ballot, step.row);
    for (size_t i = 0; i < cell->itemList.size(); ++i)
      EXPECT_EQ(cell->itemList[i]->selectedButton->state() == NSControlStateValueOn,
                (step.row == 0 ? step.single : step.multiple)[i] == 1)
          << "the row shows the record after its reload";
  }
  // A multiple-choice ballot alone: unchoosing its last option disables the button.
  auto only = OpenOthers(Vote(701, kGuest, {kMultiple}, 3));
  // A multiple choice can be emptied again by a second click on the same option, unlike a single
  // choice, where the second click keeps the mark. This is how a ballot gets back to having
  // nothing to send.
  Click(*only, 0, 1);
  EXPECT_TRUE(only->voteButton->isEnabled());
  Click(*only, 0, 1);
  EXPECT_FALSE(only->voteButton->isEnabled());
}

TEST_F(Ballot, AnAnswerSendsOnlyTheAnsweredQuestionsAndAnAbstentionAnEmptyListWithItsFlag) {
  Enter();
  // The multiple choice comes first here, so it is question 0. The single choice is left
  // unanswered and must be missing from what is sent.
  auto answering = OpenOthers(Vote(710, kGuest, {kMultiple, kSingle}, 3));
  // Option 2 is clicked before option 0, yet the call must list them as 0,2. The order of the
  // clicks must not reach the room.
  Click(*answering, 0, 2);
  Click(*answering, 0, 0);
  answering->voteButton->performClick();
  auto abstaining = OpenOthers(Vote(711, kGuest, {kSingle}, 3));
  abstaining->discardButton->performClick();
  const auto sent = RoomCalls("Room.VoteResult");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "Room.VoteResult(4001,4002,710,0,[0:0,2])") << "one element, question 0, options ascending";
  // The 1 after the vote id is the abstention flag, which is 0 in the answer above. An abstention
  // still makes a call, so the creator can count it.
  EXPECT_EQ(sent[1], "Room.VoteResult(4001,4002,711,1,[])");
  for (const auto& ballot : {answering, abstaining}) {
    EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateClosed);
    EXPECT_TRUE(ballot->voteButton->isHidden());
    EXPECT_TRUE(ballot->discardButton->isHidden());
    EXPECT_NEAR(TableBottom(*ballot), 20, 0.5);
    EXPECT_TRUE(ballot->isCountingDown()) << "the countdown goes on after answering";
    EXPECT_TRUE(RowLocked(*ballot, 0));
  }
}

TEST_F(Ballot, ACreatorWhoDoesNotVoteSeesLockedRowsThatTurnIntoLockedResultRows) {
  Enter();
  auto ballot = OpenOwn(Vote(720, kLocal, {kSingle}, 2), false, {kGuest, kThird});
  ASSERT_TRUE(ballot);
  EXPECT_TRUE(ballot->isLocalUserCreate());
  EXPECT_TRUE(ballot->voteButton->isHidden());
  EXPECT_TRUE(ballot->discardButton->isHidden());
  EXPECT_FALSE(ballot->resultButton->isHidden());
  EXPECT_NEAR(TableBottom(*ballot), 20, 0.5);
  EXPECT_TRUE(std::dynamic_pointer_cast<VoteCellView>(Row(*ballot, 0)));
  EXPECT_TRUE(RowLocked(*ballot, 0));
  // One of the two voters answers, and the ballot already goes to the closed state and shows
  // results, because this creator has no choice left to make. A creator who may still vote goes to
  // kStateArriving instead, as the result row test shows.
  votes().OnVoteResult(kGuest, 720, false, Answer({{0, {1}}}));
  EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateClosed);
  EXPECT_TRUE(std::dynamic_pointer_cast<VoteResultCellView>(Row(*ballot, 0)));
  EXPECT_TRUE(RowLocked(*ballot, 0));
  EXPECT_EQ(ballot->numberContentLabel->stringValue(), "2 asked, 1 answered, 0 abstained");
}

TEST_F(Ballot, EveryoneAnsweringStopsTheCountdownAndTheCreatorsButtonThenStopsAndTurnsToExport) {
  Enter();
  auto ballot = OpenOwn(Vote(730, kLocal, {kSingle}, 3), true, {kLocal, kGuest, kThird});
  Click(*ballot, 0, 0);
  ballot->voteButton->performClick();
  EXPECT_EQ(ballot->voteInfo()->votedUserCount, 1) << "his own answer counts through his ballot";
  EXPECT_EQ(OptionOf(*ballot->voteInfo(), 0, 0)->selectUserCount, 1);
  // The creator's answer was counted when he pressed the button, and the room then sends it back
  // to him. Counting this copy too would give 2 votes from one person and end a vote of three one
  // answer early.
  votes().OnVoteResult(kLocal, 730, false, Answer({{0, {0}}}));
  EXPECT_EQ(ballot->voteInfo()->votedUserCount, 1) << "the room's copy of it is not counted again";
  votes().OnVoteResult(kGuest, 730, true, Answer({}));
  EXPECT_TRUE(ballot->isCountingDown());
  // This is the last of the three: two answers and one abstention make up the 3 asked. Abstentions
  // count toward the end, otherwise the countdown would run on with nobody left to wait for.
  votes().OnVoteResult(kThird, 730, false, Answer({{0, {1}}}));
  EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateClosed);
  EXPECT_FALSE(ballot->isCountingDown());
  EXPECT_EQ(ballot->resultButton->title(), Text("StopVoting"));
  // Having all answers stops the clock but does not tell the room. The stop is sent when the
  // creator presses the button, which then changes its title and icon to the export.
  EXPECT_TRUE(RoomCalls("Room.StopVote").empty());
  ballot->resultButton->performClick();
  EXPECT_EQ(RoomCalls("Room.StopVote"), std::vector<std::string>{"Room.StopVote(4001,730)"});
  EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateEnded);
  EXPECT_EQ(ballot->resultButton->title(), Text("ExportVoteResult"));
  EXPECT_EQ(ballot->resultButtonIcon->image(), NSImage::imageNamed("vote_export"));
  EXPECT_FALSE(ballot->resultButtonIcon->isHidden());
  EXPECT_EQ(ballot->resultButtonWidthConstraint->constant, 140);
}

TEST_F(Ballot, ARestartOfTheSameVoteReturnsToStateZeroWithTheVoteButtonDisabled) {
  Enter();
  auto ballot = OpenOthers(Vote(740, kGuest, {kSingle}, 3));
  Click(*ballot, 0, 1);
  ballot->voteButton->performClick();
  ASSERT_EQ(ballot->type(), KQReceiveVoteVC::kStateClosed);
  // The id is the same but the record is new, with a second question and 5 minutes in place of 15.
  // The checks below use the old ballot pointer, so they also show that the open tab was reused: 2
  // rows, 5 * 60 = 300 seconds, no marks and unlocked options.
  votes().OnStartVote(kGuest, Vote(740, kGuest, {kSingle, kMultiple}, 3, 5));
  EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateOpen);
  EXPECT_FALSE(ballot->voteButton->isHidden());
  EXPECT_FALSE(ballot->voteButton->isEnabled());
  EXPECT_FALSE(ballot->discardButton->isHidden());
  EXPECT_NEAR(TableBottom(*ballot), 86, 0.5);
  EXPECT_EQ(ballot->seconds(), 300);
  EXPECT_EQ(ballot->tableView->numberOfRows(), 2);
  EXPECT_FALSE(RowLocked(*ballot, 0));
  EXPECT_FALSE(RowLocked(*ballot, 1));
}

TEST_F(Ballot, TheCreatorCountsOneAnswerPerChosenVoterAndDropsTheRest) {
  Enter();
  auto ballot = OpenOwn(Vote(750, kLocal, {kSingle}, 2), false, {kGuest, kThird});
  const uint32_t stranger = 4999;
  // The voted and gaveUp columns are totals after each step, and so is dropLogs: the stranger
  // brings it to 1, the valid answer leaves it there, and the two repeats bring it to 2 and 3.
  struct Case {
    const char* what;
    uint32_t sender;
    bool giveUp;
    int64_t voted, gaveUp;
    size_t dropLogs;
  } cases[] = {
      {"a user who was not chosen", stranger, false, 0, 0, 1},
      {"a chosen voter", kGuest, false, 1, 0, 1},
      {"the same voter again", kGuest, false, 1, 0, 2},
      {"the same voter abstaining after answering", kGuest, true, 1, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    votes().OnVoteResult(c.sender, 750, c.giveUp, Answer({{0, {0}}}));
    EXPECT_EQ(ballot->voteInfo()->votedUserCount, c.voted);
    EXPECT_EQ(ballot->voteInfo()->giveUpUserCount, c.gaveUp);
    EXPECT_EQ(LogsWith("dropped"), c.dropLogs) << "each dropped answer is logged";
  }
  // Four answers named this option and one was accepted. The second chosen voter is still
  // outstanding, which is why the countdown must go on.
  EXPECT_EQ(OptionOf(*ballot->voteInfo(), 0, 0)->selectUserCount, 1);
  EXPECT_TRUE(ballot->isCountingDown()) << "the vote did not end early";
  EXPECT_NE(ballot->type(), KQReceiveVoteVC::kStateEnded);
}

// A chosen voter's one answer may name a question or an option more than once, or several
// options of a single choice: it still counts as one voter's choice.
TEST_F(Ballot, OneAnswerCountsEachQuestionOnceAndASingleChoiceOnlyWithOneOption) {
  Enter();
  // Each case sends one answer to a ballot of its own and gives the votes expected per option of
  // both questions. For a question named twice the first mention counts: {0, 1} followed by {0, 2}
  // gives {1, 1, 0}. Two valid options of a single choice void that question alone, while an index
  // past the end is ignored, so {2, 7} counts as option 2.
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, std::vector<int64_t>>> answer;
    std::vector<int64_t> single, multiple;
  } cases[] = {
      {"a plain answer", {{0, {1}}, {1, {0, 2}}}, {0, 1, 0}, {1, 0, 1}},
      {"the single choice named three times", {{0, {1}}, {0, {1}}, {0, {1}}}, {0, 1, 0}, {0, 0, 0}},
      {"the multiple choice named twice", {{1, {0, 1}}, {1, {0, 2}}}, {0, 0, 0}, {1, 1, 0}},
      {"one option named twice", {{1, {2, 2}}}, {0, 0, 0}, {0, 0, 1}},
      {"two options of the single choice", {{0, {0, 1}}, {1, {1}}}, {0, 0, 0}, {0, 1, 0}},
      {"the single choice's one option and one beyond its options", {{0, {2, 7}}}, {0, 0, 1}, {0, 0, 0}},
  };
  uint64_t id = 760;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The id is raised before use, so the cases run from 761 and each gets its own ballot. With
    // two chosen voters, the single answer below does not complete the vote.
    auto ballot = OpenOwn(Vote(++id, kLocal, {kSingle, kMultiple}, 2), false, {kGuest, kThird});
    ASSERT_TRUE(ballot);
    votes().OnVoteResult(kGuest, id, false, Answer(c.answer));
    // The voter counts as having answered even where the question's choice was thrown out.
    EXPECT_EQ(ballot->voteInfo()->votedUserCount, 1);
    std::vector<int64_t> single, multiple;
    for (size_t option = 0; option < 3; ++option) {
      single.push_back(OptionOf(*ballot->voteInfo(), 0, option)->selectUserCount);
      multiple.push_back(OptionOf(*ballot->voteInfo(), 1, option)->selectUserCount);
    }
    EXPECT_EQ(single, c.single);
    EXPECT_EQ(multiple, c.multiple);
    // With one voter, no option may pass 100 percent. A repeated question counted three times
    // would give 3 votes from 1 answer.
    for (size_t option = 0; option < 3; ++option)
      EXPECT_LE(OptionOf(*ballot->voteInfo(), 0, option)->percentage, 1.0);
    // Closing the tab and running the loop until idle ends this ballot before the next case opens
    // its own.
    area->onTabBarItemWillClosed(ballot->item());
    platform::ProcessMainLoop().RunUntilIdle();
  }
}

TEST_F(Ballot, AnEndedVoteStaysEndedAndItsButtonExportsAtOnce) {
  Enter();
  // Three voters are chosen, so the one answer below leaves the vote running and it is the button
  // press that ends it.
  auto ballot = OpenOwn(Vote(760, kLocal, {kSingle}, 3), false, {kGuest, kThird, 4005});
  votes().OnVoteResult(kGuest, 760, false, Answer({{0, {0}}}));
  ballot->resultButton->performClick();
  ASSERT_EQ(ballot->type(), KQReceiveVoteVC::kStateEnded);
  ASSERT_EQ(RoomCalls("Room.StopVote").size(), 1u);
  // A late answer, the room's stop and a direct stop all reach a vote that has ended. None of them
  // may change the tally, reopen the ballot or send another stop.
  votes().OnVoteResult(kThird, 760, false, Answer({{0, {1}}}));
  votes().OnStopVote(kLocal, 760);
  ballot->stopVote(true);
  EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateEnded);
  EXPECT_EQ(ballot->voteInfo()->votedUserCount, 1) << "a late answer is not counted";
  // The same button now exports, since the state and not the number of presses decides what it
  // does.
  ballot->resultButton->performClick();
  EXPECT_EQ(RoomCalls("Room.StopVote").size(), 1u) << "no second stop";
  EXPECT_FALSE(ballot->exportedFile().empty()) << "the press exported";
}

TEST_F(Ballot, ResultRowsShowCountsPercentagesAndBarsAndStayLockedOnceLocked) {
  Enter();
  // Five options are used because there are four bar images: the fifth option has to start again
  // with the first image.
  auto vote = Vote(770, kLocal, {{1, "Where", {"A", "B", "C", "D", "E"}}}, 3);
  auto ballot = OpenOwn(vote, true, {kLocal, kGuest, kThird});
  votes().OnVoteResult(kGuest, 770, false, Answer({{0, {0}}}));
  votes().OnVoteResult(kThird, 770, false, Answer({{0, {1}}}));
  ASSERT_EQ(ballot->type(), KQReceiveVoteVC::kStateArriving);
  auto cell = std::dynamic_pointer_cast<VoteResultCellView>(Row(*ballot, 0));
  ASSERT_TRUE(cell);
  EXPECT_FALSE(RowLocked(*ballot, 0)) << "a voting creator may still choose in state 1";
  // The creator joins the third user on option B. That makes 2 of 3 answers, shown as 67%, against
  // 1 of 3 or 33% for A; the two shares come from the number who answered.
  Click(*ballot, 0, 1);
  ballot->voteButton->performClick();
  // Voting reloads the table, so the cell is fetched again before its texts and bars are read.
  cell = std::dynamic_pointer_cast<VoteResultCellView>(Row(*ballot, 0));
  ASSERT_TRUE(cell);
  ASSERT_EQ(cell->resultList.size(), 5u);
  const char* texts[] = {"1(33%)", "2(67%)", "0(0%)", "0(0%)", "0(0%)"};
  const char* bars[] = {"vote_result_capacity_prog1", "vote_result_capacity_prog2", "vote_result_capacity_prog3",
                        "vote_result_capacity_prog4", "vote_result_capacity_prog1"};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cell->resultList[i]->scaleLabel->stringValue(), texts[i]);
    EXPECT_EQ(cell->resultList[i]->actualImageView->image(), NSImage::imageNamed(bars[i]));
    EXPECT_EQ(cell->resultList[i]->numberLabel->stringValue(), std::string(1, char('A' + i)) + ".");
  }
  // Bar widths exist only after layout. The coloured bar is a share of the grey one behind it, two
  // thirds for B and no width at all for an option without votes.
  cell->layoutSubtreeIfNeeded();
  const auto& two = cell->resultList[1];
  EXPECT_NEAR(two->actualImageView->frame().size.width, two->defaultImageView->frame().size.width * 2 / 3, 0.5);
  EXPECT_EQ(cell->resultList[2]->actualImageView->frame().size.width, 0);
  EXPECT_TRUE(RowLocked(*ballot, 0));

  // A result cell once locked stays locked where result rows could be chosen again.
  cell->setIsNotSelected(false);
  EXPECT_TRUE(RowLocked(*ballot, 0));
  // A reused cell of five options showing a question of three keeps three views.
  auto three = Vote(771, kLocal, {kSingle}, 1)->itemList->objectAtIndex(0);
  // Three heights replace the five of the earlier question, one for each option of the next one.
  // Both the lists and the subviews are counted below, because a view dropped from a list but left
  // in its parent would still be drawn.
  cell->setItemHeights({30, 30, 30});
  cell->setVoteItem(ns_cast<VoteItemObj>(three));
  EXPECT_EQ(cell->itemList.size(), 3u);
  EXPECT_EQ(cell->resultList.size(), 3u);
  EXPECT_EQ(cell->itemListView->subviews().size(), 3u);
  EXPECT_EQ(cell->resultListView->subviews().size(), 3u);
}

TEST_F(Ballot, RowHeightsAddTheMeasuredTextsAndResultRowsThirtyPerOptionAndFiftyTwo) {
  Enter();
  // Fixed metrics: 12 points are 6 wide and 15 high a line, bold 14 are 7 and 17.5.
  ReceiveVoteCellHeight heights;
  heights.viewWidth = 400;
  // The second option has 50 + 1 + 10 = 61 characters, or 366 points at 6 each. That is more than
  // the 292 points an option has in a view 400 wide, and less than two such lines.
  heights.voteInfo = Vote(780, kLocal, {{1, "Where", {"Yes", std::string(50, 'x') + " " + std::string(10, 'y')}}}, 2);
  heights.updateCellHeight();
  ASSERT_EQ(heights.voteCellSize.size(), 1u);
  const auto& row = *heights.voteCellSize[0];
  ASSERT_EQ(row.itemHeights.size(), 2u);
  EXPECT_FLOAT_EQ(row.itemHeights[0], 15 + 14);
  EXPECT_FLOAT_EQ(row.itemHeights[1], 30 + 14) << "61 characters at 292 points wrap onto two lines";
  // The title line of 17.5, a fixed 28 and the two option heights of 29 and 44 add up to 118.5.
  EXPECT_FLOAT_EQ(row.cellHeight, 17.5 + 28 + 29 + 44);
  // An empty option keeps the 14 points of padding, so it still takes up room in the row.
  EXPECT_FLOAT_EQ(heights.itemHeight(""), 14);

  auto ballot = OpenOwn(Vote(781, kLocal, {kSingle}, 2), false, {kGuest, kThird});
  const double width = ballot->cellFrames().viewWidth;
  // The widest option, Maybe, needs 5 * 6 = 30 points, so above this width each option stays on
  // one line and the sums below hold.
  ASSERT_GT(width, 300);
  const double ballotRow = 17.5 + 28 + 3 * (15 + 14);
  EXPECT_DOUBLE_EQ(ballot->tableViewHeightOfRow(*ballot->tableView, 0), ballotRow);
  // A table view needs row heights above zero, so a row without a question gets a tiny height and
  // not 0.
  EXPECT_DOUBLE_EQ(ballot->tableViewHeightOfRow(*ballot->tableView, 1), 0.000001) << "no question there";
  votes().OnVoteResult(kGuest, 781, false, Answer({{0, {0}}}));
  // The first answer turns the row into a result row: 132.5 for the ballot part, 3 * 30 for the
  // result lines and 52 more make 274.5.
  EXPECT_DOUBLE_EQ(ballot->tableViewHeightOfRow(*ballot->tableView, 0), ballotRow + 3 * 30 + 52);
  // The row's views stack at those heights.
  auto cell = Row(*ballot, 0);
  cell->layoutSubtreeIfNeeded();
  EXPECT_DOUBLE_EQ(cell->frame().size.height, ballotRow + 3 * 30 + 52);
  EXPECT_DOUBLE_EQ(cell->titleLabel->frame().size.height, 17.5);
  EXPECT_DOUBLE_EQ(cell->itemList[2]->frame().size.height, 29);
}

TEST_F(Ballot, AOneMinuteCountdownShowsSixtyDownToZeroAndTheCreatorsEndSendsTheStop) {
  Enter();
  // The two votes run side by side on one virtual clock, one created here and one by the guest, so
  // their ends can be compared at the same instant.
  auto own = OpenOwn(Vote(790, kLocal, {kSingle}, 2, 1), false, {kGuest, kThird});
  auto others = OpenOthers(Vote(791, kGuest, {kSingle}, 3, 1));
  const auto shown = [](KQReceiveVoteVC& ballot) { return ballot.timeContentLabel->stringValue(); };
  EXPECT_EQ(shown(*own), "1 minutes, 60 seconds left");
  // The minutes in the text are the vote's length and do not count down; only the seconds do.
  NSRunLoop::advance(30'000);
  EXPECT_EQ(shown(*own), "1 minutes, 30 seconds left");
  NSRunLoop::advance(30'000);
  EXPECT_EQ(shown(*own), "1 minutes, 0 seconds left");
  EXPECT_EQ(own->type(), KQReceiveVoteVC::kStateOpen);
  EXPECT_TRUE(RoomCalls("Room.StopVote").empty());
  // Zero is shown for a full second before the vote ends, so a one-minute vote lasts 61 seconds.
  // Stepping 999 ms and then 1 ms pins the end to that exact tick.
  NSRunLoop::advance(999);
  EXPECT_EQ(own->type(), KQReceiveVoteVC::kStateOpen);
  NSRunLoop::advance(1);
  EXPECT_EQ(own->type(), KQReceiveVoteVC::kStateEnded) << "61 s after the start";
  EXPECT_EQ(others->type(), KQReceiveVoteVC::kStateEnded);
  EXPECT_FALSE(own->isCountingDown());
  EXPECT_EQ(RoomCalls("Room.StopVote"), std::vector<std::string>{"Room.StopVote(4001,790)"})
      << "only the creator's client sends the stop";
  // A countdown still running after the end would send a second stop during these two minutes.
  NSRunLoop::advance(120'000);
  EXPECT_EQ(RoomCalls("Room.StopVote").size(), 1u);
}

TEST_F(Ballot, AClosedTabsCountdownEndsWithItAndSendsNothing) {
  Enter();
  auto ballot = OpenOwn(Vote(800, kLocal, {kSingle}, 2, 1), false, {kGuest, kThird});
  NSRunLoop::advance(10'000);
  area->onTabBarItemWillClosed(ballot->item());
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_FALSE(ballot->isCountingDown());
  // The vote had 51 seconds left when its tab was closed. If its timer had survived, it would end
  // the vote in this time and send the stop.
  NSRunLoop::advance(120'000);
  EXPECT_TRUE(RoomCalls("Room.StopVote").empty());
  EXPECT_NE(ballot->type(), KQReceiveVoteVC::kStateEnded);
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  // A folder that does not exist gives an empty list, since the error text of ls is thrown away.
  // The path is quoted because the export folder has a space in its name.
  std::vector<std::string> names;
  const std::string command = "ls -1 '" + folder + "' 2>/dev/null";
  if (FILE* list = popen(command.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, list)) {
      std::string name(line);
      if (!name.empty() && name.back() == '\n') name.pop_back();
      names.push_back(name);
    }
    pclose(list);
  }
  return names;
}

TEST_F(Ballot, TheExportIsTheGoldenTextInDocumentsCorvalinkVoteOfAThreePartHome) {
  auto vote = Vote(900, kLocal, {{1, "Eat?", {"Yes", "No"}}, {2, "Drink", {"Tea"}}}, 4);
  // The counts and shares are written into the record by hand, so the text can be checked without
  // a window or any answers: 3 and 1 of 4 give 75% and 25%.
  OptionOf(*vote, 0, 0)->selectUserCount = 3;
  OptionOf(*vote, 0, 0)->percentage = 0.75;
  OptionOf(*vote, 0, 1)->selectUserCount = 1;
  OptionOf(*vote, 0, 1)->percentage = 0.25;
  // Some literals are split right after an escape because a hex escape takes in every hex digit
  // that follows. The 1 of 15, the E of Eat and the D of Drink would otherwise become part of it.
  const std::string golden =
      "Title\xEF\xBC\x9Alunch\n"
      "Description\xEF\xBC\x9Awhere we eat\n"
      "Duration\xEF\xBC\x9A" "15minutes\n\n"
      "Question\xEF\xBC\x9A" "Eat?\n"
      "Kind\xEF\xBC\x9ASingle choice\n"
      "Option\xEF\xBC\x9A\t\tVotes\xEF\xBC\x9A\t\tShare\xEF\xBC\x9A\n"
      "A.Yes\t\t3\t\t75%\n"
      "B.No\t\t1\t\t25%\n"
      "\n"
      "Question\xEF\xBC\x9A" "Drink\n"
      "Kind\xEF\xBC\x9AMultiple choice\n"
      "Option\xEF\xBC\x9A\t\tVotes\xEF\xBC\x9A\t\tShare\xEF\xBC\x9A\n"
      "A.Tea\t\t0\t\t0%\n"
      "\n";
  EXPECT_EQ(voteexport::Content(*vote), golden);

  Enter();
  // The test's home is "/tmp/corva-test-XXXXXX": three parts.
  ASSERT_EQ(std::count(home.path().begin(), home.path().end(), '/'), 2);
  auto ballot = OpenOwn(vote, false, {kGuest, kThird, 4005, 4006});
  // The first press ends the vote and the second one exports. The result must still equal the
  // golden text, so neither opening nor stopping the vote may alter the counts set above.
  ballot->resultButton->performClick();
  ballot->resultButton->performClick();
  const std::string folder = home.path() + "/Documents/Corvalink Vote/";
  EXPECT_EQ(ballot->directPath(), folder);
  ASSERT_EQ(ballot->exportedFile().rfind(folder, 0), 0u) << ballot->exportedFile();
  const std::string name = ballot->exportedFile().substr(folder.size());
  EXPECT_EQ(name.rfind("Vote Results-", 0), 0u) << name;
  // The time in the name differs from run to run, so only its length is compared with a sample of
  // the same form.
  EXPECT_EQ(name.size(), std::string("Vote Results-2027-01-02 12:00:00.txt").size()) << name;
  EXPECT_EQ(testsupport::ReadFile(ballot->exportedFile()), golden);
  // iconv returns an error status for bytes that are not valid UTF-8, so converting to the same
  // encoding works as a check. The quotes keep the spaces in the file name together.
  const std::string check = "iconv -f UTF-8 -t UTF-8 '" + ballot->exportedFile() + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << "iconv reads it as UTF-8";
  EXPECT_TRUE(ballot->saveCompleteWindow->isVisible());
  EXPECT_EQ(ballot->saveResultHintLabel->stringValue(), "The vote results were saved in " + folder);
}

TEST_F(Ballot, TwoExportsInOneSecondWriteOneNameAndAnOpenWindowIsNotShownAgain) {
  Enter();
  auto ballot = OpenOwn(Vote(910, kLocal, {kSingle}, 2), false, {kGuest, kThird});
  ballot->resultButton->performClick();
  ASSERT_EQ(ballot->type(), KQReceiveVoteVC::kStateEnded);
  const std::string folder = home.path() + "/Documents/Corvalink Vote/";
  // The wall clock may tick between two presses: try until both fall in one second.
  bool sameSecond = false;
  for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
    // Each attempt starts without the folder, so files left by an earlier attempt that crossed a
    // second cannot add to the count.
    std::system(("rm -rf '" + folder + "'").c_str());
    // The name holds the time to the second. Taking it before the first export and again after the
    // second shows whether both fell within one second.
    const std::string before = voteexport::FileName();
    ballot->resultButton->performClick();
    ASSERT_TRUE(ballot->saveCompleteWindow->isVisible());
    // This marks the open window: preparing it again would overwrite the text with the usual hint.
    ballot->saveResultHintLabel->setStringValue("shown once");
    votes().OnVoteResult(kGuest, 910, false, Answer({{0, {0}}}));
    ballot->resultButton->performClick();
    sameSecond = voteexport::FileName() == before;
    if (!sameSecond) {
      // The window is closed before another attempt, so the next export has to show it anew.
      ballot->cancelButton->performClick();
      continue;
    }
    EXPECT_EQ(Names(folder).size(), 1u) << "the second replaced the first";
    EXPECT_EQ(ballot->saveResultHintLabel->stringValue(), "shown once") << "the open window was not prepared again";
    EXPECT_TRUE(ballot->saveCompleteWindow->isVisible());
  }
  EXPECT_TRUE(sameSecond);
  ballot->cancelButton->performClick();
  EXPECT_FALSE(ballot->saveCompleteWindow->isVisible());
}

TEST_F(Ballot, AFolderThatCannotBeMadeShowsItsAlertAndTheExportCanBeTriedAgain) {
  Enter();
  auto ballot = OpenOwn(Vote(920, kLocal, {kSingle}, 2), false, {kGuest, kThird});
  // This press only stops the vote. The export that has to fail is the next one, made after the
  // file blocks the folder.
  ballot->resultButton->performClick();
  // Documents is a file: no folder can be made in it, not even by root.
  testsupport::WriteFile(home.path() + "/Documents", "not a folder");
  ballot->resultButton->performClick();
  ASSERT_TRUE(ballot->alert);
  EXPECT_EQ(ballot->alert->messageText(), Text("CreateResultDocumentsError"));
  EXPECT_TRUE(ballot->alert->isSheetRunning());
  EXPECT_FALSE(ballot->saveCompleteWindow->isVisible());
  EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateEnded);
  // The alert's sheet is dismissed and the blocking file removed before the retry, which must then
  // succeed on the same ballot.
  ballot->alert->buttons().at(0)->performClick();
  std::remove((home.path() + "/Documents").c_str());
  ballot->resultButton->performClick();
  EXPECT_TRUE(ballot->saveCompleteWindow->isVisible());
}

TEST_F(Ballot, OkOpensTheFolderWithTheXdgOpenFirstOnThePath) {
  Enter();
  testsupport::TempDir stubs;
  const std::string record = stubs / "called";
  testsupport::WriteFile(stubs / "xdg-open", "#!/bin/sh\n{ printf '%s\\n' \"$#\" \"$1\" \"$PWD\"; } > '" + record +
                                                 ".tmp' && mv '" + record + ".tmp' '" + record + "'\n");
  ::chmod((stubs / "xdg-open").c_str(), 0755);
  const char* oldPath = std::getenv("PATH");
  // The value is copied because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::string saved = oldPath ? oldPath : "";
  ::setenv("PATH", (stubs.path() + ":" + saved).c_str(), 1);
  auto ballot = OpenOwn(Vote(930, kLocal, {kSingle}, 2), false, {kGuest, kThird});
  ballot->resultButton->performClick();
  ballot->resultButton->performClick();
  ASSERT_TRUE(ballot->saveCompleteWindow->isVisible());
  ballot->okButton->performClick();
  EXPECT_FALSE(ballot->saveCompleteWindow->isVisible());
  std::string called;
  // The script runs as a separate process and may finish after the click returns. The wait is at
  // most 500 * 10 ms, about 5 seconds, and ends as soon as the record has content.
  for (int i = 0; i < 500 && called.empty(); ++i) {
    called = testsupport::ReadFile(record);
    if (called.empty()) ::usleep(10'000);
  }
  ::setenv("PATH", saved.c_str(), 1);
  const std::string folder = home.path() + "/Documents/Corvalink Vote/";
  // The argument keeps the closing slash of the folder, while the shell's own working directory is
  // printed without one.
  EXPECT_EQ(called, "1\n" + folder + "\n" + home.path() + "/Documents/Corvalink Vote\n")
      << "one argument, the folder, run in that folder";
}

}  // namespace
}  // namespace votetest
