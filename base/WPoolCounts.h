#pragma once
// What a pool reports about itself, read-only: the records handed out right now and the
// records it holds (handed out or free). A pool only grows when it has nothing free, so
// what it holds stays within its peak in use plus one refill.
#include <cstdint>

namespace WBASELIB {

struct WPoolCounts {
  uint64_t inUse = 0;
  uint64_t held = 0;
  uint64_t heldBytes = 0;  // storage behind the held records

  WPoolCounts& operator+=(const WPoolCounts& other) {
    inUse += other.inUse;
    held += other.held;
    heldBytes += other.heldBytes;
    return *this;
  }
};

}  // namespace WBASELIB
