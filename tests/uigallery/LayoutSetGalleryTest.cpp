// The gallery's layout chooser pages as pictures: the check mark on the layout in force
// (four tiles) and on no other, and a public room's chooser for 16 tiles one row lower,
// picture-in-picture in the place of 25.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/uigallery/GalleryCapture.h"

// Named: the suite's sources are compiled together.
namespace layoutset_gallery_test {

using gallerycapture::Box;
using gallerycapture::NamedView;

constexpr uint32_t kCheckBlue = 0x2F6FEB;

int Blue(const testsupport::PngPicture& picture, const Box& box) {
  return box.w * box.h - gallerycapture::CountOtherThan(picture, box, kCheckBlue);
}

TEST(LayoutSetGallery, TheCheckMarkSitsOnTheLayoutInForceAndAPublicRoomLosesARow) {
  testsupport::TempHome home;
  testsupport::TempDir dir;
  const std::string full = dir / "layoutset.png", trimmed = dir / "layoutset-public.png";
  const std::string out = gallerycapture::RunPicture(UIGALLERY, "layoutset", full, dir / "layoutset.out");
  const std::string outPublic = gallerycapture::RunPicture(UIGALLERY, "layoutset-public", trimmed, dir / "public.out");
  testsupport::PngPicture picture(full), publicPicture(trimmed);
  ASSERT_TRUE(picture.ok() && publicPicture.ok()) << out << outPublic;
  EXPECT_GT(Blue(picture, NamedView(out, "split4")), 30) << "the check mark on four tiles";
  EXPECT_EQ(Blue(picture, NamedView(out, "standard")), 0);
  EXPECT_EQ(Blue(picture, NamedView(out, "pinp")), 0);
  EXPECT_EQ(picture.height() - publicPicture.height(), 96) << "one row of items lower";
  const Box pinp = NamedView(out, "pinp"), moved = NamedView(outPublic, "pinp");
  EXPECT_EQ(moved.x, pinp.x) << "where 25 stood: the second of the third row";
  EXPECT_EQ(moved.y, pinp.y - 96);
}

}  // namespace layoutset_gallery_test
