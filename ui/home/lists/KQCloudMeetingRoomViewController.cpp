#include "ui/home/lists/KQCloudMeetingRoomViewController.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/app/models/RoomObjects.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/lists/KQRoomListCellView.h"
#include "ui/home/web/KQScheduleMeetingDetailViewController.h"

namespace {

std::shared_ptr<TagRoomInfoObj> RoomOf(const Id& item) { return std::dynamic_pointer_cast<TagRoomInfoObj>(item); }

int64_t Participants(const Id& item) {
  auto room = RoomOf(item);
  return room ? room->curUserCount : 0;
}

}  // namespace

KQCloudMeetingRoomViewController::~KQCloudMeetingRoomViewController() {
  NSNotificationCenter::defaultCenter().removeObserver(this);
}

void KQCloudMeetingRoomViewController::viewDidLoad() {
  BLTableBoxViewController::viewDidLoad();
  loadMeetingRoomList();
  std::weak_ptr<KQCloudMeetingRoomViewController> weak =
      std::static_pointer_cast<KQCloudMeetingRoomViewController>(shared_from_this());
  NSNotificationCenter::defaultCenter().addObserver(
      shared_from_this(),
      [weak](NSObject&, const NSNotification&) {
        // Reloaded without being asked: a search the user typed still stands.
        if (auto self = weak.lock()) self->reload(false);
      },
      kNotificationRefreshScheduleMeeting, nullptr);
}

void KQCloudMeetingRoomViewController::setupUI() {
  BLTableBoxViewController::setupUI();
  auto root = view();
  setBl_backgroundColor(*root, kq_rgbByHexString("F9FBFF"));
  m_searchBar.build(*this, std::dynamic_pointer_cast<NSTextFieldDelegate>(shared_from_this()));
  m_emptyView = KQListEmptyView(root, "home_list_empty", 120, 120, "NoAttendedMeeting", 8, 12);
}

void KQCloudMeetingRoomViewController::setupAction() {
  BLTableBoxViewController::setupAction();
  std::weak_ptr<KQCloudMeetingRoomViewController> weak =
      std::static_pointer_cast<KQCloudMeetingRoomViewController>(shared_from_this());
  tableBoxView()->tableView()->setDoubleAction([weak] {
    if (auto self = weak.lock()) self->enterMeetingRoom();
  });
}

void KQCloudMeetingRoomViewController::loadMeetingRoomList() {
  UiLogLine("cloud meeting rooms: loading (refresh %d)", m_isRefresh ? 1 : 0);
  std::weak_ptr<KQCloudMeetingRoomViewController> weak =
      std::static_pointer_cast<KQCloudMeetingRoomViewController>(shared_from_this());
  BLNetDataRequest::loadRoosWithattributeMaker(
      [weak](BLNetAttribute& attribute) {
        auto self = weak.lock();
        if (!self) return;
        attribute.viewController = self;
        if (self->m_isRefresh) attribute.showLoadingString = NSString::from("");
        else attribute.isCancelAgainReq = true;
      },
      [weak](const Id& result, bool, const RespondRef&) {
        if (auto self = weak.lock()) self->onLoaded(result);
      },
      [weak](const Id&, int64_t code, const RespondRef&) {
        auto self = weak.lock();
        if (!self) return;
        self->m_isRefresh = false;
        KQShowListFailure(*self, code, "meeting_getListTimeout", "meeting_getListFaild");
      });
}

void KQCloudMeetingRoomViewController::onLoaded(const Id& result) {
  m_isRefresh = false;
  std::vector<Id> rooms;
  if (auto list = ns_cast<NSArray>(result)) rooms = list->items();
  // Equal counts keep the server's order.
  std::stable_sort(rooms.begin(), rooms.end(),
                   [](const Id& a, const Id& b) { return Participants(a) > Participants(b); });
  m_dataSources = std::make_shared<NSMutableArray>(rooms);
  // A text typed before an automatic reload still filters the new rooms.
  filterWithText(textField() ? textField()->stringValue() : std::string());
}

