#include "tests/support/EchoTraffic.h"

#include <algorithm>

namespace testsupport {

EchoTraffic::EchoTraffic(ISessionManager2* manager, Options options)
    : m_manager(manager),
      m_options(options),
      m_message(options.messageSize, 0x5a),
      m_pump(manager, [this](uint32_t tag, SESSION_EVENT2* event) { OnEvent(tag, event); }) {}

EchoTraffic::~EchoTraffic() {
  m_pump.Stop();
  for (const auto& [id, session] : m_running) m_manager->CloseSession(id);
}

uint16_t EchoTraffic::Open(const std::string& addrLink, int32_t type, uint16_t appId, uint32_t count, bool lossy) {
  const uint32_t tag = ++m_nextTag;
  {
    // Before the create: its first events may come before it returns.
    std::lock_guard<std::mutex> hold(m_mutex);
    m_heard[tag] = Heard{};
  }
  const WBASE_NOTIFY notify = m_pump.Notify(tag);
  const uint16_t id = m_manager->CreateSession(addrLink.c_str(), type, appId, &notify);
  if (id == 0) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_heard.erase(tag);
    return 0;
  }
  m_running[id] = {tag, count, lossy, 0, 0, 0, false, false, std::chrono::steady_clock::now()};
  return id;
}

void EchoTraffic::Close(uint16_t id) {
  auto it = m_running.find(id);
  if (it == m_running.end()) return;
  m_manager->CloseSession(id);
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_heard.erase(it->second.tag);
  }
  m_running.erase(it);
}

std::vector<EchoTraffic::Finished> EchoTraffic::Step(std::chrono::milliseconds wait) {
  {
    std::unique_lock<std::mutex> hold(m_mutex);
    const uint64_t seen = m_changes;
    m_changed.wait_for(hold, wait, [&] { return m_changes != seen; });
  }
  std::vector<Finished> finished;
  const auto now = std::chrono::steady_clock::now();
  for (auto& [id, s] : m_running) {
    if (s.handedBack) continue;
    Heard heard;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      heard = m_heard[s.tag];
    }
    if (heard.echoed != s.echoed) {
      s.progress = now;
      s.probing = false;
    }
    s.echoed = heard.echoed;
    const bool quiet = now - s.progress > m_options.quiet;
    const bool done = s.echoed >= s.count || (s.lossy && s.sent == s.count && quiet);
    std::string failure;
    if (heard.ended) failure = "ended by the peer";
    if (now - s.progress > m_options.stuck) failure = "no progress";
    if (done || !failure.empty()) {
      finished.push_back({id, !done, done ? std::string() : failure, s.sent, s.echoed});
      s.handedBack = true;
      continue;
    }
    if (!heard.created) continue;
    if (s.lossy && quiet && s.sent > s.echoed + s.lost) {
      s.lost = s.sent - s.echoed;
      s.progress = now;
      s.probing = true;
    }
    // After a loss one message goes out until an echo shows the path works: a server
    // that is only slow is not flooded.
    const uint32_t window = s.probing ? 1 : m_options.window;
    const uint32_t accounted = std::min(s.sent, s.echoed + s.lost);
    while (s.sent < s.count && s.sent - accounted < window) {
      // E_PENDING (the session's window is full): the next step tries again.
      if (m_manager->SendData(id, m_message.data(), uint32_t(m_message.size())) != S_OK) break;
      ++s.sent;
    }
  }
  return finished;
}

void EchoTraffic::OnEvent(uint32_t tag, const SESSION_EVENT2* event) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_heard.find(tag);
    if (it == m_heard.end()) return;  // its session was closed
    Heard& heard = it->second;
    switch (event->type) {
      case SESSION_EVENT_CREATED:
        heard.created = true;
        break;
      case SESSION_EVENT_CREATEFAIL:
      case SESSION_EVENT_CLOSED:
        heard.ended = true;
        break;
      case SESSION_EVENT_DATA:
        if (event->length == m_options.messageSize) ++heard.echoed;
        break;
      default:
        return;
    }
    ++m_changes;
  }
  m_changed.notify_all();
}

}  // namespace testsupport
