// Paged lists, the gate's refusals, the time-out with exactly one completion, and the
// error texts of the web data layer.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/appkit/NSButton.h"
#include "tests/uidata/DataFixture.h"
#include "ui/app/models/ScheduleObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLDataSingleton.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLLoadingView.h"

namespace datatest {
namespace {

using testsupport::PagedList;

// The maker sets showLoadingString, so the time-out test has an overlay that it can watch appear
// and go away.
BLAttributeMaker Loading() {
  return [](BLNetAttribute& attribute) { attribute.showLoadingString = NSString::from(""); };
}

}  // namespace

using Lists = DataTest;

TEST_F(Lists, TwoHundredFiftyRoomsTakeThreeRequestsAndOneCallbackAndTheListIsEmptiedAfter) {
  server->OnRouteWith("INTERFACE_QUERY_ALLMEETINGROOM", testsupport::RoomPages({250}));
  const size_t before = RequestsTo("INTERFACE_QUERY_ALLMEETINGROOM");
  Outcomes done;
  size_t roomsDuringCallback = 0;
  BLNetDataRequest::loadRoosWithattributeMaker(
      nullptr,
      [&](const Id& result, bool isCache, const RespondRef& respond) {
        done.Success()(result, isCache, respond);
        // The list has to be counted inside the callback: it still holds all 250 rooms here, and
        // by the end of the test it is empty. A caller that needs the rooms later must take them
        // now.
        roomsDuringCallback = BLNetDataRequest::shared().allRooms()->count();
      },
      done.Failure());
  ASSERT_TRUE(WaitFor([&] { return !done.lines.empty(); }));
  // The wait above ends at the first callback. This extra real time lets a second one arrive, so
  // the comparison with a one-line list proves that there was exactly one.
  Settle();
  EXPECT_EQ(done.lines, std::vector<std::string>{"success 250"});
  EXPECT_EQ(roomsDuringCallback, 250u);
  EXPECT_EQ(RequestsTo("INTERFACE_QUERY_ALLMEETINGROOM") - before, 3u);
  EXPECT_EQ(BLNetDataRequest::shared().allRooms()->count(), 0u);
}

TEST_F(Lists, AnEmptyPageBeforeTheTotalEndsTheListWithWhatArrived) {
  // The total says 300, but page 2 comes back empty. The load stops there after two requests and
  // reports the 100 rooms of page 1 as a success, not as a failure.
  server->OnRouteWith("INTERFACE_QUERY_ALLMEETINGROOM", testsupport::RoomPages({300, 100, /*emptyFrom=*/2}));
  const size_t before = RequestsTo("INTERFACE_QUERY_ALLMEETINGROOM");
  Outcomes done;
  BLNetDataRequest::loadRoosWithattributeMaker(nullptr, done.Success(), done.Failure());
  ASSERT_TRUE(WaitFor([&] { return !done.lines.empty(); }));
  Settle(500);
  // Moving the virtual clock past the 30-second limit shows that a finished call has no time-out
  // left that could add a failure line.
  NSRunLoop::advance(31000);
  EXPECT_EQ(done.lines, std::vector<std::string>{"success 100"});
  EXPECT_EQ(RequestsTo("INTERFACE_QUERY_ALLMEETINGROOM") - before, 2u);
}

TEST_F(Lists, PagesThatNeverReachTheTotalEndPastItsPageCount) {
  // Every page answers one room of a total of 300: pages 1 to 5 (300 / 100 + 2) are asked.
  server->OnRouteWith("INTERFACE_QUERY_ALLMEETINGROOM", [](const testsupport::HttpRecordedRequest& request) {
    return Json(testsupport::RoomPage(PageOf(request), 1, 300));
  });
  const size_t before = RequestsTo("INTERFACE_QUERY_ALLMEETINGROOM");
  Outcomes done;
  BLNetDataRequest::loadRoosWithattributeMaker(nullptr, done.Success(), done.Failure());
  ASSERT_TRUE(WaitFor([&] { return !done.lines.empty(); }));
  Settle();
  // One room from each of the five pages is far short of 300, yet the call still ends as a success
  // with what it has. The page limit is what stops a server with a wrong total from keeping the
  // load going.
  EXPECT_EQ(done.lines, std::vector<std::string>{"success 5"});
  EXPECT_EQ(RequestsTo("INTERFACE_QUERY_ALLMEETINGROOM") - before, 5u);
}

TEST_F(Lists, SchedulesComeInPagesOfFiftyAndRecordFilesPageToTheirTotals) {
  server->OnRouteWith("INTERFACE_MEETING_SCHEDULE_PAGE", testsupport::SchedulePages({120, 50}));
  const size_t before = RequestsTo("INTERFACE_MEETING_SCHEDULE_PAGE");
  Outcomes schedules;
  BLNetDataRequest::loadMeetingScheduleRoomsWithRecentDays(7, nullptr, schedules.Success(), schedules.Failure());
  ASSERT_TRUE(WaitFor([&] { return !schedules.lines.empty(); }));
  auto list = ns_cast<TagScheduleListObj>(schedules.last);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->scheduleList->count(), 120u);
  // 120 schedules in pages of 50 arrive as 50, 50 and 20, hence three requests.
  EXPECT_EQ(RequestsTo("INTERFACE_MEETING_SCHEDULE_PAGE") - before, 3u);
  for (auto page : RequestsOf("INTERFACE_MEETING_SCHEDULE_PAGE"))
    EXPECT_NE(page.body.find("\"pageSize\":50"), std::string::npos) << page.body;

