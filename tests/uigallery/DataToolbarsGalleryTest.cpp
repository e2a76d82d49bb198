// The data-area toolbars page and the share page of the gallery, as pictures and as
// live windows on an Xvfb display of the test's own: every panel dark "32374A" inside
// with rounded corners over the tab area's colour, at the widths its buttons give; the
// live toolbars equal their picture; and a click (xdotool) into the share window while
// the switcher is open closes the switcher and still reaches the share window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace data_toolbars_gallery_test {

using gallerycapture::Box;
using gallerycapture::NamedView;

constexpr uint32_t kPanel = 0x32374A, kArea = 0xE3E7F1;

class DataToolbarsGallery : public ::testing::Test {
 protected:
  std::string RunPicture(const std::string& page, const std::string& png) {
    return gallerycapture::RunPicture(UIGALLERY, page, png, m_dir / (page + ".out"));
  }
  testsupport::TempHome m_home;
  testsupport::TempDir m_dir;
};

TEST_F(DataToolbarsGallery, EveryPanelIsDarkInsideWithRoundedCornersAtItsWidth) {
  const std::string png = m_dir / "datatoolbars.png";
  const std::string out = RunPicture("datatoolbars", png);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  // Full and reduced: whiteboard, desktop, media, vote; the whiteboard without colour.
  const int widths[] = {343, 213, 172, 82, 172, 82, 172, 82, 303};
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    const Box panel = NamedView(out, "panel" + std::to_string(n));
    ASSERT_EQ(panel.w, widths[n - 1]) << out;
    ASSERT_EQ(panel.h, 40);
    // The rows above the buttons and the band beside them are the panel's colour.
    EXPECT_EQ(gallerycapture::CountOtherThan(picture, {panel.x + 6, panel.y + 1, panel.w - 12, 6}, kPanel), 0);
    EXPECT_EQ(gallerycapture::CountOtherThan(picture, {panel.x + 1, panel.y + 6, 5, panel.h - 12}, kPanel), 0);
    EXPECT_EQ(picture.at(panel.x + panel.w / 2, panel.y + panel.h - 2), kPanel);
    // Rounded: the corners show the tab area.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{panel.x, panel.y},
                                                               {panel.x + panel.w - 1, panel.y},
                                                               {panel.x, panel.y + panel.h - 1},
                                                               {panel.x + panel.w - 1, panel.y + panel.h - 1}})
      EXPECT_EQ(picture.at(x, y), kArea) << x << "," << y;
    // Something is drawn on it: its buttons.
    EXPECT_GT(gallerycapture::CountOtherThan(picture, panel, kPanel), 200);
  }
}

TEST_F(DataToolbarsGallery, TheLiveToolbarsEqualTheirPicture) {
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string png = m_dir / "headless.png";
  RunPicture("datatoolbars", png);
  testsupport::PngPicture headless(png);
  ASSERT_TRUE(headless.ok());
  const std::string out = m_dir / "live.out";
  testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                     "--page", "datatoolbars", "--live"},
                                    out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "view ", 30000)) << testsupport::ReadFile(out);
  const std::string id = gallerycapture::WindowId(testsupport::ReadFile(out));
  ASSERT_FALSE(id.empty());
  EXPECT_LE(gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path()), 2);
}

TEST_F(DataToolbarsGallery, AClickIntoTheShareWindowClosesTheSwitcherAndStillReachesTheWindow) {
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string out = m_dir / "live.out";
  testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                     "--page", "share", "--live"},
                                    out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "switcher shown", 30000)) << testsupport::ReadFile(out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "share tab local", 30000)) << testsupport::ReadFile(out);
  const std::string printed = testsupport::ReadFile(out);
  const std::string id = gallerycapture::WindowId(printed);
  ASSERT_FALSE(id.empty());
  const Box online = NamedView(printed, "online");
  ASSERT_GT(online.w, 0) << printed;
  const Box where = gallerycapture::ScreenBox(xvfb.display(), id, m_dir / "xwininfo.log");
  ASSERT_GT(where.w, 0);
  const int x = where.x + online.x + online.w / 2, y = where.y + online.y + online.h / 2;
  EXPECT_EQ(gallerycapture::RunQuiet({"env", "DISPLAY=" + xvfb.display(), "xdotool", "mousemove", std::to_string(x),
                                      std::to_string(y), "click", "1"},
                                     m_dir / "xdotool.log"),
            0);
  EXPECT_TRUE(testsupport::WaitForFileText(out, "switcher closed", 30000)) << testsupport::ReadFile(out);
  EXPECT_TRUE(testsupport::WaitForFileText(out, "share tab online", 30000))
      << "the click reached the share window: " << testsupport::ReadFile(out);
}

}  // namespace data_toolbars_gallery_test
