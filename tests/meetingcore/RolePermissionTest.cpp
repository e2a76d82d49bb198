// The role-permission engine over a real participant table: the process-wide name
// table, role and participant checks with overrides and derived roles, the role lists
// the user interface shows, and names appended in one room's engine surviving the
// engine of another room.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"

namespace rolepermission {

// Binds a permission engine to a participant table holding two attendees, then changes flags,
// overrides and roles and checks the answers. Roles are installed by permission name while the
// checks go by index, so both meet in the static name table that the engines of the process share.
// Setup refills that table first, which is why tests can expect an appended name to land on an
// exact index. Participant records are changed in place, and the next check sees the change
// without any notice to the engine.
constexpr uint32_t kLocal = 5001;
constexpr uint32_t kOther = 5002;
// These are positions in the fixed name table. InstallRoles grants the same permissions by name,
// so a renumbered table makes the checks ask about another permission.
constexpr uint32_t kCloseMeeting = 69;
constexpr uint32_t kChat = 44;
constexpr uint32_t kVoteshare = 51;
constexpr uint32_t kSaveWhiteboard = 33;
constexpr uint32_t kUploadFile = 42;
constexpr uint32_t kLockMeeting = 72;

std::shared_ptr<RoleList> Roles(std::vector<RoleInfo> roles) { return std::make_shared<RoleList>(std::move(roles)); }

class RolePermission : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from the fixed table, whatever other tests appended.
    RolePermissionEngine::InitRolePermissionStringTable();
    // Checks given id 0 or a null participant resolve to this id, so it must be one of the
    // participants added below.
    container.m_userMgr.SetLocalUserID(kLocal);
    AddUser(kLocal, "attendee");
    AddUser(kOther, "attendee");
    ASSERT_TRUE(engine.Init(&container));
  }
  void AddUser(uint32_t id, const std::string& role) {
    RoomUserInfo user;
    user.dwUserID = id;
    user.strRole = role;
    container.m_userMgr.AddUser(user);
  }
  // Returns the stored record itself, not a copy, so a flag set through it shows in the next
  // check. The id must be one that SetUp added, because the pointer is dereferenced without a
  // test.
  RoomUserInfo& User(uint32_t id) { return *container.m_userMgr.GetUser(id); }
  // attendee: Chat; admin: CloseMeeting and Chat; presenter: Voteshare; old_presenter:
  // SaveWhiteboard; data_sharer: UploadFile; super: LockMeeting. Each derived role holds
  // something no other role holds, so a check that borrows the wrong one shows.
  void InstallRoles() {
    // Admin differs from admin only in case and lacks CloseMeeting, so a lookup that ignored case
    // could land on admin and be noticed. The permission map stays empty: the checks are answered
    // from the role list alone.
    engine.UpdateInitCompleted(Roles({{"attendee", {"Chat"}},
                                      {"admin", {"CloseMeeting", "Chat"}},
                                      {"presenter", {"Voteshare"}},
                                      {"old_presenter", {"SaveWhiteboard"}},
                                      {"data_sharer", {"UploadFile"}},
                                      {"super", {"LockMeeting"}},
                                      {"Admin", {"KickUser"}}}),
                               std::make_shared<RolePermissionMap>());
  }

  // The real container, never started: the engine reads only its participant table.
  CConfDataContainer container;
  // Declared after the container whose address Init receives, so it is destroyed first and does
  // not outlive it.
  RolePermissionEngine engine;
};

TEST_F(RolePermission, NameTableGivesFixedIndexesAndAppendsNewNamesOnce) {
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex("CloseMeeting"), kCloseMeeting);
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex("Audio"), 1u);
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex("DisableModifySelfUserInfo"), 93u);
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex(""), 0u);
  // Looking up an unknown name adds it to the table. The fixed names end at 93, so this one takes
  // 94, the next new one takes 95, and asking for that one again gives 95 once more.
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex("closemeeting"), 94u);  // byte for byte
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex("NewThing"), 95u);
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex("NewThing"), 95u);
  // The static refill truncates, for its direct callers.
  RolePermissionEngine::InitRolePermissionStringTable();
  // The refill dropped both appended names, so the first new name starts at 94 again instead of
  // getting back 95.
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex("NewThing"), 94u);
}

