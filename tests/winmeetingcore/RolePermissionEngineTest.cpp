// The role permission engine: the shared name table, role and participant checks with
// overrides, derived roles and the super-manager flag, and the role caches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "tests/winmeetingcore/MeetingDataKit.h"
#include "windows/client/meetingcore/RolePermissionEngine.h"

namespace rolepermissiontest {
namespace {

using meetingcore::PermissionList;
using meetingcore::RoleInfo;
using meetingcore::RoleList;
using meetingcore::RolePermissionEngine;
using meetingcore::RoomUserInfo;

// Indexes into the name table, where counting starts at 1 because index 0 stands for no
// permission. The tests pair them with roles that hold the permission by name, so a shift in the
// fixed names would show up here.
constexpr uint32_t kVideo = 11;
constexpr uint32_t kChat = 44;
constexpr uint32_t kKickUser = 67;

// Permissions are given to a role by name, whereas the checks ask by index; the name table links
// the two.
RoleInfo Role(const wchar_t* code, std::initializer_list<const wchar_t*> permissions) {
  RoleInfo role;
  role.strRoleCode = code;
  for (const wchar_t* name : permissions) role.setPermission.insert(name);
  return role;
}

RoomUserInfo User(uint32_t id, const wchar_t* role) {
  RoomUserInfo user;
  user.dwUserID = id;
  user.strRole = role;
  return user;
}

// An engine bound to a container whose local user (id 1) is an attendee, with the roles
// installed.
struct Room {
  // Declared before the engine and so destroyed after it, because the engine is bound to the
  // container's address.
  wincoretest::UsersOnlyContainer container;
  RolePermissionEngine engine;

  // Resets the name table of the whole process, which drops names appended by earlier tests. An
  // index obtained for an appended name before a Room is built is therefore stale afterwards,
  // while the fixed names keep theirs.
  explicit Room(RoleList roles) {
    RolePermissionEngine::InitRolePermissionStringTable();
    container.users.SetLocalUser(User(1, L"attendee"));
    EXPECT_TRUE(engine.Init(&container));
    engine.UpdateInitCompleted(std::make_shared<RoleList>(std::move(roles)),
                               std::make_shared<meetingcore::RolePermissionTable>());
  }
};

// No permission is held by two of these roles, so a granted check points to exactly one role as
// its source.
RoleList StandardRoles() {
  return {Role(L"attendee", {L"Chat"}), Role(L"presenter", {L"Video"}), Role(L"old_presenter", {L"KickUser"}),
          Role(L"data_sharer", {L"Appshare"}), Role(L"admin", {L"LockMeeting"}), Role(L"super", {L"CloseMeeting"})};
}

TEST(RolePermissionEngine, NamesShareTheLandedTableAndNewNamesAreAppendedOnce) {
  RolePermissionEngine::InitRolePermissionStringTable();
  ::RolePermissionEngine::InitRolePermissionStringTable();
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex(L"Video"), kVideo);
  EXPECT_EQ(::RolePermissionEngine::GetRolePermissionIndex("Video"), kVideo);
  // Reading a name back needs a bound engine. The roles are empty so that they bring no names of
  // their own into the table.
  Room room({});
  // Slot 0 is counted in kFixedNameCount but has no name, so the fixed names run from 1 to
  // kFixedNameCount - 1 and index i matches element i - 1 of the array.
  for (uint32_t index = 1; index < RolePermissionEngine::kFixedNameCount; ++index) {
    const wchar_t* wide = room.engine.GetPermissionName(index);
    ASSERT_NE(wide, nullptr) << index;
    // The wide name is narrowed unit by unit, which gives the same text for plain ASCII names.
    EXPECT_EQ(std::string(wide, wide + wcslen(wide)), kFixedRolePermissionNames[index - 1]) << index;
  }
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex(L"DisableModifySelfUserInfo"), 93u);
  // An unknown name takes the next free index, and asking again finds it there: 94 both times.
  // Names are compared with letter case, so "video" is a new name at 95 and does not resolve to
  // 11.
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex(L"SomethingNew"), 94u);
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex(L"SomethingNew"), 94u);
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex(L"video"), 95u);
}

