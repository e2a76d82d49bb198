#include "ui/home/lists/KQCallRecordTableCellView.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/home/lists/KQListPageSupport.h"

int64_t KQInstantRoomNumber(const TagInstantRoomInfoObj& room) {
  const std::string code = room.inviteCode ? room.inviteCode->utf8() : std::string();
  const bool digits = !code.empty() && code.size() <= 18 &&
                      std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    // The code lets its holder into a room: only its length is logged.
    UiLogLine("instant meeting: the invitation code (%zu characters) is not a room number; nothing is joined",
              code.size());
    return 0;
  }
  return std::strtoll(code.c_str(), nullptr, 10);
}

void KQCallRecordTableCellView::setupUI() {
  KQMeetingTableCellView::setupUI();
  auto row = std::static_pointer_cast<NSView>(shared_from_this());
  m_titleLab = KQListLabel("42424A", 16);
  m_timeLab = KQListLabel("9A9DA2", 12, "0000-00-00 00:00");
  m_inviteCodeLab = KQListLabel("9A9DA2", 12, "InvitationCode");
  for (const auto& label : {m_titleLab, m_timeLab, m_inviteCodeLab}) addSubview(label);
  ConstraintMaker::make(m_titleLab, [&](ConstraintMaker& make) {
    make.left().equalTo(row).offset(14);
    make.top().equalTo(row).offset(14);
    make.right().equalTo(joinBtn(), NSLayoutAttribute::kLeft).offset(-8);
  });
  ConstraintMaker::make(m_timeLab, [&](ConstraintMaker& make) {
    make.top().equalTo(m_titleLab, NSLayoutAttribute::kBottom).offset(12);
    make.left().equalTo(m_titleLab);
  });
  ConstraintMaker::make(m_inviteCodeLab, [&](ConstraintMaker& make) {
    make.left().equalTo(m_timeLab, NSLayoutAttribute::kRight).offset(18);
    make.centerY().equalTo(m_timeLab);
  });
  setupText();
}

void KQCallRecordTableCellView::setupText() {
  if (m_inviteCodeLab && m_roomInfo) m_inviteCodeLab->setText(KQInviteCodeLine(m_roomInfo->inviteCodeFormatStr()));
}

void KQCallRecordTableCellView::setRoomInfo(const std::shared_ptr<TagInstantRoomInfoObj>& room) {
  m_roomInfo = room;
  if (!room) return;
  KQListShowName(*m_titleLab, room->name);
  m_titleLab->setToolTip(room->name ? room->name->utf8() : std::string());
  m_timeLab->setText(room->dateStr());
  setupText();
}

void KQCallRecordTableCellView::joinBtnAction() {
  if (m_roomInfo) KQTools::startMeetingWithRoomID(KQInstantRoomNumber(*m_roomInfo), 0);
}

void KQCallRecordTableCellView::detailBtnAction() {
  if (detailBtnCallBack() && m_roomInfo) detailBtnCallBack()(m_roomInfo);
}
