// The call-user table: id-0 lookups, name updates of active calls only, the number
// index, and the sets, queues and pending list the callers batch their work with.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <vector>

#include "clientcommon/meetingcore/CCallUserManager.h"

namespace {

CallUserInfo Call(uint32_t id, const char* number, uint32_t state = 800, uint32_t roomUserId = 0) {
  CallUserInfo call;
  call.dwCallUserID = id;
  call.strCallNum = number;
  call.nCallState = state;
  call.dwRoomUserID = roomUserId;
  call.strNickName = "callee";
  return call;
}

std::vector<uint32_t> Ids(const std::list<CallUserInfo>& calls) {
  std::vector<uint32_t> ids;
  for (const CallUserInfo& call : calls) ids.push_back(call.dwCallUserID);
  return ids;
}

// The call's own fields stand in their order, the callee fields of the call-out
// commands in theirs; the nick name is shared.
TEST(CallUserTable, RecordFieldsStandInOrder) {
  const CallUserInfo call;
  const auto at = [&](const auto& field) { return reinterpret_cast<const char*>(&field); };
  const std::vector<const char*> own = {at(call.dwCallUserID), at(call.strNickName), at(call.bSex),
                                        at(call.strCallNum),   at(call.strCallText), at(call.nCallState),
                                        at(call.dwRoomUserID), at(call.bCallFlag)};
  const std::vector<const char*> callee = {at(call.dwUserID), at(call.bNotRoomUser), at(call.strNumber),
                                           at(call.strNickName)};
  EXPECT_TRUE(std::is_sorted(own.begin(), own.end(), std::less<>()));
  EXPECT_TRUE(std::is_sorted(callee.begin(), callee.end(), std::less<>()));
}

TEST(CallUserTable, IdZeroLookupsFailEvenWhenStored) {
  CCallUserManager table;
  table.AddCallUser(Call(0, "100", 801, 0));
  table.AddCallUser(Call(3, "200", 801, 7));
  CallUserInfo out = Call(99, "untouched");
  EXPECT_FALSE(table.GetCallUser(0, &out));
  EXPECT_FALSE(table.GetCallUserByRoomUserID(0, &out));
  EXPECT_EQ(out.dwCallUserID, 99u);
  EXPECT_FALSE(table.GetCallUser(4, &out));
  ASSERT_TRUE(table.GetCallUserByRoomUserID(7, &out));
  EXPECT_EQ(out.dwCallUserID, 3u);
  ASSERT_TRUE(table.GetCallUserByNumber("100", &out));
  EXPECT_EQ(out.dwCallUserID, 0u);
}

TEST(CallUserTable, NickNameChangesOnlyForActiveCalls) {
  struct Case {
    uint32_t state;
    bool changed;
  };
  const Case cases[] = {{800, false}, {801, true}, {802, true}, {803, false}, {804, true}, {805, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    CCallUserManager table;
    table.AddCallUser(Call(5, "300", c.state));
    table.UpdateNickName(5, "New Name", 2);
    table.UpdateNickName(6, "absent", 2);
    CallUserInfo out;
    ASSERT_TRUE(table.GetCallUser(5, &out));
    EXPECT_EQ(out.strNickName, c.changed ? "New Name" : "callee");
    EXPECT_EQ(out.bSex, c.changed ? 2 : 0);
    EXPECT_EQ(table.IsNumberActive("300"), c.changed);
  }
}

TEST(CallUserTable, RemoveTakesOneNumberIndexEntry) {
  CCallUserManager table;
  const CallUserInfo call = Call(9, "400", 801);
  table.AddCallUser(call);
  table.AddCallUser(call);
  EXPECT_TRUE(table.IsNumberActive("400"));
  table.RemoveCallUser(call);
  CallUserInfo out;
  EXPECT_FALSE(table.HasCallUser());
  EXPECT_FALSE(table.GetCallUserByNumber("400", &out));
  EXPECT_FALSE(table.IsNumberActive("400"));
  // The index entry left over leads to the record again once it is back.
  table.ModifyCallUser(call);
  EXPECT_FALSE(table.HasCallUser());
  table.UpdateCallUser(call);
  ASSERT_TRUE(table.GetCallUserByNumber("400", &out));
  table.RemoveCallUser(call);
  table.RemoveCallUser(call);
  table.AddCallUser(Call(9, "400", 800));
  table.RemoveCallUser(call);
  EXPECT_FALSE(table.GetCallUserByNumber("400", &out));
}

TEST(CallUserTable, StatesFlagsAndOverwrites) {
  CCallUserManager table;
  table.AddCallUser(Call(1, "500"));
  CallUserInfo overwrite = Call(1, "501", 802);
  overwrite.strCallText = "text";
  table.AddCallUser(overwrite);
  CallUserInfo out;
  ASSERT_TRUE(table.GetCallUserByNumber("500", &out));  // the first entry still leads to id 1
  EXPECT_EQ(out.strCallText, "text");
  EXPECT_TRUE(table.IsNumberActive("500"));

  CallUserInfo probe = Call(1, "");
  ASSERT_TRUE(table.SetCallState(&probe, 810));
  EXPECT_EQ(probe.strCallNum, "501");
  EXPECT_EQ(probe.nCallState, 810u);
  ASSERT_TRUE(table.SetCallFlag(&probe, 1));
  EXPECT_EQ(probe.bCallFlag, 1);
  EXPECT_TRUE(table.SetCallState(1, 804));
  EXPECT_FALSE(table.SetCallState(2, 804));
  CallUserInfo absent = Call(2, "x");
  EXPECT_FALSE(table.SetCallState(&absent, 801));
  EXPECT_FALSE(table.SetCallFlag(&absent, 1));
  EXPECT_EQ(absent.strCallNum, "x");
  EXPECT_FALSE(table.ModifyCallUser(absent));
  std::map<uint32_t, CallUserInfo> all;
  ASSERT_TRUE(table.GetCallUserMap(&all));
  EXPECT_EQ(all.at(1).nCallState, 804u);
  EXPECT_TRUE(table.IsCallState(all.at(1), 804));
}

TEST(CallUserTable, SetsQueuesAndPendingList) {
  CCallUserManager table;
  const std::list<CallUserInfo> calls = {Call(1, "a", 801), Call(2, "b", 802), Call(3, "c", 801), Call(4, "d", 800)};
  for (const CallUserInfo& call : calls) table.AddCallUser(call);
  table.AddIDToSetA(2);
  table.AddIDToSetA(3);
  table.AddIDToSetB(1);
  table.AddIDToSetC(4);
  table.PushIDQueue1({5, 6});
  table.PushIDQueue1({7});
  table.PushIDQueue2({8});
  table.SetValueA(11);
  table.SetValueB(12);
  EXPECT_EQ(table.GetValueB(), 12u);

  struct Case {
    const char* name;
    bool (*apply)(CCallUserManager&, std::list<CallUserInfo>*);
    bool result;
    std::vector<uint32_t> ids;
  };
  const Case cases[] = {
      {"keep in set A", [](CCallUserManager& t, std::list<CallUserInfo>* l) { return t.KeepInSetA(l); }, true, {2, 3}},
      {"drop in set B", [](CCallUserManager& t, std::list<CallUserInfo>* l) { return t.DropInSetB(l); }, true, {2, 3, 4}},
      {"drop in set C", [](CCallUserManager& t, std::list<CallUserInfo>* l) { return t.DropInSetC(l); }, true, {1, 2, 3}},
      {"keep state 801", [](CCallUserManager& t, std::list<CallUserInfo>* l) { return t.KeepInState(l, 801); }, true,
       {1, 3}},
      {"keep state 809", [](CCallUserManager& t, std::list<CallUserInfo>* l) { return t.KeepInState(l, 809); }, false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::list<CallUserInfo> list = calls;
    EXPECT_EQ(c.apply(table, &list), c.result);
    EXPECT_EQ(Ids(list), c.ids);
  }

  // Removing a call takes its id out of sets B and C, not out of set A.
  table.RemoveCallUser(calls.front());
  table.RemoveCallUser(calls.back());
  std::list<CallUserInfo> list = calls;
  table.DropInSetB(&list);
  table.DropInSetC(&list);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{1, 2, 3, 4}));

  uint32_t id = 0;
  std::vector<uint32_t> popped;
  while (table.PopIDQueue1(&id)) popped.push_back(id);
  EXPECT_EQ(popped, (std::vector<uint32_t>{5, 6, 7}));
  ASSERT_TRUE(table.PopIDQueue2(&id));
  EXPECT_EQ(id, 8u);
  EXPECT_FALSE(table.PopIDQueue2(&id));
  EXPECT_EQ(id, 8u);

  std::list<CallUserInfo> pending = {Call(50, "p")};
  EXPECT_FALSE(table.AddPending({}));
  EXPECT_TRUE(table.AddPending(calls));
  ASSERT_TRUE(table.GetPending(&pending));
  EXPECT_EQ(Ids(pending), (std::vector<uint32_t>{1, 2, 3, 4}));

  // ClearAll keeps the pending list; ClearCallUsers keeps the queues.
  table.PushIDQueue2({9});
  table.ClearCallUsers();
  EXPECT_FALSE(table.HasCallUser());
  ASSERT_TRUE(table.PopIDQueue2(&id));
  table.PushIDQueue1({10});
  table.ClearAll();
  EXPECT_FALSE(table.PopIDQueue1(&id));
  list = calls;
  table.KeepInSetA(&list);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(table.GetPending(&pending));
  table.ClearPending();
  EXPECT_FALSE(table.GetPending(&pending));
  EXPECT_TRUE(pending.empty());
  std::map<uint32_t, CallUserInfo> all;
  EXPECT_FALSE(table.GetCallUserMap(&all));
}

}  // namespace
