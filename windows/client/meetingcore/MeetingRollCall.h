#pragma once
// Quick roll calls through user-to-user messages 6721 (start), 6722 (stop), 6723 (answer).
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "windows/client/meetingcore/IMeetingRollCallAction.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class MeetingRoom::MeetingRollCall final : public RoomAction<IMeetingRollCallAction> {
 public:
  using RoomAction::RoomAction;
  bool StartQuickRollCall(uint32_t srcUserId, const std::list<uint32_t>& users, const GUID& guid,
                          uint32_t duration) override;
  bool QuickRollCallAck(uint32_t srcUserId, uint32_t dstUserId, const GUID& guid) override;
  bool StopQuickRollCall(uint32_t srcUserId, const std::list<uint32_t>& users, const GUID& guid) override;
  // A message the room routed here; one of another type is dropped.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
