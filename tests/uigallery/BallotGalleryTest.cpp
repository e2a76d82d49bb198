// The gallery's ballot as a picture: the creator's result rows, the bar of the option two
// of three voters chose over two thirds of its track and the other over one third.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/uigallery/GalleryCapture.h"

namespace ballot_gallery_test {

using gallerycapture::Box;
using gallerycapture::NamedView;

TEST(BallotGallery, TheResultBarsCoverTheirShareOfTheTrack) {
  testsupport::TempHome home;
  testsupport::TempDir dir;
  const std::string png = dir / "ballot.png";
  const std::string out = gallerycapture::RunPicture(UIGALLERY, "ballot", png, dir / "ballot.out");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  if (const char* keep = std::getenv("CORVA_PICTURE_DIR"))
    std::system(("cp '" + png + "' '" + std::string(keep) + "/gallery-ballot.png'").c_str());
  struct Case {
    const char* bar;
    const char* track;
    double share;
    uint32_t colour;
  } cases[] = {{"bar0", "track0", 1.0 / 3, 0x2291E5}, {"bar1", "track1", 2.0 / 3, 0xF5A623}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bar);
    const Box bar = NamedView(out, c.bar), track = NamedView(out, c.track);
    ASSERT_GT(track.w, 100) << out;
    EXPECT_NEAR(bar.w, track.w * c.share, 1);
    EXPECT_EQ(bar.x, track.x);
    // The picture shows the bar's colour up to its end and the track's after it.
    const int y = bar.y + bar.h / 2;
    EXPECT_EQ(picture.at(bar.x + 2, y), c.colour);
    EXPECT_EQ(picture.at(bar.x + bar.w - 2, y), c.colour);
    EXPECT_EQ(picture.at(bar.x + bar.w + 2, y), 0xE6E7E8u);
  }
}

}  // namespace ballot_gallery_test
