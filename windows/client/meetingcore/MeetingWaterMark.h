#pragma once
// The watermark ability question and answer (6748/6749) and the room's watermark
// setting (room data 6519 out, 6619 with inner message 6750 in).
#include <cstdint>
#include <memory>

#include "windows/client/meetingcore/IMeetingWaterMarkAction.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class MeetingRoom::MeetingWaterMark final : public RoomAction<IMeetingWaterMarkAction> {
 public:
  using RoomAction::RoomAction;
  bool QueryWaterMarkAbility(uint32_t srcUserId) override;
  bool WaterMarkAbilityAck(uint32_t srcUserId, uint32_t dstUserId) override;
  bool SetWaterMark(uint32_t state, uint32_t timer) override;
  // A message the room routed here; one of another type is dropped.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
