#include "platform/audio/ChangeNotifier.h"

#include <vector>

namespace platform::audio {

ChangeNotifier::ChangeNotifier() : m_thread([this] { Run(); }) {}

ChangeNotifier::~ChangeNotifier() {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

int ChangeNotifier::Add(ChangeListener listener) {
  std::lock_guard<std::mutex> guard(m_mutex);
  int token = m_nextToken++;
  m_listeners[token] = std::make_shared<ChangeListener>(std::move(listener));
  return token;
}

void ChangeNotifier::Remove(int token) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_listeners.erase(token);
  if (std::this_thread::get_id() == m_thread.get_id()) return;
  m_callDone.wait(lock, [&] { return m_calling != token; });
}

void ChangeNotifier::Post(Change change) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_queue.push_back(change);
  }
  m_wake.notify_one();
}

void ChangeNotifier::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
    if (m_stop) return;
    Change change = m_queue.front();
    m_queue.pop_front();
    std::vector<int> tokens;
    for (const auto& entry : m_listeners) tokens.push_back(entry.first);
    for (int token : tokens) {
      auto found = m_listeners.find(token);
      if (found == m_listeners.end()) continue;  // removed by an earlier listener
      std::shared_ptr<ChangeListener> listener = found->second;
      m_calling = token;
      lock.unlock();
      (*listener)(change);
      lock.lock();
      m_calling = 0;
      m_callDone.notify_all();
    }
  }
}

}  // namespace platform::audio
