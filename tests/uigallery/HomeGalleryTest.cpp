// The home window after a public-cloud sign-in: the headless picture shows the dark title
// bar with the home tab and the head button, and the pages all the way to the window's
// right and bottom edges (the buttons' white pane, right of it the meeting lists' panel:
// its tab buttons, search and refresh buttons over the empty cloud room list); with
// presence supported, the contacts tab and the own name; the
// live window, with presence and without,
// on an Xvfb display of the test's own equals the picture within 2 per channel; with presence
// the panel lists the rooms the page's front stand-in answers; the rows' window shows a
// room, a schedule, a call record and its members, live as in its picture, the meeting rows'
// join button with its arrow beside its title. The meeting
// core's debug lines go to the log file, not to the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace {

using gallerycapture::Box;
using gallerycapture::CountOtherThan;
using gallerycapture::NamedView;

constexpr uint32_t kPageWhite = 0xFFFFFF;
constexpr uint32_t kRoomListPage = 0xF9FBFF;
constexpr uint32_t kHomeBar = 0x32374A;
constexpr uint32_t kPanelBorder = 0xEEEFF2;

constexpr uint32_t kSelectedTitle = 0x3C98FE;
constexpr uint32_t kDisabledPicture = 0xC5C9D3;
constexpr uint32_t kEnabledPicture = 0x3C98FE;

// Pixels of the box within 16 per channel of the colour.
int CountNear(const testsupport::PngPicture& picture, const Box& b, uint32_t colour) {
  int near = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) near += testsupport::ChannelDistance(picture.at(x, y), colour) <= 16;
  return near;
}

class HomeGallery : public ::testing::Test {
 protected:
  std::string RunPicture(const std::string& png, const std::string& presence = "no", bool rows = false) {
    const std::string out = m_dir / "picture.out";
    std::vector<std::string> argv = {"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", "home", "--presence",
                                     presence, "--png", png};
    if (rows) argv.push_back("--rows");
    testsupport::ChildProcess gallery(argv, out);
    EXPECT_EQ(gallery.Wait(60000), 0) << testsupport::ReadFile(out);
    return testsupport::ReadFile(out);
  }
  testsupport::TempHome m_home;
  testsupport::TempDir m_dir;
};

TEST_F(HomeGallery, ThePagesAreWhiteToTheWindowsRightAndBottomEdges) {
  const std::string png = m_dir / "home.png";
  const std::string out = RunPicture(png);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  ASSERT_EQ(picture.width(), 960);
  const Box home = NamedView(out, "home"), head = NamedView(out, "head");
  ASSERT_GT(home.w, 0) << out;
  ASSERT_GT(head.w, 0) << out;
  EXPECT_EQ(picture.at(400, 5), kHomeBar);
  EXPECT_GT(CountOtherThan(picture, home, kHomeBar), 100) << "the home tab shows its picture and title";
  EXPECT_GT(CountOtherThan(picture, head, kHomeBar), 100) << "the head button shows its picture and name";
  const int below = 60, height = picture.height() - below;
  // Right of the buttons' pane (450 wide) the meeting lists' panel, 420 by 465, 48 from
  // the window's right edge and 50 under the bar, with its border; white around it.
  const Box panel{960 - 48 - 420, below + 50, 420, 465};
  EXPECT_EQ(CountOtherThan(picture, {450, below, panel.x - 450 - 1, height}, kPageWhite), 0);
  EXPECT_EQ(CountOtherThan(picture, {panel.x + panel.w + 1, below, 960 - panel.x - panel.w - 1, height}, kPageWhite), 0);
  EXPECT_EQ(CountOtherThan(picture, {450, below, 510, 49}, kPageWhite), 0);
  EXPECT_EQ(CountOtherThan(picture, {450, panel.y + panel.h + 1, 510, 40}, kPageWhite), 0);
  EXPECT_GT(CountNear(picture, {panel.x, panel.y + 60, 2, 300}, kPanelBorder), 250) << "the panel's left border";
  // Its 40 high header: the cloud room tab's title in blue over the tab line, and the
  // search and refresh buttons at its right.
  EXPECT_GT(CountNear(picture, {panel.x, panel.y, 120, 40}, kSelectedTitle), 60) << "the selected tab";
  EXPECT_GT(CountOtherThan(picture, {panel.x + panel.w - 80, panel.y + 5, 75, 30}, kPageWhite), 2 * 40)
      << "the search and refresh buttons";
  // Under it the cloud room list, empty: its own light page with the picture and the
  // text of the empty view.
  EXPECT_EQ(CountOtherThan(picture, {panel.x + 10, panel.y + 45, panel.w - 20, 60}, kRoomListPage), 0);
  EXPECT_GT(CountOtherThan(picture, {panel.x + 160, panel.y + 180, 100, 130}, kRoomListPage), 1000) << "the empty view";
  // No strip under the pages.
  EXPECT_EQ(CountOtherThan(picture, {0, picture.height() - 40, 960, 40}, kPageWhite), 0);
  // The three big buttons show ink on the left pane.
  EXPECT_GT(CountOtherThan(picture, {0, below, 450, height}, kPageWhite), 3 * 2000);
}

