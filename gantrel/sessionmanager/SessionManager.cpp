#include "gantrel/sessionmanager/SessionManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/WClock.h"
#include "base/log/LogMessage.h"
#include "gantrel/framework/framelog.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/imemoryallocator.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/framework/iconfigcenter.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurityKeys.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

using WNET_NETWORK::IPv4Text;

namespace {

constexpr int kKQNetWriterMask = Corvalink::LOG_WRITER_FILE;

// The "KQNet" logger of the manager that wired it, for the session layer's log road.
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

// Wires the sink unless another manager's logger already serves it.
bool ClaimKQNetLogger(Corvalink::ILogMgr* mgr, uint64_t handle) {
  KQNetLock().WriteLock();
  const bool free = g_kqnetHandle == 0;
  if (free) {
    g_kqnetMgr = mgr;
    g_kqnetHandle = handle;
  }
  KQNetLock().WriteUnLock();
  if (free) SetSessLogSink(SessionLogToStreams);
  return free;
}

void ReleaseKQNetLogger(uint64_t handle) {
  KQNetLock().WriteLock();
  const bool ours = g_kqnetHandle == handle;
  if (ours) {
    g_kqnetMgr = nullptr;
    g_kqnetHandle = 0;
  }
  KQNetLock().WriteUnLock();
  if (ours) SetSessLogSink(nullptr);
}

}  // namespace
CWSessionManager::CWSessionManager(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("SessionManager", outer, factory), m_idMarks(kMaxSessionId, 0) {
  m_idCursor = WBASELIB::WGetTickCount() % (kMaxSessionId - 1) + 1;
}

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

  uint64_t logger = 0;
  if (m_logger == 0 &&
      SUCCEEDED(FrameOpenLogCenterLogger(framework, kSessLoggerKQNet, kKQNetWriterMask, &m_pLogMgr, &logger))) {
    if (ClaimKQNetLogger(m_pLogMgr, logger)) {
      m_logger = logger;
    } else {
      FrameCloseLogCenterLogger(logger);
      m_pLogMgr = nullptr;
    }
  }

  const HRESULT hr = m_config.Init(framework, bServerMode);
  if (FAILED(hr)) {
    SESS_LOG(SESS_LOG_ERROR, "Failed to start session layer,hr = %08x.\n", unsigned(hr));
    return hr;
  }
  LoadSecurityKeys();
  m_workingThreads.Start(m_config.m_pNetwork, this);
  m_appManager.Start();
  m_rawAppManager.Start(m_config.m_pNetwork);
  m_listenManager.Start(m_config.m_pNetwork, framework);
  m_kcpThread.GetThreadNotify(&m_kcpNotify, kKcpFlushMessage);
  m_kcpThread.StartThread();
  StartThread();
  m_started = true;
  SESS_LOG(SESS_LOG_TRACE, "SessionManager Started.\n");
  return hr;
}

void CWSessionManager::LoadSecurityKeys() {
  IConfigCenter* center = m_config.m_pConfigCenter;
  char text[128] = {};
  uint32_t length = sizeof text;
  // Without the setting the keys stay as they are: the built-in ones unless a test set
  // others.
  if (!center || !center->Get(kSessionSecurityKeysSetting, text, &length)) return;
  uint32_t xorKey = 0;
  uint8_t blockKey[16];
  // The value is a secret: neither line shows it.
  if (!ParseSessionSecurityKeys(text, &xorKey, blockKey)) {
    SESS_LOG(SESS_LOG_ERROR, "Invalid setting %s, the payload keys stay as they are.\n",
             kSessionSecurityKeysSetting);
    return;
  }
  SetSessionSecurityKeys(xorKey, blockKey);
  SESS_LOG(SESS_LOG_TRACE, "Payload keys taken from the setting %s.\n", kSessionSecurityKeysSetting);
}

