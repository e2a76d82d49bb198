#pragma once
// Manual roll call of one user (user-to-user 6724), sent and received.
#include <cstdint>
#include <memory>

#include "windows/client/meetingcore/IMeetingManualRollCallAction.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class MeetingRoom::MeetingManualRollCall final : public RoomAction<IMeetingManualRollCallAction> {
 public:
  using RoomAction::RoomAction;
  bool StartManualRollCall(uint32_t srcUserId, uint32_t userId, const GUID& guid, ManualRollCallType type) override;
  // A message the room routed here; one of another type is dropped.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
