// The login window, headless, over the front service and the login fleet on loopback:
// what it refuses before anything is sent, the private server's lowest version, the
// update prompt (a stub xdg-open first on PATH records what reaches the browser), the
// presence events, the server sheet (its port read back from configData.xml with
// xmllint), a table text whose placeholders do not match, and the sign-ins that reach
// the home window and the start-up window.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/WebRequest/jwutil.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "platform/secrets/SecretStore.h"
#include "tests/support/ConfigCentreContainer.h"
#include "tests/support/FakeAppWindows.h"
#include "tests/support/LoginFleetCore.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiFakes.h"
#include "tests/support/XdgOpenStub.h"
#include "tests/support/XmlLint.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/front/PrivateServerLoginInfos.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/net/FeatureManager.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/UpdateVersionModel.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/strings/TextFormat.h"

namespace {

// Twenty seconds. PollUntil spends them on the real clock, while waits through the run loop go by
// its virtual one.
constexpr uint32_t kWaitMs = 20000;

// The fleet and the front manager, made by the first suite that needs them and kept to
// the end of the program: the front manager keeps the first container's framework for
// good, so a repeated run must find the same one.
class LoginEnvironment : public ::testing::Environment {
 public:
  // Switches the run loop to virtual time once, for all suites of this program.
  void SetUp() override { NSRunLoop::useVirtualClock(); }
  void TearDown() override {
    // The adaptor is built on the configuration object of the core's container, so it has to go
    // before the core.
    delete config;
    delete core;
    config = nullptr;
    core = nullptr;
  }
  // Builds the fleet on the first call and returns its state on each one. A core that failed to
  // start is kept, so later calls report the failure without trying again.
  bool Start() {
    if (!core) {
      core = new testsupport::LoginFleetCore();
      config = new ConfConfigAdaptor(core->centre().container()->GetConfConfig());
    }
    return core->ok();
  }
  testsupport::LoginFleetCore* core = nullptr;
  ConfConfigAdaptor* config = nullptr;
};
// Registered while globals are set up, before main runs. GoogleTest owns the object, and this
// pointer just gives the suites access to it.
auto* const g_environment =
    static_cast<LoginEnvironment*>(::testing::AddGlobalTestEnvironment(new LoginEnvironment));

// Gives the key itself when the table has no such text, so an assertion then shows the name of the
// missing key.
std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Polls on the real clock: the stub runs in a process of its own.
bool PollUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  // The condition is tested before the deadline, so one that already holds returns at once,
  // without a sleep.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Keeps the program's own queued work moving while the other process is awaited.
    NSRunLoop::runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Takes the ordinary year and month and turns them into what a tm wants. Noon keeps the date clear
// of the change of day on either side.
std::chrono::system_clock::time_point LocalDate(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// The online service of the presence kit: whether the user is in a meeting elsewhere,
// and the logouts and relogins asked of it.
class FakePaasKit final : public onlinemanager::IPaasOnline {
 public:
  void AddNotify(onlinemanager::IPaasOnlineNotify*) override {}
  void RemoveNotify(onlinemanager::IPaasOnlineNotify*) override {}
  void ClearNotify() override {}
  bool InitModel(void*) override { return true; }
  bool UninitModel() override { return true; }
  bool Login(const onlinemanager::PaasLoginParam&, bool) override { return true; }
  // Relogin and Logout are noted in order; the tests compare the list to see which of them an
  // event caused.
  bool Relogin(bool) override {
    calls.push_back("relogin");
    return true;
  }
  bool Logout() override {
    calls.push_back("logout");
    return true;
  }
  bool GetConnectProperty(int32_t key, char* buffer, int32_t size, int32_t* needed) override {
    std::string value;
    // Key 1 holds the presence status. It is empty unless the user is in a meeting, and other keys
    // give an empty value too.
    if (key == 1 && inMeeting) PaasStatusUtil::MakeWithStatus(1, &value);
    *needed = static_cast<int32_t>(value.size()) + 1;
    // The size needed, terminating zero included, is reported before this check. A text of 5
    // characters needs 6, and with room for 5 nothing is copied and the caller can come back with
    // a larger buffer.
    if (*needed > size) return false;
    std::copy(value.begin(), value.end(), buffer);
    buffer[value.size()] = '\0';
    return true;
  }
  bool TriggerNotify() override { return true; }
  int32_t GetUserOnline(onlinemanager::IUserOnline** out) override {
    *out = nullptr;
    // A failure code together with a null pointer: this kit offers no such service. The meeting
    // tunnel below answers the same way.
    return -1;
  }
  int32_t GetMeetingTunnel(onlinemanager::IMeetingTunnel** out) override {
    *out = nullptr;
    return -1;
  }
  int32_t SetReconnectionStrategy(onlinemanager::IReconnectionStrategy*) override { return 0; }

  // Set by a test before it sends an offline event, to choose between the two answers to a login
  // conflict.
  bool inMeeting = false;
  std::vector<std::string> calls;
};

// Each test gets a fresh service, presence manager and login window over a fleet shared by the
// whole program. The static pointers borrow the fleet's parts from the environment, and SetUp
// clears what an earlier test may have left in them.
class LoginWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // If the fleet does not start, this returns at once and the pointers below stay null.
    ASSERT_TRUE(g_environment->Start());
    core = g_environment->core;
    fleet = &core->fleet();
    centre = &core->centre();
    config = g_environment->config;
  }

