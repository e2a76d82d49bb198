#pragma once
// Dispatch timers for the windows: one-shot delays on the main queue and repeating
// timers on the global pool. A timer's handler holds the timer and its block (and a
// target), so a repeating timer runs until cancelTimer even when the caller dropped it;
// a one-shot ends by itself after its one call. Intervals are seconds.
// Threads: any; blocks run on the queue the timer was made for.
#include <functional>
#include <memory>

#include "platform/foundation/Dispatch.h"

using BLTimer = std::shared_ptr<DispatchTimerSource>;
using BLTimerBlock = std::function<void(const BLTimer& timer)>;

class BLGCDTimer final : public NSObject {
 public:
  // nil when the first delay is negative or not a number, the block is missing, or a repeating timer has
  // an interval of 0 or less.
  static BLTimer timerWithStartTime(double start, double interval, bool repeats, bool async, BLTimerBlock block);
  // Fires at once, on the pool.
  static BLTimer timerWithInterval(double interval, bool repeats, BLTimerBlock block);
  // One call on the main queue after the delay.
  static BLTimer timerWithAfter(double delay, BLTimerBlock block);
  // The selector is called with the target when it is set (the target responds to it).
  static BLTimer timerWithTarget(const Id& target, std::function<void(NSObject& target)> selector, double start,
                                 double interval, bool repeats, bool async);
  static BLTimer timerWithTarget(const Id& target, std::function<void(NSObject& target)> selector, double interval,
                                 bool repeats);
  static void cancelTimer(const BLTimer& timer);
  static void pauseTimer(const BLTimer& timer);
  static void resumeTimer(const BLTimer& timer);
};
