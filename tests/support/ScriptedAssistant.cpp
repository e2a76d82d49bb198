/*
 * Plays the peer of a client under test over a real session, with answers scripted by request id.
 * The session manager's events reach OnEvent through the pump, which records each body, picks the
 * next scripted answer and sends it back on the session the event came from. Tests fill the script
 * before the requests are expected, connect, then wait on the records. The script, its use counts
 * and the records share one mutex.
 */
#include "tests/support/ScriptedAssistant.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>

#include "base/WXmlParser.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/SessionEventPump.h"

namespace testsupport {

uint16_t CommandIdOfBody(const std::string& body) {
  TiXmlElement cmd("");
  uint16_t id = 0;
  // A body that does not parse and one without a command id both give 0.
  if (WXmlParser_LoadCommand(&cmd, body.c_str(), static_cast<int>(body.size())) == nullptr) return 0;
  WXmlParser_GetCommand(&cmd, &id);
  return id;
}

// The reference taken here is the one the destructor releases. When the manager does not start,
// m_pump stays null and Connect returns false.
ScriptedAssistant::ScriptedAssistant(IUnknown* framework) : m_manager(new CWSessionManager(nullptr, nullptr)) {
  m_manager->NonDelegatingAddRef();
  if (FAILED(m_manager->Start(framework, 0))) return;
  m_pump = std::make_unique<SessionEventPump>(m_manager, [this](uint32_t, SESSION_EVENT2* event) { OnEvent(event); });
}

// The pump stops before the session closes, but is destroyed only after the manager has stopped,
// because sessions were created with its notify.
ScriptedAssistant::~ScriptedAssistant() {
  if (m_pump) m_pump->Stop();
  if (m_session.load() != 0) m_manager->CloseSession(m_session.load());
  m_manager->Stop();
  m_pump.reset();
  m_manager->NonDelegatingRelease();
}

void ScriptedAssistant::Answer(uint16_t requestId, std::vector<std::string> bodies) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_script[requestId] = std::move(bodies);
  // Setting a script again starts it from its first body.
  m_used[requestId] = 0;
}

bool ScriptedAssistant::Connect(uint16_t port) {
  if (!m_pump) return false;
  const WBASE_NOTIFY notify = m_pump->Notify();
  const std::string address = "TCP:127.0.0.1:" + std::to_string(port);
  const uint16_t session = m_manager->CreateSession(address.c_str(), 0, 1, &notify);
  if (session != 0) m_session.store(session);
  return session != 0;
}

bool ScriptedAssistant::SendBody(const std::string& body) { return SendOn(m_session.load(), body); }

bool ScriptedAssistant::SendOn(uint16_t session, const std::string& body) {
  return session != 0 && SUCCEEDED(m_manager->SendData(session, reinterpret_cast<const uint8_t*>(body.data()),
                                                       static_cast<uint32_t>(body.size())));
}

void ScriptedAssistant::OnEvent(SESSION_EVENT2* event) {
  if (event->type != SESSION_EVENT_DATA || event->data == nullptr) return;
  const std::string body(reinterpret_cast<const char*>(event->data), event->length);
  std::string answer;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_received.push_back(body);
    const uint16_t id = CommandIdOfBody(body);
    const auto script = m_script.find(id);
    if (script != m_script.end() && !script->second.empty()) {
      size_t& used = m_used[id];
      // With two bodies, the first request gets index 0, the second index 1, and the third min(2,
      // 1) = 1 again.
      answer = script->second[std::min(used, script->second.size() - 1)];
      ++used;
    }
  }
  m_changed.notify_all();
  // The event's own session: a request can come before CreateSession has returned its id.
  if (!answer.empty()) SendOn(event->sessionid, answer);
}

std::vector<std::string> ScriptedAssistant::Received() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_received;
}

std::vector<std::string> ScriptedAssistant::ReceivedWithId(uint16_t id) {
  std::vector<std::string> out;
  for (const std::string& body : Received())
    if (CommandIdOfBody(body) == id) out.push_back(body);
  return out;
}

bool ScriptedAssistant::WaitForReceived(uint16_t id, size_t n, uint32_t timeoutMs) {
  // One fixed deadline covers the whole wait, so bodies with other ids wake the loop without
  // extending it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> hold(m_mutex);
  for (;;) {
    size_t count = 0;
    for (const std::string& body : m_received) count += CommandIdOfBody(body) == id ? 1 : 0;
    if (count >= n) return true;
    if (m_changed.wait_until(hold, deadline) == std::cv_status::timeout) return false;
  }
}

}  // namespace testsupport
