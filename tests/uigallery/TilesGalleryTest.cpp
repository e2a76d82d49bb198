// The gallery's tiles page: the video tile in each of its five states, as a picture.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PngPicture.h"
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

}  // namespace
