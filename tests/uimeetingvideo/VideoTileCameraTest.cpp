// The local user's tile over the real "VideoDevice" previews of two virtual cameras, each
// serving its own colour, on an Xvfb of the test's own: the tile of camera 1 shows
// camera 1's picture, and after pausing twice (stop, then start again) camera 1's again.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WVideo/Render/VideoRenderMac.h"
#include "Sonvix/WVideo/Render/render_proxy_base.h"
#include "gantrel/framework/framemodules.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TestFramework.h"
#include "tests/support/TileMediaSources.h"
#include "tests/uimeetingvideo/TileWindow.h"
#include "tests/videorendermac/XvfbScreen.h"
#include "ui/meeting/video/KQViewVideoItem.h"

namespace {

using viewtest::Rgb;

// The framework of this program (started by its first user) makes the AV device
// module's components.
constexpr ModuleFillEntry kCameraTestModules[] = {&av_device::AVDeviceFillModuleTable};
[[maybe_unused]] const bool g_cameraTestModules = (FrameSetStartupModules(kCameraTestModules), true);

constexpr int kWidth = 640, kHeight = 480;
constexpr uint32_t kMe = 4001;

class VideoTileCamera : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override {
    ASSERT_TRUE(screen.Started()) << "no Xvfb";
    wvideo::InstallPlatformRender();
    // Camera 0 serves red, camera 1 blue.
    previews = std::make_unique<testsupport::CameraPreviews>(
        testsupport::Framework(), std::vector<testsupport::CameraPreviews::Camera>{{"cam0", 220, 0, 0}, {"cam1", 0, 0, 220}},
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
    if (window) window->close();
    NSRunLoop::runUntilIdle();
    previews.reset();
    ModuleFunctionTable table{};
    table.size = kComponentModuleTableSize;
    if (av_device::AVDeviceFillModuleTable(&table) == S_OK) table.CanUnloadNow();
    wvideo::SetPlatformRenderFactory(nullptr);
  }

  // The tile's 2-s step after its camera-access answer: it plays.
  void Play() {
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return !tile->isAwaitingCameraAccess(); }, 10000));
    NSRunLoop::advance(2000);
    ASSERT_EQ(tile->state, 2);
  }
  // The middle of the window once it is mostly blue or mostly red (10 s at most).
  Rgb Middle() {
    Rgb seen{};
    for (int tries = 0; tries < 50; ++tries) {
      NSRunLoop::runUntilIdle();
      display->pumpEvents();
      const viewtest::Screenshot shot = screen.Capture(display->windowId(*window));
      if (!shot.ok()) continue;
      seen = shot.at(kWidth / 2, kHeight / 2);
      if (std::abs(seen.r - seen.b) > 100) break;
    }
    return seen;
  }

  viewtest::XvfbScreen screen;
  std::unique_ptr<testsupport::CameraPreviews> previews;
  testsupport::ScriptedMeetingRoom room{{{kMe, "me", "attendee", 1, 0, 1, {0, 1}}}, {{"attendee", {"Audio", "Video"}}}};
  std::shared_ptr<X11Display> display;
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<KQViewVideoItem> tile;
};

TEST_F(VideoTileCamera, TheTileOfCameraOneShowsItAlsoAfterPausingTwice) {
  tile = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, kWidth, kHeight));
  tile->renderManagers = previews->Managers();
  window->contentView()->addSubview(tile);
  ASSERT_TRUE(tile->setUserVideo(kMe, 1));
  ASSERT_TRUE(tile->startVideo());
  Play();
  const Rgb first = Middle();
  EXPECT_GT(first.b, 150) << first.r << "," << first.g << "," << first.b;
  EXPECT_LT(first.r, 60);

  ASSERT_TRUE(tile->pauseVideo());
  ASSERT_EQ(tile->state, 4);
  ASSERT_TRUE(tile->pauseVideo());
  Play();
  const Rgb again = Middle();
  EXPECT_GT(again.b, 150) << again.r << "," << again.g << "," << again.b;
  EXPECT_LT(again.r, 60) << "camera 0's red";
}

}  // namespace
