// The video tile over the real render path on an Xvfb of the test's own, with both of the
// platform render's views (OpenGL and software): a remote tile fed an H.264 clip of
// ffmpeg's SMPTE bars through the real "VideoRenderManager" shows the bars in its native
// window, its name overlay above them and the clip's size in its information text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/VideoRenderManager.h"
#include "Sonvix/WVideo/Render/render_proxy_base.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileMediaSources.h"
#include "tests/uimeetingvideo/TileWindow.h"
#include "tests/videorendermac/XvfbScreen.h"
#include "ui/meeting/video/KQViewVideoItem.h"
// Last: its macros would rename what the headers above declare.
#include <X11/Xlib.h>

namespace {

using viewtest::Rgb;
using viewtest::Screenshot;

constexpr int kWidth = 640, kHeight = 360;
constexpr uint32_t kGuestId = 4002;

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Text(const Rgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The renderer's (headless) drawing of the window at a point, y down; -1s outside it.
Rgb Drawn(NSWindow& window, int x, int y) {
  cairo_surface_t* picture = Renderer::renderWindow(window);
  cairo_surface_flush(picture);
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(picture) || y >= cairo_image_surface_get_height(picture)) {
    cairo_surface_destroy(picture);
    return {-1, -1, -1};
  }
  const uint8_t* row = cairo_image_surface_get_data(picture) + cairo_image_surface_get_stride(picture) * y;
  const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
  cairo_surface_destroy(picture);
  return {int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)};
}

class VideoTileRender : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }

  void SetUp() override {
    ASSERT_TRUE(screen.Started()) << "no Xvfb";
    // Labels measured as a user's window measures them: the overlay's place depends on it.
    TextSystem::usePango();
    const std::string clip = dir / "bars.h264";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i smptebars=s=640x360:r=25 -t 2 -c:v libx264 "
                           "-preset veryfast -profile:v baseline -pix_fmt yuv420p -g 25 -f h264 '" + clip + "'")
                              .c_str()),
              0);
    // ffmpeg's own RGB of the clip's first picture.
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -i '" + clip + "' -frames:v 1 -pix_fmt rgb24 -f rawvideo '" +
                           (dir / "bars.rgb") + "'")
                              .c_str()),
              0);
    const std::string rgb = testsupport::ReadFile(dir / "bars.rgb");
    ASSERT_EQ(rgb.size(), size_t(kWidth) * kHeight * 3);
    reference.width = kWidth;
    reference.height = kHeight;
    reference.rgb.assign(rgb.begin(), rgb.end());
    frames = testsupport::ClipFrames(clip);
    ASSERT_FALSE(frames.empty());
    render = std::make_unique<testsupport::ClipRender>(GetParam());

    auto shown = tiletest::ShowTileWindow(screen.display(), kWidth, kHeight);
    display = shown.display;
    window = shown.window;
    ASSERT_TRUE(display && window);
  }

  void TearDown() override {
    for (auto& tile : tiles) {
      tile->removeVideo();
      tile->destroy();
    }
    tiles.clear();
    if (window) window->close();
    NSRunLoop::runUntilIdle();
    window.reset();
    render.reset();
    NSRunLoop::runUntilIdle();
  }

  std::shared_ptr<KQViewVideoItem> Tile(NSRect frame, NSWindow* host = nullptr) {
    auto tile = KQViewVideoItem::initWithFrame(frame);
    tile->renderManagers = render->Managers();
    tile->mediaProcessor = [this] { return room.MultiAV(); };
    EXPECT_TRUE(tile->setUserVideo(kGuestId, 0));
    (host ? host : window.get())->contentView()->addSubview(tile);
    tiles.push_back(tile);
    return tile;
  }

  // Writes the clip into the render as a receiver does, a frame time apart, on a thread
  // of its own; the main loop and the display are served meanwhile.
  void Play(uint32_t renderId, const std::function<bool()>& until) {
    render->Feed(renderId, frames, false);
    const bool reached = NSRunLoop::runUntil(
        [&] {
          display->pumpEvents();
          return until();
        },
        15000);
    render->Stop();
    EXPECT_TRUE(reached);
  }

  // Waits until the window shows the bars (the render draws on its own thread).
  Screenshot Shot(const std::function<bool(const Screenshot&)>& ready) {
    Screenshot shot;
    for (int tries = 0; tries < 50; ++tries) {
      NSRunLoop::runUntilIdle();
      display->pumpEvents();
      shot = screen.Capture(display->windowId(*window));
      if (shot.ok() && ready(shot)) break;
    }
    return shot;
  }

  viewtest::XvfbScreen screen;
  testsupport::TempDir dir;
  testsupport::ScriptedMeetingRoom room{{{4001, "me", "attendee", 1, 0, 1, {0}},
                                         {kGuestId, "guest", "attendee", 1, 0, 1, {0}}},
                                        {{"attendee", {"Audio", "Video"}}}};
  Screenshot reference;
  std::vector<std::vector<uint8_t>> frames;
  std::unique_ptr<testsupport::ClipRender> render;
  std::shared_ptr<X11Display> display;
  std::shared_ptr<NSWindow> window;
  std::vector<std::shared_ptr<KQViewVideoItem>> tiles;
};

