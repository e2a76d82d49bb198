// The parties called into the room.
#include "clientcommon/meetingcore/CCallUserManager.h"

namespace {

// The states in which a call counts as active for the number check and for nickname updates; 803,
// for example, does not.
bool IsActiveCall(uint32_t state) { return state == 801 || state == 802 || state == 804; }

// Takes the oldest id. On an empty queue *id is left untouched, so callers must look at the result
// first.
bool PopFront(std::list<uint32_t>* queue, uint32_t* id) {
  if (queue->empty()) return false;
  *id = queue->front();
  queue->pop_front();
  return true;
}

}  // namespace

// The pending list is not part of this; ClearPending empties it.
void CCallUserManager::ClearAll() {
  ClearCallUsers();
  m_lstIDQueue1.clear();
  m_lstIDQueue2.clear();
}

void CCallUserManager::ClearCallUsers() {
  m_mapCallUser.clear();
  m_mapNumIndex.clear();
  m_setIDA.clear();
  m_setIDB.clear();
  m_setIDC.clear();
}

void CCallUserManager::SetValueA(uint32_t value) { m_nValueA = value; }

// The record replaces one with the same id, but the number index gains an entry on each call. For
// a call already in the table use UpdateCallUser, which removes the old entry first.
bool CCallUserManager::AddCallUser(const CallUserInfo& user) {
  m_mapCallUser[user.dwCallUserID] = user;
  m_mapNumIndex.emplace(user.strCallNum, user.dwCallUserID);
  return true;
}

// Finds the index entry through the number in the record passed in, so that number must be the one
// the call was added under. The id also leaves sets B and C but stays in set A. An unknown id
// still gives true.
bool CCallUserManager::RemoveCallUser(const CallUserInfo& user) {
  m_mapCallUser.erase(user.dwCallUserID);
  m_setIDB.erase(user.dwCallUserID);
  m_setIDC.erase(user.dwCallUserID);
  auto [first, last] = m_mapNumIndex.equal_range(user.strCallNum);
  for (auto it = first; it != last; ++it) {
    if (it->second == user.dwCallUserID) {
      m_mapNumIndex.erase(it);
      // The erase has made the iterator invalid, so the loop must end here rather than step on.
      break;
    }
  }
  return true;
}

// Removing first keeps one index entry per call. As a result the id drops out of sets B and C and
// its entry moves behind others with the same number.
void CCallUserManager::UpdateCallUser(const CallUserInfo& user) {
  RemoveCallUser(user);
  AddCallUser(user);
}

bool CCallUserManager::HasCallUser() { return !m_mapCallUser.empty(); }

// One number can have several calls, so the search goes on until an active one turns up: with
// states 803 and 801 under a number, the second makes it active.
bool CCallUserManager::IsNumberActive(const std::string& number) {
  auto [first, last] = m_mapNumIndex.equal_range(number);
  for (auto it = first; it != last; ++it) {
    auto record = m_mapCallUser.find(it->second);
    if (record != m_mapCallUser.end() && IsActiveCall(record->second.nCallState)) return true;
  }
  return false;
}

bool CCallUserManager::SetCallState(uint32_t id, uint32_t state) {
  auto it = m_mapCallUser.find(id);
  if (it == m_mapCallUser.end()) return false;
  it->second.nCallState = state;
  return true;
}

// On success the whole stored record is copied back to the caller, so edits to other fields of
// *user are lost.
bool CCallUserManager::SetCallState(CallUserInfo* user, uint32_t state) {
  auto it = m_mapCallUser.find(user->dwCallUserID);
  if (it == m_mapCallUser.end()) return false;
  it->second.nCallState = state;
  *user = it->second;
  return true;
}

bool CCallUserManager::SetCallFlag(CallUserInfo* user, uint8_t flag) {
  auto it = m_mapCallUser.find(user->dwCallUserID);
  if (it == m_mapCallUser.end()) return false;
  it->second.bCallFlag = flag;
  *user = it->second;
  return true;
}

// An unknown or inactive call is passed over silently.
void CCallUserManager::UpdateNickName(uint32_t id, const std::string& name, uint8_t sex) {
  auto it = m_mapCallUser.find(id);
  if (it == m_mapCallUser.end() || !IsActiveCall(it->second.nCallState)) return;
  it->second.strNickName = name;
  it->second.bSex = sex;
}

// Overwrites an existing record but neither adds one nor touches the number index, so strCallNum
// has to stay the same. Unlike UpdateCallUser it leaves the set memberships alone.
bool CCallUserManager::ModifyCallUser(const CallUserInfo& user) {
  auto it = m_mapCallUser.find(user.dwCallUserID);
  if (it == m_mapCallUser.end()) return false;
  it->second = user;
  return true;
}

