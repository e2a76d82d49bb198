// Company contacts with their online states, favourites, groups, the department tree,
// invitations and logout, against the stand-in and the presence fake.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/paths.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/uidata/DataFixture.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLLoadingView.h"

namespace datatest {
// The groups route: the favourites group (id 2) and its members, a contact group (id 7)
// and its members; creates, additions and removals are answered OK.
struct Groups {
  // Answer holds this for the whole reply, and the test that swaps the favourites between loads
  // takes it too, so a reply cannot list a half-replaced vector.
  std::mutex mutex;
  bool hasFavourites = true;
  // With 1 the group queries succeed; another value is sent back as the resCode, with no result,
  // for both kinds of group.
  int groupQueryCode = 1;
  std::vector<int64_t> favourites = {3, 5, 8};
  std::vector<int64_t> members = {4, 5, 6, 9};
  // The order of the checks decides the reply. A path with "/users" asks for members, where "/2/"
  // picks the favourites and anything else the contact group. A query with "type=" asks for the
  // groups themselves, and what remains is a change, answered OK.
  testsupport::HttpScriptedReply Answer(const testsupport::HttpRecordedRequest& request) {
    std::lock_guard<std::mutex> lock(mutex);
    if (request.path.find("/users") != std::string::npos)
      return Json(testsupport::ContactList(request.path.find("/2/") != std::string::npos ? favourites : members));
    if (request.query.find("type=") != std::string::npos) {
      if (groupQueryCode != 1) return Json("{\"resCode\":" + std::to_string(groupQueryCode) + ",\"resMessage\":\"no\"}");
      const bool favouriteQuery = request.query.find("Collection") != std::string::npos;
      // Success with an empty list is not the same as a failed query: this is the reply after
      // which the client creates the favourites group.
      if (favouriteQuery && !hasFavourites) return Json("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":[]}");
      return Json(favouriteQuery ? "{\"resCode\":1,\"resMessage\":\"ok\",\"result\":[{\"name\":\"收藏\",\"id\":2,\"type\":\"Collection\"}]}"
                                 : "{\"resCode\":1,\"resMessage\":\"ok\",\"result\":[{\"name\":\"G\",\"id\":7,\"type\":\"Group\",\"userNum\":4}]}");
    }
    return Json(kOk);
  }
};

namespace {

// Picks the group creations out of the recorded requests by their method and by a "name" in the
// body, so that other posts to the same route are not counted. The record may hold creations from
// earlier tests, so callers compare with a count taken before.
std::vector<testsupport::HttpRecordedRequest> Creates() {
  std::vector<testsupport::HttpRecordedRequest> found;
  for (auto& request : RequestsOf("INTERFACE_GROUPS"))
    if (request.method == "POST" && request.body.find("\"name\"") != std::string::npos) found.push_back(request);
  return found;
}

}  // namespace

class Contacts : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Set after the base SetUp, which switches it off for each test.
    front->supportOnline = true;
    server->OnRouteWith("INTERFACE_GROUPS",
                        [groups = m_groups](const testsupport::HttpRecordedRequest& request) {
                          return groups->Answer(request);
                        });
  }
  // Shared with the route, which a late request of a load this test started may still
  // reach while the next test is made.
  std::shared_ptr<Groups> m_groups = std::make_shared<Groups>();
  // Has to stay below m_groups: members are initialised in the order of their declaration, and
  // this one dereferences the pointer.
  Groups& groups = *m_groups;
};

