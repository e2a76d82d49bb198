#include "platform/audio/DeviceTimeTable.h"

namespace platform::audio {

int DeviceTimeTable::Claim(uint32_t id, Direction direction) {
  const uint64_t key = KeyOf(id, direction);
  for (int i = 0; i < kSlots; ++i) {
    uint64_t free = 0;
    if (m_slots[i].key.compare_exchange_strong(free, key)) {
      m_slots[i].valid.store(false);
      return i;
    }
  }
  return -1;
}

void DeviceTimeTable::Release(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  m_slots[slot].valid.store(false);
  m_slots[slot].key.store(0);
}

void DeviceTimeTable::Publish(int slot, const DeviceTime& time) {
  if (slot < 0 || slot >= kSlots) return;
  Slot& s = m_slots[slot];
  const uint32_t begin = s.sequence.load(std::memory_order_relaxed) + 1;
  s.sequence.store(begin, std::memory_order_relaxed);
  // Release stores: a reader that sees a new value also sees the odd count before it.
  s.sampleTime.store(time.sampleTime, std::memory_order_release);
  s.hostNs.store(time.hostNs, std::memory_order_release);
  s.sequence.store(begin + 1, std::memory_order_release);
  s.valid.store(true, std::memory_order_release);
}

bool DeviceTimeTable::Read(uint32_t id, Direction direction, DeviceTime* out) const {
  const uint64_t key = KeyOf(id, direction);
  for (const Slot& s : m_slots) {
    if (s.key.load(std::memory_order_acquire) != key || !s.valid.load(std::memory_order_acquire)) continue;
    if (auto hook = m_readHook.load(std::memory_order_relaxed)) hook(m_readHookContext);
    // A writer finishes within a few stores; a reader that keeps meeting one gives up
    // rather than spin on a real-time thread.
    for (int attempt = 0; attempt < 64; ++attempt) {
      const uint32_t before = s.sequence.load(std::memory_order_acquire);
      if (before & 1u) continue;
      // Acquire loads keep the second look at the count after them.
      DeviceTime time;
      time.sampleTime = s.sampleTime.load(std::memory_order_acquire);
      time.hostNs = s.hostNs.load(std::memory_order_acquire);
      if (s.sequence.load(std::memory_order_relaxed) != before) continue;
      // The slot may have been released and claimed for another device since it was
      // found: a time read from the new owner comes after its claim, so the key shows it.
      if (s.key.load(std::memory_order_relaxed) != key) return false;
      *out = time;
      return true;
    }
    return false;
  }
  return false;
}

}  // namespace platform::audio
