#include "windows/client/meetingcore/MeetingRolePermission.h"

#include "multiwhiteboard/IWMultiWhiteBoard.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/FileShareComponent.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/RolePermissionEngine.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace meetingcore {

namespace {

using Room = commonutil::ObjContainer<MeetingRoom>;
using Data = commonutil::ObjContainer<MeetingDataContainer>;

// The whiteboard access bit of a whiteboard right, 0 for other permissions.
uint32_t WhiteBoardRight(uint32_t index) {
  switch (index) {
    case 30: return 2;  // CreateWhiteboard
    case 31: return 1;  // MarkWhiteboard
    case 33: return 4;  // SaveWhiteboard
    default: return 0;
  }
}

void Place(const std::wstring& name, uint8_t enable, std::set<std::wstring>* granted,
           std::set<std::wstring>* withdrawn) {
  (enable == 1 ? granted : withdrawn)->insert(name);
}

}  // namespace

RolePermissionEngine* MeetingRoom::MeetingRolePermission::Engine() {
  MeetingDataContainer* data = Data::GetObj();
  return data ? data->GetRolePermissionEngine() : nullptr;
}

bool MeetingRoom::MeetingRolePermission::CheckRolePermissions(std::vector<uint32_t> indexes, uint8_t* results,
                                                              const wchar_t* role) {
  RolePermissionEngine* engine = Engine();
  if (!engine || !engine->IsInitCompleted() || indexes.empty() || !results) return false;
  return engine->CheckRolePermissions(results, std::move(indexes), role);
}

bool MeetingRoom::MeetingRolePermission::RoleHasPermission(uint32_t index, const wchar_t* role) {
  RolePermissionEngine* engine = Engine();
  return engine && engine->IsInitCompleted() && engine->RoleHasPermission(index, role);
}

bool MeetingRoom::MeetingRolePermission::SendRoleChange(const std::list<std::wstring>& roles,
                                                        const std::set<std::wstring>& granted,
                                                        const std::set<std::wstring>& withdrawn) {
  MeetingDataContainer* data = Data::GetObj();
  if (!data || !Engine() || roles.empty()) return false;
  return data->SendProtocolMsg(&MeetingServerProtocol::WriteSetRolePermission, roles, granted, withdrawn);
}

bool MeetingRoom::MeetingRolePermission::SetRolePermissionEntries(const std::vector<RolePermissionEntry>& entries) {
  RolePermissionEngine* engine = Engine();
  if (!engine || entries.empty()) return false;
  // Every index must name a permission before anything goes out.
  for (const RolePermissionEntry& entry : entries)
    if (!engine->GetPermissionName(entry.dwIndex)) return false;
  bool all = true;
  for (const RolePermissionEntry& entry : entries) {
    std::set<std::wstring> granted, withdrawn;
    Place(engine->GetPermissionName(entry.dwIndex), entry.bEnable, &granted, &withdrawn);
    all = SendRoleChange({entry.roles.begin(), entry.roles.end()}, granted, withdrawn) && all;
  }
  return all;
}

bool MeetingRoom::MeetingRolePermission::SetRolePermissionSets(const std::set<std::wstring>& granted,
                                                               const std::set<std::wstring>& withdrawn,
                                                               const std::vector<std::wstring>& roles) {
  return SendRoleChange({roles.begin(), roles.end()}, granted, withdrawn);
}

bool MeetingRoom::MeetingRolePermission::SetRolePermissionItems(const std::vector<PermissionItem>& items,
                                                                const std::vector<std::wstring>& roles) {
  RolePermissionEngine* engine = Engine();
  if (!engine) return false;
  std::set<std::wstring> granted, withdrawn;
  for (const PermissionItem& item : items) {
    const wchar_t* name = engine->GetPermissionName(item.dwIndex);
    if (!name) return false;
    Place(name, item.bEnable, &granted, &withdrawn);
  }
  return SendRoleChange({roles.begin(), roles.end()}, granted, withdrawn);
}

bool MeetingRoom::MeetingRolePermission::SetRolePermissionByName(const std::wstring& name, uint8_t enable,
                                                                 const wchar_t* role) {
  if (!role || !*role) return false;
  std::set<std::wstring> granted, withdrawn;
  Place(name, enable, &granted, &withdrawn);
  return SendRoleChange({role}, granted, withdrawn);
}

