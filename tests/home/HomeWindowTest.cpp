// The home window headless over the real presence manager (its service a fake kit that
// records what is asked of it), the front service and the login window: the reconnect
// question, the kicked-out and reconnect-failed notices, the network-lost alert, the way
// back to the login window, the title bar and "me" menu per login kind, and the stacked
// incoming-call windows with their answers.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSValue.h"
#include "tests/onlinemanager/PresenceFixture.h"
#include "tests/support/DiagnosticsStandIn.h"
#include "ui/app/shell/ShellPlaceholders.h"
#include "tests/support/FakeAppWindows.h"
#include "tests/support/HeardHomeDetail.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/app/net/FeatureManager.h"
#include "tests/support/ConfigCentreContainer.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/app/models/UserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLDataSingleton.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/BLMainSplitViewController.h"
#include "ui/home/ViewControllerManager.h"
#include "ui/home/KQMeetingTableCellView.h"
#include "ui/app/net/BLNetManager.h"
#include "platform/reachability/Reachability.h"
#include "ui/home/KQHomeSplitViewController.h"
#include "ui/home/KQHomeViewController.h"
#include "ui/home/KQHomeDetailViewController.h"
#include "ui/home/calls/KQCallViewController.h"
#include "ui/home/calls/KQCallViewManager.h"
#include "clientcommon/onlinemanager/JsonSerialization.h"
#include "platform/appkit/NSScreen.h"
#include "tests/support/UiFakes.h"

namespace {

// Gives back the key itself when the lookup returns null, so expected texts can be built without a
// null check at each use.
std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// The presence service under the manager: records the strategy switches.
class FakePaasKit final : public onlinemanager::IPaasOnline {
 public:
  void AddNotify(onlinemanager::IPaasOnlineNotify*) override {}
  void RemoveNotify(onlinemanager::IPaasOnlineNotify*) override {}
  void ClearNotify() override {}
  bool InitModel(void*) override { return true; }
  bool UninitModel() override { return true; }
  bool Login(const onlinemanager::PaasLoginParam&, bool) override { return true; }
  bool Relogin(bool) override { return true; }
  bool Logout() override { return true; }
  // Answers with an empty string. The size needed, one byte for the terminator, is reported before
  // the size check, so a caller passing size 0 gets false but still learns how much room to bring.
  bool GetConnectProperty(int32_t, char* buffer, int32_t size, int32_t* needed) override {
    *needed = 1;
    if (size < 1) return false;
    buffer[0] = '\0';
    return true;
  }
  bool TriggerNotify() override { return true; }
  // Offers no user-online object: the out pointer is cleared as well as the failure returned, so a
  // caller that looks at the pointer alone does not read an uninitialised one. GetMeetingTunnel
  // below does the same.
  int32_t GetUserOnline(onlinemanager::IUserOnline** out) override {
    *out = nullptr;
    return -1;
  }
  int32_t GetMeetingTunnel(onlinemanager::IMeetingTunnel** out) override {
    *out = nullptr;
    return -1;
  }
  // Notes whether a strategy was handed over (on) or taken away with null (off). The pointer is
  // not kept, so the fake puts no demand on the strategy's lifetime.
  int32_t SetReconnectionStrategy(onlinemanager::IReconnectionStrategy* strategy) override {
    strategies.push_back(strategy ? "on" : "off");
    return 0;
  }
  std::vector<std::string> strategies;
};

// Builds a fresh login window, front service, presence manager and home window for each test, at
// application step 2. Tests raise presence events on the manager and then drain the run loop,
// since part of the home window's reaction runs in a later turn; Ready, Failed and Press do both
// halves.
class HomeWindow : public ::testing::Test {
 public:
  // Derived suites inherit this function, so it runs once per suite; the null check on the static
  // backend keeps one object for the whole program. The virtual clock lets tests step over long
  // times with NSRunLoop::advance, such as a call window's automatic closing.
  static void SetUpTestSuite() {
    NSRunLoop::useVirtualClock();
    // Before the network monitor is first made: the route to the probe is the test's.
    if (!reach) reach = std::make_shared<platform::FakeReachabilityBackend>();
    platform::SetReachabilityBackend(reach);
    SetNetwork(true);
  }
  // Changes the facts for the probe's address and nothing else. The monitor notices on a later
  // turn of the run loop, so a test that depends on the change waits until
  // BLNetManager::isEnableNetwork agrees.
  static void SetNetwork(bool reachable) {
    platform::RouteFacts facts;
    facts.route = reachable;
    facts.interfaceUp = reachable;
    facts.interfaceName = reachable ? "eth0" : "";
    reach->SetFacts(BLNetManager::probeAddress(), facts);
  }
  static std::shared_ptr<platform::FakeReachabilityBackend> reach;

  void SetUp() override {
    // The login type lives in the user defaults, which outlast a fixture. The title bar tests end
    // with type 1, so it is put back to 0 before the window is built.
    NSUserDefaults::standardUserDefaults().setInteger(0, MeetingFrontService::kLoginTypeKey);
    SetNetwork(true);
    // A test may have ended with the network down; this waits, up to 5000 ms of the loop's clock,
    // until the monitor sees the route again, so the home window does not start in its offline
    // look.
    NSRunLoop::runUntil([] { return BLNetManager::isEnableNetwork(); }, 5000);
    KQDataManager::clearData();
    diagnostics.Install();
    service = std::make_shared<MeetingFrontService>();
    service->install();
    service->setServerSupportType(3);
    // The media tunnel in use is the gateway (2), so its events pass the manager and
    // reach the home window, which must ignore them.
    presence = MakePresence();
    presence->initPaasOnline();
    // The login controller is a shared instance. Dropping the old one first makes instance() build
    // a new one, which then gets this test's service and presence.
    KQWndLoginCtrl::resetInstance();
    login = KQWndLoginCtrl::instance();
    login->setFrontService(service);
    login->setPresence(presence.get());
    // The manager is a singleton and gets a raw pointer here, while the fixture keeps the
    // ownership. TearDown therefore has to clear it before presence is released.
    manager.setPresence(presence.get());
    manager.install();
    manager.showHomeWindow();
    NSRunLoop::runUntilIdle();
    home = manager.liveMainSplit();
    ASSERT_TRUE(home);
    // Showing the home window must itself have moved the application to step 2. The tests start
    // from this step, and most of the presence cases depend on it.
    ASSERT_EQ(manager.step(), 2u);
  }
  // The order matters: windows close first, then the singleton lets go of the home window and the
  // presence pointer, then the fixture drops its own references. The alerts are walked in a copy
  // because closing one changes the shared list.
  void TearDown() override {
    for (const auto& alert : std::vector<NSAlertRef>(BLDataSingleton::shared().allAlert()))
      NSAlertBLAdd::closeSheetModal(alert);
    if (auto live = manager.liveMainSplit())
      if (auto window = bl_window(*live)) window->close();
    manager.setMainSplit(nullptr);
    manager.setPresence(nullptr);
    manager.uninstall();
    home.reset();
    KQWndLoginCtrl::resetInstance();
    login.reset();
    // Drained while presence and service still exist, so work that the closing windows left in the
    // queue does not run after the objects it may use are gone.
    NSRunLoop::runUntilIdle();
    presence.reset();
    service.reset();
  }

  // The presence manager the home window follows.
  virtual std::shared_ptr<PaasOnlineManager> MakePresence() {
    // SetUp calls this, not the constructor, so a derived fixture's override is the one that runs.
    // The kit is handed out as a plain pointer to a member declared before presence, which keeps
    // it alive longer than the manager.
    return std::make_shared<PaasOnlineManager>([this] { return &kit; }, [] { return 2u; });
  }

  size_t AlertCount() const { return BLDataSingleton::shared().allAlert().size(); }
  // The newest alert is at the back of the list. With no alert up the result is null, which Press
  // reports as a failure.
  NSAlertRef LastAlert() const {
    auto& all = BLDataSingleton::shared().allAlert();
    return all.empty() ? nullptr : all.back();
  }
  // Clicks a button by its place in the alert, then drains the loop so that what the answer queued
  // has run on return. A failed ASSERT here leaves this helper only; the calling test goes on with
  // its next line.
  void Press(const NSAlertRef& alert, size_t index) {
    ASSERT_TRUE(alert);
    ASSERT_LT(index, alert->buttons().size());
    alert->buttons()[index]->performClick();
    NSRunLoop::runUntilIdle();
  }
  // Raises the failure on the test's own thread and then drains the loop. Two calls in a row
  // therefore let the first notice come up before the second failure arrives.
  void Failed(int64_t tunnel, int64_t code) {
    presence->OnReconnectFail(static_cast<int32_t>(tunnel), static_cast<int32_t>(code));
    NSRunLoop::runUntilIdle();
  }
  void Ready(int32_t tunnel = 1) {
    presence->OnReadyReconnect(tunnel);
    NSRunLoop::runUntilIdle();
  }
  // Gives -1 when the manager has no online object, which cannot be mistaken for the 1 (on) and 0
  // (off) the tests compare with.
  int32_t Strategy() const { return presence->paasOnline() ? presence->paasOnline()->strategy() : -1; }
  // Both halves are needed: step 1 alone could be set by setCurrentStep with the home window still
  // there, and a missing home window alone says nothing about the step.
  bool LoggedOut() const { return manager.step() == 1u && !manager.liveMainSplit(); }

