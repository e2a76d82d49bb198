// The call record list: the type-1 request, the empty state with the refresh button
// still there, a row's texts, joining, the members page and back, and the alerts of
// a failed or timed-out load per step.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/foundation/NSNotificationCenter.h"
#include "tests/homelists/ListsPageFixture.h"
#include "ui/app/models/InstantRoomObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/home/lists/KQCallRecordDetailTableCellView.h"
#include "ui/home/lists/KQCallRecordDetailViewController.h"
#include "ui/home/lists/KQCallRecordListViewController.h"
#include "ui/home/lists/KQCallRecordTableCellView.h"

namespace listtest {
namespace {

constexpr char kCallRoute[] = "INTERFACE_INSTANT_MEETING";

// Gives the page a split view, because the details page takes the list's place there, and counts
// requests around each load so a test can wait for exactly the one it caused.
class CallRecords : public ListsPage {
 protected:
  void SetUp() override {
    ListsPage::SetUp();
    split = BLSplitViewController::create();
    split->view()->setFrame(NSMakeRect(0, 0, 1000, 800));
  }
  // Replaces the previous reply, so a test can change what the next load finds.
  void Answer(const std::vector<Instant>& meetings) { server->OnRoute(kCallRoute, datatest::Json(InstantJson(meetings))); }
  std::shared_ptr<KQCallRecordListViewController> Loaded() {
    auto page = BLViewController::create<KQCallRecordListViewController>();
    // Set before the page is shown; the details page later appears through this split view.
    page->setSplitVC(split);
    // Counted before showing the page, since showing it sends the first request.
    const size_t before = datatest::RequestsTo(kCallRoute);
    Show(page);
    Arrive(kCallRoute, before + 1);
    return page;
  }
  std::shared_ptr<BLSplitViewController> split;
};

TEST_F(CallRecords, NoRecordsHideTheHeaderShowNoCallHistoryAndRefreshStillWorks) {
  Answer({});
  auto page = Loaded();
  auto sent = datatest::RequestsOf(kCallRoute);
  // Fatal, because back() on an empty list is undefined.
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().method, "GET");
  EXPECT_NE(sent.back().target.find("meetingType=1"), std::string::npos) << sent.back().target;
  EXPECT_TRUE(page->headerView()->isHidden());
  EXPECT_FALSE(page->emptyView()->isHidden());
  EXPECT_FALSE(page->refreshBtn()->isHidden());

  // The same page now gets a record, so the header and the empty view must both switch over, not
  // just start out right.
  Answer({{"Call with Bob", "123456789", "2026-03-10 09:05:00", {"Alice", "Bob"}}});
  const size_t before = datatest::RequestsTo(kCallRoute);
  page->refreshBtn()->performClick();
  Arrive(kCallRoute, before + 1);
  EXPECT_EQ(Names(*page), std::vector<std::string>{"Call with Bob"});
  EXPECT_FALSE(page->headerView()->isHidden());
  EXPECT_TRUE(page->emptyView()->isHidden());

  // An invitation or a started call reloads the list.
  const size_t loads = datatest::RequestsTo(kCallRoute);
  NSNotificationCenter::defaultCenter().postNotification(kNotificationRefreshCallRecord);
  Arrive(kCallRoute, loads + 1);
  // The exact count would catch one notice causing two loads.
  EXPECT_EQ(datatest::RequestsTo(kCallRoute), loads + 1);
}

TEST_F(CallRecords, ARowShowsItsDateAndCodeJoinsAndItsDetailsComeBackToTheList) {
  Answer({{"Call with Bob", "123456789", "2026-03-10 09:05:00", {"Alice", "Bob"}}});
  auto page = Loaded();
  // The last argument asks the table to create the cell view if it does not exist yet.
  auto cell =
      std::dynamic_pointer_cast<KQCallRecordTableCellView>(page->tableBoxView()->tableView()->viewAtColumn(0, 0, true));
  ASSERT_TRUE(cell);
  auto record = cell->roomInfo();
  ASSERT_TRUE(record);
  // Compared with the record's own text, so this test does not fix the date format.
  EXPECT_EQ(cell->timeLab()->stringValue(), record->dateStr()->utf8());
  // The nine digits are shown in groups of three, while the join below uses the plain code.
  EXPECT_EQ(cell->inviteCodeLab()->stringValue(), Text("InvitationCode") + ": 123-456-789");
  cell->joinBtn()->performClick();
  EXPECT_EQ(joins->joins, std::vector<std::string>{"123456789/0"});

  cell->detailBtn()->performClick();
  auto detail = page->callRecordDetailVC();
  ASSERT_TRUE(detail);
  EXPECT_EQ(page->getTopViewController(), detail);
  // The details replace the list as the split view's detail item, so both the page and the split
  // view must report the change, and report the list again after going back.
  EXPECT_EQ(split->detailItem()->viewController(), detail);
  // The details page is shown so that its table has rows to read.
  Show(detail);
  std::vector<std::string> people;
  for (long row = 0; row < detail->tableBoxView()->tableView()->numberOfRows(); ++row)
    if (auto person = std::dynamic_pointer_cast<KQCallRecordDetailTableCellView>(
            detail->tableBoxView()->tableView()->viewAtColumn(0, row, true)))
      people.push_back(person->titleLab()->stringValue());
  EXPECT_EQ(people, (std::vector<std::string>{"Alice", "Bob"}));
  detail->joinBtn()->performClick();
  EXPECT_EQ(joins->joins.back(), "123456789/0");
  detail->backBtnAction(nullptr);
  // Going back also drops the details page, so a later click starts with none left over.
  EXPECT_FALSE(page->callRecordDetailVC());
  EXPECT_EQ(page->getTopViewController(), page);
  EXPECT_EQ(split->detailItem()->viewController(), page);
}

TEST_F(CallRecords, AFailureAlertsOnceAtHomeAndNotInAMeetingAndTheRowsStay) {
  // Step 2 is the home window and step 3 a meeting. A failure is reported in an alert only in the
  // first.
  for (int step : {2, 3}) {
    SCOPED_TRACE(step);
    homeWindow->step = step;
    // One good load comes first, so there is a row that the failing loads could wrongly clear.
    Answer({{"Kept", "1", "2026-03-10 09:05:00", {}}});
    auto page = Loaded();
    server->OnRoute(kCallRoute, datatest::Json("{\"resCode\":-1,\"resMessage\":\"no\"}"));
    // Two failures in a row, with the first alert still open, must not stack a second one.
    for (int i = 0; i < 2; ++i) {
      const size_t before = datatest::RequestsTo(kCallRoute);
      page->refreshBtnAction();
      Arrive(kCallRoute, before + 1);
    }
    EXPECT_EQ(AlertsWithText("FailedObtainCallRecords"), step == 2 ? 1u : 0u);
    EXPECT_EQ(Names(*page), std::vector<std::string>{"Kept"});
    // Otherwise the alert from step 2 would be counted in the pass for step 3.
    CloseAlerts();
  }
}

TEST_F(CallRecords, ATimeOutAlertsOnceAtHomeAndNotInAMeeting) {
  // The fixture runs the whole check and needs only a way to create the page and a way to refresh
  // it. The cast holds because the first lambda creates exactly that type.
  ExpectOneTimeOutAlertAtHome(
      kCallRoute, "CallRecordsRequestTimeOut", [] { return BLViewController::create<KQCallRecordListViewController>(); },
      [](BLTableBoxViewController& page) { static_cast<KQCallRecordListViewController&>(page).refreshBtnAction(); });
}

}  // namespace
}  // namespace listtest
