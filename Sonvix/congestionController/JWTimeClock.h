#pragma once
// The congestion controller's clock. It reads the process's monotonic clock, so a step
// of the wall clock cannot corrupt send times, arrival offsets or reduction intervals;
// tests move it through the platform clock hook. Times it hands out are only compared
// with each other, never put on the wire. Any thread may read it.
#include <cstdint>

namespace bitrate_controller {

class JWTimeClock {
 public:
  int64_t TimeInMicroseconds() const;
  int64_t TimeInMilliseconds() const { return TimeInMicroseconds() / 1000; }
};

}  // namespace bitrate_controller
