#include "Sonvix/wmultiavmp/basesession.h"

#include <strings.h>

#include <vector>

#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/GlobalInterface.h"

namespace wmultiavmp {

namespace {

constexpr uint32_t kSessionEventMessage = 200;
constexpr uint32_t kAccessPointTimeoutMs = 15000;
std::atomic<uint32_t> g_nextSessionSerial{1};
thread_local bool t_onExecutorThread = false;  // set by each executor thread for itself

}  // namespace

// ---------------------------------------------------------------- CBaseSession

CBaseSession::CBaseSession(int32_t threadMode, int32_t sessionType)
    : m_nSessionType(sessionType),
      m_nEventWait(threadMode == 1 ? 50 : 500),
      m_nThreadMode(threadMode),
      m_nSerial(g_nextSessionSerial.fetch_add(1)) {
  CSessionExecutorCenter::GetInstance().RegisterSession(this);
}

CBaseSession::~CBaseSession() {
  // Derived classes stop first; this only makes sure no executor keeps the id.
  ReleaseSession();
  if (IsRunning()) StopThread();
  CSessionExecutorCenter::GetInstance().UnregisterSession(this);
  if (m_pConfigCenter) m_pConfigCenter->Release();
  m_pConfigCenter = nullptr;
}

void CBaseSession::SetGlobalInterface(CGlobalInterface* global, IConfigCenter* config) {
  m_pGlobalInterface = global;
  if (config == nullptr && global != nullptr) config = global->GetConfigCenter();
  if (config) config->AddRef();
  if (m_pConfigCenter) m_pConfigCenter->Release();
  m_pConfigCenter = config;
  OnBindSessionManager();
}

ISessionManager2* CBaseSession::SessionManager() const {
  return m_pGlobalInterface ? m_pGlobalInterface->GetSessionManager() : nullptr;
}

void CBaseSession::SetExecutor(CSessionExecutorThread* executor, uint64_t generation) {
  m_pExecutor.store(executor);
  m_nExecutorGeneration.store(generation);
}

bool CBaseSession::Connect(uint16_t appId, const char* addrLink, uint32_t udpPort) {
  Stop();
  m_strServerAddr = addrLink ? addrLink : "";
  m_wAppId = appId;
  m_nUdpPort = udpPort;
  if (m_nThreadMode == 1) {
    StartThread();
    WBASE_NOTIFY notify;
    GetThreadNotify(&notify, kSessionEventMessage);
    return CreateSession(notify);
  }
  return CSessionExecutorCenter::GetInstance().AssignSession(this);
}

void CBaseSession::StopAndUnregister() {
  Stop();
  CSessionExecutorCenter::GetInstance().UnregisterSession(this);
}

void CBaseSession::Stop() {
  ReleaseSession();
  if (!IsRunning()) return;
  // A hook that stops its own session cannot join its own thread.
  if (pthread_equal(pthread_self(), GetThreadHandle())) {
    SignalStop();
    return;
  }
  StopThread();
}

bool CBaseSession::CreateSession(const WBASE_NOTIFY& notify) {
  if (m_wSessionID.load() != 0) ReleaseSession();
  ISessionManager2* manager = SessionManager();
  AVMP_LOG(2, "CreateSession enter. sessionmanager %p, serveraddr %s", static_cast<void*>(manager),
           m_strServerAddr.c_str());
  if (manager == nullptr) return false;
  const bool udp = m_nSessionType != 0 && m_nSessionType != 2;
  std::string link = CAddrLinkFilter().Filter(m_strServerAddr.c_str(), true, m_nSessionType != 0, udp);
  if (link.empty()) {
    if (m_strServerAddr.find("KCP") != std::string::npos) {
      m_nSessionType = 2;
    } else if (m_strServerAddr.find("UDP") != std::string::npos) {
      m_nSessionType = 1;
    } else {
      AVMP_LOG(2, "CreateSession Faile to create session,srvaddr[%s] is invalid", m_strServerAddr.c_str());
      return false;
    }
    link = m_strServerAddr;
  }
  const uint16_t id =
      manager->CreateSession2(link.c_str(), m_nSessionType, m_wAppId, &notify, int32_t(m_nUdpPort));
  m_wSessionID.store(id);
  if (id == 0) {
    AVMP_LOG(2, "CreateSession Faile to create session,sessiontype = %d,udp port = %d", m_nSessionType,
             int(m_nUdpPort));
    return false;
  }
  if (m_bAccessPoint.load()) manager->SetSessionTimeout(id, kAccessPointTimeoutMs);
  return true;
}

void CBaseSession::ReleaseSession() {
  const uint16_t id = m_wSessionID.load();
  // A session that released itself in a hook may still be in that hook.
  if (id == 0 && m_nThreadMode != 1) CSessionExecutorCenter::GetInstance().WaitForSession(this);
  if (id != 0) {
    if (m_nThreadMode != 1)
      CSessionExecutorCenter::GetInstance().ReleaseSession(id, m_nExecutorGeneration.load(), this);
    if (ISessionManager2* manager = SessionManager()) manager->CloseSession(id);
    m_wSessionID.store(0);
  }
  m_bConnected.store(0);
}

int CBaseSession::ThreadProcEx() {
  AVMP_LOG(2, "enter basessession thread");
  for (;;) {
    WBASE_MSG msg;
    const int got = GetMessage(m_nEventWait.load(), &msg);
    if (got == 0) break;
    if (got == 2) {
      OnSessionTimer();
      continue;
    }
    do {
      if (msg.type != kSessionEventMessage) continue;
      ISessionManager2* manager = SessionManager();
      if (manager == nullptr) continue;
      const uint16_t id = uint16_t(msg.value);
      while (SESSION_EVENT2* event = manager->GetSessionEvent(id)) {
        ProcessSessionEvent(event);
        manager->FreeSessionEvent(id, event);
      }
    } while (PeekMessage(&msg));
  }
  AVMP_LOG(2, "leave basessession thread");
  return 0;
}

void CBaseSession::ProcessSessionEvent(SESSION_EVENT2* event) {
  if (event == nullptr) return;
  const uint16_t current = m_wSessionID.load();
  if (event->sessionid != current) {
    if (current != 0) {
      AVMP_LOG(2, "ProcessSessionEvent the session id[%d] is not fit %d", int(event->sessionid), int(current));
      return;
    }
    AVMP_LOG(2, "ProcessSessionEvent Invalid session event,event sessionid = %d,current sessionid = %d",
             int(event->sessionid), int(current));
    m_wSessionID.store(event->sessionid);
  }
  const uint16_t id = event->sessionid;
  switch (event->type) {
    case SESSION_EVENT_CREATED:
      OnSessionCreated(id);
      break;
    case SESSION_EVENT_CREATEFAIL:
      OnSessionCreatFailed(id);
      break;
    case SESSION_EVENT_CLOSED:
      OnSessionClosed(id);
      break;
    case SESSION_EVENT_DATA:
      OnSessionData(event->data, event->length, id);
      break;
    case SESSION_EVENT_RECONNECTING:
      OnSessionReconnecting(id);
      break;
    case SESSION_EVENT_RECONNECTED:
      OnSessionReconnected(id);
      break;
    case SESSION_EVENT_SENDREADY:
      OnSessionSendReady();
      break;
    default:
      break;
  }
}

void CBaseSession::OnSessionClosed(uint16_t sessionId) {
  if (sessionId == m_wSessionID.load()) ReleaseSession();
  AVMP_LOG(2, "OnSessionClosed sessionid = %d", int(sessionId));
}

void CBaseSession::OnSessionReconnected(uint16_t sessionId) {
  m_bConnected.store(1);
  AVMP_LOG(2, "OnSessionReconnected sessionid = %d", int(sessionId));
}

void CBaseSession::OnSessionReconnecting(uint16_t sessionId) {
  m_bConnected.store(0);
  AVMP_LOG(2, "OnSessionReconnecting sessionid = %d", int(sessionId));
}

void CBaseSession::OnSessionCreatFailed(uint16_t sessionId) {
  if (sessionId == m_wSessionID.load()) ReleaseSession();
  AVMP_LOG(2, "OnSessionCreatFailed sessionid = %d", int(sessionId));
}

void CBaseSession::OnSessionCreated(uint16_t sessionId) {
  const uint16_t current = m_wSessionID.load();
  if (sessionId != current) {
    AVMP_LOG(2, "OnSessionCreated:the session id[%d] is not fit %d", int(sessionId), int(current));
    return;
  }
  m_bConnected.store(1);
  AVMP_LOG(2, "OnSessionCreated Session Created,sessionid = %d", int(sessionId));
}

// ------------------------------------------------------- CSessionExecutorThread

CSessionExecutorThread::CSessionExecutorThread(int32_t index) : m_nIndex(index) {}

CSessionExecutorThread::~CSessionExecutorThread() {
  if (IsRunning()) StopThread();
}

bool CSessionExecutorThread::OnThisThread() {
  return IsRunning() && pthread_equal(pthread_self(), m_self.load());
}

size_t CSessionExecutorThread::GetSessionCount() { return m_count.load(); }

bool CSessionExecutorThread::HoldsSession(uint16_t sessionId) {
  WBASELIB::WAutoLock guard(&m_mapLock);
  return m_sessions.count(sessionId) != 0;
}

bool CSessionExecutorThread::Assign(CBaseSession* session, uint64_t generation) {
  session->ReleaseSession();
  WBASE_NOTIFY notify;
  GetThreadNotify(&notify, kEventMessage);
  session->SetExecutor(this, generation);
  // The id is mapped before this thread can take its first event: the map lock is held
  // from the creation until then.
  WBASELIB::WAutoLock guard(&m_mapLock);
  if (!session->CreateSession(notify)) return false;
  m_sessions[session->GetSessionId()] = session;
  m_count.store(m_sessions.size());
  PostMessage(kWakeMessage, nullptr, 0);
  return true;
}

bool CSessionExecutorThread::Detach(uint16_t sessionId) {
  bool mapped = false;
  {
    WBASELIB::WAutoLock guard(&m_mapLock);
    mapped = m_sessions.erase(sessionId) != 0;
    m_count.store(m_sessions.size());
  }
  // On this thread the dispatch in progress is the caller's own.
  if (OnThisThread()) return mapped;
  std::unique_lock<std::mutex> hold(m_dispatchMutex);
  m_dispatchDone.wait(hold, [&] { return m_dispatchingId != sessionId; });
  return mapped;
}

void CSessionExecutorThread::WaitForSession(CBaseSession* session) {
  if (OnThisThread()) return;
  std::unique_lock<std::mutex> hold(m_dispatchMutex);
  m_dispatchDone.wait(hold, [&] { return m_dispatchingSession != session; });
}

void CSessionExecutorThread::Register(CBaseSession* session) {
  WBASELIB::WAutoLock guard(&m_taskLock);
  m_registered.insert(session);
}

void CSessionExecutorThread::Unregister(CBaseSession* session) {
  WBASELIB::WAutoLock guard(&m_taskLock);
  m_registered.erase(session);
}

void CSessionExecutorThread::SetDispatching(uint16_t sessionId, CBaseSession* session) {
  std::lock_guard<std::mutex> hold(m_dispatchMutex);
  m_dispatchingId = sessionId;
  m_dispatchingSession = session;
  if (session == nullptr) m_dispatchDone.notify_all();
}

void CSessionExecutorThread::DispatchEvents(uint16_t sessionId) {
  ISessionManager2* manager = m_pSessionManager.load();
  if (manager == nullptr) return;
  while (SESSION_EVENT2* event = manager->GetSessionEvent(sessionId)) {
    CBaseSession* session = nullptr;
    {
      WBASELIB::WAutoLock guard(&m_mapLock);
      auto it = m_sessions.find(event->sessionid);
      if (it != m_sessions.end()) {
        session = it->second;
        if (event->type == SESSION_EVENT_CREATEFAIL || event->type == SESSION_EVENT_CLOSED) {
          m_sessions.erase(it);
          m_count.store(m_sessions.size());
        }
        // Marked before the lock goes, so a detach that follows waits for this call.
        SetDispatching(event->sessionid, session);
      }
    }
    if (session) {
      session->ProcessSessionEvent(event);
      SetDispatching(0, nullptr);
    }
    manager->FreeSessionEvent(sessionId, event);
  }
}

void CSessionExecutorThread::RunTimers() {
  WBASELIB::WAutoLock guard(&m_mapLock);
  std::vector<uint16_t> ids;
  ids.reserve(m_sessions.size());
  for (const auto& entry : m_sessions) ids.push_back(entry.first);
  // Looked up again each time: a hook may have released a session of this thread.
  for (uint16_t id : ids) {
    auto it = m_sessions.find(id);
    if (it == m_sessions.end()) continue;
    CBaseSession* session = it->second;
    SetDispatching(id, session);
    session->OnSessionTimer();
    SetDispatching(0, nullptr);
  }
}

void CSessionExecutorThread::RunTask(CBaseSession* session, uint64_t value) {
  WBASELIB::WAutoLock guard(&m_taskLock);
  // A registered session is alive; its serial tells whether the task was posted for it.
  if (m_registered.count(session) != 0 && session->GetSerial() == uint32_t(value >> 32))
    session->OnExecutorTask(uint32_t(value));
}

int CSessionExecutorThread::ThreadProcEx() {
  m_self.store(pthread_self());
  t_onExecutorThread = true;
  AVMP_LOG(2, "enter CSessionExecutorThread thread");
  for (;;) {
    WBASE_MSG msg;
    const int got = GetMessage(1000, &msg);
    if (got == 0) break;
    if (got == 2) {
      RunTimers();
      continue;
    }
    do {
      if (msg.type == kEventMessage) {
        DispatchEvents(uint16_t(msg.value));
      } else if (msg.type == kTaskMessage) {
        RunTask(static_cast<CBaseSession*>(msg.data), msg.value);
      }
    } while (PeekMessage(&msg));
  }
  {
    WBASELIB::WAutoLock guard(&m_mapLock);
    m_sessions.clear();
    m_count.store(0);
  }
  AVMP_LOG(2, "leave CSessionExecutorThread thread");
  return 0;
}

// ------------------------------------------------------- CSessionExecutorCenter

CSessionExecutorCenter::CSessionExecutorCenter() { BuildThreads(); }

CSessionExecutorCenter::~CSessionExecutorCenter() { Shutdown(); }

CSessionExecutorCenter& CSessionExecutorCenter::GetInstance() {
  static CSessionExecutorCenter center;
  return center;
}

void CSessionExecutorCenter::BuildThreads() {
  std::lock_guard<std::mutex> hold(m_registryLock);
  for (int32_t i = 0; i < kThreadCount; ++i) {
    m_threads[i] = new CSessionExecutorThread(i + 1);
    for (CBaseSession* session : m_registry) m_threads[i]->Register(session);
  }
}

bool CSessionExecutorCenter::Start(ISessionManager2* manager) {
  std::unique_lock<std::shared_mutex> structure(m_structure);
  if (manager == nullptr || m_bStarted) return false;
  if (m_threads[0] == nullptr) BuildThreads();
  m_bStarted = true;
  m_pSessionManager = manager;
  ++m_generation;
  {
    std::lock_guard<std::mutex> counts(m_countLock);
    m_nRunningThreads = 2;
    m_nSessions = 0;
  }
  for (int32_t i = 0; i < 2; ++i) {
    if (m_threads[i]->GetSessionManager() == nullptr) m_threads[i]->SetSessionManager(manager);
    m_threads[i]->StartThread();
  }
  return true;
}

void CSessionExecutorCenter::Shutdown() {
  CSessionExecutorThread* threads[kThreadCount] = {};
  {
    std::unique_lock<std::shared_mutex> structure(m_structure);
    for (int32_t i = 0; i < kThreadCount; ++i) {
      threads[i] = m_threads[i];
      m_threads[i] = nullptr;
    }
    m_bStarted = false;
    m_pSessionManager = nullptr;
    ++m_generation;
  }
  // Stopped outside the lock: a hook still running on one of them may call in here.
  for (CSessionExecutorThread* thread : threads) {
    if (thread == nullptr) continue;
    if (thread->IsRunning()) thread->StopThread();
    delete thread;
  }
}

bool CSessionExecutorCenter::AssignSession(CBaseSession* session) {
  std::shared_lock<std::shared_mutex> structure(m_structure);
  if (!m_bStarted || session == nullptr) {
    AVMP_LOG(3, "AssignSession the executor centre is not started");
    return false;
  }
  CSessionExecutorThread* chosen = nullptr;
  {
    std::lock_guard<std::mutex> counts(m_countLock);
    if (m_nSessions / m_nRunningThreads > kSessionsPerThread && m_nRunningThreads < kThreadCount) {
      for (int32_t i = 1; i < kThreadCount; ++i) {
        CSessionExecutorThread* thread = m_threads[i];
        if (thread->IsRunning()) continue;
        if (thread->GetSessionManager() == nullptr) thread->SetSessionManager(m_pSessionManager);
        thread->StartThread();
        break;
      }
      ++m_nRunningThreads;
    }
    for (CSessionExecutorThread* thread : m_threads) {
      if (!thread->IsRunning()) continue;
      if (chosen == nullptr || thread->GetSessionCount() < chosen->GetSessionCount()) chosen = thread;
    }
    ++m_nSessions;
  }
  if (chosen != nullptr && chosen->Assign(session, m_generation)) return true;
  // A session that was never created holds no place in the count.
  std::lock_guard<std::mutex> counts(m_countLock);
  --m_nSessions;
  return false;
}

bool CSessionExecutorCenter::PostTask(CBaseSession* session, uint32_t value) {
  std::shared_lock<std::shared_mutex> structure(m_structure);
  if (!m_bStarted || session == nullptr) return false;
  CSessionExecutorThread* target = m_threads[0];
  // An executor of an earlier start is gone (a new thread may even have its address).
  CSessionExecutorThread* executor =
      session->GetExecutorGeneration() == m_generation ? session->GetExecutor() : nullptr;
  for (int32_t i = 1; i < kThreadCount; ++i) {
    if (m_threads[i] == executor) target = executor;
  }
  const uint64_t tagged = (uint64_t(session->GetSerial()) << 32) | value;
  return target->PostMessage(CSessionExecutorThread::kTaskMessage, session, tagged) != 0;
}

void CSessionExecutorCenter::RegisterSession(CBaseSession* session) {
  std::shared_lock<std::shared_mutex> structure(m_structure);
  {
    std::lock_guard<std::mutex> hold(m_registryLock);
    m_registry.insert(session);
  }
  for (CSessionExecutorThread* thread : m_threads) {
    if (thread) thread->Register(session);
  }
}

void CSessionExecutorCenter::UnregisterSession(CBaseSession* session) {
  std::shared_lock<std::shared_mutex> structure(m_structure);
  {
    std::lock_guard<std::mutex> hold(m_registryLock);
    m_registry.erase(session);
  }
  for (CSessionExecutorThread* thread : m_threads) {
    if (thread) thread->Unregister(session);
  }
}

void CSessionExecutorCenter::ReleaseSession(uint16_t sessionId, uint64_t generation, CBaseSession* session) {
  std::shared_lock<std::shared_mutex> structure(m_structure);
  for (CSessionExecutorThread* thread : m_threads) {
    if (thread) thread->Detach(sessionId);
  }
  for (CSessionExecutorThread* thread : m_threads) {
    if (thread) thread->WaitForSession(session);
  }
  if (generation != m_generation) return;  // assigned before a Shutdown
  std::lock_guard<std::mutex> counts(m_countLock);
  if (m_nSessions > 0) --m_nSessions;
}

void CSessionExecutorCenter::WaitForSession(CBaseSession* session) {
  std::shared_lock<std::shared_mutex> structure(m_structure);
  for (CSessionExecutorThread* thread : m_threads) {
    if (thread) thread->WaitForSession(session);
  }
}

bool CSessionExecutorCenter::OnExecutorThread() { return t_onExecutorThread; }

bool CSessionExecutorCenter::IsStarted() {
  std::shared_lock<std::shared_mutex> structure(m_structure);
  return m_bStarted;
}

int32_t CSessionExecutorCenter::GetRunningThreadCount() {
  std::lock_guard<std::mutex> counts(m_countLock);
  return m_nRunningThreads;
}

int32_t CSessionExecutorCenter::GetSessionCount() {
  std::lock_guard<std::mutex> counts(m_countLock);
  return m_nSessions;
}

CSessionExecutorThread* CSessionExecutorCenter::GetThread(int32_t index) {
  std::shared_lock<std::shared_mutex> structure(m_structure);
  if (index < 1 || index > kThreadCount) return nullptr;
  return m_threads[index - 1];
}

// ------------------------------------------------------------- CAddrLinkFilter

namespace {

bool EntryAllowed(const std::string& entry, bool tcp, bool kcp, bool udp) {
  if (entry.size() < 6) return false;
  const char* text = entry.c_str();
  return (tcp && strncasecmp(text, "TCP", 3) == 0) || (udp && strncasecmp(text, "UDP", 3) == 0) ||
         (kcp && strncasecmp(text, "KCP", 3) == 0);
}

}  // namespace

std::string CAddrLinkFilter::Filter(const char* addrLink, bool allowTcp, bool allowKcp, bool allowUdp) {
  if (addrLink == nullptr) return "";
  const std::string text(addrLink);
  if (!allowTcp && !allowUdp) return text;
  std::string out;
  size_t pos = 0;
  for (size_t semi = text.find(';', pos); semi != std::string::npos; semi = text.find(';', pos)) {
    const std::string entry = text.substr(pos, semi - pos + 1);
    if (EntryAllowed(entry, allowTcp, allowKcp, allowUdp)) out += entry;
    pos = semi + 1;
  }
  const std::string tail = text.substr(pos);
  if (EntryAllowed(tail, allowTcp, allowKcp, allowUdp)) out += tail;
  return out;
}

}  // namespace wmultiavmp
