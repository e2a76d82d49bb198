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
  // Across the buttons' middle: the pause picture, a gap, the stop picture.
  const Box pause = NamedView(out, "pause");
  int runs = 0;
  bool in = false;
  for (int x = item.x; x < item.x + item.w; ++x) {
    const bool hit = picture.at(x, pause.y + pause.h / 2) == 0xC9CED9;
    runs += hit && !in;
    in = hit;
  }
  EXPECT_EQ(runs, 2);
  EXPECT_GT(time.w * time.h - gallerycapture::CountOtherThan(picture, time, 0xFFFFFF), 10) << "the white clock";
}

}  // namespace periphery_gallery_test
