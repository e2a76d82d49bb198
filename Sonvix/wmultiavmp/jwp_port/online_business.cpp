/*
 * Sends user state queries and group invitations over the connection and turns the answers into
 * listener calls. Requests with a "seq_id" take it from one counter, and HandleBusiness passes the
 * id found in a reply on to the listeners. Sent invitations wait in m_outgoing and received ones
 * in m_incoming until they are settled, or until repeated Tick calls let them expire. m_lock
 * guards both tables and the listeners and is held during callbacks, but it is released before
 * data is sent.
 */
#include "Sonvix/wmultiavmp/jwp_port/online_business.h"

#include <cstring>
#include <utility>

#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"

namespace jwp_port {

namespace {

// Message numbers shared with the server. Direction cannot be told from odd or even: the users
// request is 12002 with reply 12001, while the company request is 12119 with reply 12120.
enum : int32_t {
  kPsUsersReply = 12001,
  kPsUsersRequest = 12002,
  kPsUnsubscribeReply = 12003,
  kPsUnsubscribeRequest = 12004,
  kPsCustomStateReply = 12005,
  kPsCustomStateRequest = 12006,
  kPsCompanyRequest = 12119,
  kPsCompanyReply = 12120,
  kPsStateChanged = 12123,
  kGsInviteRequest = 14000,
  kGsInviteAnswered = 14001,
  kGsInviteIncome = 14002,
  kGsInviteAnswer = 14003,
  kGsInviteWithdrawn = 14004,
  kGsInviteAbandon = 14006,
  kGsAbandonReply = 14007,
  kGsInviteEnded = 14008,
  kGsInviteAnswerReply = 14009,
};

// Queries and invitations draw from this same counter, so an invitation sent after query 1 gets id
// 2.
constexpr size_t kQueryIds = 0;

// Constructing a std::string from a null pointer is undefined, so null becomes empty here.
std::string TextOf(const char* text) { return text ? text : ""; }

// Both kinds of callee go into one array, user ids first: {"user_id":...} for a user and
// {"alias_name":...,"alias_value":...} for an alias. With both lists empty the member is still
// written, as an empty array.
void AddCallees(rapidjson::Document* document, const std::vector<sonvix::JwpText>& userIds,
                const std::vector<sonvix::JwpAlias>& aliases) {
  auto& allocator = document->GetAllocator();
  rapidjson::Value callees(rapidjson::kArrayType);
  for (const sonvix::JwpText& user : userIds) {
    rapidjson::Value callee(rapidjson::kObjectType);
    callee.AddMember("user_id", rapidjson::Value(TextOf(user.c_str()).c_str(), allocator), allocator);
    // PushBack moves the object out and leaves callee null, which is why each round builds a new
    // one.
    callees.PushBack(callee, allocator);
  }
  for (const sonvix::JwpAlias& alias : aliases) {
    rapidjson::Value callee(rapidjson::kObjectType);
    callee.AddMember("alias_name", rapidjson::Value(TextOf(alias.name.c_str()).c_str(), allocator), allocator);
    callee.AddMember("alias_value", rapidjson::Value(TextOf(alias.value.c_str()).c_str(), allocator), allocator);
    callees.PushBack(callee, allocator);
  }
  document->AddMember("callee_info", callees, allocator);
}

// Page values: without "page_info" one page, this one the first.
void ReadPages(const rapidjson::Value& document, int32_t* total, int32_t* current) {
  *total = 1;
  *current = 0;
  // FindMember needs an object, so the document must have passed ParseJsonObject. The defaults
  // differ by case: no "page_info" leaves total 1 and current 0, while a "page_info" without
  // "cur_page" gives current 1.
  auto page = document.FindMember("page_info");
  if (page == document.MemberEnd() || !page->value.IsObject()) return;
  *total = ReadInt(page->value, "total_pages", 1);
  *current = ReadInt(page->value, "cur_page", 1);
}

// Gives one state per string in "mutex_types", each marked online. The custom state and extend
// info sit on the user element, so they repeat: types "a" and "b" give two states with the same
// texts.
std::vector<sonvix::JwpUserEntry> ReadUserInfo(const rapidjson::Value& document) {
  std::vector<sonvix::JwpUserEntry> users;
  auto list = document.FindMember("user_info");
  if (list == document.MemberEnd() || !list->value.IsArray()) return users;
  for (const rapidjson::Value& element : list->value.GetArray()) {
    if (!element.IsObject()) continue;
    const char* userId = ReadString(element, "user_id");
    // An entry without a readable id cannot be attributed to anyone and is dropped. One without
    // "mutex_types" is kept, with no states.
    if (userId == nullptr) continue;
    sonvix::JwpUserEntry entry;
    entry.userId = userId;
    auto mutexTypes = element.FindMember("mutex_types");
    if (mutexTypes != element.MemberEnd() && mutexTypes->value.IsArray()) {
      for (const rapidjson::Value& type : mutexTypes->value.GetArray()) {
        if (!type.IsString()) continue;
        sonvix::JwpUserState state;
        state.mutexType = type.GetString();
        state.online = 1;
        state.customState = TextOf(ReadString(element, "custom_state")).c_str();
        state.extendInfo = TextOf(ReadString(element, "extend_info")).c_str();
        entry.states.push_back(state);
      }
    }
    users.push_back(entry);
  }
  return users;
}

// The company reply has another layout than the one ReadUserInfo reads: the id is "uid", and each
// "online_info" object carries its own type, texts and state.
std::vector<sonvix::JwpUserEntry> ReadMemberStates(const rapidjson::Value& document) {
  std::vector<sonvix::JwpUserEntry> users;
  auto list = document.FindMember("member_state_list");
  if (list == document.MemberEnd() || !list->value.IsArray()) return users;
  for (const rapidjson::Value& element : list->value.GetArray()) {
    if (!element.IsObject()) continue;
    const char* userId = ReadString(element, "uid");
    if (userId == nullptr) continue;
    sonvix::JwpUserEntry entry;
    entry.userId = userId;
    auto online = element.FindMember("online_info");
    if (online != element.MemberEnd() && online->value.IsArray()) {
      for (const rapidjson::Value& info : online->value.GetArray()) {
        if (!info.IsObject()) continue;
        sonvix::JwpUserState state;
        state.mutexType = TextOf(ReadString(info, "mutex_type")).c_str();
        // Only the integer 1 counts as online; a missing state or any other number gives 0.
        state.online = ReadInt(info, "state", 0) == 1 ? 1 : 0;
        state.customState = TextOf(ReadString(info, "custom_state")).c_str();
        state.extendInfo = TextOf(ReadString(info, "extend_info")).c_str();
        entry.states.push_back(state);
      }
    }
    users.push_back(entry);
  }
  return users;
}

}  // namespace

HRESULT OnlineBusinessImpl::AddListener(sonvix::IJwpOnlineListener* listener) {
  if (!listener) return E_INVALIDARG;
  WBASELIB::WAutoLock hold(&m_lock);
  m_listeners.insert(listener);
  return S_OK;
}

// Listeners are called under m_lock, so this waits for callbacks running on another thread before
// the listener is taken out.
HRESULT OnlineBusinessImpl::RemoveListener(sonvix::IJwpOnlineListener* listener) {
  if (!listener) return E_INVALIDARG;
  WBASELIB::WAutoLock hold(&m_lock);
  m_listeners.erase(listener);
  return S_OK;
}

// Takes no lock itself; the caller must hold m_lock. Loops run over the returned copy, so a change
// to m_listeners cannot invalidate their iterators.
std::vector<sonvix::IJwpOnlineListener*> OnlineBusinessImpl::Listeners() {
  return {m_listeners.begin(), m_listeners.end()};
}

// Adds "seq_id" to a request that is already built and sends it. If sending fails, the id is
// withdrawn and requestId is left untouched.
HRESULT OnlineBusinessImpl::SendWithId(rapidjson::Document* document, uint32_t* requestId) {
  const uint32_t id = m_ids.Generate(kQueryIds);
  AddUint(document, "seq_id", id);
  if (m_connection->SendBusinessData(*document) != S_OK) {
    m_ids.Withdraw(kQueryIds, id);
    return E_FAIL;
  }
  if (requestId) *requestId = id;
  return S_OK;
}

HRESULT OnlineBusinessImpl::QueryUsersState(const std::vector<sonvix::JwpText>& userIds, uint32_t* requestId) {
  // An empty list sends nothing and returns 1, so callers have to compare with S_OK to know that a
  // request is on its way.
  if (userIds.empty()) return 1;
  rapidjson::Document document;
  BeginRequest(&document, "PS", kPsUsersRequest);
  AddStringArray(&document, "user_ids", userIds);
  return SendWithId(&document, requestId);
}

HRESULT OnlineBusinessImpl::QueryCompanyUsersState(uint32_t* requestId) {
  rapidjson::Document document;
  BeginRequest(&document, "PS", kPsCompanyRequest);
  return SendWithId(&document, requestId);
}

// The reply comes back through ReportStates, so listeners see it as a finished refresh with this
// request's id.
HRESULT OnlineBusinessImpl::UnsubscribeState(uint32_t* requestId) {
  rapidjson::Document document;
  BeginRequest(&document, "PS", kPsUnsubscribeRequest);
  return SendWithId(&document, requestId);
}

// Sent without a "seq_id", so there is no id to hand back to the caller. If the reply carries none
// either, ReadSeqId reports it as 4097.
HRESULT OnlineBusinessImpl::SetCustomState(const char* customState) {
  rapidjson::Document document;
  BeginRequest(&document, "PS", kPsCustomStateRequest);
  AddString(&document, "custom_state", customState);
  return m_connection->SendBusinessData(document) == S_OK ? S_OK : E_FAIL;
}

HRESULT OnlineBusinessImpl::InviteUsers(const std::vector<sonvix::JwpText>& userIds,
                                        const std::vector<sonvix::JwpAlias>& aliases, const char* groupId,
                                        const char* extendInfo, uint32_t* inviteId) {
  const uint32_t id = m_ids.Generate(kQueryIds);
  rapidjson::Document document;
  BeginRequest(&document, "GS", kGsInviteRequest);
  AddUint(&document, "seq_id", id);
  AddString(&document, "group_id", groupId);
  {
    // The entry is stored before sending, so that an answer arriving at once on another thread
    // already finds it. The inner scope releases the lock before the connection is called.
    WBASELIB::WAutoLock hold(&m_lock);
    Outgoing& entry = m_outgoing[id];
    entry = Outgoing{TextOf(groupId), {}, 0};
    // Only user ids are remembered, not aliases, so only these users can be reported by Tick when
    // the invitation expires.
    for (const sonvix::JwpText& user : userIds) entry.users.insert(TextOf(user.c_str()));
  }
  AddCallees(&document, userIds, aliases);
  AddString(&document, "extend_info", extendInfo);
  if (m_connection->SendBusinessData(document) != S_OK) {
    // Undoes both earlier steps, the id and the table entry; otherwise Tick would later report
    // rejections for an invitation that was not sent.
    m_ids.Withdraw(kQueryIds, id);
    WBASELIB::WAutoLock hold(&m_lock);
    m_outgoing.erase(id);
    return E_FAIL;
  }
  if (inviteId) *inviteId = id;
  return S_OK;
}

// The group comes from the stored invitation. If inviteId is no longer known, the request still
// goes out, with an empty "group_id".
HRESULT OnlineBusinessImpl::AbandonInvite(const std::vector<sonvix::JwpText>& userIds,
                                          const std::vector<sonvix::JwpAlias>& aliases, uint32_t inviteId) {
  std::string group;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    auto it = m_outgoing.find(inviteId);
    if (it != m_outgoing.end()) group = it->second.groupId;
  }
  rapidjson::Document document;
  BeginRequest(&document, "GS", kGsInviteAbandon);
  AddUint(&document, "seq_id", inviteId);
  AddString(&document, "group_id", group.c_str());
  AddCallees(&document, userIds, aliases);
  return m_connection->SendBusinessData(document) == S_OK ? S_OK : E_FAIL;
}

