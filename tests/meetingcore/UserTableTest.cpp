// The participant table: nick names, adds and replacements, the data holder and the
// administrator, the member-list selection and order, and the organisation trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientcommon/meetingcore/CUserManager.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace {

RoomUserInfo User(uint32_t id, const char* nick = "", uint8_t state = 0) {
  RoomUserInfo user;
  user.dwUserID = id;
  user.strNickName = nick;
  user.bUserState = state;
  return user;
}

std::vector<uint32_t> Ids(const std::vector<RoomUserInfo>& users) {
  std::vector<uint32_t> ids;
  for (const RoomUserInfo& user : users) ids.push_back(user.dwUserID);
  return ids;
}

DeptNodeInfo Node(const char* id, const char* parent) {
  DeptNodeInfo node;
  node.nNodeType = 2;
  node.strNodeID = id;
  node.strParentID = parent;
  node.nLevel = 99;
  return node;
}

std::vector<int32_t> Levels(const std::vector<DeptNodeInfo>& nodes) {
  std::vector<int32_t> levels;
  for (const DeptNodeInfo& node : nodes) levels.push_back(node.nLevel);
  return levels;
}

class UserTableLog : public ::testing::Test {
 protected:
  void SetUp() override { meetingcore::SetCoreLog(&log); }
  void TearDown() override { meetingcore::SetCoreLog(nullptr); }
  testsupport::TextLogRecorder log;
};

