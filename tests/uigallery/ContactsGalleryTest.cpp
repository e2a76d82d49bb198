// The contacts tab's page of the gallery over the company of tests/data/home: the four
// entries on the column's "#E8ECF3" (the chosen groups entry white), the three groups
// unfolded below their entry, five members beside the column (two checked, Invite on), and the
// group window with both pickers (three marks at the left, three rows at the right),
// the department list below the column's entries with three levels indented; the live
// window on an Xvfb display of the test's own equals the picture.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PngPicture.h"
#include "tests/uigallery/GalleryCapture.h"
#include "tests/uigallery/GalleryPage.h"

namespace contacts_gallery_test {

using gallerycapture::Box;
using gallerycapture::CountWithin;
using gallerycapture::NamedView;

constexpr uint32_t kColumn = 0xE8ECF3, kWhite = 0xFFFFFF, kTickBlue = 0x0F87E4;
constexpr uint32_t kBoxGround = 0xF9FBFF;
constexpr int kEntry = 50, kGroupRow = 40, kPickerRow = 40, kMemberRow = 55;

class ContactsGallery : public gallerycapture::GalleryPage {};

TEST_F(ContactsGallery, TheEntriesTheUnfoldedGroupsTheMembersAndTheGroupWindowShow) {
  const std::string png = m_dir / "contacts.png";
  const std::string out = RunPicture("contacts", png, "contacts.out");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  const Box column = NamedView(out, "column"), groups = NamedView(out, "groups"), members = NamedView(out, "members"),
            left = NamedView(out, "left"), right = NamedView(out, "right");
  ASSERT_EQ(column.w, 320) << out;
  ASSERT_EQ(groups.h, 3 * kGroupRow + 10) << out;
  // Call records, favourites and the company on the column's colour, their titles dark;
  // the chosen groups entry white.
  const int entryTops[] = {column.y, column.y + kEntry, groups.y + groups.h};
  for (int top : entryTops) {
    SCOPED_TRACE(top);
    EXPECT_GE(CountWithin(picture, {column.x + 200, top + 5, 60, kEntry - 10}, kColumn), 60 * (kEntry - 10) - 20);
    EXPECT_GT(gallerycapture::CountOtherThan(picture, {column.x + 40, top + 15, 100, 20}, kColumn), 40);
  }
  EXPECT_GE(CountWithin(picture, {column.x + 150, column.y + 2 * kEntry + 5, 100, kEntry - 10}, kWhite), 100 * (kEntry - 10) - 20);
  // Three group rows with their names, nothing below them in the list.
  for (int row = 0; row < 3; ++row)
    EXPECT_GT(gallerycapture::CountOtherThan(picture, {groups.x + 15, groups.y + row * kGroupRow + 12, 100, 16}, kWhite), 20)
        << "group row " << row;
  // Five members with their names, then an empty list; the first two checked, and Invite
  // on (its white title over its picture).
  for (int row = 0; row < 5; ++row) {
    EXPECT_GT(gallerycapture::CountOtherThan(picture, {members.x + 45, members.y + row * kMemberRow + 10, 100, 20}, kWhite), 20)
        << "member row " << row;
    const int ticks = CountWithin(picture, {members.x, members.y + row * kMemberRow, 40, kMemberRow}, kTickBlue);
    if (row < 2) EXPECT_GT(ticks, 40) << "checked row " << row;
    else EXPECT_EQ(ticks, 0) << "unchecked row " << row;
  }
  EXPECT_EQ(gallerycapture::CountOtherThan(picture, {members.x + 45, members.y + 5 * kMemberRow + 15, 120, 20}, kBoxGround), 0);
  const Box invite = NamedView(out, "invite");
  ASSERT_EQ(invite.w, 80) << out;
  EXPECT_GT(CountWithin(picture, invite, 0x3C98FE), 80 * 32 / 2) << "the Invite picture";
  EXPECT_GT(CountWithin(picture, invite, kWhite), 30) << "Invite's title in white: enabled";
  // Both pickers: the marked three at the left, their rows at the right.
  EXPECT_GE(CountWithin(picture, {left.x, left.y, 45, left.h}, kTickBlue), 3 * 60);
  for (int row = 0; row < 3; ++row)
    EXPECT_GT(gallerycapture::CountOtherThan(picture, {right.x + 10, right.y + 50 + row * kPickerRow, 120, 16}, 0xF9FBFF), 20)
        << "chosen row " << row;
  EXPECT_EQ(gallerycapture::CountOtherThan(picture, {right.x + 10, right.y + 50 + 4 * kPickerRow, 120, 16}, 0xF9FBFF), 0);
}

// The department list's rows, 55 high: the arrow at level x 20 (10 wide, none for a
// leaf), the icon 5 right of it. A row's first mark away from its own ground is where its
// arrow, or its icon for a leaf, begins: a leaf's icon at 65 stands where the arrow of a
// level-3 department would end.
TEST_F(ContactsGallery, TheDepartmentListIndentsThreeLevels) {
  const std::string png = m_dir / "contacts-tree.png";
  const std::string out = RunPicture("contacts", png, "contacts-tree.out");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  const Box tree = NamedView(out, "tree");
  ASSERT_EQ(tree.w, 320) << out;
  ASSERT_EQ(tree.h, 5 * 55) << out;
  struct Row {
    const char* name;
    int firstMark;  // from the list's left edge
  } rows[] = {{"Corvalink Ltd, level 1", 20}, {"Sales, level 2", 40}, {"Sales North, level 3 leaf", 65},
              {"Sales South, level 3 leaf", 65}, {"Engineering, level 2", 40}};
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(rows[row].name);
    const int top = tree.y + row * 55 + 10, middle = tree.y + row * 55 + 27;
    const uint32_t ground = picture.at(tree.x + 2, middle);
    int first = -1;
    for (int x = tree.x; x < tree.x + 200 && first < 0; ++x)
      if (gallerycapture::CountOtherThan(picture, {x, top, 1, 35}, ground) > 0) first = x - tree.x;
    // Antialiased edges may colour the pixel before the drawn shape; the closed arrow's
    // picture starts a few points into its 10.
    EXPECT_GE(first, rows[row].firstMark - 1);
    EXPECT_LE(first, rows[row].firstMark + 4);
  }
}

TEST_F(ContactsGallery, TheLiveWindowEqualsItsPicture) { ExpectTheLiveWindowEqualsItsPicture("contacts"); }

}  // namespace contacts_gallery_test
