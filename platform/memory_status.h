#pragma once
// The machine's memory as sysinfo(2) gives it, in bytes. Any thread.
#include <cstdint>

namespace platform {

struct MemoryStatus {
  uint64_t total = 0;      // physical memory (MemTotal)
  uint64_t available = 0;  // free physical memory
  uint64_t swapFree = 0;   // free swap
};

// False (and all zero) when the system does not answer.
bool ReadMemoryStatus(MemoryStatus* out);

}  // namespace platform
