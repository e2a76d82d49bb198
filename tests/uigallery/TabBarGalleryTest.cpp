// The data area's tab bar over its empty placard, as the gallery's picture and as a live
// window on an Xvfb display of the test's own (read back with xwd and ImageMagick): the
// selected tab's title in blue, the others in black, the placard's own colour around its
// picture and texts, and the clock running in the live window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

// Named: the suite's sources are compiled together.
namespace tab_bar_gallery_test {

using gallerycapture::Box;
using gallerycapture::NamedView;

// Colours as picture.at returns them, with red in the highest of the three bytes: 0x3C98FE is red
// 0x3C, green 0x98 and blue 0xFE.
constexpr uint32_t kSelectedTitle = 0x3C98FE, kTitle = 0x000000, kPlacard = 0xE3E7F1;

// Works by subtraction: the box's area less the pixels of any other colour, so a box of 40 x 10
// with 380 others gives 20.
int CountOf(const testsupport::PngPicture& picture, const Box& b, uint32_t colour) {
  return b.w * b.h - gallerycapture::CountOtherThan(picture, b, colour);
}

// The right and bottom edges are outside: a box at x 10 of width 5 holds 10 to 14, and one without
// width holds nothing.
bool Inside(const Box& b, int x, int y) { return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h; }

class TabBarGallery : public ::testing::Test {
 protected:
  // Returns the gallery's output, from which NamedView takes the boxes. Calls within one test
  // share the log tabbar.out, whatever picture they write.
  std::string RunPicture(const std::string& png) {
    return gallerycapture::RunPicture(UIGALLERY, "tabbar", png, m_dir / "tabbar.out");
  }
  testsupport::TempHome m_home;
  testsupport::TempDir m_dir;
};

TEST_F(TabBarGallery, TheSelectedTitleIsBlueTheOthersBlackAndThePlacardKeepsItsColourAroundItsParts) {
  const std::string png = m_dir / "tabbar.png";
  const std::string out = RunPicture(png);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  for (int tab = 1; tab <= 4; ++tab) {
    SCOPED_TRACE(tab);
    const Box title = NamedView(out, "title" + std::to_string(tab));
    ASSERT_GT(title.w, 0) << out;
    // Tab 3 is the one the page shows selected, so titles 1, 2 and 4 must hold black and no blue,
    // and title 3 the reverse.
    const bool selected = tab == 3;
    EXPECT_GT(CountOf(picture, title, selected ? kSelectedTitle : kTitle), 10);
    EXPECT_EQ(CountOf(picture, title, selected ? kTitle : kSelectedTitle), 0);
  }
  const Box empty = NamedView(out, "empty");
  const std::vector<Box> parts = {NamedView(out, "emptyimage"), NamedView(out, "welcome"), NamedView(out, "nocontent")};
  ASSERT_GT(empty.w, 0);
  int others = 0, checked = 0;
  for (int y = empty.y; y < empty.y + empty.h; ++y)
    for (int x = empty.x; x < empty.x + empty.w; ++x) {
      // The three parts are left out here and get their own check at the end, since their pixels
      // are meant to differ from the placard.
      if (std::any_of(parts.begin(), parts.end(), [&](const Box& b) { return Inside(b, x, y); })) continue;
      ++checked;
      others += picture.at(x, y) != kPlacard;
    }
  // Keeps the zero below from passing on too little: a placard of 700 x 400 has only 280000 pixels
  // and fails here, as do part boxes that cover too much of it.
  EXPECT_GT(checked, 300000);
  EXPECT_EQ(others, 0);
  for (const Box& part : parts) EXPECT_GT(gallerycapture::CountOtherThan(picture, part, kPlacard), 100);
}

TEST_F(TabBarGallery, TheLiveWindowEqualsItsPictureAndItsClockRuns) {
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string png = m_dir / "headless.png";
  // The boxes of the headless run serve for the live window too, which holds because captures of
  // another size are skipped below.
  const std::string headlessOut = RunPicture(png);
  testsupport::PngPicture headless(png);
  ASSERT_TRUE(headless.ok());
  const Box clock = NamedView(headlessOut, "clock");
  ASSERT_GT(clock.w, 0);
  const std::string out = m_dir / "live.out";
  testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                     "--page", "tabbar", "--live"},
                                    out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "view ", 30000)) << testsupport::ReadFile(out);
  const std::string id = gallerycapture::WindowId(testsupport::ReadFile(out));
  ASSERT_FALSE(id.empty());
  // The headless picture has the clock at 00:00, so captures start only once the live one has
  // reported a later time.
  ASSERT_TRUE(testsupport::WaitForFileText(out, "clock 00:01", 30000)) << testsupport::ReadFile(out);
  // The clock's text differs by now; everything else must match the picture.
  int worst = 256, clockChanged = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The starting 256 is above any difference of two channel values (at most 255), so if no capture
  // succeeds before the deadline both expectations fail.
  while ((worst > 2 || clockChanged == 0) && std::chrono::steady_clock::now() < deadline) {
    const std::string live = m_dir / "live.png";
    if (!gallerycapture::Capture(xvfb.display(), id, live, m_dir.path())) continue;
    testsupport::PngPicture picture(live);
    if (!picture.ok() || picture.width() != headless.width() || picture.height() != headless.height()) continue;
    // Both results start afresh for each capture, so the loop ends early only when one and the
    // same picture matches outside the clock and differs inside it.
    worst = 0;
    clockChanged = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const int d = testsupport::ChannelDistance(picture.at(x, y), headless.at(x, y));
        // A difference of 2 is tolerated on both sides: 3 inside the clock counts as a change, 3
        // elsewhere calls for another capture.
        if (Inside(clock, x, y)) clockChanged += d > 2;
        else worst = std::max(worst, d);
      }
  }
  EXPECT_LE(worst, 2);
  EXPECT_GT(clockChanged, 0) << "the live clock still shows 00:00";
}

}  // namespace tab_bar_gallery_test