HRESULT OnlineBusinessImpl::AcceptInvite(const char* inviterId, uint32_t inviteId, const char* extendInfo) {
  return Answer(inviterId, inviteId, extendInfo, 0);
}

HRESULT OnlineBusinessImpl::RejectInvite(const char* inviterId, uint32_t inviteId, const char* extendInfo) {
  return Answer(inviterId, inviteId, extendInfo, 1);
}

// Shared by AcceptInvite with operate 0 and RejectInvite with 1. The group id is taken from the
// pending entry, since the caller passes only the inviter and the invite id.
HRESULT OnlineBusinessImpl::Answer(const char* inviterId, uint32_t inviteId, const char* extendInfo,
                                   int32_t operate) {
  std::string group;
  bool found = false;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    for (auto it = m_incoming.begin(); it != m_incoming.end(); ++it) {
      if (it->inviteId != inviteId) continue;
      group = it->groupId;
      found = true;
      // Once removed, the invitation can no longer expire in Tick and be reported as canceled
      // after the user has answered it. The break is needed because the erase invalidates the
      // iterator.
      m_incoming.erase(it);
      break;
    }
  }
  // An unknown invitation is only logged; the answer is still sent, with an empty group id.
  if (!found) {
    if (operate == 0)
      AVMP_LOG(2, "acceptinvite not found gropuid  userid:%s, inviteid:%d", TextOf(inviterId).c_str(), int(inviteId));
    else
      AVMP_LOG(2, "rejecttinvite not found gropuid  userid:%s, inviteid:%d", TextOf(inviterId).c_str(), int(inviteId));
  }
  rapidjson::Document document;
  BeginRequest(&document, "GS", kGsInviteAnswer);
  AddUint(&document, "seq_id", inviteId);
  AddString(&document, "user_id", inviterId);
  AddString(&document, "group_id", group.c_str());
  AddInt(&document, "operate", operate);
  AddString(&document, "extend_info", extendInfo);
  return m_connection->SendBusinessData(document) == S_OK ? S_OK : E_FAIL;
}

