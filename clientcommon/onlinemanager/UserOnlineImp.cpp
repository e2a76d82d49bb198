/*
 * Wraps the connection's online interface for the signed-in user: it keeps a status cache of other
 * users, sends invitations and answers incoming ones, and tells its notifies what changed.
 * Requests pass through Ready, which needs the interface and a user id set by SetLocalUser;
 * results come back through the On... listener methods once InitModel has registered the object.
 * m_lock guards the cache, the custom info and the invitation and request tables. Tables are read
 * or changed under that lock, while calls to the connection and to notifies are made after it is
 * released, so a notify may call back in.
 */
#include "clientcommon/onlinemanager/UserOnlineImp.h"

#include <algorithm>
#include <cstring>

#include "clientcommon/onlinemanager/JsonSerialization.h"
#include "clientcommon/onlinemanager/OnlineLog.h"
#include "clientcommon/onlinemanager/UserIdText.h"

namespace onlinemanager {

namespace {

// Most users that one InviteUsers call on the connection carries; longer lists are split.
constexpr size_t kInviteBatch = 20;
// Goes into the reject message when a single invitation is declined, in the place where
// RejectAllInvite puts its caller's reason.
constexpr uint32_t kDeclineMode = 17;
// Shifts RejectAllInvite's reasons before they reach OnAbandonInvite: reason 3 is reported as 259,
// while a cancel by the inviter passes its reason unshifted.
constexpr int32_t kRejectAllReasonBase = 256;
// UpdateMappingTable's answer for a batch it has no entry for. It is not 0, so the accept and
// reject handlers still notify, with this value as the invitation id.
constexpr uint32_t kUnknownInvite = 0xFFFFFFFF;

// The connection takes user ids as decimal text; order and duplicates are kept.
std::vector<sonvix::JwpText> IdTexts(const std::vector<uint32_t>& ids) {
  std::vector<sonvix::JwpText> texts;
  texts.reserve(ids.size());
  for (uint32_t id : ids) texts.emplace_back(std::to_string(id).c_str());
  return texts;
}

}  // namespace

// Members are initialised in declaration order, so m_serialization must stay declared before
// m_status_manager, which is built from it.
UserOnlineImp::UserOnlineImp(sonvix::IJwpOnline** online)
    : m_online(online),
      m_serialization(std::make_shared<JsonSerialization>()),
      m_status_manager(std::make_shared<UserStatusManager>(m_serialization)) {}

// Succeeds without an online interface too, but then nothing is registered and no listener call
// arrives.
bool UserOnlineImp::InitModel() {
  OnlineLog("%s()\n", "InitModel");
  if (sonvix::IJwpOnline* online = Online()) online->AddListener(this);
  return true;
}

// Has to run while Online() still gives the interface used in InitModel; otherwise the listener is
// not removed.
bool UserOnlineImp::UninitModel() {
  OnlineLog("%s()\n", "UninitModel");
  if (sonvix::IJwpOnline* online = Online()) online->RemoveListener(this);
  return true;
}

// The terminal type is stored before the user id because Ready tests the id: a thread that sees
// the new id also sees the terminal type that belongs to it. An id of 0 makes Ready refuse
// requests.
void UserOnlineImp::SetLocalUser(uint32_t userId, int32_t terminalType) {
  m_terminal_type.store(terminalType);
  m_user_id.store(userId);
}

// Gate for the requests: gives the interface, or null when there is none or the user id is 0. Only
// the second case is logged, under the operation's name.
sonvix::IJwpOnline* UserOnlineImp::Ready(const char* operation) const {
  sonvix::IJwpOnline* online = Online();
  if (!online) return nullptr;
  if (m_user_id.load() == 0) {
    OnlineLog("%s call failed, current not logged in.\n", operation);
    return nullptr;
  }
  return online;
}

// Answers from the cache alone and asks the connection for nothing. The callback runs once per
// requested id, in the caller's order, before the method returns; an unknown user gets an entry
// with just its id filled in.
bool UserOnlineImp::QueryUserStatus(const std::vector<uint32_t>& userIds, const QueryUserStatusCallback& callback) {
  if (!callback) return false;
  std::vector<UserOnlineInfo> infos(userIds.size());
  {
    WBASELIB::WAutoLock hold(&m_lock);
    for (size_t i = 0; i < userIds.size(); ++i)
      if (!m_status_manager->Find(userIds[i], &infos[i])) infos[i].userId = userIds[i];
  }
  // The results were copied under the lock, so the callback can take its time or call this object
  // again.
  for (const UserOnlineInfo& info : infos) callback(info);
  return true;
}

// Asks for the statuses of the whole company. The request id is remembered so that
// OnRefreshUserStatusFinished can report the end of this request to the notifies.
bool UserOnlineImp::RefreshCompanyUserStatus(uint32_t* requestId) {
  if (!requestId) return false;
  sonvix::IJwpOnline* online = Ready("RefreshCompanyUserStatus");
  if (!online) return false;
  uint32_t id = 0;
  const HRESULT hr = online->QueryCompanyUsersState(&id);
  if (FAILED(hr)) {
    OnlineLog("RefreshCompanyUsrsStatus failed, ret(0x%x).\n", unsigned(hr));
    return false;
  }
  // An id of 0 still counts as success, but it is not recorded and *requestId is left as it was.
  if (id != 0) {
    *requestId = id;
    WBASELIB::WAutoLock hold(&m_lock);
    m_company_requests.insert(id);
  }
  return true;
}

// Unlike the company refresh, the id is not put in m_company_requests: the notifies hear of the
// result through OnUserStatusChanged, not through OnRefreshUserStatusFinished.
bool UserOnlineImp::RefreshUserStatus(const std::vector<uint32_t>& userIds, uint32_t* requestId) {
  if (!requestId) return false;
  sonvix::IJwpOnline* online = Ready("RefreshUserStatus");
  if (!online) return false;
  if (userIds.empty()) {
    OnlineLog("RefreshUserStatus failed, user list is empty.\n");
    return false;
  }
  const HRESULT hr = online->QueryUsersState(IdTexts(userIds), requestId);
  if (FAILED(hr)) {
    OnlineLog("RefreshUserStatus failed, ret(0x%x).\n", unsigned(hr));
    return false;
  }
  return true;
}

// Null is treated as an empty text. The text is stored before it is sent, so GetSelfCustomInfo
// returns it even when sending fails.
bool UserOnlineImp::SetSelfCustomInfo(const char* info) {
  OnlineLog("SetSelfCustomInfo, info=%s.\n", OrEmpty(info));
  sonvix::IJwpOnline* online = Ready("SetSelfCustomInfo");
  if (!online) return false;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    m_custom_info = OrEmpty(info);
  }
  const HRESULT hr = online->SetCustomState(OrEmpty(info));
  if (FAILED(hr)) {
    OnlineLog("SetSelfCustomInfo failed, ret(0x%x).\n", unsigned(hr));
    return false;
  }
  return true;
}

