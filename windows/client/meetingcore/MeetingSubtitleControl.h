#pragma once
// Captions: started (6515/6615) and closed (6550/6650).
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "windows/client/meetingcore/IMeetingSubtitleAction.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class MeetingRoom::MeetingSubtitleControl final : public RoomAction<IMeetingSubtitleAction> {
 public:
  using RoomAction::RoomAction;
  bool StartSubtitle(const std::list<uint32_t>& users, const MeetingSubtitle& caption) override;
  bool StopSubtitle() override;
  // A message the room routed here; one of another type is dropped.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
