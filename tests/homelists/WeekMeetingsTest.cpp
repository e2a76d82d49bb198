// The week meeting list: each row's texts in Shanghai time on a held clock, the search
// bar's heights, the clear button's reload from the server, and a row's details.
#include <ctime>

#include "platform/foundation/NSNotificationCenter.h"
#include "tests/homelists/ListsPageFixture.h"
#include "tests/support/ZoneAndClock.h"
#include "ui/app/models/ScheduleObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/home/lists/KQWeekMeetingCellView.h"
#include "ui/home/lists/KQWeekMeetingListViewController.h"
#include "ui/home/web/KQScheduleMeetingDetailViewController.h"

namespace listtest {
namespace {

constexpr char kScheduleRoute[] = "INTERFACE_MEETING_SCHEDULE_PAGE";

int64_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&parts));
}

class WeekMeetings : public ListsPage {
 protected:
  std::shared_ptr<KQWeekMeetingListViewController> Loaded(const std::vector<Schedule>& schedules,
                                                          const std::shared_ptr<BLSplitViewController>& split = nullptr) {
    server->OnRoute(kScheduleRoute, datatest::Json(SchedulesJson(schedules)));
    auto page = BLViewController::create<KQWeekMeetingListViewController>();
    if (split) page->setSplitVC(split);
    const size_t before = datatest::RequestsTo(kScheduleRoute);
    Show(page);
    Arrive(kScheduleRoute, before + 1);
    return page;
  }
};

TEST_F(WeekMeetings, EachRowWritesItsOwnDayWeekdayTimesMarkerAndCode) {
  testsupport::ZoneScope zone("Asia/Shanghai");
  tzset();
  const int64_t now = LocalTime(2026, 3, 10, 10, 0);  // a Tuesday
  testsupport::ClockAt clock{double(now)};
  struct Case {
    const char* what;
    int64_t start, end;
    const char* code;
    std::string date, week, time;
    bool running;
    std::string codeLine;
  };
  const std::string code = Text("InvitationCode") + ": ";
  const Case cases[] = {
      {"today, later", LocalTime(2026, 3, 10, 14, 0), LocalTime(2026, 3, 10, 15, 30), "123456789", Text("Today"),
       Text("Tuesday"), "14:00-15:30", false, code + "123-456-789"},
      {"today, running", LocalTime(2026, 3, 10, 9, 0), LocalTime(2026, 3, 10, 11, 30), "987654321", Text("Today"),
       Text("Tuesday"), "09:00-11:30", true, code + "987-654-321"},
      {"another day", LocalTime(2026, 3, 14, 8, 5), LocalTime(2026, 3, 14, 9, 0), "12345678", "2026-03-14",
       Text("Saturday"), "08:05-09:00", false, code + "12345678"},
      {"a Sunday", LocalTime(2026, 3, 15, 20, 0), LocalTime(2026, 3, 15, 21, 0), "111222333", "2026-03-15",
       Text("Sunday"), "20:00-21:00", false, code + "111-222-333"},
      {"started yesterday, still running", LocalTime(2026, 3, 9, 23, 0), LocalTime(2026, 3, 10, 12, 0), "123456789",
       "2026-03-09", Text("Monday"), "23:00-12:00", true, code + "123-456-789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto record = std::make_shared<TagScheduleInfoObj>();
    record->roomId = 7;
    record->roomName->setString(*NSString::from(c.what));
    record->hopeStartTime = c.start;
    record->hopeEndTime = c.end;
    record->inviteCode->setString(*NSString::from(c.code));
    auto cell = BLTableCellView::create<KQWeekMeetingCellView>();
    cell->setScheduleInfoObj(record);
    EXPECT_EQ(cell->titleLab()->stringValue(), c.what);
    EXPECT_EQ(cell->dateLab()->stringValue(), c.date);
    EXPECT_EQ(cell->weekLab()->stringValue(), c.week);
    EXPECT_EQ(cell->timeLab()->stringValue(), c.time);
    EXPECT_EQ(cell->progress()->isHidden(), !c.running);
    EXPECT_EQ(cell->progress()->stringValue(), Text("in_Meeting"));
    EXPECT_EQ(cell->inviteCodeLab()->stringValue(), c.codeLine);
  }
}

TEST_F(WeekMeetings, TheSearchBarOpensAt40AndClosesAt0AndTheClearButtonReloadsFromTheServer) {
  auto page = Loaded({{1, "Design sync", "2026-03-10 09:00:00", "2026-03-10 10:00:00"},
                      {2, "Weekly", "2026-03-11 09:00:00", "2026-03-11 10:00:00"}});
  EXPECT_EQ(Names(*page), (std::vector<std::string>{"Design sync", "Weekly"}));
  EXPECT_EQ(page->headerViewHeight(), 0);
  page->performAction("setSearchMenuDisplay", nullptr);
  EXPECT_EQ(page->headerViewHeight(), 40);
  page->textField()->setStringValue("SYNC");
  page->controlTextDidChange(NSNotification("NSControlTextDidChangeNotification", page->textField(), nullptr));
  EXPECT_EQ(Names(*page), std::vector<std::string>{"Design sync"});
  page->textField()->setStringValue("nothing");
  page->controlTextDidChange(NSNotification("NSControlTextDidChangeNotification", page->textField(), nullptr));
  EXPECT_TRUE(Names(*page).empty());
  EXPECT_FALSE(page->emptyView()->isHidden());
  page->performAction("setSearchMenuDisplay", nullptr);
  EXPECT_EQ(page->headerViewHeight(), 0);
  EXPECT_EQ(page->textField()->stringValue(), "");

  page->setSearchMenuDisplay();
  const size_t before = datatest::RequestsTo(kScheduleRoute);
  page->cancelBtnAction(nullptr);
  EXPECT_EQ(page->headerViewHeight(), 0);
  Arrive(kScheduleRoute, before + 1);
  EXPECT_EQ(datatest::RequestsTo(kScheduleRoute), before + 1);
  EXPECT_EQ(Names(*page), (std::vector<std::string>{"Design sync", "Weekly"}));
  EXPECT_TRUE(page->emptyView()->isHidden());
}

TEST_F(WeekMeetings, DetailsOpensTheDetailPageOfTheRowsRoomAndJoinEntersIt) {
  auto split = BLSplitViewController::create();
  split->view()->setFrame(NSMakeRect(0, 0, 1000, 800));
  auto page = Loaded({{31, "First", "2026-03-10 09:00:00", "2026-03-10 10:00:00"},
                      {32, "Second", "2026-03-11 09:00:00", "2026-03-11 10:00:00"}},
                     split);
  auto cell =
      std::dynamic_pointer_cast<KQWeekMeetingCellView>(page->tableBoxView()->tableView()->viewAtColumn(0, 1, true));
  ASSERT_TRUE(cell);
  cell->detailBtn()->performClick();
  auto shown = split->presentedViewControllers();
  ASSERT_EQ(shown.size(), 1u);
  auto detail = std::dynamic_pointer_cast<KQScheduleMeetingDetailViewController>(shown[0]);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->roomId, 32);
  cell->joinBtn()->performClick();
  EXPECT_EQ(joins->joins, std::vector<std::string>{"32/0"});
}


