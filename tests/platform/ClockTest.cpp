/*
 * Checks that the test hooks shift, place and freeze the monotonic and wall readings, and that
 * AddMs carries nanoseconds; each test that moves the clock holds a ClockReset, so its change does
 * not reach later tests.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

struct ClockReset {
  ~ClockReset() { platform::ResetClockForTest(); }
};

TEST(Clock, HookMovesMonotonicAndWallTogether) {
  ClockReset reset;
  const uint64_t m0 = platform::MonotonicUs();
  const uint64_t w0 = platform::WallUs();
  platform::AdvanceClockForTest(3'000'000);
  EXPECT_GE(platform::MonotonicUs() - m0, 3'000'000u);
  EXPECT_GE(platform::WallUs() - w0, 3'000'000u);
  EXPECT_GT(platform::ClockWaitSliceMs(), 0);
}

TEST(Clock, SetMonotonicMsPlacesTheClock) {
  ClockReset reset;
  platform::SetMonotonicMsForTest(0xFFFFFF00ull);
  const uint64_t ms = platform::MonotonicUs() / 1000;
  // The placed clock keeps running, so the reading is checked against a one-second window, which
  // also crosses 2^32 ms.
  EXPECT_GE(ms, 0xFFFFFF00ull);
  EXPECT_LT(ms, 0xFFFFFF00ull + 1000);
}

TEST(Clock, AddMsCarriesIntoSeconds) {
  timespec t{10, 800'000'000};
  const timespec r = platform::AddMs(t, 1500);
  // 1500 ms adds 1 s and 500'000'000 ns; the nanoseconds reach 1'300'000'000, so one more second
  // carries: 12 s and 300'000'000 ns.
  EXPECT_EQ(r.tv_sec, 12);
  EXPECT_EQ(r.tv_nsec, 300'000'000);
}

}  // namespace

namespace {

TEST(Clock, FrozenClockMovesOnlyWhenAdvanced) {
  ClockReset reset;
  platform::FreezeClockForTest();
  const uint64_t m0 = platform::MonotonicUs();
  const uint64_t w0 = platform::WallUs();
  timespec pause{0, 3'000'000};
  nanosleep(&pause, nullptr);
  EXPECT_EQ(platform::MonotonicUs(), m0);
  EXPECT_EQ(platform::WallUs(), w0);
  platform::AdvanceClockForTest(250);
  EXPECT_EQ(platform::MonotonicUs(), m0 + 250);
  platform::ResetClockForTest();
  nanosleep(&pause, nullptr);
  EXPECT_GT(platform::MonotonicUs(), m0);
}

}  // namespace
