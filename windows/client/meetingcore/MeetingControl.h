#pragma once
// Mutes the whole room (6514) and tells who did (6614).
#include <cstdint>
#include <memory>

#include "windows/client/meetingcore/IMeetingControlAction.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class MeetingRoom::MeetingControl final : public RoomAction<IMeetingControlAction> {
 public:
  using RoomAction::RoomAction;
  bool MeetingSilent() override;
  // A message the room routed here; one of another type is dropped.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
