#include "windows/client/meetingcore/GroupMeetingAction.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/ChatCallProtocol.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/ParticipantProtocol.h"
#include "windows/client/meetingcore/RolePermissionEngine.h"
#include "windows/client/meetingcore/RoomUserUpdates.h"

namespace meetingcore {

namespace Proto = MeetingServerProtocol;

bool MeetingRoom::GroupMeeting::CreateGroupRoom(const std::list<GroupRoomInfo>& rooms) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::GroupMeeting::CreateGroupRoom");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteCreateGroupRoom, rooms);
}

bool MeetingRoom::GroupMeeting::EnterGroupRoom(uint32_t roomId, const std::map<uint32_t, uint8_t>& userRights) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::GroupMeeting::EnterGroupRoom");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteInviteGroupRoomUser, roomId, userRights);
}

bool MeetingRoom::GroupMeeting::EnterMainRoom(const std::list<uint32_t>& userIds) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::GroupMeeting::EnterMainRoom");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteUserEnterMainRoomReq, userIds);
}

bool MeetingRoom::GroupMeeting::CloseGroupRoom(const std::list<uint32_t>& roomIds) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::GroupMeeting::CloseGroupRoom");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteCloseGroupRoom, roomIds);
}

void MeetingRoom::GroupMeeting::OnRoomMessage(uint32_t command, uint32_t, const std::shared_ptr<SessionMsg>& message) {
  switch (command) {
    case 6623:
      DispatchSessionMsg<std::list<GroupRoomInfo>>(message, [this](auto& rooms) {
        m_notify.Notify([&](IGroupMeetingNotify* n) { n->OnGroupRoomInfo(rooms); });
      });
      return;
    case 6624:
      DispatchSessionMsg<uint32_t, uint8_t, GroupRoomInfo>(
          message, [this](uint32_t& src, uint8_t& right, GroupRoomInfo& room) {
            m_notify.Notify([&](IGroupMeetingNotify* n) { n->OnGroupRoomInvite(src, room, right); });
          });
      return;
    case 6625:
      DispatchSessionMsg<std::list<uint32_t>>(message, [this](auto& rooms) {
        m_notify.Notify([&](IGroupMeetingNotify* n) { n->OnGroupRoomClose(rooms); });
      });
      return;
    case 6626:
      DispatchSessionMsg<uint32_t>(message, [this](uint32_t& user) {
        m_notify.Notify([&](IGroupMeetingNotify* n) { n->OnEnterMainRoom(user); });
      });
      return;
    default: return;
  }
}

MeetingDataContainer* MeetingRoom::GroupMeeting::MainMeeting() {
  MeetingDataContainer* data = GetObj();
  return data ? data->Parent() : nullptr;
}

void MeetingRoom::GroupMeeting::OnMainMeetingMessage(uint32_t command, const std::shared_ptr<SessionMsg>& message) {
  auto tell = [this](auto&& call) { m_mainNotify.Notify([&](IMainMeetingNotify* n) { call(n); }); };
  switch (command) {
    case 6602:
      DispatchSessionMsg<std::list<RoomUserInfo>, std::list<RoomUserInfo>, UserPermissionMap>(
          message, [this](auto& users, auto& terminals, auto& permissions) {
            OnMainMeetingUserEnter(users, terminals, permissions);
          });
      return;
    case 6604:
      DispatchSessionMsg<uint32_t, std::wstring, std::wstring, int32_t>(
          message, [&](uint32_t& user, std::wstring& display, std::wstring& nick, int32_t& online) {
            tell([&](IMainMeetingNotify* n) { n->OnMainMeetingKnock(user, display, nick, online); });
          });
      return;
    case 6605: DispatchSessionMsg<uint32_t>(message, [this](uint32_t& user) { OnMainMeetingUserLeave(user); }); return;
    case 6606:
      DispatchSessionMsg<uint32_t, uint32_t>(message, [&](uint32_t& first, uint32_t&) {
        tell([&](IMainMeetingNotify* n) { n->OnMainMeetingUserKicked(first); });
      });
      return;
    case 6607:
      DispatchSessionMsg<int32_t, std::wstring>(message, [&](int32_t& reason, std::wstring& description) {
        tell([&](IMainMeetingNotify* n) { n->OnMainMeetingClosed(reason, description); });
      });
      return;
    case 6609:
      DispatchSessionMsg<uint32_t, RoomUserInfo>(message, [this](uint32_t& flags, RoomUserInfo& user) {
        OnMainMeetingUserState(flags, user);
      });
      return;
    case 6612:
      DispatchSessionMsg<ChatMsgInfo>(message, [&](ChatMsgInfo& chat) {
        tell([&](IMainMeetingNotify* n) { n->OnMainMeetingChat(chat); });
      });
      return;
    default: return;
  }
}

void MeetingRoom::GroupMeeting::OnMainMeetingUserEnter(std::list<RoomUserInfo>& entering,
                                                       std::list<RoomUserInfo>& terminals,
                                                       std::map<uint32_t, PermissionList>& permissions) {
  MeetingDataContainer* main = MainMeeting();
  MeetingUserManager* users = main ? main->GetUserManager() : nullptr;
  KQ_LOG("OnMainMeetingUserEnter:(%d)(%d)(%d).\n", int(entering.size()), int(terminals.size()),
         users ? users->GetUserCount() : 0);
  RolePermissionEngine* roles = main ? main->GetRolePermissionEngine() : nullptr;
  if (roles) roles->MergeUserPermissions(permissions);
  std::list<RoomUserInfo> active;
  StoreEnteringUsers(users, roles, entering, &active);
  StoreEnteringUsers(users, roles, terminals, &active);
  m_mainNotify.Notify([&](IMainMeetingNotify* n) { n->OnMainMeetingUserEnter(entering); });
  for (const RoomUserInfo& user : active) {
    const uint32_t flags = EnteringUserFlags(user);
    if (flags != 0) m_mainNotify.Notify([&](IMainMeetingNotify* n) { n->OnMainMeetingUserState(flags, user); });
  }
}

void MeetingRoom::GroupMeeting::OnMainMeetingUserLeave(uint32_t userId) {
  MeetingDataContainer* main = MainMeeting();
  MeetingUserManager* users = main ? main->GetUserManager() : nullptr;
  KQ_LOG("OnMainMeetingUserLeave:%u; (%d).\n", userId, users ? users->GetUserCount() : 0);
  // As in the room itself: the user goes, and its cleared record stays as one who left.
  RoomUserInfo known;
  if (users && userId != users->GetLocalUserID() && users->CopyUser(userId, &known)) {
    users->RemoveUser(userId);
    users->AddOfflineUser(ClearedLeavingUser(known));
  }
  m_mainNotify.Notify([&](IMainMeetingNotify* n) { n->OnMainMeetingUserLeave(userId); });
}

void MeetingRoom::GroupMeeting::OnMainMeetingUserState(uint32_t flags, RoomUserInfo& in) {
  MeetingDataContainer* main = MainMeeting();
  MeetingUserManager* users = main ? main->GetUserManager() : nullptr;
  if (!users) return;
  RoomUserInfo user;
  if (users->CopyUser(in.dwUserID, &user)) {
    VideoChannelMap changed;
    int lastChannel = -1;
    CopyUserStateValues(flags, in, &user, &changed, &lastChannel);
    users->UpdateUser(user);
  } else {
    user = in;
    users->AddUser(user);
  }
  if (flags != 0) m_mainNotify.Notify([&](IMainMeetingNotify* n) { n->OnMainMeetingUserState(flags, user); });
}

}  // namespace meetingcore
