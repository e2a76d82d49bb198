/*
 * Carries transfer orders and their results between the server and the room's observers. Outgoing
 * calls go through the data container; incoming records enter by OnRoomMessage, and an order has
 * to pass MayTransfer before an observer hears of it.
 */
#include "windows/client/meetingcore/TransferRoomAction.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/RolePermissionEngine.h"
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

bool MeetingRoom::TransferRoom::MayTransfer(uint32_t srcUserId) {
  // Answered before the permission engine is fetched, so the server's own order passes even while
  // no engine is available.
  if (srcUserId == 0) return true;
  RolePermissionEngine* roles = GetObj() ? GetObj()->GetRolePermissionEngine() : nullptr;
  // Looked up by name once, on the first call with a non-zero sender; later calls reuse the same
  // index.
  static const uint32_t kTransferUser = RolePermissionEngine::GetRolePermissionIndex(L"TransferUser");
  // Without a container or an engine the answer is no, so a user's order is dropped rather than
  // passed on unchecked.
  return roles != nullptr && roles->CheckUserPermission(kTransferUser, srcUserId);
}

void MeetingRoom::TransferRoom::OnTransferUser(uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message) {
  DispatchSessionMsg<TransferUserParam>(message, [this, srcUserId](TransferUserParam& param) {
    // The check takes the stamped id, not the one in the record: with srcUserId 7 and dwSrcUserID
    // 9, user 7 needs the permission. If refused, the log shows both ids; if allowed, observers
    // see 7.
    if (!MayTransfer(srcUserId)) {
      KQ_LOG("TransferRoom: an order from user %u, who may not transfer users, dropped (it named user %u as "
             "its orderer and user %u to move).\n",
             srcUserId, param.dwSrcUserID, param.dwUserID);
      return;
    }
    // What the sender wrote as the orderer is its own claim; the server's stamp is not.
    param.dwSrcUserID = srcUserId;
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
  if (command == 6758) OnTransferUser(srcUserId, message);
  else if (command == 6759) OnTransferUserResult(srcUserId, message);
}

}  // namespace meetingcore