// Copies at most size - 1 bytes and always ends the text with a zero: "online" into a buffer of 4
// gives "onl". A cut text still returns true, so the caller gets no sign of it.
bool UserOnlineImp::GetSelfCustomInfo(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return false;
  WBASELIB::WAutoLock hold(&m_lock);
  const size_t length = std::min(m_custom_info.size(), size_t(size) - 1);
  std::memcpy(buffer, m_custom_info.data(), length);
  buffer[length] = '\0';
  return true;
}

// Sends the invitation in batches, each with its own id from the connection, and presents them to
// the caller as one. For 45 users whose batches of 20, 20 and 5 get ids 7, 8 and 9, *inviteId is 7
// and m_invite_id_map holds 7->7, 8->7 and 9->7. Answers name a batch id, and UpdateMappingTable
// turns it back into 7.
bool UserOnlineImp::InviteUsers(const std::vector<uint32_t>& userIds, const InviteData& data, uint32_t* inviteId) {
  if (!inviteId) return false;
  sonvix::IJwpOnline* online = Ready("InviteUsers");
  if (!online) return false;
  std::vector<uint32_t> users = userIds;
  if (users.empty()) {
    OnlineLog("InviteUsers failed, user list is empty.\n");
    return false;
  }
  const uint32_t self = m_user_id.load();
  const bool selfInvited = std::find(users.begin(), users.end(), self) != users.end();
  // The user is not invited over the connection; the notifies are told of the invitation directly
  // below. Every occurrence of the id goes.
  std::erase(users, self);
  {
    // A new invitation replaces the bookkeeping of the previous one.
    WBASELIB::WAutoLock hold(&m_lock);
    m_invite_id_map.clear();
    m_invite_user_table.clear();
  }
  if (!users.empty()) {
    const std::string code = std::to_string(data.inviteCode);
    const std::string message = m_serialization->SerializeInviteUser(data);
    uint32_t invitation = 0;
    std::string ids;
    for (size_t begin = 0; begin < users.size(); begin += kInviteBatch) {
      const std::vector<uint32_t> batch(users.begin() + begin,
                                        users.begin() + std::min(users.size(), begin + kInviteBatch));
      uint32_t batchId = 0;
      const HRESULT hr = online->InviteUsers(IdTexts(batch), {}, code.c_str(), message.c_str(), &batchId);
      if (FAILED(hr)) {
        OnlineLog("InviteUsers failed, ret(0x%x), inviterId=%u.\n", unsigned(hr), self);
        return false;
      }
      // The first batch's id stands for the whole invitation, so it must be set before the batch
      // is entered in the map.
      if (invitation == 0) invitation = batchId;
      {
        // Taken anew for each batch, because the connection must not be called with the lock held.
        WBASELIB::WAutoLock hold(&m_lock);
        m_invite_id_map.emplace(batchId, invitation);
        m_invite_user_table.emplace(batchId, batch);
      }
      ids += std::to_string(batchId) + ",";
    }
    *inviteId = invitation;
    // The invite code lets anyone into the room: not written.
    OnlineLogW(L"UserOnlineImp::InviteUsers(), totalUser=%u, code=***, inviteId=%s\n", unsigned(users.size()),
               ids.c_str());
  }
  // Plays the part of an incoming invitation from oneself. It is not entered in
  // m_incoming_invites, so RejectAllInvite does not touch it.
  if (selfInvited) {
    const uint32_t id = *inviteId;
    m_notifies.Notify([&](IUserOnlineNotify* n) { n->OnInviteIncome(self, id, data); });
  }
  return true;
}

