/*
 * Runs a scripted session server on the loopback address. The pump delivers session events to
 * OnEvent, which records them, picks the actions of the greeting, a matching rule or the
 * responder, and has Run carry them out. Outgoing data is tried at once and, when the manager
 * reports it pending, queued per session for the sender thread. m_mutex guards the script, records
 * and open sessions, while m_sendMutex guards the outboxes; the two are not held together. Tests
 * on other threads follow progress through WaitUntil, which is woken by changes to the recorded
 * state.
 */
#include "tests/support/FakeServer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "gantrel/sessionmanager/SessionManager.h"

namespace testsupport {

namespace {
constexpr uint32_t kPortAttempts = 64;
// Longest time in milliseconds that a session with queued data may go without a completed send
// before RunSender gives it up.
constexpr uint32_t kSendRetryMs = 5000;
}  // namespace

// If the manager fails to start, m_pump stays null and no sender thread exists; AddApplication and
// both listen methods then report failure.
FakeServer::FakeServer(IUnknown* framework) : m_manager(new CWSessionManager(nullptr, nullptr)) {
  m_manager->NonDelegatingAddRef();
  if (FAILED(m_manager->Start(framework, 1))) return;
  m_pump = std::make_unique<SessionEventPump>(
      m_manager, [this](uint32_t tag, SESSION_EVENT2* event) { OnEvent(tag, event); });
  m_sender = std::thread([this] { RunSender(); });
}

FakeServer::~FakeServer() {
  // The pump stops while the sender still runs, because a scripted Close on the pump's thread may
  // be waiting for its outbox to drain. The sender is joined before the manager stops, since it
  // calls SendData on it.
  if (m_pump) m_pump->Stop();
  StopSender();
  m_manager->Stop();
  m_pump.reset();
  m_manager->NonDelegatingRelease();
}

void FakeServer::StopEvents() {
  if (m_pump) m_pump->Stop();
}

ISessionManager2* FakeServer::Manager() { return m_manager; }

bool FakeServer::AddApplication(uint16_t appId, uint8_t securityType) {
  if (!m_pump) return false;
  // The app id serves as the tag, which is how OnEvent learns the application of a newly accepted
  // session.
  const WBASE_NOTIFY notify = m_pump->Notify(appId);
  return SUCCEEDED(m_manager->RegisterApplication(appId, &notify, securityType));
}

// Port 0 picks random ports from 20000 to 59999 until one can be opened, giving up after
// kPortAttempts. A given port is tried once. Returns the port in use, or 0 on failure.
uint16_t FakeServer::ListenTcp(uint16_t port) {
  if (!m_pump) return 0;
  std::mt19937 random(std::random_device{}());
  for (uint32_t i = 0; i < kPortAttempts; ++i) {
    const uint16_t tryPort = port ? port : uint16_t(20000 + random() % 40000);
    if (m_manager->AddTcpListen2(inet_addr("127.0.0.1"), tryPort, 0) > 0) {
      m_port = tryPort;
      return tryPort;
    }
    if (port) break;
  }
  return 0;
}

std::string FakeServer::AddrLink() const { return "TCP:127.0.0.1:" + std::to_string(m_port) + ";"; }

uint16_t FakeServer::ListenUdp(uint16_t port) {
  if (!m_pump) return 0;
  std::mt19937 random(std::random_device{}());
  for (uint32_t i = 0; i < kPortAttempts; ++i) {
    const uint16_t tryPort = port ? port : uint16_t(20000 + random() % 40000);
    if (m_manager->AddUdpListen2(inet_addr("127.0.0.1"), tryPort, 0) > 0) {
      m_udpPort = tryPort;
      return tryPort;
    }
    if (port) break;
  }
  return 0;
}

std::string FakeServer::UdpAddrLink(const std::string& protocol) const {
  return protocol + ":127.0.0.1:" + std::to_string(m_udpPort) + ";";
}

void FakeServer::OnAccepted(std::vector<FakeServerAction> actions) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_greeting = std::move(actions);
}

void FakeServer::AddRule(FakeServerRule rule) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_rules.push_back(std::move(rule));
}

void FakeServer::SetResponder(std::function<std::vector<FakeServerAction>(const FakeServerReceived&)> responder) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_responder = std::move(responder);
}

void FakeServer::SetEventObserver(std::function<void(const FakeServerEvent&)> observer) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_observer = std::move(observer);
}

// Turning records off keeps those already taken. Events still update the open sessions and wake
// WaitUntil.
void FakeServer::KeepRecords(bool keep) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_keepRecords = keep;
}

// A data message counts twice, once as an event and once as received: an accept followed by one
// message gives 2 + 1 = 3.
size_t FakeServer::RecordCount() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_events.size() + m_received.size();
}

std::vector<FakeServerReceived> FakeServer::Received() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_received;
}

size_t FakeServer::ReceivedCount() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_received.size();
}

std::vector<FakeServerEvent> FakeServer::Events() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_events;
}

