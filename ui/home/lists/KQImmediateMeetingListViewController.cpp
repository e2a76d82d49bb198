#include "ui/home/lists/KQImmediateMeetingListViewController.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/home/lists/KQImmediateMeetingCellView.h"
#include "ui/home/lists/KQListPageSupport.h"

KQImmediateMeetingListViewController::~KQImmediateMeetingListViewController() {
  NSNotificationCenter::defaultCenter().removeObserver(this);
}

void KQImmediateMeetingListViewController::viewDidLoad() {
  BLTableBoxViewController::viewDidLoad();
  refreshData();
  KQRefreshOnNotification(*this, kNotificationRefreshInstantMeeting, &KQImmediateMeetingListViewController::refreshData);
}

void KQImmediateMeetingListViewController::setupUI() {
  BLTableBoxViewController::setupUI();
  auto root = view();
  setBl_backgroundColor(*root, kq_rgbByHexString("F6F7F9"));
  m_emptyView = KQListEmptyView(root, "home_list_empty", 120, 120, "NoAttendedMeeting", 8, 12);
}

void KQImmediateMeetingListViewController::refreshData() {
  std::weak_ptr<KQImmediateMeetingListViewController> weak =
      std::static_pointer_cast<KQImmediateMeetingListViewController>(shared_from_this());
  BLNetDataRequest::loadInstantMeetingRoomsWithMeetingType(
      kMeetingType,
      KQListRequestAttribute,
      [weak](const Id& result, bool, const RespondRef&) {
        auto self = weak.lock();
        auto list = std::dynamic_pointer_cast<TagInstantRoomListObj>(result);
        if (!self || !list) return;
        self->m_roomListObj = list;
        self->reloadData();
      },
      [weak](const Id&, int64_t code, const RespondRef&) {
        UiLogLine("instant meetings: the list did not load (%lld)", static_cast<long long>(code));
        if (auto self = weak.lock())
          KQShowListFailure(*self, code, "InstantMeetingListRequestTimeOut", "FailedObtainInstantMeetingList");
      });
}

void KQImmediateMeetingListViewController::reloadData() {
  auto rows = m_roomListObj ? m_roomListObj->roomList : NSMutableArray::make();
  tableBoxView()->setDataSources(rows);
  tableBoxView()->reloadData();
  if (m_emptyView) m_emptyView->setHidden(rows->count() > 0);
}

std::shared_ptr<NSView> KQImmediateMeetingListViewController::tableViewViewForTableColumn(
    NSTableView& table, const std::shared_ptr<NSTableColumn>&, long row) {
  auto rows = tableBoxView()->dataSources();
  if (row < 0 || static_cast<size_t>(row) >= rows->count()) return nullptr;
  auto cell = std::dynamic_pointer_cast<KQImmediateMeetingCellView>(
      table.makeViewWithIdentifier("KQImmediateMeetingCellView", this));
  if (!cell) {
    cell = BLTableCellView::create<KQImmediateMeetingCellView>();
    cell->setIdentifier("KQImmediateMeetingCellView");
  }
  cell->setRoomInfo(std::dynamic_pointer_cast<TagInstantRoomInfoObj>(rows->objectAtIndex(size_t(row))));
  return cell;
}

std::shared_ptr<NSTableRowView> KQImmediateMeetingListViewController::tableViewRowViewForRow(NSTableView& table,
                                                                                            long) {
  return KQListRowView(table, this);
}

bool KQImmediateMeetingListViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "refreshData") refreshData();
  else return BLTableBoxViewController::performAction(action, sender);
  return true;
}
