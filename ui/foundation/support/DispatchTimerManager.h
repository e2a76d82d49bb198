#pragma once
// Timers known by name, on the main queue: one-shot or repeating, first tick one period
// after scheduling. Scheduling under a name that runs restarts it with the new action;
// cancelling by name stops it, and an unknown name is no error.
// Threads: any; actions run on the main queue, outside the manager's lock, so an action
// may schedule or cancel timers itself.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Dispatch.h"

class DispatchTimerManager final {
 public:
  static DispatchTimerManager& sharedInstance();

  // Seconds; an interval below a millisecond counts as one.
  void scheduledDispatchTimerWithName(const std::string& name, double interval, bool repeats,
                                      std::function<void()> action);
  void cancelTimerWithName(const std::string& name);
  bool isTimerRunning(const std::string& name) const;

 private:
  void forget(const std::string& name, const DispatchTimerSource* source);

  mutable std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<DispatchTimerSource>> m_timers;  // guarded by m_mutex
};
