/*
 * One thread sleeps in poll on two descriptors: the timer, which leads to a tick, and the wake-up,
 * which ends the thread. Stop only disarms the timer, so a later Start reuses the thread; the
 * destructor alone ends it.
 */
#include "platform/PeriodicTimer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// A period of 0 becomes 1, since a zero time would disarm the timer instead.
PeriodicTimer::PeriodicTimer(uint32_t periodUs, std::function<void()> tick)
    : m_periodUs(periodUs ? periodUs : 1), m_tick(std::move(tick)) {}

// The thread sleeps without a timeout, so the flag needs the write to be noticed. The descriptors
// are closed after the join because Run still uses them.
PeriodicTimer::~PeriodicTimer() {
  m_quit = true;
  if (m_thread.joinable()) {
    uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
    m_thread.join();
  }
  if (m_timer >= 0) close(m_timer);
  if (m_wake >= 0) close(m_wake);
}

// Nanoseconds must stay below one second, hence the split: 2500000 us gives 2 s and 500000000 ns.
// The all-zero spec disarms.
void PeriodicTimer::Arm(bool on) {
  itimerspec spec{};
  if (on) {
    spec.it_interval.tv_sec = m_periodUs / 1000000;
    spec.it_interval.tv_nsec = long(m_periodUs % 1000000) * 1000;
    spec.it_value = spec.it_interval;
  }
  timerfd_settime(m_timer, 0, &spec, nullptr);
}

bool PeriodicTimer::Start() {
  if (m_timer < 0) {
    m_timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_timer < 0 || m_wake < 0) {
      // Both or neither: a thread started without its wake-up could never be joined.
      if (m_timer >= 0) close(m_timer);
      if (m_wake >= 0) close(m_wake);
      // Back to -1, so a later Start tries again.
      m_timer = m_wake = -1;
      return false;
    }
  }
  if (!m_thread.joinable()) {
    m_thread = std::thread([this] { Run(); });
    ++m_threadsMade;
  }
  // Set before arming, or an early expiration would be read and dropped by Run.
  m_running = true;
  Arm(true);
  return true;
}

void PeriodicTimer::Stop() {
  if (m_timer < 0) return;
  m_running = false;
  Arm(false);
  // Waits out a tick in progress; a later one sees m_running false. Called from the tick itself,
  // this would lock a mutex its thread already holds.
  std::lock_guard<std::mutex> wait(m_tickMutex);
}

void PeriodicTimer::Run() {
  while (!m_quit) {
    pollfd fds[2] = {{m_timer, POLLIN, 0}, {m_wake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    uint64_t expirations = 0;
    // The read takes all expirations at once, so three missed periods make one tick. Being
    // non-blocking, it fails rather than hangs when Stop disarmed the timer after poll returned.
    if (read(m_timer, &expirations, sizeof expirations) != sizeof expirations) continue;
    std::lock_guard<std::mutex> ticking(m_tickMutex);
    if (m_running) m_tick();
  }
}

}  // namespace platform
