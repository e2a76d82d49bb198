// What the panes ask of the front server, against the front-server stand-in on the
// virtual clock: the account pane's code request with its result line and countdown,
// and a signed-in user's recent rooms (query, report, delete, delete all). The REST
// client is process-wide, so the suite signs in once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/MeetingManager/MeetingMgrKeys.h"
#include "platform/appkit/NSAlert.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/secrets/SecretStore.h"
#include "tests/support/FakeAppWindows.h"
#include "tests/support/FrontServerStandIn.h"
#include "tests/support/SignedInFront.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFramework.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/front/PrivateServerLoginInfos.h"
#include "ui/app/join/KQAccountLoginViewController.h"
#include "ui/app/join/KQJoinDropdownService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQCountdownManager.h"

namespace {

constexpr uint32_t kWaitMs = 15000;
const std::string kOk = "{\"resCode\":1,\"resMessage\":\"ok\"}";

std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// The requests one route received, by method and path.
struct RouteLog {
  std::mutex mutex;
  std::vector<std::string> requests;  // "METHOD target body"
  void Add(const testsupport::HttpRecordedRequest& r) {
    std::lock_guard<std::mutex> lock(mutex);
    requests.push_back(r.method + " " + r.target + (r.body.empty() || r.body == "{}" ? "" : " " + r.body));
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::move(requests);
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return requests.size();
  }
};

class FrontRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NSRunLoop::useVirtualClock();
    home = new testsupport::TempHome();
    bundle = new testsupport::TempDir();
    ::setenv("CORVA_UI_RESOURCES", bundle->path().c_str(), 1);
    ASSERT_TRUE(testsupport::StartSignedInFront(bundle->path(), kWaitMs, &server));
  }
  static void TearDownTestSuite() { testsupport::StopSignedInFront(&server, &bundle, &home); }
  void SetUp() override {
    testsupport::AnswerEveryRoute(*server, kOk);
    NSUserDefaults::resetStandardUserDefaults();
    PrivateServerLoginInfos::resetSharedInstance();
    platform::SecretStore::SetInstanceForTest(&secrets);
    NSUserDefaults::standardUserDefaults().setInteger(0, MeetingFrontService::kLoginTypeKey);
    MeetingFrontService::instance()->setServerSupportType(3);
  }
  void TearDown() override {
    // The routes stop writing into this test's logs.
    testsupport::AnswerEveryRoute(*server, kOk);
    KQCountdownManager::sharedSingleton()->stopCountdownWithKey(KQAccountLoginViewController::kCountdownKey);
    KQWndLoginCtrl::resetInstance();
    KQDataManager::shared().setIsLogin(false);
    platform::SecretStore::SetInstanceForTest(nullptr);
    PrivateServerLoginInfos::resetSharedInstance();
    NSUserDefaults::resetStandardUserDefaults();
  }

  // Routes that answer from a reply and log what they were asked.
  void Serve(const std::string& key, RouteLog& log, std::string body) {
    server->OnRouteWith(key, [&log, body](const testsupport::HttpRecordedRequest& r) {
      log.Add(r);
      return testsupport::HttpScriptedReply{200, {}, body};
    });
  }
  std::shared_ptr<KQAccountLoginViewController> OpenPane() {
    auto pane = KQAccountLoginViewController::make();
    auto window = KQWndLoginCtrl::instance()->window();
    KQWndLoginCtrl::instance()->rightPane()->addSubview(pane->view());
    pane->viewWillAppear();
    pane->phoneBtnAction(nullptr);
    return pane;
  }
  // Serves the number check and the code sending, opens the pane on its phone tab and
  // presses the get-code button with the number.
  std::shared_ptr<KQAccountLoginViewController> RequestCode(const std::string& phone, const std::string& codeReply = kOk) {
    Serve("INTERFACE_MOBLIE_AVAILABLE", check, kOk);
    Serve("INTERFACE_QUERY_MOBILECODE", code, codeReply);
    auto pane = OpenPane();
    pane->phoneTextField->setValue(phone);
    pane->getCodeBtnAction();
    return pane;
  }
  // Lets late replies arrive, in real time, with the virtual clock held.
  static void Settle(uint32_t ms = 300) { NSRunLoop::runUntil([] { return false; }, ms); }

  static testsupport::TempHome* home;
  static testsupport::TempDir* bundle;
  static testsupport::FrontServerStandIn* server;
  platform::SecretStore secrets{nullptr, home->path() + "/secrets"};
  std::vector<std::string> calls;
  testsupport::FakeAppWindows windows{&calls};
  RouteLog check, code;
};

