#pragma once
// Device clocks published by the stream threads and read by any thread without a lock:
// each stream claims a slot at open, writes its time there after every period, and a
// reader copies it under a sequence count, so neither side waits for the other nor for
// the locks that device queries hold.
#include <atomic>
#include <cstdint>

#include "platform/audio/AudioBackend.h"

namespace platform::audio {

class DeviceTimeTable {
 public:
  static constexpr int kSlots = 32;

  // A slot for a stream of the device and direction; -1 when every slot is taken.
  int Claim(uint32_t id, Direction direction);
  // The slot is free again and its time no longer read.
  void Release(int slot);
  // One writer per slot: the stream's own thread.
  void Publish(int slot, const DeviceTime& time);
  // The latest time of a stream of that device and direction; false when none has one.
  bool Read(uint32_t id, Direction direction, DeviceTime* out) const;

  // Test seam: called by Read between finding the slot and copying its time.
  void SetReadHookForTest(void (*hook)(void* context), void* context) {
    m_readHookContext = context;
    m_readHook.store(hook);
  }

 private:
  struct Slot {
    std::atomic<uint64_t> key{0};  // 0 while free
    std::atomic<uint32_t> sequence{0};  // odd while the time is being written
    std::atomic<bool> valid{false};
    std::atomic<double> sampleTime{0};
    std::atomic<uint64_t> hostNs{0};
  };
  static uint64_t KeyOf(uint32_t id, Direction direction) {
    return ((uint64_t(id) << 1) | (direction == Direction::Output ? 1u : 0u)) + 1;
  }

  Slot m_slots[kSlots];
  std::atomic<void (*)(void*)> m_readHook{nullptr};
  void* m_readHookContext = nullptr;
};

}  // namespace platform::audio
