// The account pane, headless, driving its fields: the remembered accounts, what typing
// a name does to the password, the drop-down's deletes, the length limits, the tabs
// and which login button Return presses.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/secrets/SecretStore.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "tests/join/ClientEdition.h"
#include "tests/support/FakeAppWindows.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/front/PrivateServerLoginInfos.h"
#include "ui/app/join/JoinPaneForm.h"
#include "ui/app/join/KQAccountLoginViewController.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"

namespace {

using jointest::ClientEdition;
using Pane = KQAccountLoginViewController;

// Typing into a field as the keyboard does, one character after the other.
void TypeInto(NSWindow& window, KQXTextField& field, const std::string& text) {
  window.makeFirstResponder(InputOf(field));
  for (char c : text) {
    const std::string key(1, c);
    window.sendEvent(
        *NSEvent::keyEvent(NSEventType::kKeyDown, 0, key, key, std::static_pointer_cast<NSWindow>(window.shared_from_this())));
  }
  window.makeFirstResponder(nullptr);
}

void PressReturn(NSWindow& window) {
  window.sendEvent(
      *NSEvent::keyEvent(NSEventType::kKeyDown, 0, "\r", "\r", std::static_pointer_cast<NSWindow>(window.shared_from_this())));
}

class AccountPane : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    PrivateServerLoginInfos::resetSharedInstance();
    platform::SecretStore::SetInstanceForTest(&secrets);
    NSUserDefaults::standardUserDefaults().setInteger(0, MeetingFrontService::kLoginTypeKey);  // public
    MeetingFrontService::instance()->setServerSupportType(3);
  }
  void TearDown() override {
    KQWndLoginCtrl::resetInstance();
    platform::SecretStore::SetInstanceForTest(nullptr);
    PrivateServerLoginInfos::resetSharedInstance();
    NSUserDefaults::resetStandardUserDefaults();
  }
  std::shared_ptr<Pane> Open() {
    auto pane = Pane::make();
    window = KQWndLoginCtrl::instance()->window();
    KQWndLoginCtrl::instance()->rightPane()->addSubview(pane->view());
    window->makeKeyAndOrderFront();
    pane->viewWillAppear();
    return pane;
  }
  static void Remember(const std::string& name, const std::string& password) {
    PrivateServerLoginInfos::sharedInstance().saveAccountInfoWithName(name, password);
  }

  testsupport::TempHome home;
  platform::SecretStore secrets{nullptr, home.path() + "/secrets"};
  std::vector<std::string> calls;
  testsupport::FakeAppWindows windows{&calls};
  std::shared_ptr<NSWindow> window;
};

TEST_F(AccountPane, RememberedAccountsShowNewestFirstWithTheirPasswords) {
  Remember("a", "pass-a");
  Remember("b", "pass-b");
  Remember("c", "pass-c");
  auto pane = Open();
  EXPECT_EQ(pane->accountDataSource(), (std::vector<std::string>{"c", "b", "a"}));
  ASSERT_TRUE(pane->accountTextField->recordList());
  ASSERT_EQ(pane->accountTextField->recordList()->size(), 3u);
  EXPECT_EQ((*pane->accountTextField->recordList())[0]->joinValue->utf8(), "c");
  EXPECT_EQ(pane->accountTextField->value(), "c");
  EXPECT_EQ(pane->passwordTextField->value(), "pass-c");
  EXPECT_TRUE(pane->accountLoginBtn->isEnabled());
}

TEST_F(AccountPane, ANameFillsItsStoredPasswordAndAnyOtherNameClearsIt) {
  Remember("alice", "alice-pass");
  Remember("carol", "");
  auto pane = Open();
  // Choosing carol from the list: no stored password, so the field and the box clear.
  pane->passwordTextField->setValue("typed");
  pane->savePasswordBtn->setState(NSControlStateValueOn);
  pane->accountTextField->callBack("carol");
  EXPECT_EQ(pane->passwordTextField->value(), "");
  EXPECT_EQ(pane->savePasswordBtn->state(), NSControlStateValueOff);
  EXPECT_FALSE(pane->accountLoginBtn->isEnabled());

  // Typing: every keystroke of a name that is not remembered clears the password; the
  // full remembered name fills it and turns the box on.
  pane->accountTextField->setValue("");
  window->makeFirstResponder(InputOf(*pane->accountTextField));
  const std::string name = "alice";
  for (size_t i = 0; i < name.size(); ++i) {
    pane->passwordTextField->setValue("stale");
    const std::string key(1, name[i]);
    window->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, 0, key, key, window));
    const bool full = i + 1 == name.size();
    EXPECT_EQ(pane->passwordTextField->value(), full ? "alice-pass" : "") << "after " << name.substr(0, i + 1);
    EXPECT_EQ(pane->savePasswordBtn->state(), full ? NSControlStateValueOn : NSControlStateValueOff);
  }
  EXPECT_TRUE(pane->accountLoginBtn->isEnabled());
}

