// The participant table of one room.
#include "clientcommon/meetingcore/CUserManager.h"

#include <algorithm>
#include <cstring>

#include "clientcommon/meetingcore/CoreLog.h"

namespace {

// "A/B/C" is shown as "A/B C": the last slash becomes a blank unless it ends the name.
void ApplyNickNameRule(RoomUserInfo* user) {
  // Edits the caller's record in place. "A/B" becomes "A B", while "A/B/" stays as it is because
  // its last slash ends the name.
  std::string& name = user->strNickName;
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos || slash + 1 == name.size()) return;
  name[slash] = ' ';
}

// Each node's level is its parent's plus one when the parent stands earlier in the list.
void ComputeLevels(std::vector<DeptNodeInfo>* nodes) {
  // A node listed ahead of its parent, or without one, stays at level 1. A root, its child and its
  // grandchild in that order get 1, 2 and 3.
  for (size_t i = 0; i < nodes->size(); ++i) {
    DeptNodeInfo& node = (*nodes)[i];
    node.nLevel = 1;
    for (size_t j = 0; j < i; ++j) {
      if ((*nodes)[j].strNodeID == node.strParentID) {
        node.nLevel = (*nodes)[j].nLevel + 1;
        break;
      }
    }
  }
}

// Each flag bit lifts one exclusion: 1 admits a nonzero bUserState, 2 a nonzero bGroupState and 4
// the local participant. The tests add up, so the local participant with a nonzero bGroupState
// needs flags 6, and flags 0 leaves only remote participants with both states zero.
bool Selected(const RoomUserInfo& user, uint32_t localId, uint32_t flags) {
  if (user.bUserState != 0 && !(flags & 1)) return false;
  if (user.bGroupState != 0 && !(flags & 2)) return false;
  if (user.dwUserID == localId && !(flags & 4)) return false;
  return true;
}

}  // namespace

CUserManager::~CUserManager() { Clear(); }

// An id missing from the table counts as coming first: -1 when the first is unknown, 1 when only
// the second is.
int32_t CUserManager::CompareUserByID(uint32_t first, uint32_t second) {
  auto a = m_mapUser.find(first);
  if (a == m_mapUser.end()) return -1;
  auto b = m_mapUser.find(second);
  if (b == m_mapUser.end()) return 1;
  return CompareUser(a->second, b->second);
}

// A negative result puts first ahead. The keys are tried in order, and a later one counts only
// when all earlier ones tie: local participant, bUserState, seat, level, right, nickname.
int32_t CUserManager::CompareUser(const RoomUserInfo& first, const RoomUserInfo& second) {
  const bool firstLocal = first.dwUserID == m_dwLocalUserID;
  const bool secondLocal = second.dwUserID == m_dwLocalUserID;
  // Two records of the local participant tie, so the order stays a strict weak order.
  if (firstLocal && secondLocal) return 0;
  if (firstLocal) return -1;
  if (secondLocal) return 1;
  if (first.bUserState != second.bUserState) return first.bUserState < second.bUserState ? -1 : 1;
  if (first.nSeatList != second.nSeatList) {
    // Seat 0 goes behind every numbered seat, so seats 3, 0 and 1 come out as 1, 3, 0.
    if (first.nSeatList == 0) return 1;
    if (second.nSeatList == 0) return -1;
    return first.nSeatList < second.nSeatList ? -1 : 1;
  }
  // Level and right sort downwards, the larger value first, unlike the state and seat above.
  if (first.bUserLevel != second.bUserLevel) return first.bUserLevel > second.bUserLevel ? -1 : 1;
  if (first.bUserRight != second.bUserRight) return first.bUserRight > second.bUserRight ? -1 : 1;
  // Compares bytes, so case matters. Records that tie here too have no fixed order after
  // std::sort, which is not stable.
  return std::strcmp(first.strNickName.c_str(), second.strNickName.c_str());
}

void CUserManager::SortUserList(std::vector<RoomUserInfo>* users) {
  std::sort(users->begin(), users->end(),
            [this](const RoomUserInfo& a, const RoomUserInfo& b) { return CompareUser(a, b) < 0; });
}

