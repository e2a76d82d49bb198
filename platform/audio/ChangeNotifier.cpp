/*
 * Changes pass from Post through a queue to Run, which hands them out in order on the notification
 * thread and drops the lock around each listener call. The calling token and callDone let Remove
 * wait out a call in progress. The thread holds its own reference to the state, so it can outlive
 * the notifier.
 */
#include "platform/audio/ChangeNotifier.h"

#include <vector>

namespace platform::audio {

ChangeNotifier::ChangeNotifier() : m_thread([state = m_state] { Run(state); }) {}

ChangeNotifier::~ChangeNotifier() {
  {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    m_state->stop = true;
  }
  m_state->wake.notify_all();
  // Destroyed from inside a listener call: the thread keeps the state and ends after it.
  if (m_thread.get_id() == std::this_thread::get_id())
    m_thread.detach();
  else
    m_thread.join();
}

int ChangeNotifier::Add(ChangeListener listener) {
  std::lock_guard<std::mutex> guard(m_state->mutex);
  int token = m_state->nextToken++;
  m_state->listeners[token] = std::make_shared<ChangeListener>(std::move(listener));
  return token;
}

void ChangeNotifier::Remove(int token) {
  State& state = *m_state;
  std::unique_lock<std::mutex> lock(state.mutex);
  state.listeners.erase(token);
  // On the notification thread the running call is the caller itself, so waiting for it would
  // deadlock.
  if (std::this_thread::get_id() == m_thread.get_id()) return;
  state.callDone.wait(lock, [&] { return state.calling != token; });
}

void ChangeNotifier::Post(Change change) {
  {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    m_state->queue.push_back(change);
  }
  m_state->wake.notify_one();
}

void ChangeNotifier::Run(const std::shared_ptr<State>& shared) {
  State& state = *shared;
  std::unique_lock<std::mutex> lock(state.mutex);
  for (;;) {
    state.wake.wait(lock, [&] { return state.stop || !state.queue.empty(); });
    // Stop wins over the queue: changes still waiting are dropped.
    if (state.stop) return;
    Change change = state.queue.front();
    state.queue.pop_front();
    std::vector<int> tokens;
    // Tokens are copied because listeners may come and go while the lock is released; one added
    // during a round first hears the next change.
    for (const auto& entry : state.listeners) tokens.push_back(entry.first);
    for (int token : tokens) {
      if (state.stop) return;
      auto found = state.listeners.find(token);
      if (found == state.listeners.end()) continue;  // removed by an earlier listener
      std::shared_ptr<ChangeListener> listener = found->second;
      state.calling = token;
      lock.unlock();
      (*listener)(change);
      listener.reset();  // a listener's captures go before the lock is taken again
      lock.lock();
      state.calling = 0;
      state.callDone.notify_all();
    }
  }
}

}  // namespace platform::audio