// Servers add names to the one table of the process: one sending ever new names fills
// it to its limit and no further; names held before keep their index.
TEST(RolePermissionEngine, TheNameTableStopsGrowingAtItsLimit) {
  RolePermissionEngine::InitRolePermissionStringTable();
  const uint32_t early = RolePermissionEngine::GetRolePermissionIndex(L"EarlyName");
  // 500 more names than the limit, so the table is full well before the loop ends, however many
  // names it held at the start.
  for (uint32_t i = 0; i < RolePermissionEngine::kMaxNameCount + 500; ++i)
    RolePermissionEngine::GetRolePermissionIndex(L"Flood" + std::to_wstring(i));
  EXPECT_EQ(RolePermissionEngine::GetPermissionTableSize(), RolePermissionEngine::kMaxNameCount);
  // With the table full, a new name gets index 0. The checks deny index 0, so a permission that
  // could not be registered is refused and cannot be mistaken for another one.
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex(L"OneMore"), 0u) << "past the limit: the empty name";
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex(L"EarlyName"), early);
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex(L"Video"), kVideo);
  EXPECT_EQ(RolePermissionEngine::GetPermissionTableSize(), RolePermissionEngine::kMaxNameCount);
  // A reset cuts the table back to the fixed names: OneMore, refused while it was full, now gets
  // the first free index. The second reset removes OneMore again, so that later tests in this
  // process start from the fixed names.
  RolePermissionEngine::InitRolePermissionStringTable();
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex(L"OneMore"), RolePermissionEngine::kFixedNameCount);
  RolePermissionEngine::InitRolePermissionStringTable();
}

TEST(RolePermissionEngine, NameQueriesNeedABoundEngine) {
  // The names are shared by the process, yet reading one through an engine needs a successful
  // Init; even a valid index gives null here.
  RolePermissionEngine unbound;
  EXPECT_EQ(unbound.GetPermissionName(kVideo), nullptr);
  EXPECT_FALSE(unbound.Init(nullptr));
  Room room(StandardRoles());
  EXPECT_EQ(room.engine.GetPermissionName(0), nullptr);
  EXPECT_STREQ(room.engine.GetPermissionName(kVideo), L"Video");
  // The table size is one past the last valid index. Together with index 0 this covers both ends
  // of the range.
  EXPECT_EQ(room.engine.GetPermissionName(RolePermissionEngine::GetPermissionTableSize()), nullptr);
}

TEST(RolePermissionEngine, AnOverrideDecidesBeforeTheRole) {
  Room room(StandardRoles());
  room.container.users.AddUser(User(2, L"attendee"));
  EXPECT_TRUE(room.engine.CheckUserPermission(kChat, 2));
  // State 0 denies what the attendee role grants, and state 1 grants what it lacks. State 2
  // further down removes the override instead of setting one, so Chat is answered by the role
  // again and is granted.
  room.engine.SetUserPermission(2, L"Chat", 0);
  EXPECT_FALSE(room.engine.CheckUserPermission(kChat, 2));
  room.engine.SetUserPermission(2, L"Video", 1);
  EXPECT_TRUE(room.engine.CheckUserPermission(kVideo, 2));
  room.engine.SetUserPermission(2, L"Chat", 2);
  EXPECT_TRUE(room.engine.CheckUserPermission(kChat, 2));

  // A 6602 merge: 2 drops, any other non-zero grants, 0 denies.
  room.engine.MergeUserPermissions({{2, PermissionList{{L"Video", meetingcore::kPermissionRemove},
                                                       {L"Chat", meetingcore::kPermissionDeny},
                                                       {L"KickUser", meetingcore::PermissionState(5)}}}});
  // Video had a granting override until the merge dropped it, and the attendee role has no Video,
  // so the answer falls back to false. Chat had no override left and now gets a denying one.
  // KickUser came with the value 5, which counts as a grant.
  EXPECT_FALSE(room.engine.CheckUserPermission(kVideo, 2));
  EXPECT_FALSE(room.engine.CheckUserPermission(kChat, 2));
  EXPECT_TRUE(room.engine.CheckUserPermission(kKickUser, 2));
}

TEST(RolePermissionEngine, DerivedRolesGrantInTheSingleCheck) {
  Room room(StandardRoles());
  // This user is not added to the container: the ByInfo checks take role and states from the
  // record passed in, so changing a field takes effect at the next call.
  RoomUserInfo user = User(3, L"attendee");
  EXPECT_FALSE(room.engine.CheckUserPermissionByInfo(kKickUser, &user));
  // One state brings two further roles, "presenter" and "old_presenter", on top of the user's own.
  // The sharer and manager states are separate and each opens a different role, as the Appshare
  // and LockMeeting checks below show.
  user.bDataState = 2;
  EXPECT_TRUE(room.engine.CheckUserPermissionByInfo(kKickUser, &user));  // through "old_presenter"
  EXPECT_TRUE(room.engine.CheckUserPermissionByInfo(kVideo, &user));     // through "presenter"
  const uint32_t appshare = RolePermissionEngine::GetRolePermissionIndex(L"Appshare");
  EXPECT_FALSE(room.engine.CheckUserPermissionByInfo(appshare, &user));
  user.bDataSharerState = 2;
  EXPECT_TRUE(room.engine.CheckUserPermissionByInfo(appshare, &user));
  const uint32_t lock = RolePermissionEngine::GetRolePermissionIndex(L"LockMeeting");
  user.bManagerState = 2;
  EXPECT_TRUE(room.engine.CheckUserPermissionByInfo(lock, &user));
  EXPECT_FALSE(room.engine.CheckUserPermission(kChat, 99));  // unknown participant
}

