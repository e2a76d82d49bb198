#include "windows/client/meetingcore/TransferRoomAction.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

bool MeetingRoom::TransferRoom::TransferUserToOtherRoom(const TransferUserParam& param) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::TransferRoom::TransferUserToOtherRoom");
  return GetObj() && GetObj()->SendProtocolMsg(&MeetingServerProtocol::WriteTransferUser, param);
}

bool MeetingRoom::TransferRoom::SendTransferUserResult(uint32_t userId, uint32_t dstUserId, uint32_t retCode) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::TransferRoom::SendTransferUserResult");
  return GetObj() && GetObj()->SendProtocolMsg(&MeetingServerProtocol::WriteTransferUserResult, userId, dstUserId,
                                               retCode);
}

void MeetingRoom::TransferRoom::OnTransferUser(const std::shared_ptr<SessionMsg>& message) {
  DispatchSessionMsg<TransferUserParam>(message, [this](TransferUserParam& param) {
    m_notify.Notify([&](ITransferUserNotify* n) { n->OnTransferUserOrder(param); });
  });
}

void MeetingRoom::TransferRoom::OnTransferUserResult(uint32_t, const std::shared_ptr<SessionMsg>& message) {
  DispatchSessionMsg<uint32_t, uint32_t>(message, [this](uint32_t& userId, uint32_t& retCode) {
    m_notify.Notify([&](ITransferUserNotify* n) { n->OnTransferUserReply(userId, retCode); });
  });
}

void MeetingRoom::TransferRoom::OnRoomMessage(uint32_t command, uint32_t srcUserId,
                                              const std::shared_ptr<SessionMsg>& message) {
  if (command == 6758) OnTransferUser(message);
  else if (command == 6759) OnTransferUserResult(srcUserId, message);
}

}  // namespace meetingcore
