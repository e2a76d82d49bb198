// The front manager against the front-server stand-in, on the virtual clock: every
// operation answers a task id and completes once on the main loop; the guarded
// time-out; logout with requests in flight; the error record inside and after a
// completion. The REST client is process-wide, so the suite signs in once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/MeetingManager/MeetingMgrKeys.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FrontServerStandIn.h"
#include "tests/support/SignedInFront.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFramework.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/bridges/window/MediaAuthorization.h"

namespace {

using Manager = MeetingFrontManager;
// The ceiling for waits in real time, which end as soon as their condition holds. The virtual
// clock moves separately, through advance.
constexpr uint32_t kWaitMs = 15000;
// The reply carries a success code but no payload, so the operations that expect a list or a
// detail must still complete with a model when their data is absent.
const std::string kOk = "{\"resCode\":1,\"resMessage\":\"ok\"}";

// GoogleTest sets up environments before any suite, so the virtual clock is already in force when
// the fixture below signs in.
class VirtualClockEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { NSRunLoop::useVirtualClock(); }
};
// The registration has to happen before the tests are run, hence the initialiser of a
// namespace-scope variable. GoogleTest takes ownership of the object and deletes it, so nothing
// here may do so.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new VirtualClockEnvironment);

// Counts each task's completions, and whether they ran on the main thread.
struct Completions {
  // Keyed by task id. Reading with [] inserts a zero for an id that never completed, so checks on
  // size() or empty() have to come before such reads, or use count() as the operation test does.
  std::map<NSInteger, int> count;
  // Sticky: one completion off the main thread leaves it true for the rest of the test.
  bool offMain = false;
  // The returned callback holds a pointer to this object, so the object must outlive the requests
  // it is given to. Every use counts under the id that the manager passes in, not the id the call
  // returned, which lets a test compare the two.
  template <class Model>
  Manager::Completion<Model> Into() {
    return [this](NSInteger id, const std::shared_ptr<Model>& model) {
      offMain |= !NSRunLoop::isMainThread();
      EXPECT_TRUE(model) << "task " << id;
      ++count[id];
    };
  }
};

// The signed-in manager and the server are shared by the whole suite, so a test that logs out or
// changes process-wide settings has to restore them before it ends. Routes and the time-out
// callback are set again for each test.
class FrontManager : public ::testing::Test {
 protected:
  // The helpers are raw static pointers because they span all the tests of the suite;
  // StopSignedInFront receives their addresses at the end. The resource variable is set before the
  // sign-in starts, and the assertion stops the set-up if the sign-in fails.
  static void SetUpTestSuite() {
    home = new testsupport::TempHome();
    bundle = new testsupport::TempDir();
    ::setenv("CORVA_UI_RESOURCES", bundle->path().c_str(), 1);
    ASSERT_TRUE(testsupport::StartSignedInFront(
        bundle->path(), kWaitMs, &server,
        [](testsupport::FrontServerStandIn& s) { testsupport::AnswerEveryRoute(s, kOk); }));
  }
  static void TearDownTestSuite() { testsupport::StopSignedInFront(&server, &bundle, &home); }
  void SetUp() override {
    // Repeated for each test because tests override single routes with OnRoute, to delay a reply
    // or make it fail.
    testsupport::AnswerEveryRoute(*server, kOk);
    Manager::instance()->setTimeOutBlock([this](NSInteger id) { timedOut.push_back(id); });
  }
  // The callback captures the fixture object, which GoogleTest destroys after each test, while the
  // manager lives on. Left in place, a later time-out would write into a dead object.
  void TearDown() override { Manager::instance()->setTimeOutBlock(nullptr); }

  // Lets late replies arrive, in real time, with the virtual clock held.
  static void Settle(uint32_t ms = 300) { NSRunLoop::runUntil([] { return false; }, ms); }

