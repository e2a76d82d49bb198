// The gallery's tiles page: the video tile in each of its five states, as a picture; with
// a clip, live on an Xvfb of the test's own, a remote tile playing it and a local tile
// previewing a virtual camera.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/XvfbServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/uigallery/GalleryCapture.h"

namespace {

using gallerycapture::Box;
using gallerycapture::CountOtherThan;
using gallerycapture::NamedView;

TEST(TilesGallery, EachStateShowsItsOwnLookAndBoundTilesTheirName) {
  testsupport::TempHome home;
  testsupport::TempDir dir;
  const std::string png = dir / "tiles.png";
  const std::string out = gallerycapture::RunPicture(UIGALLERY, "tiles", png, dir / "tiles.out");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  Box tiles[5];
  uint32_t side[5];
  for (int state = 0; state < 5; ++state) {
    tiles[state] = NamedView(out, "tile" + std::to_string(state));
    ASSERT_GT(tiles[state].w, 0) << out;
    // Beside the centred logo, below the name.
    side[state] = picture.at(tiles[state].x + 20, tiles[state].y + tiles[state].h / 2);
  }
  EXPECT_EQ(side[0], side[4]) << "empty and stopped show the no-video background";
  EXPECT_EQ(side[0], side[1]) << "loading too";
  EXPECT_NE(side[3], side[0]) << "paused shows its own background";
  EXPECT_NE(side[2], side[0]) << "playing shows the picture's view";
  EXPECT_NE(side[2], side[3]);
  // The name's corner: plain on the empty tile, the name over it on bound ones.
  for (int state = 0; state < 5; ++state) {
    const Box corner{tiles[state].x + 4, tiles[state].y + 2, 50, 24};
    const int marked = CountOtherThan(picture, corner, side[state]);
    if (state == 0) {
      EXPECT_EQ(marked, 0);
    } else {
      EXPECT_GT(marked, 20) << "state " << state;
    }
  }
}

// The clip's bars on screen: the middle of the tile, as wide as the clip, is the green bar
// (ffmpeg's 75 % green); the local tile shows its camera's blue (40, 120, 220).
TEST(TilesGallery, WithAClipARemoteTilePlaysItAndTheLocalOneShowsItsCamera) {
  testsupport::TempHome home;
  testsupport::TempDir dir;
  testsupport::XvfbServer xvfb("1920x1080x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string clip = dir / "bars.h264";
  ASSERT_EQ(testsupport::Shell("ffmpeg -nostdin -v error -y -f lavfi -i smptebars=s=640x360:r=25 -t 2 -c:v libx264 "
                               "-preset veryfast -profile:v baseline -pix_fmt yuv420p -g 25 -f h264 '" + clip + "'"),
            0);
  const std::string out = dir / "live.out";
  testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                     "--page", "tiles", "--clip", clip, "--live"},
                                    out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "state remote 2", 30000)) << testsupport::ReadFile(out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "state local 2", 30000)) << testsupport::ReadFile(out);
  const std::string output = testsupport::ReadFile(out);
  const std::string id = gallerycapture::WindowId(output);
  const Box remote = NamedView(output, "remote"), local = NamedView(output, "local");
  ASSERT_FALSE(id.empty());
  ASSERT_GT(remote.w, 0) << output;
  ASSERT_GT(local.w, 0) << output;
  const auto rgb = [](uint32_t c) { return std::to_string(c >> 16 & 0xFF) + "," + std::to_string(c >> 8 & 0xFF) + "," + std::to_string(c & 0xFF); };
  const auto green = [](uint32_t c) { return (c >> 8 & 0xFF) > 150 && (c >> 16 & 0xFF) < 40 && (c & 0xFF) < 40; };
  const auto blue = [](uint32_t c) { return (c & 0xFF) > 180 && (c >> 16 & 0xFF) < 80 && (c >> 8 & 0xFF) > 80 && (c >> 8 & 0xFF) < 160; };
  uint32_t bar = 0, camera = 0;
  // The renders draw on threads of their own: read until both show, bounded in time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string png = dir / "live.png";
    if (gallerycapture::Capture(xvfb.display(), id, png, dir.path())) {
      testsupport::PngPicture picture(png);
      if (picture.ok()) {
        bar = picture.at(remote.x + remote.w / 2, remote.y + remote.h / 2);
        camera = picture.at(local.x + local.w / 2, local.y + local.h / 2);
        if (green(bar) && blue(camera)) break;
      }
    }
    usleep(200 * 1000);
  }
  EXPECT_TRUE(green(bar)) << rgb(bar);
  EXPECT_TRUE(blue(camera)) << rgb(camera);
}

// A picture of the page with a clip ends as any other page (the media it started torn
// down in order); a clip that holds no frame is refused with the reason.
TEST(TilesGallery, AClipPictureEndsCleanlyAndAClipWithoutFramesIsRefused) {
  testsupport::TempHome home;
  testsupport::TempDir dir;
  const std::string good = dir / "bars.h264", junk = dir / "junk.h264";
  ASSERT_EQ(testsupport::Shell("ffmpeg -nostdin -v error -y -f lavfi -i smptebars=s=320x180:r=25 -t 1 -c:v libx264 "
                               "-preset veryfast -profile:v baseline -pix_fmt yuv420p -f h264 '" + good + "'"),
            0);
  ASSERT_EQ(testsupport::Shell("head -c 20000 /dev/urandom > '" + junk + "'"), 0);
  const struct {
    std::string clip;
    int status;
    const char* says;
  } cases[] = {{good, 0, ""}, {dir / "missing.h264", 1, "holds no H.264 frame"}, {junk, 1, "holds no H.264 frame"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    const std::string log = dir / "run.out";
    const int status = gallerycapture::RunQuiet(
        {"env", "-u", "DISPLAY", UIGALLERY, "--page", "tiles", "--clip", c.clip, "--png", dir / "tiles.png"}, log);
    const std::string output = testsupport::ReadFile(log);
    EXPECT_EQ(status, c.status) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
}

}  // namespace