// A public login with presence: the home tab's title in the selected blue, the contacts
// tab beside it, the head button with the own name, and of the three big buttons the
// join picture in blue and the other two disabled.
TEST_F(HomeGallery, WithPresenceTheTitleBarNamesTheUserAndTwoBigButtonsAreDisabled) {
  const std::string png = m_dir / "presence.png";
  const std::string out = RunPicture(png, "yes");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  const Box home = NamedView(out, "home"), contacts = NamedView(out, "contacts"), head = NamedView(out, "head");
  ASSERT_GT(contacts.w, 0) << "no contacts tab\n" << out;
  EXPECT_EQ(contacts.x, home.x + home.w) << out;
  EXPECT_EQ(NamedView(out, "file").w, 0) << "no file tab for a public login\n" << out;
  // The title "Meeting" under the tab's picture.
  EXPECT_GT(CountNear(picture, {home.x, home.y + home.h / 2, home.w, home.h / 2}, kSelectedTitle), 8) << out;
  EXPECT_EQ(CountNear(picture, {contacts.x, contacts.y + contacts.h / 2, contacts.w, contacts.h / 2}, kSelectedTitle), 0);
  // The name's white letters right of the round picture, cut short inside the button.
  EXPECT_GT(CountNear(picture, {head.x + 44, head.y, 62, head.h}, 0xFFFFFF), 15) << out;
  EXPECT_EQ(CountNear(picture, {head.x + head.w, head.y, picture.width() - head.x - head.w, head.h}, 0xFFFFFF), 0)
      << "the name runs past its button\n" << out;
  const int below = 60;
  const Box join{100, below + 145, 95, 95}, now{256, below + 145, 95, 95}, schedule{100, below + 315, 95, 95};
  EXPECT_GT(CountNear(picture, join, kEnabledPicture), 3000);
  EXPECT_GT(CountNear(picture, now, kDisabledPicture), 3000);
  EXPECT_GT(CountNear(picture, schedule, kDisabledPicture), 3000);
  EXPECT_EQ(CountNear(picture, now, kEnabledPicture), 0);
}

// With presence the cloud rooms come from the front's REST list: the page's stand-in
// answers three, shown busiest first in rows 72 high under the blue tab, each with ink in
// its name and number lines and its blue join button; no empty view.
TEST_F(HomeGallery, WithPresenceThePanelListsTheFrontsRooms) {
  const std::string png = m_dir / "filled.png";
  const std::string out = RunPicture(png, "yes");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  const Box panel{960 - 48 - 420, 60 + 50, 420, 465};
  EXPECT_GT(CountNear(picture, {panel.x, panel.y, 140, 40}, kSelectedTitle), 60) << "the selected tab";
  constexpr uint32_t kJoin = 0x3895FE;
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const int top = panel.y + 40 + 72 * row;
    EXPECT_GT(CountOtherThan(picture, {panel.x + 10, top + 10, 200, 52}, kPageWhite), 300) << "name and count";
    EXPECT_GT(CountNear(picture, {panel.x + panel.w - 15 - 64, top + 22, 64, 28}, kJoin), 64 * 28 / 2)
        << "the join button";
  }
  // Under the third row the list's own light page, without the empty view's picture.
  EXPECT_EQ(CountOtherThan(picture, {panel.x + 10, panel.y + 40 + 3 * 72 + 10, panel.w - 20, 150}, kRoomListPage), 0);
}

