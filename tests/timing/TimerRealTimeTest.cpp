/*
 * Runs a 100 ms periodic timer against the real clock and checks the times of its expiries. The
 * callback records them on the timer thread while the test polls the count, and they are compared
 * once timer and manager have stopped.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gantrel/framework/timermanager.h"
#include "platform/clock.h"

namespace {

// Reads the kernel's clock directly, not through platform/clock.h. 12 s and 345678901 ns give
// 12345.
uint64_t RealMonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// Records the real time of each expiry; runs on the timer thread.
struct Expiries {
  // The user value carries the address of the Expiries object as an integer, set in nUserData by
  // the test.
  static int Record(uint32_t, uint64_t, uint64_t, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<Expiries*>(user);
    std::lock_guard<std::mutex> guard(self->mutex);
    self->times.push_back(RealMonotonicMs());
    return 1;
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(mutex);
    return times.size();
  }
  std::mutex mutex;
  std::vector<uint64_t> times;
};

TEST(TimerManagerRealTime, A100MsPeriodicTimerStaysWithinTheWheelResolution) {
  // Undoes a clock left frozen or moved by an earlier test in the same process.
  platform::ResetClockForTest();
  auto manager = std::make_unique<TimerManager>(nullptr, nullptr);
  ASSERT_TRUE(manager->Start());
  Expiries expiries;
  JwTimerNotify record;
  record.Notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  record.Notify.pCallback = &Expiries::Record;
  record.Notify.nUserData = reinterpret_cast<uint64_t>(&expiries);
  auto timer = manager->CreateTimer();
  ASSERT_TRUE(timer->Start(1, 100, &record));

  constexpr size_t kExpiries = 9;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (expiries.Count() < kExpiries) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  timer->Stop();
  manager->Stop();
  // Against the grid set by the first expiry: no drift, and no expiry off by more than a tick.
  for (size_t k = 1; k < kExpiries; ++k) {
    // A third expiry after the first at 302 ms gives an offset of 2. The casts to signed let an
    // early expiry come out negative.
    const int64_t offset = int64_t(expiries.times[k] - expiries.times[0]) - int64_t(100 * k);
    EXPECT_LE(std::abs(offset), int64_t(TimerManager::kTickMs)) << "expiry " << k;
  }
}

}  // namespace
