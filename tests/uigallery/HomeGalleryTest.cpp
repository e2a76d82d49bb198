// The home window after a public-cloud sign-in: the headless picture shows the dark title
// bar with the home tab and the head button, and white pages all the way to the window's
// right and bottom edges (the meeting lists' pane right of the buttons, under its search
// and refresh buttons); the live window
// on an Xvfb display of the test's own equals the picture within 2 per channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace {

using gallerycapture::Box;
using gallerycapture::CountOtherThan;
using gallerycapture::NamedView;

constexpr uint32_t kPageWhite = 0xFFFFFF;
constexpr uint32_t kHomeBar = 0x32374A;

class HomeGallery : public ::testing::Test {
 protected:
  std::string RunPicture(const std::string& png) {
    const std::string out = m_dir / "picture.out";
    testsupport::ChildProcess gallery({"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", "home", "--png", png},
                                      out);
    EXPECT_EQ(gallery.Wait(60000), 0) << testsupport::ReadFile(out);
    return testsupport::ReadFile(out);
  }
  testsupport::TempHome m_home;
  testsupport::TempDir m_dir;
};

TEST_F(HomeGallery, ThePagesAreWhiteToTheWindowsRightAndBottomEdges) {
  const std::string png = m_dir / "home.png";
  const std::string out = RunPicture(png);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  ASSERT_EQ(picture.width(), 960);
  const Box home = NamedView(out, "home"), head = NamedView(out, "head");
  ASSERT_GT(home.w, 0) << out;
  ASSERT_GT(head.w, 0) << out;
  EXPECT_EQ(picture.at(400, 5), kHomeBar);
  EXPECT_GT(CountOtherThan(picture, home, kHomeBar), 100) << "the home tab shows its picture and title";
  EXPECT_GT(CountOtherThan(picture, head, kHomeBar), 100) << "the head button shows its picture and name";
  const int below = 60, height = picture.height() - below;
  // Right of the buttons' pane (450 wide) the meeting lists' pane: its 40 high tool row
  // with the search and refresh buttons at its right, then white to the edge.
  const int tools = 40;
  EXPECT_GT(CountOtherThan(picture, {850, below, 110, tools}, kPageWhite), 2 * 40) << "the search and refresh buttons";
  EXPECT_EQ(CountOtherThan(picture, {450, below, 400, tools}, kPageWhite), 0);
  EXPECT_EQ(CountOtherThan(picture, {450, below + tools, 510, height - tools}, kPageWhite), 0);
  // No strip under the pages.
  EXPECT_EQ(CountOtherThan(picture, {0, picture.height() - 40, 960, 40}, kPageWhite), 0);
  // The three big buttons show ink on the left pane.
  EXPECT_GT(CountOtherThan(picture, {0, below, 450, height}, kPageWhite), 3 * 2000);
}

TEST_F(HomeGallery, TheLiveWindowEqualsItsPicture) {
  const std::string png = m_dir / "headless.png";
  RunPicture(png);
  testsupport::PngPicture headless(png);
  ASSERT_TRUE(headless.ok());
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string out = m_dir / "live.out";
  testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                     "--page", "home", "--live"},
                                    out);
  // The page logs "home window shown" before the gallery names its window on a line of its own.
  ASSERT_TRUE(testsupport::WaitForFileText(out, "\nwindow 0x", 30000)) << testsupport::ReadFile(out);
  const std::string text = testsupport::ReadFile(out);
  const std::string id = gallerycapture::WindowId(text.substr(text.find("\nwindow 0x") + 1));
  ASSERT_FALSE(id.empty());
  EXPECT_LE(gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path()), 2);
}

}  // namespace
