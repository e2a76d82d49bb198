#include "ui/home/lists/KQCallRecordListViewController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/home/lists/KQCallRecordDetailViewController.h"
#include "ui/home/lists/KQCallRecordTableCellView.h"
#include "ui/home/lists/KQListPageSupport.h"

namespace {

std::shared_ptr<TagInstantRoomInfoObj> CallOf(const Id& item) {
  return std::dynamic_pointer_cast<TagInstantRoomInfoObj>(item);
}

}  // namespace

KQCallRecordListViewController::~KQCallRecordListViewController() {
  NSNotificationCenter::defaultCenter().removeObserver(this);
}

void KQCallRecordListViewController::viewDidLoad() {
  BLTableBoxViewController::viewDidLoad();
  refreshBtnAction();
  KQRefreshOnNotification(*this, kNotificationRefreshCallRecord, &KQCallRecordListViewController::refreshBtnAction);
}

void KQCallRecordListViewController::setupUI() {
  auto root = view();
  setBl_backgroundColor(*root, kq_rgbByHexString("F6F7F9"));
  m_emptyView = KQListEmptyView(root, "contacts_null", 180, 120, "NoCallHistory", 30, 10);
  setBl_backgroundColor(*m_emptyView, NSColor::whiteColor());
  setHeaderViewHeight(40);
  auto header = headerView();
  header->setHidden(true);
  auto left = NSView::make();
  setBl_backgroundColor(*left, kq_rgbByHexString("DEE4E9"));
  header->addSubview(left);
  ConstraintMaker::make(left, [&](ConstraintMaker& make) {
    make.left().equalTo(header);
    make.top().equalTo(header);
    make.bottom().equalTo(header);
    make.width().equalToConstant(1);
  });
  auto title = KQListLabel("42424A", 14, "RecentCall");
  header->addSubview(title);
  ConstraintMaker::make(title, [&](ConstraintMaker& make) {
    make.left().equalTo(header).offset(20);
    make.centerY().equalTo(header);
  });
  BLLineView::addHorizontalLineWithSuperView(header, 0);
  m_refreshBtn = KQXImageButton::make();
  m_refreshBtn->setImageNameWithNormal(std::string("home_refresh"));
  m_refreshBtn->setImageNameWithPress(std::string("home_refresh_press"), std::string("home_refresh_hot"));
  m_refreshBtn->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  m_refreshBtn->setAction("refreshBtnAction");
  root->addSubview(m_refreshBtn);
  ConstraintMaker::make(m_refreshBtn, [&](ConstraintMaker& make) {
    make.right().equalTo(header).offset(-10);
    make.centerY().equalTo(header);
    make.width().equalToConstant(30);
    make.height().equalToConstant(30);
  });
}

void KQCallRecordListViewController::refreshBtnAction() { loadInstantMeetingList(); }

void KQCallRecordListViewController::loadInstantMeetingList() {
  std::weak_ptr<KQCallRecordListViewController> weak =
      std::static_pointer_cast<KQCallRecordListViewController>(shared_from_this());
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
        if (auto self = weak.lock())
          KQShowListFailure(*self, code, "CallRecordsRequestTimeOut", "FailedObtainCallRecords");
      });
}

void KQCallRecordListViewController::reloadData() {
  auto rows = m_roomListObj ? m_roomListObj->roomList : NSMutableArray::make();
  tableBoxView()->setDataSources(rows);
  tableBoxView()->reloadData();
  const bool empty = rows->count() == 0;
  headerView()->setHidden(empty);
  if (m_emptyView) m_emptyView->setHidden(!empty);
}

void KQCallRecordListViewController::pushDetailVCWithRoomInfo(const std::shared_ptr<TagInstantRoomInfoObj>& room) {
  auto detail = BLViewController::create<KQCallRecordDetailViewController>();
  detail->setRoomInfo(room);
  detail->setPreviousVC(std::static_pointer_cast<BLTableBoxViewController>(shared_from_this()));
  m_callRecordDetailVC = detail;
  if (auto split = splitVC()) split->showDetailVC(detail);
}

std::shared_ptr<BLViewController> KQCallRecordListViewController::getTopViewController() {
  if (m_callRecordDetailVC) return m_callRecordDetailVC;
  return BLTableBoxViewController::getTopViewController();
}

void KQCallRecordListViewController::detailVCDismiss() { m_callRecordDetailVC.reset(); }

std::shared_ptr<NSView> KQCallRecordListViewController::tableViewViewForTableColumn(
    NSTableView& table, const std::shared_ptr<NSTableColumn>&, long row) {
  auto rows = tableBoxView()->dataSources();
  if (row < 0 || static_cast<size_t>(row) >= rows->count()) return nullptr;
  auto cell = std::dynamic_pointer_cast<KQCallRecordTableCellView>(
      table.makeViewWithIdentifier("kKQCallRecoredTableCellView", this));
  if (!cell) {
    cell = BLTableCellView::create<KQCallRecordTableCellView>();
    cell->setIdentifier("kKQCallRecoredTableCellView");
  }
  std::weak_ptr<KQCallRecordListViewController> weak =
      std::static_pointer_cast<KQCallRecordListViewController>(shared_from_this());
  cell->setDetailBtnCallBack([weak](const Id& object) {
    auto self = weak.lock();
    if (auto call = CallOf(object); self && call) self->pushDetailVCWithRoomInfo(call);
  });
  cell->setRoomInfo(CallOf(rows->objectAtIndex(size_t(row))));
  return cell;
}

std::shared_ptr<NSTableRowView> KQCallRecordListViewController::tableViewRowViewForRow(NSTableView& table, long) {
  return KQListRowView(table, this);
}

bool KQCallRecordListViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "refreshBtnAction" || action == "refreshData") refreshBtnAction();
  else return BLTableBoxViewController::performAction(action, sender);
  return true;
}
