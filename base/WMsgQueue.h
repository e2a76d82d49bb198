#pragma once
// Bounded blocking FIFO of T*. Any thread may push; the consumer pops, waiting on a
// semaphore while the queue is empty. A push releases the semaphore only when a consumer
// waits and no release is on its way to it, so a burst towards a busy consumer costs one
// lock a message. Entries still queued at destruction go back to the attached element
// pool.
//
// Threads: m_lock guards the ring, the count, m_waiters and m_releaseOwed.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/WElementAllocator.h"
#include "base/WLock.h"
#include "base/WSemaphore.h"
#include "platform/clock.h"

namespace WBASELIB {

template <typename T>
class WMsgQueue {
 public:
  explicit WMsgQueue(uint32_t capacity)
      : m_capacity(capacity), m_ring(new T*[capacity + 1]), m_sem(0, int(capacity)) {}
  virtual ~WMsgQueue() {
    m_stop = true;
    WAutoLock guard(&m_lock);
    while (m_count > 0) {
      T* entry = m_ring[m_read];
      m_read = Next(m_read);
      --m_count;
      if (m_allocator) m_allocator->Free(entry);
    }
  }
  WMsgQueue(const WMsgQueue&) = delete;
  WMsgQueue& operator=(const WMsgQueue&) = delete;

  void SetAllocator(WElementAllocator<T>* allocator) { m_allocator = allocator; }

  bool PushMsg(T* entry, int* count) {
    if (m_stop) return false;
    bool release = false;
    {
      WAutoLock guard(&m_lock);
      if (m_count >= m_capacity) return false;
      m_ring[m_write] = entry;
      m_write = Next(m_write);
      ++m_count;
      if (count) *count = int(m_count);
      release = OweReleaseLocked();
    }
    if (release) m_sem.Release(1);
    return true;
  }

  // -1 waits without limit, 0 not at all.
  T* PopMsg(int milliseconds, int* count) {
    if (milliseconds == -1) return PopBefore(UINT64_MAX, count);
    if (milliseconds <= 0) {
      if (m_stop) return nullptr;
      WAutoLock guard(&m_lock);
      return m_count > 0 ? TakeLocked(count) : nullptr;
    }
    return PopBefore(platform::MonotonicUs() + uint64_t(milliseconds) * 1000u, count);
  }
  // The same, waiting until the monotonic clock (platform::MonotonicUs) reaches deadlineUs.
  T* PopMsgUntil(uint64_t deadlineUs, int* count) { return PopBefore(deadlineUs, count); }

 private:
  // A consumer registers as waiting under the lock before it waits, and a push that
  // finds it registered releases once: an entry pushed between the consumer's look and
  // its wait is not slept through.
  T* PopBefore(uint64_t deadlineUs, int* count) {
    for (;;) {
      if (m_stop) return nullptr;
      {
        WAutoLock guard(&m_lock);
        if (m_count > 0) return TakeLocked(count);
        ++m_waiters;
      }
      const bool woken = m_sem.WaitUntil(deadlineUs) == 0;
      T* entry = nullptr;
      bool release = false;
      {
        WAutoLock guard(&m_lock);
        --m_waiters;
        // A release that comes after a time-out stays in the semaphore: a later wait then
        // only looks once more.
        m_releaseOwed = false;
        if (m_stop) return nullptr;
        if (m_count > 0) {
          entry = TakeLocked(count);
          // Another consumer waits for what is left.
          release = OweReleaseLocked();
        }
      }
      if (release) m_sem.Release(1);
      if (entry || !woken) return entry;
    }
  }

  T* TakeLocked(int* count) {
    T* entry = m_ring[m_read];
    m_read = Next(m_read);
    --m_count;
    // Emptied, the ring starts again at its first slot: a queue that never holds many
    // entries keeps writing the same few slots, and the rest of its pages stay untouched.
    if (m_count == 0) m_read = m_write = 0;
    if (count) *count = int(m_count);
    return entry;
  }

  // Under the lock, with an entry queued: whether the caller is to release a waiting
  // consumer (then no other release is owed until a consumer wakes).
  bool OweReleaseLocked() {
    if (m_waiters == 0 || m_releaseOwed) return false;
    m_releaseOwed = true;
    return true;
  }

 public:
  // Refuses every later push and wakes a consumer waiting in PopMsg (which answers null
  // from then on). What is queued stays for TakeMsg.
  void Stop() {
    m_stop = true;
    m_sem.Release(1);
  }
  bool IsStopped() const { return m_stop; }

  // The oldest entry without waiting, also once stopped; null when empty. For draining
  // a queue whose consumer has ended.
  T* TakeMsg() {
    WAutoLock guard(&m_lock);
    return m_count > 0 ? TakeLocked(nullptr) : nullptr;
  }

  uint32_t GetCount() {
    WAutoLock guard(&m_lock);
    return m_count;
  }

 private:
  uint32_t Next(uint32_t i) const { return i >= m_capacity ? 0 : i + 1; }

  std::atomic<bool> m_stop{false};
  uint32_t m_capacity;
  uint32_t m_count = 0;
  // Slots are written before they are read, so they are left unset: an idle queue's
  // pages are never touched (a thread's 10,000 slots are 80 KB).
  std::unique_ptr<T*[]> m_ring;
  uint32_t m_read = 0;
  uint32_t m_write = 0;
  uint32_t m_waiters = 0;       // consumers between their look and their wake
  bool m_releaseOwed = false;   // a release is on its way to a waiting consumer
  WSemaphore m_sem;
  WLock m_lock;
  WElementAllocator<T>* m_allocator = nullptr;
};

}  // namespace WBASELIB
