/*
 * Decides whether a user or a role holds a permission that callers name by index. A process-wide
 * table under its own lock maps indexes to names; each engine adds the meeting's role list and the
 * per-user overrides. Init must bind the container first, and UpdateInitCompleted then brings in
 * the real roles. A user check asks the override, then the user's own role, then the extra roles
 * that the user's state flags bring, and denies what none of them grants.
 */
#include "windows/client/meetingcore/RolePermissionEngine.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "clientcommon/meetingcore/RolePermissionNames.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace meetingcore {

// The extra one is the empty name that FillFixedNames puts at index 0 ahead of the fixed names.
static_assert(RolePermissionEngine::kFixedNameCount == kFixedRolePermissionCount + 1);

namespace {

constexpr uint8_t kDeny = 0;
constexpr uint8_t kGrant = 1;
// Means that no override exists, so the roles decide. It stays inside the engine on success:
// CheckUserPermissionsByInfo turns what is left of it into a denial before it returns true.
constexpr uint8_t kUndecided = 2;

const wchar_t* const kManagerRoles[] = {L"old_presenter", L"presenter", L"admin", L"super", L"chairman"};

// The process-wide name table. A deque, so that a name handed out stays where it is
// while later names are appended; the engines of several meetings share it.
struct NameTable {
  std::mutex lock;
  std::deque<std::wstring> names;                      // guarded by lock
  std::unordered_map<std::wstring, uint32_t> indexes;  // first index of each name; guarded by lock
  bool fullLogged = false;                             // guarded by lock
};

NameTable& Names() {
  static NameTable table;
  return table;
}

// The caller holds the lock. Index 0 becomes the empty name, so the first fixed name has index 1.
// emplace ignores a key it already has, so a name listed twice keeps its lower index.
void FillFixedNames(NameTable& table) {
  table.names.clear();
  table.indexes.clear();
  table.fullLogged = false;
  table.names.emplace_back();
  for (const char* name : kFixedRolePermissionNames)
    table.names.emplace_back(name, name + std::char_traits<char>::length(name));
  for (uint32_t index = 0; index < table.names.size(); ++index) table.indexes.emplace(table.names[index], index);
}

// Lets each entry point work without an earlier InitRolePermissionStringTable call. Appended names
// only make the table longer, so once filled it is not filled again here. The caller holds the
// lock.
void EnsureFixedNames(NameTable& table) {
  if (table.names.size() < RolePermissionEngine::kFixedNameCount) FillFixedNames(table);
}

// The name at the index; null past the table or for the empty name.
const std::wstring* NameAt(uint32_t index) {
  NameTable& table = Names();
  std::lock_guard<std::mutex> hold(table.lock);
  EnsureFixedNames(table);
  // The empty name counts as no name, which is how index 0 comes to grant nothing through a role
  // or an override.
  if (index >= table.names.size() || table.names[index].empty()) return nullptr;
  return &table.names[index];
}

// Folds A to Z only, so the result does not depend on the process locale; other characters must
// match exactly.
wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

bool EqualsIgnoringCase(const std::wstring& code, const wchar_t* name) {
  const std::wstring other(name);
  return code.size() == other.size() &&
         std::equal(code.begin(), code.end(), other.begin(),
                    [](wchar_t a, wchar_t b) { return FoldAscii(a) == FoldAscii(b); });
}

bool IsManagerRole(const std::wstring& code) {
  return std::any_of(std::begin(kManagerRoles), std::end(kManagerRoles),
                     [&](const wchar_t* name) { return EqualsIgnoringCase(code, name); });
}

bool Holds(const std::vector<std::wstring>& list, const std::wstring& code) {
  return std::find(list.begin(), list.end(), code) != list.end();
}

}  // namespace

RolePermissionEngine::~RolePermissionEngine() {
  m_userOverrides.clear();
  m_roles.reset();
  m_catalogue.reset();
}

void RolePermissionEngine::InitRolePermissionStringTable() {
  NameTable& table = Names();
  std::lock_guard<std::mutex> hold(table.lock);
  FillFixedNames(table);
}

