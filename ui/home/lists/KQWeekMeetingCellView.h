#pragma once
// A row of the week meeting list: the schedule's title (and tool tip), the in-meeting
// marker while it runs, its day ("Today" or the date), weekday, "HH:mm-HH:mm" and
// invitation code, and the join and details buttons of the meeting rows. Join enters
// the schedule's room with join type 0; details hands the record to the callback.
// Main thread only.
#include <memory>

#include "ui/app/models/ScheduleObjects.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/home/KQMeetingTableCellView.h"

class KQWeekMeetingCellView : public KQMeetingTableCellView {
 public:
  void setupUI() override;
  void setupText() override;
  void setScheduleInfoObj(const std::shared_ptr<TagScheduleInfoObj>& schedule);
  const std::shared_ptr<TagScheduleInfoObj>& scheduleInfoObj() const { return m_schedule; }
  void joinBtnAction() override;
  void detailBtnAction() override;

  const std::shared_ptr<KQLabel>& titleLab() const { return m_titleLab; }
  const std::shared_ptr<KQLabel>& progress() const { return m_progress; }
  const std::shared_ptr<KQLabel>& dateLab() const { return m_dateLab; }
  const std::shared_ptr<KQLabel>& weekLab() const { return m_weekLab; }
  const std::shared_ptr<KQLabel>& timeLab() const { return m_timeLab; }
  const std::shared_ptr<KQLabel>& inviteCodeLab() const { return m_inviteCodeLab; }

 private:
  std::shared_ptr<TagScheduleInfoObj> m_schedule;
  std::shared_ptr<KQLabel> m_titleLab, m_progress, m_dateLab, m_weekLab, m_timeLab, m_inviteCodeLab;
};
