#pragma once
// Bounded blocking FIFO of T*. Any thread may push; the consumer pops, waiting on a
// semaphore that holds one count per entry. Entries still queued at destruction go back
// to the attached element pool.
#include <atomic>
#include <cstdint>
#include <vector>

#include "base/WElementAllocator.h"
#include "base/WLock.h"
#include "base/WSemaphore.h"

namespace WBASELIB {

template <typename T>
class WMsgQueue {
 public:
  explicit WMsgQueue(uint32_t capacity)
      : m_capacity(capacity), m_ring(capacity + 1, nullptr), m_sem(0, int(capacity)) {}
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
    {
      WAutoLock guard(&m_lock);
      if (m_count >= m_capacity) return false;
      m_ring[m_write] = entry;
      m_write = Next(m_write);
      ++m_count;
      if (count) *count = int(m_count);
    }
    m_sem.Release(1);
    return true;
  }

  T* PopMsg(int milliseconds, int* count) {
    if (m_stop) return nullptr;
    if (m_sem.Wait(milliseconds) != 0) return nullptr;
    return PopAfterWait(count);
  }
  // The same, waiting until the monotonic clock (platform::MonotonicUs) reaches deadlineUs.
  T* PopMsgUntil(uint64_t deadlineUs, int* count) {
    if (m_stop) return nullptr;
    if (m_sem.WaitUntil(deadlineUs) != 0) return nullptr;
    return PopAfterWait(count);
  }

 private:
  T* PopAfterWait(int* count) {
    if (m_stop) return nullptr;
    WAutoLock guard(&m_lock);
    if (m_count == 0) return nullptr;
    T* entry = m_ring[m_read];
    m_read = Next(m_read);
    --m_count;
    if (count) *count = int(m_count);
    return entry;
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
    if (m_count == 0) return nullptr;
    T* entry = m_ring[m_read];
    m_read = Next(m_read);
    --m_count;
    return entry;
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
  std::vector<T*> m_ring;
  uint32_t m_read = 0;
  uint32_t m_write = 0;
  WSemaphore m_sem;
  WLock m_lock;
  WElementAllocator<T>* m_allocator = nullptr;
};

}  // namespace WBASELIB
