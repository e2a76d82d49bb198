#pragma once
// Whether a role or a participant of one meeting holds a permission. The inputs are the
// room's role table (6631), the per-user overrides (6602, 6635) that the meeting room
// hands in, and the participant records of the user manager. Permissions travel as
// indexes into one process-wide name table: 0 is the empty name, 1 to 93 the fixed names
// every client shares, and names met later are appended (up to kMaxNameCount) and keep
// their index for the life of the process.
//
// The data container makes one engine per meeting data set and binds it with Init.
//
// Threads: the engine's state is read and written on the meeting pump's thread only,
// and the pointers it answers are read there. Participant records are copied out of the
// user manager under its lock, never held. The name table is shared by the engines of
// every meeting and guarded by its own lock.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "windows/client/meetingcore/RolePermissionRecords.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/meetingcore/RoomRecords.h"

namespace meetingcore {

class IMeetingDataContainer;

using RoleList = std::list<RoleInfo>;

class IRolePermissionEngine {
 public:
  virtual ~IRolePermissionEngine() = default;
  // Set once the server's role table was installed.
  virtual bool IsInitCompleted() = 0;
  // The roles "old_presenter", "presenter", "admin", "super" and "chairman" in any letter
  // case, in role-list order (computed once, then kept).
  virtual const std::vector<std::wstring>* GetManagerRoles() = 0;
  // The roles that are neither a manager role nor "data_sharer"; the walk appends
  // "data_sharer" and the manager roles to the manager list.
  virtual const std::vector<std::wstring>* GetOtherRoles() = 0;
  // Null when unbound, without a role list, past the table or for the empty name.
  virtual const wchar_t* GetPermissionName(uint32_t index) = 0;
  // One byte per index: 1 when the role (null: the local user's) holds it, else 0.
  // False, nothing written, when unbound, without a role list, results or indexes, or for
  // an unknown role.
  virtual bool CheckRolePermissions(uint8_t* results, std::vector<uint32_t> indexes, const wchar_t* role) = 0;
  virtual bool RoleHasPermission(uint32_t index, const wchar_t* role) = 0;
  // One byte per index for a participant (null: the local user): 1 granted, 0 not. An
  // override decides first, then the participant's role, then the roles its states
  // give. False when unbound or without a user manager, or for an unknown own role.
  virtual bool CheckUserPermissionsByInfo(uint8_t* results, std::vector<uint32_t> indexes,
                                          const RoomUserInfo* user) = 0;
  // The same for a user id the user manager knows.
  virtual bool CheckUserPermissions(uint8_t* results, std::vector<uint32_t> indexes, uint32_t userId) = 0;
  virtual bool CheckUserPermissionByInfo(uint32_t index, const RoomUserInfo* user) = 0;
  // User id 0: the local user.
  virtual bool CheckUserPermission(uint32_t index, uint32_t userId) = 0;
};

class RolePermissionEngine final : public IRolePermissionEngine {
 public:
  // Entries of the fixed part of the name table (index 0 and 1 to 93).
  static constexpr uint32_t kFixedNameCount = 94;
  // Entries the table grows to at most; a name asked for past it gets index 0.
  static constexpr uint32_t kMaxNameCount = kFixedNameCount + 4096;

  RolePermissionEngine() = default;
  ~RolePermissionEngine() override;
  RolePermissionEngine(const RolePermissionEngine&) = delete;
  RolePermissionEngine& operator=(const RolePermissionEngine&) = delete;

  // False for a null container. Makes sure the fixed names are in the table (names
  // appended since stay, as another meeting's engine may hold their indexes), binds the
  // container and installs an empty role list and catalogue.
  bool Init(IMeetingDataContainer* container);
  // Empties the name table and refills its 94 fixed entries. Names handed out before
  // are gone with it: for the process's start and for tests, while no engine is in use.
  static void InitRolePermissionStringTable();
  // The index of the name (exact comparison); a name the table lacks is appended, or
  // gets 0 (logged once) when the table is full.
  static uint32_t GetRolePermissionIndex(const std::wstring& name);
  static uint32_t GetPermissionTableSize();

  // Installs the server's role list and catalogue (6631) and sets the initialised flag.
  void UpdateInitCompleted(std::shared_ptr<RoleList> roles, std::shared_ptr<RolePermissionTable> catalogue);
  // Adds the permission to, or removes it from, a role (null: the local user's).
  void UpdateRolePermission(const wchar_t* role, const std::wstring& permission, bool add);
  // State 1 grants, 0 denies, 2 drops the user's override of the permission.
  void SetUserPermission(uint32_t userId, const std::wstring& permission, int32_t state);
  // The overrides of a 6602: per user, in list order; 2 drops, other non-zero grants.
  void MergeUserPermissions(const std::map<uint32_t, PermissionList>& permissions);

  bool IsInitCompleted() override { return m_initCompleted != 0; }
  // The name the meeting room uses: the room's role permissions have arrived.
  bool IsReady() { return IsInitCompleted(); }
  // Forgets every per-user override (the room was left).
  void ClearUserPermissions() { m_userOverrides.clear(); }
  const std::vector<std::wstring>* GetManagerRoles() override;
  const std::vector<std::wstring>* GetOtherRoles() override;
  const wchar_t* GetPermissionName(uint32_t index) override;
  bool CheckRolePermissions(uint8_t* results, std::vector<uint32_t> indexes, const wchar_t* role) override;
  bool RoleHasPermission(uint32_t index, const wchar_t* role) override;
  bool CheckUserPermissionsByInfo(uint8_t* results, std::vector<uint32_t> indexes,
                                  const RoomUserInfo* user) override;
  bool CheckUserPermissions(uint8_t* results, std::vector<uint32_t> indexes, uint32_t userId) override;
  bool CheckUserPermissionByInfo(uint32_t index, const RoomUserInfo* user) override;
  bool CheckUserPermission(uint32_t index, uint32_t userId) override;

 private:
  // The role code given, or the local user's; false without a user manager.
  bool ResolveRole(const wchar_t* role, std::wstring* out);
  const RoleInfo* FindRole(const std::wstring& code) const;
  bool RoleHolds(const wchar_t* code, const std::wstring& permission) const;
  // 0 deny, 1 grant, 2 no override.
  uint8_t Override(uint32_t userId, uint32_t index) const;
  // A copy of the user (0: the local user); false when unknown.
  bool CopyUser(uint32_t userId, RoomUserInfo* out);
  bool CheckUser(uint32_t index, const RoomUserInfo& user);

  IMeetingDataContainer* m_container = nullptr;
  std::vector<std::wstring> m_managerRoles;
  std::vector<std::wstring> m_otherRoles;
  uint8_t m_initCompleted = 0;
  std::shared_ptr<RoleList> m_roles;
  std::shared_ptr<RolePermissionTable> m_catalogue;
  std::map<uint32_t, std::map<std::wstring, uint8_t>> m_userOverrides;
};

}  // namespace meetingcore
