// The layout record's operations and the vote record's defaults and ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "platform/clock.h"

namespace {

TEST(WndStateRecord, DefaultsAreThoseOfAFreshLayout) {
  const WndStateInfo s;
  EXPECT_EQ(s.bScreenID, 0);
  EXPECT_EQ(s.nLayoutMode, 1);
  EXPECT_EQ(s.fullArea, WndFullArea());
  EXPECT_EQ(s.tabArea, (WndDataArea{1, 0, 1, 0, {}}));
  EXPECT_EQ(s.splitArea, (WndDataArea{2, 0, 2, 4, {}}));
  EXPECT_EQ(s.fullDataBlock, (WndDataBlock{0, 6, 0, 0}));
  WndDataBlock block{3, 6, 9, 1};
  block.Clear();
  EXPECT_EQ(block, (WndDataBlock{0, 0, 0, 0}));
}

TEST(WndStateRecord, SetLayoutThenUpdateLayoutModeOverEveryRow) {
  const struct {
    int32_t mode, full;
    int32_t layout, style;
    std::vector<uint8_t> ids;
    int32_t updatedLayout;
    uint32_t updatedSplitUserData;
  } rows[] = {
      {1, 1, 1, 0, {1, 2}, 1, 3}, {3, 1, 3, 0, {2}, 3, 4}, {2, 1, 2, 0, {1}, 2, 3},    {5, 1, 5, 0, {1}, 2, 3},
      {9, 2, 2, 0, {1}, 2, 3},    {9, 3, 3, 0, {2}, 3, 4}, {9, 4, 1, 3, {1, 2}, 1, 3}, {9, 5, 1, 0, {1, 2}, 1, 3},
      {9, 0, 1, 0, {}, 1, 4},     {9, 6, 1, 0, {}, 1, 4},  {9, -1, 1, 0, {}, 1, 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "SetLayout(" << row.mode << ", " << row.full << ")");
    WndStateInfo s;
    s.SetLayout(row.mode, row.full);
    EXPECT_EQ(s.nLayoutMode, row.layout);
    EXPECT_EQ(s.fullArea.nStyle, row.style);
    EXPECT_EQ(s.fullArea.lsID, row.ids);
    s.UpdateLayoutMode();
    EXPECT_EQ(s.nLayoutMode, row.updatedLayout);
    EXPECT_EQ(s.splitArea.dwUserData, row.updatedSplitUserData);
  }
}

TEST(WndStateRecord, UpdateLayoutModeFollowsTheFullAreaIds) {
  const struct {
    std::vector<uint8_t> ids;
    int32_t layout;
    uint32_t splitUserData;
  } rows[] = {
      {{}, 5, 4},         // no id: no change
      {{1, 2}, 1, 3},     // two ids
      {{2, 1}, 1, 3},     // two ids, any order
      {{1}, 2, 3},        // the tab area
      {{2}, 3, 4},        // the split area
      {{7}, 1, 4},        // another area
      {{1, 2, 7}, 1, 4},  // more than two
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.ids));
    WndStateInfo s;
    s.nLayoutMode = 5;
    s.fullArea.lsID = row.ids;
    s.UpdateLayoutMode();
    EXPECT_EQ(s.nLayoutMode, row.layout);
    EXPECT_EQ(s.splitArea.dwUserData, row.splitUserData);
  }
}

TEST(WndStateRecord, SetLayoutAppendsToTheIdsAlreadyThere) {
  WndStateInfo s;
  s.fullArea.lsID = {9};
  s.SetLayout(0, 3);
  EXPECT_EQ(s.fullArea.lsID, (std::vector<uint8_t>{9, 2}));
  s.UpdateLayoutMode();
  EXPECT_EQ(s.nLayoutMode, 1);
}

TEST(WndStateRecord, BlocksOrderByTheirPositionAsAnUnsignedByte) {
  std::vector<WndDataBlock> blocks = {{200, 6, 1, 0}, {5, 6, 2, 0}, {128, 6, 3, 0}, {5, 6, 4, 0}};
  std::stable_sort(blocks.begin(), blocks.end());
  std::vector<uint32_t> ids;
  for (const WndDataBlock& b : blocks) ids.push_back(b.dwDataID);
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 4, 3, 1}));
}

TEST(VoteRecord, ANewRecordHasItsDefaults) {
  const CVoteInfo vote;
  EXPECT_EQ(vote.dwDuration, 15u);
  EXPECT_EQ(vote.bRemember, 0);
  EXPECT_EQ(vote.GetUserCount(), 0u);
  EXPECT_EQ(vote.GetVotedCount(), 0u);
  EXPECT_EQ(vote.GetGiveupCount(), 0u);
  EXPECT_TRUE(vote.lsItem.empty());
}

TEST(VoteRecord, RecordsOfTheSameMillisecondAndRandomValueGetDifferentIds) {
  platform::FreezeClockForTest();
  std::srand(11);
  const CVoteInfo first;
  std::srand(11);
  const CVoteInfo second;
  platform::ResetClockForTest();
  EXPECT_NE(first.dwVoteID, second.dwVoteID);
  // The low half is the process's counter; the high half is drawn afresh (VoteIdTest.cpp),
  // whatever the clock and the C library's generator say.
  EXPECT_EQ((second.dwVoteID - first.dwVoteID) & 0xFFFFu, 1u);
}

}  // namespace
