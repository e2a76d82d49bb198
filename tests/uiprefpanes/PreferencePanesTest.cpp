// The meeting and general preference panes, headless, through their controls, over the
// client's real meeting core (its configuration in a temporary data folder) and the
// login fleet with confserver as entrance, front and room server: the application step,
// the typing limits, the recent servers, the checks OK makes before anything is stored,
// the entrance answers and the download prompt (a stub xdg-open first on PATH records
// what reaches the browser), the join boxes in the defaults file, and the language
// choice read back from configData.xml with xmllint and applied to every open window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FrontClientFleet.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiFakes.h"
#include "tests/support/XdgOpenStub.h"
#include "tests/support/XmlLint.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/front/PrivateServerLoginInfos.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/shell/AppDelegate.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/settings/PreferenceGeneralViewController.h"
#include "ui/settings/PreferenceMeetingViewController.h"

namespace {

// An upper bound rather than a delay: PollUntil returns as soon as its condition holds, so just a
// failing wait costs the full 20 seconds.
constexpr uint32_t kWaitMs = 20000;

using testsupport::FrontClientFleet;
// Registered while statics are initialised, so the fleet starts before the first test and stops
// after the last. GoogleTest owns the object and deletes it. One client serves the whole run,
// which is why the fixtures reset shared state themselves.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new FrontClientFleet(CONFSERVER_PATH));

MeetingFrontService& Service() { return FrontClientFleet::client->Service(); }
// Shares ownership with the pointer that already manages the service; a new shared_ptr made from
// the raw address would delete it a second time. The cast is needed because shared_from_this gives
// a base type here.
std::shared_ptr<MeetingFrontService> ServicePtr() {
  return std::static_pointer_cast<MeetingFrontService>(Service().shared_from_this());
}

std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Polls on the real clock: replies come from other threads and processes.
bool PollUntil(const std::function<bool()>& done, uint32_t ms = kWaitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The condition is tested before the deadline, so one that already holds succeeds at once.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Replies from other threads are handed to the main queue; without draining it here, the
    // condition could stay false until the time runs out.
    NSRunLoop::runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Reads the defaults rather than the service, so a check on it covers what was stored and not just
// what is held in memory.
long long StoredLoginType() {
  return NSUserDefaults::standardUserDefaults().integerForKey(MeetingFrontService::kLoginTypeKey);
}

// Drives one pane through its controls. The pane takes the login type, the server list and the
// step at load, so a test that changes one of them calls Open again to see the effect.
class MeetingPane : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FrontClientFleet::client && FrontClientFleet::client->ok());
    FrontClientFleet::ResetRoad();
    // The stored list goes before the shared instance is reset, so the instance made next has
    // nothing to load from an earlier test.
    NSUserDefaults::standardUserDefaults().removeObjectForKey("ServerLoginInfos");
    PrivateServerLoginInfos::resetSharedInstance();
    Service().setLoginType(0);
    KQWndLoginCtrl::resetInstance();
    login = KQWndLoginCtrl::instance();
    login->setFrontService(ServicePtr());
    // Replaces the network check with a fixed yes, so the outcome of OK doesn't depend on the
    // machine's connection.
    login->setNetworkCheck([] { return true; });
    home.step = IHomeWindow::kStepLogin;
    Open();
  }
  void TearDown() override {
    // A sheet still open after a failed assertion is ended before the pane that holds the alert
    // and the window under it go away.
    if (pane && pane->alert()) NSAlertBLAdd::closeSheetModal(pane->alert());
    pane.reset();
    if (window) window->close();
    window.reset();
    KQWndLoginCtrl::resetInstance();
    login.reset();
    // The condition is false on purpose, so the loop uses its whole time limit. Late answers
    // arrive here, with the pane already gone, instead of in the next test.
    NSRunLoop::runUntil([] { return false; }, 100);
  }
  // A new pane in a window of its own, as a new preferences window makes it.
  void Open() {
    if (window) window->close();
    pane = PreferenceMeetingViewController::init();
    pane->setFrontService(ServicePtr());
    window = NSWindow::make(
        NSMakeRect(0, 0, PreferenceMeetingViewController::kWidth, PreferenceMeetingViewController::kHeight),
        NSWindowStyleMaskTitled);
    window->setContentView(pane->view());
    window->makeKeyAndOrderFront();
  }
  void SwitchOn(bool on) {
    // Clicks just when the state differs, so the button's action runs as it would for a user. The
    // assertion below leaves this helper but not the calling test, as GoogleTest's fatal checks do
    // in any void function.
    if ((pane->setLoginServerBtn->state() == NSControlStateValueOn) != on) pane->setLoginServerBtn->performClick();
    ASSERT_EQ(pane->setLoginServerBtn->state() == NSControlStateValueOn, on);
  }
  void Type(NSTextField& field, const std::string& chars) {
    window->makeFirstResponder(std::static_pointer_cast<NSResponder>(field.shared_from_this()));
    // Sends one key event per byte, so the text must be ASCII; a UTF-8 character of several bytes
    // would be torn apart. The events pass through the application, so the field handles them as
    // typed keys.
    for (char c : chars) {
      const std::string key(1, c);
      NSApplication::shared()->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, 0, key, key, window));
    }
  }
  void Ok(const std::string& address, const std::string& port) {
    // Sets the texts directly rather than by keys, so a test can put any value before OK's checks,
    // such as the port "12a".
    pane->addressPopBtn->setStringValue(address);
    pane->portField->setStringValue(port);
    pane->okBtn()->performClick();
  }
  // With no alert open this gives a marker text, so a failed comparison prints something readable
  // instead of following a null pointer.
  std::string AlertText() { return pane->alert() ? pane->alert()->informativeText() : "<no alert>"; }
  std::vector<std::string> AlertButtons() {
    std::vector<std::string> titles;
    if (pane->alert())
      for (const auto& button : pane->alert()->buttons()) titles.push_back(button->title());
    return titles;
  }
  void Press(const std::string& title) {
    ASSERT_TRUE(pane->alert());
    // Returns together with the click, because the click may end the alert whose buttons are being
    // walked. FAIL is reached when no title matched.
    for (const auto& button : pane->alert()->buttons())
      if (button->title() == title) return button->performClick();
    FAIL() << "no button " << title;
  }
  void Dismiss() {
    if (pane->alert()) Press(Text("Common_String_Ok"));
  }
  // The entrance answer, before the request's own answer can come back.
  void AnswerEntrance(const char* platform, const char* version, const char* centres = "https://centre.example") {
    // Calls the service's reply handler directly on the test's thread, so the result can be
    // checked on the next line. Passing null for the centres gives an answer that names none.
    Service().OnEntranceConfigRep(NSMutableString::make(platform), NSMutableString::make(version),
                                  centres ? NSMutableString::make(centres) : nullptr);
  }
  std::vector<std::string> ServerList() {
    std::vector<std::string> list;
    // Lists the servers as address:port in stored order, the most recent last. An element that
    // can't be unarchived is left out, so it shows up as a shorter list.
    for (const auto& element : PrivateServerLoginInfos::sharedInstance().serverInfos()->items())
      if (auto server = PrivateServerLoginInfos::unarchiveServer(element))
        list.push_back(server->address->utf8() + ":" + server->port->utf8());
    return list;
  }

  std::vector<std::string> calls;
  testsupport::FakeHomeWindow home{&calls};
  std::shared_ptr<KQWndLoginCtrl> login;
  std::shared_ptr<PreferenceMeetingViewController> pane;
  std::shared_ptr<NSWindow> window;
};

