// The login window's room sign-in on the real meeting core: confserver as the entrance,
// front and room server (its room wants a password), the client's core as the
// application starts it, the window's road through the front service to the start-up
// window, and the start-up window's room entry on the core up to the meeting window
// (core state 6). The start-up window is the fake that runs the front service's
// kq_startupMeetingRoom: as that window does; it answers a password request with the
// room's password.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FrontClientFleet.h"
#include "tests/support/UiFakes.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"

namespace {

constexpr uint32_t kWaitMs = 20000;

using testsupport::FrontClientFleet;
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new FrontClientFleet(CONFSERVER_PATH));
testsupport::LoginFleet*& fleet = FrontClientFleet::fleet;
testsupport::FrontClient*& client = FrontClientFleet::client;

class LoginWindowRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client && client->ok());
    FrontClientFleet::ResetRoad();
    KQWndLoginCtrl::resetInstance();
    login = KQWndLoginCtrl::instance();
    login->setFrontService(std::static_pointer_cast<MeetingFrontService>(Service().shared_from_this()));
    login->setNetworkCheck([] { return true; });
    // The room server as the user sets it: the custom-server switch on, its address and
    // port saved.
    Service().setLoginType(1);
    login->updateServerWithCustom(true, "127.0.0.1", std::to_string(fleet->RoomServerPort()));
    login->showKQWindow();
    calls.clear();
  }
  void TearDown() override {
    Service().kq_cancelStartup();
    Service().kq_logout();
    client->LeaveRoom();
    KQWndLoginCtrl::resetInstance();
    login.reset();
    NSRunLoop::runUntil([] { return false; }, 100);
  }

  static MeetingFrontService& Service() { return client->Service(); }

  std::vector<std::string> calls;
  testsupport::FakeStartupRoomWindow startup{&calls};
  std::shared_ptr<KQWndLoginCtrl> login;
};

// A room that wants its password: typed with the room number, it enters at once; left
// out or wrong, the request reaches the start-up window, which answers with what the
// user types there (a wrong one asks again).
TEST_F(LoginWindowRoad, ARoomSignInOpensTheStartupWindowWhichEntersTheRoom) {
  const std::string wrong = "not-the-room-password";
  struct Case {
    const char* what;
    std::string typed;                  // in the login window
    std::vector<std::string> prompted;  // in the start-up window, one per request
    std::vector<NSInteger> requests;    // the password requests the start-up window got
  } cases[] = {
      {"no password typed", "", {fleet->RoomPassword()}, {3}},
      {"the room's password typed", fleet->RoomPassword(), {}, {}},
      {"a wrong one typed, then a wrong one at the prompt", wrong, {wrong, fleet->RoomPassword()}, {3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    auto answers = std::make_shared<std::vector<NSInteger>>();
    auto requests = std::make_shared<std::vector<NSInteger>>();
    startup.drive = [answers, requests, prompted = c.prompted] {
      Service().kq_startupMeetingRoom([answers, requests, prompted](NSInteger code, const std::string&) {
        answers->push_back(code);
        if (code != 3 && code != 4) return;
        requests->push_back(code);
        Service().kq_inputMeetingPassword(requests->size() <= prompted.size() ? prompted[requests->size() - 1] : "");
      });
    };
    login->showKQWindow();
    login->joinMeetingWithRoomId(std::to_string(fleet->Room()), c.typed, "Bob");
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return !answers->empty() && answers->back() >= 5; }, kWaitMs))
        << fleet->RoomServerOutput();
    EXPECT_EQ(answers->back(), 5) << "the room was entered";
    EXPECT_EQ(*requests, c.requests);
    EXPECT_FALSE(login->alert()) << login->alert()->informativeText();
    EXPECT_FALSE(login->isLoadingViewShown());
    EXPECT_FALSE(login->window()->isVisible());
    EXPECT_EQ(calls, (std::vector<std::string>{"reconnect NO", "startup shown", "startup started"}));
    // The meeting window takes the room from the core.
    client->OpenMeetingRoom();
    EXPECT_TRUE(NSRunLoop::runUntil([] { return client->CoreState() == 6; }, kWaitMs)) << client->CoreState();
    Service().kq_logout();
    client->LeaveRoom();
    NSRunLoop::runUntil([] { return false; }, 100);
  }
}

}  // namespace
