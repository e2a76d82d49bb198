// The cloud meeting room list over the web data layer and the front-server stand-in:
// the sort, the page ends, the alerts per step, the time-out with one completion, the
// search and its two ways out, a search text kept across a reload, the loading overlay,
// entering by double click, and the reload when a detail page closes.
#include <atomic>
#include <cstdint>
#include <chrono>
#include <thread>

#include "platform/foundation/NSNotificationCenter.h"
#include "tests/homelists/ListsPageFixture.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/models/RoomObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/widgets/BLLoadingView.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/foundation/windows/BLWindow.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/lists/KQCloudMeetingRoomViewController.h"
#include "ui/home/lists/KQRoomListCellView.h"
#include "ui/home/web/KQScheduleMeetingDetailViewController.h"

namespace listtest {
namespace {

constexpr char kRoomRoute[] = "INTERFACE_QUERY_ALLMEETINGROOM";

// Pages of 100 from the rooms, the total as given.
testsupport::FakeHttpServer::Handler RoomRoute(std::vector<Room> rooms, int total = -1) {
  // Without a given total, the reply reports the real number of rooms.
  if (total < 0) total = int(rooms.size());
  // The rooms are captured by copy because the handler is called long after this function has
  // returned.
  return [rooms, total](const testsupport::HttpRecordedRequest& request) {
    const int page = std::max(1, testsupport::PageOf(request));
    // Page 3 of 250 rooms starts at 200 and yields the last 50. A page past the end yields an
    // empty list with the same total.
    const size_t from = size_t(page - 1) * 100;
    std::vector<Room> slice;
    for (size_t i = from; i < rooms.size() && i < from + 100; ++i) slice.push_back(rooms[i]);
    return datatest::Json(RoomsJson(slice, total));
  };
}

// Ids count up from 1 and the participant counts are all 3, so the sort by participants leaves the
// rooms in the order given.
std::vector<Room> Named(const std::vector<std::string>& names) {
  std::vector<Room> rooms;
  int64_t id = 1;
  for (const auto& name : names) rooms.push_back({id++, name, 3});
  return rooms;
}

class CloudRooms : public ListsPage {
 protected:
  std::shared_ptr<KQCloudMeetingRoomViewController> Open() {
    // Does not wait for the load, which suits tests whose server is slow or silent. Loaded() adds
    // the wait.
    auto page = BLViewController::create<KQCloudMeetingRoomViewController>();
    Show(page);
    return page;
  }
  // Opens the page and lets its first load arrive.
  std::shared_ptr<KQCloudMeetingRoomViewController> Loaded(size_t requests = 1) {
    // The count is taken before opening because opening sends the first request. The argument is
    // how many page requests one whole load needs, such as 3 for 250 rooms.
    const size_t before = datatest::RequestsTo(kRoomRoute);
    auto page = Open();
    Arrive(kRoomRoute, before + requests);
    return page;
  }
  static void Type(KQCloudMeetingRoomViewController& page, const std::string& text) {
    // Setting a field's text from code sends no change notice in AppKit, so the page's handler is
    // called by hand, as typing would do.
    page.textField()->setStringValue(text);
    page.controlTextDidChange(NSNotification("NSControlTextDidChangeNotification", page.textField(), nullptr));
  }
};

TEST_F(CloudRooms, TwoHundredFiftyRoomsArriveSortedByParticipantsEqualCountsInTheServersOrder) {
  std::vector<Room> rooms;
  // The counts cycle through 1, 2, 3, 0, so equal counts lie far apart and on different pages.
  // This shows that the sort covers the whole list and not each page.
  for (int64_t id = 1; id <= 250; ++id) rooms.push_back({id, "R" + std::to_string(id), id % 4});
  server->OnRouteWith(kRoomRoute, RoomRoute(rooms));
  auto page = Loaded(3);
  ASSERT_EQ(page->dataSources()->count(), 250u);
  std::vector<std::string> expected;
  // Builds a stable descending order: R3, R7, R11 and so on first, then R2, R6, and last the rooms
  // with count 0.
  for (int64_t count = 3; count >= 0; --count)
    for (const auto& room : rooms)
      if (room.count == count) expected.push_back(room.name);
  EXPECT_EQ(Names(*page), expected);
  EXPECT_TRUE(page->emptyView()->isHidden());
}

TEST_F(CloudRooms, AServerThatNeverReachesItsTotalShowsWhatArrived) {
  // The server claims 300 rooms but has nothing from page 2 on. The load must stop at the first
  // empty page, after two requests, and keep the 100 rooms it has.
  server->OnRouteWith(kRoomRoute, testsupport::RoomPages({300, 100, /*emptyFrom=*/2}));
  auto page = Loaded(2);
  EXPECT_EQ(page->tableBoxView()->dataSources()->count(), 100u);
  EXPECT_EQ(AlertsWithText("meeting_getListFaild"), 0u);
}

TEST_F(CloudRooms, AFailedPageGivesOneAlertOnTheHomeStepAndNoneInAMeeting) {
  for (int step : {2, 3}) {
    SCOPED_TRACE(step);
    homeWindow->step = step;
    // Page 1 succeeds and page 2 fails. The very large third value puts the first empty page out
    // of reach, so the failure alone ends the load.
    server->OnRouteWith(kRoomRoute, testsupport::RoomPages({250, 100, 1 << 30, /*failPage=*/2}));
    auto page = Loaded(2);
    // Fails a second time while the first alert may still be open; at home there must still be
    // only one.
    page->refreshData();
    Arrive(kRoomRoute, datatest::RequestsTo(kRoomRoute));
    EXPECT_EQ(AlertsWithText("meeting_getListFaild"), step == 2 ? 1u : 0u);
    EXPECT_EQ(page->tableBoxView()->dataSources()->count(), 0u) << "a failure anywhere fails the load";
    // A failed load has to clear the refresh state too, or the page would look busy for good.
    EXPECT_FALSE(page->isRefresh());
    CloseAlerts();
  }
}

TEST_F(CloudRooms, ASilentRouteTimesOutOnceAlertedAtHomeOnlyAndTheNextRefreshShowsTheList) {
  for (int step : {2, 3}) {
    SCOPED_TRACE(step);
    homeWindow->step = step;
    // Shared by the test and the server's handler, which sleeps while the test goes on. It is
    // atomic for that reason, and the shared pointer keeps it alive for a handler that finishes
    // late.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto rooms = Named({"Late A", "Late B"});
    server->OnRouteWith(kRoomRoute, [release, rooms](const testsupport::HttpRecordedRequest&) {
      // Holds the reply until it is released, but gives up after 30000 so a stopped test cannot
      // block the server for ever.
      for (int waited = 0; !release->load() && waited < 30000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return datatest::Json(RoomsJson(rooms, 2));
    });
    auto page = Open();
    // Lets the load begin first, so that its time-out is already pending when the clock moves on.
    NSRunLoop::runUntilIdle();
    NSRunLoop::advance(30000);
    // With the first load this makes four time-outs, and still one alert at home and none in a
    // meeting.
    for (int i = 0; i < 3; ++i) {
      page->refreshData();
      NSRunLoop::runUntilIdle();
      NSRunLoop::advance(30000);
    }
    EXPECT_EQ(AlertsWithText("meeting_getListTimeout"), step == 2 ? 1u : 0u);
    EXPECT_EQ(page->tableBoxView()->dataSources()->count(), 0u);
    // The late replies call nothing: the layer ended every call at its time-out.
    release->store(true);
    Settle(800);
    // The held replies contain two rooms, so a reply still accepted after its time-out would show
    // up here.
    EXPECT_EQ(page->tableBoxView()->dataSources()->count(), 0u);
    CloseAlerts();
    server->OnRouteWith(kRoomRoute, RoomRoute(rooms));
    const size_t before = datatest::RequestsTo(kRoomRoute);
    page->refreshData();
    Arrive(kRoomRoute, before + 1);
    // The earlier time-outs must not block later loads.
    EXPECT_EQ(Names(*page), (std::vector<std::string>{"Late A", "Late B"}));
  }
}

TEST_F(CloudRooms, TheSearchFindsTextInAnyCaseAndNoMatchShowsTheEmptyView) {
  server->OnRouteWith(kRoomRoute, RoomRoute(Named({"My ABC Room", "Other", "abcdef"})));
  auto page = Loaded();
  struct Case {
    const char* text;
    std::vector<std::string> shown;
  };
  // The cases run on one page in turn, so each search must start from the full list and not from
  // the last result: after "zzz" shows nothing, the empty text brings back all three rooms. "ABC
  // R" finds "My ABC Room" but not "abcdef".
  for (const Case& c : {Case{"abc", {"My ABC Room", "abcdef"}}, Case{"ABC R", {"My ABC Room"}},
                        Case{"zzz", {}}, Case{"", {"My ABC Room", "Other", "abcdef"}}}) {
    SCOPED_TRACE(c.text);
    Type(*page, c.text);
    EXPECT_EQ(Names(*page), c.shown);
    EXPECT_EQ(page->emptyView()->isHidden(), !c.shown.empty());
  }
}

TEST_F(CloudRooms, TheSearchButtonClosesTheBarOverTheFilteredRowsTheClearButtonShowsAll) {
  server->OnRouteWith(kRoomRoute, RoomRoute(Named({"My ABC Room", "Other"})));
  auto page = Loaded();
  EXPECT_EQ(page->headerViewHeight(), 0);
  page->performAction("setSearchMenuDisplay", nullptr);
  EXPECT_EQ(page->headerViewHeight(), 40);
  Type(*page, "abc");
  // The same action both opens and closes the bar. Closing it this way empties the text without
  // filtering again, so an empty field can stand over filtered rows.
  page->performAction("setSearchMenuDisplay", nullptr);
  EXPECT_EQ(page->headerViewHeight(), 0);
  EXPECT_EQ(page->textField()->stringValue(), "");
  EXPECT_EQ(Names(*page), std::vector<std::string>{"My ABC Room"}) << "the home page's button leaves the rows";

  page->setSearchMenuDisplay();
  Type(*page, "abc");
  // The other way out empties the text and also restores the full list, which was still filtered
  // from before.
  page->cancelBtnAction(nullptr);
  EXPECT_EQ(page->headerViewHeight(), 0);
  EXPECT_EQ(page->textField()->stringValue(), "");
  EXPECT_EQ(Names(*page), (std::vector<std::string>{"My ABC Room", "Other"}));
}

TEST_F(CloudRooms, AnAutomaticReloadKeepsTheSearchTextsFilter) {
  server->OnRouteWith(kRoomRoute, RoomRoute(Named({"My ABC Room", "Other"})));
  auto page = Loaded();
  page->setSearchMenuDisplay();
  Type(*page, "abc");
  // The new list adds a match and changes the order, so merely keeping the old rows would not
  // pass.
  server->OnRouteWith(kRoomRoute, RoomRoute(Named({"Other", "New abc", "My ABC Room"})));
  const size_t before = datatest::RequestsTo(kRoomRoute);
  page->loadMeetingRoomList();
  Arrive(kRoomRoute, before + 1);
  EXPECT_EQ(page->textField()->stringValue(), "abc");
  EXPECT_EQ(Names(*page), (std::vector<std::string>{"New abc", "My ABC Room"}));
  // The data source keeps all three rooms and only the shown rows are filtered, so clearing the
  // search needs no new request.
  EXPECT_EQ(page->dataSources()->count(), 3u);
}

TEST_F(CloudRooms, ARefreshShowsTheOverlayAndASecondAutomaticLoadIsDropped) {
  server->OnRouteWith(kRoomRoute, [](const testsupport::HttpRecordedRequest&) {
    // The reply is delayed by 600, which leaves time to act while a load is under way.
    return datatest::Json(RoomsJson({{1, "Slow", 1}}, 1), 600);
  });
  auto page = Open();
  ASSERT_TRUE(WaitFor([&] { return page->dataSources()->count() == 1; }));
  Settle();
  const size_t before = datatest::RequestsTo(kRoomRoute);
  page->loadMeetingRoomList();
  // Called while the load above is still waiting for its reply.
  page->loadMeetingRoomList();
  Arrive(kRoomRoute, before + 1);
  // Waits longer than the reply's delay, so a second request would have been seen by now.
  Settle(900);
  EXPECT_EQ(datatest::RequestsTo(kRoomRoute) - before, 1u) << "the second automatic load is dropped";
  // Checked after the automatic load has ended: it leaves no overlay behind.
  EXPECT_FALSE(BLLoadingView::shared()->isLoading());

  page->refreshData();
  NSRunLoop::runUntilIdle();
  // Read while the delayed reply is still out; both the state and the overlay must end with the
  // load.
  EXPECT_TRUE(page->isRefresh());
  EXPECT_TRUE(BLLoadingView::shared()->isLoading());
  Arrive(kRoomRoute, before + 2);
  Settle(900);
  EXPECT_FALSE(page->isRefresh());
  EXPECT_FALSE(BLLoadingView::shared()->isLoading());
  EXPECT_EQ(Names(*page), std::vector<std::string>{"Slow"});
}

TEST_F(CloudRooms, ADoubleClickEntersTheRowsRoomAndWithTheNetworkDownShowsTheAlertAndHidesNothing) {
  auto rooms = Named({"First", "Second"});
  // Nine participants against three move "Second", with id 2, to row 0.
  rooms[1].count = 9;
  server->OnRouteWith(kRoomRoute, RoomRoute(rooms));
  auto page = Loaded();
  // The list's own window, which a refused entry must leave on screen.
  auto window = BLWindow::make(NSMakeRect(0, 0, 600, 800));
  setBl_window(*page, window);
  window->makeKeyAndOrderFront();
  DoubleClick(*page, 0);  // the busier room comes first
  EXPECT_EQ(joins->joins, std::vector<std::string>{"2/0"});
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "home hidden"), 1) << "the entry itself hides the home window";

