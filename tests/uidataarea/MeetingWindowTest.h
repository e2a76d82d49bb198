#pragma once
// What every test of the real meeting window needs around it: a home folder of its own,
// fixed text metrics, fresh defaults, the virtual clock and cameras and an allowed
// microphone; the window is destroyed at the end of each test.
#include <gtest/gtest.h>

#include "platform/appkit/TextSystem.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/TempHome.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace testsupport {

class MeetingWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }

  void SetUp() override {
    TextSystem::useFixedMetrics();
    NSUserDefaults::resetStandardUserDefaults();
    platform::camera::SetCameraBackend(&cameras);
    MediaAuthorization::setAudioCheck([] { return true; });
  }

  void TearDown() override {
    CloseWindow();
    MediaAuthorization::setAudioCheck(nullptr);
    platform::camera::SetCameraBackend(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
    TextSystem::usePango();
  }

  static void CloseWindow() {
    if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->destroy();
    KQWndMainFrameCtrl::destroyMainFrame();
    platform::ProcessMainLoop().RunUntilIdle();
  }

  TempHome home;
  platform::camera::VirtualCameras cameras;
};

}  // namespace testsupport
