#pragma once
// A bounded real-time wait for a condition another thread brings about: polls `done`
// every stepMs on the steady clock and checks it once more at the deadline, so a
// condition that became true while the last step slept still counts.
#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// True as soon as done() holds; false when it still does not at timeoutMs.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int stepMs = 2) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
  }
  return done();
}

}  // namespace testsupport