TEST_F(MeetingPane, TheServerControlsWorkOnlyAtTheLoginStepTheMeetingBoxesAlways) {
  struct Case {
    int step;
    bool posted;  // the step changes while the pane is open; else it is the step at load
    bool boxOn;
  };
  // Four steps, two ways of reaching them and two box states give 16 cases.
  std::vector<Case> cases;
  for (int step = 1; step <= 4; ++step)
    for (bool posted : {false, true})
      for (bool on : {false, true}) cases.push_back({step, posted, on});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << (c.posted ? " posted" : " at load") << " box "
                                    << (c.boxOn ? "on" : "off"));
    Service().setLoginType(c.boxOn ? 1 : 0);
    // The posted cases open at the home step, where the server controls are disabled, so the
    // notification for the login step has to enable them and can't pass on the state from load.
    home.step = c.posted ? IHomeWindow::kStepHome : c.step;
    Open();
    if (c.posted) {
      // The window's step changes along with the posted number, so both sources agree whichever
      // one the pane reads.
      home.step = c.step;
      NSNotificationCenter::defaultCenter().postNotification(kNotificationAppStepTypeChange,
                                                             NSNumber::numberWithInteger(c.step));
    }
    // The step governs the box and OK, while the fields need the box on as well: at the login step
    // with the box off, the box and OK are enabled but neither field can be edited.
    const bool atLogin = c.step == IHomeWindow::kStepLogin;
    EXPECT_EQ(pane->setLoginServerBtn->state() == NSControlStateValueOn, c.boxOn);
    EXPECT_EQ(pane->setLoginServerBtn->isEnabled(), atLogin);
    EXPECT_EQ(pane->addressPopBtn->isEditable(), atLogin && c.boxOn);
    EXPECT_EQ(pane->portField->isEditable(), atLogin && c.boxOn);
    EXPECT_EQ(pane->okBtn()->bl_enable(), atLogin);
    EXPECT_TRUE(pane->openMicrophoneBtn->isEnabled());
    EXPECT_TRUE(pane->openCameraBtn->isEnabled());
  }
  // A public service at an address of the user's choice counts as a custom server.
  Service().setLoginType(2);
  home.step = IHomeWindow::kStepLogin;
  Open();
  EXPECT_EQ(pane->setLoginServerBtn->state(), NSControlStateValueOn);
  EXPECT_TRUE(pane->addressPopBtn->isEditable());
  // Switching the box follows at once.
  pane->setLoginServerBtn->performClick();
  EXPECT_FALSE(pane->addressPopBtn->isEditable());
  EXPECT_FALSE(pane->portField->isEditable());
}

