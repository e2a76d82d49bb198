#include "tests/homelists/ListsPageFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSWindow.h"
#include "ui/app/models/InstantRoomObjects.h"
#include "ui/app/models/RoomObjects.h"
#include "ui/app/models/ScheduleObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLDataSingleton.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/foundation/widgets/BLTableBoxView.h"

namespace listtest {

namespace {
const char kOkHead[] = "{\"resCode\":1,\"resMessage\":\"ok\",";
constexpr char kInstantListPageRoute[] = "INTERFACE_INSTANT_MEETING";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
}  // namespace

std::string RoomsJson(const std::vector<Room>& rooms, int total) {
  std::string items;
  for (const auto& room : rooms) {
    if (!items.empty()) items += ",";
    items += "{\"roomId\":" + std::to_string(room.id) + ",\"roomName\":" + Quoted(room.name) +
             ",\"curUserCount\":" + std::to_string(room.count) + ",\"maxUserCount\":50,\"inviteCode\":" +
             Quoted(room.code) + "}";
  }
  return kOkHead + std::string("\"totalCount\":") + std::to_string(total) + ",\"roomList\":[" + items + "]}";
}

std::string SchedulesJson(const std::vector<Schedule>& schedules) {
  std::string items;
  for (const auto& s : schedules) {
    if (!items.empty()) items += ",";
    items += "{\"roomId\":" + std::to_string(s.id) + ",\"roomName\":" + Quoted(s.name) +
             ",\"hopeStartTime\":" + Quoted(s.start) + ",\"hopeEndTime\":" + Quoted(s.end) +
             ",\"inviteCode\":" + Quoted(s.code) + "}";
  }
  return kOkHead + std::string("\"result\":{\"recentDays\":7,\"pageSize\":50,\"totalRowsAmount\":") +
         std::to_string(schedules.size()) + ",\"items\":[" + items + "]}}";
}

std::string InstantJson(const std::vector<Instant>& meetings) {
  std::string items;
  int user = 100;
  for (const auto& m : meetings) {
    std::string people;
    for (const auto& name : m.people) {
      if (!people.empty()) people += ",";
      people += "{\"displayName\":" + Quoted(name) + ",\"userId\":" + std::to_string(user++) +
                ",\"userName\":" + Quoted(name) + "}";
    }
    if (!items.empty()) items += ",";
    items += "{\"meetingName\":" + Quoted(m.name) +
             ",\"creatorId\":1,\"verifyMode\":1,\"maxUserCount\":10,\"meetingTemplate\":3,\"roomId\":5,"
             "\"userInfos\":[" + people + "],\"createTime\":" + Quoted(m.created) + ",\"inviteCode\":" +
             Quoted(m.code) + "}";
  }
  return kOkHead + std::string("\"result\":[") + items + "]}";
}

Id JoinRecorder::loginParamForJoin(const JoinLoginFields& fields) {
  m_joinType = fields.nJoinType;
  return std::make_shared<NSObject>();
}

void JoinRecorder::setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) {
  joins.push_back(std::to_string(room ? room->dwRoomID : 0) + "/" + std::to_string(m_joinType));
}

void ListsPage::SetUp() {
  DataTest::SetUp();
  homeWindow = std::make_unique<testsupport::FakeHomeWindow>(&calls);
  startup = std::make_unique<testsupport::FakeStartupRoomWindow>(&calls);
  joins = std::make_unique<JoinRecorder>();
  CloseAlerts();
  // The loading overlay goes on the key window, which an earlier test's alert may have taken.
  keyWindow->makeKeyAndOrderFront();
}

void ListsPage::TearDown() {
  CloseAlerts();
  joins.reset();
  startup.reset();
  homeWindow.reset();
  DataTest::TearDown();
}

void ListsPage::Show(const std::shared_ptr<BLTableBoxViewController>& page) {
  auto root = page->view();
  root->setFrame(NSMakeRect(0, 0, 600, 800));
  root->layoutSubtreeIfNeeded();
  page->tableBoxView()->reloadData();
}

