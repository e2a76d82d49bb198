#pragma once
// Bounded FIFO of T* that never waits. Entries are not owned by the queue.
#include <cstdint>
#include <memory>

#include "base/WLock.h"

namespace WBASELIB {

template <typename T>
class SimpleMsgQueue {
 public:
  explicit SimpleMsgQueue(uint32_t capacity) : m_capacity(capacity), m_ring(new T*[capacity + 1]) {}
  virtual ~SimpleMsgQueue() { SetStop(); }
  SimpleMsgQueue(const SimpleMsgQueue&) = delete;
  SimpleMsgQueue& operator=(const SimpleMsgQueue&) = delete;

  bool PushMsg(T* entry, int* count) {
    WAutoLock guard(&m_lock);
    if (m_stop || m_count >= m_capacity) return false;
    m_ring[m_write] = entry;
    m_write = Next(m_write);
    ++m_count;
    if (count) *count = int(m_count);
    return true;
  }

  // Never waits; the time is accepted for symmetry with WMsgQueue.
  T* PopMsg(int /*milliseconds*/, int* count) {
    WAutoLock guard(&m_lock);
    if (m_stop || m_count == 0) return nullptr;
    T* entry = m_ring[m_read];
    m_read = Next(m_read);
    --m_count;
    // Emptied, the ring starts again at its first slot, so a shallow queue keeps
    // writing the same few slots and leaves the rest of its pages untouched.
    if (m_count == 0) m_read = m_write = 0;
    if (count) *count = int(m_count);
    return entry;
  }

  bool PeekMsg(T* copy) {
    WAutoLock guard(&m_lock);
    if (m_stop || m_count == 0 || !copy) return false;
    *copy = *m_ring[m_read];
    return true;
  }

  uint32_t GetCount() {
    WAutoLock guard(&m_lock);
    return m_count;
  }
  uint32_t GetCapacity() const { return m_capacity; }

  bool IsFull() {
    WAutoLock guard(&m_lock);
    return m_count >= m_capacity;
  }
  void SetStop() {
    WAutoLock guard(&m_lock);
    m_stop = true;
  }
  void ClearStop() {
    WAutoLock guard(&m_lock);
    m_stop = false;
  }
  bool IsStopped() {
    WAutoLock guard(&m_lock);
    return m_stop;
  }

 private:
  uint32_t Next(uint32_t i) const { return i >= m_capacity ? 0 : i + 1; }

  uint32_t m_capacity;
  bool m_stop = false;
  uint32_t m_count = 0;
  // Written before read, so left unset: a socket's 8,000 slots are 64 KB, and a pool
  // makes its sockets a hundred at a time.
  std::unique_ptr<T*[]> m_ring;
  WLock m_lock;
  uint32_t m_read = 0;
  uint32_t m_write = 0;
};

}  // namespace WBASELIB
