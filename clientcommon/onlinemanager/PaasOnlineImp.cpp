/*
 * Signs a user in over the access connection and passes the results on to the registered notifies,
 * the presence object and the meeting tunnel. The login state ties the parts together: 0 signed
 * out, 1 login or reconnect under way, 2 signed in. Login sets 1, the connection's callbacks move
 * it to 2 or 0, and the tunnel refuses to join or leave unless it is 2. InitModel has to run
 * before the rest and UninitModel before destruction. Stored parameters and properties are guarded
 * by m_lock, which is not held while notifies run.
 */
#include "clientcommon/onlinemanager/PaasOnlineImp.h"

#include <cstring>
#include <strings.h>

#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "base/guid_text.h"
#include "clientcommon/onlinemanager/HttpHelper.h"
#include "clientcommon/onlinemanager/OnlineLog.h"
#include "clientcommon/onlinemanager/UserIdText.h"
#include "clientcommon/onlinemanager/UserOnlineImp.h"

namespace onlinemanager {

namespace {

// Keys of GetConnectProperty. The first holds "true" or "false"; the two conflict values appear
// once a login has been refused, or the connection ended, because of a login elsewhere.
constexpr int32_t kPropertyOnline = 0;
constexpr int32_t kPropertyConflictState = 1;
constexpr int32_t kPropertyConflictDevice = 2;

bool HasHttpScheme(const std::string& address) {
  return strncasecmp(address.c_str(), "http://", 7) == 0 || strncasecmp(address.c_str(), "https://", 8) == 0;
}

}  // namespace

// ---------------------------------------------------------------- PaaS online object

PaasOnlineImp::PaasOnlineImp(sonvix::IJwpConnection** connection, IUnknown* webRequest)
    : m_connection(connection) {
  OnlineLog("%s()\n", "PaasOnlineImp");
  m_http_helper = std::make_unique<HttpHelper>();
  // A helper that can't be bound is dropped, and its absence makes Login refuse http and https
  // addresses. Other addresses still work, with a null helper.
  if (!m_http_helper->Bind(webRequest)) m_http_helper.reset();
}

// Covers an object destroyed without UninitModel: destroying a std::thread that is still joinable
// would end the process.
PaasOnlineImp::~PaasOnlineImp() { StopTriggers(); }

bool PaasOnlineImp::InitModel(void* /*componentFactory*/) {
  OnlineLog("%s()\n", "InitModel");
  // Set before the tunnel becomes a listener, because its callbacks reach this object through the
  // owner and return early without one.
  m_tunnel.m_owner.store(this);
  {
    std::lock_guard<std::mutex> hold(m_triggerLock);
    // UninitModel leaves this flag set, so it has to be cleared for TriggerNotify to work after a
    // new InitModel.
    m_stopTriggers = false;
  }
  sonvix::IJwpConnection* connection = Connection();
  if (!connection) {
    OnlineLog("PaasOnlineImp::InitModel Failed, m_jwp_connection = nullptr.\n");
    return false;
  }
  connection->AddListener(this);
  connection->AddListener(&m_tunnel);
  if (!m_online) {
    void* business = nullptr;
    if (FAILED(connection->QueryBusiness(sonvix::IID_IJwpOnline, &business))) {
      OnlineLog("PaasOnlineImp::InitModel Get Jwp Online Component Fail.\n");
      return false;
    }
    m_online = static_cast<sonvix::IJwpOnline*>(business);
  }
  if (m_user_online || !m_online) return true;
  m_user_online = std::make_unique<UserOnlineImp>(&m_online);
  // A presence object that fails to start is dropped but does not fail this call; GetUserOnline
  // then answers E_FAIL.
  if (!m_user_online->InitModel()) {
    OnlineLog("%s, m_user_online=%p, InitModel failed.\n", "InitModel", static_cast<void*>(m_user_online.get()));
    m_user_online.reset();
  }
  return true;
}

bool PaasOnlineImp::UninitModel() {
  // Removing a listener waits for the connection's calls to it on other threads.
  if (sonvix::IJwpConnection* connection = Connection()) {
    connection->RemoveListener(this);
    connection->RemoveListener(&m_tunnel);
  }
  // Presence goes before m_online is cleared, because it was given that member's address.
  if (m_user_online) {
    m_user_online->UninitModel();
    m_user_online.reset();
  }
  m_online = nullptr;
  // Sent after the listeners are removed, so this object does not hear the result.
  Logout();
  StopTriggers();
  // From here on the tunnel finds no connection, and its JoinMeeting and LeaveMeeting return
  // false.
  m_tunnel.m_owner.store(nullptr);
  return true;
}

// True means that the request was sent; whether the user is signed in comes later through
// OnLoginResult. An empty address or user id 0 is refused before anything changes.
bool PaasOnlineImp::Login(const PaasLoginParam& param, bool force) {
  OnlineLog("%s()\n", "Login");
  sonvix::IJwpConnection* connection = Connection();
  if (!connection || param.serverAddrLink.empty() || param.userId == 0) return false;
  if (HasHttpScheme(param.serverAddrLink) && !m_http_helper) {
    OnlineLog("Login online server address is HTTP protocel, but m_http_helper == nullptr.\n");
    return false;
  }
  const std::string userId = std::to_string(param.userId);
  const std::string companyId = std::to_string(param.companyId);
  m_extendInfo = "{\"tt\":" + std::to_string(param.terminalType) + "}";
  {
    // Stored before the request goes out: OnLoginResult reads the user and terminal type from
    // here, and Relogin sends the same parameters again.
    std::lock_guard<std::mutex> hold(m_lock);
    m_param = param;
  }
  // Set before the request, because the result may arrive on another thread before Login returns;
  // a later store would overwrite its 2 or 0 with 1.
  m_loginState.store(1);
  OnlineLog("Paas login param: server=%s, appid=%s, token=%s.\n", param.serverAddrLink.c_str(), param.appId.c_str(),
            param.token.empty() ? "" : "***");
  OnlineLog("Paas login param: deviceid=%s, companyid=%s, userid=%s.\n", param.deviceId.c_str(), companyId.c_str(),
            userId.c_str());
  OnlineLog("Paas login param: mutex=%s, ext=%s.\n", param.mutexTerminal.c_str(), m_extendInfo.c_str());
  OnlineLog("Paas login param: force=%d, registeruser=%d.\n", int(force), int(param.isRegisterUser));
  const HRESULT hr = connection->Login(param.serverAddrLink.c_str(), m_http_helper.get(), param.appId.c_str(),
                                       param.token.c_str(), param.deviceId.c_str(), companyId.c_str(), userId.c_str(),
                                       param.mutexTerminal.c_str(), m_extendInfo.c_str(), force,
                                       param.isRegisterUser);
  if (FAILED(hr)) {
    OnlineLog("Login PaaS failed, ret(0x%x).\n", unsigned(hr));
    return false;
  }
  return true;
}

bool PaasOnlineImp::Relogin(bool force) {
  // Works on a copy, because Login takes m_lock itself and the mutex is not recursive. User id 0
  // means that no login was stored yet.
  PaasLoginParam param;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    param = m_param;
  }
  if (param.userId == 0) return false;
  // In state 2 there is nothing to send, in state 0 the stored login is repeated, and in state 1
  // the call is refused because an attempt is already under way.
  switch (m_loginState.load()) {
    case 2:
      return true;
    case 0:
      return Login(param, force);
    default:
      return false;
  }
}