void OnlineBusinessImpl::ReportStates(const rapidjson::Document& document, bool company) {
  const uint32_t seq = ReadSeqId(document);
  // Parsing is finished before the lock is taken, so m_lock is held only for the callbacks.
  std::vector<sonvix::JwpUserEntry> users = company ? ReadMemberStates(document) : ReadUserInfo(document);
  // Here a missing "result" counts as success, unlike ReadResult with its default of 4097.
  int32_t result = ReadInt(document, "result", 0);
  if (result != 0) {
    if (company)
      AVMP_LOG(2, "refresh company online fail result code:%d", result);
    else
      AVMP_LOG(2, "refresh online fail result code:%d", result);
    // Listeners get one common failure code: a server result of 1000005 is logged as it is but
    // reported as 302. The users that could be read are passed along in either case.
    result = 302;
  }
  int32_t total = 1, current = 0;
  ReadPages(document, &total, &current);
  WBASELIB::WAutoLock hold(&m_lock);
  for (auto* listener : Listeners()) listener->OnRefreshUserStatusFinished(result, seq, users, total, current);
}

// True means the message was recognized, even if its content was unusable and dropped; false means
// the business or command is not handled here.
bool OnlineBusinessImpl::HandleBusiness(const char* business, int32_t commandId,
                                        const rapidjson::Document& document) {
  if (business == nullptr) return false;
  const bool ps = std::strcmp(business, "PS") == 0;
  const bool gs = std::strcmp(business, "GS") == 0;
  if (ps) {
    switch (commandId) {
      // All three replies share the "user_info" layout and end in the same listener call, told
      // apart by their sequence id.
      case kPsUsersReply:
      case kPsUnsubscribeReply:
      case kPsCustomStateReply:
        ReportStates(document, false);
        return true;
      case kPsCompanyReply:
        ReportStates(document, true);
        return true;
      case kPsStateChanged: {
        const char* userId = ReadString(document, "user_id");
        const char* mutexType = ReadString(document, "mutex_type");
        const int32_t operation = ReadInt(document, "operation", -1);
        // The default -1 makes a missing operation fall outside 0 to 2. Such a notice is consumed
        // without telling the listeners.
        if (userId == nullptr || mutexType == nullptr || operation < 0 || operation > 2) return true;
        sonvix::JwpUserState state;
        state.mutexType = mutexType;
        // Operation 0 means offline; 1 and 2 both mean online.
        state.online = operation == 0 ? 0 : 1;
        state.customState = TextOf(ReadString(document, "custom_state")).c_str();
        state.extendInfo = TextOf(ReadString(document, "extend_info")).c_str();
        WBASELIB::WAutoLock hold(&m_lock);
        for (auto* listener : Listeners()) listener->OnUserTerminalStateChanged(userId, state);
        return true;
      }
      default:
        return false;
    }
  }
  if (!gs) return false;
  switch (commandId) {
    case kGsInviteAnswered: {
      const uint32_t seq = ReadSeqId(document);
      const std::string user = TextOf(ReadString(document, "user_id"));
      // A missing result becomes 4097 and thus counts as a rejection, not an acceptance.
      const int32_t result = ReadInt(document, "result", kDefaultResult);
      const std::string extend = TextOf(ReadString(document, "extend_info"));
      WBASELIB::WAutoLock hold(&m_lock);
      // A user who has answered is taken off the list, so Tick does not report that user again on
      // expiry. The entry itself stays, even with no users left.
      if (auto it = m_outgoing.find(seq); it != m_outgoing.end()) it->second.users.erase(user);
      for (auto* listener : Listeners()) {
        if (result == 0)
          listener->OnInviteAccepted(user.c_str(), seq, extend.c_str());
        else
          listener->OnInviteRejected(user.c_str(), seq, result == 1 ? 0 : 1, extend.c_str());
      }
      return true;
    }
    case kGsInviteIncome: {
      const uint32_t seq = ReadSeqId(document);
      const std::string user = TextOf(ReadString(document, "user_id"));
      const std::string group = TextOf(ReadString(document, "group_id"));
      const std::string extend = TextOf(ReadString(document, "extend_info"));
      WBASELIB::WAutoLock hold(&m_lock);
      bool known = false;
      // A repeated notice from the same inviter with the same id updates the group and keeps the
      // age, so repeats do not extend the waiting time. Listeners are still told again below.
      for (Incoming& entry : m_incoming) {
        if (entry.inviterId == user && entry.inviteId == seq) {
          entry.groupId = group;
          known = true;
          break;
        }
      }
      if (!known) {
        // Bounded: expiry frees one entry a second, a stream of notices could outgrow it.
        if (m_incoming.size() >= kMaxIncoming) {
          // A copy, because pop_front destroys the element while its id and inviter are still
          // needed. New entries are appended at the back, so the front is the oldest.
          const Incoming oldest = m_incoming.front();
          m_incoming.pop_front();
          AVMP_LOG(2, "too many invitations, dropping the oldest inviteid:%d", int(oldest.inviteId));
          for (auto* listener : Listeners()) listener->OnInviteCanceled(oldest.inviterId.c_str(), oldest.inviteId, 2);
        }
        m_incoming.push_back(Incoming{user, seq, group, 0});
      }
      for (auto* listener : Listeners()) listener->OnInviteIncome(user.c_str(), seq, group.c_str(), extend.c_str());
      return true;
    }
    case kGsInviteWithdrawn:
    case kGsInviteEnded: {
      const uint32_t seq = ReadSeqId(document);
      const std::string user = TextOf(ReadString(document, "user_id"));
      WBASELIB::WAutoLock hold(&m_lock);
      for (auto it = m_incoming.begin(); it != m_incoming.end(); ++it) {
        // The entry may already be gone, through an answer or expiry; the listeners are told in
        // any case.
        if (it->inviteId == seq) {
          m_incoming.erase(it);
          break;
        }
      }
      for (auto* listener : Listeners())
        listener->OnInviteCanceled(user.c_str(), seq, commandId == kGsInviteWithdrawn ? 1 : 0);
      return true;
    }
    // These confirmations need no action, but they return true so that they count as handled.
    case kGsAbandonReply:
    case kGsInviteAnswerReply:
      return true;
    default:
      return false;
  }
}