TEST_F(RolePermission, PermissionNamesNeedRolesAndAnIndexInsideTheTable) {
  RolePermissionEngine unbound;
  EXPECT_EQ(unbound.GetPermissionName(kCloseMeeting), nullptr);
  EXPECT_EQ(engine.GetPermissionName(0), nullptr);
  EXPECT_EQ(engine.GetPermissionName(94), nullptr);
  EXPECT_STREQ(engine.GetPermissionName(kCloseMeeting), "CloseMeeting");
  // The inner call runs first and appends Later at 94, the very index that gave null two checks
  // earlier, so the upper bound moves with the table.
  EXPECT_STREQ(engine.GetPermissionName(RolePermissionEngine::GetRolePermissionIndex("Later")), "Later");
}

TEST_F(RolePermission, ChecksBeforeTheServersRolesSeeAnEmptyRoleList) {
  EXPECT_FALSE(engine.IsInitCompleted());
  EXPECT_FALSE(engine.CheckUserPermission(kChat, kLocal));
  EXPECT_FALSE(engine.RoleHasPermission(kChat, "attendee"));
  // Type 1 grants and type 0 denies. The override is kept per participant and permission name and
  // needs no role.
  engine.SetUserPermission(kLocal, "Chat", 1);
  EXPECT_TRUE(engine.CheckUserPermission(kChat, kLocal));  // an override still grants
  InstallRoles();
  EXPECT_TRUE(engine.IsInitCompleted());
}