TEST_F(MeetingPane, TypingIsCutAt128AddressCharactersAnd5PortDigits) {
  Service().setLoginType(1);
  Open();
  // Focusing a field selects its text: each run of keys starts from an empty field.
  Type(*pane->addressPopBtn, std::string(127, 'a') + "bc");
  // 127 letters and "bc" make 129 characters: the b is the 128th and stays, the c is dropped.
  EXPECT_EQ(pane->addressPopBtn->stringValue(), std::string(127, 'a') + "b");
  Type(*pane->portField, "123456");
  EXPECT_EQ(pane->portField->stringValue(), "12345");
  // The field is full at this point. The new text still goes in, so the limit must count what
  // remains once the selection is replaced, not the old text plus the new key.
  Type(*pane->addressPopBtn, "meet.example");
  EXPECT_EQ(pane->addressPopBtn->stringValue(), "meet.example");
}

TEST_F(MeetingPane, TheListHoldsFiveRecentServersAndAPickFillsInItsPort) {
  auto& servers = PrivateServerLoginInfos::sharedInstance();
  // Ports run from 1001 to 1006. The sixth save pushes out the oldest entry, s1.example.
  for (int i = 1; i <= 6; ++i) servers.savePrivateServerWithAddress("s" + std::to_string(i) + ".example", std::to_string(1000 + i));
  EXPECT_EQ(ServerList(), (std::vector<std::string>{"s2.example:1002", "s3.example:1003", "s4.example:1004",
                                                    "s5.example:1005", "s6.example:1006"}));
  // OK with a listed address moves it to the end with its new port.
  SwitchOn(true);
  // The address is already listed, so its entry is replaced rather than added: the count stays at
  // five and no other server drops out.
  Ok("s3.example", "4443");
  EXPECT_FALSE(pane->alert()) << AlertText();
  AnswerEntrance("private", "5.0");
  EXPECT_EQ(ServerList(), (std::vector<std::string>{"s2.example:1002", "s4.example:1004", "s5.example:1005",
                                                    "s6.example:1006", "s3.example:4443"}));
  // A new pane starts on the most recent server; moving through the open list fills in
  // the highlighted row's port.
  Open();
  auto& box = *pane->addressPopBtn;
  EXPECT_EQ(box.stringValue(), "s3.example");
  EXPECT_EQ(pane->portField->stringValue(), "4443");
  // Asserted rather than expected, since the index calls below need five rows.
  ASSERT_EQ(box.numberOfItems(), 5);
  EXPECT_EQ(box.itemObjectValueAtIndex(0), "s2.example");
  // The order is now s2, s4, s5, s6, s3, which puts s5.example at index 2.
  EXPECT_EQ(box.indexOfItemWithObjectValue("s5.example"), 2u);
  EXPECT_EQ(box.indexOfItemWithObjectValue("nowhere.example"), NSNotFound);
  box.popUp();
  // Highlighting alone fills in the port, before a row is picked: index 1 is s4.example with 1004,
  // index 3 is s6.example with 1006.
  box.highlightItemAtIndex(1);
  EXPECT_EQ(pane->portField->stringValue(), "1004");
  box.highlightItemAtIndex(3);
  EXPECT_EQ(pane->portField->stringValue(), "1006");
  box.selectItemAtIndex(0);
  EXPECT_EQ(box.stringValue(), "s2.example");
  EXPECT_EQ(pane->portField->stringValue(), "1002");
}

