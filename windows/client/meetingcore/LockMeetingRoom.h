#pragma once
// Locks and unlocks the room through the room's own state command, and answers knocks
// at a locked room (6604/6504).
#include <cstdint>
#include <memory>

#include "windows/client/meetingcore/ILockMeetingRoomAction.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class MeetingRoom::LockMeetingRoom final : public RoomBoundAction<ILockMeetingRoomAction> {
 public:
  using RoomBoundAction::RoomBoundAction;
  void LockRoom() override;
  void UnlockRoom() override;
  bool AllowKnockUser(uint32_t userId) override;
  bool DisallowKnockUser(uint32_t userId) override;
  // A message the room routed here; one of another type is dropped.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