bool MeetingRoom::MeetingRolePermission::SetRolePermissionByIndex(const PermissionItem& item, const wchar_t* role) {
  RolePermissionEngine* engine = Engine();
  const wchar_t* name = engine ? engine->GetPermissionName(item.dwIndex) : nullptr;
  return name && SetRolePermissionByName(name, item.bEnable, role);
}

bool MeetingRoom::MeetingRolePermission::SetUserPermissionByName(const std::wstring& name, uint8_t enable,
                                                                 uint32_t userId) {
  MeetingDataContainer* data = Data::GetObj();
  MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
  if (!Engine()) return false;
  if (userId == 0 && users) userId = users->GetLocalUserID();
  std::set<std::wstring> granted, withdrawn;
  Place(name, enable, &granted, &withdrawn);
  return data->SendProtocolMsg(&MeetingServerProtocol::WriteSetUserPermission, userId, granted, withdrawn);
}

bool MeetingRoom::MeetingRolePermission::SetUserPermissionByIndex(const PermissionItem& item, uint32_t userId) {
  RolePermissionEngine* engine = Engine();
  const wchar_t* name = engine ? engine->GetPermissionName(item.dwIndex) : nullptr;
  return name && SetUserPermissionByName(name, item.bEnable, userId);
}

void MeetingRoom::MeetingRolePermission::OnRolePermissionData(const std::shared_ptr<SessionMsg>& message) {
  DispatchSessionMsg<SharedRoleList, SharedPermissionTable>(
      message, [this](SharedRoleList& roles, SharedPermissionTable& table) {
        KQ_LOG("MeetingRoom::MeetingRolePermission::OnRolePermissionData: Init Permission Completed;\n");
        if (MeetingDataContainer* data = Data::GetObj()) data->InitRolePermission(roles, table);
        MeetingRoom* room = Room::GetObj();
        if (room && room->Started()) room->StartMeeting();
      });
}

void MeetingRoom::MeetingRolePermission::OnLocalChange(const std::wstring& name, uint32_t index, uint32_t state) {
  if (const uint32_t right = WhiteBoardRight(index)) {
    MeetingDataContainer* data = Data::GetObj();
    FileShareComponent* files = data ? data->GetFileShareComponent() : nullptr;
    if (IWMultiWhiteBoard* board = files ? files->GetWhiteBoard() : nullptr)
      board->SetAccessMode(right, state == 1 ? 2 : 1);
  }
  m_notify.Notify([&](IRolePermissionNotify* n) { n->OnLocalPermissionChanged(name, index, state); });
}

void MeetingRoom::MeetingRolePermission::OnRoomMessage(uint32_t command, uint32_t,
                                                       const std::shared_ptr<SessionMsg>& message) {
  MeetingDataContainer* data = Data::GetObj();
  MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
  RolePermissionEngine* engine = Engine();
  if (command == 6632) {
    DispatchSessionMsg<std::wstring, std::wstring, int32_t>(
        message, [&](std::wstring& role, std::wstring& name, int32_t& value) {
          if (engine) engine->UpdateRolePermission(role.c_str(), name, value != 0);
          const uint32_t index = RolePermissionEngine::GetRolePermissionIndex(name);
          m_notify.Notify([&](IRolePermissionNotify* n) { n->OnRolePermissionNotify(role, name, index, value != 0); });
          RoomUserInfo local;
          if (!users || !users->CopyUser(users->GetLocalUserID(), &local) || local.strRole != role) return;
          const bool holds = engine && engine->CheckUserPermissionByInfo(index, &local);
          OnLocalChange(name, index, holds ? 1 : 0);
        });
  } else if (command == 6635) {
    DispatchSessionMsg<uint32_t, std::wstring, PermissionState>(
        message, [&](uint32_t& user, std::wstring& name, PermissionState& state) {
          if (engine) engine->SetUserPermission(user, name, state);
          const uint32_t index = RolePermissionEngine::GetRolePermissionIndex(name);
          if (users && user == users->GetLocalUserID()) OnLocalChange(name, index, uint32_t(state));
          m_notify.Notify([&](IRolePermissionNotify* n) { n->OnUserPermissionNotify(user, name, index, state); });
        });
  }
}

}  // namespace meetingcore
