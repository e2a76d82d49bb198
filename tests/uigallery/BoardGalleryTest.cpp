// The board page of the gallery: a whiteboard tab of five pages in the data area with
// both menu windows open. Its picture, read with ImageMagick: the light green page, the
// first line's red stroke where the scene puts it, the toolbar's "32374A" panel and the
// label's "515671". Live on an Xvfb display of the test's own: a right click (xdotool)
// outside the colour menu closes both menus and still presses the button under it, and
// the window then equals its picture.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace board_gallery_test {

using gallerycapture::Box;
using gallerycapture::NamedView;

class BoardGallery : public ::testing::Test {
 protected:
  std::string RunPicture(const std::string& png) {
    return gallerycapture::RunPicture(UIGALLERY, "board", png, m_dir / "board.out");
  }
  // The pixel as ImageMagick reads it, "RRGGBB".
  std::string Magick(const std::string& png, int x, int y) {
    const std::string log = m_dir / ("magick-" + std::to_string(x) + "-" + std::to_string(y) + ".txt");
    testsupport::ChildProcess convert({"convert", png, "-format",
                                       "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"},
                                      log);
    EXPECT_EQ(convert.Wait(30000), 0) << testsupport::ReadFile(log);
    std::string text = testsupport::ReadFile(log);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text.substr(0, 6);
  }
  testsupport::TempHome m_home;
  testsupport::TempDir m_dir;
};

TEST_F(BoardGallery, PageStrokeToolbarAndLabelColours) {
  const std::string png = m_dir / "board.png";
  const std::string out = RunPicture(png);
  const Box page = NamedView(out, "page"), toolbar = NamedView(out, "toolbar"), label = NamedView(out, "label");
  ASSERT_EQ(page.w, 640) << out;
  ASSERT_EQ(page.h, 480) << out;
  ASSERT_EQ(toolbar.w, 420) << out;
  ASSERT_GT(label.w, 0) << out;
  // A corner of the page no object covers, and the first line, 4 wide from (20, 30) to (220, 30).
  EXPECT_EQ(Magick(png, page.x + 630, page.y + 470), "E6FAEB");
  EXPECT_EQ(Magick(png, page.x + 120, page.y + 30), "FF0000");
  EXPECT_EQ(Magick(png, page.x + 120, page.y + 36), "E6FAEB");
  EXPECT_EQ(Magick(png, toolbar.x + toolbar.w / 2, toolbar.y + 3), "32374A");
  EXPECT_EQ(Magick(png, label.x + 3, label.y + label.h / 2), "515671");
}

TEST_F(BoardGallery, ARightClickOutsideTheMenusClosesThemAndPressesTheButtonThenTheWindowEqualsItsPicture) {
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string png = m_dir / "headless.png";
  RunPicture(png);
  testsupport::PngPicture headless(png);
  ASSERT_TRUE(headless.ok());
  const std::string out = m_dir / "live.out";
  testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                     "--page", "board", "--live"},
                                    out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "colour menu shown", 30000)) << testsupport::ReadFile(out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "zoom menu shown", 30000)) << testsupport::ReadFile(out);
  const std::string printed = testsupport::ReadFile(out);
  const std::string id = gallerycapture::WindowId(printed);
  ASSERT_FALSE(id.empty());
  const Box probe = NamedView(printed, "probe");
  ASSERT_GT(probe.w, 0) << printed;
  const Box where = gallerycapture::ScreenBox(xvfb.display(), id, m_dir / "xwininfo.log");
  ASSERT_GT(where.w, 0);
  const int x = where.x + probe.x + probe.w / 2, y = where.y + probe.y + probe.h / 2;
  EXPECT_EQ(gallerycapture::RunQuiet({"env", "DISPLAY=" + xvfb.display(), "xdotool", "mousemove", std::to_string(x),
                                      std::to_string(y), "click", "3"},
                                     m_dir / "xdotool.log"),
            0);
  EXPECT_TRUE(testsupport::WaitForFileText(out, "colour menu closed", 30000)) << testsupport::ReadFile(out);
  EXPECT_TRUE(testsupport::WaitForFileText(out, "zoom menu closed", 30000)) << testsupport::ReadFile(out);
  EXPECT_TRUE(testsupport::WaitForFileText(out, "probe pressed", 30000))
      << "the click reached the window: " << testsupport::ReadFile(out);
  EXPECT_LE(gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path()), 2);
}

}  // namespace board_gallery_test
