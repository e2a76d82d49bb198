#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"

#include <strings.h>
#include <tinyxml.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/ModuleUsers.h"
#include "Sonvix/wmultiavmp/jwp_port/cpquery_thread.h"
#include "base/WClock.h"
#include "base/WXmlParser.h"
#include "base/guid_text.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"

namespace jwp_port {

namespace {

constexpr size_t kMaxIdLength = 511;
constexpr uint32_t kTickIntervalMs = 1000;
constexpr size_t kCpVersionBytes = 128;

const char* const kStatusNames[] = {
    "CONN_STATUS_UNCONNECT",   "CONN_STATUS_ACCESSQUERYING", "CONN_STATUS_CP_CONNECTING",
    "CONN_STATUS_CP_CONNECTED", "CONN_STATUS_LOGINED",        "CONN_STATUS_GROUPJOING",
    "CONN_STATUS_GROUPJOINED"};

std::mutex g_settingsMutex;
std::string g_defaultQueryUrl;           // guarded by g_settingsMutex
std::atomic<uint32_t> g_replyTimeoutMs{15000};
std::atomic<bool> g_allowPlainHttpQuery{false};

bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }
std::string Text(const char* text) { return text ? text : ""; }

// Contains an http or https scheme prefix, in either case.
bool HasHttpScheme(const std::string& address) {
  std::string lower(address);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("http://") != std::string::npos || lower.find("https://") != std::string::npos;
}

// The meeting GUID (the 16 bytes at `meetingGuid`) in its registry form: lower case,
// with braces, 38 characters; empty without one.
std::string GuidText(const char* meetingGuid) {
  if (meetingGuid == nullptr) return {};
  GUID guid;
  std::memcpy(&guid, meetingGuid, sizeof guid);
  char text[40] = {};
  if (WBASELIB::GuidToString(&guid, text, int(sizeof text)) != 38) return {};
  return text;
}

std::string Masked(const uint8_t* data, uint32_t length) {
  return MaskSecrets(reinterpret_cast<const char*>(data), length);
}

}  // namespace

void JwpConnectionSettings::SetDefaultQueryUrl(const std::string& url) {
  std::lock_guard<std::mutex> hold(g_settingsMutex);
  g_defaultQueryUrl = url;
}

std::string JwpConnectionSettings::DefaultQueryUrl() {
  std::lock_guard<std::mutex> hold(g_settingsMutex);
  return g_defaultQueryUrl;
}

void JwpConnectionSettings::SetReplyTimeoutMs(uint32_t ms) { g_replyTimeoutMs.store(ms); }
uint32_t JwpConnectionSettings::ReplyTimeoutMs() { return g_replyTimeoutMs.load(); }
void JwpConnectionSettings::SetAllowPlainHttpQuery(bool allow) { g_allowPlainHttpQuery.store(allow); }
bool JwpConnectionSettings::AllowPlainHttpQuery() { return g_allowPlainHttpQuery.load(); }

const char* JwpConnectionImpl::StatusName(int32_t status) {
  return status >= 0 && status <= kGroupJoined ? kStatusNames[status] : "CONN_STATUS_UNKNOWN";
}

// ------------------------------------------------------------------ life

JwpConnectionImpl::JwpConnectionImpl(IUnknown* outer, IComponentFactory* factory, HRESULT* hr)
    : CFrameUnknown("JwpConnectionImpl", outer, factory), CBaseSession(1, 0) {
  wmultiavmp::CModuleUsers::Instance().Enter();
  m_reconnect.Init(true);
  m_query = std::make_unique<AccessQueryThread>([this](const std::string& address) { OnQueryResult(address); });
  if (factory == nullptr) {
    *hr = E_FAIL;
    return;
  }
  factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&m_pSessionManager));
  factory->QueryInterface(IID_ITimerAllocator, reinterpret_cast<void**>(&m_pTimerAllocator));
  m_global.SetSessionManager(m_pSessionManager);
  if (m_pSessionManager) m_pSessionManager->StopNetTypeDetect();
  SetGlobalInterface(&m_global);
  wmultiavmp::CSessionExecutorCenter::GetInstance().Start(m_pSessionManager);
  AVMP_LOG(2, "Construct JwpConnection Finish");
  *hr = S_OK;
}

JwpConnectionImpl::~JwpConnectionImpl() {
  // A tick that is logging out (a listener said stop) ends before this Logout begins,
  // and no further tick comes.
  FreeTickTimer();
  wmultiavmp::CSessionExecutorCenter::GetInstance().UnregisterSession(this);
  Logout();
  StopAndUnregister();
  FreeTickTimer();  // one the session thread allocated meanwhile
  m_query.reset();
  if (m_pTimerAllocator) m_pTimerAllocator->Release();
  m_pTimerAllocator = nullptr;
  m_global.Release();
  if (m_pSessionManager) m_pSessionManager->Release();
  m_pSessionManager = nullptr;
  // Nothing of this connection runs any more.
  wmultiavmp::CModuleUsers::Instance().Leave();
}