TEST(RolePermissionEngine, AnySuperManagerFlagCountsInBothChecks) {
  Room room(StandardRoles());
  const uint32_t close = RolePermissionEngine::GetRolePermissionIndex(L"CloseMeeting");
  // Both 1 and 2 must count as set. The single and the multiple check are asked with the same
  // record, so that they cannot drift apart on this rule.
  for (uint8_t flag : {0, 1, 2}) {
    RoomUserInfo user = User(4, L"attendee");
    user.bSuperManager = flag;
    const bool expected = flag != 0;
    EXPECT_EQ(room.engine.CheckUserPermissionByInfo(close, &user), expected) << int(flag);
    // Filled with a value that is neither 0 nor 1, so a denial has to be written by the call and
    // cannot be left over from the initial contents.
    uint8_t results[2] = {0xEE, 0xEE};
    ASSERT_TRUE(room.engine.CheckUserPermissionsByInfo(results, {close, kChat}, &user)) << int(flag);
    EXPECT_EQ(results[0], expected ? 1 : 0) << int(flag);
    EXPECT_EQ(results[1], 1) << int(flag);
  }
}

TEST(RolePermissionEngine, MultipleCheckTakesOverridesThenRolesAndDeniesTheRest) {
  Room room(StandardRoles());
  RoomUserInfo user = User(5, L"attendee");
  user.bDataState = 2;
  room.container.users.AddUser(user);
  room.engine.SetUserPermission(5, L"Chat", 0);
  const uint32_t lock = RolePermissionEngine::GetRolePermissionIndex(L"LockMeeting");
  uint8_t results[4] = {};
  // Results follow the order of the indexes asked. LockMeeting belongs to "admin", which this user
  // is not, and index 0 names no permission; both are written as 0 and the call still returns
  // true.
  ASSERT_TRUE(room.engine.CheckUserPermissions(results, {kChat, kVideo, lock, 0}, 5));
  EXPECT_EQ(results[0], 0);  // the override denies what the role holds
  EXPECT_EQ(results[1], 1);  // "presenter", through the data state
  EXPECT_EQ(results[2], 0);
  EXPECT_EQ(results[3], 0);
  // The return value tells whether the question could be answered at all, not whether something
  // was granted. It is false for an unknown participant, and below for a user whose role is not in
  // the table.
  EXPECT_FALSE(room.engine.CheckUserPermissions(results, {kChat}, 77));
  RoomUserInfo stranger = User(6, L"visitor");
  EXPECT_FALSE(room.engine.CheckUserPermissionsByInfo(results, {kChat}, &stranger));
}

TEST(RolePermissionEngine, RoleChecksUseTheLocalUsersRoleWhenNoneIsGiven) {
  Room room(StandardRoles());
  // A null role stands for the role of the local user, "attendee", which holds Chat but not Video.
  EXPECT_TRUE(room.engine.RoleHasPermission(kChat, nullptr));
  EXPECT_FALSE(room.engine.RoleHasPermission(kVideo, nullptr));
  EXPECT_TRUE(room.engine.RoleHasPermission(kVideo, L"presenter"));
  EXPECT_FALSE(room.engine.RoleHasPermission(kVideo, L"nobody"));
  EXPECT_FALSE(room.engine.RoleHasPermission(0, L"presenter"));
  // The 7 marks a result as untouched: a failed call must leave the caller's array as it was. An
  // empty list of indexes counts as a failure too, even with a usable role.
  uint8_t results[2] = {7, 7};
  EXPECT_FALSE(room.engine.CheckRolePermissions(results, {kChat, kVideo}, L"nobody"));
  EXPECT_EQ(results[0], 7);
  EXPECT_FALSE(room.engine.CheckRolePermissions(results, {}, nullptr));
  ASSERT_TRUE(room.engine.CheckRolePermissions(results, {kChat, kVideo}, nullptr));
  EXPECT_EQ(results[0], 1);
  EXPECT_EQ(results[1], 0);

  // The null role changes "attendee" itself, and user id 0 asks for the local user. The second
  // update names the role in full and takes the permission away again, which shows that both forms
  // reach the same entry.
  room.engine.UpdateRolePermission(nullptr, L"Video", true);
  EXPECT_TRUE(room.engine.CheckUserPermission(kVideo, 0));
  room.engine.UpdateRolePermission(L"attendee", L"Video", false);
  EXPECT_FALSE(room.engine.CheckUserPermission(kVideo, 0));
}

