// The application delegate's launch on the meeting core (fake room engines) with the
// windows above the login window faked: a link that comes while launching is used by
// the launch's own login, once; a link in a meeting asks first, Cancel keeps the meeting
// and OK leaves it, and the question names a server that is neither stored nor the
// build's default.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mac/CorvalinkMac/ProgramMain.h"
#include "platform/appkit/NSAlert.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/TempHome.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/menu/KQMainMenuController.h"
#include "ui/app/shell/AppDelegate.h"
#include "ui/app/shell/ShellFrontServices.h"
#include "ui/app/shell/ShellWindows.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/diagnostics/analytics/UMSAgent.h"
#include "ui/diagnostics/analytics/UMSCommonUtil.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"

namespace {

class FakeShellWindows final : public IShellWindows {
 public:
  int step = kStepLogin;
  std::vector<std::string> calls;
  std::shared_ptr<NSWindow> meeting = NSWindow::make(NSRect{{0, 0}, {300, 200}});
  int currentStep() const override { return step; }
  void quitStartup() override { calls.push_back("quitStartup"); }
  void back2Login() override {
    calls.push_back("back2Login");
    step = kStepLogin;
  }
  void quitMeetingRoom() override {
    calls.push_back("quitMeetingRoom");
    step = kStepLogin;
  }
  std::shared_ptr<NSWindow> homeWindow() const override { return nullptr; }
  std::shared_ptr<NSWindow> meetingWindow() const override { return meeting; }
  void showHomeWindow() override { calls.push_back("showHomeWindow"); }
  void languageChanged() override {}
};

struct AskedAlert {
  std::string message, informative;
  NSAlert::CompletionHandler answer;
  std::vector<std::string> titles, keys;  // the buttons', in order
};

class LaunchLink : public ::testing::Test {
 protected:
  void SetUp() override {
    FrameSetStartupModules(corvalinkmac::ClientModules());
    SetUiLogCallback([this](const std::string& line) { log.push_back(line); });
    app = std::make_shared<NSApplication>();
    NSApplication::setShared(app);
    delegate = std::make_shared<AppDelegate>();
    app->setDelegate(delegate);
    AppDelegate::Surroundings surroundings;
    surroundings.windows = &windows;
    surroundings.startFrontServices = [this] { return front.Start(); };
    surroundings.urlSchemes = {"corvalink"};
    delegate->setSurroundings(std::move(surroundings));
    NSAlert::setBeginSheetHook([this](NSAlert& alert, const std::shared_ptr<NSWindow>&, NSAlert::CompletionHandler done) {
      AskedAlert seen{alert.messageText(), alert.informativeText(), std::move(done), {}, {}};
      for (const auto& button : alert.buttons()) {
        seen.titles.push_back(button->title());
        seen.keys.push_back(button->keyEquivalent());
      }
      asked.push_back(std::move(seen));
    });
    delegate->applicationWillFinishLaunching(nullptr);
  }
  void TearDown() override {
    front.Stop();
    KQWndLoginCtrl::resetInstance();
    KQMainMenuController::releaseInstance();
    SetUiLogCallback(nullptr);
    NSRunLoop::runUntil([] { return false; }, 50);
  }
  static bool IsLinkQuestion(const AskedAlert& alert) {
    for (const char* key : {"urlLaunch_Confirm_LeaveMeeting", "urlLaunch_Confirm_Logout"})
      if (alert.message == KQCommonString::getCommonStringByKey(key)->utf8()) return true;
    return false;
  }
  int LinkLogins() const {
    int count = 0;
    for (const auto& line : log) count += line.rfind("launch link: to the login window", 0) == 0;
    return count;
  }

  testsupport::TempHome home;
  testsupport::FakeComponents kit;
  ShellFrontServices front;
  FakeShellWindows windows;
  std::shared_ptr<NSApplication> app;
  std::shared_ptr<AppDelegate> delegate;
  std::vector<std::string> log;
  std::vector<AskedAlert> asked;
};

TEST_F(LaunchLink, ALinkThatComesWhileLaunchingIsUsedOnceByTheLaunch) {
  app->deliverURLEvent("corvalink://userName(u)userPwd(p)userType(1)svrAddress(a,b)svrPort(1089,1090)");
  EXPECT_TRUE(delegate->isHaveUrlLaunchAction());
  EXPECT_EQ(LinkLogins(), 0) << "nothing is signed in before launching finished";
  delegate->applicationDidFinishLaunching(nullptr);
  EXPECT_TRUE(delegate->isLaunchFinished());
  EXPECT_FALSE(delegate->isHaveUrlLaunchAction());
  EXPECT_EQ(LinkLogins(), 1);
  EXPECT_EQ(delegate->dic_UrlParam().at("sType"), "0");
  NSRunLoop::runUntil([] { return false; }, 100);
  EXPECT_EQ(LinkLogins(), 1);
  for (const auto& alert : asked) EXPECT_FALSE(IsLinkQuestion(alert)) << "the login window is left without asking";
}

TEST_F(LaunchLink, ALinkInAMeetingAsksFirstAndCancelKeepsTheMeeting) {
  delegate->applicationDidFinishLaunching(nullptr);
  windows.step = IShellWindows::kStepInMeeting;
  app->deliverURLEvent("corvalink://roomID(100200)nickName(n)svrAddress(other.example.com)svrPort(1089)");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(IsLinkQuestion(asked[0])) << asked[0].message;
  EXPECT_NE(asked[0].informative.find("other.example.com"), std::string::npos) << asked[0].informative;
  asked[0].answer(NSAlert::kAlertFirstButtonReturn + 1);
  EXPECT_TRUE(windows.calls.empty());
  EXPECT_EQ(windows.step, IShellWindows::kStepInMeeting);
  EXPECT_EQ(LinkLogins(), 0);
  EXPECT_FALSE(delegate->isHaveUrlLaunchAction());

  // The build's default server is not named; OK leaves the meeting and signs in.
  app->deliverURLEvent("corvalink://roomID(100200)nickName(n)svrAddress(127.0.0.1)");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].informative, "");
  asked[1].answer(NSAlert::kAlertFirstButtonReturn);
  EXPECT_EQ(windows.calls, std::vector<std::string>{"quitMeetingRoom"});
  EXPECT_EQ(LinkLogins(), 1);
}