uint32_t RolePermissionEngine::GetRolePermissionIndex(const std::wstring& name) {
  NameTable& table = Names();
  std::lock_guard<std::mutex> hold(table.lock);
  EnsureFixedNames(table);
  // Looked up by hash: every name of a reply passes here, and the server may send many.
  const auto known = table.indexes.find(name);
  if (known != table.indexes.end()) return known->second;
  // The table lives as long as the process and every meeting's server adds to it: a
  // server sending ever new names must not grow it without end. Past the limit a new
  // name gets the empty name's index, which grants nothing.
  if (table.names.size() >= kMaxNameCount) {
    if (!table.fullLogged) {
      table.fullLogged = true;
      KQ_LOG("RolePermissionEngine::GetRolePermissionIndex name table full (%u), new names refused.\n",
             unsigned(table.names.size()));
    }
    return 0;
  }
  // The size before the push is the new name's position: with 10 names held, at 0 to 9, the next
  // one gets 10. Both containers change under the one lock, so an index found in the map has its
  // name in the deque.
  const uint32_t index = uint32_t(table.names.size());
  table.names.push_back(name);
  table.indexes.emplace(name, index);
  return index;
}

uint32_t RolePermissionEngine::GetPermissionTableSize() {
  NameTable& table = Names();
  std::lock_guard<std::mutex> hold(table.lock);
  EnsureFixedNames(table);
  return uint32_t(table.names.size());
}

bool RolePermissionEngine::Init(IMeetingDataContainer* container) {
  if (!container) return false;
  GetPermissionTableSize();  // fills the fixed names once
  m_container = container;
  // Empty lists rather than null ones, so queries made before UpdateInitCompleted pass the null
  // checks and find no role.
  m_roles = std::make_shared<RoleList>();
  m_catalogue = std::make_shared<RolePermissionTable>();
  return true;
}

void RolePermissionEngine::UpdateInitCompleted(std::shared_ptr<RoleList> roles,
                                               std::shared_ptr<RolePermissionTable> catalogue) {
  // The lists are shared, not copied: UpdateRolePermission later edits this same role list, and
  // whoever else holds it sees the change.
  m_roles = std::move(roles);
  m_catalogue = std::move(catalogue);
  m_initCompleted = 1;
}

// A null role stands for the role of user id 0, read from the user manager. An empty but non-null
// role is taken as given and does not fall back to that user.
bool RolePermissionEngine::ResolveRole(const wchar_t* role, std::wstring* out) {
  if (role) {
    *out = role;
    return true;
  }
  MeetingUserManager* users = m_container ? m_container->GetUserManager() : nullptr;
  if (!users) return false;
  // The user record belongs to the manager, so its role is copied out while the manager's lock is
  // held.
  WBASELIB::WAutoLock hold(users->GetLock());
  *out = users->FindUser(0)->strRole;
  return true;
}

// Codes are compared exactly, case included, unlike in IsManagerRole. The pointer leads into the
// role list and must not be kept past UpdateInitCompleted, which may drop that list.
const RoleInfo* RolePermissionEngine::FindRole(const std::wstring& code) const {
  if (!m_roles) return nullptr;
  for (const RoleInfo& info : *m_roles)
    if (info.strRoleCode == code) return &info;
  return nullptr;
}

bool RolePermissionEngine::RoleHolds(const wchar_t* code, const std::wstring& permission) const {
  const RoleInfo* info = FindRole(code);
  return info && info->setPermission.count(permission) != 0;
}

void RolePermissionEngine::UpdateRolePermission(const wchar_t* role, const std::wstring& permission, bool add) {
  std::wstring code;
  if (!m_roles || !ResolveRole(role, &code)) return;
  // Only the first role with the code is changed, the same one FindRole would return. An unknown
  // code changes nothing.
  for (RoleInfo& info : *m_roles) {
    if (info.strRoleCode != code) continue;
    if (add)
      info.setPermission.insert(permission);
    else
      info.setPermission.erase(permission);
    return;
  }
}

