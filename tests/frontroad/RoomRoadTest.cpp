// The front service's whole roads on the real meeting core against the login fleet:
// the entrance, front and room server (confserver, in a process of its own, with a room
// that wants a password), the configuration centre and the front server on loopback,
// and the fake component kit's access connection for the platform online login.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FrontClientFleet.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"

namespace {

constexpr uint32_t kWaitMs = 20000;
const std::string kWrongPassword = "not-the-room-password";

using Answers = testsupport::JoinAnswers;
using testsupport::JoinCodesBut0;
const auto& Text = testsupport::InterfaceText;

using testsupport::FrontClientFleet;
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new FrontClientFleet(CONFSERVER_PATH));
testsupport::LoginFleet*& fleet = FrontClientFleet::fleet;
testsupport::FrontClient*& client = FrontClientFleet::client;

class RoomRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client && client->ok());
    FrontClientFleet::ResetRoad();
    client->TypeServer("127.0.0.1", fleet->RoomServerPort());
  }
  void TearDown() override {
    Service().kq_cancelStartup();
    Service().kq_logout();
    client->LeaveRoom();
    NSRunLoop::runUntil([] { return false; }, 100);
  }

  static MeetingFrontService& Service() { return client->Service(); }
  void TurnTheGatewayLoginOn() {
    auto addresses = FrontClientFleet::CentreAddresses();
    addresses.emplace_back("JWP_ACCESS", "https://gateway.example:7443/");
    fleet->SetAddresses(addresses);
    fleet->SetNetworkFeatures({{"jwp.login.enable", "True"}});
    for (const char* route : {"INTERFACE_QUERY_REGISTER_PAAS_AUTH_INFO", "INTERFACE_QUERY_ANONYMOUS_PAAS_AUTH_INFO"})
      fleet->Front().OnRoute(route, {200, {{"Content-Type", "application/json"}},
                                     "{\"resCode\":1,\"resMessage\":\"ok\",\"result\":{\"appId\":\"app\",\"token\":\"tok\"}}"});
  }

  // The login window's road up to the login completion: the entrance, the centre's
  // addresses, then the room-number login; its answers, once one came or, with the
  // gateway login, the platform login put the user online.
  std::vector<NSInteger> RoomLogin(const std::string& nick, const int* online = nullptr) {
    client->SaveRoomParams(fleet->Room(), nick, "");
    bool fetched = false, access = false;
    client->FetchAddresses([&](const testsupport::FrontClient::AddressAnswer& answer) {
      access = answer.access;
      fetched = true;
    });
    EXPECT_TRUE(NSRunLoop::runUntil([&] { return fetched; }, kWaitMs));
    EXPECT_TRUE(access);
    if (!access) return {};
    // The service keeps its completion after this road: what it holds outlives the call.
    auto codes = std::make_shared<std::vector<NSInteger>>();
    Service().kq_loginWithRoomID([codes](NSInteger code, const Id&, const std::string& text) {
      codes->push_back(code);
      EXPECT_NE(code, 0) << text;
    });
    EXPECT_TRUE(NSRunLoop::runUntil([&] { return !codes->empty() || (online && *online > 0); }, kWaitMs))
        << fleet->RoomServerOutput();
    return *codes;
  }
  // The start-up window: the wrong password at the first prompt, the room's at the
  // next; every join answer until the room was entered or refused.
  Answers StartUp() {
    auto answers = std::make_shared<Answers>();
    Service().kq_startupMeetingRoom([answers](NSInteger code, const std::string& text) {
      answers->emplace_back(code, text);
      if (code == 3) Service().kq_inputMeetingPassword(kWrongPassword);
      if (code == 4) Service().kq_inputMeetingPassword(fleet->RoomPassword());
    });
    EXPECT_TRUE(NSRunLoop::runUntil([&] { return !answers->empty() && answers->back().first >= 5; }, kWaitMs))
        << fleet->RoomServerOutput();
    return *answers;
  }
  std::string ConfiguredNick() {
    LoginParamObj stored;
    ConfDataContainerAdaptor::getInstance()->config->ReadLoginParam(&stored);
    return stored.strLastNickName->utf8();
  }

};

TEST_F(RoomRoad, AVerifiedRoomUserSeesProgressThenBothPromptsThenTheRoom) {
  TurnTheGatewayLoginOn();
  int online = 0;
  Id owner = std::make_shared<NSObject>();  // the subscription ends with the test
  PaasOnlineManager::instance().signalOnline.subscribe(owner, [&](const Id&) { ++online; });
  // The core verifies the room user at the front server; that starts the platform
  // login, which answers through the online signal, not the completion.
  EXPECT_EQ(RoomLogin("Bob", &online), std::vector<NSInteger>{});
  ASSERT_EQ(online, 1);
  EXPECT_TRUE(Service().isUserVerifySuccess);

  const Answers answers = StartUp();
  EXPECT_EQ(JoinCodesBut0(answers), (std::vector<NSInteger>{3, 4, 5}));
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers.front(), (std::pair<NSInteger, std::string>{0, Text("startupMeetingRoomWnd_StartupState_12")}));
  const auto prompt = std::find(answers.begin(), answers.end(), std::pair<NSInteger, std::string>{3, ""});
  EXPECT_NE(std::find(answers.begin(), prompt, std::pair<NSInteger, std::string>{0, Text("startupMeetingRoomWnd_StartupState_3")}),
            prompt)
      << "the room login's progress comes before the prompt";
  client->OpenMeetingRoom();
  EXPECT_TRUE(NSRunLoop::runUntil([] { return client->CoreState() == 6; }, kWaitMs)) << client->CoreState();
}