void CUserManager::SetUserNodeList(const std::vector<DeptNodeInfo>& nodes) {
  m_lstUserNode = nodes;
  ComputeLevels(&m_lstUserNode);
}

// Parts collect in m_lstDeptPending while readers still get the previous list; the part marked
// last publishes the whole. Levels are computed only then, so a child finds a parent that came in
// an earlier part.
void CUserManager::AddDeptList(const std::vector<DeptNodeInfo>& depts, bool last) {
  m_lstDeptPending.insert(m_lstDeptPending.end(), depts.begin(), depts.end());
  if (!last) return;
  m_lstDept = std::move(m_lstDeptPending);
  // A moved-from vector has no guaranteed content; clearing it makes the next list start empty.
  m_lstDeptPending.clear();
  ComputeLevels(&m_lstDept);
}

bool CUserManager::GetUserNodeList(std::vector<DeptNodeInfo>* out) {
  *out = m_lstUserNode;
  return true;
}

bool CUserManager::HasDeptList() { return !m_lstDept.empty(); }

bool CUserManager::GetDeptList(std::vector<DeptNodeInfo>* out) {
  *out = m_lstDept;
  return true;
}

void CUserManager::SetShowUserTree(bool show) { m_bShowUserTree = show ? 1 : 0; }

bool CUserManager::GetShowUserTree() { return m_bShowUserTree != 0; }

// Hands out the same department list as GetDeptList; the show flag is left for the caller to
// check.
bool CUserManager::GetUserTreeNodeList(std::vector<DeptNodeInfo>* out) {
  *out = m_lstDept;
  return true;
}

std::string CUserManager::GetUserTreeNodeID(const RoomUserInfo& user) { return user.strDeptID; }

RoomUserInfo* CUserManager::GetLocalUser() { return GetUser(m_dwLocalUserID); }

bool CUserManager::GetLocalUser(RoomUserInfo* out) { return GetUser(m_dwLocalUserID, out); }

// Exact match on strUserName, not the nickname. The scan runs by ascending id, so the lowest id
// wins among equal names; out is untouched when nothing matches.
bool CUserManager::GetUserByName(const char* name, RoomUserInfo* out) {
  if (!name) return false;
  for (const auto& [id, user] : m_mapUser) {
    if (user.strUserName == name) {
      *out = user;
      return true;
    }
  }
  return false;
}

// The pointer leads into the map: it survives adding or removing other participants, but not the
// removal of this one or Clear.
RoomUserInfo* CUserManager::GetUser(uint32_t dwUserID) {
  auto it = m_mapUser.find(dwUserID);
  return it == m_mapUser.end() ? nullptr : &it->second;
}

bool CUserManager::GetUser(uint32_t dwUserID, RoomUserInfo* out) {
  const RoomUserInfo* user = GetUser(dwUserID);
  if (!user) return false;
  *out = *user;
  return true;
}

// Replaces the stored record as a whole and never adds one. The map key stays dwUserID, so the
// record must carry the same id. The nickname rule also changes the caller's copy.
bool CUserManager::ModifyUser(uint32_t dwUserID, RoomUserInfo& user) {
  RoomUserInfo* stored = GetUser(dwUserID);
  if (!stored) return false;
  ApplyNickNameRule(&user);
  // A record built afresh from a server command carries no source id: the audio source
  // this participant is received under stays.
  const uint32_t sourceId = stored->audioChannel.dwSourceID;
  *stored = user;
  if (sourceId != 0 && user.audioChannel.dwSourceID == 0) {
    meetingcore::CoreLog("ModifyUser,user:%d,dwSourceID:%d.\n", int(dwUserID), int(sourceId));
    stored->audioChannel.dwSourceID = sourceId;
  }
  // Keeps the data-holder id in step with bDataState 2. If 7 holds the data, an update of 7 with
  // state 0 resets the id to 0, and an update of 9 with state 2 makes it 9.
  if (user.dwUserID == m_dwDataUserID) {
    if (user.bDataState != 2) m_dwDataUserID = 0;
  } else if (user.bDataState == 2) {
    m_dwDataUserID = user.dwUserID;
  }
  return true;
}

void CUserManager::RemoveUser(uint32_t dwUserID) {
  if (m_mapUser.erase(dwUserID) != 0 && dwUserID == m_dwDataUserID) m_dwDataUserID = 0;
}

