#include "ui/home/lists/KQImmediateMeetingCellView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/home/lists/KQCallRecordTableCellView.h"
#include "ui/home/lists/KQListPageSupport.h"

void KQImmediateMeetingCellView::setupUI() {
  KQMeetingTableCellView::setupUI();
  detailBtn()->setHidden(true);
  auto row = std::static_pointer_cast<NSView>(shared_from_this());
  m_titleLab = KQListLabel("42424A", 16);
  m_inviteCodeLab = KQListLabel("9A9DA2", 12, "InvitationCode");
  addSubview(m_titleLab);
  addSubview(m_inviteCodeLab);
  ConstraintMaker::make(m_titleLab, [&](ConstraintMaker& make) {
    make.left().equalTo(row).offset(14);
    make.top().equalTo(row).offset(14);
    make.right().equalTo(joinBtn(), NSLayoutAttribute::kLeft).offset(-8);
  });
  ConstraintMaker::make(m_inviteCodeLab, [&](ConstraintMaker& make) {
    make.top().equalTo(m_titleLab, NSLayoutAttribute::kBottom).offset(14);
    make.left().equalTo(m_titleLab);
  });
}

void KQImmediateMeetingCellView::setupText() {
  if (m_inviteCodeLab && m_roomInfo) m_inviteCodeLab->setText(KQInviteCodeLine(m_roomInfo->inviteCodeFormatStr()));
}

void KQImmediateMeetingCellView::setRoomInfo(const std::shared_ptr<TagInstantRoomInfoObj>& room) {
  m_roomInfo = room;
  if (!room) return;
  KQListShowName(*m_titleLab, room->name);
  m_titleLab->setToolTip(room->name ? room->name->utf8() : std::string());
  setupText();
}

void KQImmediateMeetingCellView::joinBtnAction() {
  if (m_roomInfo) KQTools::startMeetingWithRoomID(KQInstantRoomNumber(*m_roomInfo), 0);
}
