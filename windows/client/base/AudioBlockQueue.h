#pragma once
// A bounded queue of audio bytes from one producer (a capture callback) to one consumer
// (a writer thread): a ring whose room is reserved when it is made. Push copies a block
// in without allocating, locking or waiting, and drops (and counts) a block that finds no
// room, so a slow disk never holds up the capture; blocks come out in order, as one run
// of bytes or two where the ring wraps.
//
// Threads: Push on the producer's thread only, Pop on the consumer's only.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <semaphore>
#include <vector>

class AudioBlockQueue {
 public:
  explicit AudioBlockQueue(size_t bytes);

  // False when the block was dropped for want of room.
  bool Push(const uint8_t* data, uint32_t length);
  // Waits up to `wait` for queued bytes and hands all of them to write(data, length);
  // false when none came.
  template <typename Write>
  bool Pop(std::chrono::milliseconds wait, Write&& write) {
    if (!m_ready.try_acquire_for(wait)) return false;
    while (m_ready.try_acquire()) {
    }
    const size_t tail = m_tail.load(std::memory_order_relaxed);
    const size_t head = m_head.load(std::memory_order_acquire);
    size_t left = head - tail;
    size_t at = tail % m_ring.size();
    while (left) {
      const size_t run = left < m_ring.size() - at ? left : m_ring.size() - at;
      write(m_ring.data() + at, uint32_t(run));
      left -= run;
      at = 0;
    }
    m_tail.store(head, std::memory_order_release);
    return head != tail;
  }
  uint64_t Dropped() const { return m_dropped.load(std::memory_order_relaxed); }

 private:
  std::vector<uint8_t> m_ring;
  std::atomic<size_t> m_head{0};  // bytes ever pushed (producer)
  std::atomic<size_t> m_tail{0};  // bytes ever taken (consumer)
  std::counting_semaphore<1 << 30> m_ready{0};  // at least one count while bytes wait
  std::atomic<uint64_t> m_dropped{0};
};
