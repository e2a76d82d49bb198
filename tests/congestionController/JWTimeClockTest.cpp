#include "Sonvix/congestionController/JWTimeClock.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

// The estimators' times must follow the monotonic clock and its test hook, so a step of
// the wall clock cannot reach them.
TEST(JWTimeClock, ReadsTheHookedMonotonicClock) {
  platform::FreezeClockForTest();
  platform::SetMonotonicMsForTest(5000);
  bitrate_controller::JWTimeClock clock;
  EXPECT_EQ(clock.TimeInMilliseconds(), 5000);
  EXPECT_EQ(clock.TimeInMicroseconds(), 5000000);
  platform::AdvanceClockForTest(1500);
  EXPECT_EQ(clock.TimeInMicroseconds(), 5001500);
  EXPECT_EQ(clock.TimeInMilliseconds(), 5001);
  platform::ResetClockForTest();
}

}  // namespace