std::vector<uint32_t> FakeServer::CodesOf(uint16_t sessionId) {
  std::lock_guard<std::mutex> hold(m_mutex);
  std::vector<uint32_t> codes;
  for (const FakeServerEvent& e : m_events)
    if (e.sessionId == sessionId) codes.push_back(e.code);
  return codes;
}

bool FakeServer::HasCode(uint16_t sessionId, uint32_t code) {
  // CodesOf takes m_mutex itself, so the lock must not be held here; std::mutex is not recursive.
  const std::vector<uint32_t> codes = CodesOf(sessionId);
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::vector<std::vector<uint8_t>> FakeServer::ReceivedBy(uint16_t sessionId) {
  std::lock_guard<std::mutex> hold(m_mutex);
  std::vector<std::vector<uint8_t>> out;
  for (const FakeServerReceived& r : m_received)
    if (r.sessionId == sessionId) out.push_back(r.data);
  return out;
}

std::vector<uint16_t> FakeServer::OpenSessions() {
  std::lock_guard<std::mutex> hold(m_mutex);
  std::vector<uint16_t> ids;
  for (const auto& [id, app] : m_open) ids.push_back(id);
  return ids;
}

// Checks pred at once and again after each recorded change until the timeout. pred runs without
// m_mutex, so it may call the locking accessors such as ReceivedCount. The timeout does not cut
// short a pred that is running.
bool FakeServer::WaitUntil(const std::function<bool()>& pred, uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> hold(m_mutex);
  while (true) {
    // A change recorded while pred() runs (without the lock) is not slept through.
    const uint64_t seen = m_changes;
    hold.unlock();
    if (pred()) return true;
    hold.lock();
    if (!m_changed.wait_until(hold, deadline, [&] { return m_changes != seen; })) {
      hold.unlock();
      // One last check at the deadline decides the result.
      return pred();
    }
  }
}

HRESULT FakeServer::Send(uint16_t sessionId, const std::vector<uint8_t>& bytes) {
  return SendOrQueue(sessionId, bytes.data(), uint32_t(bytes.size()));
}

// S_OK means sent or queued, so a queued message can still be dropped if its session is given up
// later. Any direct result other than E_PENDING goes back to the caller unchanged, and a session
// already given up gets E_FAIL.
HRESULT FakeServer::SendOrQueue(uint16_t sessionId, const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> hold(m_sendMutex);
  Outbox& box = m_outboxes[sessionId];
  if (box.dead) return E_FAIL;
  // A direct send is tried only when nothing is queued; otherwise this message would overtake
  // earlier ones.
  if (box.queued.empty()) {
    const HRESULT hr = m_manager->SendData(sessionId, data, length);
    if (hr != E_PENDING) return hr;
    // The give-up time runs from the first message that had to wait. Messages added behind it do
    // not restart it.
    box.progress = std::chrono::steady_clock::now();
  }
  box.queued.emplace_back(data, data + length);
  m_sendChanged.notify_all();
  return S_OK;
}

// Holds m_sendMutex except while waiting, so direct sends and queued ones cannot interleave. Each
// pass sends what every outbox can get rid of, in order, and stops at the first message of a
// session that is not taken.
void FakeServer::RunSender() {
  std::unique_lock<std::mutex> hold(m_sendMutex);
  while (!m_stopSending) {
    bool waiting = false;
    const auto now = std::chrono::steady_clock::now();
    for (auto& [id, box] : m_outboxes) {
      while (!box.queued.empty()) {
        std::vector<uint8_t>& front = box.queued.front();
        const HRESULT hr = m_manager->SendData(id, front.data(), uint32_t(front.size()));
        if (hr == S_OK) {
          box.queued.pop_front();
          // Each completed send restarts the give-up time. If one message goes out at 3000 ms and
          // the next stays pending, the session is given up from 8000 ms, not 5000.
          box.progress = now;
          continue;
        }
        // A session that takes nothing for the whole wait, or refuses, is given up.
        if (hr != E_PENDING || now - box.progress >= std::chrono::milliseconds(kSendRetryMs)) {
          box.queued.clear();
          // The mark outlives the cleared queue, so later sends fail until ForgetOutbox or Close
          // removes the entry.
          box.dead = true;
        }
        break;
      }
      waiting = waiting || !box.queued.empty();
    }
    // Wakes a Close that waits for its queue to become empty.
    m_sendChanged.notify_all();
    // Pending data is retried about every millisecond. With nothing queued, the thread sleeps
    // until SendOrQueue or StopSender notifies it.
    if (waiting)
      m_sendChanged.wait_for(hold, std::chrono::milliseconds(1));
    else
      m_sendChanged.wait(hold);
  }
}

void FakeServer::StopSender() {
  {
    std::lock_guard<std::mutex> hold(m_sendMutex);
    m_stopSending = true;
  }
  m_sendChanged.notify_all();
  if (m_sender.joinable()) m_sender.join();
}

void FakeServer::ForgetOutbox(uint16_t sessionId) {
  std::lock_guard<std::mutex> hold(m_sendMutex);
  m_outboxes.erase(sessionId);
}

size_t FakeServer::Queued(uint16_t sessionId) {
  std::lock_guard<std::mutex> hold(m_sendMutex);
  // Looked up with find, because operator[] would add an outbox for an id that was only asked
  // about.
  const auto it = m_outboxes.find(sessionId);
  return it == m_outboxes.end() ? 0 : it->second.queued.size();
}

bool FakeServer::IsDead(uint16_t sessionId) {
  std::lock_guard<std::mutex> hold(m_sendMutex);
  const auto it = m_outboxes.find(sessionId);
  return it != m_outboxes.end() && it->second.dead;
}

// Blocks until the session's queue is empty, so the caller must hold neither mutex. Giving a
// session up clears its queue, which ends the wait as well, and so does StopSender.
void FakeServer::Close(uint16_t sessionId) {
  {
    // What the script sent before the close goes first, unless the session is given up.
    std::unique_lock<std::mutex> hold(m_sendMutex);
    m_sendChanged.wait(hold, [&] {
      const auto it = m_outboxes.find(sessionId);
      return m_stopSending || it == m_outboxes.end() || it->second.queued.empty();
    });
    m_outboxes.erase(sessionId);
  }
  m_manager->CloseSession(sessionId);
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_open.erase(sessionId);
    ++m_changes;
  }
  m_changed.notify_all();
}

