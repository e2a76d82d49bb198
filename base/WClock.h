#pragma once
// The process clock: a 32-bit millisecond tick that wraps (subtract ticks in unsigned
// 32-bit arithmetic), sleeping, and wall-clock microseconds.
#include <cstdint>

namespace WBASELIB {

uint32_t WGetTickCountInternal();
uint32_t WGetTickCount();
void WSleep(int milliseconds);
// Microseconds since the epoch.
uint64_t WGetTimeUs();

}  // namespace WBASELIB