HRESULT CWSessionManager::Stop() {
  WBASELIB::WAutoLock guard(&m_lock);
  const bool wasOpen = m_started || m_logger != 0;
  if (m_started) {
    // Connect threads waiting for a ping round wake now, so their sessions close at once.
    m_config.m_serverSelector.Stop();
    std::unordered_map<uint16_t, CWSession*> sessions;
    {
      CRankedRWGuard sessionsHeld(m_sessionLock, CRankedRWGuard::kWrite);
      sessions.swap(m_sessions);
    }
    // Reset outside the map lock: it joins connect and reconnect threads, which may be
    // telling an owner that calls the manager back.
    for (auto& [id, session] : sessions) DestroySession(session);
    {
      CRankedAutoLock queues(&m_queueLock);
      for (auto& [id, queue] : m_queues) FreeEventQueue(queue);
      m_queues.clear();
    }
    m_listenManager.Stop();
    m_appManager.Stop();
    m_rawAppManager.Stop();
    PostMessage(WBASE_MSG_STOP, nullptr, 0);
    StopThread();
    DeleteDeferredSessions(true);
    {
      // Never started in server mode, so stopping it there returns at once.
      WBASELIB::WAutoLock watcher(&m_netTypeLock);
      m_netTypeUpdate.Stop();
    }
    m_kcpThread.StopThread();
    {
      CRankedAutoLock accepts(&m_udpAcceptLock);
      m_udpAccepts.clear();
      m_udpAcceptsFrom.clear();
    }
    m_workingThreads.Stop();
    {
      CRankedAutoLock ids(&m_idLock);
      std::fill(m_idMarks.begin(), m_idMarks.end(), 0);
      m_idCursor = 0;
    }
    m_config.Uninit();
    m_sessionPool.FreeAll();
    m_queuePool.FreeAll();
    m_started = false;
  } else {
    m_config.Uninit();
  }
  if (!wasOpen) return S_OK;
  SESS_LOG(SESS_LOG_TRACE, "SessionManager Stoped.\n");
  if (m_logger != 0) {
    ReleaseKQNetLogger(m_logger);
    FrameCloseLogCenterLogger(m_logger);
    m_logger = 0;
    m_pLogMgr = nullptr;
  }
  return S_OK;
}

uint32_t CWSessionManager::KcpUpdateTickForTest(uint16_t id) {
  uint32_t tick = 0;
  WithSession(id, false, [&](CWSession* s) {
    tick = s->GetLastKcpUpdate();
    return S_OK;
  });
  return tick;
}

bool CWSessionManager::RequestKcpFlushForTest(uint16_t id) {
  return WBASELIB::WBaseNotifyDeliver(&m_kcpNotify, SESSION_EVENT_KCPFLUSH, id, 0);
}

bool CWSessionManager::TrafficForTest(uint16_t id, CWSession::Traffic* out) {
  return WithSession(id, false, [&](CWSession* s) {
           *out = s->GetTraffic();
           return S_OK;
         }) == S_OK;
}

bool CWSessionManager::SessionIdTakenForTest(uint16_t id) {
  CRankedAutoLock guard(&m_idLock);
  return id != 0 && m_idMarks[id - 1] != 0;
}

void CWSessionManager::SetNextSessionIdForTest(uint16_t id) {
  CRankedAutoLock guard(&m_idLock);
  if (id != 0) m_idCursor = uint32_t(id - 1);
}

size_t CWSessionManager::DeferredSessionsForTest() {
  CRankedAutoLock guard(&m_deferredLock);
  return m_deferred.size();
}

size_t CWSessionManager::PendingUdpAcceptsForTest() {
  CRankedAutoLock guard(&m_udpAcceptLock);
  return m_udpAccepts.size();
}

uint16_t CWSessionManager::AllocSessionId() {
  CRankedAutoLock guard(&m_idLock);
  const uint32_t slots = kMaxSessionId;
  for (uint32_t walked = 0; m_idMarks[m_idCursor] && walked < slots; ++walked) m_idCursor = (m_idCursor + 1) % slots;
  if (m_idMarks[m_idCursor]) return 0;
  m_idMarks[m_idCursor] = 1;
  const uint16_t id = uint16_t(m_idCursor + 1);
  m_idCursor = (m_idCursor + 1) % slots;
  return id;
}