  testsupport::DiagnosticsStandIn diagnostics;
  std::vector<std::string> calls;
  // Takes the address of calls, which is declared above it so that the list is built earlier and
  // destroyed later than this object.
  testsupport::FakeAppWindows windows{&calls};
  FakePaasKit kit;
  std::shared_ptr<PaasOnlineManager> presence;
  std::shared_ptr<MeetingFrontService> service;
  std::shared_ptr<KQWndLoginCtrl> login;
  // One instance for the whole program: the step, presence pointer and placeholder set through it
  // outlast a test unless they are put back.
  ViewControllerManager& manager = ViewControllerManager::sharedInstance();
  // A strong reference, so the home window's counters can still be read after a logout. A test
  // that wants to see the window freed has to reset this first.
  std::shared_ptr<BLMainSplitViewController> home;
};

std::shared_ptr<platform::FakeReachabilityBackend> HomeWindow::reach;

// Presence events, as a table: what each script leaves behind.
struct PresenceCase {
  const char* what;
  int step;                                      // the application step the events meet
  std::function<void(HomeWindow&)> events;
  // The expected counter: the number of ready events so far, or kReconnectFailedOpen once the
  // failure notice is up.
  int64_t reconnectNumber;
  size_t alerts;                                 // alerts up afterwards
  bool loggedOut;
};

class HomeWindowPresence : public HomeWindow, public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(HomeWindowPresence, LeavesTheBookkeepingAndAlertsOfTheScript) {
  const PresenceCase& c = GetParam();
  // The step is set before the events because it decides the outcome: the same ready event asks at
  // step 2 and does nothing at step 3, the meeting.
  manager.setCurrentStep(static_cast<uint64_t>(c.step));
  c.events(*this);
  EXPECT_EQ(home->reconnectNumber(), c.reconnectNumber);
  EXPECT_EQ(AlertCount(), c.alerts);
  // The cases expect false here: events alone put up a question or notice, and the logout waits
  // for the user's answer.
  EXPECT_EQ(LoggedOut(), c.loggedOut);
}

// Drains after each event, so in the case of two kicks the second arrives with the first notice
// already on screen.
void Offline(HomeWindow& t, int reason) {
  t.presence->OnOffline(reason);
  NSRunLoop::runUntilIdle();
}

// The counter and the number of alerts are checked apart because they may differ: three ready
// events count to 3 but leave one alert, while two failures leave kReconnectFailedOpen and one
// alert. The same event is also tried with tunnel 2 instead of 1, and the offline reason 50001
// beside 50002, to show that just one of each pair has an effect.
INSTANTIATE_TEST_SUITE_P(
    Events, HomeWindowPresence,
    ::testing::Values(
        PresenceCase{"three ready events ask once", 2,
                     [](HomeWindow& w) { w.Ready(); w.Ready(); w.Ready(); }, 3, 1, false},
        PresenceCase{"gateway ready events change nothing", 2,
                     [](HomeWindow& w) { w.Ready(2); w.Ready(2); }, 0, 0, false},
        PresenceCase{"a ready event in a meeting changes nothing", 3, [](HomeWindow& w) { w.Ready(); }, 0, 0, false},
        PresenceCase{"failure 50010 shows nothing", 2, [](HomeWindow& w) { w.Failed(1, 50010); }, 0, 0, false},
        PresenceCase{"two failures show one notice", 2,
                     [](HomeWindow& w) { w.Failed(1, 3); w.Failed(1, 3); }, BLMainSplitViewController::kReconnectFailedOpen,
                     1, false},
        PresenceCase{"gateway failures show nothing", 2, [](HomeWindow& w) { w.Failed(2, 3); }, 0, 0, false},
        PresenceCase{"kicked twice shows one notice", 2,
                     [](HomeWindow& w) { Offline(w, 50002); Offline(w, 50002); }, 0, 1, false},
        PresenceCase{"kicked in a meeting shows nothing", 3, [](HomeWindow& w) { Offline(w, 50002); }, 0, 0, false},
        PresenceCase{"another offline reason shows nothing", 2, [](HomeWindow& w) { Offline(w, 50001); }, 0, 0,
                     false}),
    [](const ::testing::TestParamInfo<PresenceCase>& param) {
      // Test names may hold letters, digits and underscores, so the description loses its spaces:
      // "kicked twice shows one notice" becomes "kickedtwiceshowsonenotice". Descriptions must
      // still differ after that, since names in one suite have to be unique. The cast is needed
      // because isalnum is undefined for negative char values.
      std::string name;
      for (const char* p = param.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// The same home window over the real online manager, signed in on the fake access
// connection's presence business: the connection fires its events from threads of its
// own, as `uifront presence --fake` drives them, and they reach the home window through
// the manager's state and the main queue.
class HomeWindowOnTheOnlineManager : public HomeWindow {
 public:
  // Runs from the base SetUp, when the rig is already built as a member. The manager then takes
  // its kit from the rig, and FakePaasKit plays no part in these tests.
  std::shared_ptr<PaasOnlineManager> MakePresence() override {
    return std::make_shared<PaasOnlineManager>([this] { return online.rig.Paas(); }, [] { return 0u; });
  }
  testsupport::FakeJwpConnection& Connection() { return online.rig.Online(); }
  // The order counts: first wait until the connection's threads have delivered their events, then
  // run what those events put on the main queue. Draining first could find the queue still empty,
  // and the checks would come too early.
  void Settle() {
    Connection().WaitIdle();
    NSRunLoop::runUntilIdle();
  }
  void ReconnectStarts() {
    Connection().FireReconnectStart();
    Settle();
  }
  void Reconnected() {
    Connection().FireReconnectSuccess();
    Settle();
  }
  // Takes the raw error of the connection, not the code the home window sees; the manager between
  // them does the translation.
  void ConnectionError(int32_t error) {
    Connection().FireConnectionError(error, nullptr);
    Settle();
  }
  void LoggedOutBy(int32_t reason) {
    Connection().FireLogoutResult(reason);
    Settle();
  }

  // Members of a derived class are destroyed before those of its base, and presence, in the base,
  // draws its kit from this rig. TearDown has already reset presence by then, so the manager goes
  // first.
  onlinetest::PresenceRig online;
};

// The same columns as PresenceCase, but the script gets the derived fixture, whose events start at
// the connection rather than at the manager.
struct RigCase {
  const char* what;
  int step;
  std::function<void(HomeWindowOnTheOnlineManager&)> events;
  int64_t reconnectNumber;
  size_t alerts;
  bool loggedOut;
};

// GoogleTest finds this by argument lookup and prints the description when a case fails; without
// it the struct would be shown as raw bytes.
void PrintTo(const RigCase& c, std::ostream* os) { *os << c.what; }

class HomeWindowRigPresence : public HomeWindowOnTheOnlineManager, public ::testing::WithParamInterface<RigCase> {};

TEST_P(HomeWindowRigPresence, LeavesTheBookkeepingAndAlertsOfTheScript) {
  // Several cases expect that nothing happens, and without a signed-in user they would pass for
  // the wrong reason.
  ASSERT_TRUE(online.user) << "the online manager did not sign in";
  const RigCase& c = GetParam();
  manager.setCurrentStep(static_cast<uint64_t>(c.step));
  c.events(*this);
  EXPECT_EQ(home->reconnectNumber(), c.reconnectNumber);
  EXPECT_EQ(AlertCount(), c.alerts);
  EXPECT_EQ(LoggedOut(), c.loggedOut);
}

using Rig = HomeWindowOnTheOnlineManager;
// Compare the counter with the suite above: three ready events given straight to the home window
// count to 3, while three starts at the connection count to 1, because the manager passes on the
// first alone. In the second case the count goes 1, back to 0 with the success, and 1 again.
// Logout reason 36 leads to the kicked notice; 50001 leads to none.
INSTANTIATE_TEST_SUITE_P(
    Events, HomeWindowRigPresence,
    ::testing::Values(
        // The manager reports the first of a run of reconnection starts as ready; the
        // others find it reconnecting already.
        RigCase{"three reconnection starts ask once", 2,
                [](Rig& w) { w.ReconnectStarts(); w.ReconnectStarts(); w.ReconnectStarts(); }, 1, 1, false},
        RigCase{"a start after a success asks again", 2,
                [](Rig& w) { w.ReconnectStarts(); w.Reconnected(); w.ReconnectStarts(); }, 1, 1, false},
        RigCase{"a reconnection start in a meeting asks nothing", 3, [](Rig& w) { w.ReconnectStarts(); }, 0, 0, false},
        RigCase{"a stopped reconnection shows nothing", 2, [](Rig& w) { w.ConnectionError(50010); }, 0, 0, false},
        RigCase{"two connection errors show one notice", 2,
                [](Rig& w) { w.ConnectionError(7); w.ConnectionError(7); }, BLMainSplitViewController::kReconnectFailedOpen,
                1, false},
        RigCase{"signed in elsewhere twice shows one notice", 2,
                [](Rig& w) { w.LoggedOutBy(36); w.LoggedOutBy(36); }, 0, 1, false},
        RigCase{"signed in elsewhere in a meeting shows nothing", 3, [](Rig& w) { w.LoggedOutBy(36); }, 0, 0, false},
        RigCase{"another logout reason shows nothing", 2, [](Rig& w) { w.LoggedOutBy(50001); }, 0, 0, false}),
    [](const ::testing::TestParamInfo<RigCase>& param) {
      std::string name;
      for (const char* p = param.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// The head button's selected state stands for the offline look. Reconnected settles both the
// connection and the main queue, so question, counter and look can be checked together here; the
// test on the fake kit looks at the turn between them.
TEST_F(HomeWindowOnTheOnlineManager, SuccessClosesTheQuestionAndBringsTheOnlineLookBack) {
  ReconnectStarts();
  ASSERT_TRUE(home->networkReconnectAlert());
  EXPECT_TRUE(home->myHeadBtn()->isSelected()) << "the offline look";
  Reconnected();
  EXPECT_FALSE(home->networkReconnectAlert());
  EXPECT_EQ(home->reconnectNumber(), 0);
  EXPECT_FALSE(home->myHeadBtn()->isSelected());
  EXPECT_EQ(AlertCount(), 0u);
}

TEST_F(HomeWindowOnTheOnlineManager, TheFailureNoticeLogsOutAndClearsTheCount) {
  ConnectionError(7);
  ConnectionError(7);
  ASSERT_EQ(AlertCount(), 1u);
  Press(LastAlert(), 0);
  EXPECT_TRUE(LoggedOut());
  // The counter held kReconnectFailedOpen while the notice was up, so a logout that forgot it
  // would leave that value here. It is readable because the fixture still holds the old home
  // window.
  EXPECT_EQ(home->reconnectNumber(), 0);
}

TEST_F(HomeWindowOnTheOnlineManager, SignedInElsewhereNamesTheLastUserAndLogsOut) {
  // A new login controller may come without parameters, so they are made here before the name is
  // set.
  if (!login->loginParam) login->loginParam = std::make_shared<LoginParamObj>();
  login->loginParam->strLastUserName = NSMutableString::make("alice");
  LoggedOutBy(36);
  ASSERT_TRUE(home->kickedAlert());
  // Both texts of the alert are joined, so the test does not depend on which of the two carries
  // the name.
  const std::string shown = home->kickedAlert()->messageText() + home->kickedAlert()->informativeText();
  EXPECT_NE(shown.find("alice"), std::string::npos) << shown;
  Press(home->kickedAlert(), 0);
  EXPECT_TRUE(LoggedOut());
}

// At step 4 the home window is hidden, and the question needs a window to stand on. The event
// therefore has to bring the window up, which also sets step 2, before it asks. Button 1 of the
// question is cancel.
TEST_F(HomeWindowOnTheOnlineManager, AReconnectionStartAtTheStartupStepShowsHomeAndCancelLogsOut) {
  bl_window(*home)->hideWindow();
  manager.setCurrentStep(4);
  ReconnectStarts();
  EXPECT_TRUE(bl_window(*home)->isVisible());
  EXPECT_EQ(manager.step(), 2u);
  ASSERT_TRUE(home->networkReconnectAlert());
  Press(home->networkReconnectAlert(), 1);
  EXPECT_TRUE(LoggedOut());
  EXPECT_EQ(home->reconnectNumber(), 0);
}

TEST_F(HomeWindow, SuccessClosesTheQuestionAndTheOnlineLookReturnsOneTurnLater) {
  Ready();
  ASSERT_TRUE(home->networkReconnectAlert());
  // The prompt may stand in either text of the alert: the informative one is compared when it is
  // filled, otherwise the message.
  EXPECT_EQ(home->networkReconnectAlert()->informativeText().empty() ? home->networkReconnectAlert()->messageText()
                                                                      : home->networkReconnectAlert()->informativeText(),
            Text("NetworkDisconnect"));
  EXPECT_TRUE(home->myHeadBtn()->isSelected());
  // Called directly and without draining the loop, so the next checks see the state between two
  // turns: the question is gone and the counter 0, but the head button is still offline. A drain
  // added before them would hide that difference.
  presence->OnReconnectSucess(1);
  EXPECT_FALSE(home->networkReconnectAlert());
  EXPECT_EQ(home->reconnectNumber(), 0);
  EXPECT_TRUE(home->myHeadBtn()->isSelected()) << "the online look waits for a later turn";
  NSRunLoop::runUntilIdle();
  EXPECT_FALSE(home->myHeadBtn()->isSelected());
  EXPECT_EQ(AlertCount(), 0u);
}

// Button 0 reconnects and button 1 cancels. The success in the middle ends the first question, so
// the second Ready has a new one to ask; the strategy goes from 1 after the first answer to 0 with
// the logout.
TEST_F(HomeWindow, TheReconnectButtonSwitchesTheStrategyOnAndCancelLogsOut) {
  Ready();
  Press(home->networkReconnectAlert(), 0);
  EXPECT_EQ(Strategy(), 1);
  EXPECT_FALSE(LoggedOut());
  presence->OnReconnectSucess(1);
  Ready();
  ASSERT_TRUE(home->networkReconnectAlert());
  Press(home->networkReconnectAlert(), 1);
  EXPECT_TRUE(LoggedOut());
  EXPECT_EQ(home->reconnectNumber(), 0);
  EXPECT_EQ(Strategy(), 0);
}

// Each question or notice stands for one: answering it logs out once.
TEST_F(HomeWindow, RepeatedEventsGiveOneQuestionOrNoticeAndOneLogout) {
  // Here the events of a script may arrive with no turn of the loop between them: "kicked twice"
  // calls OnOffline twice in a row, so the second comes before the work queued by the first has
  // run. One alert must still result. The button column picks the answer that logs out, 1 for the
  // question and 0 for the notices.
  struct Case {
    const char* what;
    std::function<void(HomeWindow&)> twice;
    size_t button;
  } cases[] = {
      {"three ready events", [](HomeWindow& w) { w.Ready(); w.Ready(); w.Ready(); }, 1},
      {"kicked twice", [](HomeWindow& w) { w.presence->OnOffline(50002); w.presence->OnOffline(50002); }, 0},
      {"two failures", [](HomeWindow& w) { w.Failed(1, 7); w.Failed(1, 7); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The round before ended in a logout and left no home window, so a new one is shown and the
    // fixture's reference moved to it.
    if (!manager.liveMainSplit()) {
      manager.showHomeWindow();
      NSRunLoop::runUntilIdle();
      home = manager.liveMainSplit();
    }
    int logouts = 0;
    const Id observer = std::make_shared<NSObject>();
    NSNotificationCenter::defaultCenter().addObserver(
        observer, [&](NSObject&, const NSNotification&) { ++logouts; }, kNotificationLogout, nullptr);
    c.twice(*this);
    NSRunLoop::runUntilIdle();
    ASSERT_EQ(AlertCount(), 1u);
    Press(LastAlert(), c.button);
    // The handler counts into a local variable by reference, so it is taken out of the centre
    // before that variable goes out of scope.
    NSNotificationCenter::defaultCenter().removeObserver(observer.get());
    EXPECT_EQ(logouts, 1);
    EXPECT_TRUE(LoggedOut());
  }
}

// Failed drains the loop after each event, so the second failure meets a notice that is already
// open. It must neither open another nor spoil the counter, which the dismissal returns to 0.
TEST_F(HomeWindow, TwoFailuresGiveOneNoticeWhoseDismissalLogsOut) {
  Failed(1, 7);
  Failed(1, 7);
  ASSERT_EQ(AlertCount(), 1u);
  Press(LastAlert(), 0);
  EXPECT_TRUE(LoggedOut());
  EXPECT_EQ(home->reconnectNumber(), 0);
}

TEST_F(HomeWindow, TheKickedNoticeNamesTheLastUserAndLogsOut) {
  // Without a parameter object there would be no last user name for the notice to show.
  if (!login->loginParam) login->loginParam = std::make_shared<LoginParamObj>();
  login->loginParam->strLastUserName = NSMutableString::make("alice");
  presence->OnOffline(50002);
  NSRunLoop::runUntilIdle();
  ASSERT_TRUE(home->kickedAlert());
  const std::string shown = home->kickedAlert()->messageText() + home->kickedAlert()->informativeText();
  EXPECT_NE(shown.find("alice"), std::string::npos) << shown;
  Press(home->kickedAlert(), 0);
  EXPECT_TRUE(LoggedOut());
}

TEST_F(HomeWindow, AReadyEventAtTheStartupStepShowsHomeAndAsks) {
  // Hidden first, so that the later check on visibility proves the event showed the window.
  bl_window(*home)->hideWindow();
  manager.setCurrentStep(4);
  Ready();
  EXPECT_TRUE(bl_window(*home)->isVisible());
  EXPECT_EQ(manager.step(), 2u) << "showing the home window sets its step";
  ASSERT_TRUE(home->networkReconnectAlert());
  Press(home->networkReconnectAlert(), 1);
  EXPECT_TRUE(LoggedOut());
}

// One shared alert object serves the whole test: shown by the loss, closed by the return, and left
// closed by a second loss during a meeting. The head button's look changes together with it and is
// used as the sign that the home window has reacted.
TEST_F(HomeWindow, TheNetworkLossShowsTheSharedAlertAndItsReturnClosesIt) {
  SetNetwork(false);
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return home->myHeadBtn()->isSelected(); }, 5000)) << "the offline look";
  auto lost = KQTools::shared().disconnectNetAlertObject();
  ASSERT_TRUE(lost && lost->window());
  EXPECT_TRUE(lost->window()->isVisible());
  SetNetwork(true);
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !home->myHeadBtn()->isSelected(); }, 5000)) << "the online look";
  EXPECT_FALSE(lost->window()->isVisible());
  // In a meeting the loss is the meeting window's.
  manager.setCurrentStep(3);
  SetNetwork(false);
  // For a loss that must change nothing there is no reaction to wait for. So the test waits for
  // the monitor itself and then drains the loop; checking at once would pass before the news had a
  // chance to arrive.
  ASSERT_TRUE(NSRunLoop::runUntil([] { return !BLNetManager::isEnableNetwork(); }, 5000));
  NSRunLoop::runUntilIdle();
  EXPECT_FALSE(home->myHeadBtn()->isSelected());
  EXPECT_FALSE(lost->window()->isVisible());
  // Back at step 2 before the network returns, so the fixture ends at the home step with the
  // monitor seeing the route.
  manager.setCurrentStep(2);
  SetNetwork(true);
  ASSERT_TRUE(NSRunLoop::runUntil([] { return BLNetManager::isEnableNetwork(); }, 5000));
}

// A meeting row that enters its room, as the lists' rows do.
class RoomRow final : public KQMeetingTableCellView {
 public:
  // Replaces the click action that the base row leaves without effect, so that a click on joinBtn
  // makes a real attempt to enter a room.
  void joinBtnAction() override { KQTools::startMeetingWithRoomID(801, 0); }
};

// With the network down a join from the home window shows the network-lost alert and
// starts nothing; the home window stays, so the user is not left without a window.
TEST_F(HomeWindow, AJoinWithTheNetworkDownKeepsTheHomeWindow) {
  SetNetwork(false);
  // The join has to find the network already down, so the click waits until the monitor has
  // noticed the change.
  ASSERT_TRUE(NSRunLoop::runUntil([] { return !BLNetManager::isEnableNetwork(); }, 5000));
  auto row = BLTableCellView::create<RoomRow>();
  row->joinBtn()->performClick();
  NSRunLoop::runUntilIdle();
  auto lost = KQTools::shared().disconnectNetAlertObject();
  ASSERT_TRUE(lost && lost->window());
  EXPECT_TRUE(lost->window()->isVisible());
  EXPECT_TRUE(bl_window(*home)->isVisible());
  // Entering a meeting would have changed the step, so an unchanged 2 shows that the join stopped
  // before that.
  EXPECT_EQ(manager.step(), 2u);
  SetNetwork(true);
  ASSERT_TRUE(NSRunLoop::runUntil([] { return BLNetManager::isEnableNetwork(); }, 5000));
}

// The base row: its join enters nothing, its details without a callback do nothing,
// with one it passes an empty string.
TEST_F(HomeWindow, TheBaseRowEntersNothingAndItsDetailsNeedACallback) {
  auto row = BLTableCellView::create<KQMeetingTableCellView>();
  row->joinBtn()->performClick();
  // No callback is set yet, so this click must pass without calling an empty function. It also
  // starts the button's click guard.
  row->detailBtn()->performClick();
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(bl_window(*home)->isVisible());
  EXPECT_EQ(manager.step(), 2u);
  std::vector<std::string> passed;
  // A null object is written as "nil", so the empty string expected below proves that an object
  // was passed and that it was an empty one.
  row->setDetailBtnCallBack([&](const Id& object) { passed.push_back(object ? object->description() : "nil"); });
  // The details button was clicked a moment ago and ignores further clicks within kClickGuardMs;
  // one millisecond past it the next click counts.
  NSRunLoop::advance(BLButton::kClickGuardMs + 1);
  row->detailBtn()->performClick();
  EXPECT_EQ(passed, std::vector<std::string>{""});
}

// The way back to the login window.

TEST_F(HomeWindow, Back2LoginRunsItsStepsInOrderAndTheNextHomeWindowIsNew) {
  // Each notification adds a line describing the state at the moment it is posted, so the order of
  // steps, uploads and windows can be compared as one list.
  std::vector<std::string> seen;
  const Id observer = std::make_shared<NSObject>();
  auto& centre = NSNotificationCenter::defaultCenter();
  centre.addObserver(
      observer,
      [&](NSObject&, const NSNotification& note) {
        // The step travels as an NSNumber in the notification's object; anything else is written
        // as -1 and fails the comparison.
        auto step = std::dynamic_pointer_cast<NSNumber>(note.object());
        seen.push_back("step " + std::to_string(step ? step->integerValue() : -1) + " uploads " +
                       std::to_string(diagnostics.Calls().size()));
      },
      kNotificationAppStepTypeChange, nullptr);
  centre.addObserver(
      observer,
      [&](NSObject&, const NSNotification&) {
        // Both windows are looked at inside the logout notification: by then the login window must
        // be up and the home window gone from the screen, so its listeners do not meet a moment
        // without a window.
        seen.push_back(std::string("logout login ") + (login->window()->isVisible() ? "shown" : "hidden") + " home " +
                       (bl_window(*home)->isVisible() ? "shown" : "hidden"));
      },
      kNotificationLogout, nullptr);
  // Earlier calls are counted first so that the comparison covers back2Login's own. With N calls
  // before, the first step 1 is expected at N and the second at N + 2, after the callback was
  // cleared and the uploads stopped.
  const size_t before = diagnostics.Calls().size();
  std::weak_ptr<BLMainSplitViewController> old = home;
  home->back2Login();
  // One call takes the observer out of both notifications; the handlers refer to locals of this
  // test.
  centre.removeObserver(observer.get());
  const auto callsNow = diagnostics.Calls();
  EXPECT_EQ(std::vector<std::string>(callsNow.begin() + static_cast<long>(before), callsNow.end()),
            (std::vector<std::string>{"setCallback(nil)", "setStop(1)"}));
  // The second step 1 is the login window's own, once shown: after the uploads stopped.
  EXPECT_EQ(seen, (std::vector<std::string>{"step 1 uploads " + std::to_string(before),
                                            "step 1 uploads " + std::to_string(before + 2),
                                            "logout login shown home hidden"}));
  EXPECT_FALSE(KQDataManager::shared().isLogin());
  EXPECT_TRUE(LoggedOut());
  EXPECT_EQ(Strategy(), 0);
  // The fixture's reference has to go before the weak pointer can expire, and the drain lets
  // queued work release what it may still hold.
  home.reset();
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(old.expired()) << "nothing keeps the old home window";
  // Unlike liveMainSplit, which gives null after a logout, mainSplit makes a home window when
  // there is none. The old one is tested by its weak pointer, not by address, since a new object
  // may be given the same memory.
  auto next = manager.mainSplit();
  EXPECT_NE(next, nullptr);
  EXPECT_TRUE(old.expired());
}

// Closing is not a logout: the manager keeps the same object and the step stays 2, so the window
// can come back as it was.
TEST_F(HomeWindow, ClosingOnlyHidesAndKeepsTheStep) {
  home->windowCloseAction();
  EXPECT_FALSE(bl_window(*home)->isVisible());
  EXPECT_EQ(manager.step(), 2u);
  EXPECT_EQ(manager.liveMainSplit(), home);
}

// The notification follows each call, not each change, so listeners must bear hearing the same
// step twice in a row.
TEST_F(HomeWindow, SettingAStepTwicePostsTwice) {
  int posts = 0;
  const Id observer = std::make_shared<NSObject>();
  NSNotificationCenter::defaultCenter().addObserver(
      observer, [&](NSObject&, const NSNotification&) { ++posts; }, kNotificationAppStepTypeChange, nullptr);
  manager.setCurrentStep(3);
  manager.setCurrentStep(3);
  NSNotificationCenter::defaultCenter().removeObserver(observer.get());
  EXPECT_EQ(posts, 2);
}

TEST_F(HomeWindow, TheLogoutChoiceOfTheMeMenuGoesBackToTheLoginWindow) {
  // The menu is chosen by the text shown, not by its key, hence the lookup; meMenuKeys in the
  // tests below gives the keys.
  home->chooseMeMenuItem(Text("me_logout"));
  EXPECT_TRUE(LoggedOut());
  EXPECT_TRUE(login->window()->isVisible());
}

}  // namespace

namespace {


// The title bar per login kind (without presence support here): which tab buttons
// exist, where the file button sits, the "me" menu, and the head button's picture.
TEST_F(HomeWindow, TheTitleBarFollowsTheLoginKind) {
  struct Case {
    int loginType;  // "privateNetworkLogin": 0 and 2 are public-cloud logins
    bool fileButton;
    std::vector<std::string> menu;
  } cases[] = {
      {0, false, {"me_logout", "About"}},
      {1, true, {"me_logout", "UploadLog", "About"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("login type " + std::to_string(c.loginType));
    // The login type is read while the window is built, so the old window goes first, then the
    // type is stored, and then the new window is shown. Storing it under a standing window would
    // leave the title bar as it was.
    home->back2Login();
    NSUserDefaults::standardUserDefaults().setInteger(c.loginType, MeetingFrontService::kLoginTypeKey);
    manager.showHomeWindow();
    NSRunLoop::runUntilIdle();
    home = manager.liveMainSplit();
    ASSERT_TRUE(home);
    auto window = bl_window(*home);
    window->contentView()->layoutSubtreeIfNeeded();
    // The buttons' frames are compared below, so the bar that holds them is laid out first.
    home->homeBtn()->superview()->layoutSubtreeIfNeeded();
    EXPECT_FALSE(home->contactsBtn()) << "no presence support: no contacts button";
    EXPECT_EQ(home->fileButton() != nullptr, c.fileButton);
    EXPECT_EQ(home->meMenuKeys(), c.menu);
    // The contacts button is missing for both kinds, so the file button alone makes the difference
    // between two and three tab items.
    EXPECT_EQ(home->tabView()->tabViewItems().size(), c.fileButton ? 3u : 2u);
    if (c.fileButton) {
      // Right of the home button, the contacts button missing.
      EXPECT_EQ(home->fileButton()->frame().origin.x,
                home->homeBtn()->frame().origin.x + home->homeBtn()->frame().size.width);
      EXPECT_GT(home->homeBtn()->frame().size.width, 0);
    }
    EXPECT_TRUE(home->homeBtn()->isSelected());
    EXPECT_EQ(home->selectedTab(), 0);
    EXPECT_EQ(home->myHeadBtn()->titleLab()->stringValue(), Text("main_me"));
    EXPECT_EQ(home->myHeadBtn()->normalImage(), NSImage::imageNamed("main_me"));
  }
}

// With presence supported (the server's online support and the "jwp.login.enable"
// network feature): the contacts button sits between the home and file buttons, the "me"
// menu starts with the own information, and the head button shows the online picture and
// the name the own-information reply brings, re-titled when it changes.
TEST_F(HomeWindow, WithPresenceTheTitleBarHasContactsAndTheHeadButtonTakesTheOwnName) {
  // The network features in a configuration channel of the test's own.
  testsupport::ConfigCentreContainer features;
  ASSERT_TRUE(features.ok());
  // A local object, given to FeatureManager as a plain pointer. It has to be taken back at the end
  // of the test, before this goes out of scope.
  ConfigChannelAdapter channel(features.channel(), nullptr);
  FeatureManager::useChannel(&channel);
  ASSERT_TRUE(channel.set("jwp.login.enable", "True"));
  // Checked before the loop: if the feature were not seen, the failures below would point at the
  // title bar and not at the setting.
  ASSERT_TRUE(KQTools::isSupportOnline());
  struct Case {
    int loginType;
    bool fileButton;
    std::vector<std::string> menu;
  } cases[] = {
      {0, false, {"me_info", "me_logout", "About"}},
      {1, true, {"me_info", "me_logout", "UploadLog", "About"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("login type " + std::to_string(c.loginType));
    home->back2Login();
    // The own information is set after back2Login and before the new window is shown, so the head
    // button can carry the name from its first appearance.
    auto mine = std::make_shared<TagUserInfoObj>();
    mine->displayName = NSMutableString::make("Alice Liddell");
    KQDataManager::shared().setMyUserInfo(mine);
    NSUserDefaults::standardUserDefaults().setInteger(c.loginType, MeetingFrontService::kLoginTypeKey);
    manager.showHomeWindow();
    NSRunLoop::runUntilIdle();
    home = manager.liveMainSplit();
    ASSERT_TRUE(home);
    home->homeBtn()->superview()->layoutSubtreeIfNeeded();
    ASSERT_TRUE(home->contactsBtn());
    // The buttons touch: contacts starts where home ends, and with login type 1 the file button
    // starts where contacts ends. In the test without presence the file button takes the contacts
    // button's place.
    EXPECT_EQ(home->contactsBtn()->frame().origin.x,
              home->homeBtn()->frame().origin.x + home->homeBtn()->frame().size.width);
    EXPECT_EQ(home->fileButton() != nullptr, c.fileButton);
    if (c.fileButton) {
      EXPECT_EQ(home->fileButton()->frame().origin.x,
                home->contactsBtn()->frame().origin.x + home->contactsBtn()->frame().size.width);
    }
    EXPECT_EQ(home->meMenuKeys(), c.menu);
    EXPECT_EQ(home->myHeadBtn()->titleLab()->stringValue(), "Alice Liddell");
    EXPECT_EQ(home->myHeadBtn()->normalImage(), NSImage::imageNamed("main_user_online"));
    // The name, wider than 60 in the label's font, stays inside the button, centred 10
    // right of its centre, its picture left of it.
    {
      const auto& head = home->myHeadBtn();
      // Drawn first: a button's drawing may place its parts again.
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 130, 60);
      cairo_t* cr = cairo_create(surface);
      head->drawRect(cr, head->bounds());
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
      // Drawing may have moved the picture and the label, so the button's bar is laid out again
      // and the frames are read afterwards.
      head->superview()->layoutSubtreeIfNeeded();
      const NSRect title = head->titleLab()->frame(), icon = head->icoView()->frame();
      EXPECT_LE(title.size.width, 60);
      EXPECT_GT(title.size.width, 0);
      // The label's middle, not its left edge, is fixed at 10 right of the button's middle, so the
      // rule holds for a name of whatever width up to the limit of 60.
      EXPECT_DOUBLE_EQ(title.origin.x + title.size.width / 2, head->bounds().size.width / 2 + 10);
      EXPECT_LE(icon.origin.x + icon.size.width, title.origin.x);
      EXPECT_GE(icon.origin.x, 0);
    }
    home->contactsBtnAction();
    // The contacts page has index 2 for both login types, with or without the file button in the
    // bar.
    EXPECT_EQ(home->selectedTab(), 2);
    EXPECT_TRUE(home->contactsBtn()->isSelected());
    EXPECT_FALSE(home->homeBtn()->isSelected());
    // A later reply of the own information re-titles it.
    mine->displayName = NSMutableString::make("Alice L.");
    // The data manager was given this same object, so changing its name in place and posting the
    // notification is enough; setMyUserInfo is not called again.
    NSNotificationCenter::defaultCenter().postNotification(kBLNetMyUserInfoChangeNotifi);
    EXPECT_EQ(home->myHeadBtn()->titleLab()->stringValue(), "Alice L.");
  }
  // The last window, built with presence support, goes down while the test's channel is still in
  // use. Then the pointer to the local channel is cleared.
  home->back2Login();
  FeatureManager::useChannel(nullptr);
}

// Leaving the shell's placeholder meeting for the login window (a launch link during a
// meeting) logs out once: the placeholder hands its way out to this home window.
TEST_F(HomeWindow, LeavingThePlaceholderMeetingLogsOutOnce) {
  // A local, lent to the singleton manager by address, so it is taken back below before the test
  // returns.
  ShellPlaceholders placeholders;
  manager.setMeetingPlaceholder(&placeholders);
  placeholders.openPlaceholderMeeting();
  ASSERT_TRUE(manager.meetingWindow());
  EXPECT_EQ(manager.step(), 3u) << "the placeholder sets the installed window's step";
  int logouts = 0;
  const Id observer = std::make_shared<NSObject>();
  NSNotificationCenter::defaultCenter().addObserver(
      observer, [&](NSObject&, const NSNotification&) { ++logouts; }, kNotificationLogout, nullptr);
  manager.quitMeetingRoom();
  // Drained before the observer is removed, so that a second logout arriving a turn later would be
  // counted too.
  NSRunLoop::runUntilIdle();
  NSNotificationCenter::defaultCenter().removeObserver(observer.get());
  manager.setMeetingPlaceholder(nullptr);
  EXPECT_EQ(logouts, 1);
  EXPECT_TRUE(LoggedOut());
  EXPECT_FALSE(manager.meetingWindow());
}

// The detail's refresh and search buttons reach the selected tab's page only; every page
// is shown in the home page's split view.
TEST_F(HomeWindow, TheDetailsButtonsSendTheirMessageToTheSelectedPage) {
  auto detail = BLViewController::create<testsupport::HeardDetail>();
  home->homePage()->showDetailVC(detail);
  NSRunLoop::runUntilIdle();
  for (const char* identifier : {kCloudMeetingRoomIdentifier, kWeekMeetingIdentifier, kImmediateMeetingIdentifier}) {
    ASSERT_TRUE(detail->page(identifier)) << identifier;
    // Each page must point back at the split view showing it, as it was given to the home page and
    // not built by it.
    EXPECT_EQ(detail->page(identifier)->splitVC(), home->homePage()) << identifier;
  }
  ASSERT_EQ(detail->tabView()->tabViewItems().size(), 3u);
  EXPECT_EQ(detail->tabView()->tabViewItems()[0]->identifier, kCloudMeetingRoomIdentifier);
  // Within this test the name hides the fixture's Press helper. Each row gives the tab to select,
  // which of the two buttons to click, and the one message expected.
  struct Press {
    const char* tab;
    bool refresh;
    const char* heard;
  };
  for (const Press& p : {Press{kCloudMeetingRoomIdentifier, true, "kCloudMeetingRoomIdentifier refreshData"},
                         Press{kWeekMeetingIdentifier, false, "kWeekMeetingIdentifier setSearchMenuDisplay"},
                         Press{kImmediateMeetingIdentifier, true, "kImmediateMeetingIdentifier refreshData"}}) {
    detail->selectTab(p.tab);
    detail->heard.clear();  // a new tab reloads its list by itself
    (p.refresh ? detail->refreshBtn() : detail->searchBtn())->performClick();
    NSRunLoop::runUntilIdle();
    // The list is compared whole, so a message that also reached one of the other two pages would
    // make this fail.
    EXPECT_EQ(detail->heard, std::vector<std::string>{p.heard}) << p.tab;
    // The instant meeting list has no search to open.
    EXPECT_EQ(detail->searchBtn()->isHidden(), std::string(p.tab) == kImmediateMeetingIdentifier) << p.tab;
  }
  // The home page's own detail: its empty pages answer nothing yet, and nothing breaks.
  auto own = home->homePage()->homeVC()->homeDetailVC();
  // Asking for the view makes sure it is loaded before the actions run on it.
  own->view();
  own->refreshBtnAction();
  own->searchBtnAction();
}

TEST_F(HomeWindow, TheHomePageShowsItsThreeButtonsWithTheCreatingOnesDisabled) {
  auto window = bl_window(*home);
  window->contentView()->layoutSubtreeIfNeeded();
  auto page = home->homePage()->homeVC();
  // Each button's bounds are converted to window coordinates, so distances can be measured across
  // buttons whatever view they lie in.
  const NSRect join = page->joinMeetingBtn()->convertRectToView(page->joinMeetingBtn()->bounds(), nullptr);
  const NSRect now = page->meetingNowBtn()->convertRectToView(page->meetingNowBtn()->bounds(), nullptr);
  const NSRect later = page->appointmentBtn()->convertRectToView(page->appointmentBtn()->bounds(), nullptr);
  EXPECT_EQ(join.size.width, 96);
  EXPECT_EQ(join.size.height, 130);
  EXPECT_EQ(now.origin.x - (join.origin.x + join.size.width), 60) << "30 either side of the centre";
  // Heights grow upwards: the appointment button's top edge lies 40 below the join button's bottom
  // edge, and both share the same left edge.
  EXPECT_EQ(join.origin.y - (later.origin.y + later.size.height), 40);
  EXPECT_EQ(later.origin.x, join.origin.x);
  EXPECT_FALSE(page->joinMeetingBtn()->isDisable());
  // Both buttons that create a meeting are disabled here while joining stays open, and the tooltip
  // gives the missing right as the reason.
  EXPECT_TRUE(page->meetingNowBtn()->isDisable());
  EXPECT_TRUE(page->appointmentBtn()->isDisable());
  EXPECT_EQ(page->meetingNowBtn()->shownImageName(), "homeBtn_meeting_disable");
  EXPECT_EQ(page->meetingNowBtn()->toolTip(), Text("NotAuthorizedStartMeeting"));
  // The meeting lists fill the rest of the page from the first appearance.
  auto detail = home->homePage()->detailItem();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->viewController().get(), static_cast<NSViewController*>(page->homeDetailVC().get()));
  // Both panes are measured in window coordinates, so that their edges can be compared directly
  // with each other and with the window's content.
  const NSRect pane = page->homeDetailVC()->view()->convertRectToView(page->homeDetailVC()->view()->bounds(), nullptr);
  const NSRect master = page->view()->convertRectToView(page->view()->bounds(), nullptr);
  // 450 + 510 is the window's width: both panes at their least, side by side inside it.
  EXPECT_EQ(master.origin.x, 0);
  EXPECT_EQ(master.size.width, 450);
  EXPECT_EQ(pane.origin.x, master.origin.x + master.size.width);
  EXPECT_EQ(pane.size.width, 510);
  EXPECT_LE(pane.origin.x + pane.size.width, window->contentView()->bounds().size.width);
  EXPECT_EQ(pane.size.height, home->homePage()->splitView()->frame().size.height);
  // Both panes reach down to the window's bottom edge.
  EXPECT_EQ(master.origin.y, 0);
  EXPECT_EQ(pane.origin.y, 0);
  EXPECT_EQ(master.size.height, window->contentView()->bounds().size.height);
}

}  // namespace

// Incoming calls: invitations from the fake access connection's presence business reach
// the home window through the real online manager and open stacked call windows; the
// answers go back through the same business, which records them.
namespace {

// Adds a screen of fixed size, a recorder of joined rooms and a start-up window to the fixture. An
// invitation goes in at the presence business, crosses the connection's threads and the main
// queue, and ends as an entry in the list Views returns; answers are read back from the calls the
// business recorded.
class CallWindows : public HomeWindowOnTheOnlineManager {
 public:
  void SetUp() override {
    HomeWindowOnTheOnlineManager::SetUp();
    // Asks for the adaptor at each use instead of keeping one. The function refers to this
    // fixture, so TearDown has to take it out again.
    BLNetDataRequest::setPresenceSource([this] { return presence->userOnlineAdaptor(); });
    NSScreen::setHeadlessSize({1440, 900});
    UiServices::setMeetingDataStore(&joins);
    UiServices::setStartupRoomWindow(&startup);
  }
  // Call windows are closed while the presence manager still exists, then the shared flags,
  // contacts and hooks are put back, and the base comes last because it releases what those hooks
  // point to. Views is copied, as closing a window removes it from the list being walked.
  void TearDown() override {
    for (const auto& view : std::vector<std::shared_ptr<KQCallViewController>>(Views())) view->closeWindow();
    KQDataManager::shared().setIsInMeeting(false);
    KQDBManager::shared().setAllContacts({});
    SetNetwork(true);
    NSRunLoop::runUntil([] { return BLNetManager::isEnableNetwork(); }, 5000);
    UiServices::setStartupRoomWindow(nullptr);
    UiServices::setMeetingDataStore(nullptr);
    NSScreen::setHeadlessSize({});
    BLNetDataRequest::setPresenceSource(nullptr);
    HomeWindowOnTheOnlineManager::TearDown();
  }
  // The id is given as text, as the presence server sends it, and must be a decimal number for
  // stoul. The payload repeats the same id, so this inviter is consistent; InviteClaiming is for
  // the others.
  void Invite(const char* inviter, uint32_t inviteId, const std::string& name, uint32_t code = 123456789) {
    onlinemanager::InviteData data;
    data.inviteCode = code;
    data.inviter.userID = static_cast<uint32_t>(std::stoul(inviter));
    data.inviter.userName = name;
    online.Business().FireInviteIncome(inviter, inviteId, onlinemanager::JsonSerialization().SerializeInviteUser(data).c_str());
    Settle();
  }
  // An invitation whose payload names an inviter of its own, beside the presence id.
  void InviteClaiming(const char* inviter, uint32_t inviteId, uint32_t claimedId, const std::string& name) {
    onlinemanager::InviteData data;
    data.inviteCode = 123456789;
    // The payload's id is set apart from the id the presence server reports, which goes in as the
    // first argument of the event.
    data.inviter.userID = claimedId;
    data.inviter.userName = name;
    online.Business().FireInviteIncome(inviter, inviteId, onlinemanager::JsonSerialization().SerializeInviteUser(data).c_str());
    Settle();
  }
  // True if an alert now up has exactly this text as its message or its informative text; empty
  // entries in the list are passed over.
  static bool AlertSays(const std::string& text) {
    for (const auto& alert : BLDataSingleton::shared().allAlert())
      if (alert && (alert->messageText() == text || alert->informativeText() == text)) return true;
    return false;
  }
  // A reference to the manager's live list: it shrinks as windows close, and an index may name
  // another window after an answer. Tests that need a particular window keep their own shared
  // pointer.
  static std::vector<std::shared_ptr<KQCallViewController>>& Views() { return KQCallViewManager::shared().callViews(); }
  static NSPoint Origin(size_t index) { return Views().at(index)->window()->frame().origin; }
  // Keeps the accept and reject calls in the order recorded, each cut before its second bar, which
  // leaves the inviter and the invitation: "RejectInvite(7|55". A call with fewer than two bars
  // stays whole, because the search then finds no end.
  std::vector<std::string> Answers() {
    std::vector<std::string> found;
    for (const auto& call : online.Business().Calls())
      if (call.rfind("AcceptInvite", 0) == 0 || call.rfind("RejectInvite", 0) == 0)
        found.push_back(call.substr(0, call.find('|', call.find('|') + 1)));
    return found;
  }

  // Remembers the join type when the login parameters are asked for and writes it beside the room
  // once that is set, for instance "222333444/1". A room set without that earlier request would
  // show -1, so the order of the two calls is tested as well.
  struct Joins final : IMeetingDataStore {
    Id loginParamForJoin(const JoinLoginFields& fields) override {
      joinType = fields.nJoinType;
      return std::make_shared<NSObject>();
    }
    void setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) override {
      entered.push_back(std::to_string(room->dwRoomID) + "/" + std::to_string(joinType));
    }
    int joinType = -1;
    std::vector<std::string> entered;
  } joins;
  testsupport::FakeStartupRoomWindow startup{&calls};
};

TEST_F(CallWindows, ThreeInvitersStackThreeWindowsFromTheCentredFirstAndASecondInvitationReplacesItsWindow) {
  ASSERT_TRUE(online.user) << "the online manager did not sign in";
  Invite("7", 55, "Bob");
  Invite("8", 56, "Carol");
  Invite("9", 57, "Dave");
  ASSERT_EQ(Views().size(), 3u);
  // On the 1440 by 900 screen a window of 400 by 140 is centred at (520, 380); the next two follow
  // at (550, 420) and (580, 460).
  const NSPoint centred = NSScreen::centredOrigin({KQCallViewController::kWidth, KQCallViewController::kHeight}, {});
  EXPECT_EQ(Origin(0).x, centred.x);
  EXPECT_EQ(Origin(0).y, centred.y);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(Origin(i).x, Origin(i - 1).x + 30);
    EXPECT_EQ(Origin(i).y, Origin(i - 1).y + 40);
  }
  for (const auto& view : Views()) {
    EXPECT_EQ(view->window()->level(), 25);
    EXPECT_TRUE(view->window()->isVisible());
    EXPECT_EQ(view->window()->frame().size.width, 400);
    EXPECT_EQ(view->window()->frame().size.height, 140);
  }
  EXPECT_EQ(Views()[0]->nameLab()->stringValue(), "Bob");
  EXPECT_EQ(Views()[2]->nameLab()->stringValue(), "Dave");

  // Held here so its window can still be asked about after it has left the list.
  auto bobsFirst = Views()[0];
  const NSPoint last = Origin(2);
  Invite("7", 58, "Bob");
  ASSERT_EQ(Views().size(), 3u);
  EXPECT_FALSE(bobsFirst->window()->isVisible());
  // Bob's old entry went from the front and his new one joined at the back, so Carol is now first.
  // The new window is placed from the last one, 30 right and 40 up, and does not take the place
  // that became free.
  EXPECT_EQ(Views()[0]->inviteModel()->inviterUserId, 8u);
  EXPECT_EQ(Views()[2]->inviteModel()->inviteId, 58u);
  EXPECT_EQ(Origin(2).x, last.x + 30);
  EXPECT_EQ(Origin(2).y, last.y + 40);
}

TEST_F(CallWindows, ALowWindowMovesUpAndOnePastTheScreensRightEdgeMovesBackToABottomOf230) {
  ASSERT_TRUE(online.user);
  NSScreen::setHeadlessSize({500, 400});
  for (uint32_t i = 0; i < 5; ++i) Invite(std::to_string(7 + i).c_str(), 60 + i, "User");
  ASSERT_EQ(Views().size(), 5u);
  // The third window would stand at (110, 210), and 110 + 400 passes the right edge at 500, so it
  // moves to x 100 and y 230. The fourth starts from there, would reach (130, 270), and comes back
  // to the same place.
  const std::vector<NSPoint> expected{{50, 130}, {80, 170}, {100, 230}, {100, 230}, {100, 230}};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Origin(i).x, expected[i].x);
    EXPECT_EQ(Origin(i).y, expected[i].y);
  }
  for (const auto& view : std::vector<std::shared_ptr<KQCallViewController>>(Views())) view->closeWindow();
  // The centred first window sits below 60; moved up to 230 it would leave the screen's
  // top, so it ends whole at the top (at the stack's x, 0 for the first).
  NSScreen::setHeadlessSize({500, 250});
  // Centred it would be at (250 - 140) / 2 = 55, below 60. Lifted to 230 its top would be at 370
  // on a screen 250 high, so it ends at 250 - 140 = 110.
  Invite("7", 70, "User");
  EXPECT_EQ(Origin(0).x, 0);
  EXPECT_EQ(Origin(0).y, 110);
}

TEST_F(CallWindows, DuringAMeetingNothingOpensButTheCallRecordsReload) {
  ASSERT_TRUE(online.user);
  int reloads = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserverForName(
      kNotificationRefreshCallRecord, nullptr, nullptr, [&](const NSNotification&) { ++reloads; });
  // This flag, not the application step, is what is set here; the step stays 2. The invitation
  // still has to make the call records reload, since no window tells the user of it.
  KQDataManager::shared().setIsInMeeting(true);
  Invite("7", 55, "Bob");
  EXPECT_TRUE(Views().empty());
  EXPECT_EQ(reloads, 1);
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

TEST_F(CallWindows, AcceptingEntersWithJoinType1AndRefusesAndClosesTheOthers) {
  ASSERT_TRUE(online.user);
  Invite("7", 55, "Bob", 123456789);
  Invite("8", 56, "Carol", 222333444);
  Invite("9", 57, "Dave", 555666777);
  // A copy of the list: the windows leave the manager's own when the answer is given, and their
  // visibility is checked afterwards.
  auto all = Views();
  all[1]->acceptBtn()->performClick();
  // The reverse of Settle: the click starts on the main queue and its answers end at the
  // connection, so the loop runs first and the connection is waited for after it.
  NSRunLoop::runUntilIdle();
  Connection().WaitIdle();
  EXPECT_TRUE(Views().empty());
  for (const auto& view : all) EXPECT_FALSE(view->window()->isVisible());
  EXPECT_EQ(joins.entered, std::vector<std::string>{"222333444/1"});
  // The acceptance goes out first, then the refusals in the order the windows were opened.
  // Choosing the middle one shows that both an earlier and a later invitation are refused.
  EXPECT_EQ(Answers(), (std::vector<std::string>{"AcceptInvite(8|56", "RejectInvite(7|55", "RejectInvite(9|57"}));
}

TEST_F(CallWindows, RefusingAnswersAndClosesOneTheStepOfAMeetingClosesAllAndSixtySecondsCloseTheRest) {
  ASSERT_TRUE(online.user);
  Invite("7", 55, "Bob");
  Invite("8", 56, "Carol");
  Views()[0]->refuseBtn()->performClick();
  Connection().WaitIdle();
  // A refusal concerns its own window: Carol's stays open until the step of a meeting closes it.
  ASSERT_EQ(Views().size(), 1u);
  EXPECT_EQ(Answers(), std::vector<std::string>{"RejectInvite(7|55"});
  manager.setCurrentStep(3);
  EXPECT_TRUE(Views().empty());
  manager.setCurrentStep(2);

  Invite("9", 57, "Dave");
  ASSERT_EQ(Views().size(), 1u);
  // One millisecond short of the limit the window must still be there; the next millisecond closes
  // it.
  NSRunLoop::advance(KQCallViewController::kAutoCloseMs - 1);
  EXPECT_EQ(Views().size(), 1u);
  NSRunLoop::advance(1);
  EXPECT_TRUE(Views().empty());
}


// Accepting when no room can be entered: the user is told, the inviter hears no
// acceptance, nobody else is refused and no room is entered.
struct RefusedAcceptCase {
  const char* what;
  std::function<void(CallWindows&)> before;  // run before the invitations
  uint32_t code;
  const char* alertKey;                      // nullptr: the network-lost alert
  std::vector<std::string> answers;
  // With 2 left, Bob's window has stayed open; with 1, it was closed and Carol's remains.
  size_t windowsLeft;
};

void PrintTo(const RefusedAcceptCase& c, std::ostream* os) { *os << c.what; }

class CallWindowsRefusedAccept : public CallWindows, public ::testing::WithParamInterface<RefusedAcceptCase> {};

TEST_P(CallWindowsRefusedAccept, TellsTheUserAndAnswersNothingAsAccepted) {
  ASSERT_TRUE(online.user);
  const RefusedAcceptCase& c = GetParam();
  // Runs ahead of the invitations because setting step 4 closes call windows that are already
  // open; set later, there would be nothing to accept.
  c.before(*this);
  Invite("7", 55, "Bob", c.code);
  Invite("8", 56, "Carol", 222333444);
  ASSERT_EQ(Views().size(), 2u);
  auto bob = Views()[0];
  bob->acceptBtn()->performClick();
  NSRunLoop::runUntilIdle();
  Connection().WaitIdle();
  EXPECT_EQ(Answers(), c.answers);
  EXPECT_TRUE(joins.entered.empty());
  EXPECT_EQ(Views().size(), c.windowsLeft);
  EXPECT_EQ(bob->window()->isVisible(), c.windowsLeft == 2);
  if (c.alertKey) {
    EXPECT_TRUE(AlertSays(Text(c.alertKey))) << Text(c.alertKey);
  } else {
    auto lost = KQTools::shared().disconnectNetAlertObject();
    ASSERT_TRUE(lost && lost->window());
    EXPECT_TRUE(lost->window()->isVisible());
  }
}

// The first two obstacles can pass, so no answer is sent and both windows stay. A code of 0 offers
// no room to wait for, so Bob is refused at once, while Carol's invitation is left alone in the
// three cases.
INSTANTIATE_TEST_SUITE_P(
    NoRoom, CallWindowsRefusedAccept,
    ::testing::Values(
        RefusedAcceptCase{"the start-up window is open", [](CallWindows& w) { w.manager.setCurrentStep(4); },
                          123456789, "CallCannotJoinNow", {}, 2},
        RefusedAcceptCase{"the network is down",
                          [](CallWindows&) {
                            HomeWindow::SetNetwork(false);
                            NSRunLoop::runUntil([] { return !BLNetManager::isEnableNetwork(); }, 5000);
                          },
                          123456789, nullptr, {}, 2},
        // No room, ever: the inviter hears a refusal and that window closes.
        RefusedAcceptCase{"the invitation's code is 0", [](CallWindows&) {}, 0, "CallNoMeetingToJoin",
                          {"RejectInvite(7|55"}, 1}),
    [](const ::testing::TestParamInfo<RefusedAcceptCase>& param) {
      std::string name;
      for (const char* p = param.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// A failed attempt must not use up the invitation: the same window and the same button have to
// work once the network is back.
TEST_F(CallWindows, AnAcceptRefusedWhileTheNetworkWasDownSucceedsOnceItIsBack) {
  ASSERT_TRUE(online.user);
  SetNetwork(false);
  ASSERT_TRUE(NSRunLoop::runUntil([] { return !BLNetManager::isEnableNetwork(); }, 5000));
  Invite("7", 55, "Bob", 123456789);
  auto bob = Views().at(0);
  bob->acceptBtn()->performClick();
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(joins.entered.empty());
  SetNetwork(true);
  ASSERT_TRUE(NSRunLoop::runUntil([] { return BLNetManager::isEnableNetwork(); }, 5000));
  // Bob's button was clicked before, so the guard against double clicks has to run out or the
  // second attempt would be ignored.
  NSRunLoop::advance(BLButton::kClickGuardMs + 1);
  bob->acceptBtn()->performClick();
  NSRunLoop::runUntilIdle();
  Connection().WaitIdle();
  EXPECT_EQ(joins.entered, std::vector<std::string>{"123456789/1"});
  // A single entry: the first attempt sent neither an acceptance nor a refusal.
  EXPECT_EQ(Answers(), std::vector<std::string>{"AcceptInvite(7|55"});
  EXPECT_TRUE(Views().empty());
}

TEST_F(CallWindows, TheNameShownIsTheOneKnownForThePresenceServersInviterId) {
  ASSERT_TRUE(online.user);
  auto carol = std::make_shared<TagOnlineUserInfoObj>();
  carol->userID = 8;
  carol->nickname->setString(*NSString::from("Carol"));
  // Carol, with id 8, is the one contact known, so the rows below differ in how the server's id
  // and the payload's id relate to her.
  KQDBManager::shared().setAllContacts({carol});
  // The server's id decides. If it belongs to a contact, that contact's name is shown whatever the
  // payload says: server id 8 with claimed id 12 and "Dave" gives "Carol". For an unknown id the
  // payload's name counts only when both ids agree: 9 claiming 8 gives a single space. The last
  // row shows that a name equal to a text key is not translated.
  struct Case {
    const char* what;
    const char* inviter;  // the presence server's id
    uint32_t claimedId;   // the payload's
    const char* claimedName;
    std::string shown;
  } const cases[] = {
      {"an honest unknown inviter", "7", 7, "Bob", "Bob"},
      {"a known inviter claiming another name", "8", 8, "The Boss", "Carol"},
      {"an unknown inviter claiming a known user", "9", 8, "Carol", " "},
      {"a known inviter claiming another id", "8", 12, "Dave", "Carol"},
      {"an unknown inviter without a name", "10", 10, "", " "},
      {"a name that is also a text key", "11", 11, "invite", "invite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InviteClaiming(c.inviter, 70, c.claimedId, c.claimedName);
    ASSERT_FALSE(Views().empty());
    EXPECT_EQ(Views().back()->nameLab()->stringValue(), c.shown);
    // Closed before the next row, which makes the invitation number 70 usable again and leaves one
    // window to look at.
    Views().back()->closeWindow();
  }
}

TEST_F(CallWindows, NoMoreThanTheBoundOpenEachWholeOnTheScreenAndFurtherInvitationsAreRefused) {
  ASSERT_TRUE(online.user);
  struct Screen {
    NSSize size;
  } const screens[] = {{{1440, 900}}, {{1024, 600}}, {{800, 420}}};
  // Runs on across the screens, so each invitation in the test has a number of its own.
  uint32_t invite = 100;
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.size.height);
    NSScreen::setHeadlessSize(screen.size);
    // Counted anew for each screen, since the business keeps the answers from the rounds before.
    const size_t answersBefore = Answers().size();
    // Three more inviters than the bound, each with a different id, because a repeated id would
    // replace a window and not ask for another.
    for (uint32_t i = 0; i < KQCallViewManager::kMaxCallViews + 3; ++i, ++invite)
      Invite(std::to_string(20 + i).c_str(), invite, "User");
    ASSERT_EQ(Views().size(), KQCallViewManager::kMaxCallViews);
    for (size_t i = 0; i < Views().size(); ++i) {
      SCOPED_TRACE(i);
      const NSRect frame = Views()[i]->window()->frame();
      EXPECT_GE(frame.origin.x, 0);
      EXPECT_GE(frame.origin.y, 0);
      EXPECT_LE(frame.origin.x + frame.size.width, screen.size.width);
      EXPECT_LE(frame.origin.y + frame.size.height, screen.size.height);
    }
    Connection().WaitIdle();
    const auto answers = Answers();
    ASSERT_EQ(answers.size() - answersBefore, 3u) << "the three over the bound are refused at once";
    // Searching backwards from position 0 can match at the very start only, so this tests the
    // beginning of the recorded call.
    for (size_t i = answersBefore; i < answers.size(); ++i) EXPECT_EQ(answers[i].rfind("RejectInvite(", 0), 0u);
    // A second invitation of an open window's inviter still replaces it.
    Invite("20", invite++, "User again");
    // The replacement does not count against the bound: inviter 20's old window goes and the new
    // one is at the back, with the number of windows unchanged.
    EXPECT_EQ(Views().size(), KQCallViewManager::kMaxCallViews);
    EXPECT_EQ(Views().back()->nameLab()->stringValue(), "User again");
    for (const auto& view : std::vector<std::shared_ptr<KQCallViewController>>(Views())) view->closeWindow();
  }
}

TEST_F(CallWindows, SixtySecondsOrTheCloseButtonRefuseTheInvitation) {
  ASSERT_TRUE(online.user);
  Invite("7", 55, "Bob");
  NSRunLoop::advance(KQCallViewController::kAutoCloseMs);
  Connection().WaitIdle();
  EXPECT_TRUE(Views().empty());
  EXPECT_EQ(Answers(), std::vector<std::string>{"RejectInvite(7|55"});
  Invite("8", 56, "Carol");
  // Calls the close button's action by name, with no sender, in place of a click on the title bar.
  Views().at(0)->performAction("windowCloseAction", nullptr);
  Connection().WaitIdle();
  EXPECT_TRUE(Views().empty());
  EXPECT_EQ(Answers(), (std::vector<std::string>{"RejectInvite(7|55", "RejectInvite(8|56"}));
}

TEST_F(CallWindows, AWithdrawnInvitationClosesItsWindowAndAnotherUserCannotWithdrawIt) {
  ASSERT_TRUE(online.user);
  Invite("7", 55, "Bob");
  Invite("8", 56, "Carol");
  ASSERT_EQ(Views().size(), 2u);
  auto bob = Views()[0];
  // User 9 names Carol's invitation: nothing closes.
  online.Business().FireInviteCanceled("9", 56, 2);
  Settle();
  EXPECT_EQ(Views().size(), 2u);
  // The inviter and the invitation's number both have to match. Bob withdrawing his own 55 closes
  // his window and leaves Carol's 56.
  online.Business().FireInviteCanceled("7", 55, 2);
  Settle();
  ASSERT_EQ(Views().size(), 1u);
  EXPECT_FALSE(bob->window()->isVisible());
  EXPECT_EQ(Views()[0]->inviteModel()->inviteId, 56u);
  // An answer would be recorded from the connection's side, so its threads must be idle before an
  // empty list proves that none was sent.
  Connection().WaitIdle();
  EXPECT_TRUE(Answers().empty()) << "a withdrawn invitation is not answered";
}

TEST_F(CallWindows, TheWindowIs400By140AtLevel25WithTheInvitersNameOverThePicture) {
  ASSERT_TRUE(online.user);
  Invite("7", 55, "Bob");
  ASSERT_EQ(Views().size(), 1u);
  auto call = Views()[0];
  auto window = call->window();
  EXPECT_EQ(window->frame().size.width, 400);
  EXPECT_EQ(window->frame().size.height, 140);
  EXPECT_EQ(window->level(), 25);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(call->nameLab()->stringValue(), "Bob");
  EXPECT_EQ(call->tipsLab()->stringValue(), KQCommonString::getCommonStringByKey("call_tips")->utf8());
  ASSERT_TRUE(call->bkgdView()->image());
  EXPECT_EQ(call->bkgdView()->image()->name(), "contacts_call_bg");
  call->view()->layoutSubtreeIfNeeded();
  const NSRect accept = call->acceptBtn()->frame(), refuse = call->refuseBtn()->frame();
  EXPECT_EQ(accept.size.width, 90);
  EXPECT_EQ(refuse.size.width, 90);
  // The answers leave the centred name and prompt uncovered.
  call->nameLab()->sizeToFit();
  // Fitting the name label to its text changes its size, so a second layout places it before the
  // frames are compared.
  call->view()->layoutSubtreeIfNeeded();
  // From left to right come the accept button, the texts and the refuse button; edges may touch
  // but not overlap.
  for (const auto& label : {call->nameLab(), call->tipsLab()}) {
    EXPECT_LE(accept.origin.x + accept.size.width, label->frame().origin.x) << label->stringValue();
    EXPECT_GE(refuse.origin.x, label->frame().origin.x + label->frame().size.width) << label->stringValue();
  }
  EXPECT_EQ(refuse.origin.y, accept.origin.y);
}

// Below its 30-point title bar the window's content is 110 points high: both answers lie
// wholly in it, and the picture, which also lies under the title bar, fills the window
// without bands at its sides.
TEST_F(CallWindows, TheAnswersLieWhollyBelowTheTitleBarAndThePictureFillsTheWindow) {
  ASSERT_TRUE(online.user);
  Invite("7", 55, "Bob");
  ASSERT_EQ(Views().size(), 1u);
  auto call = Views()[0];
  call->view()->layoutSubtreeIfNeeded();
  // The bounds of the content view, which leave out the title bar, are the space the buttons must
  // fit into.
  const NSRect content = call->view()->bounds();
  for (const auto& button : {call->acceptBtn(), call->refuseBtn()}) {
    const NSRect f = button->frame();
    EXPECT_GE(f.origin.y, 0) << f.origin.y;
    EXPECT_LE(f.origin.y + f.size.height, content.size.height) << f.origin.y << " in " << content.size.height;
  }
  const NSRect picture = call->bkgdView()->frame();
  const NSSize art = call->bkgdView()->image()->size();
  // Guards the division below against an image without a height.
  ASSERT_GT(art.height, 0);
  EXPECT_EQ(picture.size.width, 400);
  // The picture keeps its proportions when they equal those of its frame; a difference beyond 0.01
  // would mean bands or distortion.
  EXPECT_NEAR(art.width / art.height, picture.size.width / picture.size.height, 0.01)
      << art.width << "x" << art.height << " in " << picture.size.width << "x" << picture.size.height;
}

// The whole answers as the presence business recorded them, reason code included.
std::vector<std::string> FullAnswers(const std::vector<std::string>& calls) {
  // Unlike Answers, this leaves the calls uncut, since the reason stands in the part after the
  // second bar.
  std::vector<std::string> found;
  for (const auto& call : calls)
    if (call.rfind("AcceptInvite", 0) == 0 || call.rfind("RejectInvite", 0) == 0) found.push_back(call);
  return found;
}

TEST_F(CallWindows, ARefusalByTimeOrCloseButtonCarriesReason17) {
  ASSERT_TRUE(online.user);
  Invite("7", 55, "Bob");
  NSRunLoop::advance(KQCallViewController::kAutoCloseMs);
  Invite("8", 56, "Carol");
  Views().at(0)->performAction("windowCloseAction", nullptr);
  Connection().WaitIdle();
  EXPECT_TRUE(Views().empty());
  const auto answers = FullAnswers(online.Business().Calls());
  ASSERT_EQ(answers.size(), 2u);
  // The reason is looked for as a field of the JSON text in the recorded call, for the refusal by
  // time and the one by close button alike.
  for (const auto& answer : answers) EXPECT_NE(answer.find("\"mode\":17"), std::string::npos) << answer;
}

// Whether moving to this step is expected to empty the list of call windows.
struct StepCase {
  int step;
  bool closes;
};

class CallWindowsAtAStep : public CallWindows, public ::testing::WithParamInterface<StepCase> {};

TEST_P(CallWindowsAtAStep, StepsOfLoginMeetingAndStartUpCloseEveryWindowUnanswered) {
  ASSERT_TRUE(online.user);
  // The windows have to be opened at the home step first; the step under test is set while both
  // are up.
  manager.setCurrentStep(2);
  Invite("7", 55, "Bob");
  Invite("8", 56, "Carol");
  ASSERT_EQ(Views().size(), 2u);
  manager.setCurrentStep(GetParam().step);
  EXPECT_EQ(Views().empty(), GetParam().closes);
  Connection().WaitIdle();
  // Windows closed by a step are dropped without a word to the inviter, in contrast to those
  // closed by time or by the close button.
  EXPECT_TRUE(Answers().empty());
  manager.setCurrentStep(2);
}

// Step 2 is the one that leaves the windows open, although setting it again also posts the step
// notification.
INSTANTIATE_TEST_SUITE_P(Steps, CallWindowsAtAStep,
                         ::testing::Values(StepCase{1, true}, StepCase{2, false}, StepCase{3, true}, StepCase{4, true}));

TEST_F(CallWindows, ASecondInvitationOfTheSameInviterClosesTheFirstUnanswered) {
  ASSERT_TRUE(online.user);
  Invite("7", 55, "Bob");
  auto first = Views().at(0);
  Invite("7", 58, "Bob");
  ASSERT_EQ(Views().size(), 1u);
  EXPECT_EQ(Views()[0]->inviteModel()->inviteId, 58u);
  EXPECT_FALSE(first->window()->isVisible());
  Connection().WaitIdle();
  // The inviter has replaced the invitation with a newer one, so a refusal of the old one is not
  // sent.
  EXPECT_TRUE(Answers().empty());
}

TEST_F(CallWindows, SignedOutOfPresenceTheAnswerIsLoggedAsNotSentAndTheWindowStillCloses) {
  ASSERT_TRUE(online.user);
  Invite("7", 55, "Bob");
  Invite("8", 56, "Carol");
  ASSERT_EQ(Views().size(), 2u);
  // Signed out after both windows are open, so the invitations arrive normally and just the
  // answers find no user.
  online.imp->SetLocalUser(0, 0);
  // Emptied here so that the count at the end covers the two answers alone.
  online.rig.log.Clear();
  Views()[0]->refuseBtn()->performClick();
  // After the refusal Bob's window has left the list, so index 0 is now Carol's, and each answer
  // comes from a different window.
  Views()[0]->acceptBtn()->performClick();
  NSRunLoop::runUntilIdle();
  Connection().WaitIdle();
  EXPECT_TRUE(Views().empty());
  EXPECT_TRUE(Answers().empty());
  // The presence service names both answers "AcceptInvite".
  EXPECT_EQ(online.rig.log.CountContaining("AcceptInvite call failed, current not logged in."), 2u);
}

}  // namespace
