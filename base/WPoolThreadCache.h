#pragma once
// The per-thread side of pooled-buffer caches (see WPoolCore): every thread keeps a list
// of its caches, one per pool core it used, and gives their buffers back when it ends.
//
// Threads: a cache's lock is taken by its thread on every use, and by another thread
// only under the registry lock (a core counting, detaching). The registry lock guards
// the link between a cache and its core; a thread's list is its own.
#include <atomic>
#include <thread>
#include <vector>

#include "base/WLock.h"

namespace WBASELIB {

// Taken before any cache lock; never destroyed, so threads ending after static
// destruction began still find it.
inline WLock& PoolCacheRegistryLock() {
  static WLock* const lock = new WLock;
  return *lock;
}

class PoolThreadCacheBase {
 public:
  explicit PoolThreadCacheBase(void* core) : m_core(core) {}
  virtual ~PoolThreadCacheBase() = default;
  PoolThreadCacheBase(const PoolThreadCacheBase&) = delete;
  PoolThreadCacheBase& operator=(const PoolThreadCacheBase&) = delete;

  // Registry lock and this cache's lock held, core set: hands every buffer back and
  // unlinks the cache from its core (Core() is null afterwards).
  virtual void ReturnToCore() = 0;

  // Uncontended but for a core's rare visits, so a spin on the flag costs least.
  void Lock() {
    while (m_busy.exchange(true, std::memory_order_acquire))
      while (m_busy.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  bool TryLock() { return !m_busy.exchange(true, std::memory_order_acquire); }
  void Unlock() { m_busy.store(false, std::memory_order_release); }

  // The core this cache belongs to; null once the core took its buffers back.
  void* Core() const { return m_core.load(std::memory_order_relaxed); }
  void Forget() { m_core.store(nullptr, std::memory_order_relaxed); }

 private:
  std::atomic<void*> m_core;
  std::atomic<bool> m_busy{false};
};

class PoolThreadCaches {
 public:
  PoolThreadCaches() = default;
  ~PoolThreadCaches();
  PoolThreadCaches(const PoolThreadCaches&) = delete;
  PoolThreadCaches& operator=(const PoolThreadCaches&) = delete;

  // This thread's list; null while the thread ends (its buffers then go straight back).
  static PoolThreadCaches* Current();

  // Registry lock held: drops the caches whose core took their buffers back.
  void Prune();

  std::vector<PoolThreadCacheBase*> caches;

 private:
  static inline thread_local bool t_gone = false;
};

inline thread_local PoolThreadCaches t_poolThreadCaches;

inline PoolThreadCaches* PoolThreadCaches::Current() { return t_gone ? nullptr : &t_poolThreadCaches; }

}  // namespace WBASELIB
