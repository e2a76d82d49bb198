// The status table's commit and update rules, and the user-online object's refreshes,
// custom info, login guards and incoming inviter over the fake connection.
#include <gtest/gtest.h>

#include <functional>

#include "clientcommon/onlinemanager/JsonSerialization.h"
#include "clientcommon/onlinemanager/UserStatusManager.h"
#include "tests/onlinemanager/PresenceFixture.h"

namespace onlinetest {
namespace {

using onlinemanager::UserStatusManager;
using Page = std::vector<sonvix::JwpUserEntry>;

// "id:status:custom/custom" for every user of the table.
std::vector<std::string> Table(const std::map<uint32_t, onlinemanager::UserOnlineInfo>& statuses) {
  // User 5 with status 1 and two terminals whose custom infos are "0" and "1" reads "5:1:0/1/".
  std::vector<std::string> rows;
  for (const auto& [id, info] : statuses) {
    std::string row = std::to_string(id) + ":" + std::to_string(info.status) + ":";
    for (const auto& terminal : info.terminalInfos) row += terminal.customInfo + "/";
    rows.push_back(row);
  }
  return rows;
}

// The table is returned as a temporary and built directly in the caller's variable, so it needs no
// copy or move.
UserStatusManager MakeTable() { return UserStatusManager(std::make_shared<onlinemanager::JsonSerialization>()); }

// Only the second commit is judged: changed is the list it returns, and table is what is left
// after it.
struct CommitCase {
  const char* name;
  Page before;  // committed first
  Page after;
  std::vector<uint32_t> changed;
  std::vector<std::string> table;
};

TEST(PresenceStatusTable, CommitRules) {
  // A commit replaces the table. With status 1 the terminal hash decides whether a user is
  // reported. An unchanged status 2 is neither reported nor kept. In the last case both users
  // vanish, but only 5, who was online, is reported.
  const CommitCase cases[] = {
      {"a new user", {}, {Entry("5", {Terminal("pc", 1)})}, {5}, {"5:1:0/"}},
      {"a changed status", {Entry("5", {Terminal("pc", 1)})}, {Entry("5", {Terminal("pc", 0)})}, {5}, {"5:0:0/"}},
      {"online with the same hash", {Entry("5", {Terminal("pc", 1)})}, {Entry("5", {Terminal("pc", 1)})}, {},
       {"5:1:0/"}},
      {"online with another hash", {Entry("5", {Terminal("pc", 1)})}, {Entry("5", {Terminal("pc", 1, "1")})}, {5},
       {"5:1:1/"}},
      {"the same other status is dropped", {Entry("5", {Terminal("pc", 2)})}, {Entry("5", {Terminal("pc", 2)})}, {},
       {}},
      {"an online user who vanished is reported",
       {Entry("5", {Terminal("pc", 1)}), Entry("6", {Terminal("pc", 2)})},
       {},
       {5},
       {}},
  };
  for (const CommitCase& c : cases) {
    SCOPED_TRACE(c.name);
    UserStatusManager table = MakeTable();
    table.AddPage(c.before);
    // This result is ignored: the first commit only sets the starting state.
    table.Commit();
    table.AddPage(c.after);
    // Has to run before the two checks below, since it moves the pending page into the table.
    EXPECT_EQ(table.Commit(), c.changed);
    EXPECT_EQ(Table(table.Statuses()), c.table);
    // A commit uses up the pending entries, including those of users it drops.
    EXPECT_EQ(table.PendingCount(), 0u);
  }
}

TEST(PresenceStatusTable, TheHashFollowsTerminalsButNotTheirType) {
  using onlinemanager::UserTerminalInfo;
  const UserTerminalInfo pc{"pc", 1, 1, "0"};
  UserTerminalInfo otherType = pc;
  otherType.terminalType = 9;
  UserTerminalInfo otherCustom = pc;
  otherCustom.customInfo = "1";
  // Zero is the hash of an empty terminal list.
  EXPECT_EQ(UserStatusManager::TerminalHash({}), 0u);
  // A different terminal type alone gives the same hash, so a commit wouldn't report such a user
  // as changed.
  EXPECT_EQ(UserStatusManager::TerminalHash({pc}), UserStatusManager::TerminalHash({otherType}));
  EXPECT_NE(UserStatusManager::TerminalHash({pc}), UserStatusManager::TerminalHash({otherCustom}));
}

TEST(PresenceStatusTable, SingleTerminalUpdates) {
  UserStatusManager table = MakeTable();
  // The steps build on each other in one table, so their order matters. The second sends type 4,
  // but as status and custom info are unchanged the update is dropped whole and the type stays 3.
  const struct {
    sonvix::JwpUserState state;
    bool changed;
    const char* row;
    int32_t pcType;
  } steps[] = {
      {Terminal("pc", 1, "0", "{\"tt\":3}"), true, "5:1:0/", 3},
      {Terminal("pc", 1, "0", "{\"tt\":4}"), false, "5:1:0/", 3},  // same status and custom info
      {Terminal("mobile", 1, "1"), true, "5:1:0/1/", 3},
      {Terminal("mobile", 0, "1"), true, "5:1:0/1/", 3},  // one terminal left online
      {Terminal("pc", 2, "0"), true, "5:0:0/1/", 0},      // none online: the last terminal's status
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.row);
    EXPECT_EQ(table.Update(5, step.state), step.changed);
    // The user's status stays 1 as long as one terminal is online. In the last step pc has 2 and
    // mobile 0, so the user takes the 0 of mobile, the last in the list.
    EXPECT_EQ(Table(table.Statuses()), std::vector<std::string>{step.row});
    onlinemanager::UserOnlineInfo info;
    ASSERT_TRUE(table.Find(5, &info));
    // The pc terminal came first and is updated in place, so it stays at index 0. The last step
    // carries no extend info, which sets its type to 0.
    EXPECT_EQ(info.terminalInfos.at(0).terminalType, step.pcType);
  }
  // Added without a commit, so this entry is pending when the table is cleared.
  table.AddPage({Entry("6", {Terminal("pc", 1)})});
  table.Clear();
  EXPECT_TRUE(table.Statuses().empty());
  EXPECT_EQ(table.PendingCount(), 1u) << "pending pages stay";
}

TEST(PresenceRefresh, ThreePagesCommitOnlyOnTheLast) {
  PresenceRig p;
  ASSERT_NE(p.imp, nullptr);
  const Page pages[] = {{Entry("5", {Terminal("pc", 1)})}, {Entry("6", {Terminal("pc", 1)})},
                        {Entry("7", {Terminal("pc", 1)})}};
  // The checks run before each page is fired, so they prove that after the first and the second
  // page nothing was notified or visible yet.
  for (int32_t current = 0; current < 3; ++current) {
    SCOPED_TRACE(current);
    EXPECT_TRUE(p.notify.Lines().empty());
    EXPECT_TRUE(p.imp->Statuses().empty());
    // Pages count from 0, so with a total of 3 the page numbered 2 is the last one and commits all
    // three users together.
    p.Business().FireStatePage(0, 1, pages[current], 3, current);
  }
  EXPECT_EQ(p.notify.Lines(), std::vector<std::string>{"OnUserStatusChanged(5,6,7)"});
  EXPECT_EQ(Table(p.imp->Statuses()), (std::vector<std::string>{"5:1:0/", "6:1:0/", "7:1:0/"}));
  // The login's own refresh (request 1) is not one the user interface asked for.
  EXPECT_EQ(p.Business().Calls(), std::vector<std::string>{"QueryCompanyUsersState()"});
}

TEST(PresenceRefresh, CompanyRefreshesFinishOnlyForTheirOwnRequest) {
  PresenceRig p;
  ASSERT_NE(p.imp, nullptr);
  uint32_t request = 0;
  ASSERT_TRUE(p.user->RefreshCompanyUserStatus(&request));
  // The login's refresh has already taken request id 1.
  EXPECT_EQ(request, 2u);
  EXPECT_EQ(p.imp->PendingCompanyRefreshes(), 1u);
  // A reply to request 1 updates the table and notifies the change, but request 2 stays pending
  // and no finish is reported.
  p.Business().FireStatePages(0, 1, {{Entry("5", {Terminal("pc", 1)})}});
  // The first page is empty and the second repeats user 5 unchanged. The commit thus finds no
  // change, yet OnUserStatusChanged still comes, with an empty list, before the finish.
  p.Business().FireStatePages(0, 2, {{}, {Entry("5", {Terminal("pc", 1)})}});
  EXPECT_EQ(p.notify.Lines(), (std::vector<std::string>{"OnUserStatusChanged(5)", "OnUserStatusChanged()",
                                                         "OnRefreshUserStatusFinished(2,0)"}));
  EXPECT_EQ(p.imp->PendingCompanyRefreshes(), 0u);

  // A failed reply still finishes the request, and changes nothing.
  ASSERT_TRUE(p.user->RefreshCompanyUserStatus(&request));
  p.notify.Clear();
  // The empty page with error 302 is not committed, or user 5 would be gone from the table. The
  // finish carries the error on to the caller.
  p.Business().FireStatePages(302, request, {{}});
  EXPECT_EQ(p.notify.Lines(), std::vector<std::string>{"OnRefreshUserStatusFinished(3,302)"});
  EXPECT_EQ(Table(p.imp->Statuses()), std::vector<std::string>{"5:1:0/"});
}

TEST(PresenceRefresh, QueriesAnswerFromTheTableAndTerminalChangesNotifyOneUser) {
  PresenceRig p;
  ASSERT_NE(p.imp, nullptr);
  p.Business().FireTerminalStateChanged("5", Terminal("pc", 1, "1"));
  p.Business().FireTerminalStateChanged("x5", Terminal("pc", 1, "1"));  // not a user id: ignored
  p.Business().FireTerminalStateChanged("5", Terminal("pc", 1, "1"));   // no change
  std::vector<std::string> answers;
  // User 6 is not in the table and still gets an answer: status 0 and no terminals. A null
  // callback, below, makes the query fail.
  EXPECT_TRUE(p.user->QueryUserStatus({5, 6}, [&](const onlinemanager::UserOnlineInfo& info) {
    answers.push_back(std::to_string(info.userId) + ":" + std::to_string(info.status) + ":" +
                      std::to_string(info.terminalInfos.size()));
  }));
  EXPECT_FALSE(p.user->QueryUserStatus({5}, nullptr));
  EXPECT_EQ(answers, (std::vector<std::string>{"5:1:1", "6:0:0"}));
  EXPECT_EQ(p.notify.Lines(), std::vector<std::string>{"OnUserStatusChanged(5)"});
  uint32_t request = 0;
  EXPECT_TRUE(p.user->RefreshUserStatus({5, 6}, &request));
  // An empty list is refused and logged. The last call of the business is still the one for users
  // 5 and 6, which shows that nothing was sent for it.
  EXPECT_FALSE(p.user->RefreshUserStatus({}, &request));
  EXPECT_EQ(p.rig.log.Count("RefreshUserStatus failed, user list is empty.\n"), 1u);
  EXPECT_EQ(p.Business().Calls().back(), "QueryUsersState(5,6)");
  // A logout drops the table.
  p.rig.Online().FireLogoutResult(0);
  EXPECT_TRUE(p.imp->Statuses().empty());
}

TEST(PresenceCustomInfo, IsCutToTheBuffer) {
  PresenceRig p;
  ASSERT_NE(p.imp, nullptr);
  ASSERT_TRUE(p.user->SetSelfCustomInfo("12345"));
  EXPECT_EQ(p.Business().Calls().back(), "SetCustomState(12345)");
  char buffer[8] = "#######";
  // The size 4 includes the terminating zero, so three characters of "12345" fit and the call
  // still succeeds.
  EXPECT_TRUE(p.user->GetSelfCustomInfo(buffer, 4));
  // The explicit length of 5 compares past the zero: "123", the zero itself, and one '#' that
  // shows the byte after the given size was not written.
  EXPECT_EQ(std::string(buffer, 5), std::string("123\0###", 5));
  // A null buffer or a size of 0 leaves no room even for the terminating zero, so both are
  // refused.
  EXPECT_FALSE(p.user->GetSelfCustomInfo(nullptr, 4));
  EXPECT_FALSE(p.user->GetSelfCustomInfo(buffer, 0));
}

TEST(PresenceGuards, EveryGuardedOperationNeedsALogin) {
  PresenceRig p(/*signIn=*/false);
  ASSERT_NE(p.imp, nullptr);
  onlinemanager::IUserOnline* u = p.user;
  uint32_t out = 0;
  // The arguments are valid in themselves, such as a list that isn't empty, so the missing login
  // is what makes each call fail.
  const std::pair<const char*, std::function<bool()>> operations[] = {
      {"RefreshCompanyUserStatus", [&] { return u->RefreshCompanyUserStatus(&out); }},
      {"RefreshUserStatus", [&] { return u->RefreshUserStatus({5}, &out); }},
      {"SetSelfCustomInfo", [&] { return u->SetSelfCustomInfo("1"); }},
      {"InviteUsers", [&] { return u->InviteUsers({5}, {}, &out); }},
      {"AcceptInvite", [&] { return u->AcceptInvite(7, 11, true); }},
      {"RejectAllInvite", [&] { return u->RejectAllInvite(5, {}); }},
      {"AbandonInvite", [&] { return u->AbandonInvite(11, {}); }},
  };
  for (const auto& [name, call] : operations) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(call());
    // The name in the table doubles as the start of the log line, so it must match the operation's
    // name exactly.
    EXPECT_EQ(p.rig.log.Count(std::string(name) + " call failed, current not logged in.\n"), 1u);
  }
  // The guard comes before the business interface is used, so none of the operations reached it.
  EXPECT_TRUE(p.Business().Calls().empty());

