#pragma once
// The live window the tile tests put their tiles in: borderless, at the top left of the
// test's 1920 x 1080 Xvfb screen, shown through the stand-in's X11 backend. And the
// fixture of the camera tile tests, which preview virtual cameras in such a window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WVideo/Render/VideoRenderMac.h"
#include "Sonvix/WVideo/Render/render_proxy_base.h"
#include "gantrel/framework/componentmodule.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TestFramework.h"
#include "tests/support/TileMediaSources.h"
#include "tests/videorendermac/XvfbScreen.h"
#include "ui/meeting/video/KQViewVideoItem.h"

namespace tiletest {

struct TileWindow {
  std::shared_ptr<X11Display> display;
  std::shared_ptr<NSWindow> window;
};

// Null members when the display does not open.
inline TileWindow ShowTileWindow(const std::string& displayName, double width, double height) {
  TileWindow shown;
  shown.display = X11Display::open(displayName);
  if (!shown.display) return shown;
  shown.window = NSWindow::make(NSMakeRect(0, 1080 - height, width, height));
  shown.display->attach(shown.window);
  shown.window->makeKeyAndOrderFront();
  return shown;
}

// The local user's tile over the real "VideoDevice" previews of virtual cameras, each
// serving its colour, filling a tile window on an Xvfb of the test's own; the local
// user's media id N is camera N. The program's framework must make the AV device
// module's components (FrameSetStartupModules in the test's source). The clock is
// virtual.
class CameraTileTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640, kHeight = 480;
  static constexpr uint32_t kMe = 4001;

  explicit CameraTileTest(std::vector<testsupport::CameraPreviews::Camera> cameras)
      : m_cameras(std::move(cameras)),
        room({{kMe, "me", "attendee", 1, 0, 1, MediaIds(m_cameras.size())}}, {{"attendee", {"Audio", "Video"}}}) {}

  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override {
    ASSERT_TRUE(screen.Started()) << "no Xvfb";
    wvideo::InstallPlatformRender();
    previews = std::make_unique<testsupport::CameraPreviews>(testsupport::Framework(), m_cameras, kWidth, kHeight);
    ASSERT_TRUE(previews->ok());
    auto shown = ShowTileWindow(screen.display(), kWidth, kHeight);
    display = shown.display;
    window = shown.window;
    ASSERT_TRUE(display && window);
  }
  void TearDown() override {
    ReleaseTile();
    if (window) window->close();
    NSRunLoop::runUntilIdle();
    previews.reset();
    ModuleFunctionTable table{};
    table.size = kComponentModuleTableSize;
    if (av_device::AVDeviceFillModuleTable(&table) == S_OK) table.CanUnloadNow();
    wvideo::SetPlatformRenderFactory(nullptr);
  }

  // The tile, filling the window, started on the local user's camera.
  void StartTile(uint8_t mediaId) {
    tile = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, kWidth, kHeight));
    tile->renderManagers = previews->Managers();
    window->contentView()->addSubview(tile);
    ASSERT_TRUE(tile->setUserVideo(kMe, mediaId));
    ASSERT_TRUE(tile->startVideo());
  }
  // The tile's 2-s step after its camera-access answer: it plays.
  void Play() {
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return !tile->isAwaitingCameraAccess(); }, 10000));
    NSRunLoop::advance(2000);
    ASSERT_EQ(tile->state, 2);
  }
  void ReleaseTile() {
    if (!tile) return;
    tile->removeVideo();
    tile->destroy();
    tile.reset();
  }

  // The middle of the window once `shows` holds of it (20 s at most); the last seen else.
  viewtest::Rgb MiddleWhen(const std::function<bool(const viewtest::Rgb&)>& shows) {
    viewtest::Rgb seen{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      NSRunLoop::runUntilIdle();
      display->pumpEvents();
      const viewtest::Screenshot shot = screen.Capture(display->windowId(*window));
      if (shot.ok()) {
        seen = shot.at(kWidth / 2, kHeight / 2);
        if (shows(seen)) break;
      }
      usleep(100 * 1000);
    }
    return seen;
  }

 private:
  static std::vector<uint8_t> MediaIds(size_t count) {
    std::vector<uint8_t> ids;
    for (size_t id = 0; id < count; ++id) ids.push_back(static_cast<uint8_t>(id));
    return ids;
  }
  const std::vector<testsupport::CameraPreviews::Camera> m_cameras;

 protected:
  viewtest::XvfbScreen screen;
  std::unique_ptr<testsupport::CameraPreviews> previews;
  testsupport::ScriptedMeetingRoom room;
  std::shared_ptr<X11Display> display;
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<KQViewVideoItem> tile;
};

}  // namespace tiletest
