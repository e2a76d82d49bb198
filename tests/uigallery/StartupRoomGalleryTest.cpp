// The start-up room window with a progress text, alone and with its password sheet, as
// the gallery's picture and as a live window on an Xvfb display of the test's own (read
// back with xwd and ImageMagick).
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
using gallerycapture::Boxes;
using gallerycapture::CountOtherThan;
using gallerycapture::NamedView;

constexpr uint32_t kStartupWhite = 0xFFFFFF, kStartupTitleBar = 0x32374A;

class StartupRoomGallery : public ::testing::Test {
 protected:
  std::string RunPicture(const std::string& png, const std::string& page) {
    return gallerycapture::RunPicture(UIGALLERY, page, png, m_dir / (page + ".out"));
  }
  testsupport::TempHome m_home;
  testsupport::TempDir m_dir;
};

TEST_F(StartupRoomGallery, TheWindowShowsItsTitleBarArtworkTheLoadingAndTheProgressText) {
  const std::string png = m_dir / "startup.png";
  const std::string out = RunPicture(png, "startup");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  EXPECT_EQ(picture.width(), 400);
  const Box bar = NamedView(out, "titlebar"), state = NamedView(out, "state"), loading = NamedView(out, "loading");
  ASSERT_GT(bar.w, 0) << out;
  // The title bar's picture right of the title text, in its one colour.
  EXPECT_EQ(CountOtherThan(picture, {bar.x + bar.w - 60, bar.y + 4, 50, bar.h - 8}, kStartupTitleBar), 0);
  EXPECT_GT(CountOtherThan(picture, state, kStartupWhite), 20) << "progress text";
  EXPECT_GT(CountOtherThan(picture, loading, kStartupWhite), 20) << "loading picture";
  EXPECT_EQ(CountOtherThan(picture, {state.x, state.y + state.h + 4, 360, 10}, kStartupWhite), 0) << "nothing between texts";
}

TEST_F(StartupRoomGallery, ThePasswordSheetShowsItsCaptionMessageAndButtons) {
  const std::string png = m_dir / "password.png";
  const std::string out = RunPicture(png, "startup-password");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  const auto texts = Boxes(out, "sheettext");
  ASSERT_EQ(texts.size(), 4u) << out;
  for (const Box& t : texts) {
    EXPECT_GT(t.w, 0);
    // Text or a button face: more than the sheet's one background colour.
    const uint32_t background = picture.at(t.x, t.y + t.h / 2);
    EXPECT_GT(CountOtherThan(picture, t, background), 10) << t.x << "," << t.y;
  }
  // The sheet hangs 22 points below the window's top edge.
  const Box label = texts[0];
  EXPECT_GT(label.y, 22);
  const std::string plain = m_dir / "plain.png";
  RunPicture(plain, "startup");
  testsupport::PngPicture without(plain);
  ASSERT_TRUE(without.ok());
  EXPECT_GT(CountOtherThan(picture, {label.x, label.y, label.w, label.h}, without.at(label.x, label.y)), 10)
      << "the sheet covers the window";
}

TEST_F(StartupRoomGallery, TheLiveWindowsEqualTheirPictures) {
  testsupport::XvfbServer xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty());
  for (const char* page : {"startup", "startup-password"}) {
    SCOPED_TRACE(page);
    const std::string png = m_dir / (std::string(page) + "-headless.png");
    RunPicture(png, page);
    testsupport::PngPicture headless(png);
    ASSERT_TRUE(headless.ok());
    const std::string out = m_dir / (std::string(page) + "-live.out");
    testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                       "--page", page, "--live"},
                                      out);
    ASSERT_TRUE(testsupport::WaitForFileText(out, "view ", 30000)) << testsupport::ReadFile(out);
    const std::string id = gallerycapture::WindowId(testsupport::ReadFile(out));
    ASSERT_FALSE(id.empty());
    EXPECT_LE(gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path()), 2);
  }
}

}  // namespace
