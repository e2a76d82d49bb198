// The meeting lists' and the call windows' gallery pages, drawn headless and checked with
// ImageMagick (pixels of a colour in a box, read from `convert ... txt:`): the rooms'
// names, "3/50" counts and codes show ink, the running schedule's "in_Meeting" marker is
// drawn in FF5521 and no room shows one, three call windows stack 30 right of and 40
// above each other from the centre; and both live windows on an Xvfb display of the
// test's own equal their pictures within 2 per channel.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace {

using gallerycapture::Box;
using gallerycapture::NamedView;

// Pixels of the box near the colour `hex` (as "#RRGGBB"), by ImageMagick.
int MagickCount(const std::string& png, const Box& b, const std::string& hex) {
  const std::string geometry =
      std::to_string(b.w) + "x" + std::to_string(b.h) + "+" + std::to_string(b.x) + "+" + std::to_string(b.y);
  // Text is drawn smoothed: its pixels within 20% of the colour count, painted a marker
  // colour no page uses.
  const std::string count =
      testsupport::ShellOutput("convert '" + png + "' -crop " + geometry + " +repage -fuzz 20% -fill '#010203' -opaque '" +
                               hex + "' txt:- | grep -ci '#010203'");
  return std::atoi(count.c_str());
}

class MeetingListsGallery : public ::testing::Test {
 protected:
  std::string Picture(const std::string& page, const std::string& png) {
    return gallerycapture::RunPicture(UIGALLERY, page, png, m_dir / (page + ".out"));
  }
  testsupport::TempHome m_home;
  testsupport::TempDir m_dir;
};

TEST_F(MeetingListsGallery, TheListsShowNamesCountsCodesAndTheRunningMarker) {
  const std::string png = m_dir / "lists.png";
  const std::string out = Picture("meeting-lists", png);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const std::string name = "room" + std::to_string(row);
    const Box title = NamedView(out, name + "-title"), count = NamedView(out, name + "-count"),
              code = NamedView(out, name + "-code");
    ASSERT_GT(title.w, 0) << out;
    EXPECT_GT(gallerycapture::CountOtherThan(picture, title, 0xFFFFFF), 60) << "the room's name";
    EXPECT_GT(gallerycapture::CountOtherThan(picture, count, 0xFFFFFF), 20) << "the members";
    EXPECT_GT(gallerycapture::CountOtherThan(picture, code, 0xFFFFFF), 100) << "the invitation code";
  }
  // The busiest room comes first: "12/100" is wider than "3/50", which is wider than "0/9".
  EXPECT_GT(NamedView(out, "room0-count").w, NamedView(out, "room1-count").w);
  EXPECT_GT(NamedView(out, "room1-count").w, NamedView(out, "room2-count").w);
  const Box marker = NamedView(out, "schedule0-marker");
  ASSERT_GT(marker.w, 0) << out;
  EXPECT_GT(MagickCount(png, marker, "#FF5521"), 20) << "the running schedule's marker";
  EXPECT_EQ(MagickCount(png, NamedView(out, "rooms"), "#FF5521"), 0) << "rooms show no marker";
}

TEST_F(MeetingListsGallery, ThreeCallWindowsStackFromTheCentre) {
  const std::string png = m_dir / "calls.png";
  const std::string out = Picture("calls", png);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  ASSERT_EQ(picture.width(), 1280);
  const Box first = NamedView(out, "call0"), second = NamedView(out, "call1"), third = NamedView(out, "call2");
  ASSERT_GT(third.w, 0) << out;
  EXPECT_EQ(first.x, (1280 - 400) / 2);
  EXPECT_EQ(first.y, (800 - 140) / 2);
  EXPECT_EQ(second.x - first.x, 30);
  EXPECT_EQ(first.y - second.y, 40) << "40 higher on the screen";
  EXPECT_EQ(third.x - second.x, 30);
  EXPECT_EQ(second.y - third.y, 40);
  // The last window lies on top, whole: its picture, the white name and prompt, a green
  // and a red round button.
  EXPECT_GT(MagickCount(png, third, "#2B63D9"), 400 * 140 / 3);
  EXPECT_GT(MagickCount(png, third, "#FFFFFF"), 200) << "the name and the prompt";
  EXPECT_GT(MagickCount(png, third, "#2DBE60"), 1000) << "accept";
  EXPECT_GT(MagickCount(png, third, "#F2453D"), 1000) << "refuse";
  // Of the others, the strip that shows below the next one.
  EXPECT_GT(MagickCount(png, {first.x, second.y + second.h, first.w, 40}, "#2B63D9"), 400 * 40 / 3);
}

TEST_F(MeetingListsGallery, TheLiveWindowsEqualTheirPictures) {
  for (const char* page : {"meeting-lists", "calls"}) {
    SCOPED_TRACE(page);
    const std::string png = m_dir / (std::string(page) + ".png");
    Picture(page, png);
    testsupport::PngPicture headless(png);
    ASSERT_TRUE(headless.ok());
    testsupport::XvfbServer xvfb("1280x800x24");
    ASSERT_FALSE(xvfb.display().empty());
    const std::string out = m_dir / (std::string("live-") + page + ".out");
    testsupport::ChildProcess gallery(
        {"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", page, "--live"}, out);
    ASSERT_TRUE(testsupport::WaitForFileText(out, "window 0x", 30000)) << testsupport::ReadFile(out);
    const std::string text = testsupport::ReadFile(out);
    const std::string id = gallerycapture::WindowId(text.substr(text.find("window 0x")));
    ASSERT_FALSE(id.empty());
    int worst = gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path());
    if (worst > 2) {
      // The schedules' times follow the hour, which may have turned between the two.
      Picture(page, png);
      testsupport::PngPicture again(png);
      ASSERT_TRUE(again.ok());
      worst = gallerycapture::WorstLiveDistance(xvfb.display(), id, again, m_dir.path());
    }
    EXPECT_LE(worst, 2);
  }
}

}  // namespace
