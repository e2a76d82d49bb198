/*
 * Runs one worker thread per pump that drains session queues when notices arrive. Notify hands out
 * a record carrying the pump's key; OnNotice looks that key up in the process-wide table and
 * passes the session to Kick, which queues it and wakes Run. Two locks are involved: g_liveLock
 * guards the table and m_mutex one pump's queue, and where both are held g_liveLock is taken
 * first.
 */
#include "tests/support/SessionEventPump.h"

#include <unordered_map>

namespace testsupport {

namespace {

// The pumps alive, by key. A notice finds its pump here under the lock, and a pump
// leaves under it before it goes, so no notice reaches a pump being destroyed.
std::mutex g_liveLock;
std::unordered_map<uint64_t, SessionEventPump*> g_live;  // guarded by g_liveLock
uint64_t g_nextKey = 1;                                   // guarded by g_liveLock

uint64_t Enlist(SessionEventPump* pump) {
  std::lock_guard<std::mutex> hold(g_liveLock);
  const uint64_t key = g_nextKey++;
  g_live[key] = pump;
  return key;
}

}  // namespace

// The thread is the last member, so the queue, mutex and stop flag exist before Run first touches
// them.
SessionEventPump::SessionEventPump(ISessionManager2* manager, Handler handler)
    : m_key(Enlist(this)), m_manager(manager), m_handler(std::move(handler)), m_thread([this] { Run(); }) {}

SessionEventPump::~SessionEventPump() {
  {
    std::lock_guard<std::mutex> hold(g_liveLock);
    // Taking the key out before Stop means a late notice finds no entry rather than a pump that is
    // halfway through joining.
    g_live.erase(m_key);
  }
  Stop();
}

WBASE_NOTIFY SessionEventPump::Notify(uint32_t tag) {
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &SessionEventPump::OnNotice;
  notify.nMessage = tag;
  notify.nUserData = m_key;
  return notify;
}

int SessionEventPump::OnNotice(uint32_t message, uint64_t, uint64_t sessionId, uint32_t, uint64_t user,
                               const WBASE_NOTIFY*) {
  std::lock_guard<std::mutex> hold(g_liveLock);
  const auto it = g_live.find(user);
  if (it == g_live.end()) return 0;
  // Kick runs with g_liveLock still held, so the destructor cannot pass its erase until this call
  // returns.
  it->second->Kick(uint16_t(sessionId), message);
  return 1;
}

void SessionEventPump::Kick(uint16_t sessionId, uint32_t tag) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_notices.push_back({tag, sessionId});
  }
  m_wake.notify_one();
}

void SessionEventPump::Stop() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_stop = true;
  }
  m_wake.notify_one();
  // The joinable check lets the destructor call Stop again after an explicit Stop.
  if (m_thread.joinable()) m_thread.join();
}

void SessionEventPump::Run() {
  for (;;) {
    Notice notice;
    {
      std::unique_lock<std::mutex> hold(m_mutex);
      m_wake.wait(hold, [this] { return m_stop || !m_notices.empty(); });
      // Stopping wins over waiting notices: those still queued are dropped undrained.
      if (m_stop) return;
      notice = m_notices.front();
      m_notices.pop_front();
    }
    // Events are handled with m_mutex released, so new notices can queue meanwhile. If two notices
    // arrive for one session, the first may drain both events and the second then finds none.
    while (SESSION_EVENT2* event = m_manager->GetSessionEvent(notice.sessionId)) {
      m_handler(notice.tag, event);
      m_manager->FreeSessionEvent(notice.sessionId, event);
    }
  }
}

}  // namespace testsupport