void FakeServer::OnEvent(uint32_t tag, SESSION_EVENT2* event) {
  const uint16_t id = event->sessionid;
  std::vector<FakeServerAction> actions;
  std::function<void(const FakeServerEvent&)> observer;
  std::function<std::vector<FakeServerAction>(const FakeServerReceived&)> responder;
  FakeServerEvent record{};
  uint16_t appId = uint16_t(tag);
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (event->type == SESSION_EVENT_ACCEPTED) m_open[id] = appId;
    // The app id noted at accept wins over the tag for the session's later events; the tag is used
    // only for an id that is not open.
    if (auto it = m_open.find(id); it != m_open.end()) appId = it->second;
    record = {id, appId, event->type, event->type == SESSION_EVENT_DATA ? event->length : 0};
    if (m_keepRecords) m_events.push_back(record);
    observer = m_observer;
    if (event->type == SESSION_EVENT_ACCEPTED) {
      actions = m_greeting;
    } else if (event->type == SESSION_EVENT_DATA) {
      if (m_keepRecords)
        m_received.push_back({id, appId, std::vector<uint8_t>(event->data, event->data + event->length)});
      bool matched = false;
      // The first matching rule in the order added wins. App id 0 matches every application, and
      // an empty prefix matches any message.
      for (auto rule = m_rules.begin(); rule != m_rules.end(); ++rule) {
        if (rule->appId != 0 && rule->appId != appId) continue;
        if (event->length < rule->prefix.size() ||
            !std::equal(rule->prefix.begin(), rule->prefix.end(), event->data))
          continue;
        actions = rule->actions;
        matched = true;
        // The actions were copied first, and the loop ends right after, so the iterator
        // invalidated by the erase is not used again.
        if (rule->once) m_rules.erase(rule);
        break;
      }
      if (!matched) responder = m_responder;
    } else if (event->type == SESSION_EVENT_CLOSED) {
      m_open.erase(id);
    }
    ++m_changes;
  }
  m_changed.notify_all();
  // Observer and responder are called as copies after m_mutex is released, so they may use the
  // locking methods, and a setter can replace them meanwhile.
  if (observer) observer(record);
  if (responder) {
    // The message goes into a record kept for the pump's thread: its room is reused, so
    // a long run allocates nothing per message.
    m_offered.sessionId = id;
    m_offered.appId = appId;
    m_offered.data.assign(event->data, event->data + event->length);
    actions = responder(m_offered);
  }
  // Must come before Run: an outbox marked dead under the same id would make the greeting's sends
  // fail.
  if (event->type == SESSION_EVENT_ACCEPTED) ForgetOutbox(id);  // an id used again starts afresh
  Run(id, actions, event);
  if (event->type == SESSION_EVENT_CLOSED) {
    ForgetOutbox(id);
    m_manager->CloseSession(id);
  }
}

// Carries out the actions in order on the calling thread, so a delay or a waiting close also holds
// up the events behind this one. An echo does nothing unless the event carries data.
void FakeServer::Run(uint16_t sessionId, const std::vector<FakeServerAction>& actions, const SESSION_EVENT2* event) {
  for (const FakeServerAction& action : actions) {
    switch (action.kind) {
      case FakeServerAction::kSend:
        Send(sessionId, action.bytes);
        break;
      case FakeServerAction::kEcho:
        if (event->type == SESSION_EVENT_DATA) SendOrQueue(sessionId, event->data, event->length);
        break;
      case FakeServerAction::kDelay:
        std::this_thread::sleep_for(std::chrono::milliseconds(action.ms));
        break;
      case FakeServerAction::kClose:
        Close(sessionId);
        // Actions listed after a close are skipped.
        return;
    }
  }
}

}  // namespace testsupport
