#pragma once
// A row of the room list: the room's name, its number and its members against its
// capacity (each behind an icon), and a start button that enters the room with join
// type 0. The name is shown as written, never looked up as a text key. The texts follow
// the language; a cell without a room keeps its icons and button only. Main thread only.
#include <memory>

#include "ui/app/models/RoomObjects.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLTableCellView.h"

class BLRoomListCellView : public BLTableCellView {
 public:
  void setUp() override;
  void setupText() override { layoutUI(); }
  void setRoomInfo(const std::shared_ptr<TagRoomInfoObj>& room);
  const std::shared_ptr<TagRoomInfoObj>& roomInfo() const { return m_roomInfo; }
  // Fills the texts from the room; nothing without one.
  void layoutUI();
  void startBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<BLButton> startBtn();
  std::shared_ptr<BLButton> meetingNoBtn();
  std::shared_ptr<BLButton> meetingCountBtn();

 private:
  std::shared_ptr<BLButton> MakeIconButton(const char* image, float leftMargin);

  std::shared_ptr<TagRoomInfoObj> m_roomInfo;
  std::shared_ptr<BLButton> m_startBtn, m_meetingNoBtn, m_meetingCountBtn;
};
