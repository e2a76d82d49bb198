// The camera forbidden on the real "VideoDevice": a virtual camera serving blue, previewed
// in the local user's tile on an Xvfb of the test's own. The window's disableCamera makes
// the device send the "camera_disable" picture (slate) in place of the camera, and
// notDisableCamera brings the camera's blue back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WVideo/Render/VideoRenderMac.h"
#include "gantrel/framework/framemodules.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TestFramework.h"
#include "tests/support/TileMediaSources.h"
#include "tests/uimeetingvideo/TileWindow.h"
#include "tests/videorendermac/XvfbScreen.h"
#include "ui/bridges/adaptors/VideoDeviceAdaptor.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/video/KQViewVideoItem.h"

namespace {

using viewtest::Rgb;

// The framework of this program (started by its first user) makes the AV device
// module's components.
constexpr ModuleFillEntry kCameraModules[] = {&av_device::AVDeviceFillModuleTable};
[[maybe_unused]] const bool g_cameraModules = (FrameSetStartupModules(kCameraModules), true);

constexpr int kWidth = 640, kHeight = 480;
constexpr uint32_t kMe = 4001;
constexpr Rgb kBlue{0, 0, 220};
constexpr Rgb kSlate{0x4A, 0x55, 0x68};  // the "camera_disable" picture

bool Near(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 24 && std::abs(a.g - b.g) <= 24 && std::abs(a.b - b.b) <= 24;
}

class SignInCamera : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override {
    ASSERT_TRUE(screen.Started()) << "no Xvfb";
    wvideo::InstallPlatformRender();
    previews = std::make_unique<testsupport::CameraPreviews>(
        testsupport::Framework(), std::vector<testsupport::CameraPreviews::Camera>{{"cam0", kBlue.r, kBlue.g, kBlue.b}},
        kWidth, kHeight);
    ASSERT_TRUE(previews->ok());
    auto shown = tiletest::ShowTileWindow(screen.display(), kWidth, kHeight);
    display = shown.display;
    window = shown.window;
    ASSERT_TRUE(display && window);
  }
  void TearDown() override {
    if (tile) {
      tile->removeVideo();
      tile->destroy();
      tile.reset();
    }
    KQWndMainFrameCtrl::destroyMainFrame();
    if (window) window->close();
    NSRunLoop::runUntilIdle();
    previews.reset();
    ModuleFunctionTable table{};
    table.size = kComponentModuleTableSize;
    if (av_device::AVDeviceFillModuleTable(&table) == S_OK) table.CanUnloadNow();
    wvideo::SetPlatformRenderFactory(nullptr);
  }

  // The middle of the tile once it shows the colour (20 s at most); the last seen else.
  Rgb MiddleBecomes(const Rgb& wanted) {
    Rgb seen{};
    for (int tries = 0; tries < 100; ++tries) {
      NSRunLoop::runUntilIdle();
      display->pumpEvents();
      const viewtest::Screenshot shot = screen.Capture(display->windowId(*window));
      if (!shot.ok()) continue;
      seen = shot.at(kWidth / 2, kHeight / 2);
      if (Near(seen, wanted)) break;
      usleep(100 * 1000);
    }
    return seen;
  }

  viewtest::XvfbScreen screen;
  std::unique_ptr<testsupport::CameraPreviews> previews;
  testsupport::ScriptedMeetingRoom room{{{kMe, "me", "attendee", 1, 0, 1, {0}}}, {{"attendee", {"Audio", "Video"}}}};
  std::shared_ptr<X11Display> display;
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<KQViewVideoItem> tile;
};

TEST_F(SignInCamera, AForbiddenCameraSendsTheStillPictureAndAnAllowedOneItsOwnAgain) {
  tile = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, kWidth, kHeight));
  tile->renderManagers = previews->Managers();
  window->contentView()->addSubview(tile);
  ASSERT_TRUE(tile->setUserVideo(kMe, 0));
  ASSERT_TRUE(tile->startVideo());
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !tile->isAwaitingCameraAccess(); }, 10000));
  NSRunLoop::advance(2000);
  ASSERT_EQ(tile->state, 2);
  Rgb seen = MiddleBecomes(kBlue);
  ASSERT_TRUE(Near(seen, kBlue)) << seen.r << "," << seen.g << "," << seen.b;

  auto ctrl = KQWndMainFrameCtrl::instance();
  auto adaptor = std::make_shared<VideoDeviceAdaptor>(previews->device(0));
  ctrl->disableCamera(adaptor);
  seen = MiddleBecomes(kSlate);
  EXPECT_TRUE(Near(seen, kSlate)) << "the still picture: " << seen.r << "," << seen.g << "," << seen.b;
  ctrl->notDisableCamera(adaptor);
  seen = MiddleBecomes(kBlue);
  EXPECT_TRUE(Near(seen, kBlue)) << "the camera again: " << seen.r << "," << seen.g << "," << seen.b;
}

}  // namespace