void CWSessionManager::FreeSessionId(uint16_t id) {
  if (id == 0) return;
  CRankedAutoLock guard(&m_idLock);
  m_idMarks[id - 1] = 0;
}

CWSession* CWSessionManager::AllocSession() {
  const uint16_t id = AllocSessionId();
  if (id == 0) return nullptr;
  CWSession* session = m_sessionPool.Alloc();
  if (!session) {
    FreeSessionId(id);
    return nullptr;
  }
  session->SetSessionId(id);
  return session;
}

void CWSessionManager::DestroySession(CWSession* session) {
  if (!session) return;
  session->Reset();
  FreeSessionId(session->GetSessionId());
  session->SetSessionId(0);
  m_sessionPool.Free(session);
}

CSessionEventQueue* CWSessionManager::AllocEventQueue() {
  CSessionEventQueue* queue = m_queuePool.Alloc();
  if (queue) {
    queue->ClearStop();
    queue->m_readPaused.store(false);
  }
  return queue;
}

void CWSessionManager::FreeEventQueue(CSessionEventQueue* queue) {
  if (!queue) return;
  while (SESSION_EVENT2* event = queue->PopMsg(0, nullptr)) m_config.FreeEvent(event);
  queue->SetStop();
  queue->m_readPaused.store(false);
  queue->m_pSession = nullptr;
  m_queuePool.Free(queue);
}

bool CWSessionManager::BindSession(CWSession* session, CSessionEventQueue* queue, uint16_t* udpIndex) {
  WBASE_NOTIFY tcpNotify;
  WBASE_NOTIFY udpNotify;
  WBASE_NOTIFY timerNotify;
  m_workingThreads.GetNotify(&tcpNotify, &udpNotify, udpIndex);
  GetThreadNotify(&timerNotify, kTimerMessage);
  if (!session->Init(&m_config, queue, &udpNotify, &tcpNotify, &timerNotify)) return false;
  session->SetKcpNotify(&m_kcpNotify);
  return true;
}

void CWSessionManager::EnterSession(CWSession* session, CSessionEventQueue* queue, uint16_t udpIndex) {
  const uint16_t id = session->GetSessionId();
  {
    CRankedAutoLock guard(&m_queueLock);
    queue->m_pSession = session;
    m_queues[id] = queue;
  }
  uint32_t count = 0;
  {
    CRankedRWGuard guard(m_sessionLock, CRankedRWGuard::kWrite);
    m_sessions[id] = session;
    m_workingThreads.UpdateRefSessionCount(udpIndex, id, 1);
    count = uint32_t(m_sessions.size());
    m_workingThreads.SetSessionCount(count);
  }
  SESS_LOG(SESS_LOG_TRACE, "Current Session Count = %d.\n", int(count));
}

void CWSessionManager::RemoveEventQueue(uint16_t id) {
  CRankedAutoLock guard(&m_queueLock);
  auto it = m_queues.find(id);
  if (it == m_queues.end()) return;
  FreeEventQueue(it->second);
  m_queues.erase(it);
}

uint32_t CWSessionManager::GetSessionCount() {
  CRankedRWGuard guard(m_sessionLock, CRankedRWGuard::kRead);
  return uint32_t(m_sessions.size());
}

CWSessionManager::PoolCounts CWSessionManager::GetPoolCounts() {
  PoolCounts counts;
  counts.events = m_config.GetEventPoolCounts();
  counts.sessions = m_sessionPool.GetCounts();
  counts.queues = m_queuePool.GetCounts();
  counts.messages = GetMessagePoolCounts();
  counts.messages += m_kcpThread.GetMessagePoolCounts();
  counts.messages += m_workingThreads.GetMessagePoolCounts();
  return counts;
}

int32_t CWSessionManager::AddUdpListen(uint32_t ip, uint16_t port) { return AddUdpListen2(ip, port, 1); }

