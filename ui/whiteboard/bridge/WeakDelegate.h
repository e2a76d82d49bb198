#pragma once
// A delegate held weakly and replaced while callbacks read it: the main thread
// re-targets it while the core's thread loads it. A loaded delegate is held for the
// whole call, so it cannot be freed during it.
#include <memory>
#include <mutex>

template <class Delegate>
class WeakDelegate {
 public:
  void set(const std::shared_ptr<Delegate>& delegate) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_delegate = delegate;
  }
  std::shared_ptr<Delegate> get() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_delegate.lock();
  }

 private:
  mutable std::mutex m_lock;
  std::weak_ptr<Delegate> m_delegate;  // guarded by m_lock
};
