// The page address found by the front service's own steps on the login fleet: the
// entrance answer, then the address walk to the fleet's configuration centre, whose
// list names the page; and the walk that finds the addresses but cannot save them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/LoginFleet.h"
#include "tests/support/LoginFleetCore.h"
#include "tests/webbridge/WebBridgeFixture.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/windows/AlertWindowControllers.h"
#include "ui/home/web/KQScheduleMeetingDetailViewController.h"

namespace webtest {
namespace {

constexpr uint32_t kFleetWaitMs = 10000;
constexpr const char* kFleetPage = "https://pages.fleet.test/meeting/detail";

class WebBridgeFleet : public WebBridge {
 protected:
  static void SetUpTestSuite() {
    core = new testsupport::LoginFleetCore();
    ASSERT_TRUE(core->ok());
    AnswerSheetsWithOk();
  }
  static void TearDownTestSuite() {
    delete core;
    core = nullptr;
  }
  void SetUp() override {
    core->Reset();
    WebBridge::SetUp();
    SheetTexts().clear();
    core->fleet().SetAddressEntry("MEETING_H5_PAGE",
                                  {{kFleetPage, {{"terminal", "PC"}, {"page", "meetingDetail"}}}});
    WKFakeWebBackend::pages()[kFleetPage].text = "Meeting detail from the fleet";
    MeetingFrontService::instance()->H5AddressDict = NSMutableDictionary::make();  // empty: ask first
  }
  void TearDown() override {
    WebBridge::TearDown();
    core->Reset();
  }
  // Opens the detail page and gives the entrance answer naming the fleet's centre.
  std::shared_ptr<KQScheduleMeetingDetailViewController> OpenThroughTheEntrance() {
    // A walk that ends without the page's address would show the Back / Retry alert.
    PressBackOnLoadFailure();
    auto detail = std::make_shared<KQScheduleMeetingDetailViewController>();
    detail->view();
    MeetingFrontService::instance()->OnEntranceConfigRep(
        NSMutableString::make("public"), NSMutableString::make("5.1"),
        NSMutableString::make(core->fleet().CentreUrl()));
    NSRunLoop::runUntil([&] { return !SheetTexts().empty() || !Fake(*detail).loads().empty(); }, kFleetWaitMs);
    Pump();
    return detail;
  }

  // Polls for the alert while the walk runs, and leaves through Back.
  void PressBackOnLoadFailure() {
    auto attempt = std::make_shared<std::function<void()>>();
    auto tries = std::make_shared<int>(0);
    bool* shown = &m_loadFailureShown;
    *attempt = [attempt, tries, shown] {
      if (auto alert = KQAlertWindowController::running()) {
        *shown = true;
        alert->cancelBtn()->performClick();
      } else if (++*tries < 500) {
        NSRunLoop::postAfter(20, *attempt);
        return;
      }
      *attempt = nullptr;
    };
    NSRunLoop::post(*attempt);
  }

  static testsupport::LoginFleetCore* core;
  bool m_loadFailureShown = false;
};

testsupport::LoginFleetCore* WebBridgeFleet::core = nullptr;

TEST_F(WebBridgeFleet, TheEntranceThenTheAddressWalkGiveThePagesAddress) {
  auto detail = OpenThroughTheEntrance();
  EXPECT_EQ(Fake(*detail).loads(), std::vector<std::string>{kFleetPage});
  EXPECT_EQ(SheetTexts(), std::vector<std::string>{});
  EXPECT_FALSE(m_loadFailureShown);
  EXPECT_EQ(core->fleet().Centre().Requests().back().path, "/conf/v2/servers/addresses");
  ASSERT_TRUE(MeetingFrontService::instance()->H5AddressDict->objectForKey("meetingDetail"));
  EXPECT_EQ(Fake(*detail).handlers(), std::vector<std::string>{"+NativeMessageHandle"}) << "the page stays";
  detail->back();
}

TEST_F(WebBridgeFleet, AddressesThatCannotBeSavedGiveTheirOwnMessageAndLeave) {
  // The configuration file the walk rewrites is gone: the addresses came, saving fails.
  ASSERT_EQ(::unlink(testsupport::LoginFleetCore::ConfigPath().c_str()), 0);
  auto detail = OpenThroughTheEntrance();
  EXPECT_TRUE(Fake(*detail).loads().empty());
  EXPECT_FALSE(m_loadFailureShown);
  EXPECT_EQ(SheetTexts(), std::vector<std::string>{KQCommonString::getCommonStringByKey("SaveServerAddressFailed")->utf8()});
  EXPECT_EQ(Fake(*detail).handlers(), (std::vector<std::string>{"+NativeMessageHandle", "-NativeMessageHandle"}))
      << "dismissing leaves the page";
}

}  // namespace
}  // namespace webtest
