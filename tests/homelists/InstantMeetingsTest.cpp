// The instant meeting list (type 2): the request, the reload on its notice, and the
// alerts of a failed or timed-out load, one per kind and only on the home step, with
// the rows kept.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/foundation/NSNotificationCenter.h"
#include "tests/homelists/ListsPageFixture.h"
#include "ui/app/models/InstantRoomObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/home/lists/KQCallRecordListViewController.h"
#include "ui/home/lists/KQImmediateMeetingListViewController.h"

namespace listtest {
namespace {

constexpr char kInstantRoute[] = "INTERFACE_INSTANT_MEETING";

using InstantMeetings = InstantListPage;

TEST_F(InstantMeetings, AskForType2AndReloadOnTheirNotice) {
  Answer({{"Now with Bob", "123456789", "2026-03-10 09:05:00", {}}});
  auto page = Loaded();
  auto sent = datatest::RequestsOf(kInstantRoute);
  ASSERT_FALSE(sent.empty());
  EXPECT_NE(sent.back().target.find("meetingType=2"), std::string::npos) << sent.back().target;
  EXPECT_EQ(Names(*page), std::vector<std::string>{"Now with Bob"});
  Answer({{"Now with Bob", "123456789", "2026-03-10 09:05:00", {}}, {"Now with Carol", "222333444", "2026-03-10 09:06:00", {}}});
  const size_t before = datatest::RequestsTo(kInstantRoute);
  NSNotificationCenter::defaultCenter().postNotification(kNotificationRefreshInstantMeeting);
  Arrive(kInstantRoute, before + 1);
  EXPECT_EQ(datatest::RequestsTo(kInstantRoute), before + 1);
  EXPECT_EQ(Names(*page), (std::vector<std::string>{"Now with Bob", "Now with Carol"}));
}

TEST_F(InstantMeetings, AFailureAlertsOnceAtHomeAndNotInAMeetingAndTheRowsStay) {
  for (int step : {2, 3}) {
    SCOPED_TRACE(step);
    homeWindow->step = step;
    Answer({{"Kept", "1", "2026-03-10 09:05:00", {}}});
    auto page = Loaded();
    server->OnRoute(kInstantRoute, datatest::Json("{\"resCode\":-1,\"resMessage\":\"no\"}"));
    Refresh(*page);
    Refresh(*page);
    EXPECT_EQ(AlertsWithText("FailedObtainInstantMeetingList"), step == 2 ? 1u : 0u);
    EXPECT_EQ(Names(*page), std::vector<std::string>{"Kept"});
    CloseAlerts();
    if (step != 2) continue;
    // Once the alert is closed, the next failure shows a new one.
    Refresh(*page);
    EXPECT_EQ(AlertsWithText("FailedObtainInstantMeetingList"), 1u);
    CloseAlerts();
  }
}

TEST_F(InstantMeetings, ATimeOutAlertsOnceAtHomeAndNotInAMeeting) {
  ExpectOneTimeOutAlertAtHome(
      kInstantRoute, "InstantMeetingListRequestTimeOut", [] { return BLViewController::create<KQImmediateMeetingListViewController>(); },
      [](BLTableBoxViewController& page) { static_cast<KQImmediateMeetingListViewController&>(page).refreshData(); });
}

// The call record list asks the same route for type 1 (and reloads on every incoming
// invitation): its load must not take over the running instant list load, whose
// time-out still reports.
TEST_F(InstantMeetings, ACallRecordLoadMeanwhileLeavesTheInstantListItsTimeOut) {
  homeWindow->step = 2;
  auto release = std::make_shared<std::atomic<bool>>(false);
  server->OnRouteWith(kInstantRoute, [release](const testsupport::HttpRecordedRequest& request) {
    if (request.target.find("meetingType=2") != std::string::npos)
      for (int waited = 0; !release->load() && waited < 30000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return datatest::Json(InstantJson({{"Call with Bob", "1", "2026-03-10 09:05:00", {}}}));
  });
  auto page = BLViewController::create<KQImmediateMeetingListViewController>();
  Show(page);
  NSRunLoop::runUntilIdle();
  NSRunLoop::advance(10000);
  auto records = BLViewController::create<KQCallRecordListViewController>();
  Show(records);
  NSRunLoop::runUntilIdle();
  NSRunLoop::advance(30000);
  EXPECT_EQ(AlertsWithText("InstantMeetingListRequestTimeOut"), 1u);
  release->store(true);
  Settle(800);
  EXPECT_TRUE(Names(*page).empty()) << "a reply after the time-out calls nothing";
  CloseAlerts();
}

}  // namespace
}  // namespace listtest
