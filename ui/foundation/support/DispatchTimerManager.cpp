/*
 * Keeps one main-queue timer source for each name in a map under a mutex. Scheduling swaps the new
 * source into the map, cancels the one it replaced and only then resumes the new one; a one-shot
 * takes itself out when it fires.
 */
#include "ui/foundation/support/DispatchTimerManager.h"

#include <cmath>

DispatchTimerManager& DispatchTimerManager::sharedInstance() {
  static DispatchTimerManager manager;
  return manager;
}

void DispatchTimerManager::scheduledDispatchTimerWithName(const std::string& name, double interval, bool repeats,
                                                          std::function<void()> action) {
  // 1.5 seconds gives 1500 ms; 0.0004, a negative interval, NaN or infinity gives 1 ms.
  const double ms = std::isfinite(interval) ? interval * 1000.0 : 1.0;
  const uint64_t periodMs = ms < 1.0 ? 1 : static_cast<uint64_t>(std::llround(ms));
  auto source = DispatchTimerSource::make(DispatchQueueKind::kMain);
  // The source stores the handler, so a strong capture would make the source own itself.
  std::weak_ptr<DispatchTimerSource> weak = source;
  source->setTimer(periodMs, repeats ? periodMs : 0);
  source->setEventHandler([this, name, repeats, weak, action = std::move(action)] {
    auto self = weak.lock();
    if (!self || self->isCancelled()) return;
    // Leaves the table before the action runs, so the action can schedule a new timer under this
    // name without it being forgotten afterwards.
    if (!repeats) forget(name, self.get());
    if (action) action();
  });
  std::shared_ptr<DispatchTimerSource> replaced;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& slot = m_timers[name];
    replaced = std::move(slot);
    slot = source;
  }
  if (replaced) replaced->cancel();
  source->resume();
}

void DispatchTimerManager::cancelTimerWithName(const std::string& name) {
  std::shared_ptr<DispatchTimerSource> source;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_timers.find(name);
    if (found == m_timers.end()) return;
    source = std::move(found->second);
    m_timers.erase(found);
  }
  source->cancel();
}

bool DispatchTimerManager::isTimerRunning(const std::string& name) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_timers.count(name) != 0;
}

// A finished one-shot leaves the table, unless a newer timer took its name meanwhile.
void DispatchTimerManager::forget(const std::string& name, const DispatchTimerSource* source) {
  // Declared before the lock, so it is released after the mutex is unlocked.
  std::shared_ptr<DispatchTimerSource> done;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = m_timers.find(name);
  if (found == m_timers.end() || found->second.get() != source) return;
  done = std::move(found->second);
  m_timers.erase(found);
}
