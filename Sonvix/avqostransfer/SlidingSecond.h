#pragma once
// Bytes over the last second, in ten 100 ms slots: no allocation per packet.
#include <array>
#include <cstdint>

namespace avqos_transfer {

class SlidingSecond {
 public:
  // Adds the bytes and returns the sum with them.
  uint64_t Add(uint32_t now, uint64_t bytes);
  uint64_t Sum(uint32_t now);

 private:
  static constexpr uint32_t kSlotMs = 100;
  static constexpr uint32_t kSlots = 10;
  void Advance(uint32_t now);
  std::array<uint64_t, kSlots> m_slots{};
  uint64_t m_total = 0;
  uint32_t m_slot = 0;  // now / kSlotMs of the newest slot
  bool m_started = false;
};

}  // namespace avqos_transfer