testsupport::TempHome* FrontRoutes::home = nullptr;
testsupport::TempDir* FrontRoutes::bundle = nullptr;
testsupport::FrontServerStandIn* FrontRoutes::server = nullptr;

TEST_F(FrontRoutes, ATenDigitNumberIsRefusedBeforeAnythingIsSent) {
  auto pane = RequestCode("1380000000");
  auto login = KQWndLoginCtrl::instance();
  ASSERT_TRUE(login->alert());
  EXPECT_EQ(login->alert()->informativeText(), Text("me_errMobile"));
  Settle();
  EXPECT_EQ(check.Count() + code.Count(), 0u);
  EXPECT_TRUE(pane->getCodeBtn->bl_enable());
}

TEST_F(FrontRoutes, ASentCodeShowsGreenForThreeSecondsThenCountsDownFrom59) {
  auto pane = RequestCode("13800000000");
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !pane->getCodeBtn->bl_enable(); }, kWaitMs));
  EXPECT_EQ(check.Count(), 1u);
  EXPECT_EQ(code.Count(), 1u);
  EXPECT_FALSE(pane->codeTipsLab->isHidden());
  EXPECT_EQ(pane->codeTipsLab->text(), Text("SentSuccessfully"));
  EXPECT_TRUE(pane->codeTipsLab->textColor()->isEqual(hexStringToColor("21B064").get()));
  EXPECT_EQ(pane->codeTipsLab->frame().size.height, 15);
  for (int second = 1; second < 60; ++second) {
    NSRunLoop::advance(1000);
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(pane->getCodeTitle(), Text("Reacquire") + "(" + std::to_string(60 - second) + ")");
    EXPECT_FALSE(pane->getCodeBtn->bl_enable());
    EXPECT_EQ(pane->codeTipsLab->isHidden(), second >= 3) << "second " << second;
  }
  EXPECT_EQ(pane->codeTipsLab->frame().size.height, 1);
  NSRunLoop::advance(1000);
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(pane->getCodeBtn->bl_enable());
  EXPECT_EQ(pane->getCodeTitle(), Text("GetVerificationCode"));
}

TEST_F(FrontRoutes, APaneOpenedAgainShowsTheRunningCountAndAClosedOneIsLeftAlone) {
  std::weak_ptr<KQAccountLoginViewController> first;
  {
    auto pane = RequestCode("13800000000");
    first = pane;
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return !pane->getCodeBtn->bl_enable(); }, kWaitMs));
    NSRunLoop::advance(1000);
    NSRunLoop::runUntilIdle();
    pane->view()->removeFromSuperview();
  }
  // Neither the countdown nor the pending hide of the result line keeps the pane.
  EXPECT_TRUE(first.expired());
  NSRunLoop::advance(5000);
  NSRunLoop::runUntilIdle();
  auto again = OpenPane();
  EXPECT_FALSE(again->getCodeBtn->bl_enable());
  NSRunLoop::advance(1000);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(again->getCodeTitle(), Text("Reacquire") + "(53)");
  EXPECT_FALSE(again->getCodeBtn->bl_enable());
}