  // Both record-file loaders have the same signature, so one table of function pointers drives
  // them. With pages of 10, the totals 25 and 31 each end in a partly filled page, which must be
  // counted too.
  struct Case {
    const char* key;
    const char* notification;
    void (*load)(BLAttributeMaker, BLNetSuccessBlock, BLNetFailedBlock);
    int total;
  } cases[] = {
      {"INTERFACE_RECORD_TASK_LIST", kBLNetFileListChangeNotifi, &BLNetDataRequest::loadAllRecordFileList, 25},
      {"INTERFACE_RECORD_SHARE_TASK_LIST", kBLNetShareFileListChangeNotifi,
       &BLNetDataRequest::loadAllShareRecordFileList, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    server->OnRouteWith(c.key, testsupport::RecordFilePages({c.total, 10}));
    // The counter is created before the load and anew for each case, so it sees only this load's
    // posts. One post is expected for the whole list, not one per page.
    PostCounter posted(c.notification);
    Outcomes files;
    c.load(nullptr, files.Success(), files.Failure());
    ASSERT_TRUE(WaitFor([&] { return !files.lines.empty(); }));
    Settle();
    EXPECT_EQ(files.lines, std::vector<std::string>{"success " + std::to_string(c.total)});
    EXPECT_EQ(posted.count, 1);
  }
}

TEST_F(Lists, ASilentRouteTimesOutAt30SecondsRemovesTheOverlayAndALateReplyCallsNothing) {
  // The route answers only once the test lets it, after the time-out.
  auto release = std::make_shared<std::atomic<bool>>(false);
  server->OnRouteWith("INTERFACE_QUERY_ALLMEETINGROOM", [release](const testsupport::HttpRecordedRequest&) {
    // The handler sleeps away from the main thread, which keeps driving the clock meanwhile. The
    // bound of 30000 ms in steps of 5 frees the handler even if the test stops before it sets the
    // flag, and the shared pointer keeps that flag alive until then.
    for (int waited = 0; !release->load() && waited < 30000; waited += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Json(testsupport::RoomPage(1, 2, 2));
  });
  std::atomic<bool> lateReplyHandled{false};
  // The log line is the only sign that the late reply was handled, as no callback may report it.
  // The lambda refers to locals of this test, so it must be taken out before they go; the checks
  // in between are EXPECTs, so a failure still reaches that reset.
  SetUiLogCallback([&](const std::string& line) {
    if (line.rfind("BLNetDataRequest: a reply after its call had ended", 0) == 0) lateReplyHandled = true;
  });
  Outcomes done;
  BLNetDataRequest::loadRoosWithattributeMaker(Loading(), done.Success(), done.Failure());
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(BLLoadingView::shared()->isLoading());
  // The two steps pin the limit to the millisecond: nothing at 29999 ms, then the failure and the
  // end of the overlay at 30000 ms.
  NSRunLoop::advance(29999);
  EXPECT_TRUE(done.lines.empty());
  NSRunLoop::advance(1);
  EXPECT_EQ(done.lines, std::vector<std::string>{"failure -899"});
  EXPECT_FALSE(BLLoadingView::shared()->isLoading());
  NSRunLoop::advance(1000);  // 31 s: the reply comes
  release->store(true);
  EXPECT_TRUE(WaitFor([&] { return lateReplyHandled.load(); }));
  SetUiLogCallback(nullptr);
  Settle();
  EXPECT_EQ(done.lines, std::vector<std::string>{"failure -899"}) << "one completion per call";
}

TEST_F(Lists, ARepeatedCallIsRefusedWhileTheFirstRunsAndSentOnceItWasHandled) {
  server->OnRouteWith("INTERFACE_QUERY_ALLMEETINGROOM",
                      [](const testsupport::HttpRecordedRequest&) { return Json(testsupport::RoomPage(1, 1, 1), 600); });
  std::vector<std::string> log;
  SetUiLogCallback([&](const std::string& line) { log.push_back(line); });
  // Refusing a repeat is asked for per call through isCancelAgainReq, so each of the three calls
  // passes this maker.
  auto once = [](BLNetAttribute& attribute) { attribute.isCancelAgainReq = true; };
  const size_t before = RequestsTo("INTERFACE_QUERY_ALLMEETINGROOM");
  Outcomes first, second, third;
  BLNetDataRequest::loadRoosWithattributeMaker(once, first.Success(), first.Failure());
  BLNetDataRequest::loadRoosWithattributeMaker(once, second.Success(), second.Failure());
  SetUiLogCallback(nullptr);
  // The refusal is logged during the call itself, before the run loop turns. The log is the
  // caller's only trace of it, since neither block of the second call ever runs.
  EXPECT_NE(std::find(log.begin(), log.end(), "取消重复的请求：loadRoosWithattributeMaker"), log.end());
  ASSERT_TRUE(WaitFor([&] { return !first.lines.empty(); }));
  // 900 ms is longer than the reply's delay of 600 ms, so a second request sent by mistake would
  // have been answered and counted by now.
  Settle(900);
  EXPECT_EQ(first.lines, std::vector<std::string>{"success 1"});
  EXPECT_TRUE(second.lines.empty());
  EXPECT_EQ(RequestsTo("INTERFACE_QUERY_ALLMEETINGROOM") - before, 1u);
  BLNetDataRequest::loadRoosWithattributeMaker(once, third.Success(), third.Failure());
  ASSERT_TRUE(WaitFor([&] { return !third.lines.empty(); }));
  EXPECT_EQ(third.lines, std::vector<std::string>{"success 1"});
  EXPECT_EQ(RequestsTo("INTERFACE_QUERY_ALLMEETINGROOM") - before, 2u);
}

TEST_F(Lists, WithoutNetworkTheGateRefusesWithTheAlertAndSendsNothing) {
  front->supportOnline = true;
  SetNetwork(false);
  NSRunLoop::runUntilIdle();
  const size_t rooms = RequestsTo("INTERFACE_QUERY_ALLMEETINGROOM");
  const size_t depts = RequestsTo("INTERFACE_QUERY_COMPANY_DEPARTMENTS");
  Outcomes done;
  std::shared_ptr<BLNetAttribute> seen;
  BLNetDataRequest::loadRoosWithattributeMaker(
      [&](BLNetAttribute& attribute) {
        attribute.isShowErrTips = true;
        // The attribute is kept past the call so that its flags can be read afterwards. The maker
        // runs before the loader returns, which is why the pointer is checked without turning the
        // run loop.
        seen = std::static_pointer_cast<BLNetAttribute>(attribute.shared_from_this());
      },
      done.Success(), done.Failure());
  ASSERT_TRUE(seen);
  EXPECT_FALSE(seen->isNet);
  EXPECT_FALSE(seen->isContinue);
  auto alert = KQTools::shared().disconnectNetAlertObject();
  ASSERT_TRUE(alert);
  EXPECT_TRUE(alert->isSheetRunning());
  alert->buttons()[0]->performClick();
  BLNetDataRequest::loadDeptInfoWithAttributeMaker(nullptr, done.Success(), done.Failure());
  Settle();
  // This is twice the time-out. A refused call that had still started one would report a failure
  // here; instead it gets neither a success nor a failure, so callers must not wait for a
  // callback.
  NSRunLoop::advance(60000);
  Settle();
  EXPECT_TRUE(done.lines.empty());
  EXPECT_EQ(RequestsTo("INTERFACE_QUERY_ALLMEETINGROOM"), rooms);
  EXPECT_EQ(RequestsTo("INTERFACE_QUERY_COMPANY_DEPARTMENTS"), depts) << "the tree is asked only through the gate";
}

TEST_F(Lists, ARefusedCallLeavesNoTimeOutOfThePreviousCallBehind) {
  server->OnRouteWith("INTERFACE_QUERY_ALLMEETINGROOM",
                      [](const testsupport::HttpRecordedRequest&) { return Json(testsupport::RoomPage(1, 1, 1)); });
  Outcomes first, refused;
  BLNetDataRequest::loadRoosWithattributeMaker(nullptr, first.Success(), first.Failure());
  ASSERT_TRUE(WaitFor([&] { return !first.lines.empty(); }));
  SetNetwork(false);
  BLNetDataRequest::loadRoosWithattributeMaker(nullptr, refused.Success(), refused.Failure());
  // The clock passes the 30 seconds counted from either call. A timer left from the first one
  // would show up as a failure line in one of the two lists.
  NSRunLoop::advance(31000);
  EXPECT_EQ(first.lines, std::vector<std::string>{"success 1"});
  EXPECT_TRUE(refused.lines.empty());
}

TEST_F(Lists, ErrorTipsShowTheOwnTextTheNetworkAlertOrTheServersMessage) {
  struct Case {
    int64_t code;
    const char* message;
    std::string alert;  // "" none, "network" the network alert
  } cases[] = {
      {20820, "not shown", KQCommonString::getCommonStringByKey("Protocol_Error_8466")->utf8()},
      {-1, "not shown", "network"},
      {4711, "the room is full", "the room is full"},
      {1, "fine", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    BLDataSingleton::shared().allAlert().clear();
    // Alerts outlive a single case, so a sheet still running is closed first. Otherwise the
    // network case could pass on an older sheet.
    if (auto old = KQTools::shared().disconnectNetAlertObject(); old && old->isSheetRunning())
      old->buttons()[0]->performClick();
    TagRespondInfoObj respond;
    respond.nCode = c.code;
    respond.strMessage->setString(c.message);
    BLNetDataRequest::showErrTipsWithRespondInfo(respond);
    auto& shown = BLDataSingleton::shared().allAlert();
    auto network = KQTools::shared().disconnectNetAlertObject();
    if (c.alert == "network") {
      EXPECT_TRUE(shown.empty());
      ASSERT_TRUE(network);
      EXPECT_TRUE(network->isSheetRunning());
      network->buttons()[0]->performClick();
    } else if (c.alert.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0]->informativeText(), c.alert);
      shown[0]->buttons()[0]->performClick();
    }
  }
  // If the lookup merely handed back its key, the first case would compare the key with itself and
  // still pass. This check rules that out.
  EXPECT_NE(KQCommonString::getCommonStringByKey("Protocol_Error_8466")->utf8(), "Protocol_Error_8466");
}

}  // namespace datatest
