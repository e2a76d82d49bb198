/*
 * Stands in for an access connection in tests: a call is noted under its name, the noted result is
 * what it answers, and on success the call hands its scripted outcome to Later, which runs it on
 * another thread. Callbacks, scripted or fired by a test, go through CallListeners, which calls
 * out with m_lock released and counts its passes per thread in m_calling. RemoveListener waits on
 * those counts. Threads of scripted outcomes gather in m_threads until WaitIdle or the destructor
 * joins them.
 */
#include "tests/support/FakeJwpConnection.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"
#include "gantrel/framework/moduletable.h"

namespace testsupport {

namespace {

// Building a std::string from a null pointer is undefined, so null becomes the word "null" in the
// trace.
std::string Arg(const char* text) { return text ? text : "null"; }

}  // namespace

// The scripted threads use this object, and destroying a std::thread that is still joinable ends
// the process, so they are joined before the members go.
FakeJwpConnection::~FakeJwpConnection() { WaitIdle(); }

HRESULT FakeJwpConnection::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, sonvix::IID_IJwpConnection) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<sonvix::IJwpConnection*>(this), out);
  *out = nullptr;
  return E_NOINTERFACE;
}

void FakeJwpConnection::SetScript(const JwpConnectionScript& script) {
  // Login and its siblings copy their outcome under this lock, so an outcome already copied keeps
  // its old value when the script changes.
  std::lock_guard<std::mutex> hold(m_lock);
  m_script = script;
}

// Works on a copy of the list, so a callback may add or remove listeners without upsetting the
// loop. One added during a pass is first called in the next pass.
void FakeJwpConnection::CallListeners(const std::function<void(sonvix::IJwpConnectionListener*)>& call) {
  std::vector<sonvix::IJwpConnectionListener*> listeners;
  const auto self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> hold(m_lock);
    listeners = m_listeners;
    // Counted under the same lock as the copy: a RemoveListener that gets the lock later is bound
    // to see this pass and wait for it.
    ++m_calling[self];
  }
  for (auto* listener : listeners) {
    {
      // Skip a listener removed since the pass began.
      std::lock_guard<std::mutex> hold(m_lock);
      if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) continue;
    }
    // No lock is held here, so the listener may call back into this object. A removal that slips
    // in after the check above still waits, since this thread's entry in m_calling stays until the
    // pass ends.
    call(listener);
  }
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The entry has to go at zero because RemoveListener looks at the thread ids alone, not at the
    // counts.
    if (--m_calling[self] == 0) m_calling.erase(self);
  }
  m_callsEnded.notify_all();
}

// Since join comes before the return, callers can hand in lambdas that capture their locals by
// reference. A caller must not hold a lock that a listener takes, or the join never ends.
void FakeJwpConnection::RunOnOwnThread(const std::function<void()>& call) {
  std::thread thread(call);
  thread.join();
}

// Serves both Login and LoginOldGw. The Fire*Outcome methods start no thread themselves; their
// caller has to supply one.
void FakeJwpConnection::FireLoginOutcome(int32_t error) {
  CallListeners([=](auto* l) { l->OnLoginResult(error, nullptr, nullptr, nullptr); });
}

void FakeJwpConnection::FireJoinOutcome(int32_t error) {
  CallListeners([=](auto* l) { l->OnJoinGroupResult(error); });
}

void FakeJwpConnection::FireLeaveOutcome(int32_t error) {
  CallListeners([=](auto* l) { l->OnLeaveGroupResult(error); });
}

void FakeJwpConnection::FireLogoutOutcome(int32_t reason) {
  CallListeners([=](auto* l) { l->OnLogoutResult(reason); });
}

void FakeJwpConnection::Later(const std::optional<int32_t>& outcome, void (FakeJwpConnection::*fire)(int32_t)) {
  if (!outcome) return;
  // Copied because the new thread can outlive the caller's optional.
  const int32_t value = *outcome;
  bool now = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    now = m_script.answerBeforeReturn;
  }
  if (now) {
    RunOnOwnThread([this, fire, value] { (this->*fire)(value); });
    return;
  }
  std::lock_guard<std::mutex> hold(m_threadsLock);
  // The thread may start at once while m_threadsLock is held; if its callback makes another
  // scripted call, that call just waits here for its turn.
  m_threads.emplace_back([this, fire, value] { (this->*fire)(value); });
}