  void SetUp() override {
    core->Reset();
    NSUserDefaults::standardUserDefaults().removeObjectForKey("ServerLoginInfos");
    NSUserDefaults::standardUserDefaults().removeObjectForKey("AccountLoginInfos");
    // Comes after the stored entries are removed, so an instance made from here on cannot find an
    // earlier test's servers in the defaults.
    PrivateServerLoginInfos::resetSharedInstance();
    // Passwords go into a store in a temporary folder instead of the user's own. TearDown takes
    // the pointer back, since the store is a member of this fixture.
    platform::SecretStore::SetInstanceForTest(&secrets);
    fleet->SetNetworkFeatures({{"jwp.login.enable", "False"}});
    fleet->SetUpdateReply("{\"flag\":0,\"hasNewVersion\":false}");
    KQDataManager::clearData();
    service = std::make_shared<MeetingFrontService>();
    service->install();
    // Presence reaches the kit through a function that returns this fixture's member, so the
    // fixture has to outlive the manager.
    presence = std::make_shared<PaasOnlineManager>([this] { return &kit; }, [] { return 0u; });
    presence->initPaasOnline();
    KQWndLoginCtrl::resetInstance();
    login = KQWndLoginCtrl::instance();
    login->setFrontService(service);
    login->setPresence(presence.get());
    login->setConfiguration(config);
    // The clock and the network check read the members at each call, so a test can change either
    // after the window exists.
    login->setClock([this] { return now; });
    login->setNetworkCheck([this] { return network; });
    login->showKQWindow();
    // Drops what showing the window may have noted, so a test's list begins with its own actions.
    calls.clear();
  }
  void TearDown() override {
    // The window holds a bare pointer to the presence manager, so it goes first and the manager
    // after it.
    KQWndLoginCtrl::resetInstance();
    login.reset();
    // The condition is never met, so this runs the loop for the full 200 milliseconds and lets
    // late answers arrive while the service and the presence manager still exist.
    NSRunLoop::runUntil([] { return false; }, 200);
    presence.reset();
    service.reset();
    platform::SecretStore::SetInstanceForTest(nullptr);
  }

  // Whether an entrance request waits: answering it moves the road on.
  bool EntranceWaiting() {
    // Plants a marker and then plays an entrance answer without addresses. A waiting service takes
    // the answer and clears the list, while an idle one leaves the marker. The request is used up
    // by this, so a second call would report false.
    service->configAddresses = {"untouched"};
    service->OnEntranceConfigRep(NSMutableString::make("public"), NSMutableString::make("5.1"), nullptr);
    return service->configAddresses.empty();
  }
  // The placeholder text lets a comparison fail readably when no alert is up, in place of
  // following a null pointer.
  std::string AlertText() { return login->alert() ? login->alert()->informativeText() : "<no alert>"; }
  std::vector<std::string> AlertButtons() {
    std::vector<std::string> titles;
    if (login->alert())
      for (const auto& button : login->alert()->buttons()) titles.push_back(button->title());
    return titles;
  }
  // Looks the button up by its shown title. The return straight after the click matters: the click
  // can close the alert, and the loop must not go on over its buttons.
  void Press(const std::string& title) {
    ASSERT_TRUE(login->alert());
    for (const auto& button : login->alert()->buttons())
      if (button->title() == title) return button->performClick();
    FAIL() << "no button " << title;
  }
  // Plays the entrance's reply with the fleet's centre as the address, so a sign-in can go on from
  // here. EntranceWaiting gives no address and ends the road.
  void AnswerEntrance(const char* platform, const char* version) {
    service->OnEntranceConfigRep(NSMutableString::make(platform), NSMutableString::make(version),
                                 NSMutableString::make(fleet->CentreUrl()));
  }

  // Borrowed from the environment, which deletes the core and the adaptor at the end of the
  // program.
  static testsupport::LoginFleetCore* core;
  static testsupport::LoginFleet* fleet;
  static testsupport::ConfigCentreContainer* centre;
  static ConfConfigAdaptor* config;