TEST_F(AccountPane, DeletesReachTheStoreAndALaterPaneStartsEmpty) {
  Remember("a", "pass-a");
  Remember("b", "pass-b");
  Remember("c", "pass-c");
  {
    auto pane = Open();
    auto record = (*pane->accountTextField->recordList())[1];  // "b"
    pane->accountTextField->deleteRecordHandler(record);
    EXPECT_FALSE(PrivateServerLoginInfos::sharedInstance().isContainerObjWithKey("b"));
    EXPECT_TRUE(PrivateServerLoginInfos::sharedInstance().isContainerObjWithKey("a"));
    pane->accountTextField->deleteAllRecordHandler();
    EXPECT_EQ(PrivateServerLoginInfos::sharedInstance().accountInfos()->count(), 0u);
    pane->viewWillDisappear();
  }
  NSUserDefaults::standardUserDefaults().synchronize();
  NSUserDefaults::resetStandardUserDefaults();
  PrivateServerLoginInfos::resetSharedInstance();
  auto pane = Open();
  EXPECT_EQ(pane->accountTextField->value(), "");
  EXPECT_EQ(pane->passwordTextField->value(), "");
  EXPECT_TRUE(pane->accountTextField->recordList()->empty());
}

TEST_F(AccountPane, TheUserNameStopsAt32CharactersTheCodeAt6Digits) {
  auto pane = Open();
  struct Case {
    std::shared_ptr<KQXTextField> field;
    std::string typed, kept;
  } cases[] = {
      {pane->accountTextField, std::string(33, 'n'), std::string(32, 'n')},
      {pane->codeTextField, "1234567", "123456"},
      {pane->passwordTextField, std::string(60, 'p'), std::string(60, 'p')},  // no limit
  };
  pane->phoneBtnAction(nullptr);
  for (auto& c : cases) {
    if (c.field == pane->accountTextField || c.field == pane->passwordTextField) pane->accountBtnAction(nullptr);
    else pane->phoneBtnAction(nullptr);
    c.field->setValue("");
    TypeInto(*window, *c.field, c.typed);
    EXPECT_EQ(c.field->value(), c.kept);
  }
}

TEST_F(AccountPane, ThePhoneTabFollowsSupportAndLoginType) {
  {
    MeetingFrontService::instance()->setServerSupportType(1);
    auto pane = Open();
    EXPECT_FALSE(pane->phoneBtn->isEnabled());
    EXPECT_TRUE(pane->phoneBtn->isHidden());
    KQWndLoginCtrl::resetInstance();
  }
  MeetingFrontService::instance()->setServerSupportType(3);
  auto pane = Open();
  EXPECT_TRUE(pane->phoneBtn->isEnabled());
  EXPECT_FALSE(pane->phoneBtn->isHidden());
  EXPECT_EQ(pane->tabView->tabViewType(), NSTabViewType::kNoTabsNoBorder);
  EXPECT_EQ(pane->tabView->tabViewBorderType(), NSTabViewBorderType::kNone);
  pane->phoneBtn->performClick();
  EXPECT_EQ(pane->tabView->selectedTabViewItem()->identifier, "phone");
  EXPECT_TRUE(pane->phoneBtn->isSelected());
  EXPECT_FALSE(pane->accountBtn->isSelected());
  // A private login type while the phone tab shows.
  MeetingFrontService::instance()->setLoginType(1);
  EXPECT_FALSE(pane->phoneBtn->isEnabled());
  EXPECT_FALSE(pane->phoneBtn->isHidden()) << "its visibility is left as it was";
  EXPECT_EQ(pane->tabView->selectedTabViewItem()->identifier, "account");
  EXPECT_TRUE(pane->accountBtn->isSelected());
  MeetingFrontService::instance()->setLoginType(0);
}

TEST_F(AccountPane, EditionTwoHidesThePhoneTabWhateverTheLoginType) {
  for (const int edition : {1, 2}) {
    SCOPED_TRACE("edition " + std::to_string(edition));
    ClientEdition set(edition);
    ASSERT_TRUE(set.loaded());
    auto pane = Open();
    const bool shown = edition != 2;
    EXPECT_EQ(pane->phoneBtn->isEnabled(), shown);
    EXPECT_EQ(pane->phoneBtn->isHidden(), !shown);
    // A change of login type, back to public too, leaves edition two's phone tab off.
    MeetingFrontService::instance()->setLoginType(1);
    MeetingFrontService::instance()->setLoginType(0);
    EXPECT_EQ(pane->phoneBtn->isEnabled(), shown);
    EXPECT_EQ(pane->tabView->selectedTabViewItem()->identifier, "account");
    KQWndLoginCtrl::resetInstance();
  }
}

TEST_F(AccountPane, ReturnPressesTheShownTabsLoginButtonOnlyWithBothFieldsFilled) {
  auto pane = Open();
  auto login = KQWndLoginCtrl::instance();
  // Account tab, one field empty: Return does nothing.
  TypeInto(*window, *pane->accountTextField, "alice");
  PressReturn(*window);
  EXPECT_FALSE(login->isLoadingViewShown());
  EXPECT_FALSE(login->alert());
  EXPECT_FALSE(window->defaultButton());
  TypeInto(*window, *pane->passwordTextField, "ab");
  EXPECT_EQ(window->defaultButton(), pane->accountLoginBtn);
  PressReturn(*window);
  // The login window took the sign-in and refused the short password.
  ASSERT_TRUE(login->alert());
  login->closeAlert();

  // The phone tab: its own button, with its own fields.
  pane->phoneBtnAction(nullptr);
  EXPECT_FALSE(window->defaultButton());
  TypeInto(*window, *pane->phoneTextField, "13800000000");
  EXPECT_FALSE(window->defaultButton());
  TypeInto(*window, *pane->codeTextField, "12");
  EXPECT_EQ(window->defaultButton(), pane->phoneLoginBtn);
  pane->accountBtnAction(nullptr);
  EXPECT_EQ(window->defaultButton(), pane->accountLoginBtn);
}

}  // namespace
