#pragma once
// Chat (6512/6612), its moderation (6529/6629) and the server's system messages (6618).
#include <cstdint>
#include <memory>

#include "windows/client/meetingcore/IMeetingMessageAction.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class MeetingRoom::MeetingMessage final : public RoomAction<IMeetingMessageAction> {
 public:
  using RoomAction::RoomAction;
  bool CheckChatMsg(ChatMsgInfo chat, int result) override;
  bool SendChatMsg(ChatMsgInfo chat) override;
  // A message the room routed here; one of another type is dropped.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