TEST_P(VideoTileRender, ARemoteTileShowsTheBarsBelowItsNameAndTheClipsSize) {
  auto tile = Tile(NSMakeRect(0, 0, kWidth, kHeight));
  tile->setUserName("guest", 1);
  tile->setHiddenUserNameAndVideoInfo(false, false);
  ASSERT_TRUE(tile->startVideo());
  ASSERT_EQ(tile->state, 1);
  ASSERT_NE(tile->userRenderID, 0u);
  Play(tile->userRenderID, [&] { return tile->state == 2; });
  EXPECT_EQ(tile->state, 2) << "the first render event ends loading";
  const std::string info = tile->getVideoInfo();
  EXPECT_EQ(info.substr(info.size() - 9), "640 * 360") << info;

  // The bars of the top two thirds, each at its middle, against ffmpeg's own colours.
  std::vector<int> columns;
  for (int bar = 0; bar < 7; ++bar) columns.push_back(kWidth * (2 * bar + 1) / 14);
  const int y = 200;
  const auto barsShown = [&](const Screenshot& shot) {
    for (int x : columns)
      if (!Near(shot.at(x, y), reference.at(x, y), 8)) return false;
    return true;
  };
  // The name overlay's pixels: as the window draws them, not the picture under them. The
  // overlay's window is painted at the window's drawings, which follow the picture's.
  int nx = 0, ny = 0;
  Rgb drawn{};
  const auto overlayShown = [&](const Screenshot& shot) {
    const NSRect name = tile->imgView_InfoBg->frame();
    nx = int(name.origin.x) + 3;
    ny = kHeight - int(name.maxY()) + 3;
    drawn = Drawn(*window, nx, ny);
    return Near(shot.at(nx, ny), drawn, 2) && !Near(drawn, reference.at(nx, ny), 8);
  };
  const Screenshot shot = Shot([&](const Screenshot& s) { return barsShown(s) && overlayShown(s); });
  ASSERT_TRUE(shot.ok());
  for (int x : columns)
    EXPECT_TRUE(Near(shot.at(x, y), reference.at(x, y), 8))
        << "bar at " << x << ": " << Text(shot.at(x, y)) << " want " << Text(reference.at(x, y));
  // Laid out for two rows, the name's background stays inside the tile.
  EXPECT_LE(tile->imgView_InfoBg->frame().maxY(), kHeight);
  overlayShown(shot);
  EXPECT_TRUE(Near(shot.at(nx, ny), drawn, 2)) << Text(shot.at(nx, ny)) << " want " << Text(drawn);
  EXPECT_FALSE(Near(drawn, reference.at(nx, ny), 8)) << "the overlay must differ from the picture there";
}

// A meeting window's tiles are made and started before the window shows: the render,
// added without a window, draws into the tile's native window once the window is shown.
TEST_P(VideoTileRender, ATileStartedBeforeItsWindowShowsDrawsOnceItShows) {
  auto later = NSWindow::make(NSMakeRect(0, 1080 - kHeight, kWidth, kHeight));
  auto tile = Tile(NSMakeRect(0, 0, kWidth, kHeight), later.get());
  ASSERT_TRUE(tile->startVideo());
  ASSERT_NE(tile->userRenderID, 0u);
  window->close();
  window = later;
  display->attach(window);
  window->makeKeyAndOrderFront();
  Play(tile->userRenderID, [&] { return tile->state == 2; });

  const int y = 200;
  const auto barsShown = [&](const Screenshot& shot) {
    for (int bar = 0; bar < 7; ++bar) {
      const int x = kWidth * (2 * bar + 1) / 14;
      if (!Near(shot.at(x, y), reference.at(x, y), 8)) return false;
    }
    return true;
  };
  const Screenshot shot = Shot(barsShown);
  ASSERT_TRUE(shot.ok());
  EXPECT_TRUE(barsShown(shot)) << "first bar " << Text(shot.at(kWidth / 14, y)) << " want "
                               << Text(reference.at(kWidth / 14, y));
}

