/*
 * Keeps the meeting's user records in three maps by id, with the local user in a record of its
 * own, and serves lookups, copies and state changes under one lock. Lookups try the local user
 * first, then the participants and, where the operation covers them, the terminal users. Public
 * operations call each other while holding the lock, so it has to stay recursive. Heap copies
 * handed out go back through FreeUser.
 */
#include "windows/client/meetingcore/MeetingUserManager.h"

#include "windows/client/meetingcore/VideoChannelUtil.h"

namespace meetingcore {

namespace {

using WBASELIB::WAutoLock;

// The last decimal digit decides: 6, 16 and 26 match, 10 does not. A negative type never matches,
// as its remainder is zero or negative.
bool IsTerminalType(int32_t terminalType) { return terminalType % 10 == 6; }

RoomUserInfo* FindInMap(RoomUserMap& map, uint32_t userId) {
  const auto found = map.find(userId);
  return found == map.end() ? nullptr : &found->second;
}

// On false *out is left as it was, so a caller must not free it then.
bool CopyUserOut(const RoomUserInfo* user, RoomUserInfo** out) {
  if (!user || !out) return false;
  *out = new RoomUserInfo(*user);
  return true;
}

}  // namespace

MeetingUserManager::~MeetingUserManager() {
  WAutoLock hold(&m_lock);
  m_users.clear();
  m_terminalUsers.clear();
  m_offlineUsers.clear();
  m_deptNodes.clear();
  m_depts.clear();
}

void MeetingUserManager::SetLocalUser(const RoomUserInfo& user) {
  WAutoLock hold(&m_lock);
  // GetLocalUser hands out this very record, so a caller may pass it back; the copy is then
  // skipped.
  if (&user != &m_localUser) m_localUser = user;
}

void MeetingUserManager::SetDeptNodeList(const std::list<DeptNodeInfo>& list) {
  WAutoLock hold(&m_lock);
  if (&list != &m_deptNodes) m_deptNodes = list;
}

void MeetingUserManager::SetDeptList(const std::list<DeptNodeInfo>& list) {
  WAutoLock hold(&m_lock);
  if (&list != &m_depts) m_depts = list;
}

void MeetingUserManager::UpdateDeptList(const std::list<DeptNodeInfo>& list) { SetDeptList(list); }

RoomUserInfo* MeetingUserManager::InsertUser(RoomUserMap* map, const RoomUserInfo& user) {
  // try_emplace leaves an existing record alone. Map nodes do not move, so the pointer holds until
  // that id is erased or the map cleared.
  return &map->try_emplace(user.dwUserID, user).first->second;
}

void MeetingUserManager::AddUser(const RoomUserInfo& user) {
  WAutoLock hold(&m_lock);
  // The local user lives outside m_users; letting it in would count it twice, since both counts
  // add one for it.
  if (user.dwUserID == m_localUser.dwUserID || IsTerminalType(user.nTerminalType)) return;
  InsertUser(&m_users, user);
}

void MeetingUserManager::AddOfflineUser(const RoomUserInfo& user) {
  WAutoLock hold(&m_lock);
  if (IsTerminalType(user.nTerminalType)) return;
  InsertUser(&m_offlineUsers, user);
}

void MeetingUserManager::RemoveUser(uint32_t userId) {
  WAutoLock hold(&m_lock);
  if (userId == m_localUser.dwUserID) return;
  // The terminal users are tried only when no participant had the id. An offline record under the
  // same id stays.
  if (m_users.erase(userId) == 0) m_terminalUsers.erase(userId);
}

bool MeetingUserManager::ModifyUser(uint32_t userId, const RoomUserInfo& user) {
  WAutoLock hold(&m_lock);
  RoomUserInfo* stored = nullptr;
  // Id 0 does not stand for the local user here, unlike in FindLocalOrUser.
  if (userId == m_localUser.dwUserID)
    stored = &m_localUser;
  else if (!(stored = FindInMap(m_users, userId)))
    stored = FindInMap(m_terminalUsers, userId);
  // The reference may be the stored record itself, changed in place through a pointer from the
  // table. The answer is true for an unknown id as well.
  if (stored && stored != &user) *stored = user;
  return true;
}

RoomUserInfo* MeetingUserManager::FindLocalOrUser(uint32_t userId) {
  if (userId == 0 || userId == m_localUser.dwUserID) return &m_localUser;
  return FindInMap(m_users, userId);
}

bool MeetingUserManager::SetUserAudioState(uint32_t userId, uint8_t state) {
  WAutoLock hold(&m_lock);
  // Only the exact local id or a participant is found; a terminal user's id gives false.
  RoomUserInfo* user = userId == m_localUser.dwUserID ? &m_localUser : FindInMap(m_users, userId);
  if (!user) return false;
  user->audioChannel.bState = state;
  return true;
}

bool MeetingUserManager::SetUserVideoState(uint32_t userId, uint8_t channelId, uint8_t state) {
  WAutoLock hold(&m_lock);
  RoomUserInfo* user = userId == m_localUser.dwUserID ? &m_localUser : FindInMap(m_users, userId);
  if (!user) return false;
  VideoChannelUtil(user, false).SetChannelState(channelId, state);
  // True means that the user was found; it says nothing about the channel.
  return true;
}

bool MeetingUserManager::SetUserVideoRecv(uint32_t userId, uint8_t channelId, uint8_t value) {
  WAutoLock hold(&m_lock);
  RoomUserInfo* user = userId == m_localUser.dwUserID ? &m_localUser : FindInMap(m_users, userId);
  if (!user) return false;
  VideoChannelUtil(user, false).SetChannelSecondFlag(channelId, value);
  return true;
}

uint32_t MeetingUserManager::GetLocalUserID() {
  WAutoLock hold(&m_lock);
  return m_localUser.dwUserID;
}

RoomUserInfo* MeetingUserManager::GetLocalUser() {
  WAutoLock hold(&m_lock);
  return &m_localUser;
}

RoomUserInfo* MeetingUserManager::FindUserPtr(uint32_t userId) {
  WAutoLock hold(&m_lock);
  return FindLocalOrUser(userId);
}

bool MeetingUserManager::GetUser(uint32_t userId, RoomUserInfo** out) {
  WAutoLock hold(&m_lock);
  // Lookup and copy share one hold of the lock, so the record cannot be erased between them.
  return CopyUserOut(FindLocalOrUser(userId), out);
}

RoomUserInfo* MeetingUserManager::FindOfflineUser(uint32_t userId) {
  WAutoLock hold(&m_lock);
  return FindInMap(m_offlineUsers, userId);
}

bool MeetingUserManager::GetOfflineUser(uint32_t userId, RoomUserInfo** out) {
  WAutoLock hold(&m_lock);
  return CopyUserOut(FindInMap(m_offlineUsers, userId), out);
}

RoomUserMap* MeetingUserManager::GetUserMap() {
  WAutoLock hold(&m_lock);
  return &m_users;
}

int MeetingUserManager::GetUserCount() {
  WAutoLock hold(&m_lock);
  return int(m_users.size()) + 1;
}

int MeetingUserManager::GetOnlineCount() {
  WAutoLock hold(&m_lock);
  // The local user counts whatever its own state is: participants with states 0, 1 and 0 give 3.
  int count = 1;
  for (const auto& [id, user] : m_users)
    if (user.bUserState == 0) ++count;
  return count;
}

bool MeetingUserManager::GetDataUser(RoomUserInfo** out) {
  WAutoLock hold(&m_lock);
  // The local user is not looked at, so false can also mean that it holds the right itself.
  for (const auto& [id, user] : m_users)
    if (user.bDataState == 2) return CopyUserOut(&user, out);
  return false;
}

bool MeetingUserManager::HasDataUser() {
  WAutoLock hold(&m_lock);
  for (const auto& [id, user] : m_users)
    if (user.bDataState == 2) return true;
  return false;
}

bool MeetingUserManager::IsTerminalUser(uint32_t userId, int32_t terminalType) {
  WAutoLock hold(&m_lock);
  // For id 0 the type must match exactly; a type of 0 is a wildcard only for other ids.
  if (userId == 0) return m_localUser.nTerminalType == terminalType;
  const RoomUserInfo* user = FindInMap(m_terminalUsers, userId);
  return user && (terminalType == 0 || user->nTerminalType == terminalType);
}

void MeetingUserManager::Clear() {
  WAutoLock hold(&m_lock);
  m_users.clear();
  m_offlineUsers.clear();
}

// Matches the new in CopyUserOut. A null pointer is fine; a pointer into the table must never come
// here.
void MeetingUserManager::FreeUser(RoomUserInfo* user) { delete user; }

RoomUserInfo* MeetingUserManager::FindUser(uint32_t userId) {
  WAutoLock hold(&m_lock);
  RoomUserInfo* user = FindLocalOrUser(userId);
  return user ? user : FindInMap(m_terminalUsers, userId);
}

RoomUserInfo* MeetingUserManager::FindTerminalUser(uint32_t userId) {
  WAutoLock hold(&m_lock);
  if (userId == 0 || userId == m_localUser.dwUserID) return &m_localUser;
  return FindInMap(m_terminalUsers, userId);
}

bool MeetingUserManager::CopyUser(uint32_t userId, RoomUserInfo* out) {
  WAutoLock hold(&m_lock);
  // FindUser takes m_lock a second time; the outer hold keeps the record in place until it is
  // copied.
  const RoomUserInfo* user = FindUser(userId);
  if (!user || !out) return false;
  if (out != user) *out = *user;
  return true;
}

bool MeetingUserManager::GetUserInfo(uint32_t userId, RoomUserInfo* out) {
  if (!out) return false;
  WAutoLock hold(&m_lock);
  if (userId == m_localUser.dwUserID) {
    if (out != &m_localUser) *out = m_localUser;
    return true;
  }
  for (RoomUserMap* map : {&m_users, &m_terminalUsers}) {
    const auto found = map->find(userId);
    if (found == map->end()) continue;
    *out = std::move(found->second);
    // The record was just moved from and is no longer usable, so it leaves the map under the same
    // lock. An id held in both maps loses only its participant record.
    map->erase(found);
    return true;
  }
  return false;
}

}  // namespace meetingcore
