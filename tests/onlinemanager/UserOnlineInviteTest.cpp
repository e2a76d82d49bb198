// Meeting invitations of the user-online object over the fake connection: one row per
// behaviour, each on a signed-in manager of its own (local user 1001, terminal type 3).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "clientcommon/onlinemanager/JsonSerialization.h"
#include "tests/onlinemanager/PresenceFixture.h"

namespace onlinetest {
namespace {

using Observations = std::vector<std::string>;

// Range(2, 22) gives the ids 2 to 23: the second argument is a count, not the last id.
std::vector<uint32_t> Range(uint32_t first, uint32_t count) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < count; ++i) ids.push_back(first + i);
  return ids;
}

// The inviter is the local user 1001, and the code 9 is what the recorded batches show as "code
// 9".
onlinemanager::InviteData Invitation() {
  onlinemanager::InviteData data;
  data.inviteCode = 9;
  data.meetingId = 4242;
  data.inviter.userID = 1001;
  data.inviter.userName = "Ann";
  return data;
}

// "batch -> invitation [users]" for every sent batch still recorded, sorted.
Observations Bookkeeping(PresenceRig& p) {
  Observations seen;
  const auto users = p.imp->InviteUserTable();
  for (const auto& [batch, invitation] : p.imp->InviteIdMap()) {
    std::string line = std::to_string(batch) + "->" + std::to_string(invitation) + " [";
    // A batch that has a mapping but no user list shows as "[]", so a mismatch between the two
    // tables is visible in the comparison.
    if (const auto found = users.find(batch); found != users.end())
      for (uint32_t id : found->second) line += std::to_string(id) + " ";
    seen.push_back(line + "]");
  }
  // Sorting makes the result independent of the order in which the table is walked.
  std::sort(seen.begin(), seen.end());
  return seen;
}

// "invite->inviter" of the incoming invitations, sorted.
Observations Incoming(PresenceRig& p) {
  Observations seen;
  // Invitation 12 from user 8 reads "12<-8".
  for (const auto& [invite, inviter] : p.imp->IncomingInvites())
    seen.push_back(std::to_string(invite) + "<-" + std::to_string(inviter));
  std::sort(seen.begin(), seen.end());
  return seen;
}

void Append(Observations* to, const Observations& from, const std::string& prefix = "") {
  for (const auto& line : from) to->push_back(prefix + line);
}

// Calls of the business after the login's refresh.
Observations BusinessCalls(PresenceRig& p) {
  Observations calls = p.Business().Calls();
  // Removes every such call, not just the first, so a row that asked for a company refresh itself
  // wouldn't see it here.
  std::erase(calls, "QueryCompanyUsersState()");
  return calls;
}

// Three invitations from users 7, 8 and 9 with the invite ids 11, 12 and 13.
void ThreeIncoming(PresenceRig& p) {
  p.Business().FireInviteIncome("7", 11, nullptr);
  p.Business().FireInviteIncome("8", 12, nullptr);
  p.Business().FireInviteIncome("9", 13, nullptr);
  // The three incoming notifications are dropped, so a row sees only what its own steps cause.
  p.notify.Clear();
}

// act runs the steps on a fresh rig and returns what it saw as text. The whole list is compared
// with expected, so the order of the lines counts too.
struct InviteRow {
  const char* name;
  std::function<Observations(PresenceRig&)> act;
  Observations expected;
};

