#pragma once
// Chat, its moderation and the server's system messages (GetAction 9). Each operation
// answers whether its command went out. Called and notified on the application pump's
// thread.
#include <cstdint>

#include "windows/client/meetingcore/ChatRecords.h"
#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingRecords.h"

namespace meetingcore {

class IMeetingMessageNotify : public INotify {
 public:
  virtual void OnSysMsg(const SystemMsg& /*message*/) {}
  virtual void OnChatMsg(const ChatMsgInfo& /*chat*/) {}
  // checkUserId and result are -1 (all bits) when the server left them out.
  virtual void OnChatMsgCheck(uint32_t /*serialNumber*/, uint32_t /*checkUserId*/, int /*result*/) {}
};

class IMeetingMessageAction : public IObservedAction<IMeetingMessageNotify> {
 public:
  // 6529: a moderator's verdict on a held message.
  virtual bool CheckChatMsg(ChatMsgInfo chat, int result) = 0;
  // 6512.
  virtual bool SendChatMsg(ChatMsgInfo chat) = 0;
};

}  // namespace meetingcore
