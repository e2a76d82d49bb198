// The home window's meeting lists side by side (cloud rooms, the week's schedules, the
// call records) and three stacked incoming-call windows over a screen-sized backdrop,
// from tests/data/home/meeting-lists.json and calls.json. The schedules start at minutes
// from the current hour's start, so the first one is under way.
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/appkit/NSScreen.h"
#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSValue.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/app/models/InstantRoomObjects.h"
#include "ui/app/models/RoomObjects.h"
#include "ui/app/models/ScheduleObjects.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/home/calls/KQCallViewController.h"
#include "ui/home/calls/KQCallViewManager.h"
#include "ui/home/lists/KQCallRecordListViewController.h"
#include "ui/home/lists/KQCloudMeetingRoomViewController.h"
#include "ui/home/lists/KQRoomListCellView.h"
#include "ui/home/lists/KQWeekMeetingCellView.h"
#include "ui/home/lists/KQWeekMeetingListViewController.h"

namespace {

// Returns null when the decoded top-level value is not a dictionary. Items accepts that null and
// yields no entries, so the page builders need no check of their own.
std::shared_ptr<NSDictionary> ReadData(const char* name) {
  std::ifstream file(std::string(CORVA_HOME_GALLERY_DATA) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return std::dynamic_pointer_cast<NSDictionary>(jsonvalues::DecodeText(text.str()));
}

// Null data, a missing key and a value that is not an array all give an empty list. Elements that
// are not dictionaries are dropped and the rest keep their order, so callers can dereference each
// entry without testing it.
std::vector<std::shared_ptr<NSDictionary>> Items(const std::shared_ptr<NSDictionary>& data, const char* key) {
  std::vector<std::shared_ptr<NSDictionary>> items;
  auto list = data ? std::dynamic_pointer_cast<NSArray>(data->objectForKey(key)) : nullptr;
  if (!list) return items;
  for (const auto& item : list->items())
    if (auto entry = std::dynamic_pointer_cast<NSDictionary>(item)) items.push_back(entry);
  return items;
}

// Goes through the value's description, so a number in the data is accepted as text too, for
// example an invite code written without quotes. A missing key gives an empty string.
std::string TextOf(const NSDictionary& item, const char* key) {
  auto value = item.objectForKey(key);
  return value ? value->description() : std::string();
}

// Takes numbers alone: a value written as the string "12" fails the cast and gives 0, the same as
// a missing key.
int64_t NumberOf(const NSDictionary& item, const char* key) {
  auto value = std::dynamic_pointer_cast<NSNumber>(item.objectForKey(key));
  return value ? value->integerValue() : 0;
}

// Puts a controller's view at the bottom edge of the content, x points from the left, and lays it
// out at once so that its subviews have their sizes before rows are loaded.
void Place(const std::shared_ptr<NSView>& content, const std::shared_ptr<BLViewController>& page, double x, double width,
           double height) {
  auto view = page->view();
  view->setFrame(NSMakeRect(x, 0, width, height));
  content->addSubview(view);
  view->layoutSubtreeIfNeeded();
}

}  // namespace

GalleryPage MakeMeetingListsPage() {
  GalleryScreen();
  // Three panes of 420 make a window 1260 wide, which leaves 20 points to spare on that screen.
  constexpr double kPane = 420, kHeight = 520;  // on a 1280-wide screen
  auto data = ReadData("meeting-lists.json");
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(0, 0, 3 * kPane, kHeight), NSWindowStyleMaskTitled);
  auto content = page.window->contentView();

  auto rooms = BLViewController::create<KQCloudMeetingRoomViewController>();
  auto roomList = NSMutableArray::make();
  for (const auto& item : Items(data, "rooms")) {
    auto room = std::make_shared<TagRoomInfoObj>();
    room->roomId = NumberOf(*item, "roomId");
    room->roomName->setString(*NSString::from(TextOf(*item, "roomName")));
    room->curUserCount = NumberOf(*item, "curUserCount");
    room->maxUserCount = NumberOf(*item, "maxUserCount");
    room->inviteCode->setString(*NSString::from(TextOf(*item, "inviteCode")));
    roomList->addObject(room);
  }
  // Placed before the list is handed over, so the rows are made for a pane that already has its
  // final size. The other two lists keep the same order.
  Place(content, rooms, 0, kPane, kHeight);
  rooms->onLoaded(roomList);

  auto week = BLViewController::create<KQWeekMeetingListViewController>();
  auto schedules = std::make_shared<TagScheduleListObj>();
  // The hour's start: two drawings of the page a few seconds apart show the same times.
  const int64_t now = static_cast<int64_t>(std::time(nullptr)) / 3600 * 3600;
  for (const auto& item : Items(data, "schedules")) {
    auto schedule = std::make_shared<TagScheduleInfoObj>();
    schedule->roomId = NumberOf(*item, "roomId");
    schedule->roomName->setString(*NSString::from(TextOf(*item, "roomName")));
    // The data counts in minutes and the model in seconds. With now at 7200, a start of 15 and a
    // length of 45 give 7200 + 900 = 8100 for the start and 8100 + 2700 = 10800 for the end.
    schedule->hopeStartTime = now + 60 * NumberOf(*item, "startMinutes");
    schedule->hopeEndTime = schedule->hopeStartTime + 60 * NumberOf(*item, "minutes");
    schedule->inviteCode->setString(*NSString::from(TextOf(*item, "inviteCode")));
    schedules->scheduleList->addObject(schedule);
  }
  // The total is a separate field that adding to the list does not touch here, so it is set once
  // the loop has finished.
  schedules->totalCount = int64_t(schedules->scheduleList->count());
  Place(content, week, kPane, kPane, kHeight);
  week->setScheduleListObj(schedules);
  week->reloadData();

