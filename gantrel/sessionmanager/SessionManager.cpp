#include "gantrel/sessionmanager/SessionManager.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/WRWLock.h"
#include "base/ipaddr.h"
#include "base/log/LogMessage.h"
#include "gantrel/framework/framelog.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/imemoryallocator.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace {

constexpr int kKQNetWriterMask = Corvalink::LOG_WRITER_FILE;
constexpr size_t kMaxHostName = 255;

// The "KQNet" logger of the running manager, for the session layer's log road.
WBASELIB::WRWLock& KQNetLock() {
  static WBASELIB::WRWLock lock;
  return lock;
}
Corvalink::ILogMgr* g_kqnetMgr = nullptr;  // guarded by KQNetLock()
uint64_t g_kqnetHandle = 0;                // guarded by KQNetLock()

void SessionLogToStreams(const char* logger, int level, const char* file, int line, const char* text) {
  if (logger && std::strcmp(logger, kSessLoggerGantrel) == 0) {
    FrameLog(level, file, line, "%s", text);
    return;
  }
  KQNetLock().ReadLock();
  const auto logLevel = static_cast<Corvalink::LogLevel>(level);
  if (g_kqnetMgr && g_kqnetHandle && g_kqnetMgr->GetLogLevel(g_kqnetHandle) <= logLevel) {
    Corvalink::LogMessageGuard guard(g_kqnetMgr, g_kqnetHandle, logLevel, file, line);
    guard.Printf("%s", text);
  }
  KQNetLock().ReadUnLock();
}

void SetKQNetLogger(Corvalink::ILogMgr* mgr, uint64_t handle) {
  KQNetLock().WriteLock();
  g_kqnetMgr = mgr;
  g_kqnetHandle = handle;
  KQNetLock().WriteUnLock();
}

uint16_t ProtocolBit(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "TCP") return SERVER_ADDR_TCP;
  if (upper == "UDP") return SERVER_ADDR_UDP;
  if (upper == "HTTP") return SERVER_ADDR_HTTP;
  if (upper == "KCP") return SERVER_ADDR_KCP;
  return 0;
}

// The IPv4 address of a dotted text or a host name, network order; 0 when none.
uint32_t ResolveHost(const std::string& host) {
  in_addr addr{};
  if (inet_pton(AF_INET, host.c_str(), &addr) == 1) return addr.s_addr;
  if (host.empty() || host.size() > kMaxHostName) return 0;
  char text[WBASELIB::kIpTextSize] = {};
  if (WBASELIB::ResolveHostToIpString(host.c_str(), text) != 1) return 0;
  if (inet_pton(AF_INET, text, &addr) != 1) return 0;
  return addr.s_addr;
}

}  // namespace

uint32_t ParseAddrLinkEntries(const char* addrLink, int32_t protocolMask, ServerAddrItem* out, uint32_t capacity) {
  if (!addrLink) return 0;
  uint32_t made = 0;
  std::string_view rest(addrLink);
  while (!rest.empty() && made < capacity) {
    const size_t end = rest.find(';');
    const std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

    const size_t first = entry.find(':');
    const size_t last = entry.rfind(':');
    if (first == std::string_view::npos || last == first) continue;
    const uint16_t bit = ProtocolBit(entry.substr(0, first));
    if (bit == 0 || (protocolMask & bit) == 0) continue;
    const uint16_t port = static_cast<uint16_t>(std::atoi(std::string(entry.substr(last + 1)).c_str()));
    if (port == 0) continue;
    const uint32_t ip = ResolveHost(std::string(entry.substr(first + 1, last - first - 1)));
    if (ip == 0) continue;
    out[made++] = ServerAddrItem{ip, port, bit};
  }
  return made;
}

CWSessionManager::CWSessionManager(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("SessionManager", outer, factory) {}

CWSessionManager::~CWSessionManager() { Stop(); }

HRESULT CWSessionManager::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_ISessionManager))
    return FrameGetInterface(static_cast<ISessionManager*>(this), out);
  if (WBASELIB::IsEqualGuid(iid, IID_ISessionManager2))
    return FrameGetInterface(static_cast<ISessionManager2*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

bool CWSessionManager::IsStarted() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_started;
}

