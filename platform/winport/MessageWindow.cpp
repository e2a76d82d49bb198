#include "platform/winport/MessageWindow.h"

namespace winport {

MessageWindow::MessageWindow(platform::MainLoop& loop) : m_loop(loop) {}

MessageWindow::~MessageWindow() {
  m_alive->store(false);
  End();
}

bool MessageWindow::Create(Procedure procedure) {
  if (m_created || !procedure || !m_loop.IsReady()) return false;
  m_procedure = std::move(procedure);
  m_thread = std::this_thread::get_id();
  m_created = true;
  return true;
}

void MessageWindow::Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
  if (message == kWmClose || message == kWmQuit) {
    End();
    return;
  }
  const intptr_t answer = m_procedure(message, wParam, lParam);
  if (result) *result = answer;
}

bool MessageWindow::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostWith(message, wParam, [lParam] { return lParam; });
}

bool MessageWindow::PostWith(uint32_t message, uintptr_t wParam, std::function<intptr_t()> lParam) {
  if (!m_created || m_ended.load()) return false;
  std::shared_ptr<std::atomic<bool>> alive = m_alive;
  m_loop.Post([this, alive, message, wParam, lParam = std::move(lParam)] {
    if (!alive->load() || m_ended.load()) return;
    Deliver(message, wParam, lParam(), nullptr);
  });
  return true;
}

bool MessageWindow::Send(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
  if (!m_created || m_ended.load()) return false;
  auto pending = std::make_shared<PendingSend>();
  std::shared_ptr<std::atomic<bool>> alive = m_alive;
  const bool ownThread = std::this_thread::get_id() == m_thread;
  if (!ownThread) {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Checked again under the lock End takes, so no sender slips in after the release.
    if (m_ended.load()) return false;
    m_senders.emplace(pending.get(), pending);
  }
  m_loop.Post([this, alive, pending, message, wParam, lParam] {
    if (!alive->load()) return;
    intptr_t answer = 0;
    const bool run = !m_ended.load();
    if (run) Deliver(message, wParam, lParam, &answer);
    std::lock_guard<std::mutex> hold(m_mutex);
    pending->result = answer;
    pending->refused = !run;
    pending->done = true;
    m_senders.erase(pending.get());
    m_sendDone.notify_all();
  });
  if (ownThread) {
    while (!pending->done && !m_ended.load()) m_loop.PumpUntil([&] { return pending->done || m_ended.load(); }, 1000);
  } else {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_sendDone.wait(hold, [&] { return pending->done; });
  }
  if (!pending->done || pending->refused) return false;
  if (result) *result = pending->result;
  return true;
}

void MessageWindow::SetTimer(uintptr_t id, uint32_t intervalMs) {
  if (!m_created || m_ended.load()) return;
  std::lock_guard<std::mutex> hold(m_mutex);
  m_timers[id] = ++m_timerGeneration;
  ArmTimer(id, m_timers[id], intervalMs);
}

void MessageWindow::ArmTimer(uintptr_t id, uint64_t generation, uint32_t intervalMs) {
  std::shared_ptr<std::atomic<bool>> alive = m_alive;
  m_loop.PostDelayed(intervalMs, [this, alive, id, generation, intervalMs] {
    if (!alive->load()) return;
    FireTimer(id, generation);
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_timers.find(id);
    if (it == m_timers.end() || it->second != generation || m_ended.load()) return;
    // Still running: the next period is armed under the same lock a kill takes, so a
    // kill made from now on stops it.
    it->second = ++m_timerGeneration;
    ArmTimer(id, it->second, intervalMs);
  });
}

void MessageWindow::FireTimer(uintptr_t id, uint64_t generation) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_timers.find(id);
    if (it == m_timers.end() || it->second != generation) return;
  }
  if (!m_ended.load()) Deliver(kWmTimer, id, 0, nullptr);
}

void MessageWindow::KillTimer(uintptr_t id) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_timers.erase(id);
}

bool MessageWindow::HasTimer(uintptr_t id) {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_timers.count(id) != 0;
}

void MessageWindow::Quit() {
  std::shared_ptr<std::atomic<bool>> alive = m_alive;
  m_loop.Post([this, alive] {
    if (alive->load()) End();
  });
}

void MessageWindow::Close() { End(); }

void MessageWindow::End() {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_ended.exchange(true)) return;
  m_timers.clear();
  for (auto& [key, pending] : m_senders) {
    pending->refused = true;
    pending->done = true;
  }
  m_senders.clear();
  m_sendDone.notify_all();
  // Only a running loop is stopped: a stop made before Run would end the next Run of
  // whoever pumps the process loop later.
  if (m_running) m_loop.Stop();
}

bool MessageWindow::Run() {
  if (!m_created) return false;
  {
    // Under the lock End takes: an end from another thread either comes first and Run
    // returns, or sees the loop running and stops it (a stop made just before the loop
    // starts still ends it).
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_ended.load()) return true;
    m_running = true;
  }
  const bool ran = m_loop.Run();
  std::lock_guard<std::mutex> hold(m_mutex);
  m_running = false;
  return ran;
}

}  // namespace winport
