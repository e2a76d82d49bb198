// CWSessionManager: its own threads (the manager thread with the session timers and
// deferred deletion, the KCP flush thread) and the network-type watcher's reports.
#include "gantrel/sessionmanager/SessionManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/WClock.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

using WNET_NETWORK::IPv4Text;

namespace {

constexpr uint32_t kManagerWaitMs = 1000;

void NotifyNetType(const WBASE_NOTIFY& notify, uint16_t type) {
  if (!WBASELIB::WBaseNotifyDeliver(&notify, SESSION_EVENT_NETTYPE, type, 0))
    SESS_LOG(SESS_LOG_TRACE, "Failed to notify session event,sessionid = %d,event = %d,\n", int(type),
             int(SESSION_EVENT_NETTYPE));
}

}  // namespace

int CWSessionManager::ThreadProcEx() {
  WBASE_MSG msg;
  uint32_t lastAcceptCheck = WBASELIB::WGetTickCount();
  uint32_t lastListenCheck = lastAcceptCheck;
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
    if (now - lastListenCheck >= kListenReopenMs) {
      m_listenManager.ReopenListens();
      lastListenCheck = now;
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
  {
    CRankedRWGuard guard(m_sessionLock, CRankedRWGuard::kRead);
    if (!guard.Held()) return;
    for (auto& [id, session] : m_sessions) {
      session->KcpUpdate();
      if (session->HasNoticesPending()) m_kcpNoticed.push_back(session);
    }
  }
  // Owners are told after the map lock is released (see WithSession).
  for (CWSession* session : m_kcpNoticed) session->FlushNotices();
  m_kcpNoticed.clear();
}

void CWSessionManager::KcpUpdateSession(uint16_t id) {
  // A request of a session that is gone meanwhile is dropped.
  Route(id, false, [](CWSession* s) { s->KcpUpdate(); });
}

void CWSessionManager::OnSessionTimer(uint16_t id, uint32_t timerId) {
  CWSession* session = nullptr;
  {
    CRankedRWGuard guard(m_sessionLock, CRankedRWGuard::kWrite);
    if (!guard.Held()) return;
    auto it = m_sessions.find(id);
    if (it == m_sessions.end()) {
      SESS_LOG(SESS_LOG_TRACE, "Can't find session %d when timer %d triggered.", int(id), int(timerId));
      return;
    }
    // A false answer for a session the owner has not closed leaves it registered and
    // closed until the owner closes it; one the owner closed while its data was still
    // outstanding has now finished and goes.
    session = it->second;
    if (!session->OnTimer(timerId) && session->IsPreClosing()) {
      m_sessions.erase(it);
      m_workingThreads.SetSessionCount(uint32_t(m_sessions.size()));
      CRankedAutoLock deferred(&m_deferredLock);
      m_deferred.emplace_back(WBASELIB::WGetTickCount(), session);
    }
  }
  // Both after the map lock: the owner may call the manager back from its notice, and a
  // retired reconnector may itself be telling an owner that does. A session put on the
  // deferred list above is destroyed by this thread only, later.
  session->FlushNotices();
  session->JoinRetiredHelpers();
}

void CWSessionManager::DeleteDeferredSessions(bool all) {
  for (;;) {
    CWSession* session = nullptr;
    {
      CRankedAutoLock guard(&m_deferredLock);
      if (m_deferred.empty()) return;
      const uint32_t now = WBASELIB::WGetTickCount();
      if (!all && now - m_deferred.front().first <= kDeferredDeleteMs) return;
      session = m_deferred.front().second;
      m_deferred.pop_front();
    }
    DestroySession(session);
  }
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

uint16_t CWSessionManager::GetNetType() { return m_wNetType.load(); }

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
