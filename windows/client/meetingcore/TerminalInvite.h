#pragma once
// Calls terminals and numbers into the meeting (6741, 6743, 6746) and reports the
// server's replies and call states (6742, 6744, 6745).
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "windows/client/meetingcore/ITerminalInviteAction.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class MeetingRoom::TerminalInvite final : public RoomAction<ITerminalInviteAction> {
 public:
  using RoomAction::RoomAction;
  bool CallUserReq(CallInfo::CallType type, const std::list<CallInfo>& callees) override;
  bool CallUserListReq(CallInfo::CallType type, const std::list<CallInfo>& callees) override;
  bool CallUserAnswer(uint32_t callerUserId, uint32_t roomId, CallInfo::CallType type) override;
  // A message the room routed here; one of another type is dropped.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