TEST_F(WeekMeetings, AReloadByTheScheduleNoticeKeepsTheSearchTextsFilter) {
  auto page = Loaded({{1, "Design sync", "2026-03-10 09:00:00", "2026-03-10 10:00:00"},
                      {2, "Weekly", "2026-03-11 09:00:00", "2026-03-11 10:00:00"}});
  page->setSearchMenuDisplay();
  page->textField()->setStringValue("sync");
  page->controlTextDidChange(NSNotification("NSControlTextDidChangeNotification", page->textField(), nullptr));
  ASSERT_EQ(Names(*page), std::vector<std::string>{"Design sync"});
  server->OnRoute(kScheduleRoute, datatest::Json(SchedulesJson({{1, "Design sync", "2026-03-10 09:00:00", "2026-03-10 10:00:00"},
                                                                 {2, "Weekly", "2026-03-11 09:00:00", "2026-03-11 10:00:00"},
                                                                 {3, "Code SYNC", "2026-03-12 09:00:00", "2026-03-12 10:00:00"}})));
  const size_t before = datatest::RequestsTo(kScheduleRoute);
  NSNotificationCenter::defaultCenter().postNotification(kNotificationRefreshScheduleMeeting);
  Arrive(kScheduleRoute, before + 1);
  EXPECT_EQ(datatest::RequestsTo(kScheduleRoute), before + 1);
  EXPECT_EQ(page->scheduleListObj()->scheduleList->count(), 3u);
  EXPECT_EQ(page->textField()->stringValue(), "sync");
  EXPECT_EQ(Names(*page), (std::vector<std::string>{"Design sync", "Code SYNC"}));
  EXPECT_TRUE(page->emptyView()->isHidden());
}

TEST_F(WeekMeetings, ALongTitleEndsBeforeTheDetailsButton) {
  const std::string longName(120, 'W');
  auto page = Loaded({{1, longName, "2026-03-10 09:00:00", "2026-03-10 10:00:00"}});
  auto cell =
      std::dynamic_pointer_cast<KQWeekMeetingCellView>(page->tableBoxView()->tableView()->viewAtColumn(0, 0, true));
  ASSERT_TRUE(cell);
  // The marker's text is short in some languages: the title must not reach the
  // details button through the room the marker leaves.
  cell->progress()->setStringValue("");
  cell->layoutSubtreeIfNeeded();
  EXPECT_EQ(cell->titleLab()->stringValue(), longName);
  const NSRect title = cell->titleLab()->frame();
  const NSRect details = cell->detailBtn()->frame();
  EXPECT_GT(title.size.width, 100);
  EXPECT_LE(title.origin.x + title.size.width, details.origin.x - 8);
  EXPECT_EQ(cell->titleLab()->lineBreakMode(), NSLineBreakMode::kByTruncatingTail);
}

}  // namespace
}  // namespace listtest