// An accepted invitation stays in m_incoming_invites: its inviter can still cancel it, and
// RejectAllInvite reaches it unless keepIds names it. A declined one is forgotten before the
// answer is sent, so a later cancel of it is not reported.
bool UserOnlineImp::AcceptInvite(uint32_t inviterId, uint32_t inviteId, bool accept) {
  OnlineLog("AcceptInvite, userId=%u, inviteId=%u, isAccept=%d.\n", inviterId, inviteId, int(accept));
  sonvix::IJwpOnline* online = Ready("AcceptInvite");
  if (!online) return false;
  const std::string inviter = std::to_string(inviterId);
  HRESULT hr = 0;
  if (accept) {
    const std::string message = m_serialization->SerializeAcceptInvite(m_terminal_type.load());
    hr = online->AcceptInvite(inviter.c_str(), inviteId, message.c_str());
  } else {
    {
      WBASELIB::WAutoLock hold(&m_lock);
      m_incoming_invites.erase(inviteId);
    }
    const std::string message = m_serialization->SerializeRejectInvite(m_terminal_type.load(), kDeclineMode);
    hr = online->RejectInvite(inviter.c_str(), inviteId, message.c_str());
  }
  if (FAILED(hr)) {
    OnlineLog("AcceptInvite failed, ret(0x%x).\n", unsigned(hr));
    return false;
  }
  return true;
}

