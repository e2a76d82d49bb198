#pragma once
// Counts frames a writer had to drop and says so in the log at most once a second, so a
// stalled reader cannot flood the log from a media thread. One writer thread.
#include <chrono>
#include <cstdint>

namespace mediachannel {

class DropCounter {
 public:
  explicit DropCounter(const char* what) : m_what(what) {}
  // One more dropped frame of that channel, for that reason.
  void Drop(uint32_t channel, const char* reason);
  uint64_t total() const { return m_total; }

 private:
  const char* m_what;
  uint64_t m_total = 0;
  uint64_t m_unlogged = 0;
  std::chrono::steady_clock::time_point m_lastLog{};
};

}  // namespace mediachannel
