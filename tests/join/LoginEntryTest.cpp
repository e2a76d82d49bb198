// The login window's first pane, headless: where its choices sit, what each click
// presents over it in the login window (with the window's back button shown), and the
// sign-up button staying hidden without a registration page or off an edition 1
// public-cloud client.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/join/ClientEdition.h"
#include "tests/support/FakeAppWindows.h"
#include "tests/support/TempHome.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/join/KQAccountLoginViewController.h"
#include "ui/app/join/KQLoginJoinMeetingViewController.h"
#include "ui/app/join/KQLoginViewController.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/foundation/support/AppWindows.h"

namespace {

class LoginEntry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    KQDataManager::shared().setIsLogin(false);
    AppWindows::setLoginEntryMaker([this] {
      entry = KQLoginViewController::make();
      return entry;
    });
    login = KQWndLoginCtrl::instance();
    login->window()->makeKeyAndOrderFront();
  }
  void TearDown() override {
    KQLoginViewController::setRegisterPageMaker(nullptr);
    KQWndLoginCtrl::resetInstance();
    AppWindows::setLoginEntryMaker(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
  }

  testsupport::TempHome tempHome;
  std::vector<std::string> calls;
  testsupport::FakeAppWindows windows{&calls};
  std::shared_ptr<KQLoginViewController> entry;
  std::shared_ptr<KQWndLoginCtrl> login;
};

TEST_F(LoginEntry, TheLoginWindowsFirstPaneHoldsBothChoicesWhereTheyBelong) {
  ASSERT_TRUE(entry);
  ASSERT_EQ(login->loginVC().get(), static_cast<ILoginEntryView*>(entry.get()));
  EXPECT_EQ(entry->view()->superview(), login->rightPane());
  // Frames from the bottom of the 380 x 340 view.
  struct Case {
    std::shared_ptr<NSView> view;
    NSRect frame;
  } cases[] = {
      {entry->joinMeetingBtn, NSMakeRect(80, 210, 220, 80)},
      {entry->accountLoginBtn, NSMakeRect(80, 125, 220, 80)},
      {entry->registerBtn, NSMakeRect(100, 75, 180, 25)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.view);
    EXPECT_EQ(c.view->superview(), entry->view());
    EXPECT_EQ(c.view->frame().origin.x, c.frame.origin.x);
    EXPECT_EQ(c.view->frame().origin.y, c.frame.origin.y);
    EXPECT_EQ(c.view->frame().size.width, c.frame.size.width);
    EXPECT_EQ(c.view->frame().size.height, c.frame.size.height);
  }
  EXPECT_FALSE(entry->joinMeetingBtn->isHidden());
  EXPECT_FALSE(entry->accountLoginBtn->isHidden());
  EXPECT_TRUE(login->backBtn()->isHidden());
}

TEST_F(LoginEntry, EachChoicePresentsItsPaneAndShowsTheBackButton) {
  ASSERT_TRUE(entry);
  entry->joinMeetingBtn->performClick();
  auto join = std::dynamic_pointer_cast<KQLoginJoinMeetingViewController>(entry->presentedPane());
  ASSERT_TRUE(join);
  EXPECT_EQ(join->view()->window(), login->window());
  EXPECT_FALSE(login->backBtn()->isHidden());
  entry->accountLoginBtn->performClick();
  auto account = std::dynamic_pointer_cast<KQAccountLoginViewController>(entry->presentedPane());
  ASSERT_TRUE(account);
  EXPECT_EQ(account->view()->window(), login->window());
}

TEST_F(LoginEntry, TheSignUpButtonStaysHiddenWithoutARegistrationPage) {
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->registerBtn->isHidden()) << "before any login type change";
  for (uint64_t type : {0u, 1u, 2u}) {
    MeetingFrontService::instance()->setLoginType(type);
    EXPECT_TRUE(entry->registerBtn->isHidden()) << "login type " << type;
  }
  entry->registerBtn->performClick();
  EXPECT_FALSE(entry->presentedPane());
}

// With a page the choice shows until the first login type change; from then on only an
// edition 1 client at the public cloud (login types 0 and 2) offers it.
TEST_F(LoginEntry, WithARegistrationPageOnlyAnEditionOnePublicCloudClientOffersSignUp) {
  KQLoginViewController::setRegisterPageMaker(
      [](KQLoginViewController::SignUpHandler) { return std::make_shared<NSViewController>(); });
  struct Case {
    int edition;
    uint64_t loginType;
    bool shown;
  } cases[] = {{1, 0, true}, {1, 1, false}, {1, 2, true}, {2, 0, false}, {2, 1, false}, {2, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("edition " + std::to_string(c.edition) + ", login type " + std::to_string(c.loginType));
    jointest::ClientEdition edition(c.edition);
    ASSERT_TRUE(edition.loaded());
    // The type other than the case's first, so that the case's own is a change.
    MeetingFrontService::instance()->setLoginType(c.loginType == 1 ? 0 : 1);
    auto fresh = KQLoginViewController::make();
    fresh->view();
    EXPECT_FALSE(fresh->registerBtn->isHidden()) << "before the first change";
    MeetingFrontService::instance()->setLoginType(c.loginType);
    EXPECT_EQ(fresh->registerBtn->isHidden(), !c.shown);
  }
}

}  // namespace