  auto calls = BLViewController::create<KQCallRecordListViewController>();
  auto callList = std::make_shared<TagInstantRoomListObj>();
  for (const auto& item : Items(data, "calls")) {
    auto call = std::make_shared<TagInstantRoomInfoObj>();
    call->name->setString(*NSString::from(TextOf(*item, "name")));
    call->inviteCode->setString(*NSString::from(TextOf(*item, "inviteCode")));
    // Taken from the data as it stands, unlike the schedules' times, so the call records do not
    // move with the clock.
    call->createTime = NumberOf(*item, "createTime");
    callList->roomList->addObject(call);
  }
  Place(content, calls, 2 * kPane, kPane, kHeight);
  calls->setRoomListObj(callList);
  calls->reloadData();

  // The content view was given just the controllers' views, so the page holds the controllers
  // themselves for as long as it is in use.
  page.owners = {rooms, week, calls};
  page.namedViews = {{"rooms", rooms->view()}, {"schedules", week->view()}, {"calls", calls->view()}};
  // The first rows' labels, for the picture's checks.
  auto table = rooms->tableBoxView()->tableView();
  // The rows exist only after onLoaded above. Passing true asks the table to make a cell that it
  // has not made yet, as in AppKit. A row with another kind of cell is skipped, and its number is
  // then missing from the names.
  for (long row = 0; row < table->numberOfRows(); ++row)
    if (auto cell = std::dynamic_pointer_cast<KQRoomListCellView>(table->viewAtColumn(0, row, true))) {
      // Row 0 gives "room0-title", "room0-count" and "room0-code".
      const std::string name = "room" + std::to_string(row);
      page.namedViews.emplace_back(name + "-title", cell->titleLab());
      page.namedViews.emplace_back(name + "-count", cell->countLab());
      page.namedViews.emplace_back(name + "-code", cell->inviteCodeLab());
    }
  if (auto cell = std::dynamic_pointer_cast<KQWeekMeetingCellView>(week->tableBoxView()->tableView()->viewAtColumn(0, 0, true)))
    page.namedViews.emplace_back("schedule0-marker", cell->progress());
  return page;
}

// Works in two passes: each invitation is shown through the shared call manager, which creates and
// positions its window, then each window's view is moved into one backdrop at the same place.
GalleryPage MakeCallsPage() {
  GalleryScreen();
  const NSSize screen = NSScreen::mainScreenSize();
  auto data = ReadData("calls.json");
  for (const auto& item : Items(data, "invitations")) {
    auto model = std::make_shared<BLInviteModel>();
    // Ids are read as 64-bit and narrowed to 32, so a larger value in the data would lose its high
    // bits, and a missing one becomes 0.
    model->inviterUserId = static_cast<uint32_t>(NumberOf(*item, "inviterUserId"));
    model->inviteId = static_cast<uint32_t>(NumberOf(*item, "inviteId"));
    model->inviteData = std::make_shared<InviteDataObj>();
    model->inviteData->inviteCode = static_cast<uint32_t>(NumberOf(*item, "inviteCode"));
    // As the online manager hands it on: the payload's inviter is the presence id.
    model->inviteData->inviter->userID = model->inviterUserId;
    model->inviteData->inviter->userName->setString(*NSString::from(TextOf(*item, "userName")));
    KQCallViewManager::showCallViewWithModel(model);
  }
  // The screen as one picture: each call window's content where the window stands.
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(0, 0, screen.width, screen.height), NSWindowStyleMaskBorderless);
  auto content = page.window->contentView();
  setBl_backgroundColor(*content, kq_rgbByHexString("32374A"));
  size_t index = 0;
  // Walks the manager's own list rather than the data, so the numbering below follows the order in
  // which the manager keeps its calls.
  for (const auto& call : KQCallViewManager::shared().callViews()) {
    auto window = call->window();
    if (!window) continue;
    // Read while the view still belongs to its window. The backdrop is borderless and starts at
    // 0,0, so screen coordinates serve unchanged as content coordinates: a window at 900,500 puts
    // its view at 900,500.
    const NSRect frame = window->frame();
    window->orderOut();
    auto view = call->view();
    view->removeFromSuperview();
    view->setFrame(frame);
    content->addSubview(view);
    view->layoutSubtreeIfNeeded();
    // The view now sits in the backdrop, but its controller still has to outlive the picture, so
    // the page keeps it.
    page.owners.push_back(call);
    // The index advances here and not in the loop header, so a call without a window leaves no gap
    // in the names.
    page.namedViews.emplace_back("call" + std::to_string(index++), view);
  }
  return page;
}