std::vector<std::string> ListsPage::Names(BLTableBoxViewController& page) {
  std::vector<std::string> names;
  for (const auto& item : page.tableBoxView()->dataSources()->items()) {
    if (auto room = std::dynamic_pointer_cast<TagRoomInfoObj>(item)) names.push_back(room->roomName->utf8());
    else if (auto schedule = std::dynamic_pointer_cast<TagScheduleInfoObj>(item))
      names.push_back(schedule->roomName->utf8());
    else if (auto call = std::dynamic_pointer_cast<TagInstantRoomInfoObj>(item)) names.push_back(call->name->utf8());
  }
  return names;
}

void ListsPage::DoubleClick(BLTableBoxViewController& page, long row) {
  auto table = page.tableBoxView()->tableView();
  NSRect rect = table->rectOfRow(row);
  if (rect.size.height <= 0) {  // below the rows
    const NSRect last = table->rectOfRow(table->numberOfRows() - 1);
    rect = NSMakeRect(0, last.origin.y + last.size.height + 50, 10, 10);
  }
  const NSPoint inTable{rect.origin.x + 10, rect.origin.y + rect.size.height / 2};
  const NSPoint inWindow = table->convertPointToView(inTable, nullptr);
  // As a window delivers it: to the deepest view under the press (a row's label, its row
  // view, or the table below the rows), which passes it up its responder chain.
  // The page's view is the root, at (0, 0): window points are its superview's.
  auto root = page.view();
  auto hit = root->hitTest(inWindow);
  ASSERT_TRUE(hit);
  for (long click : {1L, 2L}) {
    auto event = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, inWindow, 0, click, table->window());
    hit->mouseDown(*event);
  }
}

std::string ListsPage::Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

size_t ListsPage::AlertsWithText(const std::string& key) {
  size_t n = 0;
  for (const auto& alert : BLDataSingleton::shared().allAlert())
    if (alert && (alert->informativeText() == Text(key) || alert->messageText() == Text(key))) ++n;
  return n;
}

void ListsPage::CloseAlerts() {
  for (const auto& alert : std::vector<NSAlertRef>(BLDataSingleton::shared().allAlert()))
    NSAlertBLAdd::closeSheetModal(alert);
  if (auto net = KQTools::shared().disconnectNetAlertObject()) NSAlertBLAdd::closeSheetModal(net);
  NSRunLoop::runUntilIdle();
}

void ListsPage::Arrive(const std::string& key, size_t requests) {
  WaitFor([&] { return datatest::RequestsTo(key) >= requests; });
  Settle();
}

void ListsPage::ExpectOneTimeOutAlertAtHome(
    const std::string& route, const std::string& alert,
    const std::function<std::shared_ptr<BLTableBoxViewController>()>& make,
    const std::function<void(BLTableBoxViewController&)>& reload) {
  for (int step : {2, 3}) {
    SCOPED_TRACE(step);
    homeWindow->step = step;
    auto release = std::make_shared<std::atomic<bool>>(false);
    server->OnRouteWith(route, [release](const testsupport::HttpRecordedRequest&) {
      for (int waited = 0; !release->load() && waited < 30000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return datatest::Json(InstantJson({{"Late", "1", "2026-03-10 09:05:00", {}}}));
    });
    auto page = make();
    Show(page);
    for (int i = 0; i < 3; ++i) {
      NSRunLoop::runUntilIdle();
      NSRunLoop::advance(30000);
      reload(*page);
    }
    NSRunLoop::advance(30000);
    EXPECT_EQ(AlertsWithText(alert), step == 2 ? 1u : 0u);
    release->store(true);
    Settle(800);
    EXPECT_TRUE(Names(*page).empty()) << "a reply after the time-out calls nothing";
    CloseAlerts();
  }
}

void InstantListPage::Answer(const std::vector<Instant>& meetings) {
  server->OnRoute(kInstantListPageRoute, datatest::Json(InstantJson(meetings)));
}

std::shared_ptr<KQImmediateMeetingListViewController> InstantListPage::Loaded() {
  auto page = BLViewController::create<KQImmediateMeetingListViewController>();
  const size_t before = datatest::RequestsTo(kInstantListPageRoute);
  Show(page);
  Arrive(kInstantListPageRoute, before + 1);
  return page;
}

void InstantListPage::Refresh(KQImmediateMeetingListViewController& page) {
  const size_t before = datatest::RequestsTo(kInstantListPageRoute);
  page.refreshData();
  Arrive(kInstantListPageRoute, before + 1);
}

}  // namespace listtest
