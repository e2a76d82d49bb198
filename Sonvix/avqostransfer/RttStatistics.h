#pragma once
// Small rate tools the QoS clients and servers share: a 4.5 s window of round-trip
// samples with a smoothed mean and an instability test, the bitrate of a packet stream
// measured in fixed slots, and the text-number conversions of the statistics records.
// RttStatistics takes its own lock (timer and session threads both call it).
// SlotBitrateStatistics: AddBytes from one thread at a time (the owner's lock);
// GetBitrate from any thread.
#include <cstdint>
#include <deque>
#include <string>

#include "Sonvix/avqostransfer/RingDeque.h"
#include "base/WLock.h"

class RttStatistics {
 public:
  static constexpr int64_t kWindowMs = 4501;

  void AddSample(uint64_t value, int64_t nowMs);
  // Average of the window, -1 when empty.
  int64_t GetMean();
  // -1 until the first sample.
  int64_t GetSmoothed();
  uint64_t GetLast();
  bool IsUnstable();
  void Reset();

 private:
  struct Sample {
    uint64_t value;
    int64_t time;
  };
  int64_t MeanLocked() const;

  WBASELIB::WLock m_lock;
  std::deque<Sample> m_samples;
  uint64_t m_last = 0;
  int64_t m_smoothed = -1;
  double m_trend = 0;
};

class SlotBitrateStatistics {
 public:
  explicit SlotBitrateStatistics(uint32_t slotMs = 150) : m_slotMs(slotMs) {}

  void AddBytes(uint32_t nowMs, uint32_t bytes);
  // The newest slot's rate in bit/s, 0 when none.
  uint32_t GetBitrate();

 private:
  struct Rate {
    uint32_t time = 0;
    uint32_t kbps = 0;
  };
  void StartSlot(uint32_t bytes);

  uint32_t m_bytes = 0;
  uint32_t m_accumulated = 0;
  uint32_t m_lastTime = 0;
  uint32_t m_count = 0;
  uint32_t m_slotMs;
  WBASELIB::WLock m_queueLock;
  avqos_transfer::RingDeque<Rate> m_rates;
};

namespace avqos_transfer {

// Decimal value modulo 256; 0 for empty text.
uint8_t StringToUInt8(const std::string& text);
uint32_t StringToUInt(const std::string& text);
std::string UIntToString(uint32_t value);

}  // namespace avqos_transfer
