// The local user's tile over the real "VideoDevice" previews of two virtual cameras, each
// serving its own colour, on an Xvfb of the test's own: the tile of camera 1 shows
// camera 1's picture, and after pausing twice (stop, then start again) camera 1's again.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "gantrel/framework/framemodules.h"
#include "tests/uimeetingvideo/TileWindow.h"

namespace {

using viewtest::Rgb;

// The framework of this program (started by its first user) makes the AV device
// module's components.
constexpr ModuleFillEntry kCameraTestModules[] = {&av_device::AVDeviceFillModuleTable};
[[maybe_unused]] const bool g_cameraTestModules = (FrameSetStartupModules(kCameraTestModules), true);

class VideoTileCamera : public tiletest::CameraTileTest {
 protected:
  // Camera 0 serves red, camera 1 blue.
  VideoTileCamera() : CameraTileTest({{"cam0", 220, 0, 0}, {"cam1", 0, 0, 220}}) {}

  // The middle of the window once it is mostly blue or mostly red.
  Rgb Middle() {
    return MiddleWhen([](const Rgb& seen) { return std::abs(seen.r - seen.b) > 100; });
  }
};

TEST_F(VideoTileCamera, TheTileOfCameraOneShowsItAlsoAfterPausingTwice) {
  StartTile(1);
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
