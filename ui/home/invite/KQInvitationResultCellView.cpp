#include "ui/home/invite/KQInvitationResultCellView.h"

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLTableRowView.h"

void KQInvitationResultCellView::setUp() {
  BLTableCellView::setUp();
  setupUI();
}

void KQInvitationResultCellView::setupUI() {
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  m_nickNameLab = KQLabel::make();
  m_nickNameLab->setTextColor(kq_rgbByHexString("42424A"));
  m_nickNameLab->setFont(NSFont::systemFontOfSize(12));
  addSubview(m_nickNameLab);
  ConstraintMaker::make(m_nickNameLab, [&](ConstraintMaker& make) {
    make.left().equalTo(self).offset(20);
    make.right().equalTo(self).offset(-20);
    make.centerY().equalTo(self);
  });
}

void KQInvitationResultCellView::setUserInfoModel(std::shared_ptr<TagOnlineUserInfoObj> contact) {
  m_userInfoModel = std::move(contact);
  setCellModel(m_userInfoModel);
  if (auto row = tableRowView()) row->bl_mouseExited();
  m_nickNameLab->setStringValue(m_userInfoModel ? m_userInfoModel->nickname->utf8() : std::string());
}