// Rejects the recorded incoming invitations except those whose invite ids are in keepIds. Notifies
// get OnAbandonInvite for each one, whatever the connection returned for it.
bool UserOnlineImp::RejectAllInvite(uint32_t reason, const std::vector<uint32_t>& keepIds) {
  OnlineLog("RejectAllInvite, reason=0x%x, exclude_size=%u.\n", reason, unsigned(keepIds.size()));
  sonvix::IJwpOnline* online = Ready("RejectAllInvite");
  if (!online) return false;
  const std::string message = m_serialization->SerializeRejectInvite(m_terminal_type.load(), reason);
  // Collected under the lock and worked through after it, since both the connection and the
  // notifies are called for each entry.
  std::vector<std::pair<uint32_t, uint32_t>> rejected;  // invite id, inviter
  {
    WBASELIB::WAutoLock hold(&m_lock);
    for (auto it = m_incoming_invites.begin(); it != m_incoming_invites.end();) {
      if (std::find(keepIds.begin(), keepIds.end(), it->first) != keepIds.end()) {
        ++it;
        continue;
      }
      rejected.emplace_back(it->first, it->second);
      it = m_incoming_invites.erase(it);
    }
  }
  std::string ids;
  for (const auto& entry : rejected) {
    const uint32_t invite = entry.first, inviter = entry.second;
    online->RejectInvite(std::to_string(inviter).c_str(), invite, message.c_str());
    const int32_t code = int32_t(reason) + kRejectAllReasonBase;
    m_notifies.Notify([&](IUserOnlineNotify* n) { n->OnAbandonInvite(inviter, invite, code); });
    ids += std::to_string(invite) + ", ";
  }
  if (!ids.empty()) OnlineLog("Reject invite IDs=%s.\n", ids.c_str());
  return true;
}

// Withdraws an invitation from the given users, or from everyone who has not answered yet when
// userIds is empty. With batches 7 {1, 2} and 8 {3} under invitation 7, asking for {2, 3} sends
// user 2 under batch 7 and user 3 under batch 8; batch 8 is then forgotten and batch 7 keeps {1}.
bool UserOnlineImp::AbandonInvite(uint32_t inviteId, const std::vector<uint32_t>& userIds) {
  sonvix::IJwpOnline* online = Ready("AbandonInvite");
  if (!online) return false;
  // A copy to cross names off: each listed id is used up by its first match, so one entry
  // withdraws a user from one batch only.
  std::vector<uint32_t> wanted = userIds;
  std::map<uint32_t, std::vector<uint32_t>> withdraw;  // batch id -> users
  {
    WBASELIB::WAutoLock hold(&m_lock);
    for (auto entry = m_invite_id_map.begin(); entry != m_invite_id_map.end();) {
      const auto batch = m_invite_user_table.find(entry->first);
      // Other invitations are passed over, as are ids without a user list.
      if (entry->second != inviteId || batch == m_invite_user_table.end()) {
        ++entry;
        continue;
      }
      if (userIds.empty()) {
        withdraw[entry->first] = std::move(batch->second);
        m_invite_user_table.erase(batch);
        entry = m_invite_id_map.erase(entry);
        continue;
      }
      std::vector<uint32_t>& users = batch->second;
      for (auto user = users.begin(); user != users.end();) {
        const auto asked = std::find(wanted.begin(), wanted.end(), *user);
        if (asked == wanted.end()) {
          ++user;
          continue;
        }
        withdraw[entry->first].push_back(*user);
        wanted.erase(asked);
        user = users.erase(user);
      }
      // An emptied batch leaves both tables together, as it does in UpdateMappingTable.
      if (users.empty()) {
        m_invite_user_table.erase(batch);
        entry = m_invite_id_map.erase(entry);
      } else {
        ++entry;
      }
    }
  }
  OnlineLog("UserOnlineImp::AbandonInvite,temp_map size = %d.\n", int(withdraw.size()));
  bool sent = false;
  // The connection knows batch ids only, so there is one call per batch. One success is enough for
  // true; if nobody matched, nothing is sent and the result is false.
  for (const auto& [batch, users] : withdraw) sent |= SUCCEEDED(online->AbandonInvite(IdTexts(users), {}, batch));
  if (!sent) {
    OnlineLog("AbandonInvite failed, ret(%d).\n", -1);
    return false;
  }
  return true;
}