TEST(RolePermissionEngine, ManagerRolesIgnoreLetterCase) {
  Room room({Role(L"Presenter", {}), Role(L"guest", {}), Role(L"data_sharer", {}), Role(L"CHAIRMAN", {})});
  // Copied out at once, because a later call on the engine changes the list.
  const std::vector<std::wstring> managers = *room.engine.GetManagerRoles();
  EXPECT_EQ(managers, (std::vector<std::wstring>{L"Presenter", L"CHAIRMAN"}));
  EXPECT_EQ(*room.engine.GetOtherRoles(), std::vector<std::wstring>{L"guest"});
  // The order of calls matters here. "data_sharer" is in neither list at first; after
  // GetOtherRoles has run, the manager list has it at the end.
  EXPECT_EQ(*room.engine.GetManagerRoles(), (std::vector<std::wstring>{L"Presenter", L"CHAIRMAN", L"data_sharer"}));
}

TEST(RolePermissionEngine, BeforeTheRoleTableOnlyAGrantingOverrideGrants) {
  RolePermissionEngine::InitRolePermissionStringTable();
  // Set up by hand and not through Room, since Room installs a role table and this test is about
  // the time before there is one.
  wincoretest::UsersOnlyContainer container;
  container.users.SetLocalUser(User(1, L"attendee"));
  RolePermissionEngine engine;
  ASSERT_TRUE(engine.Init(&container));
  EXPECT_FALSE(engine.IsInitCompleted());
  EXPECT_FALSE(engine.CheckUserPermission(kChat, 0));
  EXPECT_FALSE(engine.RoleHasPermission(kChat, L"attendee"));
  EXPECT_TRUE(engine.GetManagerRoles()->empty());
  // Set for id 1 and then asked with id 0 and with a null record: both mean the local user, whose
  // id is 1. With no role table, the override is the sole source of the grant.
  engine.SetUserPermission(1, L"Chat", 1);
  EXPECT_TRUE(engine.CheckUserPermission(kChat, 0));
  EXPECT_TRUE(engine.CheckUserPermissionByInfo(kChat, nullptr));

  // The same question was granted a moment ago. The override is still there, but it no longer
  // helps once the container has withUsers switched off.
  container.withUsers = false;
  EXPECT_FALSE(engine.CheckUserPermission(kChat, 0));
}

// The engines of two meetings, on two threads, append names to the one table and read
// them back: each name keeps one index, and the fixed names stay where they are.
TEST(RolePermissionNamesThreads, TwoMeetingsAppendAndReadNamesAtOnce) {
  RolePermissionEngine::InitRolePermissionStringTable();
  // Both rooms are built before the second thread starts, because each constructor resets the
  // shared table and would otherwise drop names the other thread had just appended.
  Room first(StandardRoles());
  Room second(StandardRoles());
  // One list per thread, so the lists need no lock; the second is read only after the join.
  std::vector<uint32_t> seen[2];
  const auto run = [&](Room& room, std::vector<uint32_t>& indexes) {
    for (int i = 0; i < 300; ++i) {
      indexes.push_back(RolePermissionEngine::GetRolePermissionIndex(L"Extra" + std::to_wstring(i)));
      // The returned pointer is read after the call has ended, while the other thread may be
      // appending. It stays good only as long as growth of the table does not move or free the
      // names already in it.
      const wchar_t* name = room.engine.GetPermissionName(indexes.back());
      EXPECT_EQ(name ? std::wstring(name) : std::wstring(), L"Extra" + std::to_wstring(i));
      EXPECT_STREQ(room.engine.GetPermissionName(kVideo), L"Video");
    }
  };
  std::thread other([&] { run(second, seen[1]); });
  run(first, seen[0]);
  other.join();
  // Whichever thread asks first appends a name and the other finds it, so both lists are equal.
  // For the same reason the table grows by 300 names and not by 600.
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(RolePermissionEngine::GetPermissionTableSize(), RolePermissionEngine::kFixedNameCount + 300);
}

}  // namespace
}  // namespace rolepermissiontest
