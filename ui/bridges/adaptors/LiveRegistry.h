#pragma once
// The adaptors of one kind an engine thread may still call back into, with the lock that
// orders the callbacks against their removal: a callback holding the lock finds out whether
// its adaptor is still there before it touches it.
#include <algorithm>
#include <mutex>
#include <vector>

template <class Adaptor>
class LiveRegistry {
 public:
  // Lives for the process: engine threads may call in during exit.
  static LiveRegistry& instance() {
    static LiveRegistry* registry = new LiveRegistry;
    return *registry;
  }

  std::mutex& lock() { return m_lock; }
  void add(Adaptor* adaptor) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_adaptors.push_back(adaptor);
  }
  void remove(Adaptor* adaptor) {
    std::lock_guard<std::mutex> hold(m_lock);
    std::erase(m_adaptors, adaptor);
  }
  size_t size() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_adaptors.size();
  }
  // The caller holds lock().
  bool isLive(const Adaptor* adaptor) const {
    return std::find(m_adaptors.begin(), m_adaptors.end(), adaptor) != m_adaptors.end();
  }

 private:
  LiveRegistry() { m_adaptors.reserve(1); }

  std::mutex m_lock;
  std::vector<Adaptor*> m_adaptors;  // guarded by m_lock
};