  static testsupport::TempHome* home;
  static testsupport::TempDir* bundle;
  static testsupport::FrontServerStandIn* server;
  // Not static, unlike the members above: GoogleTest makes a new fixture object for each test, so
  // the list starts empty each time.
  std::vector<NSInteger> timedOut;
};

testsupport::TempHome* FrontManager::home = nullptr;
testsupport::TempDir* FrontManager::bundle = nullptr;
testsupport::FrontServerStandIn* FrontManager::server = nullptr;

TEST_F(FrontManager, StartingTheManagerPutsTheMicrophoneCheckOnTheSystemsPolicy) {
  // A refusing stand-in, replaced by the policy, which authorises the microphone.
  MediaAuthorization::setAudioCheck([] { return false; });
  Manager::instance()->initMeetingManager();
  EXPECT_TRUE(MediaAuthorization::audioAuthorizationCheck());
}

TEST_F(FrontManager, EveryOperationAnswersATaskIdAndCompletesOnceOnTheMainLoop) {
  auto m = Manager::instance();
  Completions done;
  auto ids = NSArray::with({NSNumber::numberWithInteger(3), NSNumber::numberWithInteger(4)});
  EditUserInfoObj edit;
  edit.userName->setString("alice");
  CreateInstantRoomInfo instant;
  instant.name->setString("standup");
  TagProductLogParamObj log;
  log.userId = 5;
  // The calls are wrapped in lambdas so that none goes out before the loop below, which looks at
  // each id as it is returned. They capture the locals above by reference and are run only within
  // this test.
  const std::vector<std::pair<const char*, std::function<NSInteger()>>> operations = {
      {"checkMobileAvailable", [&] { return m->checkMobileAvailable("13800000000", done.Into<TagMobileAvailableObj>()); }},
      {"queryMobileCode", [&] { return m->queryMobileCode("13800000000", done.Into<TagRespondInfoObj>()); }},
      {"queryUserFunction", [&] { return m->queryUserFunction(done.Into<TagUserFunctionObj>()); }},
      {"queryUserInfo", [&] { return m->queryUserInfo(done.Into<TagUserInfoObj>()); }},
      {"editUserInfo", [&] { return m->editUserInfo(edit, done.Into<TagRespondInfoObj>()); }},
      {"queryRegisterPaasAuthInfo", [&] { return m->queryRegisterPaasAuthInfo(done.Into<TagPaasAuthInfoObj>()); }},
      {"queryAnonymousPaasAuthInfo",
       [&] { return m->queryAnonymousPaasAuthInfoWithUserID(9, done.Into<TagPaasAuthInfoObj>()); }},
      {"queryMeetingRoomSampleInfo", [&] { return m->queryMeetingRoomSampleInfo(7, done.Into<TagRoomSampleInfoObj>()); }},
      {"queryAllMeetingRoom", [&] { return m->queryAllMeetingRoomWithCount(20, 1, done.Into<TagRoomListObj>()); }},
      {"queryScheduleList",
       [&] { return m->queryScheduleListWithSearchOptionKey("周会", 7, 1, 20, done.Into<TagScheduleListObj>()); }},
      {"queryDeptInfo", [&] { return m->queryDeptInfo(done.Into<TagDeptListObj>()); }},
      {"queryDeptUser", [&] { return m->queryDeptUser(2, done.Into<TagOnlineUserListObj>()); }},
      {"queryCompanyUser", [&] { return m->queryCompanyUser(1, 50, done.Into<TagPageUserListObj>()); }},
      {"queryGroupInfo", [&] { return m->queryGroupInfo(1, done.Into<TagGroupListObj>()); }},
      {"queryGroupUser", [&] { return m->queryGroupUser(6, done.Into<TagOnlineUserListObj>()); }},
      {"createUserGroup", [&] { return m->createUserGroup("g", ids.get(), "Group", done.Into<TagRespondInfoObj>()); }},
      {"removeUserGroup", [&] { return m->removeUserGroup(6, done.Into<TagRespondInfoObj>()); }},
      {"modifyUserGroup", [&] { return m->modifyUserGroup(6, "h", ids.get(), done.Into<TagRespondInfoObj>()); }},
      {"addGroupUser", [&] { return m->addGroupUser(6, ids.get(), done.Into<TagRespondInfoObj>()); }},
      {"removeGroupUser", [&] { return m->removeGroupUser(6, ids.get(), done.Into<TagRespondInfoObj>()); }},
      {"createInstantMeeting", [&] { return m->createInstantMeeting(instant, done.Into<TagInstantRoomDetailInfoObj>()); }},
      {"queryAllInstantMeeting", [&] { return m->queryAllInstantMeeting(1, done.Into<TagInstantRoomListObj>()); }},
      {"addInstantMeetingUser", [&] { return m->addInstantMeetingUser(8, ids.get(), done.Into<TagRespondInfoObj>()); }},
      {"queryRecordFile", [&] { return m->queryRecordFile(1, done.Into<TagPageRecordFileListObj>()); }},
      {"queryRecordShareFile", [&] { return m->queryRecordShareFile(1, done.Into<TagPageRecordFileListObj>()); }},
      {"shareRecordFile", [&] { return m->shareRecordFile(5, ids.get(), ids.get(), done.Into<TagRespondInfoObj>()); }},
      {"reportProductLog", [&] { return m->reportProductLog(log, done.Into<TagRespondInfoObj>()); }},
      {"reportJoinMeeting", [&] { return m->reportJoinMeeting("123456789", done.Into<TagRespondInfoObj>()); }},
      {"queryJoinMeeting", [&] { return m->queryJoinMeeting(10, done.Into<TagJoinMeetingInfoObj>()); }},
      {"deleteJoinMeeting", [&] { return m->deleteJoinMeeting(3, done.Into<TagRespondInfoObj>()); }},
      {"deleteAllJoinMeeting", [&] { return m->deleteAllJoinMeeting(done.Into<TagRespondInfoObj>()); }},
  };
  std::map<NSInteger, const char*> byId;
  for (const auto& [name, call] : operations) {
    const NSInteger id = call();
    EXPECT_NE(id, 0) << name;
    // The caller needs the id to recognise its completion, so a completion must not run inside the
    // call itself. Here the main loop does not run between the calls, and no count may exist yet.
    EXPECT_EQ(done.count.count(id), 0u) << name << " completed before returning";
    byId[id] = name;
  }
  // The map is keyed by id, so two operations sharing an id would collapse into one entry and
  // leave it smaller than the table.
  ASSERT_EQ(byId.size(), operations.size()) << "task ids repeat";
  // The size counts distinct ids, so a second completion of the same task does not show in this
  // wait. Settle then gives duplicates time to arrive, and the loop after it demands exactly one
  // completion for each id.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return done.count.size() == byId.size(); }, kWaitMs));
  Settle();
  for (const auto& [id, name] : byId) EXPECT_EQ(done.count[id], 1) << name;
  EXPECT_FALSE(done.offMain);
  EXPECT_TRUE(timedOut.empty());
}