bool CCallUserManager::AddIDToSetA(uint32_t id) {
  m_setIDA.insert(id);
  return true;
}

// With set A empty this removes every user from the list, and the result is still true.
bool CCallUserManager::KeepInSetA(std::list<CallUserInfo>* users) {
  users->remove_if([this](const CallUserInfo& user) { return m_setIDA.count(user.dwCallUserID) == 0; });
  return true;
}

void CCallUserManager::SetValueB(uint32_t value) { m_nValueB = value; }

uint32_t CCallUserManager::GetValueB() { return m_nValueB; }

bool CCallUserManager::AddIDToSetB(uint32_t id) {
  m_setIDB.insert(id);
  return true;
}

// The opposite of KeepInSetA: an empty set B leaves the list as it is.
bool CCallUserManager::DropInSetB(std::list<CallUserInfo>* users) {
  users->remove_if([this](const CallUserInfo& user) { return m_setIDB.count(user.dwCallUserID) != 0; });
  return true;
}

bool CCallUserManager::AddIDToSetC(uint32_t id) {
  m_setIDC.insert(id);
  return true;
}

bool CCallUserManager::DropInSetC(std::list<CallUserInfo>* users) {
  users->remove_if([this](const CallUserInfo& user) { return m_setIDC.count(user.dwCallUserID) != 0; });
  return true;
}

// Hands out a copy. An empty table gives false and empties *out as well.
bool CCallUserManager::GetCallUserMap(std::map<uint32_t, CallUserInfo>* out) {
  *out = m_mapCallUser;
  return !m_mapCallUser.empty();
}

bool CCallUserManager::GetCallUser(uint32_t id, CallUserInfo* out) {
  if (id == 0) return false;
  auto it = m_mapCallUser.find(id);
  if (it == m_mapCallUser.end()) return false;
  *out = it->second;
  return true;
}

// There is no index for this id, so the table is scanned in order of call id and the lowest match
// wins. Id 0 is refused, so it cannot match records that carry 0 there.
bool CCallUserManager::GetCallUserByRoomUserID(uint32_t roomUserId, CallUserInfo* out) {
  if (roomUserId == 0) return false;
  for (const auto& [id, user] : m_mapCallUser) {
    if (user.dwRoomUserID == roomUserId) {
      *out = user;
      return true;
    }
  }
  return false;
}

// Among several calls to one number the entry added first wins, since a multimap keeps equal keys
// in insertion order.
bool CCallUserManager::GetCallUserByNumber(const std::string& number, CallUserInfo* out) {
  auto [first, last] = m_mapNumIndex.equal_range(number);
  for (auto it = first; it != last; ++it) {
    auto record = m_mapCallUser.find(it->second);
    if (record == m_mapCallUser.end()) continue;
    *out = record->second;
    return true;
  }
  return false;
}

// Appends without looking for duplicates; an id pushed twice is popped twice.
bool CCallUserManager::PushIDQueue1(const std::list<uint32_t>& ids) {
  m_lstIDQueue1.insert(m_lstIDQueue1.end(), ids.begin(), ids.end());
  return true;
}

bool CCallUserManager::PopIDQueue1(uint32_t* id) { return PopFront(&m_lstIDQueue1, id); }

bool CCallUserManager::PushIDQueue2(const std::list<uint32_t>& ids) {
  m_lstIDQueue2.insert(m_lstIDQueue2.end(), ids.begin(), ids.end());
  return true;
}

bool CCallUserManager::PopIDQueue2(uint32_t* id) { return PopFront(&m_lstIDQueue2, id); }

bool CCallUserManager::IsCallState(const CallUserInfo& user, uint32_t state) { return user.nCallState == state; }

// Unlike the set filters, the result tells whether anybody is left.
bool CCallUserManager::KeepInState(std::list<CallUserInfo>* users, uint32_t state) {
  users->remove_if([&](const CallUserInfo& user) { return !IsCallState(user, state); });
  return !users->empty();
}

// True also when nothing was added but earlier entries are still waiting.
bool CCallUserManager::AddPending(const std::list<CallUserInfo>& users) {
  m_lstPending.insert(m_lstPending.end(), users.begin(), users.end());
  return !m_lstPending.empty();
}

bool CCallUserManager::GetPending(std::list<CallUserInfo>* out) {
  *out = m_lstPending;
  return !m_lstPending.empty();
}

void CCallUserManager::ClearPending() { m_lstPending.clear(); }