// Loops because a joined callback may itself start more. If a login callback calls JoinGroup,
// round one joins the login thread, round two the join thread, and round three finds nothing and
// returns. Must not be called from a scripted callback, whose thread would then join itself.
void FakeJwpConnection::WaitIdle() {
  for (;;) {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> hold(m_threadsLock);
      threads.swap(m_threads);
    }
    if (threads.empty()) return;
    // Joined without m_threadsLock, which a callback needs when it reaches Later.
    for (auto& thread : threads) thread.join();
  }
}

size_t FakeJwpConnection::ListenerCount() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_listeners.size();
}

std::vector<uint8_t> FakeJwpConnection::LastGatewayGuid() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_gatewayGuid;
}

void FakeJwpConnection::FireLoginResult(int32_t error, const char* guid, const char* state, const char* extendInfo) {
  RunOnOwnThread([&] { CallListeners([&](auto* l) { l->OnLoginResult(error, guid, state, extendInfo); }); });
}

void FakeJwpConnection::FireJoinGroupResult(int32_t error) {
  RunOnOwnThread([&] { FireJoinOutcome(error); });
}

void FakeJwpConnection::FireLeaveGroupResult(int32_t error) {
  RunOnOwnThread([&] { FireLeaveOutcome(error); });
}

void FakeJwpConnection::FireLogoutResult(int32_t reason) {
  RunOnOwnThread([&] { FireLogoutOutcome(reason); });
}

// Answers 1, 0 and 2 give 2; answers 1 and 0 give 0; with no listeners the result is 1. The flags
// are written on the other thread and read only after its join, so they need no lock.
int32_t FakeJwpConnection::FireReconnectStart() {
  bool anyStop = false, anyWait = false;
  RunOnOwnThread([&] {
    CallListeners([&](auto* l) {
      const int32_t answer = l->OnReconnectStart();
      anyStop |= answer == 2;
      anyWait |= answer == 0;
    });
  });
  const int32_t combined = anyStop ? 2 : anyWait ? 0 : 1;
  Note("ReconnectAnswer", std::to_string(combined));
  return combined;
}

void FakeJwpConnection::FireReconnectSuccess() {
  RunOnOwnThread([&] { CallListeners([](auto* l) { l->OnReconnectSucess(); }); });
}

void FakeJwpConnection::FireConnectionError(int32_t error, const char* guid) {
  RunOnOwnThread([&] { CallListeners([&](auto* l) { l->OnConnectionError(error, guid); }); });
}

void FakeJwpConnection::FireUserJoined(const char* userId) {
  RunOnOwnThread([&] { CallListeners([&](auto* l) { l->OnGroupUserJoined(userId); }); });
}

void FakeJwpConnection::FireUserLeft(const char* userId) {
  RunOnOwnThread([&] { CallListeners([&](auto* l) { l->OnGroupUserLeaved(userId); }); });
}

// Keeps the bare pointer and takes no reference, so the listener has to be removed before it is
// destroyed. Adding it twice keeps one entry and still answers S_OK.
HRESULT FakeJwpConnection::AddListener(sonvix::IJwpConnectionListener* listener) {
  if (!listener) return E_INVALIDARG;
  Note("AddListener");
  std::lock_guard<std::mutex> hold(m_lock);
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
  return S_OK;
}

// Answers S_OK for an unknown listener too, and waits for every pass on other threads, even one
// that never reaches this listener. The caller must not hold a lock that a running callback needs.
HRESULT FakeJwpConnection::RemoveListener(sonvix::IJwpConnectionListener* listener) {
  if (!listener) return E_INVALIDARG;
  Note("RemoveListener");
  std::unique_lock<std::mutex> hold(m_lock);
  std::erase(m_listeners, listener);
  // Calls that other threads have begun end before this returns.
  const auto self = std::this_thread::get_id();
  m_callsEnded.wait(hold, [&] {
    // This thread's own pass is left out: a listener that removes itself inside its callback would
    // otherwise wait for itself forever.
    return std::all_of(m_calling.begin(), m_calling.end(), [&](const auto& c) { return c.first == self; });
  });
  return S_OK;
}

