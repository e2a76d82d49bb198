#include "platform/clock.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<int64_t> g_offsetUs{0};
std::atomic<bool> g_hooked{false};

uint64_t Read(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}
}  // namespace

uint64_t MonotonicUs() { return Read(CLOCK_MONOTONIC) + uint64_t(g_offsetUs.load(std::memory_order_relaxed)); }
uint64_t WallUs() { return Read(CLOCK_REALTIME) + uint64_t(g_offsetUs.load(std::memory_order_relaxed)); }

timespec RealMonotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}

void AdvanceClockForTest(int64_t us) {
  g_hooked.store(true);
  g_offsetUs.fetch_add(us);
}

void SetMonotonicMsForTest(uint64_t ms) {
  g_hooked.store(true);
  g_offsetUs.store(int64_t(ms * 1000u - Read(CLOCK_MONOTONIC)));
}

void ResetClockForTest() { g_offsetUs.store(0); }

int ClockWaitSliceMs() { return g_hooked.load(std::memory_order_relaxed) ? 2 : 0; }

timespec AddMs(timespec t, int64_t ms) {
  t.tv_sec += time_t(ms / 1000);
  t.tv_nsec += long(ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
  return t;
}

}  // namespace platform