  // The order of these members matters, as they are destroyed in reverse: the folder outlives the
  // store inside it, the call list outlives the fakes that point to it, and the kit outlives the
  // presence manager.
  testsupport::TempDir secretsDir;
  platform::SecretStore secrets{nullptr, secretsDir / "secrets"};
  std::vector<std::string> calls;
  testsupport::FakeHomeWindow home{&calls};
  testsupport::FakeStartupRoomWindow startup{&calls};
  testsupport::FakeAppWindows windows{&calls};
  FakePaasKit kit;
  std::shared_ptr<PaasOnlineManager> presence;
  std::shared_ptr<MeetingFrontService> service;
  std::shared_ptr<KQWndLoginCtrl> login;
  // A fixed date keeps the tests independent of the machine's clock. It lies well after the
  // earliest date the window accepts.
  std::chrono::system_clock::time_point now = LocalDate(2026, 12, 1);
  bool network = true;
};

testsupport::LoginFleetCore* LoginWindow::core = nullptr;
testsupport::LoginFleet* LoginWindow::fleet = nullptr;
testsupport::ConfigCentreContainer* LoginWindow::centre = nullptr;
ConfConfigAdaptor* LoginWindow::config = nullptr;

// What the window refuses, before anything is sent.

struct Refusal {
  const char* what;
  // Takes the window as an argument, so the table can be built once and each row run against the
  // fixture's window.
  std::function<void(KQWndLoginCtrl&)> attempt;
  const char* key;  // "" passes
};

