#pragma once
// A row of the cloud meeting room list: the room's name, its members against its
// capacity, its invitation code, and the join and details buttons of the meeting rows.
// Join enters the room with join type 0; details hands the room to the callback.
// Main thread only.
#include <memory>

#include "ui/app/models/RoomObjects.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/home/KQMeetingTableCellView.h"

class KQRoomListCellView : public KQMeetingTableCellView {
 public:
  void setupUI() override;
  void setRoomInfo(const std::shared_ptr<TagRoomInfoObj>& room);
  const std::shared_ptr<TagRoomInfoObj>& roomInfo() const { return m_roomInfo; }
  void joinBtnAction() override;
  void detailBtnAction() override;

  const std::shared_ptr<KQLabel>& titleLab() const { return m_titleLab; }
  const std::shared_ptr<KQLabel>& progress() const { return m_progress; }
  const std::shared_ptr<KQLabel>& countLab() const { return m_countLab; }
  const std::shared_ptr<KQLabel>& inviteCodeLab() const { return m_inviteCodeLab; }

 private:
  std::shared_ptr<TagRoomInfoObj> m_roomInfo;
  std::shared_ptr<KQLabel> m_titleLab, m_progress, m_countLab, m_inviteCodeLab;
};