TEST_F(RolePermission, ParticipantChecksWalkOverrideRoleAndDerivedRoles) {
  InstallRoles();
  struct Case {
    const char* what;
    void (*prepare)(RoomUserInfo& user, RolePermissionEngine& engine);
    uint32_t index;
    bool expected;
  };
  // An override outranks both the participant's own role and the roles borrowed through flags. The
  // neighbouring cases show that a flag opens its own role only: data state 2 reaches Voteshare
  // and SaveWhiteboard, but not UploadFile, which only data_sharer holds.
  const Case cases[] = {
      {"own role holds it", [](RoomUserInfo&, RolePermissionEngine&) {}, kChat, true},
      {"own role lacks it", [](RoomUserInfo&, RolePermissionEngine&) {}, kCloseMeeting, false},
      {"manager flag 2 borrows admin", [](RoomUserInfo& u, RolePermissionEngine&) { u.bManager = 2; }, kCloseMeeting,
       true},
      {"user right 3 borrows admin", [](RoomUserInfo& u, RolePermissionEngine&) { u.bUserRight = 3; }, kCloseMeeting,
       true},
      {"a deny override beats admin",
       [](RoomUserInfo& u, RolePermissionEngine& e) {
         u.bManager = 2;
         e.SetUserPermission(kOther, "CloseMeeting", 0);
       },
       kCloseMeeting, false},
      {"a deny override beats the own role",
       [](RoomUserInfo&, RolePermissionEngine& e) { e.SetUserPermission(kOther, "Chat", 0); }, kChat, false},
      {"data state 2 borrows presenter", [](RoomUserInfo& u, RolePermissionEngine&) { u.bDataState = 2; },
       kVoteshare, true},
      {"data state 2 borrows old_presenter", [](RoomUserInfo& u, RolePermissionEngine&) { u.bDataState = 2; },
       kSaveWhiteboard, true},
      {"data state 2 does not borrow data_sharer", [](RoomUserInfo& u, RolePermissionEngine&) { u.bDataState = 2; },
       kUploadFile, false},
      {"data state 1 borrows nothing", [](RoomUserInfo& u, RolePermissionEngine&) { u.bDataState = 1; }, kVoteshare,
       false},
      {"data sharer 2 borrows data_sharer", [](RoomUserInfo& u, RolePermissionEngine&) { u.bDataSharer = 2; },
       kUploadFile, true},
      {"data sharer 2 does not borrow presenter", [](RoomUserInfo& u, RolePermissionEngine&) { u.bDataSharer = 2; },
       kVoteshare, false},
      {"data sharer 2 does not borrow old_presenter",
       [](RoomUserInfo& u, RolePermissionEngine&) { u.bDataSharer = 2; }, kSaveWhiteboard, false},
      {"super manager 2 borrows super", [](RoomUserInfo& u, RolePermissionEngine&) { u.bSuperManager = 2; },
       kLockMeeting, true},
      {"super manager 2 does not borrow admin", [](RoomUserInfo& u, RolePermissionEngine&) { u.bSuperManager = 2; },
       kCloseMeeting, false},
      {"manager flag 2 does not borrow super", [](RoomUserInfo& u, RolePermissionEngine&) { u.bManager = 2; },
       kLockMeeting, false},
      {"role code differing in case is not admin",
       [](RoomUserInfo& u, RolePermissionEngine&) { u.strRole = "Admin"; }, kCloseMeeting, false},
      {"index past the table", [](RoomUserInfo&, RolePermissionEngine&) {}, 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset wipes the id and the role too, so both are put back before the case changes
    // anything. Without it, bManager set by one case would still lend admin to the following ones.
    User(kOther) = RoomUserInfo{};
    User(kOther).dwUserID = kOther;
    User(kOther).strRole = "attendee";
    // Overrides live in the engine, not in the record, so resetting the participant leaves them
    // standing. The CloseMeeting denial would otherwise carry over to later cases.
    engine.ClearUserPermission();
    c.prepare(User(kOther), engine);
    EXPECT_EQ(engine.CheckUserPermission(c.index, kOther), c.expected);
    EXPECT_EQ(engine.CheckUserPermissionByInfo(c.index, &User(kOther)), c.expected);
  }
}

TEST_F(RolePermission, TypeTwoDropsOnlyThatOverride) {
  InstallRoles();
  engine.SetUserPermission(kOther, "Chat", 0);
  engine.SetUserPermission(kOther, "CloseMeeting", 1);
  // Type 2 removes the Chat denial, so the answer falls back to the attendee role, which holds
  // Chat. The CloseMeeting grant is a separate entry and stays, although attendee lacks that
  // permission.
  engine.SetUserPermission(kOther, "Chat", 2);
  engine.SetUserPermission(kOther, "Chat", 7);  // another type changes nothing
  EXPECT_TRUE(engine.CheckUserPermission(kChat, kOther));          // the role again
  EXPECT_TRUE(engine.CheckUserPermission(kCloseMeeting, kOther));  // the grant stays
}

TEST_F(RolePermission, IdZeroIsTheLocalParticipantOnlyForSingleChecks) {
  InstallRoles();
  // Attendee lacks CloseMeeting and only the local participant gets the manager flag, so a true
  // answer for id 0 or null shows that the local record was used.
  User(kLocal).bManager = 2;
  EXPECT_TRUE(engine.CheckUserPermission(kCloseMeeting, 0));
  EXPECT_TRUE(engine.CheckUserPermissionByInfo(kCloseMeeting, nullptr));
  EXPECT_TRUE(engine.RoleHasPermission(kChat, nullptr));
  uint8_t results[2] = {9, 9};
  // The batch check does not turn 0 into the local id; it fails and leaves the buffer alone, as
  // the 9 shows.
  EXPECT_FALSE(engine.CheckUserPermissions(results, {kChat, kCloseMeeting}, 0));
  EXPECT_EQ(results[0], 9);
  ASSERT_TRUE(engine.CheckUserPermissions(results, {kChat, kCloseMeeting}, kLocal));
  EXPECT_EQ(results[0], 1);
  EXPECT_EQ(results[1], 1);
  EXPECT_TRUE(engine.CheckUserPermissions(results, {}, kLocal));
}

TEST_F(RolePermission, RoleChecksWriteOneBytePerIndexForAKnownRoleOnly) {
  InstallRoles();
  uint8_t results[3] = {9, 9, 9};
  EXPECT_FALSE(engine.CheckRolePermissions(results, {kChat}, "nobody"));
  EXPECT_FALSE(engine.CheckRolePermissions(results, {}, "admin"));
  EXPECT_FALSE(engine.CheckRolePermissions(nullptr, {kChat}, "admin"));
  EXPECT_EQ(results[0], 9);
  ASSERT_TRUE(engine.CheckRolePermissions(results, {kChat, kVoteshare, kCloseMeeting}, "admin"));
  // The bytes follow the order of the request, not of the indexes: Chat held, Voteshare not,
  // CloseMeeting held.
  EXPECT_EQ(std::vector<uint8_t>(results, results + 3), (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_TRUE(engine.UpdateRolePermission({kVoteshare, true}, "admin"));
  EXPECT_FALSE(engine.UpdateRolePermission({0, true}, "admin"));
  EXPECT_FALSE(engine.UpdateRolePermission({kVoteshare, true}, "nobody"));
  EXPECT_TRUE(engine.RoleHasPermission(kVoteshare, "admin"));
  engine.UpdateRolePermissionByName("admin", "Voteshare", false);
  EXPECT_FALSE(engine.RoleHasPermission(kVoteshare, "admin"));
}

TEST_F(RolePermission, ManagerRolesIgnoreCaseAndListEachRoleOnceInEitherOrder) {
  for (bool managersFirst : {true, false}) {
    SCOPED_TRACE(managersFirst ? "managers first" : "others first");
    // Each order gets its own engine, because the lists an engine returns depend on which was
    // asked for earlier.
    RolePermissionEngine fresh;
    ASSERT_TRUE(fresh.Init(&container));
    fresh.UpdateInitCompleted(Roles({{"attendee", {}},
                                     {"Chairman", {}},
                                     {"data_sharer", {}},
                                     {"guest", {}},
                                     {"SUPER", {}},
                                     {"presenter", {}}}),
                              std::make_shared<RolePermissionMap>());
    if (managersFirst) {
      EXPECT_EQ(fresh.GetManagerRoles(), (std::vector<std::string>{"Chairman", "SUPER", "presenter"}));
      EXPECT_EQ(fresh.GetOtherRoles(), (std::vector<std::string>{"attendee", "guest"}));
      // data_sharer joins the managers only once GetOtherRoles has run. The earlier entries keep
      // their places and it is added at the end.
      EXPECT_EQ(fresh.GetManagerRoles(),
                (std::vector<std::string>{"Chairman", "SUPER", "presenter", "data_sharer"}));
    } else {
      EXPECT_EQ(fresh.GetOtherRoles(), (std::vector<std::string>{"attendee", "guest"}));
      // Here the managers are first listed after the other roles, so data_sharer stands where the
      // role list has it, between Chairman and SUPER.
      EXPECT_EQ(fresh.GetManagerRoles(),
                (std::vector<std::string>{"Chairman", "data_sharer", "SUPER", "presenter"}));
    }
  }
}

TEST_F(RolePermission, PresenterAndSuperRoleNamesAreExact) {
  EXPECT_TRUE(RolePermissionEngine::IsPresenterRole("presenter"));
  EXPECT_TRUE(RolePermissionEngine::IsPresenterRole("old_presenter"));
  // Unlike the manager list, which takes SUPER for super, this comparison minds the case.
  EXPECT_FALSE(RolePermissionEngine::IsPresenterRole("Presenter"));
  EXPECT_FALSE(RolePermissionEngine::IsPresenterRole("Old_presenter"));
  EXPECT_FALSE(RolePermissionEngine::IsPresenterRole(nullptr));
  EXPECT_TRUE(RolePermissionEngine::IsSuperRole("super"));
  EXPECT_FALSE(RolePermissionEngine::IsSuperRole("Super"));
}

// A group room's engine must not take away the names the main room learnt: the main
// room's indexes must keep naming the same permissions when the user comes back.
TEST_F(RolePermission, AnotherRoomsEngineKeepsTheNamesAppendedBeforeIt) {
  const uint32_t foo = RolePermissionEngine::GetRolePermissionIndex("FooPermission");
  ASSERT_EQ(foo, 94u);
  engine.UpdateInitCompleted(Roles({{"attendee", {"FooPermission"}}}), std::make_shared<RolePermissionMap>());
  ASSERT_TRUE(engine.CheckUserPermission(foo, kOther));

  {
    RolePermissionEngine group;
    // Binding a second engine must not refill the table. If it did, BarPermission would take 94,
    // and the main room's index for FooPermission would name the wrong permission.
    ASSERT_TRUE(group.Init(&container));
    EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex("BarPermission"), 95u);
    group.UpdateInitCompleted(Roles({{"attendee", {"BarPermission"}}}), std::make_shared<RolePermissionMap>());
  }

  EXPECT_STREQ(engine.GetPermissionName(foo), "FooPermission");
  EXPECT_EQ(RolePermissionEngine::GetRolePermissionIndex("FooPermission"), foo);
  EXPECT_TRUE(engine.CheckUserPermission(foo, kOther));
  // The group's roles hold BarPermission, but they belong to that engine alone; the same
  // participant has no such right in the main room.
  EXPECT_FALSE(engine.CheckUserPermission(RolePermissionEngine::GetRolePermissionIndex("BarPermission"), kOther));
}

}  // namespace rolepermission
