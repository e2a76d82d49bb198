#include "Sonvix/avqostransfer/SlidingSecond.h"

namespace avqos_transfer {

void SlidingSecond::Advance(uint32_t now) {
  const uint32_t slot = now / kSlotMs;
  const uint32_t steps = slot - m_slot;
  if (!m_started || steps >= kSlots) {
    // First use, a second or more of silence, or a clock that went back or wrapped.
    m_slots.fill(0);
    m_total = 0;
    m_slot = slot;
    m_started = true;
    return;
  }
  for (uint32_t i = 1; i <= steps; ++i) {
    uint64_t& old = m_slots[(m_slot + i) % kSlots];
    m_total -= old;
    old = 0;
  }
  m_slot = slot;
}

uint64_t SlidingSecond::Add(uint32_t now, uint64_t bytes) {
  Advance(now);
  m_slots[m_slot % kSlots] += bytes;
  m_total += bytes;
  return m_total;
}

uint64_t SlidingSecond::Sum(uint32_t now) {
  Advance(now);
  return m_total;
}

}  // namespace avqos_transfer