const InviteRow kInviteRows[] = {
    {"FortyFiveUsersGoInBatchesOfTwentyUnderTheFirstBatchId",
     [](PresenceRig& p) {
       // The fake business hands these ids to the batches in the order they are sent, so a row can
       // name its batches in advance.
       p.Business().SetInviteIds({501, 502, 503});
       uint32_t out = 0;
       std::vector<uint32_t> users = Range(2, 45);
       // The local user goes between users 11 and 12, inside the first batch. It takes no place
       // there: the first batch holds 2 to 21, the second 22 to 41 and the third 42 to 46.
       users.insert(users.begin() + 10, 1001);  // the local user is left out of the batches
       // The elements of a braced list are evaluated from left to right, so InviteUsers has set
       // out before the second element reads it.
       Observations seen{"result " + std::to_string(p.user->InviteUsers(users, Invitation(), &out)),
                         "out " + std::to_string(out)};
       for (const auto& batch : p.Business().Batches())
         seen.push_back("batch " + std::to_string(batch.users.size()) + " code " + batch.code + " first " +
                        batch.users.front());
       for (const auto& [batch, invitation] : p.imp->InviteIdMap())
         seen.push_back("map " + std::to_string(batch) + "->" + std::to_string(invitation));
       // The first five entries, the result, the id and three batches, keep the order in which
       // they came. Only the mapping lines after them are sorted.
       std::sort(seen.begin() + 5, seen.end());
       // The total counts the users sent, 45, without the local user. The code is masked while the
       // ids of all three batches are listed.
       seen.push_back("log " + std::to_string(p.rig.log.Count(
                                   "UserOnlineImp::InviteUsers(), totalUser=45, code=***, inviteId=501,502,503,\n")));
       // Since the local user was among the invited, the invitation is also reported here as an
       // incoming one, under the first batch's id.
       Append(&seen, p.notify.Lines());
       return seen;
     },
     {"result 1", "out 501", "batch 20 code 9 first 2", "batch 20 code 9 first 22", "batch 5 code 9 first 42",
      "map 501->501", "map 502->501", "map 503->501", "log 1", "OnInviteIncome(1001,501,inviter=1001)"}},
    {"ANewInvitationEmptiesThePreviousBookkeeping",
     [](PresenceRig& p) {
       // Each of the two invitations fits in one batch and takes one id: 601, then 701.
       p.Business().SetInviteIds({601, 701});
       uint32_t out = 0;
       p.user->InviteUsers({2, 3}, Invitation(), &out);
       Observations seen = Bookkeeping(p);
       // The second invitation replaces the first in both tables, so batch 601 and its users no
       // longer show although nobody answered.
       p.user->InviteUsers({4}, Invitation(), &out);
       Append(&seen, Bookkeeping(p), "then ");
       return seen;
     },
     {"601->601 [2 3 ]", "then 701->701 [4 ]"}},
    {"OnlyTheLocalUserSendsNothingAndReportsTheInvitationHere",
     [](PresenceRig& p) {
       // With nothing to send, no id is assigned: out keeps the 42 it came with, and the
       // notification carries this value as the invitation id.
       uint32_t out = 42;
       Observations seen{"result " + std::to_string(p.user->InviteUsers({1001}, Invitation(), &out)),
                         "out " + std::to_string(out)};
       // Adds nothing when the business was not called; a batch sent by mistake would show up as
       // an extra line.
       Append(&seen, BusinessCalls(p));
       Append(&seen, p.notify.Lines());
       return seen;
     },
     {"result 1", "out 42", "OnInviteIncome(1001,42,inviter=1001)"}},
    {"AnswersRemoveUsersOneByOneThenTheBatchAndItsMapping",
     [](PresenceRig& p) {
       p.Business().SetInviteIds({801, 802});
       uint32_t out = 0;
       p.user->InviteUsers(Range(2, 22), Invitation(), &out);  // 802 holds users 22 and 23
       // The answer names batch 802, but the notification says 801, because the batch id is mapped
       // to the invitation's first id.
       p.Business().FireInviteAccepted("22", 802);
       Observations seen = Bookkeeping(p);
       // User 23 was the last one in batch 802, so the batch and its mapping go, while 801 keeps
       // its twenty users.
       p.Business().FireInviteRejected("23", 802, 1);
       Append(&seen, Bookkeeping(p), "then ");
       // With the mapping gone the answer is still notified, but the invitation id is 4294967295,
       // the largest uint32_t.
       p.Business().FireInviteAccepted("24", 802);  // the batch is gone
       Append(&seen, p.notify.Lines());
       // Counted once, since only batch 802 has run empty.
       seen.push_back("log " + std::to_string(p.rig.log.Count(
                                   "UserOnlineImp::UpdateMappingTable,remove id from m_invite_id_map.\n")));
       return seen;
     },
     {"801->801 [2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 ]", "802->801 [23 ]",
      "then 801->801 [2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 ]", "OnInviteAccepted(22,801)",
      "OnInviteRejected(23,801,1)", "OnInviteAccepted(24,4294967295)", "log 1"}},
    {"AbandonWithoutUsersWithdrawsEveryBatch",
     [](PresenceRig& p) {
       p.Business().SetInviteIds({801, 802});
       uint32_t out = 0;
       p.user->InviteUsers(Range(2, 22), Invitation(), &out);
       // The id 801 stands for the whole invitation, so both batches mapped to it are withdrawn.
       Observations seen{"result " + std::to_string(p.user->AbandonInvite(801, {}))};
       // A recorded call reads like "AbandonInvite(22,23|802)". The number of users is the commas
       // plus one, and the four characters from the bar on give the batch, here "|802".
       for (const auto& call : BusinessCalls(p))
         if (call.rfind("AbandonInvite", 0) == 0)  // "users <count>|<batch>"
           seen.push_back("users " + std::to_string(std::count(call.begin(), call.end(), ',') + 1) +
                          call.substr(call.find('|'), 4));
       seen.push_back("log " + std::to_string(p.rig.log.Count("UserOnlineImp::AbandonInvite,temp_map size = 2.\n")));
       // Both batches are out of the tables afterwards, so this adds no line to the expected ones.
       Append(&seen, Bookkeeping(p));
       return seen;
     },
     {"result 1", "users 20|801", "users 2|802", "log 1"}},
    {"AbandonSomeUsersWithdrawsOnlyThem",
     [](PresenceRig& p) {
       p.Business().SetInviteIds({801, 802});
       uint32_t out = 0;
       p.user->InviteUsers(Range(2, 22), Invitation(), &out);
       // The users are spread over two batches: 3 is in 801, 22 and 23 are in 802. Each batch gets
       // one call with its own users, listed as 22,23 although they were passed as 23,22. Batch
       // 802 is empty after that and disappears, while 801 only loses user 3.
       Observations seen{"result " + std::to_string(p.user->AbandonInvite(801, {3, 23, 22}))};
       for (const auto& call : BusinessCalls(p))
         if (call.rfind("AbandonInvite", 0) == 0) seen.push_back(call);
       Append(&seen, Bookkeeping(p));
       return seen;
     },
     {"result 1", "AbandonInvite(3|801)", "AbandonInvite(22,23|802)",
      "801->801 [2 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 ]"}},
    {"AbandonAnUnknownInvitationFails",
     [](PresenceRig& p) {
       // No batch maps to 999, so the call fails without reaching the business; the log shows a
       // map of size 0.
       Observations seen{"result " + std::to_string(p.user->AbandonInvite(999, {}))};
       seen.push_back("log " + std::to_string(p.rig.log.Count("UserOnlineImp::AbandonInvite,temp_map size = 0.\n")));
       seen.push_back("log " + std::to_string(p.rig.log.Count("AbandonInvite failed, ret(-1).\n")));
       Append(&seen, BusinessCalls(p));
       return seen;
     },
     {"result 0", "log 1", "log 1"}},
    {"RejectAllRejectsAllButTheKeptOnes",
     [](PresenceRig& p) {
       ThreeIncoming(p);
       // The list names the invitations to keep. 11 and 13 are rejected, and the 5 passed here
       // appears as "mode" in the message sent to each inviter.
       Observations seen{"result " + std::to_string(p.user->RejectAllInvite(5, {12}))};
       Observations calls = BusinessCalls(p);
       // Calls and notifications are sorted separately, so the row doesn't depend on the order in
       // which the invitations are rejected.
       std::sort(calls.begin(), calls.end());
       Append(&seen, calls);
       Observations notes = p.notify.Lines();
       std::sort(notes.begin(), notes.end());
       Append(&seen, notes);
       Append(&seen, Incoming(p), "left ");
       return seen;
     },
     {"result 1",
      "RejectInvite(7|11|{\"version\":\"1.0\",\"method\":\"RejectInvite\",\"params\":{\"terminal\":\"3\",\"mode\":5}})",
      "RejectInvite(9|13|{\"version\":\"1.0\",\"method\":\"RejectInvite\",\"params\":{\"terminal\":\"3\",\"mode\":5}})",
      "OnAbandonInvite(7,11,261)", "OnAbandonInvite(9,13,261)", "left 12<-8"}},
    {"DecliningRemovesTheInvitationAcceptingKeepsIt",
     [](PresenceRig& p) {
       ThreeIncoming(p);
       // The last argument decides: true sends an AcceptInvite and leaves invitation 11 recorded,
       // false sends a RejectInvite and removes 12. Invitation 13 is not touched.
       Observations seen{"accept " + std::to_string(p.user->AcceptInvite(7, 11, true)),
                         "decline " + std::to_string(p.user->AcceptInvite(8, 12, false))};
       Append(&seen, BusinessCalls(p));
       Append(&seen, Incoming(p), "left ");
       return seen;
     },
     {"accept 1", "decline 1",
      "AcceptInvite(7|11|{\"version\":\"1.0\",\"method\":\"AcceptInvite\",\"params\":{\"terminal\":\"3\"}})",
      "RejectInvite(8|12|{\"version\":\"1.0\",\"method\":\"RejectInvite\",\"params\":{\"terminal\":\"3\",\"mode\":17}})",
      "left 11<-7", "left 13<-9"}},
    {"ACancelByTheInviterRemovesTheInvitation",
     [](PresenceRig& p) {
       ThreeIncoming(p);
       // The reason 1 given by the inviter is passed on unchanged in OnAbandonInvite.
       p.Business().FireInviteCanceled("8", 12, 1);
       p.Business().FireInviteCanceled("8", 99, 1);  // not ours: nothing
       Observations seen = p.notify.Lines();
       Append(&seen, Incoming(p), "left ");
       return seen;
     },
     {"OnAbandonInvite(8,12,1)", "left 11<-7", "left 13<-9"}},
};