HRESULT CWSessionManager::Start(IUnknown* framework, uint8_t bServerMode) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_started) return S_OK;
  if (!framework) return E_POINTER;

  if (m_logger == 0 &&
      SUCCEEDED(FrameOpenLogCenterLogger(framework, kSessLoggerKQNet, kKQNetWriterMask, &m_pLogMgr, &m_logger))) {
    SetKQNetLogger(m_pLogMgr, m_logger);
    SetSessLogSink(SessionLogToStreams);
  }

  // The services stay held until Stop, also when a later one is missing.
  HRESULT hr = S_OK;
  if (!m_pNetwork) hr = framework->QueryInterface(IID_IWNetwork, reinterpret_cast<void**>(&m_pNetwork));
  if (FAILED(hr)) {
    m_pNetwork = nullptr;
    SESS_LOG(SESS_LOG_ERROR, "QueryInterface IWNetwork failed.\n");
    return hr;
  }
  if (!m_pMemoryAllocator) hr = framework->QueryInterface(IID_IMemoryAllocator, reinterpret_cast<void**>(&m_pMemoryAllocator));
  if (FAILED(hr)) {
    m_pMemoryAllocator = nullptr;
    SESS_LOG(SESS_LOG_ERROR, "QueryInterface IMemoryAllocator failed.\n");
    return hr;
  }

  m_serverMode = bServerMode != 0;
  m_appManager.Start();
  StartThread();
  m_started = true;
  SESS_LOG(SESS_LOG_TRACE, "SessionManager Started.\n");
  return hr;
}

HRESULT CWSessionManager::Stop() {
  WBASELIB::WAutoLock guard(&m_lock);
  const bool wasOpen = m_started || m_logger != 0;
  if (m_started) {
    m_appManager.Stop();
    PostMessage(WBASE_MSG_STOP, nullptr, 0);
    StopThread();
    m_started = false;
  }
  ReleaseServices();
  if (!wasOpen) return S_OK;
  SESS_LOG(SESS_LOG_TRACE, "SessionManager Stoped.\n");
  if (m_logger != 0) {
    SetSessLogSink(nullptr);
    SetKQNetLogger(nullptr, 0);
    FrameCloseLogCenterLogger(m_logger);
    m_logger = 0;
    m_pLogMgr = nullptr;
  }
  return S_OK;
}

void CWSessionManager::ReleaseServices() {
  if (m_pNetwork) m_pNetwork->Release();
  m_pNetwork = nullptr;
  if (m_pMemoryAllocator) m_pMemoryAllocator->Release();
  m_pMemoryAllocator = nullptr;
}

int CWSessionManager::ThreadProcEx() {
  WBASE_MSG msg;
  while (GetMessage(0xFFFFFFFFu, &msg) != 0) {
  }
  return 0;
}

int32_t CWSessionManager::AddUdpListen(uint32_t ip, uint16_t port) { return AddUdpListen2(ip, port, 1); }
int32_t CWSessionManager::AddUdpListen2(uint32_t, uint16_t, uint8_t) { return 0; }
HRESULT CWSessionManager::RemoveUdpListen(int32_t) { return E_POINTER; }
int32_t CWSessionManager::AddTcpListen(uint32_t ip, uint16_t port) { return AddTcpListen2(ip, port, 1); }
int32_t CWSessionManager::AddTcpListen2(uint32_t, uint16_t, uint8_t) { return 0; }
HRESULT CWSessionManager::RemoveTcpListen(int32_t) { return E_POINTER; }

HRESULT CWSessionManager::GetListenAddrList(char* buffer, int32_t* length, int32_t, int32_t) {
  if (!buffer || !length) return E_POINTER;
  if (*length > 0) buffer[0] = '\0';
  *length = 0;
  return S_OK;
}

HRESULT CWSessionManager::RegisterApplication(uint16_t appId, const WBASE_NOTIFY* notify, uint8_t securityType) {
  return m_appManager.RegisterApplication(appId, notify, securityType);
}

HRESULT CWSessionManager::UnregisterApplication(uint16_t appId) { return m_appManager.UnregisterApplication(appId); }

int32_t CWSessionManager::RegisterRawApplication(const RAW_APP_INFO*, const WBASE_NOTIFY*) { return 0; }
HRESULT CWSessionManager::UnregisterRawApplication(int32_t) { return S_OK; }
WNET_EVENT* CWSessionManager::GetRawEvent(int32_t) { return nullptr; }
HRESULT CWSessionManager::FreeRawEvent(int32_t, WNET_EVENT*) { return S_OK; }

