#pragma once
// A row of the instant meeting list: the meeting's name (and tool tip) and invitation
// code with a join button; the details button is hidden. Join enters the meeting's room
// (its invitation code read as a number) with join type 0. Main thread only.
#include <memory>

#include "ui/app/models/InstantRoomObjects.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/home/KQMeetingTableCellView.h"

class KQImmediateMeetingCellView : public KQMeetingTableCellView {
 public:
  void setupUI() override;
  void setupText() override;
  void setRoomInfo(const std::shared_ptr<TagInstantRoomInfoObj>& room);
  const std::shared_ptr<TagInstantRoomInfoObj>& roomInfo() const { return m_roomInfo; }
  void joinBtnAction() override;
  void detailBtnAction() override {}

  const std::shared_ptr<KQLabel>& titleLab() const { return m_titleLab; }
  const std::shared_ptr<KQLabel>& inviteCodeLab() const { return m_inviteCodeLab; }

 private:
  std::shared_ptr<TagInstantRoomInfoObj> m_roomInfo;
  std::shared_ptr<KQLabel> m_titleLab, m_inviteCodeLab;
};
