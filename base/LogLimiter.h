#pragma once
// Lets one line through per interval and counts what it held back, so a stream of
// faults on a real-time path costs one log line a second instead of one per packet.
// Not locked; its owner's thread uses it.
#include <cstdint>

namespace WBASELIB {

class LogLimiter {
 public:
  explicit LogLimiter(uint32_t intervalMs = 1000) : m_intervalMs(intervalMs) {}

  // Counts one event; true when it may be logged now, with *held the events held back
  // since the last line that was let through.
  bool Allow(uint32_t now, uint32_t* held) {
    if (m_logged && now - m_last < m_intervalMs) {
      ++m_held;
      return false;
    }
    *held = m_held;
    m_held = 0;
    m_logged = true;
    m_last = now;
    return true;
  }

 private:
  uint32_t m_intervalMs;
  uint32_t m_last = 0;
  uint32_t m_held = 0;
  bool m_logged = false;
};

}  // namespace WBASELIB