FRAMEWORKSDK::INonDelegatingUnknown* JwpConnectionImpl::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                       HRESULT* hr) {
  JwpConnectionImpl* object = FRAMEWORKSDK::NewComponent<JwpConnectionImpl>(outer, factory, hr);
  if (!object && hr && *hr != E_OUTOFMEMORY) AVMP_LOG(2, "create JwpConnection fail, hr=0x%x", unsigned(*hr));
  return object;
}

HRESULT JwpConnectionImpl::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, sonvix::IID_IJwpConnection))
    return FrameGetInterface(static_cast<sonvix::IJwpConnection*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// ------------------------------------------------------------ interface

HRESULT JwpConnectionImpl::AddListener(sonvix::IJwpConnectionListener* listener) {
  if (!listener) return E_INVALIDARG;
  WBASELIB::WAutoLock hold(&m_connLock);
  m_listeners.insert(listener);
  return S_OK;
}

HRESULT JwpConnectionImpl::RemoveListener(sonvix::IJwpConnectionListener* listener) {
  if (!listener) return E_INVALIDARG;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    m_listeners.erase(listener);
  }
  // A call to it that another thread has begun ends before this returns, unless this
  // thread is itself inside a listener call: two listeners on two threads, each removing
  // the other, would wait for each other for good.
  if (!CallingHere()) WaitForCallsElsewhere();
  return S_OK;
}

bool JwpConnectionImpl::CallingHere() {
  std::lock_guard<std::mutex> calls(m_callMutex);
  return m_calling.count(std::this_thread::get_id()) > 0;
}

std::vector<sonvix::IJwpConnectionListener*> JwpConnectionImpl::BeginCalls() {
  WBASELIB::WAutoLock hold(&m_connLock);
  std::lock_guard<std::mutex> calls(m_callMutex);
  ++m_calling[std::this_thread::get_id()];
  return {m_listeners.begin(), m_listeners.end()};
}

bool JwpConnectionImpl::Listening(sonvix::IJwpConnectionListener* listener) {
  WBASELIB::WAutoLock hold(&m_connLock);
  return m_listeners.count(listener) > 0;
}

std::vector<sonvix::IJwpBusinessBase*> JwpConnectionImpl::BeginHandlerCalls() {
  WBASELIB::WAutoLock hold(&m_connLock);
  std::lock_guard<std::mutex> calls(m_callMutex);
  ++m_calling[std::this_thread::get_id()];
  return {m_businesses.begin(), m_businesses.end()};
}

void JwpConnectionImpl::EndCalls() {
  {
    std::lock_guard<std::mutex> calls(m_callMutex);
    auto it = m_calling.find(std::this_thread::get_id());
    if (it != m_calling.end() && --it->second == 0) m_calling.erase(it);
  }
  m_callsDone.notify_all();
}

void JwpConnectionImpl::WaitForCallsElsewhere() {
  std::unique_lock<std::mutex> calls(m_callMutex);
  m_callsDone.wait(calls, [&] {
    return m_calling.empty() || (m_calling.size() == 1 && m_calling.begin()->first == std::this_thread::get_id());
  });
}

JwpConnectionImpl::Turn JwpConnectionImpl::BeginTurn() {
  std::unique_lock<std::mutex> hold(m_turnMutex);
  const pthread_t self = pthread_self();
  if (m_turnTaken && pthread_equal(m_turnThread, self)) return Turn::kNested;
  // The turn may be stopping the session's or the query's thread, so those never wait.
  const bool joinable = (IsRunning() && pthread_equal(self, GetThreadHandle())) ||
                        (m_query->IsRunning() && pthread_equal(self, m_query->GetThreadHandle()));
  if (m_turnTaken && joinable) return Turn::kBusy;
  m_turnDone.wait(hold, [&] { return !m_turnTaken; });
  m_turnTaken = true;
  m_turnThread = self;
  return Turn::kOwn;
}

void JwpConnectionImpl::EndTurn() {
  {
    std::lock_guard<std::mutex> hold(m_turnMutex);
    m_turnTaken = false;
  }
  m_turnDone.notify_all();
}

HRESULT JwpConnectionImpl::PreLogin(const char* serverAddr, sonvix::IJwpHttpClient* client, const char* appId,
                                    const char* token, const char* companyId) {
  if (Empty(appId) || Empty(token) || std::strlen(appId) > kMaxIdLength) return E_INVALIDARG;
  if (!HasHttpScheme(Text(serverAddr))) {
    AVMP_LOG(2, "PreLogin, lpszServerAddrLink %s is not http(s) addr", Text(serverAddr).c_str());
    return E_INVALIDARG;
  }
  AVMP_LOG(2, "PreLogin begin serveraddr %s", serverAddr);
  m_preLogin.exchange(1);
  return AskForCpAddr(serverAddr, client, appId, token, companyId);
}

HRESULT JwpConnectionImpl::AskForCpAddr(const char* serverAddr, sonvix::IJwpHttpClient* client, const char* appId,
                                        const char* token, const char* companyId) {
  Logout();
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    m_httpClient = client;
    m_serverType = kAccessPoint;
    m_sessionAppId = 1;
    m_serverAddr = Text(serverAddr);
    m_appId = Text(appId);
    m_token = Text(token);
    m_companyId = Text(companyId);
  }
  SetAccessPointMode(true);
  AVMP_LOG(2, "AskForCpAddr serveraddr %s", Text(serverAddr).c_str());
  return StartConnect() ? S_OK : E_FAIL;
}