TEST_F(FrontManager, GuardedRequestToASilentRouteTimesOutAt120SecondsAndNeverCompletes) {
  // The reply is held back for 1500 ms of real time, whereas advance moves the virtual clock
  // without waiting. The whole 120 seconds of the guard thus pass before the reply can arrive.
  server->OnRoute("INTERFACE_MEETING_FUNCTION", {200, {}, kOk, 1500});
  auto m = Manager::instance();
  Completions done;
  const NSInteger id = m->queryUserFunction(done.Into<TagUserFunctionObj>());
  ASSERT_NE(id, 0);
  // The two steps pin the limit to the millisecond: nothing at 119999, the callback at 120000.
  NSRunLoop::advance(119999);
  EXPECT_TRUE(timedOut.empty());
  NSRunLoop::advance(1);
  EXPECT_EQ(timedOut, std::vector<NSInteger>{id});
  // A reply to a task that has already timed out must be dropped. The wait is longer than the 1500
  // ms delay, so the empty count means that the reply was ignored and not that it was still on its
  // way.
  Settle(2500);  // the reply comes after all
  EXPECT_TRUE(done.count.empty());
  NSRunLoop::advance(200000);
  EXPECT_EQ(timedOut.size(), 1u) << "the one time-out callback";
}

TEST_F(FrontManager, ReplyBeforeTheTimeOutCompletesOnceAndTheCheckFindsNothing) {
  auto m = Manager::instance();
  Completions done;
  const NSInteger id = m->queryUserFunction(done.Into<TagUserFunctionObj>());
  // This wait runs in real time and leaves the virtual clock where it was, so the guard is still
  // pending when the reply completes the task. The advance that follows goes past 120000 and would
  // set it off if the task were still listed.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return done.count[id] == 1; }, kWaitMs));
  NSRunLoop::advance(121000);
  EXPECT_TRUE(timedOut.empty());
  EXPECT_EQ(done.count[id], 1);
}

