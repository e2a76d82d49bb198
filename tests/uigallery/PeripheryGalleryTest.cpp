// The gallery's periphery page as a picture: the three columns in their panes' colours at
// the standard layout's widths, and the recording tool item's two pictures above its
// white clock over the toolbar's record button.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/uigallery/GalleryCapture.h"

// Named: the suite's sources are compiled together.
namespace periphery_gallery_test {

using gallerycapture::Box;
using gallerycapture::NamedView;

TEST(PeripheryGallery, TheColumnsFillTheirPanesAndTheItemShowsItsPicturesAndClock) {
  testsupport::TempHome home;
  testsupport::TempDir dir;
  const std::string png = dir / "periphery.png";
  const std::string out = gallerycapture::RunPicture(UIGALLERY, "periphery", png, dir / "periphery.out");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  struct Pane {
    const char* name;
    uint32_t colour;
    int x, w;
  } const panes[] = {{"left", 0x4A90D9, 0, 700}, {"centre", 0x1E2230, 700, 200}, {"right", 0xEDEDF2, 900, 300}};
  for (const Pane& pane : panes) {
    SCOPED_TRACE(pane.name);
    const Box b = NamedView(out, pane.name);
    EXPECT_EQ(b.x, pane.x) << out;
    EXPECT_EQ(b.w, pane.w);
    EXPECT_EQ(b.h, 600);
    EXPECT_EQ(gallerycapture::CountOtherThan(picture, b, pane.colour), 0);
  }
  const Box item = NamedView(out, "item"), time = NamedView(out, "time");
  ASSERT_GT(item.w, 0) << out;
  const Box pause = NamedView(out, "pause"), stop = NamedView(out, "stop");
  auto runs = [&](int from, int to, int y) {
    int count = 0;
    bool in = false;
    for (int x = from; x < to; ++x) {
      const bool hit = picture.at(x, y) == 0xC9CED9;
      count += hit && !in;
      in = hit;
    }
    return count;
  };
  // Above the symbols: the pause picture, a gap, the stop picture.
  EXPECT_EQ(runs(item.x, item.x + item.w, pause.y + 6), 2);
  // Across their middle the symbols tell the buttons apart: two bars, one square.
  EXPECT_EQ(runs(pause.x, pause.x + pause.w, pause.y + pause.h / 2), 3) << "the pause bars";
  EXPECT_EQ(runs(stop.x, stop.x + stop.w, stop.y + stop.h / 2), 2) << "the stop square";
  EXPECT_GT(time.w * time.h - gallerycapture::CountOtherThan(picture, time, 0xFFFFFF), 10) << "the white clock";
}

}  // namespace periphery_gallery_test