HRESULT JwpConnectionImpl::Login(const char* serverAddr, sonvix::IJwpHttpClient* client, const char* appId,
                                 const char* token, const char* deviceId, const char* companyId, const char* userId,
                                 const char* mutexType, const char* extendInfo, bool forceLogin,
                                 bool registeredUser) {
  if (Empty(appId) || Empty(token) || Empty(userId) || std::strlen(appId) > kMaxIdLength ||
      std::strlen(userId) > kMaxIdLength)
    return E_INVALIDARG;
  AVMP_LOG(2, "login begin serveraddr %s, userid %s, deviceid %s", Text(serverAddr).c_str(), userId,
           Text(deviceId).c_str());
  bool same = false;
  std::string cpAddr;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    // The same values reuse a found address or the query still running; after a failed
    // query they ask again.
    same = m_serverAddr == Text(serverAddr) && m_appId == appId && m_token == token &&
           m_companyId == Text(companyId) && (!m_cpAddr.empty() || m_status == kAccessQuerying);
    m_deviceId = Text(deviceId);
    m_mutexType = Text(mutexType);
    m_extendInfo = Text(extendInfo);
    m_forceLogin = forceLogin ? 1 : 0;
    m_registeredUser = registeredUser ? 1 : 0;
    m_userId = userId;
    cpAddr = m_cpAddr;
  }
  if (same) {
    if (!cpAddr.empty()) {
      ChangeToStatus(kCpConnecting, 0);
      DoConnectServer(cpAddr);
    } else {
      AVMP_LOG(2, "login serveraddr %s, userid %s has not get cp addr", Text(serverAddr).c_str(), userId);
    }
  } else {
    const HRESULT hr = AskForCpAddr(serverAddr, client, appId, token, companyId);
    if (hr != S_OK) return hr;
  }
  m_preLogin.exchange(0);
  return S_OK;
}

HRESULT JwpConnectionImpl::LoginOldGw(const char* meetingGuid, const char* userId, uint32_t checkCode,
                                      uint16_t sessionAppId, const char* serverAddrLink) {
  if (Empty(userId)) return E_INVALIDARG;
  Logout();
  if (serverAddrLink == nullptr) return E_POINTER;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    m_serverType = kOldGateway;
    m_sessionAppId = sessionAppId;
    m_userId = userId;
    m_checkCode = checkCode;
    m_serverAddr = serverAddrLink;
    m_groupId = GuidText(meetingGuid);
  }
  // A connection that spoke to an access point before frames for the gateway again.
  SetAccessPointMode(false);
  AVMP_LOG(2, "LoginOldGw serveraddr %s, userid %s", serverAddrLink, userId);
  return StartConnect() ? S_OK : E_FAIL;
}

HRESULT JwpConnectionImpl::Logout() {
  switch (BeginTurn()) {
    case Turn::kBusy: {
      // The running turn logs out when it ends.
      std::lock_guard<std::mutex> hold(m_turnMutex);
      m_logoutPending = true;
      AVMP_LOG(2, "Logout Call, left to the running turn");
      return S_OK;
    }
    case Turn::kNested:
      LogoutSteps();
      return S_OK;
    case Turn::kOwn:
      LogoutSteps();
      {
        std::lock_guard<std::mutex> hold(m_turnMutex);
        m_logoutPending = false;
      }
      EndTurn();
      return S_OK;
  }
  return S_OK;
}

void JwpConnectionImpl::LogoutSteps() {
  int32_t serverType;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    serverType = m_serverType;
  }
  AVMP_LOG(2, "Logout Call, ServerType %u", unsigned(serverType));
  FreeTickTimer();
  StopQuery();
  LeaveGroup();
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    m_loggingOut = 1;
    m_relogin = 0;
    m_hasLoggedIn = 0;
    m_cpAddr.clear();
    m_reconnect.Reset();
    m_serverAddr.clear();
    m_appId.clear();
    m_token.clear();
    m_companyId.clear();
    m_replyDeadline = 0;
  }
  m_online.Reset();
  if (serverType == kAccessPoint) {
    rapidjson::Document logout;
    BeginRequest(&logout, "BASE", kLogoutRequest);
    SendBusinessData(logout);
  }
  Stop();
  if (GetInnerStatus() != kUnconnect) ChangeToStatus(kUnconnect, 0);
}

int32_t JwpConnectionImpl::GetInnerStatus() {
  WBASELIB::WAutoLock hold(&m_connLock);
  return m_status;
}

int32_t JwpConnectionImpl::GetStatus() {
  static constexpr int32_t kExternal[] = {0, 1, 1, 1, 2, 2, 3};
  const int32_t status = GetInnerStatus();
  return status >= 0 && status <= kGroupJoined ? kExternal[status] : 1;
}

int32_t JwpConnectionImpl::GetServerType() {
  WBASELIB::WAutoLock hold(&m_connLock);
  return m_serverType;
}