TEST(UserTable, NickNameRuleReplacesOnlyTheLastInnerSlash) {
  struct Case {
    const char* given;
    const char* stored;
  };
  const Case cases[] = {{"A/B", "A B"}, {"A/B/C", "A/B C"}, {"A/B/", "A/B/"}, {"AB", "AB"}, {"/", "/"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    CUserManager table;
    RoomUserInfo added = User(1, c.given);
    table.AddUser(added);
    EXPECT_EQ(added.strNickName, c.stored);
    EXPECT_EQ(table.GetUser(1)->strNickName, c.stored);
    RoomUserInfo modified = User(1, c.given);
    ASSERT_TRUE(table.ModifyUser(1, modified));
    EXPECT_EQ(modified.strNickName, c.stored);
    EXPECT_EQ(table.GetUser(1)->strNickName, c.stored);
  }
}

TEST(UserTable, AddingAPresentIdKeepsTheRecordButTakesDataHolderAndAdministrator) {
  CUserManager table;
  RoomUserInfo first = User(5, "first");
  table.AddUser(first);
  EXPECT_EQ(table.GetAdminUserID(), 0xFFFFFFFFu);
  EXPECT_FALSE(table.HasDataUser());
  RoomUserInfo again = User(5, "again");
  again.bDataState = 2;
  again.bUserRight = 3;
  table.AddUser(again);
  EXPECT_EQ(table.GetUserCount(), 1u);
  EXPECT_EQ(table.GetUser(5)->strNickName, "first");
  EXPECT_EQ(table.GetUser(5)->bDataState, 0);
  EXPECT_TRUE(table.HasDataUser());
  EXPECT_EQ(table.GetAdminUserID(), 5u);
  RoomUserInfo holder;
  ASSERT_TRUE(table.GetDataUser(&holder));
  EXPECT_EQ(holder.strNickName, "first");
}

TEST_F(UserTableLog, ModifyUserKeepsAStoredSourceIdAndLogsIt) {
  CUserManager table;
  RoomUserInfo stored = User(4, "old");
  stored.audioChannel.dwSourceID = 7;
  table.AddUser(stored);
  RoomUserInfo fresh = User(4, "new");
  fresh.bUserLevel = 3;
  ASSERT_TRUE(table.ModifyUser(4, fresh));
  EXPECT_EQ(table.GetUser(4)->audioChannel.dwSourceID, 7u);
  EXPECT_EQ(table.GetUser(4)->strNickName, "new");
  EXPECT_EQ(table.GetUser(4)->bUserLevel, 3);
  EXPECT_EQ(log.Count("ModifyUser,user:4,dwSourceID:7.\n"), 1u);

  // A new non-zero id replaces the stored one silently; a stored 0 takes the new 0 silently.
  fresh.audioChannel.dwSourceID = 9;
  ASSERT_TRUE(table.ModifyUser(4, fresh));
  EXPECT_EQ(table.GetUser(4)->audioChannel.dwSourceID, 9u);
  RoomUserInfo none = User(6);
  table.AddUser(none);
  ASSERT_TRUE(table.ModifyUser(6, none));
  EXPECT_EQ(log.CountContaining("ModifyUser"), 1u);
  EXPECT_FALSE(table.ModifyUser(8, none));
}

TEST_F(UserTableLog, ResetAudioSourceIdReturnsTheIdToZeroForGood) {
  CUserManager table;
  RoomUserInfo stored = User(4);
  stored.audioChannel.dwSourceID = 7;
  table.AddUser(stored);
  ASSERT_TRUE(table.ResetAudioSourceID(4));
  EXPECT_EQ(table.GetUser(4)->audioChannel.dwSourceID, 0u);
  RoomUserInfo fresh = User(4, "again");
  ASSERT_TRUE(table.ModifyUser(4, fresh));
  EXPECT_EQ(table.GetUser(4)->audioChannel.dwSourceID, 0u);
  EXPECT_EQ(log.CountContaining("ModifyUser"), 0u);
  EXPECT_FALSE(table.ResetAudioSourceID(5));
}

TEST(UserTable, ModifyUserMovesTheDataHolder) {
  CUserManager table;
  RoomUserInfo holder = User(1);
  holder.bDataState = 2;
  table.AddUser(holder);
  RoomUserInfo other = User(2);
  table.AddUser(other);
  ASSERT_EQ(table.GetAdminUserID(), 0xFFFFFFFFu);

  RoomUserInfo dropped = User(1);
  dropped.bUserRight = 3;
  ASSERT_TRUE(table.ModifyUser(1, dropped));
  EXPECT_FALSE(table.HasDataUser());
  EXPECT_EQ(table.GetAdminUserID(), 0xFFFFFFFFu);  // ModifyUser leaves the administrator alone

  RoomUserInfo taking = User(2);
  taking.bDataState = 2;
  ASSERT_TRUE(table.ModifyUser(2, taking));
  RoomUserInfo out;
  ASSERT_TRUE(table.GetDataUser(&out));
  EXPECT_EQ(out.dwUserID, 2u);
  table.RemoveUser(2);
  EXPECT_FALSE(table.HasDataUser());
}

TEST(UserTable, ModifyUserOfflineKeepsTheParticipantWithItsStatesCleared) {
  CUserManager table;
  RoomUserInfo user = User(3, "u");
  user.bDataState = 2;
  user.bVNCState = 2;
  user.bGroupState = 1;
  user.bWBMarkState = 1;
  user.bUserLevel = 4;
  user.audioChannel.bState = 2;
  user.audioChannel.bHasAudio = 1;
  user.audioChannel.dwSourceID = 5;
  table.AddUser(user);
  table.ModifyUserOffline(3);
  table.ModifyUserOffline(99);
  const RoomUserInfo* stored = table.GetUser(3);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->bUserState, 1);
  EXPECT_EQ(stored->bDataState, 0);
  EXPECT_EQ(stored->bVNCState, 0);
  EXPECT_EQ(stored->bGroupState, 0);
  EXPECT_EQ(stored->bWBMarkState, 0);
  EXPECT_EQ(stored->audioChannel.bState, 0);
  EXPECT_EQ(stored->audioChannel.bHasAudio, 0);
  EXPECT_EQ(stored->audioChannel.dwSourceID, 5u);
  EXPECT_EQ(stored->bUserLevel, 4);
  EXPECT_FALSE(table.HasDataUser());
  EXPECT_EQ(table.GetUserCount(), 1u);
  EXPECT_EQ(table.GetOnlineCount(), 0u);
}

