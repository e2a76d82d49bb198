// The local user's tile over the real "VideoDevice" previews of two virtual cameras, each
// serving its own colour, on an Xvfb of the test's own: the tile of camera 1 shows
// camera 1's picture, and after pausing twice (stop, then start again) camera 1's again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WVideo/Render/VideoRenderMac.h"
#include "Sonvix/WVideo/Render/render_proxy_base.h"
#include "gantrel/framework/framemodules.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/X11Backend.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TestFramework.h"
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
    platform::camera::SetCameraBackend(&cameras);
    testsupport::FakeAudioEngine::Install(true);
    for (const char* id : {"cam0", "cam1"})
      cameras.Add({id, id, std::string(id) + " camera"}, {{kWidth, kWidth, 1, kHeight, kHeight, 1}});
    for (int i = 0; i < 2; ++i) {
      void* out = nullptr;
      ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_VideoDevice, IID_IVideoDevice, nullptr, &out), S_OK);
      devices[i] = static_cast<IVideoDevice*>(out);
      ASSERT_EQ(devices[i]->NotifyCapDeviceChange(), S_OK);
      Video_Param param;
      param.CapParam.nCapDevIndex = i;
      param.CapParam.nWidth = kWidth;
      param.CapParam.nHeight = kHeight;
      ASSERT_EQ(devices[i]->SetParam(&param), S_OK);
      void* preview = nullptr;
      ASSERT_EQ(devices[i]->QueryInterface(IID_IVideoRenderManager, &preview), S_OK);
      previews[i] = static_cast<IVideoRenderManager*>(preview);
    }
    // Camera 0 serves red, camera 1 blue, as a camera does: a frame time apart.
    pusher = std::thread([this] {
      std::vector<uint8_t> red(size_t(kWidth) * kHeight * 4), blue(red.size());
      for (size_t p = 0; p < red.size(); p += 4) {
        red[p + 2] = 220, red[p + 3] = 255;
        blue[p + 0] = 220, blue[p + 3] = 255;
      }
      while (!stop) {
        cameras.Push("cam0", red.data(), kWidth, kHeight, kWidth * 4);
        cameras.Push("cam1", blue.data(), kWidth, kHeight, kWidth * 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      }
    });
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
    stop = true;
    if (pusher.joinable()) pusher.join();
    for (int i = 0; i < 2; ++i) {
      if (previews[i]) previews[i]->Release();
      if (devices[i]) devices[i]->Release();
    }
    ModuleFunctionTable table{};
    table.size = kComponentModuleTableSize;
    if (av_device::AVDeviceFillModuleTable(&table) == S_OK) table.CanUnloadNow();
    testsupport::FakeAudioEngine::Install(false);
    platform::camera::SetCameraBackend(nullptr);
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
  platform::camera::VirtualCameras cameras;
  IVideoDevice* devices[2] = {};
  IVideoRenderManager* previews[2] = {};
  std::atomic<bool> stop{false};
  std::thread pusher;
  testsupport::ScriptedMeetingRoom room{{{kMe, "me", "attendee", 1, 0, 1, {0, 1}}}, {{"attendee", {"Audio", "Video"}}}};
  std::shared_ptr<X11Display> display;
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<KQViewVideoItem> tile;
};

TEST_F(VideoTileCamera, TheTileOfCameraOneShowsItAlsoAfterPausingTwice) {
  tile = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, kWidth, kHeight));
  VideoRenderManagerAdaptor::Managers managers;
  managers.local = [this](int32_t index) -> IVideoRenderManager* {
    return index == 0 || index == 1 ? previews[index] : nullptr;
  };
  managers.localPerIndex = [] { return true; };
  tile->renderManagers = managers;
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