TEST_F(LoginWindow, RefusedInputShowsItsMessageAndSendsNothing) {
  // Pairs on either side of a limit: 32 and 33 for name and password, 64 and 65 for the nickname.
  const std::string n32(32, 'n'), n33(33, 'n'), p32(32, 'p'), p33(33, 'p'), nick64(64, 'k'), nick65(65, 'k');
  const Refusal cases[] = {
      {"empty name", [](auto& w) { w.accountLoginWithAccount("", "secret", false); }, "loginWnd_errorMsg_InputUserName"},
      {"blank inside", [](auto& w) { w.accountLoginWithAccount("al ice", "secret", false); },
       "loginWnd_errorMsg_UserNameHasSpace"},
      {"33 characters", [&](auto& w) { w.accountLoginWithAccount(n33, "secret", false); },
       "loginWnd_errorMsg_UserNameLimit"},
      {"32 characters", [&](auto& w) { w.accountLoginWithAccount(n32, "secret", false); }, ""},
      {"blanks at the ends", [](auto& w) { w.accountLoginWithAccount(" \talice \t", "secret", false); }, ""},
      {"empty password", [](auto& w) { w.accountLoginWithAccount("alice", "", false); }, "loginWnd_errorMsg_InputUserPsd"},
      {"password of 3", [](auto& w) { w.accountLoginWithAccount("alice", "abc", false); }, "loginWnd_errorMsg_UserPsdLimit"},
      {"password of 4", [](auto& w) { w.accountLoginWithAccount("alice", "abcd", false); }, ""},
      {"password of 32", [&](auto& w) { w.accountLoginWithAccount("alice", p32, false); }, ""},
      {"password of 33", [&](auto& w) { w.accountLoginWithAccount("alice", p33, false); }, "loginWnd_errorMsg_UserPsdLimit"},
      {"room of 10", [](auto& w) { w.joinMeetingWithRoomId("1234567890", "", "bob"); }, ""},
      {"room of 11", [](auto& w) { w.joinMeetingWithRoomId("12345678901", "", "bob"); }, "loginWnd_errorMsg_RoomIDLimit"},
      // The core's room numbers are 32-bit: a larger one must not wrap into another room.
      {"largest room", [](auto& w) { w.joinMeetingWithRoomId("4294967295", "", "bob"); }, ""},
      {"room past 32 bits", [](auto& w) { w.joinMeetingWithRoomId("4294967296", "", "bob"); },
       "loginWnd_errorMsg_RoomIDLimit"},
      {"room with a letter", [](auto& w) { w.joinMeetingWithRoomId("12a45", "", "bob"); }, "loginWnd_errorMsg_RoomIDLimit"},
      {"room with a blank", [](auto& w) { w.joinMeetingWithRoomId("123 45", "", "bob"); },
       "loginWnd_errorMsg_RoomIDHasSpace"},
      {"empty room", [](auto& w) { w.joinMeetingWithRoomId("", "", "bob"); }, "loginWnd_errorMsg_InputRoomID"},
      {"nick of 64", [&](auto& w) { w.joinMeetingWithRoomId("801", "", nick64); }, ""},
      {"nick of 65", [&](auto& w) { w.joinMeetingWithRoomId("801", "", nick65); }, "loginWnd_errorMsg_NickNameLimit"},
      {"empty nick", [](auto& w) { w.joinMeetingWithRoomId("801", "pw", ""); }, "loginWnd_errorMsg_InputNickName"},
      {"phone of 10", [](auto& w) { w.phoneLoginWithPhone("1380000000", "246810"); }, "me_errMobile"},
      {"phone of 11", [](auto& w) { w.phoneLoginWithPhone("13800000000", "246810"); }, ""},
      {"code of 7", [](auto& w) { w.phoneLoginWithPhone("13800000000", "2468101"); }, "VerificationCodeIncorrect"},
      {"code of 6", [](auto& w) { w.phoneLoginWithPhone("13800000000", "246810"); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Allowed and refused requests are added up, so a request counts however the front service
    // answered it.
    const size_t front = fleet->Front().AllowedCount() + fleet->Front().RefusedCount();
    const size_t centreRequests = fleet->Centre().Requests().size();
    c.attempt(*login);
    if (*c.key) {
      EXPECT_EQ(AlertText(), Text(c.key));
      EXPECT_FALSE(login->isLoadingViewShown());
      // A refused input must leave no entrance request behind.
      EXPECT_FALSE(EntranceWaiting());
    } else {
      EXPECT_FALSE(login->alert()) << AlertText();
      EXPECT_TRUE(login->isLoadingViewShown());
      EXPECT_TRUE(EntranceWaiting());  // sent, and answered here as refused
    }
    // The counts stay the same for accepted rows too: their entrance answer was played in by hand,
    // so nothing went over the network.
    EXPECT_EQ(fleet->Front().AllowedCount() + fleet->Front().RefusedCount(), front);
    EXPECT_EQ(fleet->Centre().Requests().size(), centreRequests);
    // One window serves all rows, so the alert and the loading cover are cleared before the next.
    login->closeAlert();
    login->showLoadingView(false);
  }
  // The stored name has no blanks at its ends.
  login->accountLoginWithAccount(" \talice \t", "secret", false);
  // Both copies are trimmed, the one kept for the login window and the one the service signs in
  // with.
  EXPECT_EQ(login->loginParam->strLastUserName->utf8(), "alice");
  EXPECT_EQ(service->loginInfo->userName->utf8(), "alice");
}

// The last refused day is 31 July 2017 and the first accepted one 1 August. Each of the three rows
// runs over three ways in, account, phone and room, which makes nine attempts with input that is
// valid in itself.
TEST_F(LoginWindow, AWrongClockOrNoNetworkStopsEverySignInBeforeItIsSent) {
  struct Case {
    std::chrono::system_clock::time_point date;
    bool network;
    const char* key;
  } cases[] = {
      {LocalDate(2017, 7, 31), true, "loginWnd_HTTPSInvalidError"},
      {LocalDate(2017, 8, 1), false, "NetworkDisconnect"},
      {LocalDate(2017, 8, 1), true, ""},
  };
  const std::function<void(KQWndLoginCtrl&)> roads[] = {
      [](auto& w) { w.accountLoginWithAccount("alice", "secret", false); },
      [](auto& w) { w.phoneLoginWithPhone("13800000000", "246810"); },
      [](auto& w) { w.joinMeetingWithRoomId("801", "", "bob"); },
  };
  for (const auto& c : cases) {
    for (const auto& road : roads) {
      now = c.date;
      network = c.network;
      road(*login);
      EXPECT_EQ(AlertText(), *c.key ? Text(c.key) : "<no alert>");
      // A request may wait exactly when the row expects no message. The call also uses that
      // request up, so the next road starts idle.
      EXPECT_EQ(EntranceWaiting(), !*c.key);
      login->closeAlert();
      login->showLoadingView(false);
    }
  }
}

TEST_F(LoginWindow, ElevenNamesLeaveTheLastTenInTheHistory) {
  for (int i = 1; i <= 11; ++i) {
    // Two characters are below the password limit of four, so no sign-in starts, yet the name has
    // joined the history by then.
    login->accountLoginWithAccount("user" + std::to_string(i), "ab", false);  // the password is refused
    EXPECT_EQ(AlertText(), Text("loginWnd_errorMsg_UserPsdLimit"));
  }
  // A repeated name is neither added again nor moved to the end. After eleven names user1 has
  // dropped out and user2 to user11 remain, oldest first.
  login->accountLoginWithAccount("user5", "ab", false);  // already there: no move
  std::vector<std::string> names;
  for (const auto& item : login->loginParam->lsUserName->items()) names.push_back(item->description());
  std::vector<std::string> expected;
  for (int i = 2; i <= 11; ++i) expected.push_back("user" + std::to_string(i));
  EXPECT_EQ(names, expected);
}

// The entrance's version of a private server.

TEST_F(LoginWindow, APrivateServerOlderThan49GetsTheDownloadPromptAndTheRoadStops) {
  // The version limit holds for a private platform alone: 4.8.9 is stopped there and passes as
  // public, as does 1.0. Blanks around the number are ignored, and 4.10 counts as newer than 4.9.
  struct Case {
    const char* platform;
    const char* version;
    bool passes;
  } cases[] = {
      {"private", "4.8.9", false}, {"private", " 4.9 ", true}, {"private", "4.9.0", true},
      {"private", "4.10", true},   {"public", "4.8.9", true},  {"public", "1.0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + c.version);
    login->accountLoginWithAccount("alice", "alice-password-1", false);
    // The cover has to be up before the answer, so that its removal on refusal means something.
    ASSERT_TRUE(login->isLoadingViewShown());
    AnswerEntrance(c.platform, c.version);
    if (c.passes) {
      EXPECT_FALSE(login->alert()) << AlertText();
      EXPECT_TRUE(login->isLoadingViewShown());
    } else {
      EXPECT_EQ(AlertText(), Text("DownloadInstallSpecificVersion"));
      EXPECT_EQ(AlertButtons(), (std::vector<std::string>{Text("Download"), Text("Common_String_Cancel")}));
      EXPECT_FALSE(login->isLoadingViewShown());
      Press(Text("Common_String_Cancel"));
      EXPECT_FALSE(login->alert());
    }
    // A fresh window for the next row; the road's late answers find no window.
    KQWndLoginCtrl::resetInstance();
    // Run by hand between rows, it replaces the service, the presence manager and the window.
    // TearDown still runs once, for the last set.
    SetUp();
  }
}

// The update prompt.

class LoginWindowBrowser : public LoginWindow {
 protected:
  void SetUp() override {
    LoginWindow::SetUp();
    // The stub is put in place after the base's setup and taken away before the base's teardown,
    // so it covers just the test's own actions.
    m_opener = std::make_unique<testsupport::XdgOpenStub>();
  }
  void TearDown() override {
    m_opener.reset();
    LoginWindow::TearDown();
  }
  std::string Calls() { return m_opener->Calls(); }
  std::unique_ptr<testsupport::XdgOpenStub> m_opener;
};

TEST_F(LoginWindowBrowser, OnlyAnAbsoluteHttpsAddressIsOfferedAndReachesXdgOpenAsOneArgument) {
  struct Case {
    bool optional;
    std::string url;
  };
  std::vector<Case> cases;
  for (bool optional : {false, true})
    for (const std::string scheme : {"https://", "http://", "javascript:"})
      for (size_t length : {10u, 11u})
        cases.push_back({optional, scheme + std::string(length > scheme.size() ? length - scheme.size() : 0, 'a')});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "optional " << c.optional << " " << c.url);
    // Following the download ends the application, so each row needs one that has not been
    // terminated.
    testsupport::FreshApplication app;
    login->showLoadingView(true);
    auto model = BLModel::make<UpdateVersionModel>();
    model->optionalUpdate = c.optional ? 1 : 0;
    model->title->setString("New version");
    model->version->setString("9.1");
    model->desc->setString("Fixes");
    model->updateUrl->setString(c.url);
    login->updatePrompt(*model);
    // Of these rows, just the https address with 11 characters is offered; with 10 it counts as
    // too short to be one.
    const bool download = c.url.rfind("https://", 0) == 0 && c.url.size() == 11;
    // Download comes first when offered, then Later for an optional update. With neither, a plain
    // OK remains, so the alert can still be closed.
    std::vector<std::string> buttons;
    if (download) buttons.push_back(Text("updateMsg_DownloadClientFromWeb"));
    if (c.optional) buttons.push_back(Text("updateMsg_UpdateLater"));
    if (buttons.empty()) buttons.push_back(Text("Common_String_Ok"));
    EXPECT_EQ(AlertButtons(), buttons);
    EXPECT_EQ(AlertText(), FormatLocalizedText(Text(c.optional ? "updateMsg_CanUpdateClient" : "updateMsg_MustUpdateClient"),
                                               {"9.1", "Fixes"}));
    // A required update ends the sign-in; an optional one waits for the answer.
    EXPECT_EQ(login->isLoadingViewShown(), c.optional);
    // Presses the first button, which is Download where there is one, otherwise Later or OK.
    Press(buttons.front());
    NSRunLoop::runUntilIdle();
    EXPECT_FALSE(login->alert());
    // The program quits when the user goes to the download and stays open after the other buttons.
    EXPECT_EQ(NSApplication::shared()->isTerminated(), download);
    if (download) {
      // The stub runs in another process and writes its record in its own time, so the test waits
      // for the argument line, which follows the count.
      ASSERT_TRUE(PollUntil([&] { return Calls().find("arg=") != std::string::npos; }));
      // A count of one shows that the address was passed whole, not split into several arguments.
      EXPECT_EQ(Calls(), "argc=1\narg=" + c.url + "\n");
      m_opener->Clear();
    }
    login->showLoadingView(false);
    calls.clear();
  }
  // The record was cleared after each download, so anything here would come from a row that should
  // not have opened the browser.
  EXPECT_EQ(Calls(), "");
}

TEST_F(LoginWindow, LaterOnAnOptionalUpdateGoesOnToTheHomeWindow) {
  login->accountLoginWithAccount("alice", "alice-password-1", false);
  // No address is set, so the prompt has no Download button and Later stands alone.
  auto model = BLModel::make<UpdateVersionModel>();
  model->optionalUpdate = 1;
  login->updatePrompt(*model);
  EXPECT_EQ(AlertButtons(), std::vector<std::string>{Text("updateMsg_UpdateLater")});
  Press(Text("updateMsg_UpdateLater"));
  EXPECT_FALSE(login->isLoadingViewShown());
  // The sign-in carries on after Later: the home window is shown although no server has answered.
  EXPECT_EQ(calls, std::vector<std::string>{"home shown"});
}

// Presence.

TEST_F(LoginWindow, OfflineEventsOnlyActWhileTheWindowShowsAndTheCodeIsNotZero) {
  login->loginParam->strLastUserName = NSMutableString::make("alice");
  login->showLoadingView(true);
  // Code 0 is no error, so neither the alert nor the loading cover changes.
  presence->signalOffline.send(NSNumber::numberWithInteger(0));
  EXPECT_FALSE(login->alert());
  EXPECT_TRUE(login->isLoadingViewShown());
  login->window()->orderOut();
  // With the window off screen these codes, which act while it shows, do nothing. Not even the
  // conflict code 36 causes a logout.
  for (long long code : {36LL, 50002LL, 7LL}) presence->signalOffline.send(NSNumber::numberWithInteger(code));
  EXPECT_FALSE(login->alert());
  EXPECT_TRUE(login->isLoadingViewShown());
  EXPECT_TRUE(kit.calls.empty());

  login->window()->makeKeyAndOrderFront();
  // The window is back on screen, and the same code now ends the sign-in and names the account.
  presence->signalOffline.send(NSNumber::numberWithInteger(50002));
  EXPECT_EQ(AlertText(), FormatLocalizedText(Text("LoginKicked"), {"alice"}));
  // The comparison above formats its expected text the same way, so this separately proves that
  // the name is really in it.
  EXPECT_NE(AlertText().find("alice"), std::string::npos);
  EXPECT_FALSE(login->isLoadingViewShown());
  presence->signalOffline.send(NSNumber::numberWithInteger(7));
  // A code without a text of its own case takes the one whose key ends in its number. It also
  // replaces the alert that was still open.
  EXPECT_EQ(AlertText(), Text("loginPaas_Error_7"));
}

TEST_F(LoginWindow, ALoginConflictInAMeetingCannotLogInElseCarryOnRelogsIn) {
  login->loginParam->strLastUserName = NSMutableString::make("alice");
  // The window learns this from the kit through the status property, so it is set before the
  // event.
  kit.inMeeting = true;
  presence->signalOffline.send(NSNumber::numberWithInteger(36));
  EXPECT_EQ(AlertText(), FormatLocalizedText(Text("InMeetingCanNotLogin"), {"alice"}));
  EXPECT_EQ(AlertButtons(), std::vector<std::string>{Text("mainframeWnd_btn_IKnow")});
  // While the account is in a meeting elsewhere the alert just informs: no logout is sent and
  // there is no button to carry on.
  EXPECT_TRUE(kit.calls.empty());

  kit.inMeeting = false;
  presence->signalOffline.send(NSNumber::numberWithInteger(36));
  EXPECT_EQ(AlertText(), FormatLocalizedText(Text("loginPaas_Error_36"), {"alice"}));
  EXPECT_EQ(AlertButtons(), (std::vector<std::string>{Text("recore_Cancel"), Text("CarryOn")}));
  // The logout goes out with the event itself, before the user has chosen a button.
  EXPECT_EQ(kit.calls, std::vector<std::string>{"logout"});
  Press(Text("CarryOn"));
  NSRunLoop::runUntilIdle();
  // Carry on adds a relogin after that logout.
  EXPECT_EQ(kit.calls, (std::vector<std::string>{"logout", "relogin"}));

  presence->signalOffline.send(NSNumber::numberWithInteger(36));
  Press(Text("recore_Cancel"));
  NSRunLoop::runUntilIdle();
  // The new event brought its own logout, and Cancel added nothing to it.
  EXPECT_EQ(kit.calls, (std::vector<std::string>{"logout", "relogin", "logout"}));
}

TEST_F(LoginWindow, TableTextsWithTooManyOrNoPlaceholdersShowWithoutReadingPastTheName) {
  const std::string bundle = NSBundle::mainBundle()->bundlePath();
  const std::string folder = bundle + "/zz-Test.lproj";
  // A language made for this test, placed in the program's bundle so that the ordinary lookup
  // finds it.
  std::filesystem::create_directories(folder);
  // One argument is supplied, the name. A second "%@" or a "%2$@" has no argument and becomes
  // empty, "%d" stays as it is written, and "%%" turns into a single percent sign.
  struct Case {
    const char* table;
    const char* shown;
  } cases[] = {
      {"帐号 %@ 已在 %@ 登录", "帐号 alice 已在  登录"},
      {"帐号已在其他地方登录", "帐号已在其他地方登录"},
      {"%2$@ %1$@ %d%%", " alice %d%"},
  };
  login->loginParam->strLastUserName = NSMutableString::make("alice");
  for (const auto& c : cases) {
    std::ofstream(folder + "/KQCommonString.strings") << "\"LoginKicked\" = \"" << c.table << "\";\n";
    // The language is selected again after each rewrite of the file, so the new text is the one
    // looked up.
    KQCommonString::instance().onLanguage("zz-Test");
    presence->signalOffline.send(NSNumber::numberWithInteger(50002));
    EXPECT_EQ(AlertText(), c.shown);
  }
  // The table is shared by the whole program, so later tests need English back.
  KQCommonString::instance().onLanguage("en");
  std::filesystem::remove_all(folder);
}

// The server sheet.

TEST_F(LoginWindow, TheSheetRefusesBadServerFieldsAndStaysOpen) {
  struct Case {
    const char* address;
    const char* port;
    const char* key;
  } cases[] = {
      {"", "5000", "loginWnd_errorMsg_InputSrvAddres"},  {"meet.example", "", "loginWnd_errorMsg_InputSrvPort"},
      {"meet example", "5000", "loginWnd_errorMsg_SrvAddresNotFormat"},
      {"meet.example", "0", "loginWnd_errorMsg_SrvPortNotFormat"},
      {"meet.example", "65536", "loginWnd_errorMsg_SrvPortNotFormat"},
      {"meet.example", "12a", "loginWnd_errorMsg_SrvPortNotFormat"},
  };
  login->showSettingSheet();
  // The tick makes the fields count; the rows below then change only what is typed in them.
  login->btn_CustomServer()->performClick();
  ASSERT_EQ(login->btn_CustomServer()->state(), NSControlStateValueOn);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + ":" + c.port);
    login->cmb_SrvAddress()->setStringValue(c.address);
    login->edit_Port()->setStringValue(c.port);
    login->btn_Save()->performClick();
    EXPECT_EQ(AlertText(), Text(c.key));
    ASSERT_TRUE(login->alert());
    // The alert hangs on the sheet, and the sheet stays on the login window, so the user can
    // correct the field and save again.
    EXPECT_EQ(login->alert()->sheetParent(), login->wnd_SetLogin());
    EXPECT_EQ(login->window()->attachedSheet(), login->wnd_SetLogin());
    login->closeAlert();
  }
  // None of the refused pairs may have reached the stored servers.
  EXPECT_EQ(PrivateServerLoginInfos::sharedInstance().serverInfos()->count(), 0u);
}