TEST(UserTable, ClearKeepsTheTreeFlagAndTheAdministrator) {
  CUserManager table;
  table.SetShowUserTree(true);
  table.SetLocalUserID(1);
  table.SetLocalAliasUserID(2);
  table.SetUserNodeList({Node("n", "")});
  table.AddDeptList({Node("d", "")}, true);
  table.AddDeptList({Node("p", "")}, false);
  RoomUserInfo admin = User(1);
  admin.bUserRight = 3;
  admin.bDataState = 2;
  table.AddUser(admin);
  table.Clear();
  EXPECT_EQ(table.GetLocalUserID(), 0u);
  EXPECT_EQ(table.GetLocalAliasUserID(), 0u);
  EXPECT_FALSE(table.HasDataUser());
  EXPECT_EQ(table.GetUserCount(), 0u);
  EXPECT_FALSE(table.HasDeptList());
  std::vector<DeptNodeInfo> nodes;
  table.GetUserNodeList(&nodes);
  EXPECT_TRUE(nodes.empty());
  EXPECT_TRUE(table.GetShowUserTree());
  EXPECT_EQ(table.GetAdminUserID(), 1u);
  // The pending part went with the rest.
  table.AddDeptList({Node("q", "")}, true);
  std::vector<DeptNodeInfo> depts;
  table.GetDeptList(&depts);
  ASSERT_EQ(depts.size(), 1u);
  EXPECT_EQ(depts[0].strNodeID, "q");
}

// Local 1, online 2, offline 3, in a group room 4, offline in a group room 5.
class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    table.SetLocalUserID(1);
    Add(User(1, "e"));
    Add(User(2, "d"));
    Add(User(3, "c", 1));
    RoomUserInfo group = User(4, "b");
    group.bGroupState = 1;
    Add(group);
    RoomUserInfo both = User(5, "a", 1);
    both.bGroupState = 1;
    Add(both);
  }
  void Add(RoomUserInfo user) { table.AddUser(user); }
  CUserManager table;
};

TEST_F(Selection, FlagsAddOfflineGroupAndLocalParticipants) {
  struct Case {
    uint32_t flags;
    std::vector<uint32_t> ids;
  };
  // Sorted: local first, then online before offline, then nick name.
  const Case cases[] = {{0, {2}},          {1, {2, 3}},          {2, {4, 2}},          {4, {1, 2}},
                        {1 | 2, {4, 2, 5, 3}}, {1 | 4, {1, 2, 3}}, {2 | 4, {1, 4, 2}}, {7, {1, 4, 2, 5, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    std::vector<RoomUserInfo> list;
    table.GetUserList(&list, c.flags);
    EXPECT_EQ(Ids(list), c.ids);
  }
}

TEST_F(Selection, OnlyTheLocalParticipantGivesNothingWithoutFlagFour) {
  CUserManager alone;
  alone.SetLocalUserID(1);
  RoomUserInfo local = User(1);
  alone.AddUser(local);
  std::vector<RoomUserInfo> list;
  alone.GetUserList(&list, 0);
  EXPECT_TRUE(list.empty());
  alone.GetUserList(&list, 4);
  EXPECT_EQ(Ids(list), std::vector<uint32_t>{1});
}

// Flag 4 lifts only the rule against the local participant: an offline local participant
// needs flag 1 as well, one in a group room flag 2.
TEST(UserTable, FlagFourStillAppliesTheOnlineAndGroupRules) {
  struct Case {
    uint8_t state;
    uint8_t group;
    uint32_t flags;
    bool listed;
  };
  const Case cases[] = {{0, 0, 4, true}, {1, 0, 4, false}, {1, 0, 4 | 1, true}, {1, 0, 1, false},
                        {0, 1, 4, false}, {0, 1, 4 | 2, true}, {0, 1, 2, false}, {1, 1, 7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.state) << "/" << int(c.group) << " flags " << c.flags);
    CUserManager table;
    table.SetLocalUserID(1);
    RoomUserInfo local = User(1, "me", c.state);
    local.bGroupState = c.group;
    table.AddUser(local);
    std::vector<RoomUserInfo> list;
    table.GetUserList(&list, c.flags);
    EXPECT_EQ(list.size(), c.listed ? 1u : 0u);
  }
}

TEST_F(Selection, GetUserListAppendsAndSortsOldAndNewTogether) {
  std::vector<RoomUserInfo> list = {User(9, "c"), User(8, "a")};
  table.GetUserList(&list, 0);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{8, 9, 2}));
}

TEST_F(Selection, ByRightLimitsToOneRightUnlessZero) {
  RoomUserInfo chair = User(6, "z");
  chair.bUserRight = 3;
  table.AddUser(chair);
  std::vector<RoomUserInfo> list;
  table.GetUserListByRight(&list, 3, 4);
  EXPECT_EQ(Ids(list), std::vector<uint32_t>{6});
  list.clear();
  table.GetUserListByRight(&list, 0, 4);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{1, 6, 2}));
}