void KQCloudMeetingRoomViewController::refreshData() { reload(true); }

void KQCloudMeetingRoomViewController::reload(bool clearSearch) {
  if (KQTools::disconnectNetAlert(true)) return;
  m_isRefresh = true;
  if (clearSearch && textField()) textField()->setStringValue("");
  BLNetDataRequest::getMyUserInfoSuccessBlock(nullptr, nullptr);
  loadMeetingRoomList();
}

void KQCloudMeetingRoomViewController::setSearchMenuDisplay() { m_searchBar.toggle(*this); }

void KQCloudMeetingRoomViewController::cancelBtnAction(const Id&) {
  setSearchMenuDisplay();
  filterWithText("");
}

void KQCloudMeetingRoomViewController::controlTextDidChange(const NSNotification& note) {
  auto field = ns_cast<NSTextField>(note.object());
  filterWithText(field ? field->stringValue() : std::string());
}

void KQCloudMeetingRoomViewController::filterWithText(const std::string& text) {
  auto rows = NSMutableArray::make();
  for (const auto& item : m_dataSources->items()) {
    auto room = RoomOf(item);
    if (room && KQListNameMatches(room->roomName ? room->roomName->utf8() : std::string(), text)) rows->addObject(item);
  }
  tableBoxView()->setDataSources(rows);
  showRowsOrEmpty();
}

void KQCloudMeetingRoomViewController::showRowsOrEmpty() {
  if (m_emptyView) m_emptyView->setHidden(tableBoxView()->dataSources()->count() > 0);
  tableBoxView()->reloadData();
}

void KQCloudMeetingRoomViewController::enterMeetingRoom() {
  auto table = tableBoxView()->tableView();
  auto rows = tableBoxView()->dataSources();
  const long row = table->clickedRow();
  UiLogLine("cloud meeting rooms: double click on row %ld of %zu", row, rows->count());
  if (row < 0 || static_cast<size_t>(row) >= rows->count()) return;
  auto room = RoomOf(rows->objectAtIndex(size_t(row)));
  // The entry hides the home window itself once it starts; a refused one keeps it.
  if (room) KQTools::startMeetingWithRoomID(room->roomId, 0);
}

std::shared_ptr<NSView> KQCloudMeetingRoomViewController::tableViewViewForTableColumn(
    NSTableView& table, const std::shared_ptr<NSTableColumn>&, long row) {
  auto rows = tableBoxView()->dataSources();
  if (row < 0 || static_cast<size_t>(row) >= rows->count()) return nullptr;
  auto cell = std::dynamic_pointer_cast<KQRoomListCellView>(table.makeViewWithIdentifier("kKQRoomListCellView", this));
  if (!cell) {
    cell = BLTableCellView::create<KQRoomListCellView>();
    cell->setIdentifier("kKQRoomListCellView");
  }
  cell->setRoomInfo(RoomOf(rows->objectAtIndex(size_t(row))));
  std::weak_ptr<KQCloudMeetingRoomViewController> weak =
      std::static_pointer_cast<KQCloudMeetingRoomViewController>(shared_from_this());
  cell->setDetailBtnCallBack([weak](const Id& object) {
    auto self = weak.lock();
    auto room = RoomOf(object);
    if (!self || !room) return;
    auto detail = std::make_shared<KQScheduleMeetingDetailViewController>();
    detail->roomId = room->roomId;
    if (auto split = self->splitVC()) pushViewController(*split, detail);
  });
  return cell;
}

std::shared_ptr<NSTableRowView> KQCloudMeetingRoomViewController::tableViewRowViewForRow(NSTableView& table, long) {
  return KQListRowView(table, this);
}

bool KQCloudMeetingRoomViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "refreshData") refreshData();
  else if (action == "setSearchMenuDisplay") setSearchMenuDisplay();
  else return BLTableBoxViewController::performAction(action, sender);
  return true;
}