#define JWP_TEXT_GETTER(Name, member)                        \
  WBASELIB::TStringBase<char> JwpConnectionImpl::Name() {    \
    WBASELIB::WAutoLock hold(&m_connLock);                   \
    return WBASELIB::TStringBase<char>(member.c_str());      \
  }
JWP_TEXT_GETTER(GetServerAddr, m_serverAddr)
JWP_TEXT_GETTER(GetAppId, m_appId)
JWP_TEXT_GETTER(GetUserId, m_userId)
JWP_TEXT_GETTER(GetGroupId, m_groupId)
JWP_TEXT_GETTER(GetDeviceId, m_deviceId)
#undef JWP_TEXT_GETTER

uint16_t JwpConnectionImpl::GetSessionAppId() {
  WBASELIB::WAutoLock hold(&m_connLock);
  return m_sessionAppId;
}

WBASELIB::TStringBase<char> JwpConnectionImpl::GetMixerUserId() {
  WBASELIB::WAutoLock hold(&m_connLock);
  return WBASELIB::TStringBase<char>(std::to_string(m_mixerUserId).c_str());
}

int32_t JwpConnectionImpl::JoinGroup(const char* groupId) {
  if (Empty(groupId)) return 1;
  const std::string group = groupId;
  AVMP_LOG(2, "JoinGroup %s curStatus: %s", group.c_str(), StatusName(GetInnerStatus()));
  if (group.size() > kMaxIdLength) return 1;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    if (m_status == kGroupJoining || m_status == kGroupJoined) return 2;
    if (m_status != kLogined) return 35;
    if (m_serverType != kAccessPoint) {
      AVMP_LOG(2, "JWP_SERVER_CP server mode not support joingroup");
      return 2;
    }
    ChangeToStatus(kGroupJoining, 0);
  }
  rapidjson::Document join;
  BeginRequest(&join, "GS", kJoinGroupRequest);
  AddString(&join, "group_id", group.c_str());
  if (SendBusinessData(join) == S_OK) {
    WBASELIB::WAutoLock hold(&m_connLock);
    m_groupId = group;
    ArmReplyTimeout();
    return 0;
  }
  ChangeToStatus(kLogined, 30);
  return 30;
}

HRESULT JwpConnectionImpl::LeaveGroup() {
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    AVMP_LOG(2, "LeaveGroup curStatus: %s", StatusName(m_status));
    m_groupId.clear();
    if (m_status != kGroupJoined || m_serverType != kAccessPoint) return E_FAIL;
  }
  rapidjson::Document leave;
  BeginRequest(&leave, "GS", kLeaveGroupRequest);
  return SendBusinessData(leave) == S_OK ? S_OK : E_FAIL;
}

HRESULT JwpConnectionImpl::AddBusiness(sonvix::IJwpBusinessBase* handler) {
  WBASELIB::WAutoLock hold(&m_connLock);
  if (handler) m_businesses.insert(handler);
  return S_OK;
}

HRESULT JwpConnectionImpl::RemoveBusiness(sonvix::IJwpBusinessBase* handler) {
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    m_businesses.erase(handler);
  }
  if (!CallingHere()) WaitForCallsElsewhere();
  return S_OK;
}

HRESULT JwpConnectionImpl::QueryBusiness(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (WBASELIB::IsEqualGuid(iid, sonvix::IID_IJwpOnline))
    *out = static_cast<sonvix::IJwpOnline*>(&m_online);
  else if (WBASELIB::IsEqualGuid(iid, IID_IJwpAv))
    *out = static_cast<IJwpAv*>(&m_av);
  else if (WBASELIB::IsEqualGuid(iid, sonvix::IID_IJwpTMsg))
    *out = static_cast<sonvix::IJwpTMsg*>(&m_tmsg);
  else
    return HRESULT(0x80004001u);  // E_NOTIMPL
  return S_OK;
}

// --------------------------------------------------------------- sending

HRESULT JwpConnectionImpl::SendBusinessData(const rapidjson::Document& document) {
  if (m_pSessionManager == nullptr) {
    AVMP_LOG(2, "sessionmanager is null");
    return E_FAIL;
  }
  const bool login = ReadInt(document, "id", 0) == kLoginRequest;
  return SendText(WriteJson(document), login);
}

HRESULT JwpConnectionImpl::SendProtocol(const uint8_t* data, uint32_t length) {
  if (m_pSessionManager == nullptr) {
    AVMP_LOG(2, "sessionmanager is null");
    return E_FAIL;
  }
  if (data == nullptr) return E_FAIL;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    if (m_status < kCpConnected || m_sessionReconnecting.load()) return E_FAIL;
  }
  return SendText(std::string(reinterpret_cast<const char*>(data), length), true);
}

// Applies the state gates (state 3 passes only the login) and sends the text.
HRESULT JwpConnectionImpl::SendText(const std::string& text, bool loginOrRaw) {
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    if (m_status < kCpConnected || m_sessionReconnecting.load()) return E_FAIL;
    if (m_status == kCpConnected && !loginOrRaw) return E_FAIL;
  }
  const uint16_t sessionId = GetSessionId();
  AVMP_LOG(1, "Send sessionid=%d, data=%s", int(sessionId), MaskSecrets(text).c_str());
  const HRESULT hr =
      m_pSessionManager->SendData(sessionId, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
  if (FAILED(hr)) {
    AVMP_LOG(2, "Send protocol Fail[0x%x]", unsigned(hr));
    ReleaseSession();
    return E_FAIL;
  }
  return S_OK;
}