TEST_F(FrontRoutes, ARefusedRequestShowsTheServersMessageInRed) {
  auto pane = RequestCode("13800000000", "{\"resCode\":20108,\"resMessage\":\"too many codes today\"}");
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !pane->codeTipsLab->isHidden(); }, kWaitMs));
  EXPECT_EQ(pane->codeTipsLab->text(), "too many codes today");
  EXPECT_TRUE(pane->codeTipsLab->textColor()->isEqual(hexStringToColor("D94141").get()));
  EXPECT_TRUE(pane->getCodeBtn->bl_enable());
  EXPECT_EQ(pane->getCodeTitle(), Text("GetVerificationCode"));
  NSRunLoop::advance(3000);
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(pane->codeTipsLab->isHidden());
}

TEST_F(FrontRoutes, ASignedInUsersRecentRoomsLiveOnTheServer) {
  KQDataManager::shared().setIsLogin(true);
  RouteLog log;
  Serve("INTERFACE_JOIN_MEETING_RECORD", log,
        "{\"resCode\":1,\"resMessage\":\"ok\",\"result\":["
        "{\"id\":7,\"roomName\":\"Design\",\"joinValue\":\"801\",\"joinTime\":\"2026-12-01 10:00\"},"
        "{\"id\":8,\"roomName\":\"Ops\",\"joinValue\":\"802\",\"joinTime\":\"2026-12-02 10:00\"}]}");
  std::vector<std::string> values;
  bool answered = false;
  KQJoinDropdownService::joinMeetingDropdownList([&](const std::vector<KQJoinDropdownService::Record>& list) {
    answered = true;
    for (const auto& r : list) values.push_back(r->joinValue->utf8() + "/" + r->roomName->utf8());
  });
  EXPECT_FALSE(answered) << "the server's list arrives later";
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return answered; }, kWaitMs));
  EXPECT_EQ(values, (std::vector<std::string>{"801/Design", "802/Ops"}));

  auto entry = TagJoinMeetingRecordObj::make();
  entry->joinValue = NSMutableString::make("803");
  KQJoinDropdownService::addJoinMeetingDropdown(entry);
  KQJoinDropdownService::deleteJoinMeetingDropdownValue("802");
  KQJoinDropdownService::deleteJoinMeetingDropdownValue("80x");  // not a number: nothing sent
  KQJoinDropdownService::deleteAllJoinMeetingDropdown();
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return log.Count() == 4; }, kWaitMs));
  Settle();
  // The three changes run side by side: their order on the wire is not fixed.
  auto requests = log.Take();
  std::sort(requests.begin(), requests.end());
  EXPECT_EQ(requests, (std::vector<std::string>{
                          "DELETE /api/INTERFACE_JOIN_MEETING_RECORD",
                          "DELETE /api/INTERFACE_JOIN_MEETING_RECORD/802",
                          "GET /api/INTERFACE_JOIN_MEETING_RECORD?size=5",
                          "POST /api/INTERFACE_JOIN_MEETING_RECORD {\"joinValue\":\"803\"}",
                      }));
  // Nothing was written to the local list meanwhile.
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().objectForKey(KQJoinDropdownService::joinMeetingHistoryKey()));
}

TEST_F(FrontRoutes, AFailedQueryLeavesTheListEmpty) {
  KQDataManager::shared().setIsLogin(true);
  for (const testsupport::HttpScriptedReply& reply :
       {testsupport::HttpScriptedReply{200, {}, "{\"resCode\":0,\"resMessage\":\"no\",\"result\":[{\"id\":1,"
                                                "\"roomName\":\"x\",\"joinValue\":\"9\",\"joinTime\":\"t\"}]}"},
        testsupport::HttpScriptedReply{500, {}, "broken"}}) {
    server->OnRoute("INTERFACE_JOIN_MEETING_RECORD", reply);
    bool answered = false;
    size_t count = 99;
    KQJoinDropdownService::joinMeetingDropdownList([&](const std::vector<KQJoinDropdownService::Record>& list) {
      answered = true;
      count = list.size();
    });
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return answered; }, kWaitMs));
    EXPECT_EQ(count, 0u) << reply.status;
  }
}

}  // namespace
