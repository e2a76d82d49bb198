// The container's room data: the room list and the current room, the group rooms and
// the moves into one and back, the room file list, the meeting tunnel, the role and
// interpretation engines and the two permission callbacks.
#include <cstring>
#include <cwchar>

#include "clientcommon/meetingcore/AudioEnergy.h"
#include "clientcommon/meetingcore/CAvDeviceManager.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/FileNotifyDispatcher.h"
#include "clientcommon/meetingcore/MeetingTunnelNotify.h"
#include "clientcommon/meetingcore/TranslateEngine.h"
#include "clientcommon/onlinemanager/IMeetingTunnel.h"
#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "multiwhiteboard/IWMultiWhiteBoard.h"

using meetingcore::CoreLog;

namespace {

constexpr uint8_t kGroupStateInGroup = 2;
constexpr uint8_t kGroupStateInMainRoom = 0;

}  // namespace

void CConfDataContainer::AddRoomListInfo(const std::vector<RoomInfo>& rooms) {
  if (m_lsRoomList.empty())
    m_lsRoomList = rooms;
  else
    m_lsRoomList.insert(m_lsRoomList.end(), rooms.begin(), rooms.end());
}

bool CConfDataContainer::SetCurrentRoomInfoByID(uint32_t roomId, const char* roomNodeId) {
  const std::string node = roomNodeId ? roomNodeId : "";
  bool found = false;
  for (const RoomInfo& room : m_lsRoomList)
    if (room.dwRoomID == roomId && room.strRoomNodeID == node) {
      m_curRoomInfo = room;
      found = true;
      break;
    }
  if (!found) {
    m_curRoomInfo.dwRoomID = roomId;
    m_curRoomInfo.strRoomNodeID = node;
  }
  if (m_curRoomInfo.wRoomAppID == 0) {
    ClientConfig client;
    GetClientConfig(&client);
    m_curRoomInfo.wRoomAppID = client.wRoomAppID;
  }
  return true;
}

bool CConfDataContainer::SetCurrentRoomInfo(const RoomInfo& room) {
  if (room.dwRoomID == 0) return false;
  m_curRoomInfo = room;
  if (m_curRoomInfo.wRoomAppID == 0) {
    ClientConfig client;
    GetClientConfig(&client);
    m_curRoomInfo.wRoomAppID = client.wRoomAppID;
  }
  return true;
}

void CConfDataContainer::AddGroupRoom(const std::vector<GroupRoomInfo>& rooms) {
  m_lsGroupRoom.insert(m_lsGroupRoom.end(), rooms.begin(), rooms.end());
}

void CConfDataContainer::DelGroupRoom(const std::vector<uint32_t>& roomIds) {
  for (uint32_t id : roomIds)
    for (auto it = m_lsGroupRoom.begin(); it != m_lsGroupRoom.end(); ++it)
      if (it->dwRoomID == id) {
        m_lsGroupRoom.erase(it);
        break;
      }
}

bool CConfDataContainer::GetGroupRoomInfo(uint32_t roomId, GroupRoomInfo* out) {
  for (const GroupRoomInfo& room : m_lsGroupRoom)
    if (room.dwRoomID == roomId) {
      if (out) *out = room;
      return true;
    }
  return false;
}

void CConfDataContainer::UpdateGroupRoomInfo(const GroupRoomInfo& room) {
  for (GroupRoomInfo& kept : m_lsGroupRoom)
    if (kept.dwRoomID == room.dwRoomID) {
      kept.strToken = room.strToken;
      kept.strSrvAddr = room.strSrvAddr;
      kept.strRoomSrvNodeID = room.strRoomSrvNodeID;
      return;
    }
  m_lsGroupRoom.push_back(room);
}

void CConfDataContainer::LeaveSideServices() {
  if (m_wLoginSessionID != 0) {
    m_msgProcessor.SetSessionID(m_wLoginSessionID);
    m_msgProcessor.WriteFrontRoomLoginOutReq(m_curRoomInfo.strRoomNodeID.c_str(), int32_t(m_curRoomInfo.dwRoomID));
    m_msgProcessor.WriteFrontUserLogoutReq();
    CloseLoginSession();
  }
  StopVncView();
  StopVncHost();
  if (m_pWhiteBoard) m_pWhiteBoard->Destroy();
}

std::vector<std::string> CConfDataContainer::GetRoomServerList() {
  std::vector<std::string> servers;
  for (const RoomServiceEntry& service : m_curRoomInfo.lsService) servers.push_back(service.strSrvAddr);
  return servers;
}

void CConfDataContainer::SetRoomServerList(const std::vector<std::string>& servers) {
  m_curRoomInfo.lsService.clear();
  for (const std::string& server : servers) m_curRoomInfo.lsService.push_back(RoomServiceEntry{server, ""});
}