int32_t CWSessionManager::AddTcpListen(uint32_t ip, uint16_t port) { return AddTcpListen2(ip, port, 1); }

int32_t CWSessionManager::AddUdpListen2(uint32_t ip, uint16_t port, uint8_t persistent) {
  if (!IsStarted()) return E_POINTER;
  WBASE_NOTIFY notify;
  uint16_t index = 0;
  m_workingThreads.GetUdpNotify(&notify, &index);
  return int32_t(m_listenManager.AddUdpListen(ip, port, &notify, persistent));
}

HRESULT CWSessionManager::RemoveUdpListen(int32_t listenId) {
  if (!IsStarted()) return E_POINTER;
  // The listen's socket closes with it, persistent or not, and the socket layer hands
  // its id out again: no session may keep sending from it.
  const uint32_t sock = m_listenManager.GetUdpListenSock(uint32_t(listenId), nullptr);
  if (sock != 0) CloseUdpListenSessions(sock);
  return m_listenManager.RemoveUdpListen(uint32_t(listenId));
}

int32_t CWSessionManager::AddTcpListen2(uint32_t ip, uint16_t port, uint8_t persistent) {
  if (!IsStarted()) return 0;
  WBASE_NOTIFY notify;
  m_workingThreads.GetTcpNotify(&notify);
  return int32_t(m_listenManager.AddTcpListen(ip, port, &notify, persistent));
}

HRESULT CWSessionManager::RemoveTcpListen(int32_t listenId) {
  if (!IsStarted()) return E_POINTER;
  return m_listenManager.RemoveTcpListen(uint32_t(listenId));
}

HRESULT CWSessionManager::GetListenAddrList(char* buffer, int32_t* length, int32_t tcpCount, int32_t udpCount) {
  return m_listenManager.GetListenAddrList(buffer, length, tcpCount != 0, udpCount != 0);
}

HRESULT CWSessionManager::RegisterApplication(uint16_t appId, const WBASE_NOTIFY* notify, uint8_t securityType) {
  return m_appManager.RegisterApplication(appId, notify, securityType);
}

HRESULT CWSessionManager::UnregisterApplication(uint16_t appId) { return m_appManager.UnregisterApplication(appId); }

int32_t CWSessionManager::RegisterRawApplication(const RAW_APP_INFO* info, const WBASE_NOTIFY* notify) {
  return int32_t(m_rawAppManager.RegisterRawApplication(info, notify));
}

HRESULT CWSessionManager::UnregisterRawApplication(int32_t rawId) {
  m_rawAppManager.UnregisterRawApplication(uint32_t(rawId));
  return S_OK;
}

WNET_EVENT* CWSessionManager::GetRawEvent(int32_t rawId) { return m_rawAppManager.GetRawEvent(uint32_t(rawId)); }

HRESULT CWSessionManager::FreeRawEvent(int32_t, WNET_EVENT* event) {
  m_rawAppManager.FreeRawEvent(event);
  return S_OK;
}

uint16_t CWSessionManager::CreateSession(const char* addrLink, int32_t type, uint16_t dstAppId,
                                         const WBASE_NOTIFY* notify) {
  return CreateSessionEx(addrLink, type, dstAppId, notify, 0, 0);
}

uint16_t CWSessionManager::CreateSession2(const char* addrLink, int32_t type, uint16_t dstAppId,
                                          const WBASE_NOTIFY* notify, int32_t udpListenId) {
  return CreateSessionEx(addrLink, type, dstAppId, notify, udpListenId, 0);
}