// Takes a user who has answered off the batch's list, so AbandonInvite no longer withdraws from
// that user, and returns the invitation id the caller of InviteUsers was given. When batch 8 {3}
// belongs to invitation 7, (8, 3) returns 7 and drops the batch; a second answer for it returns
// kUnknownInvite.
uint32_t UserOnlineImp::UpdateMappingTable(uint32_t batchId, uint32_t userId) {
  WBASELIB::WAutoLock hold(&m_lock);
  bool emptied = false;
  if (const auto batch = m_invite_user_table.find(batchId); batch != m_invite_user_table.end()) {
    std::erase(batch->second, userId);
    if (batch->second.empty()) {
      m_invite_user_table.erase(batch);
      emptied = true;
      OnlineLog("UserOnlineImp::UpdateMappingTable,remove invite list from m_invite_user_table.\n");
    }
  }
  const auto entry = m_invite_id_map.find(batchId);
  if (entry == m_invite_id_map.end()) return kUnknownInvite;
  // Read before the erase below, which invalidates the iterator.
  const uint32_t invitation = entry->second;
  if (emptied) {
    m_invite_id_map.erase(entry);
    OnlineLog("UserOnlineImp::UpdateMappingTable,remove id from m_invite_id_map.\n");
  }
  return invitation;
}

// Refreshes the company's statuses without a caller waiting. The id is not recorded, so the
// notifies see changed statuses but no OnRefreshUserStatusFinished.
void UserOnlineImp::RefreshAfter(const char* failure) {
  sonvix::IJwpOnline* online = Online();
  if (!online) return;
  uint32_t id = 0;
  if (FAILED(online->QueryCompanyUsersState(&id))) OnlineLog("%s", failure);
}

void UserOnlineImp::OnLoginResult(int32_t error) {
  if (error == 0) RefreshAfter("First refresh company user status failed.\n");
}

// Empties the status cache without telling the notifies.
void UserOnlineImp::OnLogouted() {
  WBASELIB::WAutoLock hold(&m_lock);
  m_status_manager->Clear();
}

void UserOnlineImp::OnReconnectSucess() { RefreshAfter("Reconnected refresh company user status failed.\n"); }

// Takes one page of a status answer. Pages gather in the status manager and take effect together
// at the last one, when Commit gives the ids to report. A failed page adds nothing, but if it is
// the last, a recorded company request is still finished and its error passed on.
void UserOnlineImp::OnRefreshUserStatusFinished(int32_t result, uint32_t requestId,
                                                const std::vector<sonvix::JwpUserEntry>& users, int32_t totalPages,
                                                int32_t currentPage) {
  OnlineLog("UserOnlineImp: OnRefreshUserStatusFinished.\n");
  // Pages count from 0: of 3 pages, number 2 is the last. The sum is done in 64 bits so that the
  // largest page number cannot overflow.
  const bool last = int64_t(totalPages) == int64_t(currentPage) + 1;
  bool committed = false, finished = false;
  std::vector<uint32_t> changed;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    if (result == 0) {
      m_status_manager->AddPage(users);
      if (last) {
        changed = m_status_manager->Commit();
        committed = true;
      }
    }
    // True only for requests made by RefreshCompanyUserStatus; erasing the id makes sure the end
    // is reported once.
    if (last) finished = m_company_requests.erase(requestId) > 0;
  }
  if (committed) m_notifies.Notify([&](IUserOnlineNotify* n) { n->OnUserStatusChanged(changed); });
  if (finished) m_notifies.Notify([&](IUserOnlineNotify* n) { n->OnRefreshUserStatusFinished(requestId, result); });
}