bool CConfDataContainer::ReadySwitchGroupRoom(uint32_t groupRoomId) {
  if (m_bGroupRoomMode || m_wMainSessionID == 0) return false;
  GroupRoomInfo group;
  if (!GetGroupRoomInfo(groupRoomId, &group) || group.strRoomSrvNodeID.empty() || group.strSrvAddr.empty())
    return false;
  CoreLog("Starting ReadyFromGrouRoom,GroupRoomID = %d.\n", int(groupRoomId));
  LeaveSideServices();
  RoomUserInfo local;
  if (m_userMgr.GetLocalUser(&local)) CAvDeviceManager::GetInstance()->KeepLocalVideoChannels(local.vclMgr);

  // The main room hears that the user went into a group room; its session is kept.
  m_msgProcessor.SetSessionID(m_wMainSessionID);
  m_msgProcessor.WriteUserGroupState(m_dwLocalUserID, kGroupStateInGroup);
  m_wMainRoomSessionID = m_wMainSessionID;
  m_wMainSessionID = 0;
  m_userMgr.ClearRecvVideoState();

  m_mainRoomInfo = m_curRoomInfo;
  m_mainRoomService = m_roomService;
  m_mainRoomConfig = m_roomConfig;
  m_mainUserMgr = m_userMgr;
  m_pMainRolePermissionEngine = m_pRolePermissionEngine;
  m_pRolePermissionEngine = new RolePermissionEngine();
  m_pRolePermissionEngine->Init(this);
  m_pMainTranslateEngine = m_pTranslateEngine;
  m_pTranslateEngine = new TranslateEngine();

  m_curRoomInfo.dwRoomID = groupRoomId;
  m_curRoomInfo.strRoomName = group.strTheme;
  m_curRoomInfo.strToken = group.strToken;
  m_curRoomInfo.strRoomSrvNodeID = group.strRoomSrvNodeID;
  m_curRoomInfo.dwRoomUserID = m_dwLocalUserID;
  m_curRoomInfo.lsService = {RoomServiceEntry{group.strSrvAddr, ""}};

  if (m_pAudioEnergy) m_pAudioEnergy->Clear();
  m_userMgr.Clear();
  CoreLog("Finished ReadyFromGrouRoom,GroupRoomID = %d.\n", int(groupRoomId));
  m_bGroupRoomMode = 1;
  return true;
}

bool CConfDataContainer::SwitchGroupRoom(const WBASE_NOTIFY* notify) {
  if (!m_bGroupRoomMode) return false;
  CoreLog("Starting SwitchGroupRoom.\n");
  LoginMediaAVMP(notify);
  CoreLog("Finished SwitchGroupRoom.\n");
  return true;
}

bool CConfDataContainer::ReadySwitchMainRoom() {
  if (!m_bGroupRoomMode) return false;
  CoreLog("Starting ReadySwitchMainRoom,MainRoomID = %d.\n", int(m_mainRoomInfo.dwRoomID));
  LeaveSideServices();
  CloseMainSession();
  if (m_pAudioEnergy) m_pAudioEnergy->Clear();
  m_userMgr.Clear();

  if (m_pRolePermissionEngine) m_pRolePermissionEngine->ClearUserPermission();
  delete m_pRolePermissionEngine;
  m_pRolePermissionEngine = m_pMainRolePermissionEngine;
  m_pMainRolePermissionEngine = nullptr;
  if (m_pTranslateEngine) m_pTranslateEngine->Clear();
  delete m_pTranslateEngine;
  m_pTranslateEngine = m_pMainTranslateEngine;
  m_pMainTranslateEngine = nullptr;

  m_curRoomInfo = m_mainRoomInfo;
  m_roomService = m_mainRoomService;
  m_roomConfig = m_mainRoomConfig;
  // The kept session is the room's session again: the meeting room's action reads and
  // writes on it, and the main room hears that the user is back (its user list follows).
  m_wMainSessionID = m_wMainRoomSessionID;
  m_wMainRoomSessionID = 0;
  if (m_wMainSessionID != 0) {
    m_msgProcessor.SetSessionID(m_wMainSessionID);
    m_msgProcessor.WriteUserGroupState(m_dwLocalUserID, kGroupStateInMainRoom);
  }
  CoreLog("Finished ReadySwitchMainRoom.\n");
  m_bGroupRoomMode = 0;
  return true;
}

bool CConfDataContainer::SwitchMainRoom(const WBASE_NOTIFY* notify) {
  if (m_bGroupRoomMode) return false;
  CoreLog("Starting SwitchMainRoom.\n");
  LoginMediaAVMP(notify);
  CoreLog("Finished SwitchMainRoom.\n");
  return true;
}