uint16_t CWSessionManager::CreateSessionEx(const char* addrLink, int32_t type, uint16_t dstAppId,
                                           const WBASE_NOTIFY* notify, int32_t udpListenId, uint8_t shareTcp) {
  if (type < SESSION_TYPE_RELIABLE || type > SESSION_TYPE_STREAM) {
    SESS_LOG(SESS_LOG_TRACE, "Type is invalid!");
    return 0;
  }
  uint32_t udpSock = 0;
  if (type == SESSION_TYPE_DATAGRAM && udpListenId != 0)
    udpSock = m_listenManager.GetUdpListenSock(uint32_t(udpListenId), nullptr);
  if (!addrLink || !notify || !IsStarted()) return 0;

  uint16_t id = 0;
  CWSession* session = AllocSession();
  CSessionEventQueue* queue = session ? AllocEventQueue() : nullptr;
  if (session && queue) {
    uint16_t udpIndex = 0;
    if (BindSession(session, queue, &udpIndex)) {
      // Queue and session are entered before the connect thread starts, so its first
      // event and the socket's first events always find them.
      EnterSession(session, queue, udpIndex);
      if (session->Connect(addrLink, uint32_t(type), dstAppId, notify, udpSock, shareTcp)) {
        id = session->GetSessionId();
      } else {
        {
          CRankedRWGuard guard(m_sessionLock, CRankedRWGuard::kWrite);
          m_sessions.erase(session->GetSessionId());
          m_workingThreads.UpdateRefSessionCount(udpIndex, session->GetSessionId(), 0);
          m_workingThreads.SetSessionCount(uint32_t(m_sessions.size()));
        }
        CRankedAutoLock guard(&m_queueLock);
        m_queues.erase(session->GetSessionId());
      }
    }
  }
  SESS_LOG(SESS_LOG_TRACE,
           "Creating Session,sessionid = %d,sessiontype = %d,addrlink = %s,dst appid = %d,udplisten = %d,sharetcp = "
           "%d.\n",
           int(id), int(type), addrLink, int(dstAppId), int(udpSock), int(shareTcp));
  if (id == 0) {
    FreeEventQueue(queue);
    DestroySession(session);
    SESS_LOG(SESS_LOG_TRACE,
             "Failed to creating session,sessionid = %d,sessiontype = %d,addrlink = %s,dst appid = %d,udplisten = "
             "%d,sharetcp = %d.\n",
             int(id), int(type), addrLink, int(dstAppId), int(udpSock), int(shareTcp));
    return 0;
  }
  if (!m_config.m_bServerMode) StartNetTypeWatcher(addrLink);
  return id;
}

HRESULT CWSessionManager::SendData(uint16_t id, const uint8_t* data, uint32_t length) {
  return WithSession(id, false, [&](CWSession* s) { return s->SendData(data, length); });
}

HRESULT CWSessionManager::GetSessionInfo(uint16_t id, SESSION_INFO* info) {
  if (!info) return E_POINTER;
  return WithSession(id, false, [&](CWSession* s) { return s->GetSessionInfo(info); });
}

HRESULT CWSessionManager::SetSessionNotify(uint16_t id, const WBASE_NOTIFY* notify) {
  if (!notify) return E_POINTER;
  return WithSession(id, true, [&](CWSession* s) { return s->SetSessionNotify(notify); });
}

HRESULT CWSessionManager::SetSessionUserData(uint16_t id, uint64_t value, void* pointer) {
  return WithSession(id, true, [&](CWSession* s) { return s->SetSessionUserData(value, pointer); });
}

HRESULT CWSessionManager::SetSessionTimeout(uint16_t id, uint32_t timeoutMs) {
  return WithSession(id, true, [&](CWSession* s) { return s->SetSessionTimeout(timeoutMs); });
}

HRESULT CWSessionManager::SetSessionOption(uint16_t id, uint32_t option, void* value, uint32_t length) {
  if (!value) return E_INVALIDARG;
  return WithSession(id, true, [&](CWSession* s) { return s->SetSessionOption(option, value, length); });
}

HRESULT CWSessionManager::GetSessionOption(uint16_t id, uint32_t option, uint32_t* value, int32_t* length) {
  if (!value || !length) {
    if (length) *length = 4;
    return E_INVALIDARG;
  }
  return WithSession(id, false, [&](CWSession* s) { return s->GetSessionOption(option, value, length); });
}