void JwpConnectionImpl::SendLoginRequest() {
  std::string text;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    if (m_serverType == kAccessPoint) {
      LoginRequest login{m_appId, m_token, m_userId, m_companyId, m_mutexType, m_extendInfo, m_deviceId,
                         m_relogin ? 0 : int32_t(m_forceLogin), int32_t(m_registeredUser)};
      rapidjson::Document document;
      BuildLoginRequest(login, &document);
      text = WriteJson(document);
    } else {
      TiXmlElement element("cmd");
      BuildGatewayLogin(m_groupId, m_userId, m_checkCode, &element);
      text = PrintXml(element);
    }
    ArmReplyTimeout();
  }
  SendText(text, true);
}

void JwpConnectionImpl::ArmReplyTimeout() {
  WBASELIB::WAutoLock hold(&m_connLock);
  m_replyDeadline = (WBASELIB::WGetTickCount() + JwpConnectionSettings::ReplyTimeoutMs()) | 1u;
}

// ------------------------------------------------------------ connecting

bool JwpConnectionImpl::StartConnect() {
  Stop();
  std::string address;
  int32_t serverType;
  sonvix::IJwpHttpClient* client;
  std::string appId, companyId, token;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    m_reconnect.MarkConnecting();
    m_loggingOut = 0;
    address = m_serverAddr;
    serverType = m_serverType;
    client = m_httpClient;
    appId = m_appId;
    companyId = m_companyId;
    token = m_token;
  }
  if (!address.empty() && !HasHttpScheme(address)) {
    ChangeToStatus(kCpConnecting, 0);
    DoConnectServer(address);
    return true;
  }
  if (serverType == kAccessPoint) {
    if (client == nullptr) {
      AVMP_LOG(2, "http client is null");
      return false;
    }
    ChangeToStatus(kAccessQuerying, 0);
    const std::string url = address.empty() ? JwpConnectionSettings::DefaultQueryUrl() : address;
    AccessQuerySettings settings;
    settings.allowPlainHttp = JwpConnectionSettings::AllowPlainHttpQuery();
    if (!m_query->Start(client, url, appId, companyId, token, settings)) {
      AVMP_LOG(2, "access query start fail");
      ChangeToStatus(kUnconnect, 30);
      return false;
    }
    return true;
  }
  AVMP_LOG(2, "not cp serve type, but addr is http");
  return false;
}

void JwpConnectionImpl::StopQuery() {
  // A listener told of the query's result may log out from the query's own thread,
  // which cannot wait for itself; the query ends there anyway.
  if (m_query->IsRunning() && pthread_equal(pthread_self(), m_query->GetThreadHandle())) return;
  m_query->Stop();
}

void JwpConnectionImpl::OnQueryResult(const std::string& address) {
  AVMP_LOG(2, "access query result %s", address.c_str());
  if (address.empty()) {
    ChangeToStatus(kUnconnect, 30);
    return;
  }
  if (m_preLogin.load()) {
    WBASELIB::WAutoLock hold(&m_connLock);
    m_cpAddr = address;
    return;
  }
  ChangeToStatus(kCpConnecting, 0);
  DoConnectServer(address);
}

void JwpConnectionImpl::DoConnectServer(const std::string& address) {
  uint16_t appId;
  int32_t serverType;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    appId = m_sessionAppId;
    serverType = m_serverType;
  }
  AVMP_LOG(2, "DoConnectServer addr=%s, serverType=%d", address.c_str(), serverType);
  if (Connect(appId, address.c_str(), 0)) {
    AVMP_LOG(2, "DoConnectServer sucess sessionid %d", int(GetSessionId()));
    return;
  }
  AVMP_LOG(2, "DoConnectServer start session fail.");
  Stop();
  ChangeToStatus(kUnconnect, 30);
}

// ----------------------------------------------------------------- status