WFILELISTITEM* CConfDataContainer::FindRoomFile(const GUID& guid) {
  for (WFILELISTITEM& file : m_lsRoomFile)
    if (file.guidFile == guid) return &file;
  return nullptr;
}

void CConfDataContainer::AddRoomFile(const WFILELISTITEM& file) {
  CoreLog("CConfDataContainer::AddRoomFile.\n");
  if (!FindRoomFile(file.guidFile)) m_lsRoomFile.push_back(file);
}

void CConfDataContainer::DelRoomFile(const GUID& guid) {
  CoreLog("CConfDataContainer::DelRoomFile.\n");
  for (auto it = m_lsRoomFile.begin(); it != m_lsRoomFile.end(); ++it)
    if (it->guidFile == guid) {
      m_lsRoomFile.erase(it);
      return;
    }
}

void CConfDataContainer::RenameRoomFile(const GUID& guid, const wchar_t* name) {
  CoreLog("CConfDataContainer::RenameRoomFile.\n");
  WFILELISTITEM* file = FindRoomFile(guid);
  if (!file) return;
  // A name longer than the record holds is cut, never run past its end.
  std::wcsncpy(file->szFileDisplayName, name ? name : L"", WFILELISTITEM::kNameChars - 1);
  file->szFileDisplayName[WFILELISTITEM::kNameChars - 1] = L'\0';
}

void CConfDataContainer::MoveFile(const GUID& guid, const GUID& parentGuid) {
  CoreLog("CConfDataContainer::MoveFile.\n");
  if (WFILELISTITEM* file = FindRoomFile(guid)) file->guidParent = parentGuid;
}

void CConfDataContainer::AddFileNotify(IConfMainNotify* notify) { m_pFileNotifyDispatcher->AddNotify(notify); }

void CConfDataContainer::RmvFileNotify(IConfMainNotify* notify) { m_pFileNotifyDispatcher->RmvNotify(notify); }

bool CConfDataContainer::UpdateMeetingOnlineStatus(bool entered) {
  CoreLog("CConfDataContainer::UpdateMeetingOnlineStatus inMeeting:%d.\n", int(entered));
  if (!m_pOnlineManager) return false;
  int32_t type = int32_t(m_tunnel_type);
  if (entered) {
    const bool both = FeatureSwitch("jwp.login.enable", false) && FeatureSwitch("jwp.ss2.enable", false);
    type = both && m_roomService.bSupportJWP ? onlinemanager::kTunnelPaas : onlinemanager::kTunnelGateway;
    m_tunnel_type = uint32_t(type);
  }
  onlinemanager::IMeetingTunnel* tunnel = nullptr;
  if (m_pOnlineManager->GetMeetingTunnel(type, &tunnel) != 0 || !tunnel) {
    CoreLog("CConfDataContainer::UpdateMeetingOnlineStatus meetingTunnel is null.\n");
    m_tunnel_type = 0;
    return false;
  }
  if (!entered) {
    m_tunnel_type = 0;
    tunnel->RemoveNotify(m_pMeetingTunnelNotify);
    return tunnel->LeaveMeeting();
  }
  const RoomServerEntry& av = m_roomService.avServer;
  tunnel->AddNotify(m_pMeetingTunnelNotify);
  if (type == onlinemanager::kTunnelPaas) return tunnel->JoinMeeting(&av.guid);
  onlinemanager::GwJoinParam join;
  join.meetingGuid = av.guid;
  join.userId = m_curRoomInfo.dwRoomUserID;
  join.checkCode = av.dwCheckCode;
  join.sessionAppId = av.wAppID;
  join.serverAddr = av.strAddr.c_str();
  return tunnel->JoinMeeting(&join);
}

void CConfDataContainer::UpdateRolePermissionInfo(std::shared_ptr<RoleList> roles,
                                                  std::shared_ptr<RolePermissionMap> permissions) {
  if (!m_pRolePermissionEngine) {
    m_pRolePermissionEngine = new RolePermissionEngine();
    m_pRolePermissionEngine->Init(this);
  }
  m_pRolePermissionEngine->UpdateInitCompleted(std::move(roles), std::move(permissions));
}

void CConfDataContainer::OnRolePermissionNotify(const char* roleCode, const char* permission, bool state) {
  if (m_pRolePermissionEngine) m_pRolePermissionEngine->UpdateRolePermissionByName(roleCode, permission, state);
}

void CConfDataContainer::OnUserPermissionNotify(uint32_t userId, const char* permission, int32_t value) {
  if (m_pRolePermissionEngine) m_pRolePermissionEngine->SetUserPermission(userId, permission, value);
}