bool PaasOnlineImp::Logout() {
  OnlineLog("%s()\n", "Logout");
  sonvix::IJwpConnection* connection = Connection();
  if (!connection) return false;
  if (FAILED(connection->Logout())) {
    OnlineLog("Logout failed.\n");
    return false;
  }
  return true;
}

// The buffer has to hold the text and its zero byte. For "true" a size of 4 fails and sets needed
// to 5; a size of 5 succeeds. An unknown key or a bad buffer fails without setting needed.
bool PaasOnlineImp::GetConnectProperty(int32_t key, char* buffer, int32_t size, int32_t* needed) {
  if (!buffer || size <= 0) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  const auto found = m_properties.find(key);
  if (found == m_properties.end()) return false;
  const std::string& text = found->second;
  if (text.size() >= size_t(size)) {
    if (needed) *needed = int32_t(text.size() + 1);
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  buffer[size - 1] = '\0';
  return true;
}

// Asks for the current state to be reported on a separate thread, so the caller is not called back
// from inside this call. Requests are counted, not merged: two quick calls give two passes.
bool PaasOnlineImp::TriggerNotify() {
  std::lock_guard<std::mutex> hold(m_triggerLock);
  if (m_stopTriggers) return false;
  // Started by the first request and then reused; the new thread waits for m_triggerLock until
  // this call returns.
  if (!m_triggerThread.joinable()) m_triggerThread = std::thread([this] { RunTriggers(); });
  ++m_pendingTriggers;
  m_triggerWake.notify_one();
  return true;
}

void PaasOnlineImp::RunTriggers() {
  std::unique_lock<std::mutex> hold(m_triggerLock);
  for (;;) {
    m_triggerWake.wait(hold, [this] { return m_stopTriggers || m_pendingTriggers > 0; });
    if (m_stopTriggers) return;
    --m_pendingTriggers;
    // The lock is dropped for the calls, so that a notify may use TriggerNotify, which takes the
    // same non-recursive mutex.
    hold.unlock();
    // Reads the state when the pass runs, not when it was requested. State 1 is reported as
    // offline too.
    if (m_loginState.load() == 2)
      m_notifies.Notify([](IPaasOnlineNotify* n) { n->OnOnline(); });
    else
      m_notifies.Notify([](IPaasOnlineNotify* n) { n->OnOffline(kOfflineNotOnline); });
    hold.lock();
  }
}

// Requests not yet started are dropped, while a pass already running is waited for. A notify
// called by RunTriggers must not cause this call, as the thread would then join itself.
void PaasOnlineImp::StopTriggers() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> hold(m_triggerLock);
    m_stopTriggers = true;
    m_pendingTriggers = 0;
    // Moved out under the lock and joined without it, because RunTriggers needs the lock to see
    // the stop flag. A second call finds no thread and returns.
    thread = std::move(m_triggerThread);
  }
  m_triggerWake.notify_all();
  if (thread.joinable()) thread.join();
}

