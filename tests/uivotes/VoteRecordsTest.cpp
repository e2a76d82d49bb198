// The vote records and editor models start as the editor and the ballot expect them.
#include <gtest/gtest.h>

#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/VoteEditorModels.h"
#include "ui/foundation/models/VoteObjects.h"

namespace {

// Checks freshly made vote records and editor models, without a window, manager or room. The
// records are read through one table, in which every number and flag is turned into a double so
// that a single loop can compare them; the values are small enough for this to be exact. The
// editor models are checked for owning their options separately.
TEST(VoteRecords, StartWithTheirDefaults) {
  VoteInfoObj vote;
  VoteOptionObj option;
  VoteItemObj item;
  VoteResultItemObj result;
  VoteCellHeight height;
  struct Case {
    const char* what;
    double value, expected;
  } cases[] = {
      {"vote duration (minutes)", double(vote.dura), 15},
      {"vote id", double(vote.voteID), 0},
      {"creator", double(vote.creatorID), 0},
      {"asked", double(vote.allUserCount), 0},
      {"voted", double(vote.votedUserCount), 0},
      {"abstained", double(vote.giveUpUserCount), 0},
      {"questions", double(vote.itemList->count()), 0},
      {"question type", double(item.type), 0},
      {"options", double(item.optionList->count()), 0},
      {"option count", double(option.selectUserCount), 0},
      {"option share", option.percentage, 0},
      {"option picked", double(option.isSelected), 0},
      {"result question", double(result.itemIndex), -1},
      {"result picks", double(result.itemSelectList->count()), 0},
      {"ballot row height", height.cellHeight, 30},
      {"ballot option heights", double(height.itemHeights.size()), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
  EXPECT_TRUE(vote.name->utf8().empty() && vote.desc->utf8().empty());
}

// The editor relies on this start: a question is there to be shown at once, already with two
// options to fill in.
TEST(VoteRecords, ANewVoteHoldsOneSingleChoiceQuestionWithTwoEmptyOptions) {
  VoteInfoModel vote;
  ASSERT_EQ(vote.subVoteInfos.size(), 1u);
  const auto& question = *vote.subVoteInfos[0];
  EXPECT_TRUE(question.isRadio);
  EXPECT_EQ(question.subTopic, "");
  ASSERT_TRUE(question.items);
  ASSERT_EQ(question.items->size(), 2u);
  // Compares the pointers. If both entries were one object, typing into the first option would
  // change the second too.
  EXPECT_NE((*question.items)[0], (*question.items)[1]) << "two options of their own";
  for (const auto& option : *question.items) {
    EXPECT_EQ(option->content, "");
    EXPECT_FALSE(option->isSelected);
  }
  EXPECT_EQ(vote.topic, "");
  EXPECT_EQ(vote.desc, "");
  // Both temporary questions live until the end of the statement, so two different lists cannot
  // appear equal through a reused address.
  EXPECT_NE(SubVoteInfoModel().items, SubVoteInfoModel().items) << "each question its own list";
}

// The row takes the id and the name from the participant; being chosen is the row's own state and
// starts as false.
TEST(VoteRecords, AVoterRowTakesTheParticipantUnchosen) {
  RoomUserInfoObj user;
  user.dwUserID = 4711;
  user.strNickName->setString("Ada");
  VoteUserModel row(user);
  EXPECT_EQ(row.userID, 4711u);
  EXPECT_EQ(row.name, "Ada");
  EXPECT_FALSE(row.isSelected);
}

}  // namespace
