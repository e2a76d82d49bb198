#pragma once
// Rights of roles and users: questions to the role-permission engine, changes to the
// server (6532, 6535) and the server's role table and changes (6631, 6632, 6635), which
// keep the engine, the whiteboard's access and the observers in step.
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "windows/client/meetingcore/IRolePermissionAction.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class RolePermissionEngine;

class MeetingRoom::MeetingRolePermission final : public RoomBoundAction<IRolePermissionAction> {
 public:
  using RoomBoundAction::RoomBoundAction;
  bool CheckRolePermissions(std::vector<uint32_t> indexes, uint8_t* results, const wchar_t* role) override;
  bool RoleHasPermission(uint32_t index, const wchar_t* role) override;
  bool SetRolePermissionEntries(const std::vector<RolePermissionEntry>& entries) override;
  bool SetRolePermissionSets(const std::set<std::wstring>& granted, const std::set<std::wstring>& withdrawn,
                             const std::vector<std::wstring>& roles) override;
  bool SetRolePermissionItems(const std::vector<PermissionItem>& items, const std::vector<std::wstring>& roles) override;
  bool SetRolePermissionByName(const std::wstring& name, uint8_t enable, const wchar_t* role) override;
  bool SetRolePermissionByIndex(const PermissionItem& item, const wchar_t* role) override;
  bool SetUserPermissionByName(const std::wstring& name, uint8_t enable, uint32_t userId) override;
  bool SetUserPermissionByIndex(const PermissionItem& item, uint32_t userId) override;
  // The room's roles and their permissions (6631); a started room starts again with them.
  void OnRolePermissionData(const std::shared_ptr<SessionMsg>& message);

  // A message the room routed here; one of another type is dropped.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);

 private:
  RolePermissionEngine* Engine();
  bool SendRoleChange(const std::list<std::wstring>& roles, const std::set<std::wstring>& granted,
                      const std::set<std::wstring>& withdrawn);
  // The local user's right changed: whiteboard rights go to the whiteboard, then observers.
  void OnLocalChange(const std::wstring& name, uint32_t index, uint32_t state);
};

}  // namespace meetingcore