// 0 denies, 1 grants and 2 removes the override so that the roles decide again; other states leave
// the permission as it was.
void RolePermissionEngine::SetUserPermission(uint32_t userId, const std::wstring& permission, int32_t state) {
  std::map<std::wstring, uint8_t>& overrides = m_userOverrides[userId];
  if (state == 0)
    overrides[permission] = kDeny;
  else if (state == 1)
    overrides[permission] = kGrant;
  else if (state == 2)
    overrides.erase(permission);
}

// Changes only the permissions the message names; other overrides of the same user stay. A state
// that is neither remove nor deny counts as a grant.
void RolePermissionEngine::MergeUserPermissions(const std::map<uint32_t, PermissionList>& permissions) {
  for (const auto& [userId, list] : permissions) {
    std::map<std::wstring, uint8_t>& overrides = m_userOverrides[userId];
    for (const auto& [name, state] : list) {
      if (state == kPermissionRemove)
        overrides.erase(name);
      else
        overrides[name] = state != kPermissionDeny ? kGrant : kDeny;
    }
  }
}

const std::vector<std::wstring>* RolePermissionEngine::GetManagerRoles() {
  if (m_managerRoles.empty() && m_roles) {
    for (const RoleInfo& role : *m_roles)
      if (IsManagerRole(role.strRoleCode)) m_managerRoles.push_back(role.strRoleCode);
  }
  return &m_managerRoles;
}

const std::vector<std::wstring>* RolePermissionEngine::GetOtherRoles() {
  if (m_otherRoles.empty() && m_roles) {
    for (const RoleInfo& role : *m_roles) {
      if (!IsManagerRole(role.strRoleCode) && role.strRoleCode != L"data_sharer")
        m_otherRoles.push_back(role.strRoleCode);
      else if (!Holds(m_managerRoles, role.strRoleCode))
        m_managerRoles.push_back(role.strRoleCode);
    }
  }
  return &m_otherRoles;
}

const wchar_t* RolePermissionEngine::GetPermissionName(uint32_t index) {
  if (!m_container || !m_roles) return nullptr;
  const std::wstring* name = NameAt(index);
  return name ? name->c_str() : nullptr;
}

// The results run parallel to the indexes, so the buffer needs a byte for each index. It is
// written only when the role is found; an index without a name yields a denial there, not a
// failure.
bool RolePermissionEngine::CheckRolePermissions(uint8_t* results, std::vector<uint32_t> indexes,
                                                const wchar_t* role) {
  if (!m_container || !m_roles || !results || indexes.empty()) return false;
  std::wstring code;
  if (!ResolveRole(role, &code)) return false;
  const RoleInfo* info = FindRole(code);
  if (!info) return false;
  for (size_t i = 0; i < indexes.size(); ++i) {
    const std::wstring* name = NameAt(indexes[i]);
    results[i] = name && info->setPermission.count(*name) ? kGrant : kDeny;
  }
  return true;
}

bool RolePermissionEngine::RoleHasPermission(uint32_t index, const wchar_t* role) {
  if (!m_container || !m_roles) return false;
  const std::wstring* name = NameAt(index);
  std::wstring code;
  if (!name || !ResolveRole(role, &code)) return false;
  return RoleHolds(code.c_str(), *name);
}

// Undecided covers a user without overrides, an index without a name and a permission the user has
// no entry for. All three send the caller on to the roles.
uint8_t RolePermissionEngine::Override(uint32_t userId, uint32_t index) const {
  const auto user = m_userOverrides.find(userId);
  if (user == m_userOverrides.end()) return kUndecided;
  const std::wstring* name = NameAt(index);
  if (!name) return kUndecided;
  const auto found = user->second.find(*name);
  return found == user->second.end() ? kUndecided : found->second;
}

bool RolePermissionEngine::CopyUser(uint32_t userId, RoomUserInfo* out) {
  MeetingUserManager* users = m_container ? m_container->GetUserManager() : nullptr;
  return users && users->CopyUser(userId, out);
}