TEST_F(FrontManager, UnguardedRequestNeverTimesOut) {
  server->OnRoute("INTERFACE_QUERY_USERINFO", {200, {}, kOk, 1500});
  auto m = Manager::instance();
  Completions done;
  const NSInteger id = m->queryUserInfo(done.Into<TagUserInfoObj>());
  ASSERT_NE(id, 0);
  // Five times the guard of the previous tests. The reply is still held back in real time, so the
  // completion awaited below also proves that the request was not silently given up.
  NSRunLoop::advance(600000);
  EXPECT_TRUE(timedOut.empty());
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return done.count[id] == 1; }, kWaitMs));
}

TEST_F(FrontManager, GetErrorInfoFillsInsideTheCompletionAndLeavesTheObjectAfterIt) {
  server->OnRoute("INTERFACE_QUERY_USERINFO",
                  {400, {}, "{\"resCode\":40001,\"resMessage\":\"bad\",\"ErrorInfo\":{\"error\":\"invalid_request\"}}"});
  auto m = Manager::instance();
  auto inside = std::make_shared<TagRespondErrorInfoObj>();
  auto after = std::make_shared<TagRespondErrorInfoObj>();
  // A marker value: if getErrorInfo finds no record for the task it must leave the object
  // untouched, and 77 would not survive a reset to zero.
  after->curlCode = 77;
  NSInteger seen = 0;
  const NSInteger id = m->queryUserInfo([&](NSInteger task, const std::shared_ptr<TagUserInfoObj>& info) {
    // The error record can be read only while the completion runs, so it is fetched here. The
    // lambda uses its own task argument because id is still being initialised by the call that
    // takes the lambda.
    m->getErrorInfo(static_cast<int32_t>(task), inside.get());
    // A failed request completes as well, and with a model, so the caller has to look at the code
    // in rep: 1 stands for success, and the 400 reply must give something else.
    EXPECT_NE(info->rep->nCode, 1);
    seen = task;
  });
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return seen == id; }, kWaitMs));
  EXPECT_GT(inside->errInfo->count(), 0u);
  m->getErrorInfo(static_cast<int32_t>(id), after.get());
  EXPECT_EQ(after->curlCode, 77);
  EXPECT_EQ(after->errInfo->count(), 0u);
}

