#include "ui/home/lists/KQMeetingScheduleTableCellView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/home/lists/KQListPageSupport.h"

namespace {

std::string Utf8(const std::shared_ptr<NSString>& text) { return text ? text->utf8() : std::string(); }

// A label whose first text is plain, bound to no key (the data replaces it).
std::shared_ptr<KQLabel> PlainLabel(const char* hexColor, double fontSize, const char* text) {
  auto label = KQListLabel(hexColor, fontSize);
  label->setStringValue(text);
  return label;
}

}  // namespace

void KQMeetingScheduleTableCellView::setupUI() {
  KQMeetingTableCellView::setupUI();
  auto row = std::static_pointer_cast<NSView>(shared_from_this());
  m_titleLab = PlainLabel("42424A", 16, "第二季度新产品发布会");
  m_progress = KQListLabel("FF5521", 12, "in_Meeting");
  m_progress->setContentCompressionResistancePriority(1000, NSLayoutConstraintOrientation::kHorizontal);
  m_timeLab = PlainLabel("9A9DA2", 12, "09:00-11:30");
  m_cycleLab = PlainLabel("9A9DA2", 12, "(每天)");
  m_cycleLab->setHidden(true);
  m_inviteCodeLab = PlainLabel("9A9DA2", 12, "邀请码: 486-985-211");
  for (const auto& label : {m_titleLab, m_progress, m_timeLab, m_cycleLab, m_inviteCodeLab}) addSubview(label);
  ConstraintMaker::make(m_titleLab, [&](ConstraintMaker& make) {
    make.left().equalTo(row).offset(14);
    make.top().equalTo(row).offset(14);
    make.width().lessThanOrEqualToConstant(330);
  });
  ConstraintMaker::make(m_progress, [&](ConstraintMaker& make) {
    make.centerY().equalTo(m_titleLab);
    make.left().equalTo(m_titleLab, NSLayoutAttribute::kRight).offset(8);
    make.right().lessThanOrEqualTo(joinBtn(), NSLayoutAttribute::kLeft).offset(-8);
  });
  ConstraintMaker::make(m_timeLab, [&](ConstraintMaker& make) {
    make.top().equalTo(m_titleLab, NSLayoutAttribute::kBottom).offset(12);
    make.left().equalTo(m_titleLab);
  });
  ConstraintMaker::make(m_cycleLab, [&](ConstraintMaker& make) {
    make.centerY().equalTo(m_timeLab);
    make.left().equalTo(m_timeLab, NSLayoutAttribute::kRight);
  });
  ConstraintMaker::make(m_inviteCodeLab, [&](ConstraintMaker& make) {
    make.left().equalTo(m_cycleLab, NSLayoutAttribute::kRight).offset(18);
    make.centerY().equalTo(m_timeLab);
  });
}

void KQMeetingScheduleTableCellView::setupText() {
  if (!m_scheduleInfoObj || !m_inviteCodeLab) return;
  m_inviteCodeLab->setStringValue(Utf8(KQInviteCodeLine(m_scheduleInfoObj->inviteCodeFormatStr())));
}

void KQMeetingScheduleTableCellView::setScheduleInfoObj(const std::shared_ptr<TagScheduleInfoObj>& schedule) {
  m_scheduleInfoObj = schedule;
  if (!schedule) return;
  // As written: a meeting called "join" must not show the join button's text.
  KQListShowName(*m_titleLab, schedule->roomName);
  m_titleLab->setToolTip(Utf8(schedule->roomName));
  m_timeLab->setStringValue(Utf8(schedule->startTimeStr()) + "-" + Utf8(schedule->endTimeStr()));
  setupText();
  m_progress->setHidden(!schedule->isProcessing());
}

void KQMeetingScheduleTableCellView::joinBtnAction() {
  if (m_scheduleInfoObj) KQTools::startMeetingWithRoomID(m_scheduleInfoObj->roomId, 0);
}

void KQMeetingScheduleTableCellView::detailBtnAction() {
  if (detailBtnCallBack() && m_scheduleInfoObj) detailBtnCallBack()(m_scheduleInfoObj);
}