TEST_F(Contacts, AFullLoadStoresEveryoneButTheUserEndsOnceTheStatesAreBackAndCallsSuccessOnce) {
  // The ids run past the signed-in user's own, 1234, so the user is among the contacts the server
  // lists.
  constexpr int kTotal = 10050;
  server->OnRouteWith("INTERFACE_QUERY_COMPANY_USERS", testsupport::ContactPages({kTotal}));
  const size_t before = RequestsTo("INTERFACE_QUERY_COMPANY_USERS");
  Outcomes done;
  PostCounter changed(kBLNetContactsChangeNotifi);
  // Stays at -1 until the first change is posted, then keeps the number of states asked for by
  // that moment. Later posts leave it alone.
  int changedBeforeStates = -1;
  auto token = NSNotificationCenter::defaultCenter().addObserverForName(
      kBLNetContactsChangeNotifi, nullptr, nullptr, [&](const NSNotification&) {
        if (changedBeforeStates < 0) changedBeforeStates = static_cast<int>(presence->queried);
      });
  BLNetDataRequest::loadAllContactsWithAttributeMaker(
      [](BLNetAttribute& attribute) {
        attribute.showLoadingString = NSString::from("");
      },
      done.Success(), done.Failure());
  const bool ended = WaitFor([&] { return !done.lines.empty(); }, kLongWaitMs);
  // Its locals go with the test, also when the wait failed.
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
  ASSERT_TRUE(ended);
  // Leaves time for a second outcome or a further notification to turn up before the exact counts
  // are checked.
  Settle();
  EXPECT_EQ(done.lines, std::vector<std::string>{"success " + std::to_string(kTotal)});
  // 10050 contacts in pages of 100 make 100 full pages and one of 50.
  EXPECT_EQ(RequestsTo("INTERFACE_QUERY_COMPANY_USERS") - before, 101u);
  // The states are asked for all 10050 contacts, the user included, while the table checked below
  // holds one row fewer.
  EXPECT_EQ(presence->queried, static_cast<size_t>(kTotal));
  EXPECT_EQ(changedBeforeStates, 0) << "the rebuilt table is posted before the states are asked";
  EXPECT_EQ(changed.count, 2) << "once for the table, once when every state is back";
  EXPECT_FALSE(BLLoadingView::shared()->isLoading());
  EXPECT_FALSE(BLNetDataRequest::shared().isLoadeAllUser());
  const std::string table = KQDBManager::contactsTableName();
  EXPECT_EQ(Sqlite("select count(*) from " + table), "10049\n");
  EXPECT_EQ(Sqlite("select count(*) from " + table + " where userID = 1234"), "0\n");
  EXPECT_EQ(Sqlite("select group_concat(userID) from " + table + " where isCollection = 1"), "3,5,8\n");
  // Contact 3 is offline (0) and contact 4 online (2); the ordering by userID fixes which line
  // belongs to which.
  EXPECT_EQ(Sqlite("select status from " + table + " where userID in (3, 4) order by userID"), "0\n2\n");
  EXPECT_EQ(BLNetDataRequest::contactsCount(), kTotal - 1);
  // The rows handed to the contact queries were read after the favourite flags went in.
  std::vector<int64_t> favourites;
  for (const auto& contact : KQDBManager::shared().allContacts())
    if (contact->isCollection) favourites.push_back(contact->userID);
  EXPECT_EQ(favourites, (std::vector<int64_t>{3, 5, 8}));
  // Virtual time, so this costs no real wait. A time-out left armed by the finished load would
  // fire here and add a second line.
  NSRunLoop::advance(31000);
  EXPECT_EQ(done.lines.size(), 1u) << "no time-out after the load ended";
}

// Every full load hands the contact queries rows read after its own favourite flags
// went in: a different third of the contacts is favoured in each round, so a read that
// comes before the flags (or sees an earlier round's) leaves a round's list wrong.
TEST_F(Contacts, EveryFullLoadHandsOnTheContactsWithTheFavouriteFlagsItWrote) {
  // Below the user's own id 1234, so no contact is left out and the rows equal the total.
  constexpr int kTotal = 900;
  constexpr int kRounds = 6;
  server->OnRouteWith("INTERFACE_QUERY_COMPANY_USERS", testsupport::ContactPages({kTotal}));
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<int64_t> favourites;
    // Round 0 takes 1, 4, 7 and so on, round 1 takes 2, 5, 8 and round 2 takes 3, 6, 9, which is
    // 300 ids each. Round 3 repeats round 0, but two neighbouring rounds never share an id.
    for (int64_t id = 1 + round % 3; id <= kTotal; id += 3) favourites.push_back(id);
    {
      std::lock_guard<std::mutex> lock(groups.mutex);
      groups.favourites = favourites;
    }
    Outcomes done;
    BLNetDataRequest::loadAllContactsWithAttributeMaker(nullptr, done.Success(), done.Failure());
    ASSERT_TRUE(WaitFor([&] { return !done.lines.empty(); }));
    EXPECT_EQ(done.lines, std::vector<std::string>{"success " + std::to_string(kTotal)});
    std::vector<int64_t> flagged;
    for (const auto& contact : KQDBManager::shared().allContacts())
      if (contact->isCollection) flagged.push_back(contact->userID);
    // Only the set of flagged contacts matters here, so the order in which the rows were handed
    // out is removed before comparing.
    std::sort(flagged.begin(), flagged.end());
    EXPECT_EQ(KQDBManager::shared().allContacts().size(), static_cast<size_t>(kTotal));
    EXPECT_EQ(flagged, favourites);
  }
}

