// The invitation window's page of the gallery over the company of tests/data/home: the
// department tree with its root open, the members with their status pictures and the
// chosen ones ticked, the chosen list and its count "(3/100)"; the live window on an
// Xvfb display of the test's own equals the picture within 2 per channel.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PngPicture.h"
#include "tests/uigallery/GalleryCapture.h"
#include "tests/uigallery/GalleryPage.h"

namespace invite_gallery_test {

using gallerycapture::Box;
using gallerycapture::CountWithin;
using gallerycapture::NamedView;

constexpr uint32_t kOnline = 0x2EB872, kMeeting = 0xF5A623, kOffline = 0xB8BEC9, kTickBlue = 0x0F87E4;
constexpr int kRow = 40;

class InviteGallery : public gallerycapture::GalleryPage {};

TEST_F(InviteGallery, TheTreeTheMembersWithTheirStatesTheChosenListAndTheCountShow) {
  const std::string png = m_dir / "invite.png";
  const std::string out = RunPicture("invite", png, "invite.out");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;

  const Box tree = NamedView(out, "tree"), members = NamedView(out, "members"), chosen = NamedView(out, "chosen"),
            count = NamedView(out, "count");
  ASSERT_EQ(tree.w, 270) << out;
  ASSERT_EQ(members.w, 230) << out;
  ASSERT_EQ(chosen.w, 220) << out;
  // Four department rows (the root open over its three), each with its dark name.
  for (int row = 0; row < 4; ++row)
    EXPECT_GT(gallerycapture::CountOtherThan(picture, {tree.x + 60, tree.y + row * kRow + 12, 100, 16}, 0xF9FBFF), 20)
        << "department row " << row;
  EXPECT_EQ(gallerycapture::CountOtherThan(picture, {tree.x + 60, tree.y + 4 * kRow + 12, 100, 16}, 0xF9FBFF), 0);
  // The eight people, their status dots at the right edge in the three colours, none
  // beside the tick boxes.
  const Box dots = {members.x + 150, members.y, 60, members.h};
  EXPECT_GE(CountWithin(picture, dots, kOnline), 5 * 40);
  EXPECT_GE(CountWithin(picture, dots, kMeeting), 40);
  EXPECT_GE(CountWithin(picture, dots, kOffline), 2 * 40);
  EXPECT_EQ(CountWithin(picture, {members.x, members.y, 60, members.h}, kOnline), 0);
  // Three ticks, three chosen rows with their names, nothing below them.
  EXPECT_GE(CountWithin(picture, {members.x, members.y, 30, members.h}, kTickBlue), 3 * 60);
  for (int row = 0; row < 3; ++row)
    EXPECT_GT(gallerycapture::CountOtherThan(picture, {chosen.x + 20, chosen.y + row * kRow + 12, 120, 16}, 0xF9FBFF), 20)
        << "chosen row " << row;
  EXPECT_EQ(gallerycapture::CountOtherThan(picture, {chosen.x + 20, chosen.y + 3 * kRow + 12, 120, 16}, 0xF9FBFF), 0);
  EXPECT_GT(gallerycapture::CountOtherThan(picture, count, 0xFFFFFF), 100) << "the count line";
  EXPECT_NE(testsupport::ReadFile(m_dir / "invite.out").find("text 660 48 230 17"), std::string::npos) << out;
}

TEST_F(InviteGallery, TheLiveWindowEqualsItsPicture) { ExpectTheLiveWindowEqualsItsPicture("invite"); }

}  // namespace invite_gallery_test