// The rows' window: a room cell (name, the number line, "3/25", its darker join button),
// a schedule cell under way (its orange badge), a call record row and, under them, the
// record's members page with its two members.
TEST_F(HomeGallery, TheRowsShowARoomAScheduleACallRecordAndItsMembers) {
  const std::string png = m_dir / "rows.png";
  const std::string out = RunPicture(png, "no", true);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  ASSERT_EQ(picture.width(), 420);
  const Box room = NamedView(out, "room-row"), schedule = NamedView(out, "schedule-row"),
            call = NamedView(out, "call-row"), members = NamedView(out, "members");
  ASSERT_EQ(room.h, 72) << out;
  EXPECT_EQ(schedule.y, room.y + 72) << out;
  EXPECT_EQ(call.y, schedule.y + 72) << out;
  EXPECT_EQ(members.y, call.y + 72) << out;
  for (const Box& row : {room, schedule, call}) EXPECT_GT(CountOtherThan(picture, {row.x, row.y, 300, 72}, 0xEEEEEE), 400);
  // The room cell's start button, 60 by 28, 20 inside its right edge.
  EXPECT_GT(CountNear(picture, {room.x + room.w - 20 - 60, room.y + 22, 60, 28}, 0x0F87E4), 60 * 28 / 2);
  EXPECT_GT(CountNear(picture, {schedule.x, schedule.y, 300, 40}, 0xFF5521), 20) << "the under-way badge";
  // Two member rows of 50 under the members page's header, each with a name.
  for (int row = 0; row < 2; ++row)
    EXPECT_GT(CountOtherThan(picture, {members.x + 10, members.y + 40 + 50 * row + 10, 200, 30}, kPageWhite), 50)
        << "member " << row;
}

// The meeting rows' join button: blue, its corners rounded by 14 (the row shows through
// them), its arrow beside the title, not over it, and both drawn in white.
TEST_F(HomeGallery, TheMeetingRowsJoinButtonShowsItsArrowBesideItsTitleInRoundedBlue) {
  const std::string png = m_dir / "rows.png";
  const std::string out = RunPicture(png, "no", true);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  const Box join = NamedView(out, "schedule-join"), icon = NamedView(out, "schedule-join-icon"),
            title = NamedView(out, "schedule-join-title");
  ASSERT_EQ(join.w, 64) << out;
  ASSERT_EQ(join.h, 28) << out;
  ASSERT_GT(icon.w, 0) << out;
  ASSERT_GT(title.w, 0) << out;
  constexpr uint32_t kJoinBlue = 0x3895FE, kWhite = 0xFFFFFF;
  EXPECT_GT(CountNear(picture, {join.x + 14, join.y + 2, join.w - 28, join.h - 4}, kJoinBlue), 300);
  // A radius of 14 leaves the 3 by 3 corner squares off the button.
  for (const Box& corner : {Box{join.x, join.y, 3, 3}, Box{join.x + join.w - 3, join.y, 3, 3},
                            Box{join.x, join.y + join.h - 3, 3, 3}, Box{join.x + join.w - 3, join.y + join.h - 3, 3, 3}})
    EXPECT_EQ(CountNear(picture, corner, kJoinBlue), 0) << "corner at " << corner.x << "," << corner.y;
  // Side by side inside the button: the arrow ends before the title starts.
  EXPECT_LE(icon.x + icon.w, title.x) << out;
  EXPECT_GE(icon.x, join.x);
  EXPECT_LE(title.x + title.w, join.x + join.w);
  // Ink: pixels well off the blue, towards white (the title's thin strokes are smoothed).
  const auto ink = [&](const Box& b) {
    int n = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x)
        n += testsupport::ChannelDistance(picture.at(x, y), kJoinBlue) > 80 &&
             testsupport::ChannelDistance(picture.at(x, y), kWhite) < 120;
    return n;
  };
  EXPECT_GT(ink(icon), 10) << "the arrow";
  EXPECT_GT(ink(title), 15) << "the title";
}