TEST_F(FrontManager, LogoutWithFiveRequestsInFlightCallsNoneOfThem) {
  // The 400 ms delay keeps all five requests open until logout is called; an immediate reply could
  // complete one of them first.
  for (const char* key : {"INTERFACE_QUERY_USERINFO", "INTERFACE_QUERY_COMPANY_DEPARTMENTS", "INTERFACE_GROUPS",
                          "INTERFACE_JOIN_MEETING_RECORD", "INTERFACE_MEETING_FUNCTION"})
    server->OnRoute(key, {200, {}, kOk, 400});
  auto m = Manager::instance();
  Completions done;
  std::vector<NSInteger> ids = {m->queryUserInfo(done.Into<TagUserInfoObj>()),
                                m->queryDeptInfo(done.Into<TagDeptListObj>()),
                                m->queryGroupInfo(1, done.Into<TagGroupListObj>()),
                                m->queryJoinMeeting(5, done.Into<TagJoinMeetingInfoObj>()),
                                m->queryUserFunction(done.Into<TagUserFunctionObj>())};
  for (NSInteger id : ids) ASSERT_NE(id, 0);
  m->logout();
  // Both clocks are run past their limits: 1200 ms of real time outlasts the delayed replies, and
  // 121000 virtual ms outlasts the guard on queryUserFunction. Neither a late reply nor a pending
  // check may reach the caller after logout.
  Settle(1200);
  NSRunLoop::advance(121000);
  EXPECT_TRUE(done.count.empty());
  EXPECT_TRUE(timedOut.empty()) << "the guarded one left with its table";

  // Sign in again for the tests that follow.
  bool signedIn = false;
  m->accessUser("alice", "alice-password-1", "password", [&](NSInteger, bool success) { signedIn = success; });
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return signedIn; }, kWaitMs));
}

// A completion that calls back into the manager needs no re-entrant lock.
TEST_F(FrontManager, CompletionAndTimeOutCallbackMayCallTheManager) {
  auto m = Manager::instance();
  NSInteger second = 0;
  bool secondDone = false;
  const NSInteger first = m->queryUserInfo([&](NSInteger, const std::shared_ptr<TagUserInfoObj>&) {
    // This request is made while the first completion is still on the stack. A manager that held a
    // non-recursive lock while calling out would block here for good.
    second = m->queryUserInfo([&](NSInteger, const std::shared_ptr<TagUserInfoObj>&) { secondDone = true; });
  });
  ASSERT_NE(first, 0);
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return secondDone; }, kWaitMs));
  EXPECT_NE(second, 0);

  server->OnRoute("INTERFACE_MEETING_FUNCTION", {200, {}, kOk, 1500});
  NSInteger fromCallback = 0;
  // The conditional checks the nested request too: the guarded id is stored only if queryUserInfo
  // returned a non-zero task id, otherwise -1. The null completions show that a caller may start a
  // request without asking for its result.
  m->setTimeOutBlock([&](NSInteger id) { fromCallback = m->queryUserInfo(nullptr) ? id : -1; });
  const NSInteger guarded = m->queryUserFunction(nullptr);
  // The callback runs inside advance, so its result can be read on the next line without waiting
  // on the loop.
  NSRunLoop::advance(120000);
  EXPECT_EQ(fromCallback, guarded);
}

}  // namespace

