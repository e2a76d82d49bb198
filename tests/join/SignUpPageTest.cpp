// The login entry view's sign-up choice with the registration page over the scriptable
// web view, in the login window: the page presented with the window's back button, a
// registered account going on to the account pane's login with both fields filled, and
// the back button closing the page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/WKFakeWebBackend.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FakeAppWindows.h"
#include "tests/support/TempHome.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/join/KQAccountLoginViewController.h"
#include "ui/app/join/KQLoginViewController.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/home/web/KQRegisterViewController.h"

namespace {

constexpr const char* kRegisterUrl = "https://front.test/pages/register";

class SignUpPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    auto front = MeetingFrontService::instance();
    m_savedPages = front->H5AddressDict;
    auto pages = NSMutableDictionary::make();
    auto address = NSMutableDictionary::make();
    address->setObject(NSString::from(kRegisterUrl), NSString::from("url"));
    pages->setObject(address, NSString::from("register"));
    front->H5AddressDict = pages;
    WKFakeWebBackend::pages().clear();
    WKFakeWebBackend::pages()[kRegisterUrl].text = "Sign-up test page";
    KQRegisterViewController::installAsSignUpPage();
    AppWindows::setLoginEntryMaker([this] {
      entry = KQLoginViewController::make();
      return entry;
    });
    login = KQWndLoginCtrl::instance();
    login->setNetworkCheck([] { return true; });
    login->window()->makeKeyAndOrderFront();
    m_pops = NSNotificationCenter::defaultCenter().addObserverForName(
        kNotificationLoginPop, nullptr, nullptr, [this](const NSNotification&) { ++pops; });
  }
  void TearDown() override {
    NSNotificationCenter::defaultCenter().removeObserver(m_pops.get());
    NSRunLoop::runUntilIdle();
    KQLoginViewController::setRegisterPageMaker(nullptr);
    KQWndLoginCtrl::resetInstance();
    AppWindows::setLoginEntryMaker(nullptr);
    MeetingFrontService::instance()->H5AddressDict = m_savedPages;
    WKFakeWebBackend::pages().clear();
    NSUserDefaults::resetStandardUserDefaults();
  }
  // The sign-up choice clicked: the page on screen over the entry view.
  std::shared_ptr<KQRegisterViewController> SignUp() {
    entry->registerBtn->performClick();
    NSRunLoop::runUntilIdle();
    return std::dynamic_pointer_cast<KQRegisterViewController>(entry->presentedPane());
  }

  testsupport::TempHome tempHome;
  std::vector<std::string> calls;
  testsupport::FakeAppWindows windows{&calls};
  std::shared_ptr<NSMutableDictionary> m_savedPages;
  std::shared_ptr<KQLoginViewController> entry;
  std::shared_ptr<KQWndLoginCtrl> login;
  Id m_pops;
  int pops = 0;
};

TEST_F(SignUpPage, TheChoicePresentsTheRegistrationPageInTheLoginWindowWithItsBackButton) {
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->registerBtn->isHidden()) << "before the first login type change";
  EXPECT_TRUE(login->backBtn()->isHidden());
  auto page = SignUp();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->view()->window(), login->window());
  EXPECT_EQ(page->presentingViewController().get(), entry.get());
  EXPECT_FALSE(login->backBtn()->isHidden());
  EXPECT_EQ(WKFakeWebBackend::of(*page->webView())->loads(), std::vector<std::string>{kRegisterUrl});
}

TEST_F(SignUpPage, ARegisteredAccountGoesOnToTheAccountPaneFilledInAndSigningIn) {
  auto page = SignUp();
  ASSERT_TRUE(page);
  auto* fake = WKFakeWebBackend::of(*page->webView());
  fake->postMessage("NativeMessageHandle",
                    R"({"identity":"registSuccess","page":"register","type":1,)"
                    R"("data":{"userName":"newbie@example.com","passWord":"N3w-Pa55"}})");
  NSRunLoop::runUntilIdle();
  EXPECT_FALSE(page->presentingViewController()) << "the page closed itself";
  EXPECT_EQ(fake->handlers(), (std::vector<std::string>{"+NativeMessageHandle", "-NativeMessageHandle"}));
  auto account = std::dynamic_pointer_cast<KQAccountLoginViewController>(entry->presentedPane());
  ASSERT_TRUE(account);
  EXPECT_EQ(account->view()->window(), login->window());
  EXPECT_EQ(account->accountTextField->value(), "newbie@example.com");
  EXPECT_EQ(account->passwordTextField->value(), "N3w-Pa55");
  EXPECT_TRUE(login->isLoadingViewShown()) << "the account login is under way";
  EXPECT_EQ(login->loginParam->strLastUserName->utf8(), "newbie@example.com");
  EXPECT_FALSE(login->backBtn()->isHidden());
}

TEST_F(SignUpPage, TheBackButtonPostsLoginPopAndClosesThePageOnce) {
  auto page = SignUp();
  ASSERT_TRUE(page);
  login->backBtn()->performClick();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(pops, 1);
  EXPECT_FALSE(page->presentingViewController());
  EXPECT_TRUE(login->backBtn()->isHidden());
  EXPECT_EQ(WKFakeWebBackend::of(*page->webView())->handlers(),
            (std::vector<std::string>{"+NativeMessageHandle", "-NativeMessageHandle"}));
  // The closed page no longer answers the window's button: the login window stays.
  login->backBtn()->performClick();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(pops, 1);
  EXPECT_TRUE(login->window()->isVisible());
}

}  // namespace