TEST_F(LaunchLink, ALinkThatComesWhileTheQuestionIsOpenDoesNotSlipPastIt) {
  delegate->applicationDidFinishLaunching(nullptr);
  windows.step = IShellWindows::kStepInMeeting;
  app->deliverURLEvent("corvalink://roomID(100200)nickName(n)svrAddress(127.0.0.1)");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].informative, "");
  // The user agreed to the default server; a later link to another must not take its place.
  app->deliverURLEvent("corvalink://roomID(100200)nickName(n)svrAddress(other.example.com)svrPort(1089)");
  EXPECT_EQ(asked.size(), 1u);
  asked[0].answer(NSAlert::kAlertFirstButtonReturn);
  EXPECT_EQ(LinkLogins(), 1);
  EXPECT_EQ(delegate->dic_UrlParam().at("svrAddress"), "127.0.0.1");
}

TEST_F(LaunchLink, ALinkOnTheHomeWindowAsksBeforeLoggingOut) {
  delegate->applicationDidFinishLaunching(nullptr);
  windows.step = IShellWindows::kStepHome;
  app->deliverURLEvent("corvalink://userName(u)userPwd(p)userType(1)");
  ASSERT_EQ(asked.size(), 1u);
  asked[0].answer(NSAlert::kAlertFirstButtonReturn);
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"quitStartup", "back2Login"}));
  EXPECT_EQ(LinkLogins(), 1);
}

// In every language the question's OK answers Return and its Cancel Escape: Escape
// never leaves the meeting, also where Cancel is not titled "Cancel".
TEST_F(LaunchLink, TheQuestionsCancelAnswersEscapeInEveryLanguage) {
  delegate->applicationDidFinishLaunching(nullptr);
  windows.step = IShellWindows::kStepInMeeting;
  for (const char* language : {"en", "zh-Hans"}) {
    SCOPED_TRACE(language);
    KQCommonString::instance().onLanguage(language);
    asked.clear();
    app->deliverURLEvent("corvalink://roomID(100200)nickName(n)svrAddress(127.0.0.1)");
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked[0].titles.size(), 2u);
    EXPECT_EQ(asked[0].titles[1], KQCommonString::getCommonStringByKey("urlLaunch_Confirm_Cancel")->utf8());
    EXPECT_EQ(asked[0].keys, (std::vector<std::string>{"\r", "\x1b"}));
    asked[0].answer(NSAlert::kAlertFirstButtonReturn + 1);
    EXPECT_EQ(windows.step, IShellWindows::kStepInMeeting);
  }
  KQCommonString::instance().onLanguage("en");
  EXPECT_EQ(LinkLogins(), 0);
}

// The launch hands the analytics agent's identifier to the meeting core, whose entrance
// and room requests name the machine by it; the core keeps it in memory only (its user
// configuration file has no such key).
class LaunchDeviceId : public LaunchLink {};

TEST_F(LaunchDeviceId, TheCoresDeviceIdIsTheAgentsIdentifier) {
  ums::UMSCommonUtil::setIdentifierPath(home.path() + "/id/UMSAgent.UMSAgentUDID");
  ums::UMSAgentSettings settings;
  settings.storePath = home.path() + "/umsagent.db";
  settings.manualClock = true;
  settings.postTimeoutMs = 2000;
  IAnalyticsAgent* const before = DiagnosticsServices::analyticsAgent();
  {
    ums::UMSAgent agent(settings);
    DiagnosticsServices::setAnalyticsAgent(&agent);
    delegate->applicationDidFinishLaunching(nullptr);
    auto config = ConfDataContainerAdaptor::getInstance()->config;
    ASSERT_TRUE(config);
    ClientConfig client;
    config->confConfig->GetClientConfig(&client);
    EXPECT_EQ(agent.getUMSUUID().size(), 36u);
    EXPECT_EQ(client.strDeviceID, agent.getUMSUUID());
    agent.waitIdle();
    DiagnosticsServices::setAnalyticsAgent(before);
  }
  ums::UMSCommonUtil::setIdentifierPath("");
}

}  // namespace