namespace {

// Every value that differs between rooms is derived from the id, so a converted room can be
// checked from its number alone: 5 gives user 45, name "房间5" and node "node-5". The offset of 40
// keeps the user id apart from the room id, so exchanging the two would be noticed.
std::shared_ptr<NSMutableArray> CoreRooms(std::initializer_list<uint64_t> ids) {
  auto rooms = NSMutableArray::make();
  for (uint64_t id : ids) {
    auto room = std::make_shared<RoomInfoObj>();
    room->dwRoomID = id;
    room->dwRoomUserID = 40 + id;
    room->dwMaxUserCount = 9;
    room->dwCurUserCount = 2;
    room->strRoomName->setString("房间" + std::to_string(id));
    room->strRoomNodeID->setString("node-" + std::to_string(id));
    rooms->addObject(room);
  }
  return rooms;
}

// The code is kept with each list, in order of arrival, because here it tells the outcomes apart:
// 0 for a list, -1 when the core stays silent and nothing is cached. The callback points at this
// object, which must outlive the query.
struct RoomAnswers {
  std::vector<std::pair<NSInteger, std::shared_ptr<TagRoomListObj>>> calls;
  MeetingFrontManager::Completion<TagRoomListObj> Into() {
    return [this](NSInteger code, const std::shared_ptr<TagRoomListObj>& list) { calls.emplace_back(code, list); };
  }
};

// One process-wide manager: the private deployment's states follow one another, as in
// a session (the sign-in success is never taken back).
TEST_F(FrontManager, PrivateDeploymentSignsInThroughTheCoreAndListsRoomsWithACache) {
  MeetingFrontManager::setSupportOnlineSource([] { return false; });
  auto m = Manager::instance();

  RoomAnswers beforeSignIn;
  // Before the private sign-in the query returns 0 and its callback is not run, even after 20
  // virtual seconds. Once signed in, the same query ends in -1 after 10 seconds, as shown further
  // down.
  EXPECT_EQ(m->queryAllMeetingRoomWithCount(20, 1, beforeSignIn.Into()), 0);
  NSRunLoop::advance(20000);
  EXPECT_TRUE(beforeSignIn.calls.empty()) << "an empty cache answers nothing";

  // Earlier sign-ins have already added to this count, so only the difference is compared.
  const int grantsBefore = server->GrantRequests("password");
  bool tokenDone = false;
  const NSInteger token = m->accessUser("alice", "alice-password-1", "password",
                                        [&](NSInteger, bool success) { tokenDone = success; });
  EXPECT_NE(token, 0) << "the token request still goes out";
  EXPECT_TRUE(m->loginServerAction()) << "the core's front-server login was started";
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return tokenDone; }, kWaitMs));
  EXPECT_EQ(server->GrantRequests("password"), grantsBefore + 1);

  std::vector<std::string> listener;
  m->setPrivateAccessUserBlock([&](NSInteger a, bool ok, NSInteger code) {
    listener.push_back(std::to_string(a) + (ok ? " YES " : " NO ") + std::to_string(code));
  });
  // A granted token is not enough: tokenDone is already true at this point, and the private
  // sign-in counts as successful only once the core reports 0 through OnActionResult.
  EXPECT_FALSE(m->isPrivateLoginSuccess());
  m->OnActionResult(0);
  EXPECT_TRUE(m->isPrivateLoginSuccess());
  EXPECT_EQ(listener, std::vector<std::string>{"1 YES 0"});
  // A non-zero result this time, and the listener must not hear of it: it was used up by the first
  // one. A caller that wants another result has to set the block again.
  m->OnActionResult(6145);
  EXPECT_EQ(listener.size(), 1u) << "the listener is cleared after one result";

  RoomAnswers silent;
  // No room list has been delivered yet, so there is no cache to fall back on. The answer comes at
  // exactly 10000 ms, with code -1 and an empty list, not a null one.
  m->queryAllMeetingRoomWithCount(20, 1, silent.Into());
  NSRunLoop::advance(9999);
  EXPECT_TRUE(silent.calls.empty());
  NSRunLoop::advance(1);
  ASSERT_EQ(silent.calls.size(), 1u);
  EXPECT_EQ(silent.calls[0].first, -1);
  EXPECT_EQ(silent.calls[0].second->roomList->count(), 0u);

  RoomAnswers delivered;
  m->queryAllMeetingRoomWithCount(20, 1, delivered.Into());
  // The waiting query is answered within this call, so its result is checked without running the
  // loop.
  m->OnLoadRoomList(CoreRooms({5, 6}));
  ASSERT_EQ(delivered.calls.size(), 1u);
  EXPECT_EQ(delivered.calls[0].first, 0);
  auto list = delivered.calls[0].second;
  EXPECT_EQ(list->rep->nCode, 1);
  EXPECT_EQ(list->totalCount, 2);
  auto first = ns_cast<TagRoomInfoObj>(list->roomList->objectAtIndex(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->roomId, 5);
  EXPECT_EQ(first->userID, 45);
  EXPECT_EQ(first->roomName->utf8(), "房间5");
  EXPECT_EQ(first->strRoomNodeID->utf8(), "node-5");
  // The same object and not an equal copy: the cache and the caller share the list, so changing
  // one changes the other.
  EXPECT_EQ(m->cachedRoomList(), list);
  NSRunLoop::advance(20000);
  EXPECT_EQ(delivered.calls.size(), 1u) << "the delivery cancelled the 10-second timer";

  RoomAnswers fromCache;
  // No delivery follows this time. When the 10 seconds are over, the rooms cached above are
  // returned with code 0, where the silent query without a cache got -1.
  m->queryAllMeetingRoomWithCount(20, 1, fromCache.Into());
  NSRunLoop::advance(10000);
  ASSERT_EQ(fromCache.calls.size(), 1u);
  EXPECT_EQ(fromCache.calls[0].first, 0);
  EXPECT_EQ(fromCache.calls[0].second->roomList->count(), 2u);

  bool paasCalled = false;
  // Both queries return 0 in a private deployment, but they treat the callback differently. The
  // PaaS query never calls it, while the sample query calls it before returning, with id 0 and a
  // null model, so that callback must accept null.
  EXPECT_EQ(m->queryRegisterPaasAuthInfo([&](NSInteger, const auto&) { paasCalled = true; }), 0);
  std::vector<NSInteger> sample;
  EXPECT_EQ(m->queryMeetingRoomSampleInfo(7, [&](NSInteger id, const std::shared_ptr<TagRoomSampleInfoObj>& info) {
    sample.push_back(id);
    EXPECT_FALSE(info);
  }), 0);
  EXPECT_EQ(sample, std::vector<NSInteger>{0}) << "answered at once";
  // Real time and virtual time are both let run before the flag is read, so neither a late reply
  // nor a timer could still call the PaaS callback unnoticed.
  Settle();
  NSRunLoop::advance(200000);
  EXPECT_FALSE(paasCalled);
  // The source is static and SetUp does not touch it, so it has to be cleared here for the tests
  // that follow.
  MeetingFrontManager::setSupportOnlineSource(nullptr);
}

