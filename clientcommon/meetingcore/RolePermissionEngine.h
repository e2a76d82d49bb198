#pragma once
// What a participant or a role of the room may do. The room server sends the roles with
// the permissions each holds and the tree of all permissions; later it changes single
// permissions of a role or of one participant. Permissions travel as indexes into one
// process-wide name table: 0 is the empty name, 1 to 93 are fixed, and names the server
// sends later are appended and keep their index for the life of the process.
//
// The container creates one engine per room (a group room gets its own) and binds it
// to itself with Init; the engine reads the room's participant table through it.
//
// Threads: main thread only, the name table included (no lock).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "clientcommon/meetingcore/RolePermissionNames.h"

class IConfDataContainer;
struct RoomUserInfo;

class IRolePermissionEngine {
 public:
  virtual ~IRolePermissionEngine() = default;
  // Set once the server's roles were installed.
  virtual bool IsInitCompleted() = 0;
  // The roles named "old_presenter", "presenter", "admin", "super" or "chairman" in any
  // letter case, in the role list's order (computed once, then kept).
  virtual const std::vector<std::string>& GetManagerRoles() = 0;
  // Every role that is neither a manager role nor "data_sharer" (any letter case); the
  // walk also adds "data_sharer" and the manager roles to the manager list.
  virtual const std::vector<std::string>& GetOtherRoles() = 0;
  // The name at the index; null for 0, past the table, or without container or roles.
  virtual const char* GetPermissionName(uint32_t index) = 0;
  // Whether the role (null: the local participant's) holds the permission. Role codes
  // are matched exactly.
  virtual bool RoleHasPermission(uint32_t index, const char* role) = 0;
  // One byte per index, 1 when the role holds it; false (results untouched) for no
  // container or roles, null results, no indexes or an unknown role.
  virtual bool CheckRolePermissions(uint8_t* results, const std::vector<uint32_t>& indexes, const char* role) = 0;
  // The participant's answer: an override first, then its role, then the derived roles.
  // Participant 0 is the local participant.
  virtual bool CheckUserPermission(uint32_t index, uint32_t userId) = 0;
  // The same for a record (null: the local participant's).
  virtual bool CheckUserPermissionByInfo(uint32_t index, const RoomUserInfo* user) = 0;
  // One byte per index; false without container or when the participant is not in the
  // table (0 is not the local participant here).
  virtual bool CheckUserPermissions(uint8_t* results, const std::vector<uint32_t>& indexes, uint32_t userId) = 0;
  virtual bool CheckUserPermissionsByInfo(uint8_t* results, const std::vector<uint32_t>& indexes,
                                          const RoomUserInfo* user) = 0;
};

class RolePermissionEngine final : public IRolePermissionEngine {
 public:
  // Entries of the fixed part of the name table (index 0 and 1 to 93).
  static constexpr uint32_t kFixedNameCount = kFixedRolePermissionCount + 1;

  RolePermissionEngine() = default;
  ~RolePermissionEngine() override = default;
  RolePermissionEngine(const RolePermissionEngine&) = delete;
  RolePermissionEngine& operator=(const RolePermissionEngine&) = delete;

  // Clears the name table and refills its fixed 94 entries: names appended at run time
  // are dropped. Engines do not call it.
  static void InitRolePermissionStringTable();
  // The index of the name; a name the table lacks is appended (the empty name is 0).
  static uint32_t GetRolePermissionIndex(const char* name);
  static bool IsSuperRole(const char* role);
  static bool IsPresenterRole(const char* role);
  // One of the roles GetManagerRoles lists, in any letter case.
  static bool IsManagerRole(const char* role);
  // Entries in the name table now.
  static uint32_t GetPermissionTableSize();

  // False for a null container. Makes sure the fixed names are there (appended names
  // stay), binds the container and starts with no roles and no permissions.
  bool Init(IConfDataContainer* container);
  // Shares the server's roles and permission tree; the role caches stay as they are.
  void UpdateInitCompleted(std::shared_ptr<RoleList> roles, std::shared_ptr<RolePermissionMap> permissions);
  // Grants or withdraws the permission in the role's set (null: the local participant's).
  bool UpdateRolePermission(std::pair<uint32_t, bool> permission, const char* role);
  bool UpdateMultiRolePermission(const std::vector<std::pair<uint32_t, bool>>& permissions,
                                 const std::vector<std::string>& roles);
  // The server's change of a role: the name is used as it came.
  void UpdateRolePermissionByName(const char* role, const char* permission, bool add);
  // The server's change of a participant: type 0 deny, 1 grant, 2 drop the override.
  void SetUserPermission(uint32_t userId, const char* permission, int32_t type);
  void ClearUserPermission() { m_mapUserPermission.clear(); }

  bool IsInitCompleted() override { return m_bInitCompleted; }
  const std::vector<std::string>& GetManagerRoles() override;
  const std::vector<std::string>& GetOtherRoles() override;
  const char* GetPermissionName(uint32_t index) override;
  bool RoleHasPermission(uint32_t index, const char* role) override;
  bool CheckRolePermissions(uint8_t* results, const std::vector<uint32_t>& indexes, const char* role) override;
  bool CheckUserPermission(uint32_t index, uint32_t userId) override;
  bool CheckUserPermissionByInfo(uint32_t index, const RoomUserInfo* user) override;
  bool CheckUserPermissions(uint8_t* results, const std::vector<uint32_t>& indexes, uint32_t userId) override;
  bool CheckUserPermissionsByInfo(uint8_t* results, const std::vector<uint32_t>& indexes,
                                  const RoomUserInfo* user) override;

  // The installed role list and permission tree (null before Init).
  std::shared_ptr<RoleList> GetRoleList() const { return m_spRoleList; }
  std::shared_ptr<RolePermissionMap> GetPermissionMap() const { return m_spPermissionMap; }

 private:
  RoleInfo* FindRole(const char* role);
  // The role code of a null role: the local participant's; false when there is none.
  bool ResolveRole(const char* role, std::string* out);
  // Whether the named role exists and holds the name.
  bool RoleHolds(const char* role, const std::string& name);
  // The answer for a participant record (null: no record); the caller checked the index.
  bool CheckUser(uint32_t index, uint32_t userId, const RoomUserInfo* user);

  IConfDataContainer* m_container = nullptr;
  std::vector<std::string> m_vecManagerRoles;
  std::vector<std::string> m_vecOtherRoles;
  bool m_bInitCompleted = false;
  std::shared_ptr<RoleList> m_spRoleList;
  std::shared_ptr<RolePermissionMap> m_spPermissionMap;
  std::map<uint32_t, std::map<std::string, bool>> m_mapUserPermission;
};