HRESULT FakeJwpConnection::Login(const char* serverAddr, sonvix::IJwpHttpClient* client, const char* appId,
                                 const char* token, const char* deviceId, const char* companyId, const char* userId,
                                 const char* mutexType, const char* extendInfo, bool forceLogin,
                                 bool registeredUser) {
  // The client appears only as "http" or "0" and the two flags as 1 or 0, so a forced login of an
  // unregistered user ends in ",1,0".
  const HRESULT hr = Note("Login", Arg(serverAddr) + "," + (client ? "http" : "0") + "," + Arg(appId) + "," +
                                       Arg(token) + "," + Arg(deviceId) + "," + Arg(companyId) + "," + Arg(userId) +
                                       "," + Arg(mutexType) + "," + Arg(extendInfo) + "," +
                                       std::to_string(forceLogin) + "," + std::to_string(registeredUser));
  if (FAILED(hr)) return hr;
  std::optional<int32_t> outcome;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Copied and the lock released before Later, which locks m_lock itself; a std::mutex can't be
    // locked twice by one thread. The other scripted calls keep the same order.
    outcome = m_script.loginResult;
  }
  Later(outcome, &FakeJwpConnection::FireLoginOutcome);
  return hr;
}

HRESULT FakeJwpConnection::LoginOldGw(const char* meetingGuid, const char* userId, uint32_t checkCode,
                                      uint16_t sessionAppId, const char* serverAddrLink) {
  const HRESULT hr = Note("LoginOldGw", std::string(meetingGuid ? "guid" : "null") + "," + Arg(userId) + "," +
                                            std::to_string(checkCode) + "," + std::to_string(sessionAppId) + "," +
                                            Arg(serverAddrLink));
  std::optional<int32_t> outcome;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Reads exactly 16 bytes and looks for no terminator, so the caller must supply that many. A
    // null GUID leaves the earlier bytes in place, and the bytes are stored even when the call is
    // set to fail.
    if (meetingGuid) m_gatewayGuid.assign(meetingGuid, meetingGuid + 16);
    outcome = m_script.gatewayResult;
  }
  if (SUCCEEDED(hr)) Later(outcome, &FakeJwpConnection::FireLoginOutcome);
  return hr;
}

HRESULT FakeJwpConnection::Logout() {
  const HRESULT hr = Note("Logout");
  std::optional<int32_t> outcome;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    outcome = m_script.logoutResult;
  }
  if (SUCCEEDED(hr)) Later(outcome, &FakeJwpConnection::FireLogoutOutcome);
  return hr;
}

int32_t FakeJwpConnection::JoinGroup(const char* groupId) {
  const int32_t result = Note("JoinGroup", Arg(groupId));
  std::optional<int32_t> outcome;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    outcome = m_script.joinResult;
  }
  // Only 0 counts as accepted here. A result of 2 would pass SUCCEEDED, yet it starts no callback.
  if (result == 0) Later(outcome, &FakeJwpConnection::FireJoinOutcome);
  return result;
}

HRESULT FakeJwpConnection::LeaveGroup() {
  const HRESULT hr = Note("LeaveGroup");
  std::optional<int32_t> outcome;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    outcome = m_script.leaveResult;
  }
  if (SUCCEEDED(hr)) Later(outcome, &FakeJwpConnection::FireLeaveOutcome);
  return hr;
}

HRESULT FakeJwpConnection::QueryBusiness(REFIID iid, void** out) {
  const HRESULT hr = Note("QueryBusiness");
  if (!out) return E_POINTER;
  *out = nullptr;
  if (FAILED(hr)) return hr;
  // The only business on offer is m_online, a member, so the pointer handed out is good only as
  // long as this connection lives. No reference is added for it.
  if (!WBASELIB::IsEqualGuid(iid, sonvix::IID_IJwpOnline)) return HRESULT(0x80004001);  // E_NOTIMPL
  *out = static_cast<sonvix::IJwpOnline*>(&m_online);
  return S_OK;
}

namespace {

// Runs on for the whole process: the first connection made by the module is JwpConnection#0, the
// next #1, whichever test asks.
std::atomic<int> g_moduleConnections{0};

FRAMEWORKSDK::INonDelegatingUnknown* CreateModuleConnection(IUnknown* /*outer*/, IComponentFactory* /*factory*/,
                                                            HRESULT* hr) {
  auto* made = new FakeJwpConnection("JwpConnection#" + std::to_string(g_moduleConnections++));
  made->SetOwnedByReferences();
  if (hr) *hr = S_OK;
  return made;
}

const ComponentClassEntry kConnectionClasses[] = {
    {"JwpConnection", &kJwpConnectionClsid, nullptr, &CreateModuleConnection},
};

}  // namespace

HRESULT FakeJwpConnectionFillModuleTable(ModuleFunctionTable* table) {
  using Classes = FrameClassTable<kConnectionClasses>;
  return FrameFillModuleTable(table, &Classes::Get, &Classes::Create);
}

}  // namespace testsupport
