#pragma once
// A list page of the home window over the web data fixture: the home window's step (2
// unless a test sets it), the start-up window and a store that records every entry's
// room and join type, the page's view laid out 600 by 800 so that its rows exist, and
// the replies the tests script (rooms, schedules and instant meetings of their own).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSTableView.h"
#include "tests/support/UiFakes.h"
#include "tests/uidata/DataFixture.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/BLTableBoxViewController.h"
#include "ui/home/lists/KQImmediateMeetingListViewController.h"

namespace listtest {

struct Room {
  int64_t id;
  std::string name;
  int64_t count;
  std::string code = "123456789";
};
std::string RoomsJson(const std::vector<Room>& rooms, int total);

struct Schedule {
  int64_t id;
  std::string name;
  std::string start, end;  // "yyyy-MM-dd HH:mm:ss" local time
  std::string code = "123456789";
};
std::string SchedulesJson(const std::vector<Schedule>& schedules);

struct Instant {
  std::string name;
  std::string code;
  std::string created;  // "yyyy-MM-dd HH:mm:ss"
  std::vector<std::string> people;
};
std::string InstantJson(const std::vector<Instant>& meetings);

// Records the room and join type of each entry.
class JoinRecorder final : public IMeetingDataStore {
 public:
  JoinRecorder() { UiServices::setMeetingDataStore(this); }
  ~JoinRecorder() override { UiServices::setMeetingDataStore(nullptr); }
  JoinRecorder(const JoinRecorder&) = delete;
  JoinRecorder& operator=(const JoinRecorder&) = delete;
  Id loginParamForJoin(const JoinLoginFields& fields) override;
  void setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) override;
  std::vector<std::string> joins;  // "room/joinType"

 private:
  int m_joinType = -1;
};

class ListsPage : public datatest::DataTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads the page's view in a 600 x 800 frame.
  void Show(const std::shared_ptr<BLTableBoxViewController>& page);
  // The names shown by the rows of the page's table box, in order.
  static std::vector<std::string> Names(BLTableBoxViewController& page);
  // A double click on a row of the page's table.
  static void DoubleClick(BLTableBoxViewController& page, long row);
  // Alerts up now whose text is that key's text.
  static size_t AlertsWithText(const std::string& key);
  static void CloseAlerts();
  static std::string Text(const std::string& key);
  // Lets the replies of the calls sent so far arrive.
  void Arrive(const std::string& key, size_t requests);
  // At home steps 2 and 3, a page made by `make` whose route answers only after the time-
  // out: three reloads (`reload`) give one `alert` at step 2 and none at 3, and the late
  // reply fills nothing.
  void ExpectOneTimeOutAlertAtHome(const std::string& route, const std::string& alert,
                                   const std::function<std::shared_ptr<BLTableBoxViewController>()>& make,
                                   const std::function<void(BLTableBoxViewController&)>& reload);

  std::vector<std::string> calls;
  std::unique_ptr<testsupport::FakeHomeWindow> homeWindow;
  std::unique_ptr<testsupport::FakeStartupRoomWindow> startup;
  std::unique_ptr<JoinRecorder> joins;
};

// The instant meeting list's page, its route answered as the test scripts it.
class InstantListPage : public ListsPage {
 protected:
  // The front stand-in lists these meetings from now on.
  void Answer(const std::vector<Instant>& meetings);
  // A page shown, once its first list arrived.
  std::shared_ptr<KQImmediateMeetingListViewController> Loaded();
  // The page's reload, once its list arrived.
  void Refresh(KQImmediateMeetingListViewController& page);
};

}  // namespace listtest