// emplace leaves a record already stored under this id as it is; changing one takes ModifyUser.
void CUserManager::AddUser(RoomUserInfo& user) {
  ApplyNickNameRule(&user);
  m_mapUser.emplace(user.dwUserID, user);
  if (user.bDataState == 2) m_dwDataUserID = user.dwUserID;
  if (user.bUserRight == 3) m_dwAdminUserID = user.dwUserID;
}

// The record stays in the table, so GetUser and GetUserCount still include the participant, while
// GetOnlineCount and lists without flag 1 do not.
void CUserManager::ModifyUserOffline(uint32_t dwUserID) {
  RoomUserInfo* user = GetUser(dwUserID);
  if (!user) return;
  user->bUserState = 1;
  user->bDataState = 0;
  user->bVNCState = 0;
  user->bGroupState = 0;
  user->bWBMarkState = 0;
  user->audioChannel.bState = 0;
  user->audioChannel.bHasAudio = 0;
  // The record's bDataState was just cleared, so the holder id must go too, or HasDataUser would
  // still report a holder.
  if (dwUserID == m_dwDataUserID) m_dwDataUserID = 0;
}

uint32_t CUserManager::GetLocalAliasUserID() { return m_dwLocalAliasUserID; }

void CUserManager::SetLocalAliasUserID(uint32_t userId) { m_dwLocalAliasUserID = userId; }

uint32_t CUserManager::GetLocalUserID() { return m_dwLocalUserID; }

void CUserManager::SetLocalUserID(uint32_t userId) { m_dwLocalUserID = userId; }

uint32_t CUserManager::GetUserCount() { return uint32_t(m_mapUser.size()); }

uint32_t CUserManager::GetOnlineCount() {
  return uint32_t(std::count_if(m_mapUser.begin(), m_mapUser.end(),
                                [](const auto& entry) { return entry.second.bUserState == 0; }));
}

void CUserManager::GetUserList(std::vector<RoomUserInfo>* out, uint32_t flags) { GetUserListByRight(out, 0, flags); }

// Appends to out without clearing it, then sorts the whole vector, including what the caller had
// in it. A right of 0 matches every right.
void CUserManager::GetUserListByRight(std::vector<RoomUserInfo>* out, uint8_t right, uint32_t flags) {
  for (const auto& [id, user] : m_mapUser)
    if (Selected(user, m_dwLocalUserID, flags) && (right == 0 || user.bUserRight == right)) out->push_back(user);
  SortUserList(out);
}

// Case-sensitive substring search that skips a nonzero bUserState and right 1. Matches are
// appended in id order, not sorted by CompareUser.
void CUserManager::SearchUserByNickName(const std::string& pattern, std::vector<RoomUserInfo>* out) {
  for (const auto& [id, user] : m_mapUser)
    if (user.bUserState == 0 && user.bUserRight != 1 && user.strNickName.find(pattern) != std::string::npos)
      out->push_back(user);
}

bool CUserManager::GetDataUser(RoomUserInfo* out) { return m_dwDataUserID != 0 && GetUser(m_dwDataUserID, out); }

bool CUserManager::HasDataUser() { return m_dwDataUserID != 0; }

void CUserManager::Clear() {
  m_mapUser.clear();
  m_lstUserNode.clear();
  m_lstDept.clear();
  m_lstDeptPending.clear();
  m_dwLocalUserID = 0;
  m_dwLocalAliasUserID = 0;
  m_dwDataUserID = 0;
}

// Drops only the receive flags; the channels and their states remain.
void CUserManager::ClearRecvVideoState() {
  for (auto& [id, user] : m_mapUser)
    for (auto& [mediaId, channel] : user.vclMgr.m_mapChannel) channel.bRecvVideo = 0;
}

uint32_t CUserManager::GetAdminUserID() { return m_dwAdminUserID; }

// Needed because ModifyUser restores the old source id when the new record carries 0, so clearing
// it has to go through here.
bool CUserManager::ResetAudioSourceID(uint32_t dwUserID) {
  RoomUserInfo* user = GetUser(dwUserID);
  if (!user) return false;
  user->audioChannel.dwSourceID = 0;
  return true;
}
