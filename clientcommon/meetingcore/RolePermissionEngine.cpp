/*
 * Decides whether a role or a user holds a permission. Callers pass permission indexes, which one
 * name table shared by all engines turns into names; each role then holds a set of those names.
 * For a user, a personal override is looked up first, then the user's role, then extra roles
 * granted by state fields of the user record. Init must run before the queries, and
 * UpdateInitCompleted supplies the roles they search.
 */
#include "clientcommon/meetingcore/RolePermissionEngine.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/IUserManager.h"
#include "clientcommon/meetingcore/RolePermissionNames.h"

namespace {

const char* const kManagerRoles[] = {"old_presenter", "presenter", "admin", "super", "chairman"};

// A deque, so that a name handed out by GetPermissionName stays where it is while
// later names are appended.
std::deque<std::string>& NameTable() {
  static std::deque<std::string> table;
  return table;
}

void FillFixedNames() {
  std::deque<std::string>& table = NameTable();
  table.clear();
  // Slot 0 holds the empty name, so the fixed names start at index 1 and index 0 names no
  // permission.
  table.emplace_back();
  for (const char* name : kFixedRolePermissionNames) table.emplace_back(name);
}

// The fixed names are filled once; what was appended after them stays.
void EnsureFixedNames() {
  if (NameTable().size() < RolePermissionEngine::kFixedNameCount) FillFixedNames();
}

// Null for an index past the end and for an empty name. The pointer stays valid while names are
// appended, but not after FillFixedNames clears the table.
const std::string* NameAt(uint32_t index) {
  EnsureFixedNames();
  const std::deque<std::string>& table = NameTable();
  if (index >= table.size() || table[index].empty()) return nullptr;
  return &table[index];
}

// Compares without regard to case, whereas FindRole, IsSuperRole and IsPresenterRole need an exact
// match: "Super" counts as a manager here but not as the super role.
bool IsManagerCode(const std::string& code, bool withDataSharer) {
  for (const char* name : kManagerRoles)
    if (strcasecmp(code.c_str(), name) == 0) return true;
  return withDataSharer && strcasecmp(code.c_str(), "data_sharer") == 0;
}

bool Holds(const std::vector<std::string>& list, const std::string& code) {
  return std::find(list.begin(), list.end(), code) != list.end();
}

}  // namespace

// Drops appended names too, so their indexes and any name pointers handed out earlier stop being
// valid. Call it before indexes are learnt.
void RolePermissionEngine::InitRolePermissionStringTable() { FillFixedNames(); }

// An unknown name is appended and gets the old table size as its index: with 50 entries, it
// becomes 50. A null name is treated as empty and finds slot 0.
uint32_t RolePermissionEngine::GetRolePermissionIndex(const char* name) {
  EnsureFixedNames();
  const std::string key = name ? name : "";
  std::deque<std::string>& table = NameTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == key) return uint32_t(i);
  table.push_back(key);
  return uint32_t(table.size() - 1);
}

bool RolePermissionEngine::IsSuperRole(const char* role) { return role && std::strcmp(role, "super") == 0; }

bool RolePermissionEngine::IsManagerRole(const char* role) { return role && IsManagerCode(role, false); }

bool RolePermissionEngine::IsPresenterRole(const char* role) {
  return role && (std::strcmp(role, "old_presenter") == 0 || std::strcmp(role, "presenter") == 0);
}

uint32_t RolePermissionEngine::GetPermissionTableSize() {
  EnsureFixedNames();
  return uint32_t(NameTable().size());
}

bool RolePermissionEngine::Init(IConfDataContainer* container) {
  if (!container) return false;
  // Never truncates: an index learnt in another room's engine must keep naming the
  // same permission.
  EnsureFixedNames();
  m_container = container;
  // Until UpdateInitCompleted brings the real roles, this empty list makes role lookups fail
  // without a null check tripping.
  m_spRoleList = std::make_shared<RoleList>();
  m_spPermissionMap = std::make_shared<RolePermissionMap>();
  return true;
}

// The role list is shared, not copied, so later permission updates also show to anyone else who
// holds it.
void RolePermissionEngine::UpdateInitCompleted(std::shared_ptr<RoleList> roles,
                                               std::shared_ptr<RolePermissionMap> permissions) {
  m_spRoleList = std::move(roles);
  m_spPermissionMap = std::move(permissions);
  m_bInitCompleted = true;
}