TEST_F(Contacts, ASecondFullLoadWhileOneRunsCompletesBothCallersOnceWithOneListOfContacts) {
  constexpr int kTotal = 250;
  server->OnRouteWith("INTERFACE_QUERY_COMPANY_USERS", testsupport::ContactPages({kTotal}));
  Outcomes first;
  Outcomes second;
  BLNetDataRequest::loadAllContactsWithAttributeMaker(nullptr, first.Success(), first.Failure());
  // Started before any page of the first has come back.
  BLNetDataRequest::loadAllContactsWithAttributeMaker(nullptr, second.Success(), second.Failure());
  ASSERT_TRUE(WaitFor([&] { return !first.lines.empty() && !second.lines.empty(); }))
      << first.lines.size() << " " << second.lines.size();
  Settle();
  // Moves past the loads' time-outs, so that one left running by either load would show up as an
  // extra line.
  NSRunLoop::advance(31000);
  Settle();
  const std::vector<std::string> once{"success " + std::to_string(kTotal)};
  EXPECT_EQ(first.lines, once);
  EXPECT_EQ(second.lines, once);
  // Two loads that each appended their pages would leave 500 entries here instead of 250.
  EXPECT_EQ(BLNetDataRequest::shared().allContacts()->count(), static_cast<size_t>(kTotal));
  EXPECT_EQ(Sqlite("select count(*) from " + KQDBManager::contactsTableName()), std::to_string(kTotal) + "\n");
}

TEST_F(Contacts, ANetworkFailureOnAPageRetriesAtMostThreeTimesAfterFiveTenAndTwentySeconds) {
  server->OnRouteWith("INTERFACE_QUERY_COMPANY_USERS", testsupport::ContactPages({1000, 100, 1 << 30, /*failPage=*/7}));
  // An attempt starts again from page 1, so the number of requests for that page is the number of
  // attempts made.
  auto firstPages = [] {
    size_t n = 0;
    for (const auto& request : RequestsOf("INTERFACE_QUERY_COMPANY_USERS")) n += PageOf(request) == 1;
    return n;
  };
  const size_t before = firstPages();
  Outcomes done;
  BLNetDataRequest::loadAllContactsWithAttributeMaker(nullptr, done.Success(), done.Failure());
  ASSERT_TRUE(WaitFor([&] { return !done.lines.empty(); }));
  // The caller hears of the failure after the first attempt. The retries run without it, which is
  // why there is still a single line at the end.
  EXPECT_EQ(done.lines, std::vector<std::string>{"failure -900"});
  auto failedPages = [] {
    size_t n = 0;
    for (const auto& request : RequestsOf("INTERFACE_QUERY_COMPANY_USERS")) n += PageOf(request) == 7;
    return n;
  };
  // The page that fails has already been asked for once by this load, and perhaps by earlier
  // tests. Taking one off makes attempt 0 match a difference of exactly 1.
  const size_t failedBefore = failedPages() - 1;
  // The attempt's failure has been handled (and its retry scheduled) on the main loop.
  auto attemptFailed = [&](size_t attempt) {
    return WaitFor([&] {
      return failedPages() - failedBefore == attempt + 1 && !BLNetDataRequest::shared().isLoadeAllUser();
    });
  };
  const uint32_t delays[] = {5000, 10000, 20000};
  for (size_t retry = 0; retry < 3; ++retry) {
    // The clock may move only after the retry has been scheduled. If it moved earlier, the delay
    // would count from the later time and the check to the millisecond would miss it.
    ASSERT_TRUE(attemptFailed(retry)) << "attempt " << retry;
    // Stops one millisecond short of the delay. For the first retry that is 4999 ms, when the
    // count must still be 1; the last millisecond then brings it to 2.
    NSRunLoop::advance(delays[retry] - 1);
    Settle(100);
    EXPECT_EQ(firstPages() - before, retry + 1) << "retry " << retry << " too early";
    NSRunLoop::advance(1);
    ASSERT_TRUE(WaitFor([&] { return firstPages() - before == retry + 2; })) << "retry " << retry;
  }
  // The third retry has failed as well. Two more minutes, far longer than the longest delay, must
  // not bring another attempt.
  ASSERT_TRUE(attemptFailed(3));
  NSRunLoop::advance(120000);
  Settle(500);
  // The first attempt and its three retries.
  EXPECT_EQ(firstPages() - before, 4u);
  EXPECT_EQ(done.lines.size(), 1u);
}

