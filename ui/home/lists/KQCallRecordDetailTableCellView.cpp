#include "ui/home/lists/KQCallRecordDetailTableCellView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/home/lists/KQListPageSupport.h"

void KQCallRecordDetailTableCellView::setupUI() {
  auto row = std::static_pointer_cast<NSView>(shared_from_this());
  // Bound to no text key: the member's name replaces it as written.
  m_titleLab = KQListLabel("42424A", 14);
  addSubview(m_titleLab);
  ConstraintMaker::make(m_titleLab, [&](ConstraintMaker& make) {
    make.left().equalTo(row).offset(20);
    make.centerY().equalTo(row);
  });
  BLLineView::addHorizontalLineWithSuperView(row, 0);
}

void KQCallRecordDetailTableCellView::setUserInfo(const std::shared_ptr<TagInstantUserInfoObj>& user) {
  m_userInfo = user;
  // As written: a member called "join" must not show the join button's text, and one
  // without a name no placeholder.
  KQListShowName(*m_titleLab, user ? user->nickName : nullptr);
}
