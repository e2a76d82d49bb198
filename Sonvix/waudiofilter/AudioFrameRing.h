#pragma once
// A fixed-capacity FIFO of queued frame records, sized at creation: pushing and popping
// never allocate, so the playout and network threads can use it after warm-up. Not
// locked; its owner guards it.
#include <cstdint>
#include <memory>

namespace audio_filter {

class CAudioBuffer;

class AudioFrameRing {
 public:
  explicit AudioFrameRing(uint32_t capacity) : m_slots(new CAudioBuffer*[capacity]()), m_capacity(capacity) {}
  AudioFrameRing(const AudioFrameRing&) = delete;
  AudioFrameRing& operator=(const AudioFrameRing&) = delete;

  bool Empty() const { return m_count == 0; }
  bool Full() const { return m_count == m_capacity; }
  uint32_t Size() const { return m_count; }
  uint32_t Capacity() const { return m_capacity; }
  // False when full: the caller decides what to drop.
  bool PushBack(CAudioBuffer* record) {
    if (Full()) return false;
    m_slots[(m_head + m_count) % m_capacity] = record;
    ++m_count;
    return true;
  }
  CAudioBuffer* Front() const { return m_count ? m_slots[m_head] : nullptr; }
  CAudioBuffer* PopFront() {
    if (m_count == 0) return nullptr;
    CAudioBuffer* record = m_slots[m_head];
    m_slots[m_head] = nullptr;
    m_head = (m_head + 1) % m_capacity;
    --m_count;
    return record;
  }

 private:
  std::unique_ptr<CAudioBuffer*[]> m_slots;
  uint32_t m_capacity;
  uint32_t m_head = 0;
  uint32_t m_count = 0;
};

}  // namespace audio_filter
