#pragma once
// Rights of the room's roles and users (GetAction 1): questions answered from the
// role-permission engine, changes sent to the meeting server (6532, 6535), and the
// server's changes told back. Called and notified on the application pump's thread.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"

namespace meetingcore {

// A permission named by its index in the permission table (from 1).
struct PermissionItem {
  uint32_t dwIndex = 0;
  uint8_t bEnable = 0;  // 1 grants, any other value withdraws
};

struct RolePermissionEntry {
  uint32_t dwIndex = 0;
  uint8_t bEnable = 0;
  std::vector<std::wstring> roles;
};

class IRolePermissionNotify : public INotify {
 public:
  virtual void OnRolePermissionNotify(const std::wstring& /*role*/, const std::wstring& /*name*/, uint32_t /*index*/,
                                      bool /*enabled*/) {}
  // A right of the local user changed: 0 or 1 from its role, or the user's own state.
  virtual void OnLocalPermissionChanged(const std::wstring& /*name*/, uint32_t /*index*/, uint32_t /*state*/) {}
  virtual void OnUserPermissionNotify(uint32_t /*userId*/, const std::wstring& /*name*/, uint32_t /*index*/,
                                      PermissionState /*state*/) {}
};

// Without the engine every operation does nothing and answers false. A permission index
// that names no permission sends nothing and answers false. The senders answer whether
// their command went out.
class IRolePermissionAction : public IObservedAction<IRolePermissionNotify> {
 public:
  // results[i] becomes 1 when role holds indexes[i]; false for no indexes, no buffer, an
  // unknown role or before the room's roles arrived.
  virtual bool CheckRolePermissions(std::vector<uint32_t> indexes, uint8_t* results, const wchar_t* role) = 0;
  virtual bool RoleHasPermission(uint32_t index, const wchar_t* role) = 0;
  // One 6532 per entry, in order; true when every one went out.
  virtual bool SetRolePermissionEntries(const std::vector<RolePermissionEntry>& entries) = 0;
  virtual bool SetRolePermissionSets(const std::set<std::wstring>& granted, const std::set<std::wstring>& withdrawn,
                                     const std::vector<std::wstring>& roles) = 0;
  virtual bool SetRolePermissionItems(const std::vector<PermissionItem>& items,
                                      const std::vector<std::wstring>& roles) = 0;
  virtual bool SetRolePermissionByName(const std::wstring& name, uint8_t enable, const wchar_t* role) = 0;
  virtual bool SetRolePermissionByIndex(const PermissionItem& item, const wchar_t* role) = 0;
  // User 0 is the local user.
  virtual bool SetUserPermissionByName(const std::wstring& name, uint8_t enable, uint32_t userId) = 0;
  virtual bool SetUserPermissionByIndex(const PermissionItem& item, uint32_t userId) = 0;
};

}  // namespace meetingcore