  SetNetwork(false);
  // Cleared, and the home window marked as shown again, so that only the refused entry can change
  // them.
  calls.clear();
  homeWindow->hidden = false;
  DoubleClick(*page, 1);
  EXPECT_EQ(joins->joins.size(), 1u);
  auto alert = KQTools::shared().disconnectNetAlertObject();
  ASSERT_TRUE(alert);
  // The alert is a sheet, so the window it belongs to has to stay on screen.
  EXPECT_TRUE(alert->isSheetRunning());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "home hidden"), 0);
  EXPECT_FALSE(homeWindow->hidden);
  EXPECT_TRUE(window->isVisible());
  // With the network back, the next double click can be refused only because there is no such row.
  SetNetwork(true);
  DoubleClick(*page, 5);  // below the rows
  EXPECT_EQ(joins->joins.size(), 1u);
}

TEST_F(CloudRooms, RowsShowNameCountAndCodeAndTheirButtonsJoinAndOpenTheDetailPage) {
  server->OnRouteWith(kRoomRoute, RoomRoute({{42, "Board room", 3, "123456789"}}));
  auto split = BLSplitViewController::create();
  split->view()->setFrame(NSMakeRect(0, 0, 1000, 800));
  // Built by hand instead of with Loaded(), because the split view must be set before the page is
  // shown.
  auto page = BLViewController::create<KQCloudMeetingRoomViewController>();
  page->setSplitVC(split);
  const size_t before = datatest::RequestsTo(kRoomRoute);
  Show(page);
  Arrive(kRoomRoute, before + 1);
  auto cell = std::dynamic_pointer_cast<KQRoomListCellView>(page->tableBoxView()->tableView()->viewAtColumn(0, 0, true));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->titleLab()->stringValue(), "Board room");
  EXPECT_EQ(cell->countLab()->stringValue(), "3/50");
  EXPECT_EQ(cell->inviteCodeLab()->stringValue(), Text("InvitationCode") + ": 123-456-789");
  EXPECT_TRUE(cell->progress()->isHidden());
  cell->joinBtn()->performClick();
  // A room is joined by its id, 42, and not by the invitation code shown in the row.
  EXPECT_EQ(joins->joins, std::vector<std::string>{"42/0"});

  // This state is shared by the whole process, so it is set back at the end of the test.
  KQDataManager::shared().setIsLogin(true);
  cell->detailBtn()->performClick();
  auto shown = split->presentedViewControllers();
  ASSERT_EQ(shown.size(), 1u);
  auto detail = std::dynamic_pointer_cast<KQScheduleMeetingDetailViewController>(shown[0]);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->roomId, 42);
  // Closing the detail page reloads the list.
  const size_t loads = datatest::RequestsTo(kRoomRoute);
  // Dismissing through the split view must reach the list page, which then reloads once.
  split->dismissViewController(detail);
  Arrive(kRoomRoute, loads + 1);
  EXPECT_EQ(datatest::RequestsTo(kRoomRoute), loads + 1);
  KQDataManager::shared().setIsLogin(false);
}


