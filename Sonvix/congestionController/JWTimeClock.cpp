/*
 * Returns the platform's monotonic microseconds as a signed value, so differences may be negative.
 */
#include "Sonvix/congestionController/JWTimeClock.h"

#include "platform/clock.h"

namespace bitrate_controller {

int64_t JWTimeClock::TimeInMicroseconds() const { return static_cast<int64_t>(platform::MonotonicUs()); }

}  // namespace bitrate_controller