int32_t PaasOnlineImp::GetUserOnline(IUserOnline** out) {
  if (!out) {
    OnlineLog("PaasOnlineImp::GetUserOnline param error.\n");
    return E_FAIL;
  }
  if (!m_user_online) {
    OnlineLog("PaasOnlineImp::GetUserOnline m_user_online = nullptr.\n");
    return E_FAIL;
  }
  *out = m_user_online.get();
  return 0;
}

int32_t PaasOnlineImp::GetMeetingTunnel(IMeetingTunnel** out) {
  OnlineLog("%s()\n", "GetMeetingTunnel");
  if (!out) {
    OnlineLog("PaasOnlineImp::GetMeetingTunnel param error.\n");
    return E_FAIL;
  }
  *out = &m_tunnel;
  return 0;
}

int32_t PaasOnlineImp::SetReconnectionStrategy(IReconnectionStrategy* strategy) {
  // A plain pointer without ownership: the strategy has to stay alive while it is set, since
  // OnReconnectStart calls it from the connection's side.
  m_strategy.store(strategy);
  return 0;
}

// This and the next three methods just forward to the notifies, with type telling them which
// tunnel is meant; none of them changes the login state.
void PaasOnlineImp::OnReadyReconnect(int32_t type) {
  m_notifies.Notify([type](IPaasOnlineNotify* n) { n->OnReadyReconnect(type); });
}

void PaasOnlineImp::OnReconnectStart(int32_t type) {
  m_notifies.Notify([type](IPaasOnlineNotify* n) { n->OnReconnectStart(type); });
}

void PaasOnlineImp::OnReconnectSucess(int32_t type) {
  m_notifies.Notify([type](IPaasOnlineNotify* n) { n->OnReconnectSucess(type); });
}

void PaasOnlineImp::OnReconnectFail(int32_t type, int32_t error) {
  m_notifies.Notify([type, error](IPaasOnlineNotify* n) { n->OnReconnectFail(type, error); });
}

void PaasOnlineImp::SetProperty(int32_t key, const std::string& value) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_properties[key] = value;
}

uint32_t PaasOnlineImp::StoredUserId() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_param.userId;
}

void PaasOnlineImp::OnLoginResult(int32_t error, const char* conflictGuid, const char* conflictState,
                                  const char* conflictExtendInfo) {
  OnlineLog("%s(), errCode=%d.\n", "OnLoginResult", error);
  if (error == 0) {
    // State and property are set before the notifies run, so a notify that asks back from its
    // callback already sees the new values.
    m_loginState.store(2);
    SetProperty(kPropertyOnline, "true");
    m_notifies.Notify([](IPaasOnlineNotify* n) { n->OnOnline(); });
    if (m_user_online) {
      PaasLoginParam param;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        param = m_param;
      }
      // The local user is set first, so that presence knows whose login succeeded when it gets the
      // result.
      m_user_online->SetLocalUser(param.userId, param.terminalType);
      m_user_online->OnLoginResult(error);
    }
    return;
  }
  if (error == kErrorLoggedInElsewhere) {
    OnlineLog("%s(), szConflictDeviceId=%s.\n", "OnLoginResult", OrEmpty(conflictGuid));
    OnlineLog("%s(), szConflictCustomState=%s.\n", "OnLoginResult", OrEmpty(conflictState));
    OnlineLog("%s(), szConflictExtendInfo=%s.\n", "OnLoginResult", OrEmpty(conflictExtendInfo));
    // Stored before OnOffline goes out, so a notify can fetch both conflict values from its
    // callback. A later successful login does not erase them.
    SetProperty(kPropertyConflictState, OrEmpty(conflictState));
    SetProperty(kPropertyConflictDevice, OrEmpty(conflictGuid));
  }
  m_loginState.store(0);
  SetProperty(kPropertyOnline, "false");
  m_notifies.Notify([error](IPaasOnlineNotify* n) { n->OnOffline(error); });
  if (m_user_online) {
    m_user_online->SetLocalUser(0, 0);
    m_user_online->OnLoginResult(error);
  }
}