TEST_F(HomeGallery, TheLiveWindowEqualsItsPicture) {
  for (const char* presence : {"no", "yes"}) {
    SCOPED_TRACE(std::string("presence ") + presence);
    const std::string png = m_dir / (std::string("headless-") + presence + ".png");
    RunPicture(png, presence);
    testsupport::PngPicture headless(png);
    ASSERT_TRUE(headless.ok());
    testsupport::XvfbServer xvfb("1280x800x24");
    ASSERT_FALSE(xvfb.display().empty());
    const std::string out = m_dir / (std::string("live-") + presence + ".out");
    testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                       "--page", "home", "--presence", presence, "--live"},
                                      out);
    // The page logs "home window shown" before the gallery names its window on a line of its own.
    ASSERT_TRUE(testsupport::WaitForFileText(out, "window 0x", 30000)) << testsupport::ReadFile(out);
    // The line that starts with it, which may be the first.
    const std::string text = "\n" + testsupport::ReadFile(out);
    const std::string id = gallerycapture::WindowId(text.substr(text.find("\nwindow 0x") + 1));
    ASSERT_FALSE(id.empty());
    EXPECT_LE(gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path()), 2);
  }
}

// The filled panel and the rows' window, live on an Xvfb display of the test's own, each
// equal their pictures within 2 per channel.
TEST_F(HomeGallery, TheLiveFilledPanelAndRowsEqualTheirPictures) {
  struct Case {
    const char* what;
    std::string presence;
    bool rows;
  } const cases[] = {{"filled panel", "yes", false}, {"rows", "no", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string png = m_dir / (std::string("headless-") + (c.rows ? "rows" : "panel") + ".png");
    RunPicture(png, c.presence, c.rows);
    testsupport::PngPicture headless(png);
    ASSERT_TRUE(headless.ok());
    testsupport::XvfbServer xvfb("1280x800x24");
    ASSERT_FALSE(xvfb.display().empty());
    const std::string out = m_dir / (std::string("live-") + (c.rows ? "rows" : "panel") + ".out");
    std::vector<std::string> argv = {"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                     "--page", "home", "--presence", c.presence, "--live"};
    if (c.rows) argv.push_back("--rows");
    testsupport::ChildProcess gallery(argv, out);
    ASSERT_TRUE(testsupport::WaitForFileText(out, "window 0x", 30000)) << testsupport::ReadFile(out);
    // The line that starts with it, which may be the first.
    const std::string text = "\n" + testsupport::ReadFile(out);
    const std::string id = gallerycapture::WindowId(text.substr(text.find("\nwindow 0x") + 1));
    ASSERT_FALSE(id.empty());
    EXPECT_LE(gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path()), 2);
  }
}

// The page starts the meeting core, whose debug lines are not for the person at the
// terminal: they go to the day's log file under the data folder, while the page's own
// lines stay on standard output.
TEST_F(HomeGallery, TheCoresDebugLinesGoToTheLogFileNotTheTerminal) {
  const std::string out = RunPicture(m_dir / "home.png");
  EXPECT_GT(NamedView(out, "home").w, 0) << out;
  EXPECT_EQ(out.find("KQDeskTop"), std::string::npos) << out;
  std::string logs;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home.path(), ec))
    if (entry.is_regular_file() && entry.path().filename().string().rfind("uigallery-", 0) == 0)
      logs += testsupport::ReadFile(entry.path().string());
  EXPECT_NE(logs.find("KQDeskTop"), std::string::npos) << "the core's lines in the gallery's log";
}

}  // namespace