TEST_F(Contacts, NoRetryIsScheduledWhileOffline) {
  server->OnRouteWith("INTERFACE_QUERY_COMPANY_USERS", testsupport::ContactPages({1000, 100, 1 << 30, /*failPage=*/7}));
  const size_t before = RequestsTo("INTERFACE_QUERY_COMPANY_USERS");
  std::vector<std::string> log;
  SetUiLogCallback([&](const std::string& line) { log.push_back(line); });
  Outcomes done;
  // The network is cut inside the failure block, which runs before the retry is decided on. The
  // load therefore fails while online and finds itself offline when it would schedule the next
  // attempt.
  BLNetDataRequest::loadAllContactsWithAttributeMaker(
      nullptr, done.Success(), [&](const Id&, int64_t code, const RespondRef&) {
        done.lines.push_back("failure " + std::to_string(code));
        SetNetwork(false);
      });
  ASSERT_TRUE(WaitFor([&] { return !done.lines.empty(); }));
  // The callback refers to the local log, so it is taken away before the test ends.
  SetUiLogCallback(nullptr);
  EXPECT_NE(std::find(log.begin(), log.end(), "BLNetDataRequest: the contacts failed on the network; no retry while offline"),
            log.end());
  // Longer than the three retry delays together, which are 5 + 10 + 20 = 35 seconds.
  NSRunLoop::advance(60000);
  Settle(500);
  // Pages 1 to 7 of the only attempt; the load stops at the page that fails.
  EXPECT_EQ(RequestsTo("INTERFACE_QUERY_COMPANY_USERS") - before, 7u);
}

TEST_F(Contacts, TheNetworkComingBackStartsAFullLoad) {
  server->OnRouteWith("INTERFACE_QUERY_COMPANY_USERS", testsupport::ContactPages({3}));
  SetNetwork(false);
  // The monitor has seen the network go before it comes back.
  ASSERT_TRUE(WaitFor([] { return !lastNetStatus(BLNetDataRequest::shared()); }));
  // Counted while offline, so that the increase below can be put down to the network's return.
  const size_t before = RequestsTo("INTERFACE_QUERY_COMPANY_USERS");
  SetNetwork(true);
  ASSERT_TRUE(WaitFor([&] { return RequestsTo("INTERFACE_QUERY_COMPANY_USERS") > before; }));
}

