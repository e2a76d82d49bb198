#include "windows/client/meetingcore/MeetingMessage.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/ChatCallProtocol.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"

namespace meetingcore {

bool MeetingRoom::MeetingMessage::CheckChatMsg(ChatMsgInfo chat, int result) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingMessage::CheckChatMsg");
  MeetingDataContainer* data = GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteChatMsgCheckResult, chat, int32_t(result));
}

bool MeetingRoom::MeetingMessage::SendChatMsg(ChatMsgInfo chat) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingMessage::SendChatMsg");
  MeetingDataContainer* data = GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteChatMsg, chat);
}

void MeetingRoom::MeetingMessage::OnRoomMessage(uint32_t command, uint32_t, const std::shared_ptr<SessionMsg>& message) {
  switch (command) {
    case 6612:
      DispatchSessionMsg<ChatMsgInfo>(message, [this](ChatMsgInfo& chat) {
        m_notify.Notify([&](IMeetingMessageNotify* n) { n->OnChatMsg(chat); });
      });
      return;
    case 6618:
      DispatchSessionMsg<SystemMsg>(message, [this](SystemMsg& system) {
        m_notify.Notify([&](IMeetingMessageNotify* n) { n->OnSysMsg(system); });
      });
      return;
    case 6629:
      DispatchSessionMsg<uint32_t, uint32_t, int32_t>(
          message, [this](uint32_t& serial, uint32_t& checker, int32_t& result) {
            m_notify.Notify([&](IMeetingMessageNotify* n) { n->OnChatMsgCheck(serial, checker, result); });
          });
      return;
    default: return;
  }
}

}  // namespace meetingcore
