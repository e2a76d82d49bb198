#include "windows/client/base/AudioBlockQueue.h"

#include <cstring>

AudioBlockQueue::AudioBlockQueue(size_t bytes) : m_ring(bytes ? bytes : 1) {}

bool AudioBlockQueue::Push(const uint8_t* data, uint32_t length) {
  if (!data || length == 0) return true;
  const size_t head = m_head.load(std::memory_order_relaxed);
  const size_t used = head - m_tail.load(std::memory_order_acquire);
  if (length > m_ring.size() - used) {
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  const size_t at = head % m_ring.size();
  const size_t first = length < m_ring.size() - at ? length : m_ring.size() - at;
  std::memcpy(m_ring.data() + at, data, first);
  std::memcpy(m_ring.data(), data + first, length - first);
  m_head.store(head + length, std::memory_order_release);
  m_ready.release();
  return true;
}