// The first role with the code wins. The result points into the current list and must not be kept
// across a call that replaces the list.
RoleInfo* RolePermissionEngine::FindRole(const char* role) {
  if (!m_spRoleList || !role) return nullptr;
  for (RoleInfo& info : *m_spRoleList)
    if (info.code == role) return &info;
  return nullptr;
}

// A null role stands for the local user's role; an empty string is taken as a role code of its
// own. Fails when the local user cannot be read.
bool RolePermissionEngine::ResolveRole(const char* role, std::string* out) {
  if (role) {
    *out = role;
    return true;
  }
  IUserManager* users = m_container ? m_container->GetUserManager() : nullptr;
  RoomUserInfo local;
  if (!users || !users->GetLocalUser(&local)) return false;
  *out = local.strRole;
  return true;
}

bool RolePermissionEngine::RoleHolds(const char* role, const std::string& name) {
  const RoleInfo* info = FindRole(role);
  return info && info->permissions.count(name) != 0;
}

// True means the role and permission were found, not that the set changed: adding a permission
// already held also returns true.
bool RolePermissionEngine::UpdateRolePermission(std::pair<uint32_t, bool> permission, const char* role) {
  if (!m_container || !m_spRoleList) return false;
  const std::string* name = NameAt(permission.first);
  std::string code;
  if (!name || !ResolveRole(role, &code)) return false;
  RoleInfo* info = FindRole(code.c_str());
  if (!info) return false;
  if (permission.second)
    info->permissions.insert(*name);
  else
    info->permissions.erase(*name);
  return true;
}

// Unknown roles and indexes are skipped and the rest still applied, so true does not mean that
// each pair took effect. A null role cannot stand for the local user here.
bool RolePermissionEngine::UpdateMultiRolePermission(const std::vector<std::pair<uint32_t, bool>>& permissions,
                                                     const std::vector<std::string>& roles) {
  if (!m_container || !m_spRoleList || permissions.empty() || roles.empty()) return false;
  for (const std::string& role : roles) {
    RoleInfo* info = FindRole(role.c_str());
    if (!info) continue;
    for (const auto& [index, add] : permissions) {
      const std::string* name = NameAt(index);
      if (!name) continue;
      if (add)
        info->permissions.insert(*name);
      else
        info->permissions.erase(*name);
    }
  }
  return true;
}

// Works on the name directly, without the index table, so a name not listed there is accepted. A
// null role does nothing; it does not fall back to the local user.
void RolePermissionEngine::UpdateRolePermissionByName(const char* role, const char* permission, bool add) {
  RoleInfo* info = FindRole(role);
  if (!info || !permission) return;
  if (add)
    info->permissions.insert(permission);
  else
    info->permissions.erase(permission);
}

// Type 0 denies, 1 grants and 2 removes the override so that the roles decide again; other types
// leave the overrides unchanged. The id is used as given, so pass the local user's real id, not 0.
void RolePermissionEngine::SetUserPermission(uint32_t userId, const char* permission, int32_t type) {
  std::map<std::string, bool>& overrides = m_mapUserPermission[userId];
  const std::string name = permission ? permission : "";
  if (type == 0)
    overrides[name] = false;
  else if (type == 1)
    overrides[name] = true;
  else if (type == 2)
    overrides.erase(name);
}

const std::vector<std::string>& RolePermissionEngine::GetManagerRoles() {
  // Built on first use and then kept; an empty result is tried again on the next call.
  if (m_vecManagerRoles.empty() && m_spRoleList) {
    for (const RoleInfo& role : *m_spRoleList)
      if (IsManagerCode(role.code, false)) m_vecManagerRoles.push_back(role.code);
  }
  return m_vecManagerRoles;
}

const std::vector<std::string>& RolePermissionEngine::GetOtherRoles() {
  if (m_vecOtherRoles.empty() && m_spRoleList) {
    for (const RoleInfo& role : *m_spRoleList) {
      if (!IsManagerCode(role.code, true))
        m_vecOtherRoles.push_back(role.code);
      else if (!Holds(m_vecManagerRoles, role.code))
        m_vecManagerRoles.push_back(role.code);
    }
  }
  return m_vecOtherRoles;
}

const char* RolePermissionEngine::GetPermissionName(uint32_t index) {
  if (!m_container || !m_spRoleList) return nullptr;
  const std::string* name = NameAt(index);
  return name ? name->c_str() : nullptr;
}

bool RolePermissionEngine::RoleHasPermission(uint32_t index, const char* role) {
  if (!m_container || !m_spRoleList) return false;
  const std::string* name = NameAt(index);
  std::string code;
  if (!name || !ResolveRole(role, &code)) return false;
  return RoleHolds(code.c_str(), *name);
}

