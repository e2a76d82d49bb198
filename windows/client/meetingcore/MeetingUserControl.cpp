/*
 * Sends the user commands of a joined room through the data container and hands the replies routed
 * to OnRoomMessage to the listeners. The sends keep no state, so a reply is not matched to the
 * request before it. Only a granted chair right goes further: it is written into the user table
 * and then told to the room's state listeners.
 */
#include "windows/client/meetingcore/MeetingUserControl.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/ParticipantProtocol.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"

namespace meetingcore {

namespace {
using Room = commonutil::ObjContainer<MeetingRoom>;
using Data = commonutil::ObjContainer<MeetingDataContainer>;
}  // namespace

bool MeetingRoom::MeetingUserControl::QueryDeptInfo() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingUserControl::QueryDeptInfo");
  MeetingDataContainer* data = Data::GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteDeptListReq);
}

bool MeetingRoom::MeetingUserControl::QueryOfflineUser() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingUserControl::QueryOfflineUser");
  MeetingDataContainer* data = Data::GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteReqOfflines);
}

bool MeetingRoom::MeetingUserControl::KickUser(uint32_t userId) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingUserControl::KickUser");
  MeetingDataContainer* data = Data::GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteKickUser, userId);
}

bool MeetingRoom::MeetingUserControl::RequestChairRights(int right, const std::wstring& password) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingUserControl::RequestChairRights");
  MeetingDataContainer* data = Data::GetObj();
  // The right goes out as its low byte, so 1 and 257 would both be sent as 1.
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteReqChairRight, uint8_t(right), password);
}

void MeetingRoom::MeetingUserControl::OnRoomMessage(uint32_t command, uint32_t,
                                                    const std::shared_ptr<SessionMsg>& message) {
  if (command == 6628) {
    // Each portion is passed on as it comes, with its last mark; nothing is gathered here, so
    // joining the portions is up to the listener.
    DispatchSessionMsg<std::list<DeptNodeInfo>, int>(message, [this](std::list<DeptNodeInfo>& nodes, int& last) {
      m_notify.Notify([&](IMeetingUserControlNotify* n) { n->OnDeptListRep(nodes, last); });
    });
  } else if (command == 6606) {
    DispatchSessionMsg<uint32_t, uint32_t>(message, [this](uint32_t& kickId, uint32_t&) {
      // Only the removed id is passed on, and the user table is not changed here.
      m_notify.Notify([&](IMeetingUserControlNotify* n) { n->OnUserKicked(kickId); });
    });
  } else if (command == 6611) {
    DispatchSessionMsg<int32_t, uint8_t>(message, [this](int32_t& result, uint8_t& managerState) {
      // Listeners get the answer whatever the result; a result other than 0 then ends here, with
      // the table untouched.
      m_notify.Notify([&](IMeetingUserControlNotify* n) { n->OnReqChairRightRet(result, managerState); });
      if (result != 0) return;
      MeetingDataContainer* data = Data::GetObj();
      MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
      RoomUserInfo local;
      if (!users || !users->CopyUser(users->GetLocalUserID(), &local)) return;
      // The change is made on a copy. UpdateUser then replaces the whole stored record under its
      // dwUserID, so the copy has to be a full one.
      local.bManagerState = managerState;
      users->UpdateUser(local);
      // Told after the table is written, so a listener that looks up the local user finds the new
      // manager state.
      if (MeetingRoom* room = Room::GetObj())
        room->Tell([&](IMeetingStateNotify* n) { n->OnUserState(kUserManagerState, local); });
    });
  }
}

}  // namespace meetingcore