TEST_F(Selection, NickNameSearchLeavesOutRightOneAndOfflineUnsorted) {
  RoomUserInfo listener = User(7, "xab");
  listener.bUserRight = 1;
  table.AddUser(listener);
  RoomUserInfo speaker = User(8, "ab");
  speaker.bUserRight = 2;
  table.AddUser(speaker);
  RoomUserInfo offline = User(9, "ab", 1);
  table.AddUser(offline);
  RoomUserInfo level = User(10, "zab");
  level.bUserLevel = 9;
  table.AddUser(level);
  std::vector<RoomUserInfo> list = {User(50, "kept")};
  table.SearchUserByNickName("ab", &list);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{50, 8, 10}));
}

TEST(UserTable, MemberListOrder) {
  CUserManager table;
  table.SetLocalUserID(1);
  RoomUserInfo local = User(1, "zz", 1);  // offline, still first
  RoomUserInfo seat5 = User(2, "a");
  seat5.nSeatList = 5;
  RoomUserInfo seat2 = User(3, "b");
  seat2.nSeatList = 2;
  RoomUserInfo level3 = User(4, "y");
  level3.bUserLevel = 3;
  RoomUserInfo level1 = User(5, "a");
  level1.bUserLevel = 1;
  RoomUserInfo right3 = User(6, "x");
  right3.bUserLevel = 1;
  right3.bUserRight = 3;
  RoomUserInfo nickA = User(7, "a");
  RoomUserInfo nickB = User(8, "b");
  RoomUserInfo offline = User(9, "a", 1);
  offline.nSeatList = 1;
  std::vector<RoomUserInfo> list = {offline, nickB, nickA, level1, right3, level3, seat5, seat2, local};
  table.SortUserList(&list);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{1, 3, 2, 4, 6, 5, 7, 8, 9}));
  EXPECT_LT(table.CompareUser(local, seat2), 0);
  EXPECT_GT(table.CompareUser(seat2, local), 0);
  EXPECT_LT(table.CompareUser(nickA, nickB), 0);
  EXPECT_EQ(table.CompareUser(nickA, User(70, "a")), 0);
}

TEST(UserTable, CompareUserByIdWithAbsentIds) {
  CUserManager table;
  RoomUserInfo a = User(1, "a");
  table.AddUser(a);
  RoomUserInfo b = User(2, "b");
  table.AddUser(b);
  EXPECT_EQ(table.CompareUserByID(8, 9), -1);
  EXPECT_EQ(table.CompareUserByID(8, 1), -1);
  EXPECT_EQ(table.CompareUserByID(1, 9), 1);
  EXPECT_LT(table.CompareUserByID(1, 2), 0);
  EXPECT_GT(table.CompareUserByID(2, 1), 0);
}

// Two records of the local participant tie: the order stays a strict weak order, so a
// sort of a sequence holding the local participant twice stays inside the sequence.
TEST(UserTable, SortingTheLocalParticipantTwiceAmongAThousand) {
  CUserManager table;
  table.SetLocalUserID(500);
  EXPECT_EQ(table.CompareUser(User(500), User(500)), 0);
  std::vector<RoomUserInfo> list;
  for (uint32_t i = 0; i < 1000; ++i) {
    RoomUserInfo user = User(1000 + i, "");
    user.strNickName = std::to_string((i * 7919) % 1000);
    user.nSeatList = int32_t(i % 3);
    user.bUserLevel = uint8_t(i % 4);
    list.push_back(user);
  }
  // Second and middle place: with two local records both answering -1, the first
  // partition takes one as its pivot and scans below the sequence's start.
  list.insert(list.begin() + 1, User(500, "local"));
  list.insert(list.begin() + 501, User(500, "local"));
  table.SortUserList(&list);
  ASSERT_EQ(list.size(), 1002u);
  EXPECT_EQ(list[0].dwUserID, 500u);
  EXPECT_EQ(list[1].dwUserID, 500u);
  for (size_t i = 2; i + 1 < list.size(); ++i) ASSERT_LE(table.CompareUser(list[i], list[i + 1]), 0) << i;
}

