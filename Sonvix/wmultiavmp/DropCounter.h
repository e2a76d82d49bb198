#pragma once
// Counts the packets one send path drops and says when a log line about them is due: at
// most one a second, carrying the drops since the line before, so that a flood of drops
// cannot become a flood of log lines on the real-time path.
//
// Threads: any thread may call anything; lock-free.
#include <atomic>
#include <cstdint>

namespace wmultiavmp {

class CDropCounter {
 public:
  static constexpr uint32_t kLineIntervalMs = 1000;

  // Counts one drop at tick now (ms). Returns the drops a log line is due for (this one
  // included), or 0 when the last line is less than a second old.
  uint32_t Drop(uint32_t now) {
    m_total.fetch_add(1, std::memory_order_relaxed);
    m_pending.fetch_add(1, std::memory_order_relaxed);
    uint64_t last = m_lastLine.load(std::memory_order_relaxed);
    const bool due = (last & kLogged) == 0 || now - uint32_t(last) >= kLineIntervalMs;
    // Of threads that drop at once, the one that moves the line time writes the line.
    if (!due || !m_lastLine.compare_exchange_strong(last, kLogged | now, std::memory_order_relaxed)) return 0;
    return m_pending.exchange(0, std::memory_order_relaxed);
  }
  // Every drop counted since construction.
  uint64_t Total() const { return m_total.load(std::memory_order_relaxed); }

 private:
  // Set beside the tick once a line was written: tick 0 is a valid time.
  static constexpr uint64_t kLogged = uint64_t{1} << 32;

  std::atomic<uint64_t> m_total{0};
  std::atomic<uint32_t> m_pending{0};
  std::atomic<uint64_t> m_lastLine{0};
};

}  // namespace wmultiavmp