uint16_t CWSessionManager::CreateSession(const char* addrLink, int32_t type, uint16_t dstAppId,
                                         const WBASE_NOTIFY* notify) {
  return CreateSessionEx(addrLink, type, dstAppId, notify, 0, 0);
}

uint16_t CWSessionManager::CreateSession2(const char* addrLink, int32_t type, uint16_t dstAppId,
                                          const WBASE_NOTIFY* notify, int32_t udpListenId) {
  return CreateSessionEx(addrLink, type, dstAppId, notify, udpListenId, 0);
}

uint16_t CWSessionManager::CreateSessionEx(const char* addrLink, int32_t type, uint16_t, const WBASE_NOTIFY* notify,
                                           int32_t, uint8_t) {
  if (type < SESSION_TYPE_RELIABLE || type > SESSION_TYPE_STREAM) {
    SESS_LOG(SESS_LOG_TRACE, "Type is invalid!");
    return 0;
  }
  if (!addrLink || !notify) return 0;
  return 0;
}

HRESULT CWSessionManager::SendData(uint16_t, const uint8_t*, uint32_t) { return E_FAIL; }

HRESULT CWSessionManager::GetSessionInfo(uint16_t, SESSION_INFO* info) { return info ? E_FAIL : E_POINTER; }

HRESULT CWSessionManager::SetSessionNotify(uint16_t, const WBASE_NOTIFY* notify) {
  return notify ? E_FAIL : E_POINTER;
}

HRESULT CWSessionManager::SetSessionUserData(uint16_t, uint64_t, void*) { return E_FAIL; }

SESSION_EVENT2* CWSessionManager::GetSessionEvent(uint16_t id) {
  SESS_LOG(SESS_LOG_TRACE, "Failed get session event,session queue is not existed,sessionid = %d.\n", id);
  return nullptr;
}

HRESULT CWSessionManager::FreeSessionEvent(uint16_t, SESSION_EVENT2*) { return S_OK; }
HRESULT CWSessionManager::SetSessionTimeout(uint16_t, uint32_t) { return E_FAIL; }

HRESULT CWSessionManager::SetSessionOption(uint16_t, uint32_t, void* value, uint32_t) {
  return value ? E_FAIL : E_INVALIDARG;
}

HRESULT CWSessionManager::GetSessionOption(uint16_t, uint32_t, uint32_t* value, int32_t* length) {
  if (!value || !length) {
    if (length) *length = 4;
    return E_INVALIDARG;
  }
  return E_FAIL;
}

HRESULT CWSessionManager::CloseSession(uint16_t) { return S_OK; }
HRESULT CWSessionManager::SetPreferAddr(uint32_t) { return S_OK; }

int32_t CWSessionManager::GetServerPingList(const char* addrLink, int32_t protocolMask, int32_t, void*,
                                            ServerAddrItem** out) {
  if (!addrLink || !out) return 0;
  // At most one entry per ";"-separated piece.
  const uint32_t pieces = 1 + static_cast<uint32_t>(std::count(addrLink, addrLink + std::strlen(addrLink), ';'));
  std::vector<ServerAddrItem> entries(pieces);
  const uint32_t made = ParseAddrLinkEntries(addrLink, protocolMask, entries.data(), pieces);
  if (made == 0) return 0;
  ServerAddrItem* list = new (std::nothrow) ServerAddrItem[made];
  if (!list) return 0;
  std::copy(entries.begin(), entries.begin() + made, list);
  *out = list;
  return static_cast<int32_t>(made);
}

HRESULT CWSessionManager::FreeServerPingList(ServerAddrItem* list) {
  delete[] list;
  return 0;
}

uint32_t CWSessionManager::InitPacedCtr(uint8_t paced, uint32_t bitrate) {
  SESS_LOG(SESS_LOG_TRACE, "InitPacedCtr,bPacedCtr = %d,bitrate = %d.\n", paced, bitrate);
  WBASELIB::WAutoLock guard(&m_lock);
  return m_pNetwork ? m_pNetwork->SetUdpPacedSend(paced != 0, bitrate) : WNET_NETWORK::WNET_NO_MANAGER;
}

uint16_t CWSessionManager::GetNetType() { return 0; }
int32_t CWSessionManager::RegisterNetTypeNotify(void*, WBASE_NOTIFY) { return 1; }
int32_t CWSessionManager::UnregisterNetTypeNotify(void*) { return 0; }
int32_t CWSessionManager::StopNetTypeDetect() { return 0; }