// Ages the pending invitations by one step per call and expires at most one received and one sent
// invitation. Entries behind an expired one are not aged in that call: if two are both one step
// short, the first goes now and the second on the next call.
void OnlineBusinessImpl::Tick() {
  WBASELIB::WAutoLock hold(&m_lock);
  for (auto it = m_incoming.begin(); it != m_incoming.end(); ++it) {
    // The age starts at 0 and is raised before the comparison, so with a limit of 3 an entry would
    // pass at 1 and 2 and expire at 3.
    if (++it->age < kExpiryTicks) continue;
    // Copied before the erase, which destroys the entry; leaving the loop afterwards avoids using
    // the invalid iterator.
    const Incoming expired = *it;
    m_incoming.erase(it);
    for (auto* listener : Listeners()) listener->OnInviteCanceled(expired.inviterId.c_str(), expired.inviteId, 2);
    break;
  }
  for (auto it = m_outgoing.begin(); it != m_outgoing.end(); ++it) {
    if (++it->second.age < kExpiryTicks) continue;
    const uint32_t id = it->first;
    // Holds only the users who have not answered. If all of them did, the entry disappears without
    // a listener call.
    const std::set<std::string> users = std::move(it->second.users);
    m_outgoing.erase(it);
    for (auto* listener : Listeners()) {
      for (const std::string& user : users) listener->OnInviteRejected(user.c_str(), id, 2, "");
    }
    break;
  }
}

// Drops pending invitations without telling the listeners. Listeners stay registered and the id
// counter runs on, so later requests do not start again at 1.
void OnlineBusinessImpl::Reset() {
  WBASELIB::WAutoLock hold(&m_lock);
  m_incoming.clear();
  m_outgoing.clear();
}

size_t OnlineBusinessImpl::IncomingCount() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_incoming.size();
}

}  // namespace jwp_port