TEST(UserTable, TreeLevelsFollowParentsListedEarlier) {
  CUserManager table;
  table.SetUserNodeList({Node("A", ""), Node("B", "A"), Node("C", "B"), Node("D", "missing")});
  std::vector<DeptNodeInfo> nodes;
  ASSERT_TRUE(table.GetUserNodeList(&nodes));
  EXPECT_EQ(Levels(nodes), (std::vector<int32_t>{1, 2, 3, 1}));
  table.SetUserNodeList({Node("C", "B"), Node("B", "A"), Node("A", "")});
  table.GetUserNodeList(&nodes);
  EXPECT_EQ(Levels(nodes), (std::vector<int32_t>{1, 1, 1}));
  // An empty parent id matches an empty node id standing earlier.
  table.SetUserNodeList({Node("", "x"), Node("E", "")});
  table.GetUserNodeList(&nodes);
  EXPECT_EQ(Levels(nodes), (std::vector<int32_t>{1, 2}));
}

TEST(UserTable, DepartmentPartsWaitForTheLastOne) {
  CUserManager table;
  table.AddDeptList({Node("A", ""), Node("B", "A")}, false);
  EXPECT_FALSE(table.HasDeptList());
  std::vector<DeptNodeInfo> tree;
  table.GetUserTreeNodeList(&tree);
  EXPECT_TRUE(tree.empty());
  table.AddDeptList({Node("C", "B")}, true);
  EXPECT_TRUE(table.HasDeptList());
  table.GetUserTreeNodeList(&tree);
  EXPECT_EQ(Levels(tree), (std::vector<int32_t>{1, 2, 3}));
  // The next list starts afresh.
  table.AddDeptList({Node("X", "")}, true);
  table.GetDeptList(&tree);
  ASSERT_EQ(tree.size(), 1u);
  RoomUserInfo user = User(1);
  user.strDeptID = "X";
  EXPECT_EQ(table.GetUserTreeNodeID(user), "X");
}

TEST(UserTable, LookupsAndCopies) {
  CUserManager table;
  RoomUserInfo out = User(77, "untouched");
  EXPECT_EQ(table.GetLocalUser(), nullptr);
  EXPECT_FALSE(table.GetLocalUser(&out));
  EXPECT_FALSE(table.GetUser(3, &out));
  EXPECT_FALSE(table.GetUserByName(nullptr, &out));
  EXPECT_EQ(out.strNickName, "untouched");
  RoomUserInfo first = User(3, "n");
  first.strUserName = "bob";
  first.vclMgr.AddChannel({0, 0, 1, 2, 1, 1, "cam"});
  table.AddUser(first);
  RoomUserInfo second = User(4);
  second.strUserName = "bob";
  table.AddUser(second);
  ASSERT_TRUE(table.GetUserByName("bob", &out));
  EXPECT_EQ(out.dwUserID, 3u);
  EXPECT_FALSE(table.GetUserByName("Bob", &out));
  table.SetLocalUserID(4);
  EXPECT_EQ(table.GetLocalUser()->dwUserID, 4u);

  CUserManager copy = table;
  copy.GetUser(3)->vclMgr.Clear();
  EXPECT_EQ(table.GetUser(3)->vclMgr.GetChannelCount(), 1u);
  EXPECT_EQ(copy.GetLocalUserID(), 4u);
  table.ClearRecvVideoState();
  EXPECT_FALSE(table.GetUser(3)->vclMgr.IsRecvVideo());
  EXPECT_EQ(table.GetUser(3)->vclMgr.GetChannelState(1), 2);
}

}  // namespace

namespace {

// The command-line tool fills a table from a fixture through the table's own operations.
TEST(UserTableTool, PrintsTheSortedMemberListHolderAdministratorLevelsAndCounts) {
  const std::string output = testsupport::ShellOutput(std::string(CORECLI_PATH) + " users --fixture " +
                                                      CORVA_TEST_DATA + "/users/members.json");
  EXPECT_EQ(output,
            "members:\n"
            "  1 Me Local state=0 seat=0 level=0 right=0 dept=A\n"
            "  3 Bob state=0 seat=2 level=0 right=0 dept=\n"
            "  2 Ann state=0 seat=5 level=0 right=0 dept=\n"
            "  4 Cid state=0 seat=0 level=3 right=3 dept=\n"
            "data holder: 3\n"
            "administrator: 4\n"
            "node levels: n1=1 n2=2\n"
            "department levels: A=1 B=2 C=3\n"
            "users: 6 online: 5\n");
}

}  // namespace
