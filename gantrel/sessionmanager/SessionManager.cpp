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
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

using WNET_NETWORK::IPv4Text;

namespace {

constexpr int kKQNetWriterMask = Corvalink::LOG_WRITER_FILE;
constexpr uint32_t kTimerMessage = 210;
constexpr uint32_t kManagerWaitMs = 1000;
constexpr uint64_t kRawOwnerFirst = CRawAppManager::kFirstRawId;
constexpr uint8_t kRefusedResult = 15;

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

HRESULT CWSessionManager::Stop() {
  WBASELIB::WAutoLock guard(&m_lock);
  const bool wasOpen = m_started || m_logger != 0;
  if (m_started) {
    // Connect threads waiting for a ping round wake now, so their sessions close at once.
    m_config.m_serverSelector.Stop();
    m_sessionLock.WriteLock();
    for (auto& [id, session] : m_sessions) {
      session->Reset();
      FreeSessionId(id);
      session->SetSessionId(0);
      m_sessionPool.Free(session);
    }
    m_sessions.clear();
    m_sessionLock.WriteUnLock();
    {
      WBASELIB::WAutoLock queues(&m_queueLock);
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
      WBASELIB::WAutoLock accepts(&m_udpAcceptLock);
      m_udpAccepts.clear();
    }
    m_workingThreads.Stop();
    {
      WBASELIB::WAutoLock ids(&m_idLock);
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

int CWSessionManager::ThreadProcEx() {
  WBASE_MSG msg;
  uint32_t lastAcceptCheck = WBASELIB::WGetTickCount();
  for (;;) {
    const int got = GetMessage(kManagerWaitMs, &msg);
    if (got == 0) break;
    if (got == 1) {
      do {
        if (msg.type == kTimerMessage)
          OnSessionTimer(uint16_t(msg.value), uint32_t(reinterpret_cast<uintptr_t>(msg.data)));
        else if (msg.type == NetTypeUpdate::kReportMessage)
          OnNetTypeChanged(uint16_t(msg.value));
      } while (PeekMessage(&msg) == 1);
    }
    const uint32_t now = WBASELIB::WGetTickCount();
    if (now - lastAcceptCheck >= kUdpAcceptTimeoutMs) {
      CheckUdpAcceptTimeout();
      lastAcceptCheck = now;
    }
    DeleteDeferredSessions(false);
  }
  return 0;
}

int CWSessionManager::KcpFlsuhThread::ThreadProcEx() {
  uint32_t lastFlush = WBASELIB::WGetTickCount();
  WBASE_MSG msg;
  for (;;) {
    const int got = GetMessage(CWSession::kKcpIntervalMs, &msg);
    if (got == 0) break;
    if (got == 1) {
      do {
        if (msg.type == kKcpFlushMessage) m_pOwner->KcpUpdateSession(uint16_t(msg.value));
      } while (PeekMessage(&msg) == 1);
    }
    const uint32_t now = WBASELIB::WGetTickCount();
    if (now - lastFlush >= CWSession::kKcpIntervalMs) {
      m_pOwner->KcpUpdateAll();
      lastFlush = now;
    }
  }
  return 0;
}

void CWSessionManager::KcpUpdateAll() {
  m_sessionLock.ReadLock();
  for (auto& [id, session] : m_sessions) session->KcpUpdate();
  m_sessionLock.ReadUnLock();
}

void CWSessionManager::KcpUpdateSession(uint16_t id) {
  // A request of a session that is gone meanwhile is dropped.
  WithSession(id, false, [](CWSession* s) {
    s->KcpUpdate();
    return S_OK;
  });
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

size_t CWSessionManager::PendingUdpAcceptsForTest() {
  WBASELIB::WAutoLock guard(&m_udpAcceptLock);
  return m_udpAccepts.size();
}

void CWSessionManager::OnSessionTimer(uint16_t id, uint32_t timerId) {
  m_sessionLock.WriteLock();
  auto it = m_sessions.find(id);
  if (it != m_sessions.end()) {
    // A false answer for a session the owner has not closed leaves it registered and
    // closed until the owner closes it; one the owner closed while its data was still
    // outstanding has now finished and goes.
    CWSession* session = it->second;
    if (!session->OnTimer(timerId) && session->IsPreClosing()) {
      m_sessions.erase(it);
      m_workingThreads.SetSessionCount(uint32_t(m_sessions.size()));
      WBASELIB::WAutoLock guard(&m_deferredLock);
      m_deferred.emplace_back(WBASELIB::WGetTickCount(), session);
    }
  } else {
    SESS_LOG(SESS_LOG_TRACE, "Can't find session %d when timer %d triggered.", int(id), int(timerId));
  }
  m_sessionLock.WriteUnLock();
}

void CWSessionManager::DeleteDeferredSessions(bool all) {
  for (;;) {
    CWSession* session = nullptr;
    {
      WBASELIB::WAutoLock guard(&m_deferredLock);
      if (m_deferred.empty()) return;
      const uint32_t now = WBASELIB::WGetTickCount();
      if (!all && now - m_deferred.front().first <= kDeferredDeleteMs) return;
      session = m_deferred.front().second;
      m_deferred.pop_front();
    }
    DestroySession(session);
  }
}

uint16_t CWSessionManager::AllocSessionId() {
  WBASELIB::WAutoLock guard(&m_idLock);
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
  WBASELIB::WAutoLock guard(&m_idLock);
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
    WBASELIB::WAutoLock guard(&m_queueLock);
    queue->m_pSession = session;
    m_queues[id] = queue;
  }
  m_sessionLock.WriteLock();
  m_sessions[id] = session;
  m_workingThreads.UpdateRefSessionCount(udpIndex, id, 1);
  const uint32_t count = uint32_t(m_sessions.size());
  m_workingThreads.SetSessionCount(count);
  m_sessionLock.WriteUnLock();
  SESS_LOG(SESS_LOG_TRACE, "Current Session Count = %d.\n", int(count));
}

void CWSessionManager::RemoveEventQueue(uint16_t id) {
  WBASELIB::WAutoLock guard(&m_queueLock);
  auto it = m_queues.find(id);
  if (it == m_queues.end()) return;
  FreeEventQueue(it->second);
  m_queues.erase(it);
}

uint32_t CWSessionManager::GetSessionCount() {
  m_sessionLock.ReadLock();
  const uint32_t count = uint32_t(m_sessions.size());
  m_sessionLock.ReadUnLock();
  return count;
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
        m_sessionLock.WriteLock();
        m_sessions.erase(session->GetSessionId());
        m_workingThreads.UpdateRefSessionCount(udpIndex, session->GetSessionId(), 0);
        m_workingThreads.SetSessionCount(uint32_t(m_sessions.size()));
        m_sessionLock.WriteUnLock();
        WBASELIB::WAutoLock guard(&m_queueLock);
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

void CWSessionManager::StartNetTypeWatcher(const char* addrLink) {
  WBASELIB::WAutoLock guard(&m_netTypeLock);
  if (!m_bNetTypeDetect || !m_netTypeUpdate.IsStopped()) return;
  WBASE_NOTIFY notify;
  GetThreadNotify(&notify, NetTypeUpdate::kReportMessage);
  // A body that ended by itself is joined before the restart.
  m_netTypeUpdate.Stop();
  m_netTypeUpdate.Start(&m_config, addrLink, notify);
}

template <class Call>
HRESULT CWSessionManager::WithSession(uint16_t id, bool write, Call call) {
  if (write)
    m_sessionLock.WriteLock();
  else
    m_sessionLock.ReadLock();
  auto found = m_sessions.find(id);
  const HRESULT hr = found == m_sessions.end() ? E_FAIL : call(found->second);
  if (write)
    m_sessionLock.WriteUnLock();
  else
    m_sessionLock.ReadUnLock();
  return hr;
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
  WBASELIB::WAutoLock guard(&m_queueLock);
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
  m_sessionLock.WriteLock();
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
  const uint32_t count = uint32_t(m_sessions.size());
  m_sessionLock.WriteUnLock();
  SESS_LOG(SESS_LOG_TRACE, "Current Session Count = %d", int(count));
  // A notice made just before the close may still be on its way to the owner. A
  // closing session is destroyed no sooner than the deferred-deletion delay after it
  // leaves the map, so it outlives this wait.
  if (found) found->WaitForNotices();
  if (closed) {
    WBASELIB::WAutoLock guard(&m_deferredLock);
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

uint16_t CWSessionManager::GetNetType() { return m_wNetType.load(); }

namespace {
void NotifyNetType(const WBASE_NOTIFY& notify, uint16_t type) {
  if (!WBASELIB::WBaseNotifyDeliver(&notify, SESSION_EVENT_NETTYPE, type, 0))
    SESS_LOG(SESS_LOG_TRACE, "Failed to notify session event,sessionid = %d,event = %d,\n", int(type),
             int(SESSION_EVENT_NETTYPE));
}
}  // namespace

int32_t CWSessionManager::RegisterNetTypeNotify(void* key, WBASE_NOTIFY notify) {
  WBASELIB::WAutoLock guard(&m_observerLock);
  m_netTypeObservers.emplace(key, notify);
  const uint16_t type = m_wNetType.load();
  // Until a type was recorded the observer is told Ethernet.
  NotifyNetType(notify, type == NET_TYPE_UNKNOWN ? uint16_t(NET_TYPE_ETHERNET) : type);
  return 1;
}

int32_t CWSessionManager::UnregisterNetTypeNotify(void* key) {
  WBASELIB::WAutoLock guard(&m_observerLock);
  return m_netTypeObservers.erase(key) ? 1 : 0;
}

int32_t CWSessionManager::StopNetTypeDetect() {
  WBASELIB::WAutoLock guard(&m_netTypeLock);
  m_bNetTypeDetect = false;
  m_netTypeUpdate.Stop();
  return 0;
}

void CWSessionManager::OnNetTypeChanged(uint16_t type) {
  WBASELIB::WAutoLock guard(&m_observerLock);
  if (type == m_wNetType.load()) return;
  // Nobody listens: the next report, five seconds on, is recorded once someone does.
  if (m_netTypeObservers.empty() && type != NET_TYPE_UNKNOWN) return;
  m_wNetType.store(type);
  for (const auto& [key, notify] : m_netTypeObservers) NotifyNetType(notify, type);
}

void CWSessionManager::CloseSessionOtherSocket(uint32_t sock, bool tcp) {
  if (tcp)
    m_config.m_pNetwork->CloseTcpSock(sock);
  else
    m_config.m_pNetwork->CloseUdpSock(sock);
  SESS_LOG(SESS_LOG_TRACE, "CloseSessionOtherSocket,sock = %d,tcp = %d.\n", int(sock), int(tcp));
}

int32_t CWSessionManager::OnUdpRecvComplete(int32_t sockArg, WNET_EVENT* event, uint8_t* freeFlag) {
  *freeFlag = 1;
  const uint32_t sock = uint32_t(sockArg);
  const uint64_t owner = event->dwUserData;
  if (event->nEventType == WNET_EVENT_UDP_CLOSED) {
    const std::string local = IPv4Text(event->dwLocalIP);
    SESS_LOG(SESS_LOG_TRACE, "Udp Sock Closed,sock = %d,BindIP = %s,BindPort = %d.\n", int(sock), local.c_str(),
             int(event->wLocalPort));
    if (owner >= kRawOwnerFirst) return 1;
    if (owner != 0) {
      m_sessionLock.WriteLock();
      auto it = m_sessions.find(uint16_t(owner));
      if (it != m_sessions.end()) it->second->OnUdpSockClosed(sock);
      m_sessionLock.WriteUnLock();
      m_config.m_pNetwork->CloseUdpSock(sock);
      return 1;
    }
    SESS_LOG(SESS_LOG_TRACE, "Listen sock closed.\n");
    uint8_t persistent = 1;
    if (m_listenManager.OnUdpSockClosed(sock, &persistent) && !persistent) CloseUdpListenSessions(sock);
    return 1;
  }
  if (event->nEventType != WNET_EVENT_UDP_RECV) return 1;
  const uint8_t* p = event->pData;
  const uint32_t len = event->dwDataLen;
  // What is no session packet, or what no session takes, is plain traffic.
  if (!p || len < kSessionHeadLen) {
    SESS_LOG(SESS_LOG_TRACE, "OnUdpRecvComplete,error data,sessionid = %d,sock = %d,datalen = %d.\n", int(owner),
             int(sock), int(len));
    m_rawAppManager.OnUdpData(sock, event, freeFlag);
    return 1;
  }
  if (ReadBe16(p) != len) {
    m_rawAppManager.OnUdpData(sock, event, freeFlag);
    return 1;
  }
  const uint8_t type = uint8_t(p[4] >> 4);
  if (type == SESSION_PACKET_REQUEST) {
    OnSessionRequest(sock, event);
    return 1;
  }
  if (type == SESSION_PACKET_PING) {
    SessionPingView ping;
    if (ParseSessionPing(p, len, &ping))
      m_config.m_msgWriter.WriteSessionPingReply(sock, ping.dwFirst, ping.dwSecond, event->dwRemoteIP,
                                                 event->wRemotePort);
    else
      m_rawAppManager.OnUdpData(sock, event, freeFlag);
    return 1;
  }
  if (type == SESSION_PACKET_PINGREPLY) return 1;
  const uint16_t id = ReadBe16(p + 2);
  m_sessionLock.ReadLock();
  auto it = m_sessions.find(id);
  const bool found = it != m_sessions.end();
  if (found) it->second->OnUdpRecvComplete(sock, event, freeFlag);
  m_sessionLock.ReadUnLock();
  if (found) return 1;
  if (type == SESSION_PACKET_DATA || type == SESSION_PACKET_HEARTBEAT)
    OnUdpAcceptData(sock, event, freeFlag);
  else if (type == SESSION_PACKET_RECONNECT)
    RefuseUdpReconnect(sock, event);
  else
    m_rawAppManager.OnUdpData(sock, event, freeFlag);
  return 1;
}

void CWSessionManager::RefuseUdpReconnect(uint32_t sock, const WNET_EVENT* event) {
  // The source id lies beyond the header: a shorter packet cannot be answered.
  if (event->dwDataLen < kSessionReconnectLen) return;
  const uint16_t dst = ReadBe16(event->pData + 2);
  const uint16_t src = ReadBe16(event->pData + 8);
  m_config.m_msgWriter.WriteSessionReply(src, dst, kRefusedResult, 0, 0, sock, false, event->dwRemoteIP,
                                         event->wRemotePort);
}

uint16_t CWSessionManager::AcceptUdpRequest(uint32_t sock, const WNET_EVENT* event, uint16_t peerId, uint16_t appId,
                                            uint8_t version, uint8_t sessionType, uint8_t securityType,
                                            const WBASE_NOTIFY& notify) {
  const uint32_t now = WBASELIB::WGetTickCount();
  {
    WBASELIB::WAutoLock guard(&m_udpAcceptLock);
    for (auto& [id, item] : m_udpAccepts) {
      if (item.socket == sock && item.remoteIp == event->dwRemoteIP && item.remotePort == event->wRemotePort &&
          item.peerId == peerId && item.appId == appId) {
        // A repeated request (its reply was lost): the same id again.
        item.time = now;
        return id;
      }
    }
  }
  const uint16_t id = AllocSessionId();
  if (id == 0) return 0;
  UdpAcceptItem item;
  item.socket = sock;
  item.remoteIp = event->dwRemoteIP;
  item.remotePort = event->wRemotePort;
  item.localIp = event->dwLocalIP;
  item.localPort = event->wLocalPort;
  item.time = now;
  item.localId = id;
  item.peerId = peerId;
  item.appId = appId;
  item.version = version;
  item.sessionType = sessionType;
  item.securityType = securityType;
  item.notify = notify;
  const std::string local = IPv4Text(event->dwLocalIP);
  const std::string remote = IPv4Text(event->dwRemoteIP);
  SESS_LOG(SESS_LOG_TRACE,
           "Received udp session request,local sessionid = %d,peer sessionid = %d,session type = %d,sock = "
           "%d,LocalIP = %s,LocalPort = %d,RemoteIP = %s,RemotePort = %d.\n",
           int(id), int(peerId), int(sessionType), int(sock), local.c_str(), int(event->wLocalPort), remote.c_str(),
           int(event->wRemotePort));
  WBASELIB::WAutoLock guard(&m_udpAcceptLock);
  m_udpAccepts[id] = item;
  return id;
}

void CWSessionManager::OnUdpAcceptData(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag) {
  const uint8_t* p = event->pData;
  const uint32_t len = event->dwDataLen;
  if (!p || len <= 4 || ReadBe16(p) != len) return;
  const uint8_t type = uint8_t(p[4] >> 4);
  if (type != SESSION_PACKET_DATA && type != SESSION_PACKET_HEARTBEAT) return;
  const uint16_t id = ReadBe16(p + 2);
  UdpAcceptItem item;
  {
    WBASELIB::WAutoLock guard(&m_udpAcceptLock);
    auto it = m_udpAccepts.find(id);
    if (it == m_udpAccepts.end() || it->second.socket != sock) return;
    item = it->second;
    m_udpAccepts.erase(it);
  }
  CWSession* session = m_sessionPool.Alloc();
  if (!session) {
    FreeSessionId(item.localId);
    return;
  }
  session->SetSessionId(item.localId);
  CSessionEventQueue* queue = AllocEventQueue();
  uint16_t udpIndex = 0;
  if (!queue || !BindSession(session, queue, &udpIndex) ||
      !session->Accept(item.peerId, item.version, item.sessionType, item.securityType, &item.notify, false, sock,
                       event->dwLocalIP, event->wLocalPort, event->dwRemoteIP, event->wRemotePort, item.appId)) {
    FreeEventQueue(queue);
    DestroySession(session);
    return;
  }
  session->SetKcpNotify(&m_kcpNotify);
  EnterSession(session, queue, udpIndex);
  session->NotifyAccepted();
  m_sessionLock.ReadLock();
  auto it = m_sessions.find(id);
  if (it != m_sessions.end()) it->second->OnUdpRecvComplete(sock, event, freeFlag);
  m_sessionLock.ReadUnLock();
}

void CWSessionManager::CheckUdpAcceptTimeout() {
  const uint32_t now = WBASELIB::WGetTickCount();
  WBASELIB::WAutoLock guard(&m_udpAcceptLock);
  for (auto it = m_udpAccepts.begin(); it != m_udpAccepts.end();) {
    const UdpAcceptItem& item = it->second;
    if (now - item.time < kUdpAcceptTimeoutMs) {
      ++it;
      continue;
    }
    const std::string remote = IPv4Text(item.remoteIp);
    SESS_LOG(SESS_LOG_TRACE,
             "Udp accept item timeout,local sessionid = %d,peer sessionid = %d,sessiontype = %d,sock = %d,RemoteIP = "
             "%s,RemotePort = %d.\n",
             int(item.localId), int(item.peerId), int(item.sessionType), int(item.socket), remote.c_str(),
             int(item.remotePort));
    FreeSessionId(item.localId);
    it = m_udpAccepts.erase(it);
  }
}

void CWSessionManager::CloseUdpListenSessions(uint32_t sock) {
  // Accepted sessions send from the listen socket, connecting ones may share it: each
  // session tells which it is.
  m_sessionLock.WriteLock();
  for (auto& [id, session] : m_sessions) session->OnUdpSockClosed(sock);
  m_sessionLock.WriteUnLock();
}

int32_t CWSessionManager::OnTcpRecvComplete(int32_t sockArg, WNET_EVENT* event, uint8_t* freeFlag) {
  *freeFlag = 1;
  const uint32_t sock = uint32_t(sockArg);
  const uint64_t owner = event->dwUserData;
  if (owner >= kRawOwnerFirst) {
    // Popped here before the hand-over reached the socket: the application's own thread
    // takes the rest.
    if (m_rawAppManager.OnTcpData(sock, event, freeFlag)) return kSocketHandedOver;
    CloseSessionOtherSocket(sock, true);
    return 1;
  }
  const uint16_t id = uint16_t(owner);
  switch (event->nEventType) {
    case WNET_EVENT_TCP_SEND_COMPLETE: {
      if (id == 0) break;
      m_sessionLock.ReadLock();
      auto it = m_sessions.find(id);
      if (it != m_sessions.end()) it->second->OnTcpSendComplete();
      const bool found = it != m_sessions.end();
      m_sessionLock.ReadUnLock();
      if (!found) CloseSessionOtherSocket(sock, true);
      break;
    }
    case WNET_EVENT_TCP_RECV: {
      if (id != 0) {
        m_sessionLock.ReadLock();
        auto it = m_sessions.find(id);
        if (it != m_sessions.end()) it->second->OnTcpRecvComplete(sock, event, freeFlag);
        const bool found = it != m_sessions.end();
        m_sessionLock.ReadUnLock();
        if (!found) {
          SESS_LOG(SESS_LOG_TRACE, "OnTcpRecvComplete,not found session,sessionid = %d,sock = %d,datalen = %d.\n",
                   int(id), int(sock), int(event->dwDataLen));
          CloseSessionOtherSocket(sock, true);
        }
        break;
      }
      const uint8_t type = event->dwDataLen > kSessionHeadLen ? uint8_t(event->pData[4] >> 4) : 0xFF;
      if (type == SESSION_PACKET_REQUEST) {
        if (OnSessionRequest(sock, event) == 0) CloseSessionOtherSocket(sock, true);
        break;
      }
      // A reconnect names its own fixed length; plain traffic whose fifth byte happens to
      // carry the reconnect type stays plain traffic.
      if (type == SESSION_PACKET_RECONNECT && event->dwDataLen >= kSessionReconnectLen &&
          ReadBe16(event->pData) == kSessionReconnectLen) {
        // A peer coming back on a new connection: its session takes the socket over.
        const uint16_t dst = ReadBe16(event->pData + 2);
        m_sessionLock.ReadLock();
        auto it = m_sessions.find(dst);
        if (it != m_sessions.end()) it->second->OnTcpRecvComplete(sock, event, freeFlag);
        const bool found = it != m_sessions.end();
        m_sessionLock.ReadUnLock();
        if (found) break;
        const uint16_t src = ReadBe16(event->pData + 8);
        m_config.m_msgWriter.WriteSessionReply(src, dst, kRefusedResult, 0, 0, sock, true, event->dwRemoteIP,
                                               event->wRemotePort);
        CloseSessionOtherSocket(sock, true);
        SESS_LOG(SESS_LOG_TRACE,
                 "OnTcpRecvComplete,invalid session rereq,src sessionid = %d,dst sessionid = %d,sock = %d,datalen = "
                 "%d.\n",
                 int(src), int(dst), int(sock), int(event->dwDataLen));
        break;
      }
      // Plain traffic may be a raw application's.
      if (m_rawAppManager.OnTcpData(sock, event, freeFlag)) return kSocketHandedOver;
      CloseSessionOtherSocket(sock, true);
      break;
    }
    case WNET_EVENT_TCP_CLOSED: {
      if (id != 0) {
        m_sessionLock.WriteLock();
        auto it = m_sessions.find(id);
        if (it != m_sessions.end()) it->second->OnTcpSockClosed(sock);
        m_sessionLock.WriteUnLock();
      }
      m_config.m_pNetwork->CloseTcpSock(sock);
      break;
    }
    case WNET_EVENT_TCP_ACCEPTED: {
      const std::string local = IPv4Text(event->dwLocalIP);
      const std::string remote = IPv4Text(event->dwRemoteIP);
      SESS_LOG(SESS_LOG_TRACE, "Tcp Accept,sock = %d,LocalIP = %s,LocalPort = %d,RemoteIP = %s,RemotePort = %d.\n",
               int(event->dwSockID), local.c_str(), int(event->wLocalPort), remote.c_str(),
               int(event->wRemotePort));
      break;
    }
    case WNET_EVENT_LISTEN_FAILED: {
      const std::string local = IPv4Text(event->dwLocalIP);
      SESS_LOG(SESS_LOG_TRACE, "Tcp Listern Failed,sock = %d,Bind IP = %s,Bind Port = %d.\n", int(sock),
               local.c_str(), int(event->wLocalPort));
      m_listenManager.OnTcpSockClosed(sock);
      break;
    }
    default:
      break;
  }
  return 1;
}

int CWSessionManager::OnSessionRequest(uint32_t sock, WNET_EVENT* event) {
  const uint8_t* p = event->pData;
  const uint32_t len = event->dwDataLen;
  if (len <= kSessionRequestFixedLen - 1) {
    SESS_LOG(SESS_LOG_TRACE, "Session req too small,sock = %d,datalen = %d.\n", int(sock), int(len));
    return 0;
  }
  SessionRequestView request;
  if (!ParseSessionRequest(p, len, &request)) {
    SESS_LOG(SESS_LOG_TRACE, "Invalid session req size,sock = %d,datalen = %d.\n", int(sock), int(len));
    return 0;
  }
  const uint8_t version = p[4] & 0x0f;
  const bool tcp = event->nEventType == WNET_EVENT_TCP_RECV;
  uint8_t chosen = 0;
  WBASE_NOTIFY appNotify;
  uint16_t id = 0;
  CWSession* session = nullptr;
  CSessionEventQueue* queue = nullptr;
  if (!m_appManager.VerifySecurityType(request.wDstApplicationID, request.bSecurityCount, request.pSecurityTypes,
                                       &chosen, &appNotify)) {
    SESS_LOG(SESS_LOG_TRACE,
             "Failed to verify session request,sock = %d,src sessionid = %d,app id = %d, bAppSecurityType = %d.\n",
             int(sock), int(request.wSrcSessionID), int(request.wDstApplicationID), int(chosen));
  } else if (!tcp) {
    id = AcceptUdpRequest(sock, event, request.wSrcSessionID, request.wDstApplicationID, version,
                          request.bSessionType, chosen, appNotify);
  } else {
    session = AllocSession();
    queue = session ? AllocEventQueue() : nullptr;
    if (session && queue) {
      uint16_t udpIndex = 0;
      // All events of this socket come to this thread, so none can be routed before the
      // session is entered below.
      if (BindSession(session, queue, &udpIndex) &&
          session->Accept(request.wSrcSessionID, version, request.bSessionType, chosen, &appNotify, true, sock,
                          event->dwLocalIP, event->wLocalPort, event->dwRemoteIP, event->wRemotePort,
                          request.wDstApplicationID)) {
        EnterSession(session, queue, udpIndex);
        id = session->GetSessionId();
      }
    }
  }
  // The reply leaves before the owner hears of the session, so no data can overtake it.
  m_config.m_msgWriter.WriteSessionReply(request.wSrcSessionID, id, id ? 0 : kRefusedResult, chosen, 0xFFFF, sock,
                                         tcp, event->dwRemoteIP, event->wRemotePort);
  if (id == 0) {
    FreeEventQueue(queue);
    DestroySession(session);
    return 0;
  }
  if (session) session->NotifyAccepted();
  return 1;
}
