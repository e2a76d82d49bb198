/*
 * Turns each accepted post into a queued record plus one task on the bound main loop, and each
 * task hands the front record to the handler table. Stop closes the queue, releases what was never
 * delivered, then waits for deliveries.
 */
#include "windows/client/standins/MainLoopPump.h"

#include <utility>

namespace standins {

MainLoopPump::MainLoopPump() : m_state(std::make_shared<State>()) {}

MainLoopPump::~MainLoopPump() { Stop(); }

int MainLoopPump::SetHost(void* host) {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  m_state->loop = host ? static_cast<PumpHost*>(host)->Loop() : nullptr;
  return 1;
}

int MainLoopPump::Post(uint32_t type, uint32_t key, commonutil::Message* message, uint32_t /*reserved*/) {
  // A refused post returns 0 without releasing the message, so it stays with the caller.
  if (!message) return 0;
  platform::MainLoop* loop = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_state->mutex);
    if (m_state->stopped || !m_state->loop) return 0;
    loop = m_state->loop;
    m_state->queue.push_back({type, key, message});
  }
  // The task holds its own reference to the state, which therefore outlives the pump if needed.
  loop->Post([state = m_state] { state->DeliverOldest(); });
  return 1;
}

void MainLoopPump::State::DeliverOldest() {
  Queued next{};
  {
    std::lock_guard<std::mutex> hold(mutex);
    if (stopped || queue.empty()) return;
    next = queue.front();
    queue.pop_front();
  }
  // The mutex is free here, so a handler can post again without deadlock.
  handlers.Deliver(next.type, next.key, next.message);
}

int MainLoopPump::AddHandler(commonutil::IMsgHandler* handler) { return m_state->handlers.Add(handler); }

int MainLoopPump::MapHandler(uint32_t key, commonutil::IMsgHandler* handler) {
  return m_state->handlers.Map(key, handler);
}

void MainLoopPump::UnmapHandler(uint32_t key) { m_state->handlers.Unmap(key); }

void MainLoopPump::RemoveHandler(commonutil::IMsgHandler* handler) { m_state->handlers.Remove(handler); }

void MainLoopPump::Stop() {
  std::deque<Queued> dropped;
  {
    std::lock_guard<std::mutex> hold(m_state->mutex);
    m_state->stopped = true;
    dropped.swap(m_state->queue);
  }
  for (const Queued& queued : dropped) commonutil::ReleaseMessage(queued.message);
  // Waits without the mutex, which running tasks may need.
  m_state->handlers.WaitForDeliveries();
}

}  // namespace standins
