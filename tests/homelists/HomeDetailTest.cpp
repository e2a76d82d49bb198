// The home page's detail panel through its buttons, the instant meeting list's rows,
// empty state and alerts over the front-server stand-in, and the room, schedule and
// call record rows with their road into a meeting.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <ctime>
#include <random>
#include <thread>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/homelists/ListsPageFixture.h"
#include "tests/support/HeardHomeDetail.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZoneAndClock.h"
#include "ui/app/models/InstantRoomObjects.h"
#include "ui/app/models/RoomObjects.h"
#include "ui/app/models/ScheduleObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/widgets/BLImageView.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/home/KQHomeDetailViewController.h"
#include "ui/home/KQMeetingSplitViewController.h"
#include "ui/home/lists/BLRoomListCellView.h"
#include "ui/home/lists/KQCallRecordDetailTableCellView.h"
#include "ui/home/lists/KQCallRecordDetailViewController.h"
#include "ui/home/lists/KQCallRecordTableCellView.h"
#include "ui/home/lists/KQImmediateMeetingCellView.h"
#include "ui/home/lists/KQRoomListCellView.h"
#include "ui/home/lists/KQWeekMeetingCellView.h"
#include "ui/home/lists/KQImmediateMeetingListViewController.h"
#include "ui/home/lists/KQMeetingScheduleTableCellView.h"

