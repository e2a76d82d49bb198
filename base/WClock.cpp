#include "base/WClock.h"

#include <unistd.h>

#include "platform/clock.h"

namespace WBASELIB {

uint32_t WGetTickCountInternal() { return uint32_t(platform::MonotonicUs() / 1000u); }
uint32_t WGetTickCount() { return WGetTickCountInternal(); }

void WSleep(int milliseconds) {
  if (milliseconds > 0) usleep(useconds_t(milliseconds) * 1000u);
}

uint64_t WGetTimeUs() { return platform::WallUs(); }

}  // namespace WBASELIB