TEST_F(LoginWindow, CancelRestoresTheFieldsAsTheSheetOpened) {
  // Filled in before the sheet opens, these are the values Cancel has to bring back.
  login->cmb_SrvAddress()->setStringValue("kept.example");
  login->edit_Port()->setStringValue("1089");
  login->showSettingSheet();
  login->btn_CustomServer()->performClick();
  // The address can be edited while the box is ticked, and is locked again once Cancel clears it.
  EXPECT_TRUE(login->cmb_SrvAddress()->isEditable());
  login->cmb_SrvAddress()->setStringValue("typed.example");
  login->edit_Port()->setStringValue("9");
  login->btn_Cancel()->performClick();
  EXPECT_EQ(login->btn_CustomServer()->state(), NSControlStateValueOff);
  EXPECT_FALSE(login->cmb_SrvAddress()->isEditable());
  EXPECT_EQ(login->cmb_SrvAddress()->stringValue(), "kept.example");
  EXPECT_EQ(login->edit_Port()->stringValue(), "1089");
  // Cancel must leave the service as it was as well, not just the fields.
  EXPECT_FALSE(service->isCustomServer());
  EXPECT_FALSE(login->window()->attachedSheet());
}

TEST_F(LoginWindow, SaveStoresTheServerAndWritesThePortUnlessTheLoginCameFromALink) {
  const std::string file = centre->home() + "/data/configData.xml";
  // The typed round runs first and leaves 6001 in the file. The link round must then leave that
  // value in place, which would not show in the reverse order.
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "from a link" : "typed");
    NSUserDefaults::standardUserDefaults().setBool(link, MeetingFrontService::kOpenByLinkKey);
    const std::string port = link ? "7001" : "6001";
    login->showSettingSheet();
    // The first save may leave the box ticked, and a click would then clear it, so it is pressed
    // only when it is off.
    if (login->btn_CustomServer()->state() != NSControlStateValueOn) login->btn_CustomServer()->performClick();
    login->cmb_SrvAddress()->setStringValue(link ? "b.example" : "a.example");
    login->edit_Port()->setStringValue(port);
    // Return presses Save, the sheet's default button.
    login->wnd_SetLogin()->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, 0, "\r", "\r", login->wnd_SetLogin()));
    EXPECT_FALSE(login->alert()) << AlertText();
    EXPECT_FALSE(login->window()->attachedSheet());
    // Expected in both rounds: after the link round the file still has 6001, while the service
    // already works with 7001.
    EXPECT_EQ(testsupport::XmlLintXPath(file, "string(//ServerPort)"), "6001");
    EXPECT_EQ(service->loginInfo->port->utf8(), port);
  }
  // The combo box lists the stored servers, oldest first; picking one fills its port.
  login->showSettingSheet();
  auto& combo = *login->cmb_SrvAddress();
  ASSERT_EQ(combo.numberOfItems(), 2);
  EXPECT_EQ(combo.itemObjectValueAtIndex(0), "a.example");
  EXPECT_EQ(combo.itemObjectValueAtIndex(1), "b.example");
  EXPECT_EQ(combo.indexOfItemWithObjectValue("b.example"), 1u);
  // Picks the older entry, whose port differs from the 7001 saved last, so the field has to
  // change.
  combo.selectItemAtIndex(0);
  EXPECT_EQ(login->edit_Port()->stringValue(), "6001");
  login->btn_Cancel()->performClick();
}

