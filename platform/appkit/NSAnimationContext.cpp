/*
 * Applies the changes at once and posts the completion after the duration in whole milliseconds:
 * 0.25 s waits 250, a negative duration 0.
 */
#include "platform/appkit/NSAnimationContext.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSRunLoop.h"

void NSAnimationContext::runAnimationGroup(double durationSeconds, const std::function<void()>& changes,
                                           std::function<void()> completion) {
  if (changes) changes();
  if (!completion) return;
  const double ms = std::max(0.0, std::round(durationSeconds * 1000));
  NSRunLoop::postAfter(static_cast<uint32_t>(ms), std::move(completion));
}