TEST_F(RoomRoad, TheGatewayAccountLoginEndsOnlineNeverInSuccess) {
  TurnTheGatewayLoginOn();
  int online = 0;
  Id owner = std::make_shared<NSObject>();
  PaasOnlineManager::instance().signalOnline.subscribe(owner, [&](const Id&) { ++online; });
  client->SaveAccountParams("alice", "alice-password-1", false);
  bool fetched = false;
  client->FetchAddresses([&](const testsupport::FrontClient::AddressAnswer& answer) { fetched = answer.access; });
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return fetched; }, kWaitMs));
  ASSERT_TRUE(Service().isSupportOnline());
  auto codes = std::make_shared<std::vector<NSInteger>>();
  Service().kq_loginWithAccount([codes](NSInteger code, const Id&, const std::string&) { codes->push_back(code); });
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return online > 0; }, kWaitMs));
  NSRunLoop::runUntil([] { return false; }, 300);
  EXPECT_EQ(online, 1);
  EXPECT_TRUE(codes->empty()) << "the login window finishes on the online signal";
}

// Without the gateway the room user is never verified: no progress, only the prompts.
// The entered room is remembered; a session a link started leaves the configuration
// as it was.
TEST_F(RoomRoad, EnteringStoresTheLocalUserAndALinkLeavesTheConfigurationAlone) {
  struct Case {
    bool openByLink;
    const char* nick;
    bool configured;
  } cases[] = {{false, "Carol", true}, {true, "Dave", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nick);
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(c.openByLink, "openByLink");
    defaults.removeObjectForKey("configLastUserID");
    defaults.removeObjectForKey("configLastUserName");
    EXPECT_EQ(RoomLogin(c.nick), std::vector<NSInteger>{2});
    const Answers answers = StartUp();
    EXPECT_EQ(answers, (Answers{{3, ""}, {4, ""}, {5, ""}}));

    RoomUserInfoObj local;
    ASSERT_TRUE(ConfDataContainerAdaptor::getInstance()->userMgr->getLocalUser(&local));
    EXPECT_EQ(local.dwUserID, 5001u) << "the room login's user id";
    EXPECT_EQ(defaults.integerForKey("configLastUserID"), 5001);
    ASSERT_TRUE(defaults.stringForKey("configLastUserName"));
    EXPECT_EQ(defaults.stringForKey("configLastUserName")->utf8(), local.strUserName->utf8());
    EXPECT_EQ(ConfiguredNick() == c.nick, c.configured) << ConfiguredNick();
    client->LeaveRoom();
  }
}

// Signing out releases the core and signing in starts it again: the application's
// one front service asks the new core for the entrance configuration, every time.
TEST_F(RoomRoad, TheEntranceIsAskedOfACoreStartedAgain) {
  auto front = MeetingFrontService::instance();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round > 0) {
      delete client;
      client = new testsupport::FrontClient();
      ASSERT_TRUE(client->ok());
      client->TypeServer("127.0.0.1", fleet->RoomServerPort());
    }
    client->SaveRoomParams(fleet->Room(), "Ann", "");
    NSInteger result = 0;
    front->kq_requestEntranceConfig([&](NSInteger answer, NSInteger, const std::shared_ptr<NSString>&) { result = answer; });
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return result != 0; }, kWaitMs));
    EXPECT_EQ(result, 1);
  }
}

// The centre's features and update check answer after 2 s: the sign-in waits for them
// off the main thread, and a 10-ms main-queue timer keeps its time throughout.
TEST_F(RoomRoad, ASlowCentreNeverHoldsTheMainQueue) {
  fleet->SetSlowReplies(2000);
  using Clock = std::chrono::steady_clock;
  auto worst = std::make_shared<Clock::duration>();
  auto running = std::make_shared<bool>(true);
  auto ticks = std::make_shared<int>(0);
  auto tick = std::make_shared<std::function<void(Clock::time_point)>>();
  *tick = [worst, running, ticks, weak = std::weak_ptr<std::function<void(Clock::time_point)>>(tick)](
              Clock::time_point due) {
    *worst = std::max(*worst, Clock::now() - due);
    ++*ticks;
    auto next = weak.lock();
    if (*running && next) NSRunLoop::postAfter(10, [next, due = Clock::now() + std::chrono::milliseconds(10)] { (*next)(due); });
  };
  NSRunLoop::postAfter(10, [tick, due = Clock::now() + std::chrono::milliseconds(10)] { (*tick)(due); });
  const auto started = Clock::now();
  EXPECT_EQ(RoomLogin("Dan"), std::vector<NSInteger>{2});
  const Answers answers = StartUp();
  EXPECT_EQ(JoinCodesBut0(answers), (std::vector<NSInteger>{3, 4, 5}));
  *running = false;
  NSRunLoop::runUntil([] { return false; }, 30);
  fleet->SetSlowReplies(0);
  EXPECT_GT(Clock::now() - started, std::chrono::seconds(2)) << "the slow features were waited for";
  EXPECT_GT(*ticks, 100);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(*worst).count(), 100);
  std::string paths;
  for (const auto& request : fleet->Centre().Requests()) paths += request.path + "\n";
  EXPECT_NE(paths.find("/features/network\n"), std::string::npos) << paths;
}

}  // namespace
