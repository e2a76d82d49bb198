#pragma once
// What the simulations on the frozen process clock share: the capacity steps of a path,
// its bottleneck (random loss, then a drop-tail queue of 500 ms drained at the capacity,
// then half the RTT), and the loop that steps the clock 1 ms at a time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qostool {

struct CcSimStep {
  uint32_t kbps = 0;
  int seconds = 0;  // 0: the rest of the run
};

// Parses "KBPS[:SECONDS],..."; false on anything else.
bool ParseCcSimCapacity(const std::string& text, std::vector<CcSimStep>* steps);

// The capacity at each millisecond of a run of `totalMs` (a step without length lasts
// to the end).
class CapacitySchedule {
 public:
  static constexpr int64_t kDefaultStepSeconds = 60;

  // `seconds` 0: the sum of the steps, 60 s for a step without length.
  CapacitySchedule(const std::vector<CcSimStep>& steps, int seconds);
  int64_t TotalMs() const { return m_totalMs; }
  // For t rising from 0, one call per millisecond.
  uint32_t KbpsAt(int64_t t);

 private:
  const std::vector<CcSimStep>& m_steps;
  int64_t m_totalMs = 0;
  size_t m_index = 0;
  int64_t m_stepEndMs = 0;
};

class SimBottleneck {
 public:
  static constexpr int64_t kQueueLimitMs = 500;

  SimBottleneck(uint32_t rttMs, double lossPercent, uint64_t seed)
      : m_oneWayMs(rttMs / 2), m_lossPercent(lossPercent), m_random(seed) {}

  // When a packet sent at `now` reaches the far end, or -1 when the path loses it.
  int64_t Send(int64_t now, uint32_t bytes, uint32_t capacityKbps) {
    if (std::uniform_real_distribution<double>(0, 100)(m_random) < m_lossPercent) return -1;
    const double start = std::max(static_cast<double>(now), m_linkFreeAtMs);
    if (start - now > kQueueLimitMs) return -1;  // the buffer is full
    m_linkFreeAtMs = start + bytes * 8.0 / capacityKbps;
    return static_cast<int64_t>(std::ceil(m_linkFreeAtMs)) + m_oneWayMs;
  }
  int64_t QueueDelayMs(int64_t now) const {
    return static_cast<int64_t>(std::max(0.0, m_linkFreeAtMs - static_cast<double>(now)));
  }
  uint32_t OneWayMs() const { return m_oneWayMs; }

 private:
  uint32_t m_oneWayMs;
  double m_lossPercent;
  std::mt19937_64 m_random;
  double m_linkFreeAtMs = 0;
};

// Freezes the process clock and calls step(now, t) for t = 0..totalMs, the clock reading
// now = start + t, then puts the clock back.
void RunOnFrozenClock(int64_t totalMs, const std::function<void(int64_t now, int64_t t)>& step);

}  // namespace qostool