void JwpConnectionImpl::ChangeToStatus(int32_t status, int32_t reason, int32_t onlyFrom) {
  enum class Call { kNone, kLogin, kLoginFailed, kReconnected, kLogout, kConnectionError, kLeave, kJoin };
  Call call = Call::kNone;
  bool rejoin = false, drop = false;
  std::string group, guid, state, extend;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    const int32_t old = m_status;
    if (onlyFrom >= 0 && old != onlyFrom) return;
    AVMP_LOG(2, "ChangeToStatus old status: %s, new status: %s", StatusName(old), StatusName(status));
    if (old == status) return;
    m_status = status;
    if (status == kUnconnect) {
      m_reconnect.MarkLost();
      m_replyDeadline = 0;
    }
    const bool wasConnecting = old >= kAccessQuerying && old <= kCpConnected;
    const bool wasLoggedIn = old >= kLogined && old <= kGroupJoined;
    if (old == kCpConnected && status == kLogined) {
      m_loggingOut = 0;
      // Allocated once the lock is left (EnsureTimer): freeing the timer waits for a
      // running expiry, so the timer service is never called under this lock.
      m_timerWanted.store(1);
      if (m_relogin && !m_groupId.empty() && m_serverType == kAccessPoint) {
        rejoin = true;
        group = m_groupId;
      } else {
        call = m_relogin ? Call::kReconnected : Call::kLogin;
        m_relogin = 0;
        m_reconnect.MarkConnected();
        m_hasLoggedIn = 1;
      }
    } else if (status == kUnconnect && wasConnecting) {
      guid = m_conflictGuid;
      state = m_conflictState;
      extend = m_conflictExtendInfo;
      call = m_loggingOut ? Call::kLogout : m_hasLoggedIn ? Call::kConnectionError : Call::kLoginFailed;
    } else if (status == kUnconnect && wasLoggedIn) {
      if (m_loggingOut) call = Call::kLogout;
    } else if (old == kGroupJoined && status == kLogined) {
      call = Call::kLeave;
    } else if (old == kGroupJoining && status == kLogined) {
      if (m_relogin)
        drop = true;
      else
        call = Call::kJoin;
    } else if (status == kGroupJoined) {
      call = m_relogin ? Call::kReconnected : Call::kJoin;
      m_relogin = 0;
    }
  }
  // Outside m_connLock: the stream business holds its lock while the listener it hands
  // an order to reads this connection.
  if (status == kUnconnect) m_av.ForgetOrders();
  if (rejoin) {
    JoinGroup(group.c_str());
    // A re-login whose group join could not be sent has dropped to state 0: the record
    // stays lost so that the tick tries again.
    WBASELIB::WAutoLock hold(&m_connLock);
    if (m_status != kUnconnect) {
      m_reconnect.MarkConnected();
      m_hasLoggedIn = 1;
    }
  }
  if (drop) {
    // Released, not stopped: this may run on the session's own thread.
    ReleaseSession();
    {
      WBASELIB::WAutoLock hold(&m_connLock);
      m_reconnect.MarkLost();
    }
    ChangeToStatus(kUnconnect, 31);
  }
  if (call == Call::kNone) return;
  for (auto* listener : BeginCalls()) {
    if (!Listening(listener)) continue;
    switch (call) {
      case Call::kLogin:
        listener->OnLoginResult(0, nullptr, nullptr, nullptr);
        break;
      case Call::kLoginFailed:
        listener->OnLoginResult(reason, guid.c_str(), state.c_str(), extend.c_str());
        break;
      case Call::kReconnected:
        listener->OnReconnectSucess();
        break;
      case Call::kLogout:
        listener->OnLogoutResult(reason);
        break;
      case Call::kConnectionError:
        listener->OnConnectionError(reason, guid.c_str());
        break;
      case Call::kLeave:
        listener->OnLeaveGroupResult(reason);
        break;
      case Call::kJoin:
        listener->OnJoinGroupResult(reason);
        break;
      case Call::kNone:
        break;
    }
  }
  EndCalls();
}

// ------------------------------------------------------- session events

void JwpConnectionImpl::OnSessionCreated(uint16_t sessionId) {
  m_sessionReconnecting.store(0);
  CBaseSession::OnSessionCreated(sessionId);
  ChangeToStatus(kCpConnected, 0);
  SendLoginRequest();
}

void JwpConnectionImpl::OnSessionClosed(uint16_t sessionId) {
  m_sessionReconnecting.store(0);
  ChangeToStatus(kUnconnect, 30);
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    m_reconnect.MarkLost();
  }
  CBaseSession::OnSessionClosed(sessionId);
}

void JwpConnectionImpl::OnSessionCreatFailed(uint16_t sessionId) {
  m_sessionReconnecting.store(0);
  ChangeToStatus(kUnconnect, 30);
  CBaseSession::OnSessionCreatFailed(sessionId);
  WBASELIB::WAutoLock hold(&m_connLock);
  m_reconnect.MarkLost();
}

void JwpConnectionImpl::OnSessionReconnecting(uint16_t sessionId) {
  m_sessionReconnecting.store(1);
  CBaseSession::OnSessionReconnecting(sessionId);
}

void JwpConnectionImpl::OnSessionReconnected(uint16_t sessionId) {
  m_sessionReconnecting.store(0);
  CBaseSession::OnSessionReconnected(sessionId);
}

void JwpConnectionImpl::OnSessionTimer() {
  int32_t status;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    if (m_replyDeadline == 0 || int32_t(WBASELIB::WGetTickCount() - m_replyDeadline) < 0) return;
    m_replyDeadline = 0;
    status = m_status;
    if (status != kCpConnected && status != kGroupJoining) return;
    AVMP_LOG(2, "reply time out in status %s", StatusName(status));
  }
  if (status == kCpConnected) {
    ReleaseSession();
    ChangeToStatus(kUnconnect, 30);
  } else {
    ChangeToStatus(kLogined, 30, kGroupJoining);
  }
}