// End to end on the fleet.

TEST_F(LoginWindow, AnAccountSignInReachesTheHomeWindowAndStoresTheAccount) {
  // The blanks around the name check the trimming on the whole way, down to the stored account.
  login->accountLoginWithAccount(" alice ", "alice-password-1", true);
  // Plays the entrance's reply; from there the sign-in runs against the fleet's servers.
  AnswerEntrance("public", "5.1");
  // The loading cover goes away on success and on failure alike, so the missing alert and the call
  // list below tell which it was.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !login->isLoadingViewShown(); }, kWaitMs));
  EXPECT_FALSE(login->alert()) << AlertText();
  EXPECT_EQ(calls, std::vector<std::string>{"home shown"});
  EXPECT_FALSE(login->window()->isVisible());
  // Entry 0 of the stored accounts; it has to hold the trimmed name and the password as typed.
  auto account = login->accountInfo(0);
  ASSERT_TRUE(account);
  EXPECT_EQ(account->userName->utf8(), "alice");
  EXPECT_EQ(account->password->utf8(), "alice-password-1");
}

TEST_F(LoginWindow, ALinkWithARoomGoesToTheStartupWindowAfterTheAccountLogin) {
  NSUserDefaults::standardUserDefaults().setBool(true, MeetingFrontService::kOpenByLinkKey);
  // Kept as variables because the parameter holds bare pointers into them, which have to stay
  // valid until the call returns.
  std::string user = "alice", password = "alice-password-1", room = "801", server = "meet.example";
  KQUrlLoginParam param;
  param.nLoginType = 0;
  param.sUserName = user.c_str();
  param.sUserPwd = password.c_str();
  param.sRoomID = room.c_str();
  param.sSvr = server.c_str();
  param.nPort = 70000;  // out of range: counts as absent
  // Remembered so that the port given by the link can be shown to have changed nothing.
  const std::string portBefore = service->loginInfo->port->utf8();
  login->onLoginWithParam(param);
  // Overwrites the borrowed texts at once. If the window had kept a pointer, the checks and the
  // sign-in below would no longer see the link's values.
  user = password = room = server = "gone";  // the texts were borrowed for the call
  EXPECT_EQ(service->loginInfo->address->utf8(), "meet.example");
  EXPECT_EQ(service->loginInfo->port->utf8(), portBefore);
  // A server that is not one of the client's defaults joins the history.
  std::vector<std::string> servers;
  for (const auto& item : login->loginParam->lsServerAddr->items()) servers.push_back(item->description());
  EXPECT_EQ(servers, std::vector<std::string>{"meet.example"});
  AnswerEntrance("public", "5.1");
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !login->isLoadingViewShown(); }, kWaitMs));
  EXPECT_FALSE(login->alert()) << AlertText();
  // The order counts: reconnecting is switched off before the start-up window is shown and
  // started. The home window is not shown on this road.
  EXPECT_EQ(calls, (std::vector<std::string>{"reconnect NO", "startup shown", "startup started"}));
}

}  // namespace
