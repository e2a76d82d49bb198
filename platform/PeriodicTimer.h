#pragma once
// A thread that calls back at a fixed period (timerfd on CLOCK_MONOTONIC), standing in
// for a display link. Start and Stop from any thread but the timer's own; the callback
// runs on the timer thread, and Stop returns once it no longer runs. A missed period
// gives one call, not a burst. The thread is made once and kept across Stop and Start.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class PeriodicTimer {
 public:
  PeriodicTimer(uint32_t periodUs, std::function<void()> tick);
  ~PeriodicTimer();
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  // False when the timer cannot be made.
  bool Start();
  void Stop();
  bool Running() const { return m_running.load(); }
  // How many threads this timer has made (for checks that it is reused).
  int ThreadsMade() const { return m_threadsMade.load(); }

 private:
  void Run();
  void Arm(bool on);

  const uint32_t m_periodUs;
  const std::function<void()> m_tick;
  int m_timer = -1;
  int m_wake = -1;
  std::thread m_thread;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_quit{false};
  std::atomic<int> m_threadsMade{0};
  // Held by the thread while it ticks; Stop takes it so no tick outlives it.
  std::mutex m_tickMutex;
};

}  // namespace platform