// Leaving the room destroys a playing tile without removeVideo: its render is gone from
// the manager before the next drawing takes the picture's native window away.
TEST_P(VideoTileRender, ADestroyedTileLeavesNoRenderDrawingIntoItsWindow) {
  auto tile = Tile(NSMakeRect(0, 0, kWidth, kHeight));
  ASSERT_TRUE(tile->startVideo());
  const uint32_t id = tile->userRenderID;
  Play(id, [&] { return tile->state == 2; });
  VideoRenderState state{};
  ASSERT_EQ(render->manager()->GetState(id, &state), S_OK);
  tile->destroy();
  EXPECT_NE(render->manager()->GetState(id, &state), S_OK);
  tile->removeFromSuperview();
  NSRunLoop::runUntilIdle();
  display->pumpEvents();
}

// Two live tiles swap places: each picture follows its tile to the other rectangle.
TEST_P(VideoTileRender, SwappedTilesTakeTheirPicturesAlong) {
  auto left = Tile(NSMakeRect(0, 0, kWidth / 2, kHeight));
  auto right = Tile(NSMakeRect(kWidth / 2, 0, kWidth / 2, kHeight));
  left->index = 0;
  right->index = 1;
  ASSERT_TRUE(left->startVideo());
  ASSERT_TRUE(right->startVideo());
  left->setVideoDisplayMode(1);
  right->setVideoDisplayMode(1);
  // The left tile is fed, the right one not: only the left rectangle shows the bars,
  // squeezed to half the width.
  Play(left->userRenderID, [&] { return left->state == 2; });
  const auto barsAt = [&](const Screenshot& shot, int originX) {
    for (int bar = 0; bar < 7; ++bar) {
      const int x = (2 * bar + 1) * kWidth / 14;
      if (!Near(shot.at(originX + x / 2, 100), reference.at(x, 100), 12)) return false;
    }
    return true;
  };
  const Screenshot before = Shot([&](const Screenshot& shot) { return barsAt(shot, 0); });
  ASSERT_TRUE(before.ok());
  EXPECT_TRUE(barsAt(before, 0));
  EXPECT_FALSE(barsAt(before, kWidth / 2));
  left->swapWithOther(right);
  const Screenshot after = Shot([&](const Screenshot& shot) { return barsAt(shot, kWidth / 2); });
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(barsAt(after, kWidth / 2)) << "the fed tile's picture moved right";
  EXPECT_FALSE(barsAt(after, 0)) << "and left the left rectangle";
}

// Tiles of a meeting come and go: each started tile made its native window (and the
// render's own under it); none is left once the tiles are destroyed, and the X server
// reports no error on the way.
TEST_P(VideoTileRender, AHundredTilesMadeAndDestroyedLeaveNoWindowAndNoXError) {
  Display* probe = XOpenDisplay(screen.display().c_str());
  ASSERT_NE(probe, nullptr);
  const Window top = Window(display->windowId(*window));
  const auto children = [&] {
    Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(probe, top, &root, &parent, &list, &count)) return -1;
    if (list) XFree(list);
    return int(count);
  };
  NSRunLoop::runUntilIdle();
  display->pumpEvents();
  const int before = children();
  int most = before;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 100; ++i) {
    auto tile = Tile(NSMakeRect(0, 0, kWidth / 2, kHeight / 2));
    tile->setUserName("guest", 1);
    tile->setHiddenUserNameAndVideoInfo(false, false);
    if (!tile->startVideo()) break;
    NSRunLoop::runUntilIdle();
    display->pumpEvents();
    most = std::max(most, children());
    tile->destroy();
    tile->removeFromSuperview();
    tiles.pop_back();
    NSRunLoop::runUntilIdle();
    display->pumpEvents();
  }
  XSync(probe, False);
  const int after = children();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  XCloseDisplay(probe);
  EXPECT_GT(most, before) << "a started tile shows its picture in a window of its own";
  EXPECT_EQ(after, before);
  EXPECT_EQ(printed.find("X error"), std::string::npos) << printed.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Views, VideoTileRender, ::testing::Values("0", "1"),
                         [](const ::testing::TestParamInfo<const char*>& view) {
                           return std::string(view.param) == "0" ? "OpenGL" : "Software";
                         });

}  // namespace