// A retried private sign-in keeps its whole guard: the earlier attempt's check stands down.
TEST_F(FrontManager, RetriedPrivateSignInTimesOutOnlyAfterItsOwnGuard) {
  MeetingFrontManager::setSupportOnlineSource([] { return false; });
  auto m = Manager::instance();
  std::vector<bool> results;
  m->setPrivateAccessUserBlock([&](NSInteger, bool ok, NSInteger) { results.push_back(ok); });
  // Each attempt is followed by 60 virtual seconds, so the second starts at 60000 and the loop
  // ends at 120000. That is when the first attempt's guard would fire, yet nothing may be
  // reported. The second attempt's own guard ends at 180000, after the further 60000 below.
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool tokenDone = false;
    ASSERT_NE(m->accessUser("alice", "alice-password-1", "password", [&](NSInteger, bool) { tokenDone = true; }), 0);
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return tokenDone; }, kWaitMs));
    NSRunLoop::advance(60000);
  }
  EXPECT_TRUE(timedOut.empty()) << "the first attempt's check cut the retry short";
  NSRunLoop::advance(60000);
  // The private sign-in times out under id 0, not under the token request's id, which was
  // non-zero. The single entry shows that the first attempt added none of its own.
  EXPECT_EQ(timedOut, std::vector<NSInteger>{0});
  // Even a success that arrives after the time-out does not reach the listener. The empty list
  // also shows that the time-out itself is reported only through the time-out block, without a
  // false result to the listener.
  m->OnActionResult(0);
  EXPECT_TRUE(results.empty()) << "the time-out took the listener";
  MeetingFrontManager::setSupportOnlineSource(nullptr);
}

}  // namespace