namespace listtest {
namespace {

constexpr char kInstantListRoute[] = "INTERFACE_INSTANT_MEETING";

using testsupport::HeardDetail;

// Left to right as the buttons stand in the header. The long-title test pairs its titles with this
// array by index and walks it to compare neighbouring edges, and the random test draws with % 3,
// so the order and the length both matter.
const char* const kTabs[] = {kCloudMeetingRoomIdentifier, kWeekMeetingIdentifier, kImmediateMeetingIdentifier};

// The 510 by 600 frame is what the frame arithmetic in these tests is worked from. Layout is
// forced at once because the panel is in no window here and its frames are read straight
// afterwards.
std::shared_ptr<HeardDetail> Panel() {
  auto detail = BLViewController::create<HeardDetail>();
  detail->view()->setFrame(NSMakeRect(0, 0, 510, 600));
  detail->view()->layoutSubtreeIfNeeded();
  return detail;
}

// Joins the selected tabs with "+", so one comparison with a single identifier proves both that
// this tab is on and that the others are off. No selection gives an empty string, and two give
// "first+second", neither of which equals an identifier.
std::string Selected(const KQHomeDetailViewController& detail) {
  std::string selected;
  for (const char* tab : kTabs)
    if (detail.tabButton(tab)->isSelected()) selected += selected.empty() ? tab : std::string("+") + tab;
  return selected;
}

// One panel goes through the whole table, so each row starts from the tab the row before it left
// selected. Reordering or removing a row changes what the following rows should hear.
TEST(HomeDetail, TheTabButtonsSelectOneTabReloadItsListAndHideSearchOnTheInstantTab) {
  auto detail = Panel();
  EXPECT_EQ(Selected(*detail), kCloudMeetingRoomIdentifier);
  EXPECT_EQ(detail->tabView()->selectedTabViewItem()->identifier, kCloudMeetingRoomIdentifier);
  EXPECT_FALSE(detail->searchBtn()->isHidden());
  struct Press {
    const char* tab;
    std::vector<std::string> heard;
    bool searchHidden;
  } const presses[] = {
      {kCloudMeetingRoomIdentifier, {}, false},  // already selected: nothing
      {kImmediateMeetingIdentifier, {"kImmediateMeetingIdentifier refreshData"}, true},
      {kImmediateMeetingIdentifier, {}, true},
      {kWeekMeetingIdentifier, {"kWeekMeetingIdentifier refreshData"}, false},
      {kImmediateMeetingIdentifier, {"kImmediateMeetingIdentifier refreshData"}, true},
      {kCloudMeetingRoomIdentifier, {"kCloudMeetingRoomIdentifier refreshData"}, false},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.tab);
    // Emptied before the press, so that an empty expected list really means this press reloaded
    // nothing.
    detail->heard.clear();
    detail->tabButton(p.tab)->performClick();
    EXPECT_EQ(detail->heard, p.heard);
    EXPECT_EQ(detail->searchBtn()->isHidden(), p.searchHidden);
    EXPECT_EQ(Selected(*detail), p.tab);
    EXPECT_EQ(detail->tabView()->selectedTabViewItem()->identifier, p.tab);
    // The selected tab shows the line picture and the blue title; the others neither.
    for (const char* tab : kTabs) {
      auto button = detail->tabButton(tab);
      const bool on = std::string(tab) == p.tab;
      EXPECT_EQ(button->normalImageName().value_or(""), on ? "home_tab1_line_sel" : "") << tab;
      auto color = button->titleLab()->textColor();
      ASSERT_TRUE(color);
      // Colour components are fractions of 1, so 0xFE comes back as 254/255 and may land a hair
      // below 254 after scaling. Rounding avoids a false mismatch. The blue channel alone tells
      // the two title colours apart.
      EXPECT_EQ(std::lround(color->blue * 255), on ? 0xFE : 0xA2) << tab;
    }
  }
}

// Selecting a tab can itself record a refreshData, so the record is emptied after the tab press
// and again between the two buttons. The search button is pressed on the instant tab as well,
// where it is hidden, and the press is still expected to reach that list.
TEST(HomeDetail, RefreshAndSearchReachOnlyTheSelectedList) {
  auto detail = Panel();
  for (const char* tab : kTabs) {
    SCOPED_TRACE(tab);
    detail->tabButton(tab)->performClick();
    detail->heard.clear();
    detail->refreshBtn()->performClick();
    EXPECT_EQ(detail->heard, std::vector<std::string>{std::string(tab) + " refreshData"});
    detail->heard.clear();
    detail->searchBtn()->performClick();
    EXPECT_EQ(detail->heard, std::vector<std::string>{std::string(tab) + " setSearchMenuDisplay"});
  }
}

TEST(HomeDetail, AnySequenceOfPressesLeavesExactlyOneTabSelected) {
  auto detail = Panel();
  // A fixed seed makes the 200 presses the same in each run, so a reported press number can be
  // replayed. The ASSERTs stop at the first wrong state, before later presses can cover it up.
  std::mt19937 random(256);
  for (int i = 0; i < 200; ++i) {
    const char* tab = kTabs[random() % 3];
    detail->tabButton(tab)->performClick();
    ASSERT_EQ(Selected(*detail), tab) << "press " << i;
    ASSERT_EQ(detail->tabView()->selectedTabViewItem()->identifier, tab);
    ASSERT_EQ(detail->searchBtn()->isHidden(), std::string(tab) == kImmediateMeetingIdentifier);
  }
}

// With a 510 by 600 view the panel's origin works out at x 42, y 85. Frames of the parts inside
// are relative to their own parents: the header starts at 425 in the panel, while its buttons
// count from the header's own corner.
TEST(HomeDetail, ThePanelSitsAtTheRightWithItsHeaderAndButtons) {
  auto detail = Panel();
  auto panel = detail->panelView();
  // Views rise from the bottom: 50 below the top of a 600-point view.
  EXPECT_EQ(panel->frame(), NSMakeRect(510 - 48 - 420, 600 - 50 - 465, 420, 465));
  EXPECT_EQ(panel->layer().cornerRadius, 8);
  EXPECT_EQ(panel->layer().borderWidth, 1);
  EXPECT_EQ(detail->headerView()->frame(), NSMakeRect(0, 465 - 40, 420, 40));
  // Tabs of the minimum width 60 stand 30 apart, which puts them at 20, 110 and 200.
  EXPECT_EQ(detail->cloudMeetingRoomBtn()->frame(), NSMakeRect(20, 0, 60, 40));
  EXPECT_EQ(detail->weekMeetingBtn()->frame(), NSMakeRect(110, 0, 60, 40));
  EXPECT_EQ(detail->immediateMeetingBtn()->frame(), NSMakeRect(200, 0, 60, 40));
  EXPECT_EQ(detail->refreshBtn()->frame(), NSMakeRect(420 - 10 - 30, 5, 30, 30));
  EXPECT_EQ(detail->searchBtn()->frame(), NSMakeRect(420 - 50 - 30, 5, 30, 30));
  // The header's lower edge is at 425 and the tab view is 426 high, so the two share one point.
  // The picture tests take this into account when they work out where the lists begin.
  EXPECT_EQ(detail->tabView()->frame(), NSMakeRect(0, 0, 420, 465 - 39)) << "1 point under the header";
}

// Titles wider than 60 widen their buttons and draw them closer, never past the search
// button.
TEST(HomeDetail, LongTabTitlesWidenTheirButtonsBeforeTheSearchButton) {
  auto detail = Panel();
  const char* const english[] = {"Meeting rooms", "Schedule", "Instant meetings"};
  for (int i = 0; i < 3; ++i) detail->tabButton(kTabs[i])->titleLab()->setStringValue(english[i]);
  // The new titles only show in the frames after another layout pass; Panel() has already done one
  // with the original titles.
  detail->view()->layoutSubtreeIfNeeded();
  // Holds the smallest x the next button may have. It begins at the header's inset of 20 and then
  // becomes the previous button's right edge plus 8, so a smaller gap or an overlap fails.
  double left = 20;
  for (const char* tab : kTabs) {
    SCOPED_TRACE(tab);
    const NSRect frame = detail->tabButton(tab)->frame();
    const NSRect title = detail->tabButton(tab)->titleLab()->frame();
    EXPECT_GE(frame.origin.x, left);
    EXPECT_GE(frame.size.width, 60);
    // The button has to cover its title plus 4 points in all; the half point allows for rounding
    // of measured text widths.
    EXPECT_GE(frame.size.width, title.size.width + 4 - 0.5);
    left = frame.origin.x + frame.size.width + 8;
  }
  const NSRect last = detail->immediateMeetingBtn()->frame();
  // The last tab must end at least 4 points before the search button. With that button at 340, for
  // instance, the right edge may reach 336.5 including the rounding allowance.
  EXPECT_LE(last.origin.x + last.size.width, detail->searchBtn()->frame().origin.x - 4 + 0.5);
}

// The list pages with the program's artwork in their bundle.
template <class Page>
class WithArtworkOf : public Page {
 protected:
  // A static function here hides the one in Page, and gtest calls just the one it finds on the
  // fixture, so Page's set-up is called by hand. It goes first because the copy needs the bundle's
  // path. The single quotes keep paths with spaces in one piece for the shell.
  static void SetUpTestSuite() {
    Page::SetUpTestSuite();
    testsupport::Shell("cp -r '" CORVA_UI_RESOURCES_DIR "/images' '" + Page::bundle->path() + "/'");
  }
};
using WithArtwork = WithArtworkOf<ListsPage>;

// The meeting controller is asked for before the split's view, and again afterwards. The same
// object must come back and must then be the master item's controller, so reading it early may not
// lead to a second one.
TEST(HomeDetail, TheMeetingSplitShowsItsMeetingViewOnceAsMaster) {
  auto split = BLSplitViewController::create<KQMeetingSplitViewController>();
  auto meeting = split->meetingVC();
  ASSERT_TRUE(meeting);
  EXPECT_EQ(split->meetingVC(), meeting);
  split->view();
  ASSERT_TRUE(split->masterItem());
  EXPECT_EQ(split->masterItem()->viewController(), meeting);
}

using InstantList = WithArtworkOf<InstantListPage>;

TEST_F(InstantList, ThreeMeetingsGiveThreeRows72HighAndNoEmptyState) {
  Answer({{"One", "111111111", "2026-03-10 09:05:00", {}},
          {"Two", "222222222", "2026-03-10 09:06:00", {}},
          {"Three", "333333333", "2026-03-10 09:07:00", {}}});
  auto page = Loaded();
  auto sent = datatest::RequestsOf(kInstantListRoute);
  // Guards the back() below, which is undefined on an empty vector. The last request is the one
  // examined, so earlier ones do not matter.
  ASSERT_FALSE(sent.empty());
  EXPECT_NE(sent.back().target.find("?meetingType=2"), std::string::npos) << sent.back().target;
  auto table = page->tableBoxView()->tableView();
  ASSERT_EQ(table->numberOfRows(), 3);
  for (long row = 0; row < 3; ++row) EXPECT_EQ(table->rectOfRow(row).size.height, 72) << row;
  EXPECT_TRUE(page->emptyView()->isHidden());
  EXPECT_EQ(Names(*page), (std::vector<std::string>{"One", "Two", "Three"}));
}

TEST_F(InstantList, AnEmptyListShowsThePictureWithItsTextBelow) {
  Answer({});
  auto page = Loaded();
  EXPECT_EQ(page->tableBoxView()->tableView()->numberOfRows(), 0);
  auto empty = page->emptyView();
  ASSERT_FALSE(empty->isHidden());
  // The two subviews are found by their type, since the empty view is read here only through its
  // general subview list. If there were several of one type, the last would be kept.
  std::shared_ptr<BLImageView> picture;
  std::shared_ptr<NSTextField> text;
  for (const auto& view : empty->subviews()) {
    if (auto image = std::dynamic_pointer_cast<BLImageView>(view)) picture = image;
    if (auto label = std::dynamic_pointer_cast<NSTextField>(view)) text = label;
  }
  ASSERT_TRUE(picture && text);
  ASSERT_TRUE(picture->image());
  EXPECT_EQ(picture->image()->name(), "home_list_empty");
  EXPECT_EQ(text->stringValue(), Text("NoAttendedMeeting"));
  const NSRect box = empty->bounds();
  EXPECT_EQ(picture->frame().size, (NSSize{120, 120}));
  // Views rise from the bottom: the picture's top 120 below the view's top.
  EXPECT_EQ(picture->frame().origin.y + 120, box.size.height - 120);
  // Half the picture's width of 120 is added to reach its centre. In a box 426 high the picture
  // would start at y 186 and end at 306, and the text's top edge would be at 178, which is 8 below
  // the picture.
  EXPECT_EQ(picture->frame().origin.x + 60, box.size.width / 2);
  EXPECT_EQ(text->frame().origin.y + text->frame().size.height, picture->frame().origin.y - 8);
  EXPECT_EQ(text->frame().origin.x + text->frame().size.width / 2, box.size.width / 2);
}

// Runs through three answers on one page: a good one, a refusal and one that arrives too late. The
// row from the first must survive the other two.
TEST_F(InstantList, ATimeOutAndAFailureEachKeepTheirOwnAlert) {
  Answer({{"Kept", "1", "2026-03-10 09:05:00", {}}});
  auto page = Loaded();
  server->OnRoute(kInstantListRoute, datatest::Json("{\"resCode\":-1,\"resMessage\":\"no\"}"));
  Refresh(*page);
  EXPECT_EQ(AlertsWithText("FailedObtainInstantMeetingList"), 1u);
  // The handler takes its own share of the flag by value, so the flag stays valid for as long as
  // the handler does, whichever of test and handler finishes first.
  auto release = std::make_shared<std::atomic<bool>>(false);
  server->OnRouteWith(kInstantListRoute, [release](const testsupport::HttpRecordedRequest&) {
    // Holds the answer back until the test lets it go. The wait is bounded at 30000 ms of sleeping
    // in steps of 5, so the handler ends even if the flag is not set.
    for (int waited = 0; !release->load() && waited < 30000; waited += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return datatest::Json(InstantJson({{"Late", "1", "2026-03-10 09:05:00", {}}}));
  });
  page->refreshData();
  NSRunLoop::runUntilIdle();
  // Moves the run loop on by 30000 twice while the answer is still held back. One time-out alert
  // is expected after both, so the second stretch must not add another.
  NSRunLoop::advance(30000);
  NSRunLoop::advance(30000);
  EXPECT_EQ(AlertsWithText("InstantMeetingListRequestTimeOut"), 1u);
  EXPECT_EQ(AlertsWithText("FailedObtainInstantMeetingList"), 1u) << "the failure's alert stays beside it";
  // Released after the alerts are counted. The answer carries a row named "Late", and the check
  // below shows that a reply to a request already timed out does not replace the list.
  release->store(true);
  Settle(800);
  EXPECT_EQ(Names(*page), std::vector<std::string>{"Kept"});
}

TEST_F(InstantList, WithoutNetworkNeitherHandlerRunsAndTheListStays) {
  Answer({{"Kept", "1", "2026-03-10 09:05:00", {}}});
  auto page = Loaded();
  SetNetwork(false);
  // Counted after the page has loaded, so the request from loading is part of the baseline and any
  // increase would come from the refresh below.
  const size_t before = datatest::RequestsTo(kInstantListRoute);
  page->refreshData();
  Settle(300);
  EXPECT_EQ(datatest::RequestsTo(kInstantListRoute), before);
  EXPECT_EQ(AlertsWithText("FailedObtainInstantMeetingList"), 0u);
  EXPECT_EQ(AlertsWithText("InstantMeetingListRequestTimeOut"), 0u);
  EXPECT_EQ(Names(*page), std::vector<std::string>{"Kept"});
  // Puts the network back at the end. The checks above it are EXPECTs, so this line is reached
  // even when one of them fails.
  SetNetwork(true);
}

// The panel in a window of its own over the stand-in, as a picture: the cloud room and
// week lists answer empty, the instant list with the meetings given.
class PanelPicture : public InstantList {
 protected:
  // The window is closed before the base fixture takes its own state down. It is null when a test
  // ended before making one.
  void TearDown() override {
    if (window) window->close();
    InstantList::TearDown();
  }
  // Draws the whole panel into a file and reads it back. Answers are set before the controller
  // exists, so that whatever its lists request while loading meets a known reply. Returns null if
  // the picture could not be written or read, which callers must check before using it.
  std::unique_ptr<testsupport::PngPicture> OnTheInstantTab(const std::vector<Instant>& meetings) {
    server->OnRoute("INTERFACE_QUERY_ALLMEETINGROOM", datatest::Json(RoomsJson({}, 0)));
    server->OnRoute("INTERFACE_MEETING_SCHEDULE_PAGE", datatest::Json(SchedulesJson({})));
    Answer(meetings);
    detail = BLViewController::create<KQHomeDetailViewController>();
    // A borderless window is all content, so the picture has no title bar and its rows count from
    // the top of the panel's own view.
    window = NSWindow::make(NSMakeRect(0, 0, 510, 600), NSWindowStyleMaskBorderless);
    window->setContentView(detail->view());
    window->contentView()->layoutSubtreeIfNeeded();
    // Taken right before the press, so that Arrive waits for the request the press causes and not
    // for an earlier one. The second layout and the display follow the wait, since the rows exist
    // only once the answer is in.
    const size_t before = datatest::RequestsTo(kInstantListRoute);
    detail->immediateMeetingBtn()->performClick();
    Arrive(kInstantListRoute, before + 1);
    window->contentView()->layoutSubtreeIfNeeded();
    window->displayIfNeeded();
    const std::string path = dir / "panel.png";
    if (!Renderer::writePNG(*window, path)) return nullptr;
    auto png = std::make_unique<testsupport::PngPicture>(path);
    return png->ok() ? std::move(png) : nullptr;
  }
  // Counts the pixels of a box, measured from the picture's top left, that lie within a distance
  // of 16 from a colour. The allowance takes in small drawing differences; the far edges are
  // excluded, so neighbouring boxes do not share pixels.
  static int Near(const testsupport::PngPicture& png, int x, int y, int w, int h, uint32_t colour) {
    int n = 0;
    for (int row = y; row < y + h; ++row)
      for (int column = x; column < x + w; ++column) n += testsupport::ChannelDistance(png.at(column, row), colour) <= 16;
    return n;
  }
  // The complement of Near: what is not close to the ground colour. A result of 0 means the box is
  // plain. In a 30 by 30 box, 860 pixels near the ground leave 40 of ink.
  static int Ink(const testsupport::PngPicture& png, int x, int y, int w, int h, uint32_t ground) {
    return w * h - Near(png, x, y, w, h, ground);
  }
  // Pixels well apart from white and the panel's grey: text and pictures.
  static int Dark(const testsupport::PngPicture& png, int x, int y, int w, int h) {
    int n = 0;
    for (int row = y; row < y + h; ++row)
      for (int column = x; column < x + w; ++column) n += testsupport::ChannelDistance(png.at(column, row), 0xFFFFFF) > 48;
    return n;
  }

  // The panel in the picture (rows from the top): 48 from the right, 50 from the top.
  static constexpr int kLeft = 510 - 48 - 420, kTop = 50, kWidth = 420, kHeight = 465;
  // Kept in the fixture together with the controller and the window, so all three outlive
  // OnTheInstantTab and are still there when TearDown closes the window.
  testsupport::TempDir dir;
  std::shared_ptr<KQHomeDetailViewController> detail;
  std::shared_ptr<NSWindow> window;
};

TEST_F(PanelPicture, ThreeInstantMeetingsInThePanelUnderTheBlueTab) {
  auto png = OnTheInstantTab({{"One", "111111111", "2026-03-10 09:05:00", {}},
                              {"Two", "222222222", "2026-03-10 09:06:00", {}},
                              {"Three", "333333333", "2026-03-10 09:07:00", {}}});
  ASSERT_TRUE(png);
  // White round the panel; its border; its own grey under the rows.
  EXPECT_EQ(Ink(*png, 0, 0, 510, kTop - 1, 0xFFFFFF), 0);
  EXPECT_EQ(Ink(*png, 0, kTop + kHeight + 1, 510, 600 - kTop - kHeight - 1, 0xFFFFFF), 0);
  // The box is two columns by 300 rows. A border one pixel wide fills about 300 of its 600 pixels,
  // so more than 250 proves a nearly unbroken line without fixing which column it falls in.
  EXPECT_GT(Near(*png, kLeft, kTop + 100, 2, 300, 0xEEEFF2), 250) << "the left border";
  // Starts 10 below the third row, at 50 + 40 + 2 + 216 + 10 = 318, and ends at 468, inside the
  // panel's lower edge at 515. A fourth row or a stray line would leave ink here.
  EXPECT_EQ(Ink(*png, kLeft + 10, kTop + 40 + 2 + 3 * 72 + 10, kWidth - 20, 150, 0xF6F7F9), 0) << "the panel's grey";
  // The instant tab's title in blue over the tab line; the other titles grey.
  const int third = kLeft + 20 + 2 * 90;
  // Begins 20 left of the button and is 100 wide, so a title reaching past the 60-point button is
  // still caught.
  EXPECT_GT(Near(*png, third - 20, kTop, 100, 37, 0x3C98FE), 20) << "the selected title";
  // The box holds 60 by 4 pixels. More than 60 blue ones cannot fit in a single row, so a line one
  // pixel thick would fail.
  EXPECT_GT(Near(*png, third, kTop + 36, 60, 4, 0x3C98FE), 60) << "the tab line";
  EXPECT_EQ(Near(*png, kLeft + 20, kTop, 60, 40, 0x3C98FE), 0) << "the cloud room tab is no longer blue";
  // The instant list has no search: only the refresh button at the header's right.
  EXPECT_EQ(Ink(*png, kLeft + kWidth - 80, kTop + 5, 30, 30, 0xFFFFFF), 0) << "the search button is hidden";
  EXPECT_GT(Ink(*png, kLeft + kWidth - 40, kTop + 5, 30, 30, 0xFFFFFF), 40) << "the refresh button";
  // Three rows of 72 with their names and join buttons.
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    // Gives 92, 164 and 236 for the three rows. Within each, the join button's 28 points are
    // centred in 72, hence the offset of 22 below; more than 500 of its 1792 pixels must be blue,
    // which leaves room for its text and corners.
    const int y = kTop + 40 + 2 + row * 72;
    EXPECT_GT(Dark(*png, kLeft + 10, y + 8, 150, 56), 100) << "the name and code";
    EXPECT_GT(Near(*png, kLeft + kWidth - 15 - 64, y + 22, 64, 28, 0x3895FE), 500) << "the join button";
  }
}

TEST_F(PanelPicture, TheEmptyStateCentresItsPictureWithTheTextBelow) {
  auto png = OnTheInstantTab({});
  ASSERT_TRUE(png);
  const int top = kTop + 40 - 1;  // the tab view's top, under the header
  // Ink only in the centred picture, 120 below the list's top, and in the text under it.
  const int picture = Ink(*png, kLeft + 150, top + 120, 120, 120, 0xF6F7F9);
  EXPECT_GT(picture, 1000) << "the picture";
  // Two strips 40 wide, directly left and right of the picture. Both must be plain, so a picture
  // drawn off centre or too wide shows up here.
  EXPECT_EQ(Ink(*png, kLeft + 150 - 40, top + 120, 40, 120, 0xF6F7F9) +
                Ink(*png, kLeft + 270, top + 120, 40, 120, 0xF6F7F9), 0) << "nothing beside it";
  // The offset 248 is the picture's 120 from the top, its height of 120 and the gap of 8.
  EXPECT_GT(Ink(*png, kLeft + 110, top + 248, 200, 20, 0xF6F7F9), 30) << "the text";
  // Its ink is balanced about the panel's centre.
  const int left = Ink(*png, kLeft + 110, top + 248, 100, 20, 0xF6F7F9);
  const int right = Ink(*png, kLeft + 210, top + 248, 100, 20, 0xF6F7F9);
  // The two halves meet at the panel's middle, 210 from its left. Letters are never quite
  // symmetrical, so the halves may differ by a quarter of their sum plus 4: 100 against 60 passes
  // with 40 <= 44, while 100 against 50 fails with 50 > 41.
  EXPECT_LE(std::abs(left - right), (left + right) / 4 + 4) << left << " against " << right;
  EXPECT_EQ(Ink(*png, kLeft + 10, top + 300, kWidth - 20, 150, 0xF6F7F9), 0) << "no rows";
}

// Strings are written into the objects the room already owns, here and in the builders below; the
// pointers themselves are not replaced.
std::shared_ptr<TagRoomInfoObj> RoomAt(int64_t id, const std::string& name, int64_t count, int64_t capacity) {
  auto room = std::make_shared<TagRoomInfoObj>();
  room->roomId = id;
  room->roomName->setString(*NSString::from(name));
  room->strRoomNodeID->setString(*NSString::from("node-1"));
  room->curUserCount = count;
  room->maxUserCount = capacity;
  return room;
}

// The language is set before the notice goes out, so that listeners reading it find the new one,
// and the run loop is then drained so that queued updates are done on return. The setting lives in
// a shared instance, so tests switch back to "en" before they end.
void SwitchLanguage(const char* code) {
  KQCommonString::instance().onLanguage(code);
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  NSRunLoop::runUntilIdle();
}

using Rows = WithArtwork;

TEST_F(Rows, TheRoomCellShowsNameNumberAndCountAndTheNameAsWritten) {
  struct Case {
    std::string name;
    int64_t id, count, capacity;
    std::string countText;
  } const cases[] = {
      {"Board room", 6501, 3, 25, "3/25"},
      {"join", 42, 0, 8, "0/8"},  // a name that is also a text key
      {"Details", 7, 25, 25, "25/25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = BLTableCellView::create<BLRoomListCellView>();
    cell->setRoomInfo(RoomAt(c.id, c.name, c.count, c.capacity));
    EXPECT_EQ(cell->textLabel()->stringValue(), c.name);
    EXPECT_EQ(cell->meetingNoBtn()->titleLab()->stringValue(),
              Text("loginWnd_cmb_Room") + "\xEF\xBC\x9A" + std::to_string(c.id));
    EXPECT_EQ(cell->meetingCountBtn()->titleLab()->stringValue(), c.countText);
  }
  // The name stays as written across a language change; the number line follows it.
  auto cell = BLTableCellView::create<BLRoomListCellView>();
  cell->setRoomInfo(RoomAt(42, "join", 1, 2));
  SwitchLanguage("zh-Hans");
  EXPECT_EQ(cell->textLabel()->stringValue(), "join");
  // The literal is split before 42 because a hex escape swallows all hex digits that follow it.
  // Written as one piece, the digits would become part of the last escape.
  EXPECT_EQ(cell->meetingNoBtn()->titleLab()->stringValue(), "会议号\xEF\xBC\x9A" "42");
  SwitchLanguage("en");
}

// The cell is used before any setRoomInfo call. Its name is empty, the two number buttons carry a
// single space, and both a further layout and a press on the join button must do no harm without a
// room.
TEST_F(Rows, ARoomCellWithoutARoomShowsItsIconsAndButtonOnly) {
  auto cell = BLTableCellView::create<BLRoomListCellView>();
  cell->setFrame(NSMakeRect(0, 0, 420, 72));
  cell->layoutSubtreeIfNeeded();
  EXPECT_EQ(cell->textLabel()->stringValue(), "");
  EXPECT_EQ(cell->meetingNoBtn()->titleLab()->stringValue(), " ");
  EXPECT_EQ(cell->meetingCountBtn()->titleLab()->stringValue(), " ");
  EXPECT_EQ(cell->meetingNoBtn()->normalImage()->name(), "meeting_meetingID");
  EXPECT_EQ(cell->meetingCountBtn()->normalImage()->name(), "meeting_userCount");
  EXPECT_EQ(cell->startBtn()->titleLab()->stringValue(), Text("join"));
  EXPECT_EQ(cell->startBtn()->frame(), NSMakeRect(420 - 20 - 60, 22, 60, 28));
  cell->layoutUI();
  cell->startBtn()->performClick();
  EXPECT_TRUE(joins->joins.empty());
}

TEST_F(Rows, TheRoomCellsStartButtonEntersItsRoomAndWithTheNetworkDownOnlyAlerts) {
  auto cell = BLTableCellView::create<BLRoomListCellView>();
  cell->setRoomInfo(RoomAt(6501, "Board room", 3, 25));
  cell->startBtn()->performClick();
  EXPECT_EQ(joins->joins, std::vector<std::string>{"6501/0"});
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "home hidden"), 1);
  SetNetwork(false);
  // Clears the calls from the first press, so the count of 0 below speaks for the second alone.
  // The joins are kept on purpose: their number must stay at 1.
  calls.clear();
  // Moves one past the button's guard interval, so the guard cannot be what stops the second press
  // from joining.
  NSRunLoop::advance(BLButton::kClickGuardMs + 1);
  cell->startBtn()->performClick();
  EXPECT_EQ(joins->joins.size(), 1u);
  EXPECT_TRUE(KQTools::shared().disconnectNetAlertObject());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "home hidden"), 0);
  SetNetwork(true);
}

