#pragma once
// The adaptors of one kind an engine thread may still call back into, with the lock that
// orders the callbacks against their removal: a callback holding the lock finds out whether
// its adaptor is still there before it touches it.
//
// Each registration also gets a serial number never given before. A callback that carries
// the serial instead of the adaptor's address finds that registration only: an adaptor
// allocated later at a freed one's address is a new registration with a new serial, so a
// late callback of the freed one misses it.
#include <algorithm>
#include <cstdint>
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
  // The registration's serial (never 0).
  uint64_t add(Adaptor* adaptor) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_adaptors.push_back({adaptor, ++m_lastSerial});
    return m_lastSerial;
  }
  void remove(Adaptor* adaptor) {
    std::lock_guard<std::mutex> hold(m_lock);
    std::erase_if(m_adaptors, [adaptor](const Entry& entry) { return entry.adaptor == adaptor; });
  }
  size_t size() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_adaptors.size();
  }
  // The adaptor of a live registration, or null. The caller holds lock().
  Adaptor* find(uint64_t serial) const {
    const auto at = std::find_if(m_adaptors.begin(), m_adaptors.end(),
                                 [serial](const Entry& entry) { return entry.serial == serial; });
    return at == m_adaptors.end() ? nullptr : at->adaptor;
  }

 private:
  struct Entry {
    Adaptor* adaptor;
    uint64_t serial;
  };
  LiveRegistry() { m_adaptors.reserve(1); }

  std::mutex m_lock;
  std::vector<Entry> m_adaptors;  // guarded by m_lock
  uint64_t m_lastSerial = 0;      // guarded by m_lock
};