void PaasOnlineImp::OnLogoutResult(int32_t reason) {
  OnlineLog("%s(), errCode=%d.\n", "OnLogouted", reason);
  m_loginState.store(0);
  SetProperty(kPropertyOnline, "false");
  // Presence is told before the notifies here, the reverse of OnLoginResult.
  if (m_user_online) {
    m_user_online->SetLocalUser(0, 0);
    m_user_online->OnLogouted();
  }
  // A logout forced by a login elsewhere gets its own code, which sets it apart from a login
  // refused for that reason; other reasons pass unchanged.
  const int32_t offline = reason == kErrorLoggedInElsewhere ? kOfflineForcedLogout : reason;
  m_notifies.Notify([offline](IPaasOnlineNotify* n) { n->OnOffline(offline); });
}

// Back in state 0, Relogin can send the stored login again. Presence is told of a logout, while
// the notifies get a failed reconnect and no OnOffline.
void PaasOnlineImp::StopReconnecting() {
  m_loginState.store(0);
  if (m_user_online) m_user_online->OnLogouted();
  OnReconnectFail(kTunnelPaas, kReconnectStopped);
}

// ---------------------------------------------------------------- type-1 tunnel

sonvix::IJwpConnection* PaasOnlineImp::JwpTunnel::Connection() const {
  PaasOnlineImp* owner = m_owner.load();
  return owner ? owner->Connection() : nullptr;
}

// Null unless there is an owner with a stored user in state 2, so joining and leaving are refused
// during a login or reconnect.
PaasOnlineImp* PaasOnlineImp::JwpTunnel::SignedInOwner() const {
  PaasOnlineImp* owner = m_owner.load();
  if (!owner || owner->StoredUserId() == 0 || owner->LoginState() != 2) return nullptr;
  return owner;
}

void PaasOnlineImp::JwpTunnel::NotifyJoinResult(int32_t error) {
  m_notifies.Notify([error](IMeetingTunnelNotify* n) { n->OnJoinMeetingResult(error); });
}

// True means that the join was sent; its outcome reaches the notifies as OnJoinMeetingResult.
bool PaasOnlineImp::JwpTunnel::JoinMeeting(const void* param) {
  OnlineLog("%s()\n", "JoinMeeting");
  sonvix::IJwpConnection* connection = Connection();
  if (!connection) return false;
  if (!SignedInOwner()) {
    OnlineLog("JoinMeeting failed, current not logged in.\n");
    return false;
  }
  if (!param) {
    OnlineLog("JoinMeeting failed, guid = nullptr.\n");
    return false;
  }
  GUID guid;
  // param has to point at a whole GUID of 16 bytes. It is copied because a void pointer promises
  // no alignment.
  std::memcpy(&guid, param, sizeof(guid));
  char text[64] = {};
  WBASELIB::GuidToString(&guid, text, int(sizeof(text)));
  std::string groupId;
  // The group id is the GUID's text without braces.
  for (const char* c = text; *c; ++c)
    if (*c != '{' && *c != '}') groupId += *c;
  // Pending before the join is sent: its result may come on another thread before
  // JoinGroup returns, and must clear the flag.
  m_joinPending.store(true);
  const int32_t result = connection->JoinGroup(groupId.c_str());
  if (result != 0) {
    // Cleared again, or the next reconnect would report a result for a join that was not accepted.
    m_joinPending.store(false);
    OnlineLog("JoinMeeting failed, code(%d).\n", result);
    return false;
  }
  return true;
}

bool PaasOnlineImp::JwpTunnel::LeaveMeeting() {
  OnlineLog("%s()\n", "LeaveMeeting");
  sonvix::IJwpConnection* connection = Connection();
  if (!connection) return false;
  if (!SignedInOwner()) {
    OnlineLog("%s call failed, current not logged in.\n", "LeaveMeeting");
    return false;
  }
  const HRESULT hr = connection->LeaveGroup();
  if (FAILED(hr)) {
    OnlineLog("JoinMeeting failed, ret(0x%x).\n", unsigned(hr));
    return false;
  }
  // After leaving, a reconnect has no join to report. When LeaveGroup fails the flag stays as it
  // was.
  m_joinPending.store(false);
  return true;
}