TEST_F(Contacts, FavouritesAnswerFromACachedTableOnlyWhenItHoldsRowsAndTheTreeAlwaysFromItsArchive) {
  // The store is shared by the tests of the suite, so rows left by an earlier one would bring a
  // cached answer to the first load.
  store->clearTable(BLDBModel::dbTableName("BLDBTableCollectionList"));
  Outcomes first;
  BLNetDataRequest::loadCollectionListWithAttributeMaker(nullptr, first.Success(), first.Failure());
  ASSERT_TRUE(WaitFor([&] { return !first.lines.empty(); }));
  EXPECT_EQ(first.lines, std::vector<std::string>{"success 3"}) << "no cache-first answer from an empty table";
  Outcomes second;
  BLNetDataRequest::loadCollectionListWithAttributeMaker(nullptr, second.Success(), second.Failure());
  // Waits for the success line in particular, because the cached answer comes first and would end
  // a wait for just any line.
  ASSERT_TRUE(WaitFor([&] { return second.Count("success") == 1; }));
  EXPECT_EQ(second.lines, (std::vector<std::string>{"cache 3", "success 3"}));

  server->OnRoute("INTERFACE_QUERY_COMPANY_DEPARTMENTS",
                  Json("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":{\"depId\":1,\"depName\":\"Root\",\"parentDepId\":0,"
                       "\"subDepartments\":[{\"depId\":2,\"depName\":\"A\",\"parentDepId\":1}]}}"));
  ::unlink(BLNetDataRequest::deptArchivePath().c_str());
  // Asks for the cached answer in both tree loads. The first has no archive to read, as it was
  // just deleted, and gets the server's answer alone; the second finds the archive the first one
  // wrote.
  auto cached = [](BLNetAttribute& attribute) { attribute.isCache = true; };
  Outcomes tree;
  BLNetDataRequest::loadDeptInfoWithAttributeMaker(cached, tree.Success(), tree.Failure());
  ASSERT_TRUE(WaitFor([&] { return !tree.lines.empty(); }));
  // The outcome text is -1 for a result that is not an array, here the root node.
  EXPECT_EQ(tree.lines, std::vector<std::string>{"success -1"});
  auto root = ns_cast<BLTreeNodeModel>(tree.last);
  ASSERT_TRUE(root);
  // The reply carries no levels: they follow from the depth, 1 for the root and 2 for the
  // department under it.
  EXPECT_EQ(root->nodeLevel, 1);
  ASSERT_EQ(root->nextNodes->count(), 1u);
  EXPECT_EQ(ns_cast<BLTreeNodeModel>(root->nextNodes->objectAtIndex(0))->nodeLevel, 2);
  // The file name ends in the signed-in user's id, so another user's tree has another path.
  EXPECT_EQ(BLNetDataRequest::deptArchivePath(), platform::DataDir() + "loadDeptInfoKey1234");
  Outcomes again;
  BLNetDataRequest::loadDeptInfoWithAttributeMaker(cached, again.Success(), again.Failure());
  ASSERT_TRUE(WaitFor([&] { return again.Count("success") == 1; }));
  EXPECT_EQ(again.lines, (std::vector<std::string>{"cache -1", "success -1"}));
}

TEST_F(Contacts, FavouritingWithoutAGroupCreatesItAndAFailedQueryCreatesNothing) {
  // The query for the group succeeds but finds none, and so the favourite has to create it, with
  // the contact already in the same request.
  groups.hasFavourites = false;
  const size_t before = Creates().size();
  Outcomes made;
  BLNetDataRequest::collectionUsers(NSArray::with({NSNumber::numberWithInteger(42)}), true, nullptr, made.Success(),
                                    made.Failure());
  ASSERT_TRUE(WaitFor([&] { return !made.lines.empty(); }));
  EXPECT_EQ(made.lines, std::vector<std::string>{"success nil"});
  auto creates = Creates();
  ASSERT_EQ(creates.size() - before, 1u);
  EXPECT_NE(creates.back().body.find("\"type\":\"Collection\""), std::string::npos) << creates.back().body;
  EXPECT_NE(creates.back().body.find("收藏"), std::string::npos) << creates.back().body;
  EXPECT_NE(creates.back().body.find("42"), std::string::npos) << creates.back().body;

  // Both differ from the success code 1, so neither may be taken for an empty list of groups.
  for (int code : {-1, 0}) {
    SCOPED_TRACE(code);
    groups.groupQueryCode = code;
    Outcomes failed;
    BLNetDataRequest::collectionUsers(NSArray::with({NSNumber::numberWithInteger(43)}), true, nullptr,
                                      failed.Success(), failed.Failure());
    ASSERT_TRUE(WaitFor([&] { return !failed.lines.empty(); }));
    Settle();
    EXPECT_EQ(failed.Count("failure"), 1u);
    // The one creation is still that of the first half of the test.
    EXPECT_EQ(Creates().size() - before, 1u) << "a failed query creates no second group";
  }
}

TEST_F(Contacts, GroupMembersTakeFavouriteAndStatusFromTheContactsTableAndComeSorted) {
  const std::string table = KQDBManager::contactsTableName();
  store->createTable(table, TagOnlineUserInfoObj());
  DBRows rows;
  // Each entry is an id, its favourite flag and its status. Contact 9 is a member of the group but
  // is left out here, to show what a member without a row gets.
  for (auto [id, favourite, status] : {std::tuple{4, 0, 0}, {5, 1, 2}, {6, 0, 1}}) {
    auto contact = std::make_shared<TagOnlineUserInfoObj>();
    contact->userID = id;
    contact->isCollection = static_cast<int8_t>(favourite);
    contact->status = static_cast<uint64_t>(status);
    contact->nickname->setString("User " + std::to_string(id));
    rows.push_back(contact);
  }
  // Replaces whatever rows an earlier test left in the table, so the flags and states come from
  // these three contacts alone.
  ASSERT_TRUE(store->clearAndSave(rows, table));
  Outcomes done;
  BLNetDataRequest::loadGroupUserWithGroupID(7, nullptr, done.Success(), done.Failure());
  // A cached answer may come first, so the wait is for the server's; only that one is kept in
  // done.last.
  ASSERT_TRUE(WaitFor([&] { return done.Count("success") == 1; }));
  auto members = ns_cast<NSArray>(done.last);
  ASSERT_TRUE(members);
  std::vector<std::string> seen;
  for (const Id& item : members->items()) {
    auto member = ns_cast<TagOnlineUserInfoObj>(item);
    seen.push_back(std::to_string(member->userID) + ":" + std::to_string(member->isCollection) + ":" +
                   std::to_string(member->status));
  }
  // Online first, then in a meeting, then offline (9 is not in the table).
  EXPECT_EQ(seen, (std::vector<std::string>{"5:1:2", "6:0:1", "4:0:0", "9:0:0"}));
  // Each group has a table of its own with the group id as suffix, and it holds all four members,
  // also the one unknown to the contacts table.
  EXPECT_EQ(Sqlite("select count(*) from " + BLDBModel::dbTableName("BLDBTableGroupUsers") + "_7"), "4\n");
}

TEST_F(Contacts, InstantMeetingsPostByTypeAndJoinByTheInviteCodeAndInvitationsCarryTheRoomsCompany) {
  server->OnRoute("INTERFACE_INSTANT_MEETING",
                  Json("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":{\"meetingName\":\"M\",\"creatorId\":1,\"verifyMode\":1,"
                       "\"maxUserCount\":10,\"meetingTemplate\":3,\"roomId\":5,\"userInfos\":[],"
                       "\"createTime\":\"2020-05-01 09:30:00\",\"inviteCode\":\"88001\"}}"));
  std::vector<std::string> calls;
  testsupport::FakeStartupRoomWindow startup(&calls);
  // Stands in for the meeting data store and notes the room id of each join, so the test can see
  // which room was entered.
  struct Store final : IMeetingDataStore {
    Id loginParamForJoin(const JoinLoginFields&) override { return std::make_shared<NSObject>(); }
    void setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) override { joined.push_back(room->dwRoomID); }
    std::vector<uint64_t> joined;
  } joins;
  UiServices::setMeetingDataStore(&joins);
  for (uint64_t type : {2u, 3u}) {
    SCOPED_TRACE(type);
    // Made anew in each round, so the counts start from zero for the type under test.
    PostCounter instant(kNotificationRefreshInstantMeeting);
    PostCounter calls1(kNotificationRefreshCallRecord);
    const size_t joined = joins.joined.size();
    Outcomes done;
    BLNetDataRequest::inviteUsers(NSArray::with({NSNumber::numberWithInteger(3)}), type, 1, nullptr, done.Success(),
                                  done.Failure());
    ASSERT_TRUE(WaitFor([&] { return !done.lines.empty(); }));
    EXPECT_EQ(done.lines, std::vector<std::string>{"success nil"});
    // Only type 2 posts the instant meeting refresh, and neither type posts the one for call
    // records.
    EXPECT_EQ(instant.count, type == 2 ? 1 : 0);
    EXPECT_EQ(calls1.count, 0);
    ASSERT_EQ(joins.joined.size(), joined + 1);
    // The server sends the invite code as the text "88001"; it becomes the number used both as the
    // room id of the join and in the invitation.
    EXPECT_EQ(joins.joined.back(), 88001u);
    ASSERT_FALSE(presence->invitations.empty());
    EXPECT_EQ(presence->invitations.back().data.inviteCode, 88001u);
  }
  // The store is a local object, so it is taken out of the services before it goes.
  UiServices::setMeetingDataStore(nullptr);

  server->OnRoute("INTERFACE_ADD_INSTANT_MEETING_USER", Json(kOk));
  testsupport::FakeMeetingWindow window([](const std::string&) {});
  // From here on a meeting is running, and the call without a type adds people to it. The
  // invitation takes its invite code and company from this window, and the request is addressed by
  // dwRealRoomID, 77.
  window.runningInviteCode = 123456;
  window.runningRoom = std::make_shared<RoomInfoObj>();
  window.runningRoom->dwRealRoomID = 77;
  window.runningRoom->dwCompanyID = 5;
  // Drops the invitations of the two rounds above, so that index 0 is the one sent next.
  presence->invitations.clear();
  Outcomes added;
  BLNetDataRequest::inviteUsers(NSArray::with({NSNumber::numberWithInteger(3), NSNumber::numberWithInteger(4)}),
                                nullptr, added.Success(), added.Failure());
  ASSERT_TRUE(WaitFor([&] { return !added.lines.empty(); }));
  EXPECT_EQ(added.lines, std::vector<std::string>{"success nil"});
  // Two users are invited with one invitation that lists both ids.
  ASSERT_EQ(presence->invitations.size(), 1u);
  EXPECT_EQ(presence->invitations[0].data.companyID, 5u);
  EXPECT_EQ(presence->invitations[0].data.inviteCode, 123456u);
  EXPECT_EQ(presence->invitations[0].data.inviter.userID, 1234u);
  EXPECT_EQ(presence->invitations[0].userIds, (std::vector<uint32_t>{3, 4}));
  auto adds = RequestsOf("INTERFACE_ADD_INSTANT_MEETING_USER");
  ASSERT_FALSE(adds.empty());
  EXPECT_NE(adds.back().target.find("77"), std::string::npos) << adds.back().target;
}

TEST_F(Contacts, LogoutEmptiesTheListsAndLeavesThePreviousUsersTables) {
  server->OnRouteWith("INTERFACE_QUERY_COMPANY_USERS", testsupport::ContactPages({30}));
  Outcomes done;
  BLNetDataRequest::loadAllContactsWithAttributeMaker(nullptr, done.Success(), done.Failure());
  ASSERT_TRUE(WaitFor([&] { return !done.lines.empty(); }));
  ASSERT_EQ(BLNetDataRequest::shared().allContacts()->count(), 30u);
  // The lists are checked right after this without waiting, so they have to be emptied while the
  // notification is being posted.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationLogout);
  EXPECT_EQ(BLNetDataRequest::shared().allContacts()->count(), 0u);
  EXPECT_EQ(BLNetDataRequest::shared().allRooms()->count(), 0u);
  // Logout clears what is in memory only; the 30 rows stay in the table.
  EXPECT_EQ(Sqlite("select count(*) from " + KQDBManager::contactsTableName()), "30\n");
}

}  // namespace datatest