// An override is final in both directions: a user denied a permission stays denied even with the
// super-manager flag set. Without one, a single granting role is enough, so the order of the role
// tests does not affect the answer.
bool RolePermissionEngine::CheckUser(uint32_t index, const RoomUserInfo& user) {
  const uint8_t decided = Override(user.dwUserID, index);
  if (decided != kUndecided) return decided == kGrant;
  const std::wstring* name = NameAt(index);
  if (!name) return false;
  if (RoleHolds(user.strRole.c_str(), *name)) return true;
  // Only the value 2 counts here; a data state of 1 brings no presenter rights.
  if (user.bDataState == 2 && (RoleHolds(L"presenter", *name) || RoleHolds(L"old_presenter", *name))) return true;
  if (user.bDataSharerState == 2 && RoleHolds(L"data_sharer", *name)) return true;
  if (user.bManagerState == 2 && RoleHolds(L"admin", *name)) return true;
  // Any non-zero super-manager flag counts, as in the multiple check.
  return user.bSuperManager != 0 && RoleHolds(L"super", *name);
}

bool RolePermissionEngine::CheckUserPermission(uint32_t index, uint32_t userId) {
  if (!m_container || !m_container->GetUserManager() || !m_roles || index >= GetPermissionTableSize()) return false;
  RoomUserInfo user;
  return CopyUser(userId, &user) && CheckUser(index, user);
}

bool RolePermissionEngine::CheckUserPermissionByInfo(uint32_t index, const RoomUserInfo* user) {
  if (!m_container || !m_container->GetUserManager() || !m_roles || index >= GetPermissionTableSize()) return false;
  // A given record is judged as passed, without asking the user manager for a newer one; null
  // means user id 0.
  if (user) return CheckUser(index, *user);
  RoomUserInfo local;
  return CopyUser(0, &local) && CheckUser(index, local);
}

bool RolePermissionEngine::CheckUserPermissions(uint8_t* results, std::vector<uint32_t> indexes, uint32_t userId) {
  RoomUserInfo user;
  if (!CopyUser(userId, &user)) return false;
  return CheckUserPermissionsByInfo(results, std::move(indexes), &user);
}

bool RolePermissionEngine::CheckUserPermissionsByInfo(uint8_t* results, std::vector<uint32_t> indexes,
                                                      const RoomUserInfo* user) {
  if (!m_container || !m_container->GetUserManager() || !m_roles || !results) return false;
  RoomUserInfo local;
  if (!user) {
    if (!CopyUser(0, &local)) return false;
    user = &local;
  }
  const size_t count = indexes.size();
  std::fill(results, results + count, kUndecided);
  // Overrides go in first because the role passes below fill only undecided slots, which keeps a
  // denial from being overturned.
  for (size_t i = 0; i < count; ++i) results[i] = Override(user->dwUserID, indexes[i]);
  const RoleInfo* own = FindRole(user->strRole);
  // By now the results hold overrides and undecided marks, so they are meaningful to the caller
  // only when the method returns true.
  if (!own) return false;
  // Each role grants what is still undecided; what no role grants is denied at the end.
  const auto grant = [&](const RoleInfo* role) {
    if (!role) return;
    for (size_t i = 0; i < count; ++i) {
      if (results[i] != kUndecided) continue;
      const std::wstring* name = NameAt(indexes[i]);
      if (name && role->setPermission.count(*name)) results[i] = kGrant;
    }
  };
  grant(own);
  if (user->bDataState == 2) grant(FindRole(L"presenter"));
  if (user->bManagerState == 2) grant(FindRole(L"admin"));
  if (user->bSuperManager != 0) grant(FindRole(L"super"));
  // For three permissions where an override denies the first and the own role grants the second,
  // the results read 0, 1, 2 before this loop and 0, 1, 0 after it.
  for (size_t i = 0; i < count; ++i)
    if (results[i] == kUndecided) results[i] = kDeny;
  return true;
}

}  // namespace meetingcore