void PaasOnlineImp::JwpTunnel::OnJoinGroupResult(int32_t error) {
  OnlineLog("%s()\n", "OnJoinGroupResult");
  OnlineLog("errCode=%d.\n", error);
  // Cleared before the notifies run: one that joins again from its callback sets the flag anew,
  // and a later clear would wipe that out.
  m_joinPending.store(false);
  NotifyJoinResult(error);
}

void PaasOnlineImp::JwpTunnel::OnLeaveGroupResult(int32_t error) {
  OnlineLog("%s()\n", "OnLeaveGroupResult");
  OnlineLog("errCode=%d.\n", error);
  m_notifies.Notify([error](IMeetingTunnelNotify* n) { n->OnLeaveMeetingResult(error); });
}

void PaasOnlineImp::JwpTunnel::OnGroupUserJoined(const char* userId) {
  OnlineLog("%s()\n", "OnGroupUserJoined");
  const uint32_t id = UserIdOf(userId);
  OnlineLog("remoteUserId=%u.\n", id);
  // The interface takes a signed id, so 3000000000 arrives as -1294967296; a cast back to uint32_t
  // restores it.
  m_notifies.Notify([id](IMeetingTunnelNotify* n) { n->OnMeetingUserJoined(int32_t(id)); });
}

void PaasOnlineImp::JwpTunnel::OnGroupUserLeaved(const char* userId) {
  OnlineLog("%s()\n", "OnGroupUserLeaved");
  const uint32_t id = UserIdOf(userId);
  OnlineLog("remoteUserId=%u.\n", id);
  m_notifies.Notify([id](IMeetingTunnelNotify* n) { n->OnMeetingUserLeaved(int32_t(id)); });
}

// Decides how a lost connection goes on: 1 goes with a reported start, 2 with a stop, and 0 is the
// answer when the strategy names neither, in which case no start or failure is reported.
int32_t PaasOnlineImp::JwpTunnel::OnReconnectStart() {
  // Read and cleared in one step, so a pending join is reported as cut once and not again at the
  // next attempt.
  if (m_joinPending.exchange(false)) {
    OnlineLog("%s, join result notify\n", "OnReconnectStart");
    NotifyJoinResult(kJoinCutByReconnect);
  }
  PaasOnlineImp* owner = m_owner.load();
  if (!owner) return 2;
  if (owner->m_user_online) owner->m_user_online->OnReconnectStart();
  int32_t online = 2;
  // Just the step from 2 to 1 reports OnReadyReconnect. A further attempt finds 1 and skips it, so
  // the notifies hear it once per lost sign-in.
  if (owner->m_loginState.compare_exchange_strong(online, 1)) {
    OnlineLog("%s()\n", "OnReconnectStart");
    owner->OnReadyReconnect(m_type);
  }
  // Loaded once, so the null test and the call use the same pointer even if
  // SetReconnectionStrategy runs meanwhile.
  IReconnectionStrategy* strategy = owner->m_strategy.load();
  if (!strategy) {
    OnlineLog("Reconnect can't work, strategy == nullptr.\n");
    owner->StopReconnecting();
    return 2;
  }
  // Asked at each attempt, so a strategy can allow some attempts and then end them with 2.
  switch (strategy->GetStrategy()) {
    case 1:
      owner->OnReconnectStart(m_type);
      return 1;
    case 2:
      OnlineLog("Reconnect stoped.\n");
      owner->StopReconnecting();
      return 2;
    default:
      return 0;
  }
}

void PaasOnlineImp::JwpTunnel::OnReconnectSucess() {
  OnlineLog("%s()\n", "OnReconnectSucess");
  PaasOnlineImp* owner = m_owner.load();
  if (!owner) return;
  // Stored before the notifies are called, so that one may join a meeting again from its callback.
  owner->m_loginState.store(2);
  owner->OnReconnectSucess(m_type);
  if (owner->m_user_online) owner->m_user_online->OnReconnectSucess();
}

void PaasOnlineImp::JwpTunnel::OnConnectionError(int32_t error, const char* conflictGuid) {
  PaasOnlineImp* owner = m_owner.load();
  if (!owner) return;
  // The null test is needed because SetProperty takes a std::string, which can't be built from
  // null. The login state is left alone here.
  if (error == kErrorLoggedInElsewhere && conflictGuid) owner->SetProperty(kPropertyConflictDevice, conflictGuid);
  owner->OnReconnectFail(m_type, error);
}

}  // namespace onlinemanager
