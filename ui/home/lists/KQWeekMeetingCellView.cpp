/*
 * Shows one scheduled meeting on three lines: title and marker, then day, weekday and hours, then
 * the invitation code. A record enters through setScheduleInfoObj, which writes the title, hours
 * and marker itself and leaves day, weekday and code to setupText, so those can be rewritten alone
 * from the kept record. setupUI must have built the labels before a record is set.
 */
#include "ui/home/lists/KQWeekMeetingCellView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/home/lists/KQListPageSupport.h"

void KQWeekMeetingCellView::setupUI() {
  KQMeetingTableCellView::setupUI();
  auto row = std::static_pointer_cast<NSView>(shared_from_this());
  m_titleLab = KQListLabel("42424A", 16);
  m_progress = KQListLabel("FF5521", 12, "in_Meeting");
  // Stays hidden until setScheduleInfoObj is given a meeting that is running.
  m_progress->setHidden(true);
  m_dateLab = KQListLabel("9A9DA2", 12, "Today");
  m_weekLab = KQListLabel("9A9DA2", 12, "Monday");
  m_timeLab = KQListLabel("9A9DA2", 12, "00:00-00:00");
  m_inviteCodeLab = KQListLabel("9A9DA2", 12, "InvitationCode");
  for (const auto& label : {m_titleLab, m_progress, m_dateLab, m_weekLab, m_timeLab, m_inviteCodeLab})
    addSubview(label);
  ConstraintMaker::make(m_titleLab, [&](ConstraintMaker& make) {
    make.left().equalTo(row).offset(14);
    make.top().equalTo(row).offset(14);
    // A long title ends (truncated) before the details button, not under it.
    make.right().lessThanOrEqualTo(detailBtn(), NSLayoutAttribute::kLeft).offset(-8);
  });
  ConstraintMaker::make(m_progress, [&](ConstraintMaker& make) {
    make.centerY().equalTo(m_titleLab);
    make.left().equalTo(m_titleLab, NSLayoutAttribute::kRight).offset(8);
    make.right().lessThanOrEqualTo(detailBtn(), NSLayoutAttribute::kLeft).offset(-8);
  });
  ConstraintMaker::make(m_dateLab, [&](ConstraintMaker& make) {
    make.top().equalTo(m_titleLab, NSLayoutAttribute::kBottom).offset(10);
    make.left().equalTo(m_titleLab);
  });
  // Day, weekday and hours are chained edge to edge with no offset, so a longer day text pushes
  // the other two to the right, and any gap has to come from the texts.
  ConstraintMaker::make(m_weekLab, [&](ConstraintMaker& make) {
    make.centerY().equalTo(m_dateLab);
    make.left().equalTo(m_dateLab, NSLayoutAttribute::kRight);
  });
  ConstraintMaker::make(m_timeLab, [&](ConstraintMaker& make) {
    make.centerY().equalTo(m_dateLab);
    make.left().equalTo(m_weekLab, NSLayoutAttribute::kRight);
  });
  ConstraintMaker::make(m_inviteCodeLab, [&](ConstraintMaker& make) {
    make.top().equalTo(m_dateLab, NSLayoutAttribute::kBottom).offset(8);
    make.left().equalTo(m_titleLab);
  });
}

void KQWeekMeetingCellView::setupText() {
  // Without a record there is nothing to write. The invitation label is the last one setupUI
  // creates, so finding it set means the weekday and day labels exist too.
  if (!m_schedule || !m_inviteCodeLab) return;
  m_inviteCodeLab->setText(KQInviteCodeLine(m_schedule->inviteCodeFormatStr()));
  m_weekLab->setText(m_schedule->weekStr());
  m_dateLab->setText(m_schedule->dateStr());
}

void KQWeekMeetingCellView::setScheduleInfoObj(const std::shared_ptr<TagScheduleInfoObj>& schedule) {
  m_schedule = schedule;
  if (!schedule) return;
  const std::string name = schedule->roomName ? schedule->roomName->utf8() : std::string();
  KQListShowName(*m_titleLab, schedule->roomName);
  m_titleLab->setToolTip(name);
  const auto& start = schedule->startTimeStr();
  const auto& end = schedule->endTimeStr();
  // A missing start or end counts as empty text and the hyphen stays: a start of 09:00 with no end
  // reads "09:00-".
  m_timeLab->setText(NSString::from((start ? start->utf8() : std::string()) + "-" + (end ? end->utf8() : std::string())));
  // Decided only here, so a meeting that starts or ends later changes its marker when the record
  // is set again.
  m_progress->setHidden(!schedule->isProcessing());
  setupText();
}

void KQWeekMeetingCellView::joinBtnAction() {
  if (m_schedule) KQTools::startMeetingWithRoomID(m_schedule->roomId, 0);
}

void KQWeekMeetingCellView::detailBtnAction() {
  if (detailBtnCallBack() && m_schedule) detailBtnCallBack()(m_schedule);
}
