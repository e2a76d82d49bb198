#include "tests/support/SessionEventPump.h"

namespace testsupport {

SessionEventPump::SessionEventPump(ISessionManager2* manager, Handler handler)
    : m_manager(manager), m_handler(std::move(handler)), m_thread([this] { Run(); }) {}

SessionEventPump::~SessionEventPump() { Stop(); }

WBASE_NOTIFY SessionEventPump::Notify(uint32_t tag) {
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &SessionEventPump::OnNotice;
  notify.nMessage = tag;
  notify.nUserData = reinterpret_cast<uint64_t>(this);
  return notify;
}

int SessionEventPump::OnNotice(uint32_t message, uint64_t, uint64_t sessionId, uint32_t, uint64_t user,
                               const WBASE_NOTIFY*) {
  auto* pump = reinterpret_cast<SessionEventPump*>(user);
  pump->Kick(uint16_t(sessionId), message);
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
  if (m_thread.joinable()) m_thread.join();
}

void SessionEventPump::Run() {
  for (;;) {
    Notice notice;
    {
      std::unique_lock<std::mutex> hold(m_mutex);
      m_wake.wait(hold, [this] { return m_stop || !m_notices.empty(); });
      if (m_stop) return;
      notice = m_notices.front();
      m_notices.pop_front();
    }
    while (SESSION_EVENT2* event = m_manager->GetSessionEvent(notice.sessionId)) {
      m_handler(notice.tag, event);
      m_manager->FreeSessionEvent(notice.sessionId, event);
    }
  }
}

}  // namespace testsupport
