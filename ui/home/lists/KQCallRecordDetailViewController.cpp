#include "ui/home/lists/KQCallRecordDetailViewController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/home/lists/KQCallRecordDetailTableCellView.h"
#include "ui/home/lists/KQCallRecordTableCellView.h"
#include "ui/home/lists/KQListPageSupport.h"

void KQCallRecordDetailViewController::setupUI() {
  auto root = view();
  setBl_backgroundColor(*root, NSColor::whiteColor());
  setHeaderViewHeight(40);
  auto header = headerView();
  auto back = backBtn();
  header->addSubview(back);
  ConstraintMaker::make(back, [&](ConstraintMaker& make) {
    make.left().equalTo(header).offset(10);
    make.centerY().equalTo(header);
  });
  auto title = KQListLabel("42424A", 14);
  if (m_roomInfo) title->setText(m_roomInfo->name);
  header->addSubview(title);
  ConstraintMaker::make(title, [&](ConstraintMaker& make) {
    make.centerX().equalTo(header);
    make.centerY().equalTo(header);
  });
  m_joinBtn = BLButton::make();
  m_joinBtn->setBkgdColor(kq_rgbByHexString("3895FE"));
  m_joinBtn->setTitle(NSString::from("join"), nullptr);
  m_joinBtn->setTextColor(NSColor::whiteColor());
  m_joinBtn->addAction("joinBtnAction", std::static_pointer_cast<NSResponder>(shared_from_this()));
  header->addSubview(m_joinBtn);
  ConstraintMaker::make(m_joinBtn, [&](ConstraintMaker& make) {
    make.right().equalTo(header).offset(-15);
    make.centerY().equalTo(header);
    make.width().equalToConstant(64);
    make.height().equalToConstant(28);
  });
}

void KQCallRecordDetailViewController::viewDidLoad() {
  BLTableBoxViewController::viewDidLoad();
  tableBoxView()->setDataSources(m_roomInfo ? m_roomInfo->userInfoList : NSMutableArray::make());
  tableBoxView()->reloadData();
}

void KQCallRecordDetailViewController::joinBtnAction() {
  if (m_roomInfo) KQTools::startMeetingWithRoomID(KQInstantRoomNumber(*m_roomInfo), 0);
}

void KQCallRecordDetailViewController::backBtnAction(const Id&) {
  auto previous = previousVC();
  if (!previous) return;
  if (auto split = splitVC()) split->showDetailVC(previous);
  previous->detailVCDismiss();
}

bool KQCallRecordDetailViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "joinBtnAction") joinBtnAction();
  else return BLTableBoxViewController::performAction(action, sender);
  return true;
}

std::shared_ptr<NSView> KQCallRecordDetailViewController::tableViewViewForTableColumn(
    NSTableView& table, const std::shared_ptr<NSTableColumn>&, long row) {
  auto rows = tableBoxView()->dataSources();
  if (row < 0 || static_cast<size_t>(row) >= rows->count()) return nullptr;
  auto cell = std::dynamic_pointer_cast<KQCallRecordDetailTableCellView>(
      table.makeViewWithIdentifier("kKQCallRecordDetailTableCellView", this));
  if (!cell) {
    cell = BLTableCellView::create<KQCallRecordDetailTableCellView>();
    cell->setIdentifier("kKQCallRecordDetailTableCellView");
  }
  cell->setUserInfo(std::dynamic_pointer_cast<TagInstantUserInfoObj>(rows->objectAtIndex(size_t(row))));
  return cell;
}

std::shared_ptr<NSTableRowView> KQCallRecordDetailViewController::tableViewRowViewForRow(NSTableView& table, long) {
  return KQListRowView(table, this);
}
