#pragma once
// A row of the call record list: the call's name (and tool tip), its creation time, its
// invitation code, and the join and details buttons. Join enters the call's room (its
// invitation code read as a number) with join type 0; details hands the call to the
// callback. Main thread only.
#include <memory>

#include "ui/app/models/InstantRoomObjects.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/home/KQMeetingTableCellView.h"

class KQCallRecordTableCellView : public KQMeetingTableCellView {
 public:
  void setupUI() override;
  void setupText() override;
  void setRoomInfo(const std::shared_ptr<TagInstantRoomInfoObj>& room);
  const std::shared_ptr<TagInstantRoomInfoObj>& roomInfo() const { return m_roomInfo; }
  void joinBtnAction() override;
  void detailBtnAction() override;

  const std::shared_ptr<KQLabel>& titleLab() const { return m_titleLab; }
  const std::shared_ptr<KQLabel>& timeLab() const { return m_timeLab; }
  const std::shared_ptr<KQLabel>& inviteCodeLab() const { return m_inviteCodeLab; }

 private:
  std::shared_ptr<TagInstantRoomInfoObj> m_roomInfo;
  std::shared_ptr<KQLabel> m_titleLab, m_timeLab, m_inviteCodeLab;
};

// The room number of an instant meeting: its invitation code when it is all decimal
// digits, else 0 (which enters nothing) and a log line; a code such as "12ab" must not
// enter room 12.
int64_t KQInstantRoomNumber(const TagInstantRoomInfoObj& room);
