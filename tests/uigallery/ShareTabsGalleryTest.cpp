// The share tabs page of the gallery as a picture: the desktop-share tab's host panel
// shows its placeholder (the share-blue screen and button) with the caption over white,
// and the media-share tab its music picture over the tab's dark background, each with
// the sharer's badge.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/uigallery/GalleryCapture.h"

namespace share_tabs_gallery_test {

using gallerycapture::Box;
using gallerycapture::NamedView;

constexpr uint32_t kWhite = 0xFFFFFF, kMediaBackground = 0x272829, kShareBlue = 0x3C98FE;

int CountOf(const testsupport::PngPicture& picture, const Box& b, uint32_t colour) {
  return b.w * b.h - gallerycapture::CountOtherThan(picture, b, colour);
}

TEST(ShareTabsGallery, TheHostPanelAndTheMusicPictureShowTheirArtwork) {
  testsupport::TempHome home;
  testsupport::TempDir dir;
  const std::string png = dir / "sharetabs.png";
  const std::string out = gallerycapture::RunPicture(UIGALLERY, "sharetabs", png, dir / "sharetabs.out");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;

  const Box panel = NamedView(out, "hostpanel");
  ASSERT_EQ(panel.w, 310) << out;
  ASSERT_EQ(panel.h, 310);
  // The placeholder's screen and the show-desktop button in the share blue, on white.
  EXPECT_GT(CountOf(picture, panel, kShareBlue), 2000);
  EXPECT_GT(CountOf(picture, panel, kWhite), panel.w * panel.h / 2);
  // The caption's dark text under the picture.
  EXPECT_GT(gallerycapture::CountOtherThan(picture, {panel.x, panel.y + 172, panel.w, 20}, kWhite), 100);

  const Box music = NamedView(out, "mediapicture");
  ASSERT_EQ(music.w, 226) << out;
  ASSERT_EQ(music.h, 156);
  EXPECT_GT(CountOf(picture, music, kShareBlue), 2000) << "the note and its ring";
  const Box media = NamedView(out, "media");
  EXPECT_EQ(picture.at(media.x + 5, media.y + media.h - 5), kMediaBackground);

  // Each badge: "515671" behind the sharer's name, 10 points inside the tab's top left.
  const Box host = NamedView(out, "host");
  EXPECT_EQ(picture.at(host.x + 12, host.y + 32 + 12), 0x515671u);
  EXPECT_EQ(picture.at(media.x + 12, media.y + 12), 0x515671u);
}

}  // namespace share_tabs_gallery_test
