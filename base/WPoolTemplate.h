#pragma once
// A fixed pool of buffers carrying data from a producer thread to a consumer thread
// without allocating per item. Every buffer sits on the free list, on the data list or
// in one user's hands; a counting semaphore mirrors each list, so either side can wait
// with a time-out. Waits run in 50 ms slices so the stop flag is seen within one slice.
// T is WFlexBuffer or a class derived from it.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WClock.h"
#include "base/WLock.h"
#include "base/WSemaphore.h"

namespace WBASELIB {

template <typename T>
class WPoolTemplate {
 public:
  static constexpr uint32_t kWaitForever = 0xFFFFFFFF;

  WPoolTemplate(uint32_t count, uint32_t length)
      : m_count(count),
        m_length(length),
        m_data(count),
        m_free(count),
        m_dataSem(0, int(count)),
        m_freeSem(int(count), int(count)) {
    m_all.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      m_all.push_back(std::make_unique<T>(length));
      m_free.PushBack(m_all.back().get());
    }
  }

  virtual ~WPoolTemplate() {
    m_stop.store(true);
    {
      WAutoLock guard(&m_dataLock);
      m_data.Clear();
    }
    {
      WAutoLock guard(&m_freeLock);
      m_free.Clear();
    }
  }

  WPoolTemplate(const WPoolTemplate&) = delete;
  WPoolTemplate& operator=(const WPoolTemplate&) = delete;

  // The front of the free list, or null on time-out or stop.
  T* GetFreeBuffer(uint32_t timeoutMs) { return Take(m_freeSem, m_freeLock, m_free, timeoutMs); }
  // The oldest queued buffer, or null on time-out or stop.
  T* GetDataBuffer(uint32_t timeoutMs) { return Take(m_dataSem, m_dataLock, m_data, timeoutMs); }

  void PutDataBuffer(T* buffer) { Put(m_dataSem, m_dataLock, m_data, buffer); }
  void PutFreeBuffer(T* buffer) { Put(m_freeSem, m_freeLock, m_free, buffer); }

  // The head of the data list, left queued; null when the list is empty. The caller
  // that pops it later is the only consumer, so the pointer stays valid until then.
  T* PeekDataBuffer() {
    WAutoLock guard(&m_dataLock);
    return m_data.Empty() ? nullptr : m_data.Front();
  }

  // Moves queued buffers back to the free list, the oldest first (fromTail false) or the
  // newest first; at most n of them (n <= 0: all), and one at most once stop is set.
  // Returns how many moved.
  int FlushDataBuffers(int n, bool fromTail) {
    WAutoLock dataGuard(&m_dataLock);
    WAutoLock freeGuard(&m_freeLock);
    int moved = 0;
    while (m_dataSem.Wait(0) == 0) {
      T* buffer = fromTail ? m_data.PopBack() : m_data.PopFront();
      m_free.PushBack(buffer);
      m_freeSem.Release(1);
      ++moved;
      if ((n > 0 && moved >= n) || m_stop.load()) break;
    }
    return moved;
  }

  // Buffers queued on the data list now.
  uint32_t GetDataCount() {
    WAutoLock guard(&m_dataLock);
    return uint32_t(m_data.Size());
  }
  void SetStop(bool stop) { m_stop.store(stop); }
  bool IsStopped() const { return m_stop.load(); }
  uint32_t GetBufferCount() const { return m_count; }
  uint32_t GetBufferLength() const { return m_length; }

 private:
  // A list of at most the pool's count of pointers, kept in a ring so that moving a
  // buffer between lists never allocates.
  class Ring {
   public:
    explicit Ring(uint32_t capacity) : m_slots(std::max<uint32_t>(capacity, 1)) {}
    bool Empty() const { return m_size == 0; }
    size_t Size() const { return m_size; }
    T* Front() const { return m_slots[m_head]; }
    // False when full: only a buffer given back twice could overfill a list.
    bool PushBack(T* buffer) {
      if (m_size == m_slots.size()) return false;
      m_slots[(m_head + m_size) % m_slots.size()] = buffer;
      ++m_size;
      return true;
    }
    T* PopFront() {
      T* buffer = m_slots[m_head];
      m_head = (m_head + 1) % m_slots.size();
      --m_size;
      return buffer;
    }
    T* PopBack() {
      --m_size;
      return m_slots[(m_head + m_size) % m_slots.size()];
    }
    void Clear() { m_head = m_size = 0; }

   private:
    std::vector<T*> m_slots;
    size_t m_head = 0;
    size_t m_size = 0;
  };

  T* Take(WSemaphore& semaphore, WLock& lock, Ring& list, uint32_t timeoutMs) {
    const uint32_t start = WGetTickCount();
    uint32_t elapsed = 0;
    for (;;) {
      if (m_stop.load()) return nullptr;
      const uint32_t slice = std::min<uint32_t>(timeoutMs - elapsed, 50);
      if (semaphore.Wait(int(slice)) == 0) break;
      if (timeoutMs == kWaitForever) continue;
      elapsed = WGetTickCount() - start;
      // ">=": a time-out of 0 ("without waiting") must not spin until the next tick.
      if (elapsed >= timeoutMs) return nullptr;
    }
    WAutoLock guard(&lock);
    return list.PopFront();
  }

  void Put(WSemaphore& semaphore, WLock& lock, Ring& list, T* buffer) {
    if (!buffer) return;
    {
      WAutoLock guard(&lock);
      if (!list.PushBack(buffer)) return;
    }
    semaphore.Release(1);
  }

  std::atomic<bool> m_stop{false};
  const uint32_t m_count;
  const uint32_t m_length;
  WLock m_freeLock;
  WLock m_dataLock;
  Ring m_data;
  Ring m_free;
  std::vector<std::unique_ptr<T>> m_all;
  WSemaphore m_dataSem;
  WSemaphore m_freeSem;
};

}  // namespace WBASELIB