// Years count from 1900 and months from 0, so 2 is March. With tm_isdst at -1 mktime works out
// summer time itself. The result depends on the local zone in force at the call, so a test that
// sets a zone has to do so first.
int64_t AtHour(int hour, int minute) {
  std::tm parts{};
  parts.tm_year = 2026 - 1900;
  parts.tm_mon = 2;
  parts.tm_mday = 10;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&parts));
}

// The room number is fixed at 880, which is what the join record shows when such a schedule is
// entered. Times are in seconds, so 0 and 60 make a meeting of one minute.
std::shared_ptr<TagScheduleInfoObj> Planned(const std::string& name, int64_t start, int64_t end,
                                             const std::string& code) {
  auto schedule = std::make_shared<TagScheduleInfoObj>();
  schedule->roomId = 880;
  schedule->roomName->setString(*NSString::from(name));
  schedule->hopeStartTime = start;
  schedule->hopeEndTime = end;
  schedule->inviteCode->setString(*NSString::from(code));
  return schedule;
}

TEST_F(Rows, TheScheduleCellShowsTitleSpanBadgeAndCode) {
  // The zone has to be in place before any AtHour call, as both the clock and the cases are built
  // from local hours. tzset makes the C library take up the change.
  testsupport::ZoneScope zone("Asia/Shanghai");
  tzset();
  // The clock stands at 10:00 and decides the badge: 09:00-11:30 contains it, 14:00-15:30 is still
  // to come and 08:00-09:30 is over. The codes differ too: nine digits are split into threes,
  // while eight are shown unbroken.
  testsupport::ClockAt clock{double(AtHour(10, 0))};
  const std::string prefix = Text("InvitationCode") + ": ";
  struct Case {
    const char* what;
    std::string name;
    int64_t start, end;
    const char* code;
    std::string span, codeLine;
    bool badge;
  } const cases[] = {
      {"later today", "Review", AtHour(14, 0), AtHour(15, 30), "123456789", "14:00-15:30", prefix + "123-456-789",
       false},
      {"running", "join", AtHour(9, 0), AtHour(11, 30), "12345678", "09:00-11:30", prefix + "12345678", true},
      {"ended", "Details", AtHour(8, 0), AtHour(9, 30), "987654321", "08:00-09:30", prefix + "987-654-321",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto cell = BLTableCellView::create<KQMeetingScheduleTableCellView>();
    cell->setScheduleInfoObj(Planned(c.name, c.start, c.end, c.code));
    EXPECT_EQ(cell->titleLab()->stringValue(), c.name);
    EXPECT_EQ(cell->titleLab()->toolTip(), c.name);
    EXPECT_EQ(cell->timeLab()->stringValue(), c.span);
    EXPECT_EQ(cell->inviteCodeLab()->stringValue(), c.codeLine);
    EXPECT_EQ(!cell->progress()->isHidden(), c.badge);
    EXPECT_TRUE(cell->cycleLab()->isHidden());
  }
}

TEST_F(Rows, ALanguageSwitchRewritesOnlyTheScheduleCellsInvitationLabel) {
  auto cell = BLTableCellView::create<KQMeetingScheduleTableCellView>();
  cell->setScheduleInfoObj(Planned("join", 0, 60, "123456789"));
  // The span is compared with its own earlier value and not with a literal, because this test sets
  // no zone and the hours shown for 0 and 60 depend on it.
  const std::string title = cell->titleLab()->stringValue(), span = cell->timeLab()->stringValue();
  SwitchLanguage("zh-Hans");
  EXPECT_EQ(cell->inviteCodeLab()->stringValue(), "邀请码: 123-456-789");
  EXPECT_EQ(cell->titleLab()->stringValue(), title);
  EXPECT_EQ(cell->titleLab()->stringValue(), "join");
  EXPECT_EQ(cell->timeLab()->stringValue(), span);
  SwitchLanguage("en");
  EXPECT_EQ(cell->inviteCodeLab()->stringValue(), Text("InvitationCode") + ": 123-456-789");
}

TEST_F(Rows, TheScheduleCellJoinsWithType0AndItsDetailsNeedAHandler) {
  auto cell = BLTableCellView::create<KQMeetingScheduleTableCellView>();
  auto schedule = Planned("Review", 0, 60, "123456789");
  cell->setScheduleInfoObj(schedule);
  cell->detailBtn()->performClick();  // no handler: nothing
  EXPECT_TRUE(joins->joins.empty());
  // The callback writes to this local through a reference, so the details button may not be
  // pressed after it has gone out of scope.
  Id handed;
  cell->setDetailBtnCallBack([&handed](const Id& object) { handed = object; });
  // The same button was pressed just above, so its guard interval has to pass before this press
  // can count. The join button further down has not been pressed yet and needs no wait.
  NSRunLoop::advance(BLButton::kClickGuardMs + 1);
  cell->detailBtn()->performClick();
  EXPECT_EQ(handed, schedule);
  cell->joinBtn()->performClick();
  EXPECT_EQ(joins->joins, std::vector<std::string>{"880/0"});
}

// A list the members page returns to, which counts being told so.
class PreviousList final : public BLTableBoxViewController {
 public:
  // Counts the call and does not pass it on to the base class, so the test can tell one notice
  // from two.
  void detailVCDismiss() override { ++dismissed; }
  int dismissed = 0;
};

// Fills in name for each person and leaves nickName alone; the display name test therefore starts
// with an empty list and adds its own members. They are appended in the order given.
std::shared_ptr<TagInstantRoomInfoObj> RecordOf(const std::string& code, const std::vector<std::string>& people) {
  auto call = std::make_shared<TagInstantRoomInfoObj>();
  call->name->setString(*NSString::from("Call"));
  call->inviteCode->setString(*NSString::from(code));
  for (const auto& person : people) {
    auto user = std::make_shared<TagInstantUserInfoObj>();
    user->name->setString(*NSString::from(person));
    call->userInfoList->addObject(user);
  }
  return call;
}

std::shared_ptr<KQCallRecordDetailViewController> MembersPage(const std::shared_ptr<TagInstantRoomInfoObj>& call) {
  auto page = BLViewController::create<KQCallRecordDetailViewController>();
  // The record is handed over before this helper asks for the view, so the first layout already
  // has the members to show.
  page->setRoomInfo(call);
  page->view()->setFrame(NSMakeRect(0, 0, 510, 600));
  page->view()->layoutSubtreeIfNeeded();
  return page;
}

// Every meeting row shows its name as written, before and after a language change.
TEST_F(Rows, EveryMeetingRowShowsANameThatIsAKeyAsWritten) {
  auto instant = BLTableCellView::create<KQImmediateMeetingCellView>();
  auto call = BLTableCellView::create<KQCallRecordTableCellView>();
  auto week = BLTableCellView::create<KQWeekMeetingCellView>();
  auto room = BLTableCellView::create<KQRoomListCellView>();
  // One record serves both the instant and the call cell. "join" is a text key as well, so a label
  // that looked its text up would show the translation after a switch.
  auto record = RecordOf("123456789", {});
  record->name->setString(*NSString::from("join"));
  instant->setRoomInfo(record);
  call->setRoomInfo(record);
  week->setScheduleInfoObj(Planned("join", 0, 60, "123456789"));
  room->setRoomInfo(RoomAt(42, "join", 1, 2));
  const std::vector<std::shared_ptr<KQLabel>> titles = {instant->titleLab(), call->titleLab(), week->titleLab(),
                                                        room->titleLab()};
  // Ends on "en", which checks the way back and also leaves the shared language as the other tests
  // expect it.
  for (const char* language : {"en", "zh-Hans", "en"}) {
    SwitchLanguage(language);
    for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(titles[i]->stringValue(), "join") << language << " row " << i;
  }
}

TEST_F(Rows, TheMembersPageCountsItsMembersInTheTitle) {
  struct Case {
    std::vector<std::string> people;
    long rows;
    std::string count;
  } const cases[] = {{{}, 0, " (0)"}, {{"Alice"}, 1, " (1)"}, {{"Alice", "Bob", "Carol"}, 3, " (3)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto page = MembersPage(RecordOf("654321", c.people));
    EXPECT_EQ(page->tableBoxView()->tableView()->numberOfRows(), c.rows);
    EXPECT_EQ(page->titleLab()->stringValue(), Text("meetingUserView_lab_Title") + c.count);
    // Row 0 exists only when there are members, so its height is not asked for in the empty case.
    if (c.rows) {
      EXPECT_EQ(page->tableBoxView()->tableView()->rectOfRow(0).size.height, 50);
    }
  }
}

// Each member row shows the member's display name as written, across a language change:
// names that are also text keys stay, and a member without one shows no placeholder.
TEST_F(Rows, TheMembersPageShowsEachDisplayNameAsWritten) {
  const std::vector<std::string> names = {"Alice", "join", "Details", ""};
  auto call = RecordOf("654321", {});
  for (const auto& name : names) {
    auto member = std::make_shared<TagInstantUserInfoObj>();
    // The two names differ on purpose: a row that showed name in place of nickName would read
    // "user-join". For the member with an empty nickName, a fallback to name would show "user-"
    // and fail as well.
    member->name->setString(*NSString::from("user-" + name));
    member->nickName->setString(*NSString::from(name));
    call->userInfoList->addObject(member);
  }
  auto page = MembersPage(call);
  auto table = page->tableBoxView()->tableView();
  ASSERT_EQ(table->numberOfRows(), long(names.size()));
  for (const char* language : {"en", "zh-Hans", "en"}) {
    SwitchLanguage(language);
    for (size_t row = 0; row < names.size(); ++row) {
      // The cell is fetched again after each switch, and the last argument has the table make it
      // if it is not there yet, so rows outside the visible part are checked too.
      auto cell = std::dynamic_pointer_cast<KQCallRecordDetailTableCellView>(table->viewAtColumn(0, long(row), true));
      ASSERT_TRUE(cell) << row;
      EXPECT_EQ(cell->titleLab()->stringValue(), names[row]) << language << " row " << row;
    }
  }
}

TEST_F(Rows, TheMembersPageJoinsOnlyARoomNumberCode) {
  // Only plain digits that fit a room number may join. A lenient parser would stop at the letters
  // of "12ab", skip the space of " 77" and accept the sign of "-5"; the run of twenty nines is
  // beyond a 64-bit integer, whose largest value has nineteen digits.
  struct Case {
    const char* code;
    std::vector<std::string> joined;
  } const cases[] = {
      {"654321", {"654321/0"}},
      {"12ab", {}},  // not room 12
      {"", {}},
      {"-5", {}},
      {" 77", {}},
      {"99999999999999999999", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The fixture's record is shared by all cases, so a join from the first would otherwise still
    // be there in the next.
    joins->joins.clear();
    auto page = MembersPage(RecordOf(c.code, {"Alice"}));
    page->joinBtn()->performClick();
    EXPECT_EQ(joins->joins, c.joined);
  }
}

// A code that is not a room number is refused in the log without being written there:
// it lets its holder into a room.
TEST_F(Rows, ARefusedInvitationCodeStaysOutOfTheLog) {
  std::vector<std::string> lines;
  // The callback holds a reference to the local vector, so it is taken off again below before the
  // vector goes out of scope.
  SetUiLogCallback([&lines](const std::string& line) { lines.push_back(line); });
  auto page = MembersPage(RecordOf("98765x4321", {"Alice"}));
  page->joinBtn()->performClick();
  SetUiLogCallback(nullptr);
  EXPECT_TRUE(joins->joins.empty());
  bool refused = false;
  for (const auto& line : lines) {
    // Searches for the digits before the x and not for the whole code, so a log line that quoted
    // only the part that could be parsed fails too.
    EXPECT_EQ(line.find("98765"), std::string::npos) << line;
    refused = refused || line.find("not a room number") != std::string::npos;
  }
  // Without this check the test would also pass if nothing had been logged at all.
  EXPECT_TRUE(refused) << "the refusal is logged";
}

TEST_F(Rows, BackShowsTheListAgainAndAfterItIsGoneLeavesThePage) {
  auto split = BLSplitViewController::create();
  auto list = BLViewController::create<PreviousList>();
  auto page = MembersPage(RecordOf("654321", {}));
  page->setSplitVC(split);
  page->setPreviousVC(list);
  split->showDetailVC(page);
  page->backBtn()->performClick();
  EXPECT_EQ(split->detailItem()->viewController(), list);
  EXPECT_EQ(list->dismissed, 1);

  // Showing the page again takes the list out of the split's detail item before the test drops its
  // own reference. The list can then go, provided the page does not keep it alive, and pressing
  // back must leave the page where it is.
  split->showDetailVC(page);
  list.reset();
  page->backBtn()->performClick();
  EXPECT_EQ(split->detailItem()->viewController(), page);
}

}  // namespace
}  // namespace listtest