void UserOnlineImp::OnInviteIncome(const char* inviterId, uint32_t inviteId, const char* /*groupId*/,
                                   const char* message) {
  const uint32_t inviter = UserIdOf(inviterId);
  OnlineLog("UserOnlineImp::OnInviteIncome, userId=%u, inviteId=%u.\n", inviter, inviteId);
  OnlineLog("msg=%s\n", OrEmpty(message));
  {
    WBASELIB::WAutoLock hold(&m_lock);
    // emplace keeps an existing entry, so a repeated invite id cannot change the inviter that
    // OnInviteCanceled checks against.
    m_incoming_invites.emplace(inviteId, inviter);
  }
  InviteData data = m_serialization->ParseInviteUser(message);
  // The message body is the sender's to write; the connection's id is the one to trust,
  // and a name written for another id is not the sender's.
  if (data.inviter.userID != inviter) {
    OnlineLog("UserOnlineImp::OnInviteIncome, message names inviter %u, corrected to %u.\n", data.inviter.userID,
              inviter);
    data.inviter.userID = inviter;
    data.inviter.userName.clear();
  }
  m_notifies.Notify([&](IUserOnlineNotify* n) { n->OnInviteIncome(inviter, inviteId, data); });
}

// inviteId is a batch id here; the notifies get the invitation id instead. An invitation id of 0
// is not reported.
void UserOnlineImp::OnInviteAccepted(const char* userId, uint32_t inviteId, const char* /*extendInfo*/) {
  const uint32_t user = UserIdOf(userId);
  const uint32_t invitation = UpdateMappingTable(inviteId, user);
  if (invitation != 0) m_notifies.Notify([&](IUserOnlineNotify* n) { n->OnInviteAccepted(user, invitation); });
}

void UserOnlineImp::OnInviteRejected(const char* userId, uint32_t inviteId, int32_t reason,
                                     const char* /*extendInfo*/) {
  const uint32_t user = UserIdOf(userId);
  const uint32_t invitation = UpdateMappingTable(inviteId, user);
  if (invitation != 0)
    m_notifies.Notify([&](IUserOnlineNotify* n) { n->OnInviteRejected(user, invitation, reason); });
}

// Reports a withdrawal only while the invitation is still recorded, so a repeated cancel, or one
// after a decline, stays silent.
void UserOnlineImp::OnInviteCanceled(const char* inviterId, uint32_t inviteId, int32_t reason) {
  const uint32_t inviter = UserIdOf(inviterId);
  OnlineLog("UserOnlineImp::OnInviteCanceled, userId=%u, inviteId=%u, reason=%d.\n", inviter, inviteId, reason);
  bool known = false;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    // Only its inviter withdraws an invitation; another user naming its id changes nothing.
    const auto found = m_incoming_invites.find(inviteId);
    known = found != m_incoming_invites.end() && found->second == inviter;
    if (known) m_incoming_invites.erase(found);
  }
  if (known) m_notifies.Notify([&](IUserOnlineNotify* n) { n->OnAbandonInvite(inviter, inviteId, reason); });
}

// A status pushed for a single user, applied at once rather than gathered in pages. Text that does
// not start with a digit is ignored, and notifies are called only when Update reports a change.
void UserOnlineImp::OnUserTerminalStateChanged(const char* userId, const sonvix::JwpUserState& state) {
  if (!userId || *userId < '0' || *userId > '9') return;
  OnlineLog("%s(), userid=%s, status=%d, terminal=%s, custom=%s.\n", "OnUserTerminalStateChanged", userId,
            state.online, state.mutexType.c_str(), state.customState.c_str());
  const uint32_t user = UserIdOf(userId);
  bool changed = false;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    changed = m_status_manager->Update(user, state);
  }
  if (changed) {
    const std::vector<uint32_t> ids{user};
    m_notifies.Notify([&](IUserOnlineNotify* n) { n->OnUserStatusChanged(ids); });
  }
}

// This and the getters below return copies made under the lock, so a caller can walk them while
// the connection's calls go on changing the tables.
std::unordered_map<uint32_t, uint32_t> UserOnlineImp::InviteIdMap() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_invite_id_map;
}

std::unordered_map<uint32_t, std::vector<uint32_t>> UserOnlineImp::InviteUserTable() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_invite_user_table;
}

std::unordered_map<uint32_t, uint32_t> UserOnlineImp::IncomingInvites() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_incoming_invites;
}

std::map<uint32_t, UserOnlineInfo> UserOnlineImp::Statuses() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_status_manager->Statuses();
}

size_t UserOnlineImp::PendingCompanyRefreshes() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_company_requests.size();
}

}  // namespace onlinemanager