// Accepted ports run from 1 to 65535, and both ends are in the table next to the first values
// outside, 0 and 65536. The refused rows must stay ahead of the accepted ones: the server list is
// not cleared between rows, and a refused row expects it to be empty.
TEST_F(MeetingPane, OkRefusesABadAddressOrPortBeforeItStoresAnything) {
  struct Case {
    const char* address;
    const char* port;
    const char* key;  // "" passes
  } cases[] = {
      {"", "5000", "loginWnd_errorMsg_InputSrvAddres"},
      {"meet.example", "", "loginWnd_errorMsg_InputSrvPort"},
      {"meet example", "5000", "loginWnd_errorMsg_SrvAddresNotFormat"},
      {"meet/example", "5000", "loginWnd_errorMsg_SrvAddresNotFormat"},
      {"meet.example", "12a", "loginWnd_errorMsg_SrvPortNotFormat"},
      {"meet.example", "0", "loginWnd_errorMsg_SrvPortNotFormat"},
      {"meet.example", "65536", "loginWnd_errorMsg_SrvPortNotFormat"},
      {"meet.example", "70000", "loginWnd_errorMsg_SrvPortNotFormat"},
      {"meet.example", "65535", ""},
      {"meet-1_a.example", "1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + ":" + c.port);
    // Back to the public service, so that a stored 1 afterwards can have come from this round's OK
    // alone.
    Service().setLoginType(0);
    Open();
    SwitchOn(true);
    bool announced = false;
    // Registered after the pane is open and the box is on, so what it hears comes from OK. It
    // captures a local of this round by reference and is therefore removed before the round ends.
    auto observer = NSNotificationCenter::defaultCenter().addObserverForName(
        kNotificationLoginTypeChange, nullptr, nullptr, [&](const NSNotification&) { announced = true; });
    Ok(c.address, c.port);
    NSNotificationCenter::defaultCenter().removeObserver(observer.get());
    if (*c.key) {
      EXPECT_EQ(AlertText(), Text(c.key));
      EXPECT_EQ(AlertButtons(), std::vector<std::string>{Text("Common_String_Ok")});
      ASSERT_TRUE(pane->alert());
      // The alert is attached to the pane's own window as a sheet.
      EXPECT_EQ(pane->alert()->sheetParent(), window);
      EXPECT_EQ(StoredLoginType(), 0) << "a refused server leaves the login type as it was";
      EXPECT_FALSE(announced);
      EXPECT_TRUE(ServerList().empty());
      Dismiss();
    } else {
      EXPECT_FALSE(pane->alert()) << AlertText();
      // The type and the server are stored by OK itself, before the entrance has answered.
      EXPECT_EQ(StoredLoginType(), 1);
      EXPECT_TRUE(announced);
      EXPECT_EQ(ServerList().back(), std::string(c.address) + ":" + c.port);
      // Stands in for the entrance's reply to the request OK made; version 5.0 is high enough for
      // no prompt to appear.
      AnswerEntrance("private", "5.0");
      EXPECT_FALSE(pane->alert()) << AlertText();
    }
  }
}

// A private server below 4.9 brings the download prompt. Versions are compared part by part as
// numbers: 4.10 passes because 10 is above 9, although as a decimal it would be smaller. A lone 4
// counts as below 4.9, 4.9.0 as equal to it, and spaces around the number are ignored. A public
// server is not held to this limit.
TEST_F(MeetingPane, EntranceAnswersAndServerVersions) {
  struct Case {
    const char* what;
    std::function<void()> answer;
    const char* key;  // "" when nothing shows
  } cases[] = {
      {"no centre named", [this] { AnswerEntrance("private", "5.0", nullptr); }, "ServiceVersionTooLow"},
      {"the request failed", [] { Service().OnEntranceConfigFailed(3); }, "File_Error_2"},
      {"private 4.8.9", [this] { AnswerEntrance("private", "4.8.9"); }, "DownloadInstallSpecificVersion"},
      {"private 4", [this] { AnswerEntrance("private", "4"); }, "DownloadInstallSpecificVersion"},
      {"private 4.9", [this] { AnswerEntrance("private", "4.9"); }, ""},
      {"private 4.9.0", [this] { AnswerEntrance("private", "4.9.0"); }, ""},
      {"private 4.10", [this] { AnswerEntrance("private", "4.10"); }, ""},
      {"private \" 4.9 \"", [this] { AnswerEntrance("private", " 4.9 "); }, ""},
      {"public 4.8.9", [this] { AnswerEntrance("public", "4.8.9"); }, ""},
      {"public 1.0", [this] { AnswerEntrance("public", "1.0"); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    SwitchOn(true);
    Ok("meet.example", "5000");
    // OK must be quiet by itself, so that an alert found after the answer belongs to the answer.
    ASSERT_FALSE(pane->alert()) << AlertText();
    c.answer();
    if (!*c.key) {
      EXPECT_FALSE(pane->alert()) << AlertText();
      continue;
    }
    EXPECT_EQ(AlertText(), Text(c.key));
    if (std::string(c.key) == "DownloadInstallSpecificVersion") {
      // The order counts as well: Download comes first, Cancel second.
      EXPECT_EQ(AlertButtons(), (std::vector<std::string>{Text("Download"), Text("Common_String_Cancel")}));
      Press(Text("Common_String_Cancel"));
      // Work that Cancel might have queued runs first, so a second alert would be open by the time
      // of the check.
      NSRunLoop::runUntilIdle();
      EXPECT_FALSE(pane->alert()) << "cancel does nothing more";
    } else {
      EXPECT_EQ(AlertButtons(), std::vector<std::string>{Text("Common_String_Ok")});
      Dismiss();
    }
  }
}

// With the box off, OK stores the public service and leaves the recent servers alone: the text in
// the address field is neither checked nor added to the list.
TEST_F(MeetingPane, TheBoxOffAndOkSwitchToThePublicServiceKeepTheListAndAskTheEntrance) {
  PrivateServerLoginInfos::sharedInstance().savePrivateServerWithAddress("kept.example", "7000");
  Service().setLoginType(1);
  Open();
  SwitchOn(false);
  // The fields need not pass the checks with the box off.
  Ok("not a server", "");
  EXPECT_FALSE(pane->alert()) << AlertText();
  EXPECT_EQ(StoredLoginType(), 0);
  EXPECT_FALSE(Service().loginInfo->isCustomService());
  EXPECT_EQ(ServerList(), std::vector<std::string>{"kept.example:7000"});
  // The entrance request waits for its answer: answering it reaches the pane.
  AnswerEntrance("private", "5.0", nullptr);
  EXPECT_EQ(AlertText(), Text("ServiceVersionTooLow"));
}

TEST_F(MeetingPane, TheJoinBoxesWriteTheDefaultsFileAtOnce) {
  const std::string file = NSUserDefaults::standardUserDefaults().path();
  auto stored = [&](const char* key) {
    // A separate process reads the JSON file, so a value held in memory but not yet written fails
    // the check. Python prints True or False for a JSON boolean, None for a missing key, and ends
    // the line with a newline.
    return testsupport::ShellOutput("python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get(sys.argv[2]))' '" +
                                    file + "' " + key);
  };
  // Both values are written before Open, so the boxes load as off and the first click on either
  // turns it on.
  KQDataManager::shared().setIsOpenMicrophone(false);
  KQDataManager::shared().setIsOpenCamera(false);
  Open();
  EXPECT_EQ(pane->openMicrophoneBtn->state(), NSControlStateValueOff);
  pane->openMicrophoneBtn->performClick();
  EXPECT_EQ(stored(KQDataManager::kOpenMicrophoneKey), "True\n");
  // The click on the microphone box left the camera's value alone.
  EXPECT_EQ(stored(KQDataManager::kOpenCameraKey), "False\n");
  pane->openCameraBtn->performClick();
  EXPECT_EQ(stored(KQDataManager::kOpenCameraKey), "True\n");
  pane->openMicrophoneBtn->performClick();
  EXPECT_EQ(stored(KQDataManager::kOpenMicrophoneKey), "False\n");
  // Outside the login step too.
  home.step = IHomeWindow::kStepInMeeting;
  Open();
  // The new pane shows the camera on, as the earlier click stored it, so the next click turns it
  // off.
  EXPECT_EQ(pane->openCameraBtn->state(), NSControlStateValueOn);
  pane->openCameraBtn->performClick();
  EXPECT_EQ(stored(KQDataManager::kOpenCameraKey), "False\n");
}

// The download prompt's first button.

class MeetingPaneBrowser : public MeetingPane {
 protected:
  void SetUp() override {
    MeetingPane::SetUp();
    // A fresh stub per test, so the record of calls starts out empty.
    m_opener = std::make_unique<testsupport::XdgOpenStub>();
  }
  void TearDown() override {
    m_opener.reset();
    MeetingPane::TearDown();
  }
  std::string Calls() { return m_opener->Calls(); }
  std::unique_ptr<testsupport::XdgOpenStub> m_opener;
};

TEST_F(MeetingPaneBrowser, OnlyAnAbsoluteHttpsDownloadAddressReachesXdgOpenAsOneArgument) {
  struct Case {
    std::string url;
    bool opens;
  } cases[] = {
      {"https://download.example/client?v=4.8", true},
      {"http://download.example/client", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://download.example/x; rm -rf ~", false},
      {"https:///no-host", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Open();
    SwitchOn(true);
    Ok("old.example", "5000");
    // 4.8 is below the 4.9 that private servers need, which opens the prompt with the Download
    // button.
    AnswerEntrance("private", "4.8");
    ASSERT_EQ(AlertText(), Text("DownloadInstallSpecificVersion"));
    // The walk finds no centre, so the address stays as the test sets it.
    Service().configAddresses.clear();
    Service().configUrl = c.url;
    Press(Text("Download"));
    if (c.opens) {
      ASSERT_TRUE(PollUntil([&] { return Calls().find("arg=") != std::string::npos; }));
      // The count of one shows that the address arrived whole, query included, and with no other
      // argument beside it.
      EXPECT_EQ(Calls(), "argc=1\narg=" + c.url + "\n");
      EXPECT_FALSE(pane->alert()) << AlertText();
      // Emptied after the one address that opens, so the check at the end covers the refused ones.
      m_opener->Clear();
    } else {
      // The refusal is polled for because it may come after the click has returned, once the
      // lookup of the address has ended.
      ASSERT_TRUE(PollUntil([&] { return pane->alert() != nullptr; }));
      EXPECT_EQ(AlertText(), Text("FailedObtainDownload"));
      Dismiss();
    }
  }
  // Whatever xdg-open would still start has had its time.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Calls(), "");
}

TEST_F(MeetingPaneBrowser, WithNoBrowserToStartDownloadSaysItFailed) {
  // A PATH without xdg-open: the address passes but nothing can open it.
  testsupport::TempDir empty;
  // Replaces PATH instead of extending it, so neither the stub nor an xdg-open of the system can
  // be found. Other tools can't be started by name in this test either.
  setenv("PATH", empty.path().c_str(), 1);
  SwitchOn(true);
  Ok("old.example", "5000");
  AnswerEntrance("private", "4.8");
  ASSERT_EQ(AlertText(), Text("DownloadInstallSpecificVersion"));
  Service().configAddresses.clear();
  Service().configUrl = "https://download.example/client";
  Press(Text("Download"));
  // The wait has to end in an alert: a failed start must be reported to the user, not just logged
  // or dropped.
  ASSERT_TRUE(PollUntil([&] { return pane->alert() != nullptr; })) << "a silent Download";
  EXPECT_EQ(AlertText(), Text("FailedObtainDownload"));
  EXPECT_EQ(Calls(), "");
}

// On the login fleet: the real core's entrance request to confserver.
TEST_F(MeetingPane, OkAtTheLoginStepAsksTheEntranceAndTakesItsCentresAndVersion) {
  SwitchOn(true);
  // Names the fleet's own server, so the request is answered over the network rather than by
  // AnswerEntrance.
  Ok("127.0.0.1", std::to_string(FrontClientFleet::fleet->RoomServerPort()));
  EXPECT_FALSE(pane->alert()) << AlertText();
  // The answer names the fleet's centre; its version passes, so nothing shows.
  ASSERT_TRUE(PollUntil([] { return Service().isSuccessEntranceConfigRep; }));
  // Asserted first, because front() on an empty list is undefined.
  ASSERT_FALSE(Service().configAddresses.empty());
  EXPECT_EQ(Service().configAddresses.front(), FrontClientFleet::fleet->CentreUrl());
  // An alert raised by the reply may still be queued; draining the loop makes its absence
  // meaningful.
  NSRunLoop::runUntilIdle();
  EXPECT_FALSE(pane->alert()) << AlertText();
  EXPECT_EQ(Service().loginInfo->address->utf8(), "127.0.0.1");
}

// The general pane on the real configuration.

class GeneralPane : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FrontClientFleet::client && FrontClientFleet::client->ok());
    adaptor = ConfDataContainerAdaptor::getInstance();
    // This fixture doesn't create the configuration. It comes from the client environment and must
    // already be there for SetStored.
    ASSERT_TRUE(adaptor->config);
    // Launch in English, with no language stored.
    SetStored(0);
    // The code is set first and the texts are told afterwards, so that they load the new language;
    // TearDown keeps the same order.
    adaptor->setStr_appLanCodeString("en");
    KQCommonString::instance().languageChanged();
    // The shell's observer first, as the application delegate registers it at launch:
    // its own handler, which switches the strings before any window reads them.
    shell = std::make_shared<AppDelegate>();
    // Observers run in the order they were added. This one goes in before the pane exists, so the
    // texts have switched by the time the pane's labels are read again.
    shellObserver = NSNotificationCenter::defaultCenter().addObserverForName(
        kAppLanguageChanged, nullptr, nullptr, [this](const NSNotification&) {
          // Recorded before the handler runs, so the entry holds the text of the old language and
          // shows that nothing had switched the strings earlier.
          heard.push_back("shell:" + Text("LanguageSettings"));
          shell->onLanguageChanged();
        });
    pane = PreferenceGeneralViewController::init();
    window = NSWindow::make(NSMakeRect(0, 0, PreferenceGeneralViewController::kWidth,
                                       PreferenceGeneralViewController::kHeight),
                            NSWindowStyleMaskTitled);
    window->setContentView(pane->view());
    window->makeKeyAndOrderFront();
  }
  void TearDown() override {
    // The observer's block captures this fixture, so it is removed before the fixture goes.
    NSNotificationCenter::defaultCenter().removeObserver(shellObserver.get());
    if (window) window->close();
    pane.reset();
    // The configuration is shared by the whole run, so a language left in it would reach the tests
    // that follow.
    SetStored(0);
    adaptor->setStr_appLanCodeString("en");
    KQCommonString::instance().languageChanged();
  }
  void SetStored(uint16_t id) {
    SysParamObj system;
    // The parameters are written back as one block, so they are read first and just the language
    // is changed.
    adaptor->config->ReadSysParam(&system);
    system.wLanguage = id;
    adaptor->config->WriteSysParam(&system);
  }
  std::string StoredInFile() {
    std::string file;
    adaptor->container()->GetConfConfig()->GetConfigDataFilePath(&file);
    // Read from the file on disk by xmllint. The XPath string() of several matches is the first
    // one's text, and it is empty when there is no Language element.
    return testsupport::XmlLintXPath(file, "string(//Language)");
  }
  // Gives the tags of all radios that are on, so comparing with a list of one value also catches
  // two radios on, or none.
  std::vector<long> RadiosOn() {
    std::vector<long> on;
    for (const auto& radio : pane->buttons())
      if (radio->state() == NSControlStateValueOn) on.push_back(radio->tag());
    return on;
  }
  std::shared_ptr<NSButton> Radio(long id) {
    // Found by tag, which holds the language id and stays the same whatever the title is. The
    // tests click the result without a null check, so the id must belong to a radio.
    for (const auto& radio : pane->buttons())
      if (radio->tag() == id) return radio;
    return nullptr;
  }
  int Posts(const std::function<void()>& act) {
    int posts = 0;
    // Counts notifications delivered while act runs. The block refers to the local counter, so it
    // is removed before the function returns.
    auto counter = NSNotificationCenter::defaultCenter().addObserverForName(
        kAppLanguageChanged, nullptr, nullptr, [&](const NSNotification&) { ++posts; });
    act();
    NSNotificationCenter::defaultCenter().removeObserver(counter.get());
    return posts;
  }

  ConfDataContainerAdaptor* adaptor = nullptr;
  std::shared_ptr<AppDelegate> shell;
  Id shellObserver;
  std::vector<std::string> heard;
  std::shared_ptr<PreferenceGeneralViewController> pane;
  std::shared_ptr<NSWindow> window;
};

TEST_F(GeneralPane, ThreeRadiosShowTheCurrentLanguage) {
  ASSERT_EQ(pane->buttons().size(), 3u);
  std::vector<std::string> titles;
  for (const auto& radio : pane->buttons()) titles.push_back(radio->title());
  EXPECT_EQ(titles, (std::vector<std::string>{"简体中文", "繁體中文", "English"}));
  // 1252 is the id behind English. The set-up stored 0 and put the current language at "en", so
  // the radio follows the current language and not the stored id.
  EXPECT_EQ(RadiosOn(), std::vector<long>{1252});
  EXPECT_EQ(pane->languageLabel->stringValue(), "Language");
}

TEST_F(GeneralPane, ChoosingSimplifiedChineseStoresItSwitchesEveryWindowAndSurvivesARestart) {
  // Another open window: the meeting pane, whose labels and boxes follow the language.
  auto meeting = PreferenceMeetingViewController::init();
  meeting->setFrontService(ServicePtr());
  auto other = NSWindow::make(NSMakeRect(0, 0, 520, 360), NSWindowStyleMaskTitled);
  other->setContentView(meeting->view());
  // One click has to post exactly once; a second post would make every open window read its texts
  // twice.
  const int posts = Posts([&] { Radio(926)->performClick(); });
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(StoredInFile(), "926");
  EXPECT_EQ(adaptor->str_appLanCodeString(), "zh-Hans");
  EXPECT_EQ(RadiosOn(), std::vector<long>{926});
  // The shell's observer ran first, before the strings had switched.
  ASSERT_FALSE(heard.empty());
  // The front entry belongs to the first click and still reads in English, though the labels
  // checked below are already Chinese.
  EXPECT_EQ(heard.front(), "shell:Language");
  EXPECT_EQ(pane->languageLabel->stringValue(), "语言设置");
  EXPECT_EQ(meeting->serverLabel->stringValue(), "登录服务器");
  EXPECT_EQ(meeting->setLoginServerBtn->title(), "使用自定义服务器");
  EXPECT_EQ(meeting->openMicrophoneBtn->title(), "开启麦克风");
  // Traditional Chinese has its own table.
  Radio(950)->performClick();
  EXPECT_EQ(StoredInFile(), "950");
  EXPECT_EQ(pane->languageLabel->stringValue(), "語言設置");
  // Back to Simplified Chinese, so the restart below has 926 to read from the file.
  Radio(926)->performClick();
  other->close();

  // A restart: the launch's language step reads what was stored.
  adaptor->setStr_appLanCodeString("en");
  // Memory is English again while the file still holds 926, so the Chinese found below can have
  // come from initLanguage alone.
  KQCommonString::instance().languageChanged();
  auto app = std::make_shared<AppDelegate>();
  ASSERT_TRUE(app->initLanguage());
  EXPECT_EQ(adaptor->str_appLanCodeString(), "zh-Hans");
  EXPECT_EQ(Text("LanguageSettings"), "语言设置");
}

TEST_F(GeneralPane, TheLanguagesStoredBeforeStillApplyAtLaunch) {
  // The ids 1 and 2 lead to the same languages as 1252 and 926, which the radios store, so a
  // configuration holding either kind works at launch.
  for (const auto& [id, code] : std::vector<std::pair<uint16_t, std::string>>{{1, "en"}, {2, "zh-Hans"}, {950, "zh-Hant"}}) {
    SCOPED_TRACE(id);
    SetStored(id);
    // Clears what set-up or the round before left, since the "en" from set-up would let the first
    // row pass even if the launch step did nothing.
    adaptor->setStr_appLanCodeString("");
    auto app = std::make_shared<AppDelegate>();
    ASSERT_TRUE(app->initLanguage());
    EXPECT_EQ(adaptor->str_appLanCodeString(), code);
  }
}

TEST_F(GeneralPane, TheCurrentLanguageOrOneTheTableLacksChangesNothing) {
  // Set-up stored 0. Storing the current language's own id gives the unknown-language case below a
  // value that must still be there afterwards.
  SetStored(1252);
  // The current language: nothing written, nothing posted.
  EXPECT_EQ(Posts([&] { Radio(1252)->performClick(); }), 0);
  EXPECT_EQ(StoredInFile(), "1252");
  EXPECT_EQ(RadiosOn(), std::vector<long>{1252});
  // A language the table lacks: the radios stay on the current language.
  Radio(950)->setTag(951);
  EXPECT_EQ(Posts([&] { Radio(951)->performClick(); }), 0);
  EXPECT_EQ(StoredInFile(), "1252");
  EXPECT_EQ(adaptor->str_appLanCodeString(), "en");
  // The click was on another radio, so the pane has to put the selection back on English after the
  // refusal.
  EXPECT_EQ(RadiosOn(), std::vector<long>{1252});
  EXPECT_EQ(pane->languageLabel->stringValue(), "Language");
}

}  // namespace
