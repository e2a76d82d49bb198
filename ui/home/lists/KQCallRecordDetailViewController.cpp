#include "ui/home/lists/KQCallRecordDetailViewController.h"

#include <cstdio>

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/KQBackButton.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/home/lists/KQCallRecordDetailTableCellView.h"
#include "ui/home/lists/KQCallRecordTableCellView.h"
#include "ui/home/lists/KQListPageSupport.h"

void KQCallRecordDetailViewController::setupUI() {
  auto root = view();
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  setBl_backgroundColor(*root, kq_rgbByHexString("F6F7F9"));
  setHeaderViewHeight(40);
  auto header = headerView();
  auto back = backBtn();
  header->addSubview(back);
  // The base places it in the view; here it sits in the header.
  ConstraintMaker::remake(back, [&](ConstraintMaker& make) {
    make.centerY().equalTo(header);
    make.left().equalTo(header);
    make.width().equalToConstant(KQBackButton::kWidth);
    make.height().equalToConstant(KQBackButton::kHeight);
  });
  auto divider = NSView::make();
  setBl_backgroundColor(*divider, hexStringToColor("#DEE4E9"));
  header->addSubview(divider);
  ConstraintMaker::make(divider, [&](ConstraintMaker& make) {
    make.left().equalTo(header);
    make.top().equalTo(header);
    make.bottom().equalTo(header);
    make.width().equalToConstant(1);
  });
  m_titleLab = KQListLabel("42424A", 14, "meetingUserView_lab_Title");
  header->addSubview(m_titleLab);
  ConstraintMaker::make(m_titleLab, [&](ConstraintMaker& make) {
    make.centerX().equalTo(header);
    make.centerY().equalTo(header);
  });

  setFooterViewHeight(50);
  auto footer = footerView();
  setBl_backgroundColor(*footer, NSColor::whiteColor());
  m_joinBtn = KQXImageButton::make("join", std::string("btn_join2"));
  m_joinBtn->setImageNameWithPress(std::string("btn_join2_press"), std::string("btn_join2_hot"));
  m_joinBtn->titleLab()->setFont(NSFont::systemFontOfSize(12));
  m_joinBtn->setTextCenterXOffset(8);
  m_joinBtn->setTarget(self);
  m_joinBtn->setAction("joinMeetingBtnAction");
  footer->addSubview(m_joinBtn);
  ConstraintMaker::make(m_joinBtn, [&](ConstraintMaker& make) {
    make.centerY().equalTo(footer);
    make.right().equalTo(footer).offset(-20);
    make.width().equalToConstant(80);
    make.height().equalToConstant(30);
  });
  BLLineView::addHorizontalLineWithSuperView(header, 0);
  BLLineView::addHorizontalLineWithSuperView(footer, 1);
}

void KQCallRecordDetailViewController::viewDidLoad() {
  BLTableBoxViewController::viewDidLoad();
  reloadData();
}

void KQCallRecordDetailViewController::setupText() {
  if (!m_titleLab) return;
  auto key = KQCommonString::getCommonStringByKey("meetingUserView_lab_Title");
  const size_t members = m_roomInfo && m_roomInfo->userInfoList ? m_roomInfo->userInfoList->count() : 0;
  char title[256];
  std::snprintf(title, sizeof title, "%s (%zu)", key ? key->utf8().c_str() : "(null)", members);
  m_titleLab->setStringValue(title);
}

void KQCallRecordDetailViewController::reloadData() {
  tableBoxView()->setDataSources(m_roomInfo && m_roomInfo->userInfoList ? m_roomInfo->userInfoList
                                                                        : NSMutableArray::make());
  tableBoxView()->reloadData();
  setupText();
}

void KQCallRecordDetailViewController::joinMeetingBtnAction() {
  if (m_roomInfo) KQTools::startMeetingWithRoomID(KQInstantRoomNumber(*m_roomInfo), 0);
}

void KQCallRecordDetailViewController::backBtnAction(const Id&) {
  auto previous = previousVC();
  if (!previous) return;
  if (auto split = splitVC()) split->showDetailVC(previous);
  previous->detailVCDismiss();
}

bool KQCallRecordDetailViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "joinMeetingBtnAction") joinMeetingBtnAction();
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
