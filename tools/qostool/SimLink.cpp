/*
 * Parses capacity steps, tells the capacity at each millisecond of a run, and drives a run on the
 * frozen clock, whose step function can ask KbpsAt for its t.
 */
#include "tools/qostool/SimLink.h"

#include <cstdlib>

#include "platform/clock.h"

namespace qostool {

bool ParseCcSimCapacity(const std::string& text, std::vector<CcSimStep>* steps) {
  steps->clear();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    CcSimStep step;
    char* end = nullptr;
    const long kbps = std::strtol(item.c_str(), &end, 10);
    // An empty item also fails here, so "500," is refused.
    if (end == item.c_str() || kbps <= 0 || kbps > 1000000) return false;
    step.kbps = static_cast<uint32_t>(kbps);
    if (*end == ':') {
      const char* secondsText = end + 1;
      const long seconds = std::strtol(secondsText, &end, 10);
      if (end == secondsText || seconds <= 0 || seconds > 3600) return false;
      step.seconds = static_cast<int>(seconds);
    }
    if (*end != '\0') return false;
    steps->push_back(step);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !steps->empty();
}

// Keeps a reference to the steps, so the caller's vector must outlive the schedule.
CapacitySchedule::CapacitySchedule(const std::vector<CcSimStep>& steps, int seconds) : m_steps(steps) {
  for (const CcSimStep& step : steps) m_totalMs += (step.seconds > 0 ? step.seconds : kDefaultStepSeconds) * 1000;
  if (seconds > 0) m_totalMs = int64_t(seconds) * 1000;
  // With "800:10,400" and seconds 0, the total is 10000 + 60000 = 70000 ms and the first step ends
  // at 10000.
  m_stepEndMs = !steps.empty() && steps[0].seconds > 0 ? steps[0].seconds * 1000 : m_totalMs;
}

// The index moves forward only, and at least one step is required.
uint32_t CapacitySchedule::KbpsAt(int64_t t) {
  while (t >= m_stepEndMs && m_index + 1 < m_steps.size()) {
    ++m_index;
    const int seconds = m_steps[m_index].seconds;
    // An end past the run keeps a step without length current to the last millisecond.
    m_stepEndMs = seconds > 0 ? m_stepEndMs + seconds * 1000 : m_totalMs + 1;
  }
  return m_steps[m_index].kbps;
}

void RunOnFrozenClock(int64_t totalMs, const std::function<void(int64_t now, int64_t t)>& step) {
  platform::FreezeClockForTest();
  const int64_t startMs = static_cast<int64_t>(platform::MonotonicUs() / 1000);
  for (int64_t t = 0; t <= totalMs; ++t) {
    step(startMs + t, t);
    platform::AdvanceClockForTest(1000);
  }
  platform::ResetClockForTest();
}

}  // namespace qostool