  // Without the business interface: false and nothing logged.
  sonvix::IJwpOnline* none = nullptr;
  // The object gets the address of the interface pointer, not its value, so the null pointer has
  // to live as long as the object.
  onlinemanager::UserOnlineImp bare(&none);
  bare.SetLocalUser(1001, 3);
  // Drops the lines of the guarded calls above, so that the check for an empty log covers only the
  // two calls on this object.
  p.rig.log.Clear();
  EXPECT_FALSE(bare.RefreshCompanyUserStatus(&out));
  EXPECT_FALSE(bare.AbandonInvite(11, {}));
  EXPECT_TRUE(p.rig.log.Lines().empty());
}

TEST(PresenceInviter, TheConnectionsInviterIdWinsOverTheMessage) {
  PresenceRig p;
  ASSERT_NE(p.imp, nullptr);
  onlinemanager::JsonSerialization json;
  onlinemanager::InviteData claimed;
  claimed.inviter.userID = 99;
  claimed.inviter.userName = "Mallory";
  const std::string forged = json.SerializeInviteUser(claimed);
  claimed.inviter.userID = 8;
  const std::string honest = json.SerializeInviteUser(claimed);
  // The message names 99 but the connection reports 7, so the notification gives 7 both as the
  // inviter and inside the invitation data.
  p.Business().FireInviteIncome("7", 55, forged.c_str());
  p.Business().FireInviteIncome("8", 56, honest.c_str());
  EXPECT_EQ(p.notify.Lines(), (std::vector<std::string>{"OnInviteIncome(7,55,inviter=7)",
                                                         "OnInviteIncome(8,56,inviter=8)"}));
  EXPECT_EQ(p.rig.log.Count("UserOnlineImp::OnInviteIncome, message names inviter 99, corrected to 7.\n"), 1u);
  // Only the first message was corrected; the second agrees with the connection and logs no such
  // line.
  EXPECT_EQ(p.rig.log.CountContaining("corrected"), 1u);
}

TEST(PresenceInviter, OnlyTheInviterWithdrawsItsInvitation) {
  PresenceRig p;
  ASSERT_NE(p.imp, nullptr);
  p.Business().FireInviteIncome("7", 55, nullptr);
  p.notify.Clear();
  // Invitation 55 belongs to user 7, so a cancel from user 9 is ignored: no notification, and the
  // entry stays with its inviter.
  p.Business().FireInviteCanceled("9", 55, 2);
  EXPECT_TRUE(p.notify.Lines().empty());
  ASSERT_EQ(p.imp->IncomingInvites().size(), 1u);
  EXPECT_EQ(p.imp->IncomingInvites().begin()->second, 7u);
  // The same cancel from user 7 is accepted, which shows that the sender made the difference and
  // not the id or the reason.
  p.Business().FireInviteCanceled("7", 55, 2);
  EXPECT_EQ(p.notify.Lines(), std::vector<std::string>{"OnAbandonInvite(7,55,2)"});
  EXPECT_TRUE(p.imp->IncomingInvites().empty());
}

}  // namespace
}  // namespace onlinetest