SESSION_EVENT2* CWSessionManager::GetSessionEvent(uint16_t id) {
  CRankedAutoLock guard(&m_queueLock);
  auto it = m_queues.find(id);
  if (it == m_queues.end()) {
    SESS_LOG(SESS_LOG_TRACE, "Failed get session event,session queue is not existed,sessionid = %d.\n", int(id));
    return nullptr;
  }
  CSessionEventQueue* queue = it->second;
  int left = 0;
  SESSION_EVENT2* event = queue->PopMsg(0, &left);
  if (!queue->m_pSession) return event;
  if (event) queue->m_pSession->ReadUserData(&event->userValue, &event->userPointer);
  if (queue->m_readPaused.load()) queue->m_pSession->OnQueueDrained(event ? uint32_t(left) : queue->GetCount());
  return event;
}

HRESULT CWSessionManager::FreeSessionEvent(uint16_t, SESSION_EVENT2* event) {
  m_config.FreeEvent(event);
  return S_OK;
}

HRESULT CWSessionManager::CloseSession(uint16_t id) {
  SESS_LOG(SESS_LOG_TRACE, "CloseSession Enter sessionid=%d", int(id));
  CWSession* found = nullptr;
  CWSession* closed = nullptr;
  uint32_t count = 0;
  {
    CRankedRWGuard guard(m_sessionLock, CRankedRWGuard::kWrite);
    if (!guard.Held()) return S_OK;
    auto it = m_sessions.find(id);
    if (it != m_sessions.end()) {
      found = it->second;
      // A reliable session with data outstanding stays (closing) until its timer says
      // it finished.
      if (found->Close()) {
        closed = found;
        m_sessions.erase(it);
      }
      m_workingThreads.UpdateRefSessionCount(0, id, 0);
      m_workingThreads.SetSessionCount(uint32_t(m_sessions.size()));
    }
    count = uint32_t(m_sessions.size());
  }
  SESS_LOG(SESS_LOG_TRACE, "Current Session Count = %d", int(count));
  // A notice made just before the close may still be on its way to the owner. A
  // closing session is destroyed no sooner than the deferred-deletion delay after it
  // leaves the map, so it outlives this wait.
  if (found) found->WaitForNotices();
  if (closed) {
    CRankedAutoLock guard(&m_deferredLock);
    m_deferred.emplace_back(WBASELIB::WGetTickCount(), closed);
  }
  RemoveEventQueue(id);
  SESS_LOG(SESS_LOG_TRACE, "CloseSession Leave sessionid=%d", int(id));
  return S_OK;
}

HRESULT CWSessionManager::SetPreferAddr(uint32_t ip) {
  m_config.m_serverSelector.SetPreferAddr(ip);
  return S_OK;
}

int32_t CWSessionManager::GetServerPingList(const char* addrLink, int32_t protocolMask, int32_t, void*,
                                            ServerAddrItem** out) {
  if (!addrLink || !out) return 0;
  std::vector<ServerAddrItem> ordered;
  if (!m_config.m_serverSelector.GetServerPingList(addrLink, &ordered, protocolMask, 1) || ordered.empty()) return 0;
  ServerAddrItem* list = new (std::nothrow) ServerAddrItem[ordered.size()];
  if (!list) return 0;
  std::copy(ordered.begin(), ordered.end(), list);
  *out = list;
  return int32_t(ordered.size());
}

HRESULT CWSessionManager::FreeServerPingList(ServerAddrItem* list) {
  delete[] list;
  return 0;
}

uint32_t CWSessionManager::InitPacedCtr(uint8_t paced, uint32_t bitrate) {
  SESS_LOG(SESS_LOG_TRACE, "InitPacedCtr,bPacedCtr = %d,bitrate = %d.\n", paced, bitrate);
  WBASELIB::WAutoLock guard(&m_lock);
  return m_config.m_pNetwork ? m_config.m_pNetwork->SetUdpPacedSend(paced != 0, bitrate)
                             : WNET_NETWORK::WNET_NO_MANAGER;
}
