/*
 * Answers presence and invitation calls from scripted results and ids, and lets a test play the
 * far side through the Fire* methods. Note records a call and looks up its result; Request adds a
 * request id on success, InviteUsers an invite id and a stored batch. No callback follows a call
 * by itself: the test takes the id handed out and fires the answer. One lock guards the state and
 * is released while listeners run, so RemoveListener relies on the passes counted in m_calling.
 */
#include "tests/support/FakeJwpOnline.h"

#include <algorithm>

namespace testsupport {

namespace {

std::string TextOrNull(const char* text) { return text ? text : "null"; }

// {"7", "8"} gives "7,8". The comma depends on the text so far, so an empty text at the front
// leaves no mark: {"", "7"} gives "7".
std::string JoinTexts(const std::vector<sonvix::JwpText>& texts) {
  std::string joined;
  for (const auto& text : texts) joined += (joined.empty() ? "" : ",") + std::string(text.c_str());
  return joined;
}

}  // namespace

// The code holds for every later call of that operation until it is set again. The key is the name
// passed to Note, such as "InviteUsers".
void FakeJwpOnline::SetResult(const std::string& operation, HRESULT code) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_results[operation] = code;
}

// Replaces ids still left from an earlier script. An empty list goes back to counting on from the
// last id used.
void FakeJwpOnline::SetInviteIds(const std::vector<uint32_t>& ids) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_inviteIds.assign(ids.begin(), ids.end());
}

void FakeJwpOnline::SetNextRequestId(uint32_t id) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_nextRequestId = id;
}

template <class Call>
void FakeJwpOnline::Fire(Call call) {
  // Capturing call by reference works because the join below comes before the return; the same
  // holds for the arguments the Fire* lambdas refer to.
  std::thread thread([this, &call] {
    std::vector<sonvix::IJwpOnlineListener*> listeners;
    const auto self = std::this_thread::get_id();
    {
      std::lock_guard<std::mutex> hold(m_lock);
      listeners = m_listeners;
      // Copy and count share one lock, so a removal either comes first and is not in the copy, or
      // comes later and finds this thread to wait for.
      ++m_calling[self];
    }
    for (auto* listener : listeners) {
      {
        // Skip a listener removed since the pass began.
        std::lock_guard<std::mutex> hold(m_lock);
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) continue;
      }
      // Runs unlocked because a listener may well answer with AcceptInvite or another call, and
      // Note takes m_lock.
      call(listener);
    }
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (--m_calling[self] == 0) m_calling.erase(self);
    }
    m_callsEnded.notify_all();
  });
  thread.join();
}

void FakeJwpOnline::FireStatePage(int32_t result, uint32_t requestId, const std::vector<sonvix::JwpUserEntry>& page,
                                  int32_t totalPages, int32_t currentPage) {
  Fire([&](sonvix::IJwpOnlineListener* l) {
    l->OnRefreshUserStatusFinished(result, requestId, page, totalPages, currentPage);
  });
}

void FakeJwpOnline::FireStatePages(int32_t result, uint32_t requestId,
                                   const std::vector<std::vector<sonvix::JwpUserEntry>>& pages) {
  // Each page is a full pass on its own thread, finished before the next starts, so listeners get
  // them in order: three pages arrive as 0, 1 and 2 of 3. An empty list fires nothing; to report
  // no users, pass one empty page.
  for (size_t i = 0; i < pages.size(); ++i)
    FireStatePage(result, requestId, pages[i], int32_t(pages.size()), int32_t(i));
}

void FakeJwpOnline::FireInviteIncome(const char* inviterId, uint32_t inviteId, const char* message) {
  // The group id is always "group"; a test that needs another can't set it here.
  Fire([&](sonvix::IJwpOnlineListener* l) { l->OnInviteIncome(inviterId, inviteId, "group", message); });
}

void FakeJwpOnline::FireInviteAccepted(const char* userId, uint32_t inviteId) {
  Fire([&](sonvix::IJwpOnlineListener* l) { l->OnInviteAccepted(userId, inviteId, ""); });
}

void FakeJwpOnline::FireInviteRejected(const char* userId, uint32_t inviteId, int32_t reason) {
  Fire([&](sonvix::IJwpOnlineListener* l) { l->OnInviteRejected(userId, inviteId, reason, ""); });
}

void FakeJwpOnline::FireInviteCanceled(const char* inviterId, uint32_t inviteId, int32_t reason) {
  Fire([&](sonvix::IJwpOnlineListener* l) { l->OnInviteCanceled(inviterId, inviteId, reason); });
}

void FakeJwpOnline::FireTerminalStateChanged(const char* userId, const sonvix::JwpUserState& state) {
  Fire([&](sonvix::IJwpOnlineListener* l) { l->OnUserTerminalStateChanged(userId, state); });
}

std::vector<std::string> FakeJwpOnline::Calls() {
  // Returns a copy, so a test can look through it while other threads go on calling.
  std::lock_guard<std::mutex> hold(m_lock);
  return m_calls;
}