HRESULT JwpConnectionImpl::OnTimer(uint32_t id) {
  if (id != 0 && id == m_timerId.load()) wmultiavmp::CSessionExecutorCenter::GetInstance().PostTask(this, kTickTask);
  return S_OK;
}

void JwpConnectionImpl::OnExecutorTask(uint32_t value) {
  if (value == kTickTask) Tick();
}

void JwpConnectionImpl::Tick() {
  // Not the session's or the query's thread: never kBusy, nor nested.
  if (BeginTurn() != Turn::kOwn) return;
  bool need;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    need = m_reconnect.NeedReconnect();
  }
  bool reconnect = false;
  bool stop = false;
  if (need) {
    bool anyStop = false, anyWait = false;
    for (auto* listener : BeginCalls()) {
      if (!Listening(listener)) continue;
      const int32_t answer = listener->OnReconnectStart();
      anyStop |= answer == 2;
      anyWait |= answer == 0;
    }
    EndCalls();
    if (anyStop) {
      stop = true;
    } else if (!anyWait) {
      WBASELIB::WAutoLock hold(&m_connLock);
      m_relogin = 1;
      reconnect = true;
    }
  }
  // Outside the lock: both join the session's thread.
  if (stop) {
    AVMP_LOG(2, "stop reconnect logout");
    LogoutSteps();
  } else if (reconnect) {
    StartConnect();
  }
  bool logout;
  {
    std::lock_guard<std::mutex> hold(m_turnMutex);
    logout = m_logoutPending;
    m_logoutPending = false;
  }
  if (logout) LogoutSteps();
  m_online.Tick();
  m_av.Tick();
  EndTurn();
  m_tickRuns.fetch_add(1);
}

// -------------------------------------------------------------- receiving

void JwpConnectionImpl::FreeTickTimer() {
  std::lock_guard<std::mutex> hold(m_timerMutex);
  m_timerWanted.store(0);
  if (const uint32_t timer = m_timerId.exchange(0); timer != 0 && m_pTimerAllocator)
    m_pTimerAllocator->FreeTimer(timer);
}

void JwpConnectionImpl::EnsureTimer() {
  std::lock_guard<std::mutex> hold(m_timerMutex);
  if (m_timerWanted.exchange(0) == 0 || m_timerId.load() != 0 || m_pTimerAllocator == nullptr) return;
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_INTERFACE;
  notify.pNotifyObj = static_cast<IWTimer*>(this);
  m_timerId.store(m_pTimerAllocator->MallocTimer(kTickIntervalMs, &notify));
}

bool JwpConnectionImpl::OnSessionData(const uint8_t* data, uint32_t length, uint16_t sessionId) {
  const bool taken = DispatchData(data, length, sessionId);
  // The login reply that reached state 4 asked for the tick.
  EnsureTimer();
  return taken;
}

bool JwpConnectionImpl::DispatchData(const uint8_t* data, uint32_t length, uint16_t sessionId) {
  if (data == nullptr || length < 3) return false;
  AVMP_LOG(1, "Recv sessionId=%d, data=%s", int(sessionId), Masked(data, length).c_str());
  const char* text = reinterpret_cast<const char*>(data);
  bool taken = false;
  if (GetServerType() == kAccessPoint) {
    rapidjson::Document document;
    if (!ParseJsonObject(text, length, &document)) {
      AVMP_LOG(2, "parse json error %s", Masked(data, length).c_str());
      return false;
    }
    const char* business = ReadString(document, "business");
    if (business == nullptr) {
      AVMP_LOG(2, "json no business %s", Masked(data, length).c_str());
      return false;
    }
    auto id = document.FindMember("id");
    if (id == document.MemberEnd() || !id->value.IsInt()) {
      AVMP_LOG(2, "json no cmdid %s", Masked(data, length).c_str());
      return false;
    }
    const int32_t command = id->value.GetInt();
    const bool gs = std::strcmp(business, "GS") == 0;
    if (std::strcmp(business, "BASE") == 0 || gs) taken = HandleOwnJson(business, command, document);
    if (std::strcmp(business, "PS") == 0 || gs) taken = m_online.HandleBusiness(business, command, document) || taken;
    if (std::strcmp(business, "SS") == 0) taken = m_av.HandleBusiness(business, command, document);
    if (std::strcmp(business, "SG") == 0) taken = m_tmsg.HandleBusiness(business, command, document);
    if (!taken) {
      for (auto* handler : BeginHandlerCalls()) {
        if (handler->HandleBusiness(business, command, document)) {
          taken = true;
          break;
        }
      }
      EndCalls();
    }
  } else {
    TiXmlElement element("");
    if (!ParseXmlCommand(text, length, &element)) {
      AVMP_LOG(2, "parse xml error %s", Masked(data, length).c_str());
      return false;
    }
    taken = HandleGatewayCommand(&element);
  }
  if (!taken) {
    if (GetInnerStatus() == kCpConnected) {
      AVMP_LOG(2, "in login but protocol not processed:%s", Masked(data, length).c_str());
      ChangeToStatus(kUnconnect, 301);
    }
    AVMP_LOG(2, "not process data:%s", Masked(data, length).c_str());
  }
  return taken;
}

