// The local user's tile over the real "VideoDevice" previews of two virtual cameras, each
// serving its own colour, on an Xvfb of the test's own: the tile of camera 1 shows
// camera 1's picture, and after pausing twice (stop, then start again) camera 1's again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "gantrel/framework/framemodules.h"
#include "tests/uimeetingvideo/AreaConfiguration.h"
#include "tests/uimeetingvideo/TileWindow.h"
#include "ui/foundation/models/MediaParamObjects.h"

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

// The local camera's picture (red inside an 8 px white frame, 4:3) in a 2:1 tile at 100,
// 100 of the window: where along the tile's middle row and column the picture shows.
class VideoTileCameraFit : public tiletest::CameraTileTest {
 protected:
  static constexpr int kEdge = 8;
  static constexpr int kTileX = 100, kTileW = 320, kTileH = 160;
  static constexpr int kTileTop = kHeight - 100 - kTileH;  // from the window's top

  VideoTileCameraFit() : CameraTileTest({{"cam0", 220, 0, 0, kEdge}}) {}

  // A span of a line of the picture: first and last non-black pixel, and whether each end is white.
  struct Span {
    int first = -1, last = -1;
    bool whiteFirst = false, whiteLast = false;
  };
  static bool Black(const Rgb& c) { return c.r < 40 && c.g < 40 && c.b < 40; }
  static bool White(const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; }
  static Span Along(const viewtest::Screenshot& shot, int x0, int y0, int dx, int dy, int n) {
    Span span;
    for (int i = 0; i < n; ++i) {
      const Rgb c = shot.at(x0 + dx * i, y0 + dy * i);
      if (Black(c)) continue;
      if (span.first < 0) span.first = i, span.whiteFirst = White(c);
      span.last = i, span.whiteLast = White(c);
    }
    return span;
  }
  // Red pixels just outside the tile's four sides.
  static int RedOutside(const viewtest::Screenshot& shot) {
    int red = 0;
    auto isRed = [](const Rgb& c) { return c.r > 150 && c.g < 80 && c.b < 80; };
    for (int x = kTileX - 4; x < kTileX + kTileW + 4; ++x)
      red += isRed(shot.at(x, kTileTop - 2)) + isRed(shot.at(x, kTileTop + kTileH + 1));
    for (int y = kTileTop; y < kTileTop + kTileH; ++y)
      red += isRed(shot.at(kTileX - 2, y)) + isRed(shot.at(kTileX + kTileW + 1, y));
    return red;
  }
};

TEST_F(VideoTileCameraFit, TheLocalPictureIsScaledIntoItsTileKeepingItsAspect) {
  // stored: the stored display mode, -1 for parameters that cannot be read.
  struct Row {
    int stored;
    bool whole;  // the whole picture shows (mode 3); else it fills the tile, cut above and below
  } rows[] = {{-1, false}, {0, false}, {2, false}, {3, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE("stored mode " + std::to_string(row.stored));
    video_area_test::AreaConfiguration config;
    if (row.stored < 0) {
      config.Unreadable();
    } else {
      AVParamObj params;
      ASSERT_TRUE(ConfDataContainerAdaptor::getInstance()->config->ReadAVParam(&params));
      params.nVideoDispMode = row.stored;
      ASSERT_TRUE(ConfDataContainerAdaptor::getInstance()->config->WriteAVParam(&params));
    }
    StartTile(0);
    Play();
    // Placed after it plays, as a layout moves it.
    tile->setFrame(NSMakeRect(kTileX, 100, kTileW, kTileH));
    const int midY = kTileTop + kTileH / 2, midX = kTileX + kTileW / 2;
    // 4:3 into 2:1: cut to the tile's width (frame edges 4 px) or shown whole (213 x 160).
    const int wholeW = kTileH * 4 / 3;
    Span across, down;
    viewtest::Screenshot shot;
    auto fitted = [&] {
      if (across.whiteFirst != true || across.whiteLast != true) return false;
      if (row.whole) return std::abs(across.first - (kTileW - wholeW) / 2) <= 3 && down.whiteFirst && down.whiteLast;
      return across.first == 0 && across.last == kTileW - 1 && !down.whiteFirst && !down.whiteLast;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      NSRunLoop::runUntilIdle();
      display->pumpEvents();
      shot = screen.Capture(display->windowId(*window));
      if (shot.ok()) {
        across = Along(shot, kTileX, midY, 1, 0, kTileW);
        down = Along(shot, midX, kTileTop, 0, 1, kTileH);
        if (fitted()) break;
      }
      usleep(100 * 1000);
    }
    EXPECT_TRUE(fitted()) << "across " << across.first << ".." << across.last << " white " << across.whiteFirst
                          << across.whiteLast << ", down " << down.first << ".." << down.last << " white "
                          << down.whiteFirst << down.whiteLast;
    EXPECT_EQ(down.first, 0);
    EXPECT_EQ(down.last, kTileH - 1);
    EXPECT_EQ(RedOutside(shot), 0);
    ReleaseTile();
  }
}

}  // namespace