std::vector<FakeJwpOnline::Batch> FakeJwpOnline::Batches() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_batches;
}

size_t FakeJwpOnline::ListenerCount() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_listeners.size();
}

// A call scripted to fail is recorded as well. The lock is released on return, and callers that
// need more state must take it again.
HRESULT FakeJwpOnline::Note(const std::string& operation, const std::string& arguments) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_calls.push_back(operation + "(" + arguments + ")");
  const auto found = m_results.find(operation);
  return found == m_results.end() ? S_OK : found->second;
}

HRESULT FakeJwpOnline::Request(const std::string& operation, const std::string& arguments, uint32_t* requestId) {
  const HRESULT hr = Note(operation, arguments);
  // An id is used up only on success and with somewhere to put it. From 1, a success, a failure
  // and a success hand out 1, nothing and 2.
  if (FAILED(hr) || !requestId) return hr;
  std::lock_guard<std::mutex> hold(m_lock);
  *requestId = m_nextRequestId++;
  return hr;
}

// Listeners are held as bare pointers, once each, and must be removed before they are destroyed.
// Adding and removing are not recorded in Calls.
HRESULT FakeJwpOnline::AddListener(sonvix::IJwpOnlineListener* listener) {
  if (!listener) return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(m_lock);
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
  return S_OK;
}

HRESULT FakeJwpOnline::RemoveListener(sonvix::IJwpOnlineListener* listener) {
  if (!listener) return E_INVALIDARG;
  std::unique_lock<std::mutex> hold(m_lock);
  std::erase(m_listeners, listener);
  // Calls that other threads have begun end before this returns.
  const auto self = std::this_thread::get_id();
  m_callsEnded.wait(hold, [&] {
    // Called from inside a callback, only this thread is in m_calling and the wait ends at once;
    // called from elsewhere, it lasts until that callback's whole pass is over.
    return std::all_of(m_calling.begin(), m_calling.end(), [&](const auto& c) { return c.first == self; });
  });
  return S_OK;
}

HRESULT FakeJwpOnline::QueryUsersState(const std::vector<sonvix::JwpText>& userIds, uint32_t* requestId) {
  // An empty query is neither recorded nor given a request id. The answer 1 passes SUCCEEDED, so a
  // caller has to compare with S_OK to notice.
  if (userIds.empty()) return 1;
  return Request("QueryUsersState", JoinTexts(userIds), requestId);
}

HRESULT FakeJwpOnline::QueryCompanyUsersState(uint32_t* requestId) {
  return Request("QueryCompanyUsersState", "", requestId);
}

HRESULT FakeJwpOnline::UnsubscribeState(uint32_t* requestId) { return Request("UnsubscribeState", "", requestId); }

HRESULT FakeJwpOnline::SetCustomState(const char* customState) { return Note("SetCustomState", TextOrNull(customState)); }

HRESULT FakeJwpOnline::InviteUsers(const std::vector<sonvix::JwpText>& userIds, const std::vector<sonvix::JwpAlias>&,
                                   const char* groupId, const char* extendInfo, uint32_t* inviteId) {
  const HRESULT hr = Note("InviteUsers", JoinTexts(userIds) + "|" + TextOrNull(groupId));
  // A failed invitation stores no batch and uses up no id.
  if (FAILED(hr)) return hr;
  std::lock_guard<std::mutex> hold(m_lock);
  uint32_t id = m_nextInviteId;
  if (!m_inviteIds.empty()) {
    id = m_inviteIds.front();
    m_inviteIds.pop_front();
  }
  // Counting goes on from the id just used, scripted or not: with 7001 and 7002 scripted, the
  // third batch gets 7003.
  m_nextInviteId = id + 1;
  Batch batch;
  for (const auto& user : userIds) batch.users.emplace_back(user.c_str());
  batch.code = TextOrNull(groupId);
  batch.message = TextOrNull(extendInfo);
  batch.inviteId = id;
  m_batches.push_back(std::move(batch));
  if (inviteId) *inviteId = id;
  return hr;
}

HRESULT FakeJwpOnline::AbandonInvite(const std::vector<sonvix::JwpText>& userIds, const std::vector<sonvix::JwpAlias>&,
                                     uint32_t inviteId) {
  // Only recorded: the batch stays in Batches. Neither this nor the accept and reject calls check
  // that the invite id was ever handed out.
  return Note("AbandonInvite", JoinTexts(userIds) + "|" + std::to_string(inviteId));
}

HRESULT FakeJwpOnline::AcceptInvite(const char* inviterId, uint32_t inviteId, const char* extendInfo) {
  return Note("AcceptInvite", TextOrNull(inviterId) + "|" + std::to_string(inviteId) + "|" + TextOrNull(extendInfo));
}

HRESULT FakeJwpOnline::RejectInvite(const char* inviterId, uint32_t inviteId, const char* extendInfo) {
  return Note("RejectInvite", TextOrNull(inviterId) + "|" + std::to_string(inviteId) + "|" + TextOrNull(extendInfo));
}

}  // namespace testsupport