bool JwpConnectionImpl::HandleOwnJson(const char* business, int32_t id, const rapidjson::Document& document) {
  if (std::strcmp(business, "BASE") == 0) {
    switch (id) {
      case kLoginReply:
        HandleLoginReply(document);
        return true;
      case kLogoutReply:
        ReleaseSession();
        AVMP_LOG(2, "logout rsp received");
        ChangeToStatus(kUnconnect, 0);
        return true;
      case kForcedLogout: {
        {
          WBASELIB::WAutoLock hold(&m_connLock);
          m_reconnect.Reset();
        }
        ReleaseSession();
        AVMP_LOG(2, "force logout rsp received");
        {
          WBASELIB::WAutoLock hold(&m_connLock);
          m_loggingOut = 1;
        }
        ChangeToStatus(kUnconnect, 36);
        return true;
      }
      default:
        return false;
    }
  }
  switch (id) {
    case kJoinGroupReply: {
      const int32_t result = ReadResult(document);
      AVMP_LOG(2, "pass joingruop result: %d", result);
      const int32_t code = MapServerResult(result);
      {
        WBASELIB::WAutoLock hold(&m_connLock);
        m_replyDeadline = 0;
      }
      ChangeToStatus(code != 0 ? kLogined : kGroupJoined, code, kGroupJoining);
      return true;
    }
    case kLeaveGroupReply: {
      const int32_t result = ReadResult(document);
      AVMP_LOG(2, "pass leavegroup result: %d", result);
      ChangeToStatus(kLogined, MapServerResult(result));
      return true;
    }
    case kGroupMediaList:
      HandleGroupMediaList(document);
      return true;
    case kGroupUserJoined:
    case kGroupUserLeft: {
      const std::string user = Text(ReadString(document, "user_id"));
      for (auto* listener : BeginCalls()) {
        if (!Listening(listener)) continue;
        if (id == kGroupUserJoined)
          listener->OnGroupUserJoined(user.c_str());
        else
          listener->OnGroupUserLeaved(user.c_str());
      }
      EndCalls();
      return true;
    }
    default:
      return false;
  }
}

void JwpConnectionImpl::HandleLoginReply(const rapidjson::Document& document) {
  const int32_t result = ReadResult(document);
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    m_conflictGuid = Text(ReadString(document, "logined_client_guid"));
    m_conflictState = Text(ReadString(document, "logined_custom_state"));
    m_conflictExtendInfo = Text(ReadString(document, "logined_extend_info"));
    m_replyDeadline = 0;
    AVMP_LOG(2, "passloginrep result: %d, %s, %s, %s", result, m_conflictGuid.c_str(), m_conflictState.c_str(),
             m_conflictExtendInfo.c_str());
  }
  if (result != 0) {
    ReleaseSession();
    ChangeToStatus(kUnconnect, MapServerResult(result));
  } else {
    ChangeToStatus(kLogined, 0);
  }
}

void JwpConnectionImpl::HandleGroupMediaList(const rapidjson::Document& document) {
  std::vector<WBASELIB::TStringBase<char>> ids;
  std::vector<sonvix::JwpMediaRecord> media;
  if (!ReadGroupMediaList(document, &ids, &media)) return;
  {
    WBASELIB::WAutoLock hold(&m_connLock);
    ids.emplace_back(m_userId.c_str());
  }
  for (auto* listener : BeginCalls()) {
    if (Listening(listener)) listener->OnGroupMediaInfo(ids, media, 1);
  }
  EndCalls();
}

bool JwpConnectionImpl::HandleGatewayCommand(TiXmlElement* element) {
  uint16_t id = 0;
  if (WXmlParser_GetCommand(element, &id) == nullptr) return false;
  const uint16_t sessionId = GetSessionId();
  if (id == kGatewayLoginReply) {
    int result = 0, mixer = 0;
    WXmlParser_GetIntValue(element, "Result", &result);
    WXmlParser_GetIntValue(element, "MixerUserID", &mixer);
    char cpVersion[kCpVersionBytes] = {};
    if (!WXmlParser_GetStringValue(element, "CpVersion", cpVersion, sizeof(cpVersion))) cpVersion[0] = '\0';
    {
      WBASELIB::WAutoLock hold(&m_connLock);
      if (cpVersion[0] != '\0') {
        SetAccessPointMode(true);
        m_serverType = kOldGatewayCp;
        AVMP_LOG(2, "server type set to jwpgw, cpversion:%s", cpVersion);
      }
      m_mixerUserId = uint32_t(mixer);
      m_replyDeadline = 0;
    }
    AVMP_LOG(2, "gw login rep,sessionid=%d,result=%d,cpversion=%s", int(sessionId), result, cpVersion);
    if (result != 0) {
      ReleaseSession();
      ChangeToStatus(kUnconnect, 301);
    } else {
      ChangeToStatus(kLogined, 0);
    }
    return true;
  }
  if (id == kGatewayBye) {
    AVMP_LOG(2, "OnBye,sessionid = %d", int(sessionId));
    ReleaseSession();
    ChangeToStatus(kUnconnect, 0);
    return true;
  }
  return m_av.HandleXml(element);
}

}  // namespace jwp_port
