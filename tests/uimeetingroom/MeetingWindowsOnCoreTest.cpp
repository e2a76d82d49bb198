// The start-up room window and the meeting window on the real meeting core, in this
// process, entering the login fleet's room (confserver playing join.script) and leaving
// it: the leave's teardown leaves no controller, panel, side window or observer behind
// (run under AddressSanitizer, which also catches a late call into a released one).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FrontClientFleet.h"
#include "tests/uimeetingroom/OnCoreRoom.h"
#include "tests/support/StartupFrontPeers.h"
#include "tests/support/StartupFrontService.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"
#include "ui/meeting/MainFrameClass.h"

namespace {

// The fleet this file's tests enter, in whatever stage builds it.
const bool g_windowsFleet = oncore::RegisterCompanyRoomFleet(CONFSERVER_PATH);

constexpr uint32_t kEnterWaitMs = 20000;

std::string RunInfoValue(const char* key) {
  auto value = NSUserDefaults::standardUserDefaults().stringForKey(key);
  return value ? value->utf8() : std::string();
}

TEST(MeetingWindowsOnCore, LeavingTearsDownEverythingTheMeetingMadeAndResetsTheRunInformation) {
  auto* fleet = testsupport::FrontClientFleet::fleet;
  ASSERT_TRUE(fleet && testsupport::FrontClientFleet::client && testsupport::FrontClientFleet::client->ok());
  // The windows' texts are measured without fontconfig, as in the other window suites.
  TextSystem::useFixedMetrics();
  MainFrameClass frames;
  std::vector<NSInteger> codes;
  ASSERT_TRUE(oncore::EnterFleetRoom(frames,
                                     std::make_unique<testsupport::StartupFrontPeers>(
                                         [&codes](NSInteger code, const std::string&) { codes.push_back(code); }),
                                     kEnterWaitMs))
      << fleet->RoomServerOutput();
  EXPECT_EQ(codes.back(), 5);
  EXPECT_NE(RunInfoValue("configRoomSrvAddr"), ";") << "the run information names the room server while in it";

  std::weak_ptr<KQWndMainFrameCtrl> ctrl;
  std::weak_ptr<NSWindow> window;
  std::vector<std::weak_ptr<IMeetingPanel>> panels;
  {
    auto meeting = KQWndMainFrameCtrl::instance();
    ctrl = meeting;
    window = meeting->window();
    panels = {meeting->viewCtrl_MeetingUser, meeting->viewCtrl_Chat};
    meeting->sheetMsg("a message up as the meeting ends", nullptr, nullptr, "");
    meeting->quitMeetingRoom();
  }
  // The teardown's last steps run from the main queue: waited for, with a bound.
  NSRunLoop::runUntil([&ctrl] { return !KQWndMainFrameCtrl::bExistInstance() && ctrl.expired(); }, kEnterWaitMs);
  NSRunLoop::runUntilIdle();
  EXPECT_FALSE(KQWndMainFrameCtrl::bExistInstance());
  EXPECT_TRUE(ctrl.expired()) << "the controller outlived the meeting";
  for (const auto& panel : panels) EXPECT_TRUE(panel.expired());
  EXPECT_TRUE(window.expired() || !window.lock()->isVisible());
  EXPECT_EQ(IMeetingWindow::instance(), nullptr);
  for (const char* key : {"configRoomSrvAddr", "configLastloginSrvAddr", "configRoomName"}) EXPECT_EQ(RunInfoValue(key), ";") << key;
  EXPECT_EQ(RunInfoValue("configRoomID"), "0");
  // Nothing of the meeting hears these any more.
  for (const char* name : {kAppLanguageChanged, kNotificationPermissionChange, kNotificationGiveUpHost})
    NSNotificationCenter::defaultCenter().postNotification(name);
  NSRunLoop::runUntilIdle();

  KQWndStartupRoomCtrl::resetInstance();
  KQWndStartupRoomCtrl::setPeers(nullptr);
  testsupport::FrontClientFleet::client->LeaveRoom();
  NSRunLoop::runUntil([] { return false; }, 100);
}

}  // namespace