// results needs one byte per index and stays untouched when the call fails. An unknown index gives
// 0: a valid held permission followed by index 0 yields 1, 0.
bool RolePermissionEngine::CheckRolePermissions(uint8_t* results, const std::vector<uint32_t>& indexes,
                                                const char* role) {
  if (!m_container || !m_spRoleList || !results || indexes.empty()) return false;
  std::string code;
  if (!ResolveRole(role, &code)) return false;
  const RoleInfo* info = FindRole(code.c_str());
  if (!info) return false;
  for (size_t i = 0; i < indexes.size(); ++i) {
    const std::string* name = NameAt(indexes[i]);
    results[i] = name && info->permissions.count(*name) ? 1 : 0;
  }
  return true;
}

// The first match decides. For a user whose bDataState is 2 and whose own role lacks the
// permission, a "presenter" role holding it gives true; an override of type 0 for that permission
// gives false before any role is looked at.
bool RolePermissionEngine::CheckUser(uint32_t index, uint32_t userId, const RoomUserInfo* user) {
  const std::string* name = NameAt(index);
  if (name) {
    const auto entry = m_mapUserPermission.find(userId);
    if (entry != m_mapUserPermission.end()) {
      const auto found = entry->second.find(*name);
      if (found != entry->second.end()) return found->second;
    }
  }
  // Without a user record only an override can grant, as there is no role or state to look at.
  if (!user) return false;
  if (RoleHasPermission(index, user->strRole.c_str())) return true;
  if (!name) return false;
  // These fields lend the user the permissions of further roles. Each role must be in the role
  // list, or its test fails.
  if (user->bDataState == 2 && (RoleHolds("presenter", *name) || RoleHolds("old_presenter", *name))) return true;
  if (user->bDataSharer == 2 && RoleHolds("data_sharer", *name)) return true;
  if ((user->bUserRight == 3 || user->bManager == 2) && RoleHolds("admin", *name)) return true;
  return user->bSuperManager == 2 && RoleHolds("super", *name);
}

bool RolePermissionEngine::CheckUserPermission(uint32_t index, uint32_t userId) {
  if (!m_container || !m_spRoleList || index >= GetPermissionTableSize()) return false;
  IUserManager* users = m_container->GetUserManager();
  RoomUserInfo record;
  bool found = false;
  if (users) {
    if (userId == 0) {
      found = users->GetLocalUser(&record);
      // If the local record is missing, the id alone is still fetched, so an override stored for
      // the local user can apply.
      userId = found ? record.dwUserID : users->GetLocalUserID();
    } else {
      found = users->GetUser(userId, &record);
    }
  }
  return CheckUser(index, userId, found ? &record : nullptr);
}

// Judges the record passed in, not the user manager's current one, and uses its dwUserID to find
// overrides. A null record means the local user.
bool RolePermissionEngine::CheckUserPermissionByInfo(uint32_t index, const RoomUserInfo* user) {
  if (!m_container || !m_spRoleList || index >= GetPermissionTableSize()) return false;
  RoomUserInfo local;
  if (!user) {
    IUserManager* users = m_container->GetUserManager();
    if (!users || !users->GetLocalUser(&local)) return false;
    user = &local;
  }
  return CheckUser(index, user->dwUserID, user);
}

bool RolePermissionEngine::CheckUserPermissions(uint8_t* results, const std::vector<uint32_t>& indexes,
                                                uint32_t userId) {
  if (!m_container) return false;
  IUserManager* users = m_container->GetUserManager();
  RoomUserInfo record;
  // Needs a user record, unlike CheckUserPermission, which can still answer from overrides. The id
  // goes to GetUser unchanged, and results stays untouched on failure.
  if (!users || !users->GetUser(userId, &record)) return false;
  return CheckUserPermissionsByInfo(results, indexes, &record);
}

bool RolePermissionEngine::CheckUserPermissionsByInfo(uint8_t* results, const std::vector<uint32_t>& indexes,
                                                      const RoomUserInfo* user) {
  if (!m_container || !user) return false;
  if (!indexes.empty() && !results) return false;
  for (size_t i = 0; i < indexes.size(); ++i) {
    // Without a role list each result is 0, yet the call returns true. An empty index list also
    // succeeds and writes nothing, even with null results.
    const bool granted = m_spRoleList && indexes[i] < GetPermissionTableSize() && CheckUser(indexes[i], user->dwUserID, user);
    results[i] = granted ? 1 : 0;
  }
  return true;
}
