#pragma once
// A row of the schedule list: the meeting's title (shown as written) with an "in
// meeting" badge while it runs, its time span, its invitation code, and the join and
// details buttons of the meeting rows. Join enters the room with join type 0; details
// hands the meeting to the callback, when one is set. The badge is worked out when a
// meeting is set; a language change rewrites only the invitation label. The repetition
// label is always hidden but keeps its place. Main thread only.
#include <memory>

#include "ui/app/models/ScheduleObjects.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/home/KQMeetingTableCellView.h"

class KQMeetingScheduleTableCellView : public KQMeetingTableCellView {
 public:
  void setupUI() override;
  void setupText() override;
  void setScheduleInfoObj(const std::shared_ptr<TagScheduleInfoObj>& schedule);
  const std::shared_ptr<TagScheduleInfoObj>& scheduleInfoObj() const { return m_scheduleInfoObj; }
  void joinBtnAction() override;
  void detailBtnAction() override;

  const std::shared_ptr<KQLabel>& titleLab() const { return m_titleLab; }
  const std::shared_ptr<KQLabel>& progress() const { return m_progress; }
  const std::shared_ptr<KQLabel>& timeLab() const { return m_timeLab; }
  const std::shared_ptr<KQLabel>& cycleLab() const { return m_cycleLab; }
  const std::shared_ptr<KQLabel>& inviteCodeLab() const { return m_inviteCodeLab; }

 private:
  std::shared_ptr<TagScheduleInfoObj> m_scheduleInfoObj;
  std::shared_ptr<KQLabel> m_titleLab, m_progress, m_timeLab, m_cycleLab, m_inviteCodeLab;
};
