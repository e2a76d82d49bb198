/*
 * Reads the kernel clocks in microseconds and adds one shared offset to both. RealMono and
 * RealWall answer the pinned values while frozen, and the offset is added after them, which is how
 * a frozen clock can still be advanced. Setting, advancing or freezing also raises g_hooked, which
 * a reset leaves set.
 */
#include "platform/clock.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<int64_t> g_offsetUs{0};
std::atomic<bool> g_hooked{false};
// While frozen, the real readings are pinned to these values.
std::atomic<bool> g_frozen{false};
std::atomic<uint64_t> g_frozenMono{0};
std::atomic<uint64_t> g_frozenWall{0};

uint64_t Read(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}
}  // namespace

static uint64_t RealMono() { return g_frozen.load(std::memory_order_relaxed) ? g_frozenMono.load() : Read(CLOCK_MONOTONIC); }
static uint64_t RealWall() { return g_frozen.load(std::memory_order_relaxed) ? g_frozenWall.load() : Read(CLOCK_REALTIME); }

// A negative offset works through unsigned wrap-around: adding uint64_t(-5) subtracts 5.
uint64_t MonotonicUs() { return RealMono() + uint64_t(g_offsetUs.load(std::memory_order_relaxed)); }
uint64_t WallUs() { return RealWall() + uint64_t(g_offsetUs.load(std::memory_order_relaxed)); }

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
  // If the real clock reads 5000000 us and `ms` is 2000, the offset becomes -3000000.
  g_offsetUs.store(int64_t(ms * 1000u - RealMono()));
}

void FreezeClockForTest() {
  g_hooked.store(true);
  g_frozenMono.store(Read(CLOCK_MONOTONIC));
  g_frozenWall.store(Read(CLOCK_REALTIME));
  g_frozen.store(true);
}

void ThawClockForTest() {
  if (!g_frozen.load()) return;
  // The real clock ran on while frozen: take that much off the offset.
  const int64_t ranOn = int64_t(Read(CLOCK_MONOTONIC)) - int64_t(g_frozenMono.load());
  // Frozen at 10 s and thawed at 13 s, the offset drops by 3 s, so readings continue from 10 s.
  g_offsetUs.fetch_sub(ranOn);
  g_frozen.store(false);
}

void ResetClockForTest() {
  g_frozen.store(false);
  g_offsetUs.store(0);
}

int ClockWaitSliceMs() { return g_hooked.load(std::memory_order_relaxed) ? 2 : 0; }

timespec AddMs(timespec t, int64_t ms) {
  t.tv_sec += time_t(ms / 1000);
  // 1.9 s plus 250 ms gives 1150000000 ns, which carries to 2.15 s.
  t.tv_nsec += long(ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
  return t;
}

}  // namespace platform
