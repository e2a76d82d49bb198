/*
 * Builds dispatch timers and hands them back already running. The factories all end in
 * timerWithStartTime, which checks the arguments, converts seconds to milliseconds and picks the
 * queue; the others only fill in its defaults.
 */
#include "ui/foundation/support/BLGCDTimer.h"

#include <algorithm>
#include <cmath>

namespace {
// Delays beyond a thousand years are taken as that long.
uint64_t ToMs(double seconds) { return static_cast<uint64_t>(std::llround(std::min(seconds, 3.2e10) * 1000.0)); }
}  // namespace

BLTimer BLGCDTimer::timerWithStartTime(double start, double interval, bool repeats, bool async, BLTimerBlock block) {
  if (!(start >= 0) || !block || (repeats && !(interval > 0))) return nullptr;  // NaN is refused too
  // A repeating interval that rounds to 0 ms, such as 0.0002 s, is raised to 1 ms below, because 0
  // stands for a one-shot.
  auto timer = DispatchTimerSource::make(async ? DispatchQueueKind::kGlobal : DispatchQueueKind::kMain);
  // A one-shot has no interval: it cannot fire twice before it cancels itself.
  timer->setTimer(ToMs(start), repeats ? std::max<uint64_t>(ToMs(interval), 1) : 0);
  // The handler holds the timer until cancel releases the handler.
  timer->setEventHandler([timer, block = std::move(block), repeats] {
    // The block receives the timer, so a repeating one can cancel itself from inside.
    block(timer);
    if (!repeats) timer->cancel();
  });
  // Resumed last, so the schedule and the handler are in place before the first call.
  timer->resume();
  return timer;
}

BLTimer BLGCDTimer::timerWithInterval(double interval, bool repeats, BLTimerBlock block) {
  return timerWithStartTime(0, interval, repeats, true, std::move(block));
}

BLTimer BLGCDTimer::timerWithAfter(double delay, BLTimerBlock block) {
  // The delay is passed as the interval too, but a one-shot ignores that: 2.5 gives a single call
  // after 2500 ms.
  return timerWithStartTime(delay, delay, false, false, std::move(block));
}

BLTimer BLGCDTimer::timerWithTarget(const Id& target, std::function<void(NSObject& target)> selector, double start,
                                    double interval, bool repeats, bool async) {
  // The wrapper itself is never empty, so a missing target or selector still yields a running
  // timer whose calls do nothing.
  return timerWithStartTime(start, interval, repeats, async,
                            [target, selector = std::move(selector)](const BLTimer&) {
                              if (target && selector) selector(*target);
                            });
}

BLTimer BLGCDTimer::timerWithTarget(const Id& target, std::function<void(NSObject& target)> selector, double interval,
                                    bool repeats) {
  // The interval doubles as the first delay: with 5 the first call comes after 5 seconds, whereas
  // timerWithInterval starts at once.
  return timerWithTarget(target, std::move(selector), interval, interval, repeats, true);
}

void BLGCDTimer::cancelTimer(const BLTimer& timer) {
  if (timer) timer->cancel();
}

void BLGCDTimer::pauseTimer(const BLTimer& timer) {
  if (timer) timer->suspend();
}

void BLGCDTimer::resumeTimer(const BLTimer& timer) {
  if (timer) timer->resume();
}
