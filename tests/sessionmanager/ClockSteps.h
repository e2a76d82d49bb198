#pragma once
// Moving the session clock for timer-driven tests instead of sleeping.
#include <chrono>
#include <cstdint>
#include <thread>

#include "base/WClock.h"
#include "platform/clock.h"

namespace sessiontest {

// Moves the clock in steps short enough for the timer wheel to fire every timer on
// its way, giving the threads `pauseMs` of real time after each, until `done` or
// `totalMs` of moved time. The session clock's time from the start until `done` became
// true (real time included), or -1. A test whose peer must answer within a moved
// time-out gives it a longer pause: a loaded machine under a sanitizer takes longer.
template <typename Pred>
int64_t MoveClockUntil(Pred done, int64_t totalMs, int64_t stepMs = 250, int pauseMs = 15) {
  const uint32_t start = WBASELIB::WGetTickCount();
  for (int64_t moved = 0; moved <= totalMs; moved += stepMs) {
    if (done()) return int64_t(WBASELIB::WGetTickCount() - start);
    platform::AdvanceClockForTest(stepMs * 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  return done() ? int64_t(WBASELIB::WGetTickCount() - start) : -1;
}

}  // namespace sessiontest
