/*
 * Builds the labels of a room row, lays them out as two lines beside the details button and
 * refills them from the room the list hands over. setupUI has to run before setRoomInfo, which
 * writes into the labels without creating them. The kept room record is what both buttons act on,
 * so they do nothing until a room is set.
 */
#include "ui/home/lists/KQRoomListCellView.h"

#include <cinttypes>
#include <cstdio>

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/home/lists/KQListPageSupport.h"

void KQRoomListCellView::setupUI() {
  KQMeetingTableCellView::setupUI();
  auto row = std::static_pointer_cast<NSView>(shared_from_this());
  m_titleLab = KQListLabel("42424A", 16);
  m_progress = KQListLabel("FF5521", 12, "in_Meeting");
  m_progress->setHidden(true);
  m_countLab = KQListLabel("9A9DA2", 12, "0/0");
  m_inviteCodeLab = KQListLabel("9A9DA2", 12, "InvitationCode");
  for (const auto& label : {m_titleLab, m_progress, m_countLab, m_inviteCodeLab}) addSubview(label);
  ConstraintMaker::make(m_titleLab, [&](ConstraintMaker& make) {
    make.left().equalTo(row).offset(14);
    make.top().equalTo(row).offset(14);
    make.right().equalTo(detailBtn(), NSLayoutAttribute::kLeft);
  });
  ConstraintMaker::make(m_progress, [&](ConstraintMaker& make) {
    make.centerY().equalTo(m_titleLab);
    make.left().equalTo(m_titleLab, NSLayoutAttribute::kRight).offset(8);
  });
  ConstraintMaker::make(m_countLab, [&](ConstraintMaker& make) {
    make.top().equalTo(m_titleLab, NSLayoutAttribute::kBottom).offset(12);
    make.left().equalTo(m_titleLab);
  });
  ConstraintMaker::make(m_inviteCodeLab, [&](ConstraintMaker& make) {
    make.left().equalTo(m_countLab, NSLayoutAttribute::kRight).offset(18);
    make.centerY().equalTo(m_countLab);
  });
}

// A null room replaces the kept record but leaves the label texts as they were; join and details
// then do nothing.
void KQRoomListCellView::setRoomInfo(const std::shared_ptr<TagRoomInfoObj>& room) {
  m_roomInfo = room;
  if (!room) return;
  KQListShowName(*m_titleLab, room->roomName);
  m_inviteCodeLab->setText(KQInviteCodeLine(room->inviteCodeFormatStr()));
  // Two signed 64-bit numbers take at most 20 characters each, so with the slash and the
  // terminator 42 bytes are enough. Three members in a room for fifty read "3/50".
  char count[64];
  std::snprintf(count, sizeof count, "%" PRId64 "/%" PRId64, room->curUserCount, room->maxUserCount);
  m_countLab->setText(NSString::from(count));
}

void KQRoomListCellView::joinBtnAction() {
  if (m_roomInfo) KQTools::startMeetingWithRoomID(m_roomInfo->roomId, 0);
}

void KQRoomListCellView::detailBtnAction() {
  if (detailBtnCallBack() && m_roomInfo) detailBtnCallBack()(m_roomInfo);
}
