#include "platform/memory_status.h"

#include <sys/sysinfo.h>

namespace platform {

bool ReadMemoryStatus(MemoryStatus* out) {
  *out = MemoryStatus{};
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return false;
  const uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
  out->total = uint64_t(info.totalram) * unit;
  out->available = uint64_t(info.freeram) * unit;
  out->swapFree = uint64_t(info.freeswap) * unit;
  return true;
}

}  // namespace platform