class PresenceInvitations : public ::testing::TestWithParam<InviteRow> {};

TEST_P(PresenceInvitations, Behave) {
  // Every row gets its own manager and connection, so ids, tables and calls don't carry over.
  PresenceRig p;
  ASSERT_NE(p.imp, nullptr);
  EXPECT_EQ(GetParam().act(p), GetParam().expected);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rows, PresenceInvitations, ::testing::ValuesIn(kInviteRows),
                         [](const ::testing::TestParamInfo<InviteRow>& row) { return std::string(row.param.name); });

// A whole sign-in and invitation run: neither the login token nor an invite code (sent
// or received) is written to the log in clear.
TEST(PresenceInviteLog, NoTokenOrInviteCodeReachesTheLog) {
  PresenceRig p;
  onlinemanager::InviteData sent = Invitation();
  sent.inviteCode = 73519046;
  p.Business().SetInviteIds({501});
  uint32_t out = 0;
  ASSERT_TRUE(p.user->InviteUsers({2, 3}, sent, &out));
  // Builds the incoming message with the program's own serializer, so the received code is really
  // parsed and not just skipped.
  onlinemanager::JsonSerialization json;
  onlinemanager::InviteData received = Invitation();
  received.inviteCode = 88442211;
  // Matches the id the connection reports below, so message and connection agree on the inviter.
  received.inviter.userID = 7;
  p.Business().FireInviteIncome("7", 55, json.SerializeInviteUser(received).c_str());
  // Exactly one line: users 2 and 3 don't include the local user, so the sent invitation brings no
  // notification here.
  ASSERT_EQ(p.notify.Lines().size(), 1u);  // the invitation came through
  std::string all;
  for (const std::string& line : p.rig.log.Lines()) all += line;
  // Shows that the log did record the run; with an empty log the searches below would pass without
  // proving anything.
  EXPECT_NE(all.find("OnInviteIncome"), std::string::npos);
  for (const char* secret : {"secret-token-123", "73519046", "88442211"})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in the log:\n" << all;
}

}  // namespace
}  // namespace onlinetest