TEST_F(CloudRooms, TheScheduleNoticeReloadsAndKeepsTheSearchTextsFilter) {
  server->OnRouteWith(kRoomRoute, RoomRoute(Named({"My ABC Room", "Other"})));
  auto page = Loaded();
  page->setSearchMenuDisplay();
  Type(*page, "abc");
  server->OnRouteWith(kRoomRoute, RoomRoute(Named({"Other", "New abc", "My ABC Room"})));
  const size_t before = datatest::RequestsTo(kRoomRoute);
  // The reload is caused by the notice alone; the test does not call the page.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationRefreshScheduleMeeting);
  Arrive(kRoomRoute, before + 1);
  EXPECT_EQ(datatest::RequestsTo(kRoomRoute), before + 1);
  EXPECT_EQ(page->textField()->stringValue(), "abc");
  EXPECT_EQ(Names(*page), (std::vector<std::string>{"New abc", "My ABC Room"}));
  EXPECT_EQ(page->dataSources()->count(), 3u);
}

// A room id from a server that is 0 or negative names no room: nothing is entered, and
// the check says so without showing anything.
TEST_F(CloudRooms, ARoomIdOfZeroOrLessEntersNothing) {
  struct Case {
    int64_t room;
    bool entered;
  } const cases[] = {{-1, false}, {INT64_MIN, false}, {-123456789, false}, {0, false}, {42, true}};
  // INT64_MIN is included because it has no positive counterpart, so a check that negates the id
  // could miss it. Room 42 shows that the refusals come from the id and not from the set-up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    joins->joins.clear();
    EXPECT_EQ(KQTools::roomEntryRefusal(c.room) == KQTools::RoomEntryRefusal::kNone, c.entered);
    // Called even for refused ids: the entry itself must stop them, not only a caller that asks
    // the check first.
    KQTools::startMeetingWithRoomID(c.room, 0);
    EXPECT_EQ(joins->joins.size(), c.entered ? 1u : 0u);
    // The first element may be read only when an entry was expected. Room 42 gives "42/0".
    if (c.entered) {
      EXPECT_EQ(joins->joins[0], std::to_string(c.room) + "/0");
    }
  }
}

}  // namespace
}  // namespace listtest
