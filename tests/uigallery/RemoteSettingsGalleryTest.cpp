// The remote member settings window (uigallery --page remote-settings), filled from
// scripted replies: each tab's picture shows the selected tab's title in its blue and
// the other's in grey, the audio tab its three pop-ups and two sliders, the video tab its
// camera and resolution; the live window on Xvfb equals the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace {

using gallerycapture::Box;

constexpr uint32_t kRemoteSelectedTitle = 0x2391E5;  // 35, 145, 229
constexpr uint32_t kRemoteNormalTitle = 0x3A4554;    // 58, 69, 84

class RemoteSettingsGallery : public ::testing::Test {
 protected:
  // The page's picture of a tab; what the gallery printed.
  std::string Picture(const std::string& tab, const std::string& png) {
    const std::string out = m_dir / (tab + ".out");
    testsupport::ChildProcess child({"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", "remote-settings",
                                     "--tab", tab, "--png", png},
                                    out);
    EXPECT_EQ(child.Wait(60000), 0) << testsupport::ReadFile(out);
    return testsupport::ReadFile(out);
  }
  // Pixels within 24 a channel of the colour in the title part of a side-bar button (right
  // of its icon): the text's strokes, whose edges blend into the background.
  static int TitlePixels(const testsupport::PngPicture& picture, const Box& tab, uint32_t colour) {
    auto near = [colour](uint32_t pixel) {
      for (int shift : {16, 8, 0})
        if (std::abs(int(pixel >> shift & 0xFF) - int(colour >> shift & 0xFF)) > 24) return false;
      return true;
    };
    int n = 0;
    for (int y = tab.y; y < tab.y + tab.h; ++y)
      for (int x = tab.x + 44; x < tab.x + tab.w; ++x) n += near(picture.at(x, y));
    return n;
  }
  testsupport::TempDir m_dir;
};

TEST_F(RemoteSettingsGallery, EachTabShowsItsTitleInBlueAndItsControls) {
  for (const std::string tab : {"audio", "video"}) {
    const std::string png = m_dir / (tab + ".png");
    const std::string out = Picture(tab, png);
    testsupport::PngPicture picture(png);
    ASSERT_TRUE(picture.ok()) << out;
    const Box selected = gallerycapture::NamedView(out, tab + "Tab");
    const Box other = gallerycapture::NamedView(out, tab == "audio" ? "videoTab" : "audioTab");
    ASSERT_GT(selected.w, 0) << out;
    EXPECT_GT(TitlePixels(picture, selected, kRemoteSelectedTitle), 10) << tab;
    EXPECT_EQ(TitlePixels(picture, other, kRemoteSelectedTitle), 0) << tab;
    EXPECT_GT(TitlePixels(picture, other, kRemoteNormalTitle), 10) << tab;
    const auto shown = tab == "audio" ? std::vector<std::string>{"microphone", "speaker", "codec", "volume", "micVolume"}
                                      : std::vector<std::string>{"camera", "resolution", "frame", "bitrate"};
    for (const std::string& name : shown)
      EXPECT_GT(gallerycapture::CountOtherThan(picture, gallerycapture::NamedView(out, name), 0xFFFFFF), 20)
          << tab << " " << name;
  }
}

TEST_F(RemoteSettingsGallery, TheLiveWindowEqualsItsPicture) {
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string png = m_dir / "headless.png";
  Picture("video", png);
  testsupport::PngPicture headless(png);
  ASSERT_TRUE(headless.ok());
  const std::string out = m_dir / "live.out";
  testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                     "--page", "remote-settings", "--tab", "video", "--live"},
                                    out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "view ", 30000)) << testsupport::ReadFile(out);
  const std::string id = gallerycapture::WindowId(testsupport::ReadFile(out));
  ASSERT_FALSE(id.empty());
  EXPECT_LE(gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path()), 2);
}

}  // namespace
