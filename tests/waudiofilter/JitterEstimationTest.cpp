/*
 * Drives the jitter estimate on a frozen clock, so arrival spacing is exactly what each test
 * advances. Update takes in arrivals and moves the estimate, its maximum and the start delay;
 * AdjustBuffer then compares the buffered time with the need and returns true when a frame should
 * be dropped. The first test also shows the start delay holding back a source buffer.
 */
#include <gtest/gtest.h>

#include "Sonvix/waudiofilter/JitterEstimation.h"
#include "Sonvix/waudiofilter/RealTimeAudioSourceBuffer.h"
#include "tests/waudiofilter/ReceiveTestSupport.h"

namespace {

using receivetest::FrozenClock;

TEST(JitterEstimation, TwentyMsFramesEveryTwentyMsRaiseTheStartDelayThenSettle) {
  FrozenClock clock;
  // The pool is declared before the buffer that uses it, so it is destroyed after it.
  audio_filter::AudioBufferPool pool(5);
  audio_filter::RealTimeAudioSourceBuffer buffer(false, 1);
  buffer.SetAllocator(&pool);
  const uint8_t frame[640] = {};
  // After the first write the values are 80 + estimate + 20, so 107 means an estimate of 7. The
  // fourth write buffers 80 ms, but the target has already risen to 113.
  const uint32_t expected[5] = {80, 107, 110, 113, 114};
  for (int i = 0; i < 6; ++i) {
    if (i > 0) FrozenClock::Advance(20);
    ASSERT_TRUE(buffer.Write(frame, sizeof frame, 0, 20));
    if (i < 5) {
      EXPECT_EQ(buffer.StartDelay(), expected[i]) << "write " << i + 1;
      EXPECT_FALSE(buffer.IsReady()) << "write " << i + 1;
    }
  }
  EXPECT_TRUE(buffer.IsReady()) << "ready at the sixth write";
  EXPECT_EQ(buffer.BufferDelay(), 120u);

  audio_filter::CJitterEstimation jitter;
  for (int i = 0; i < 200; ++i) {
    jitter.Update(0, 20);
    FrozenClock::Advance(20);
  }
  EXPECT_EQ(jitter.Estimate(), 19);
  EXPECT_EQ(jitter.GetStartDelay(), 119u);
}

TEST(JitterEstimation, StartDelayIsCappedAtThreeHundred) {
  FrozenClock clock;
  audio_filter::CJitterEstimation jitter;
  for (int i = 0; i < 100; ++i) {
    jitter.Update(0, 60);
    FrozenClock::Advance(250);
  }
  EXPECT_GE(jitter.Estimate(), 249);
  EXPECT_EQ(jitter.GetStartDelay(), 300u) << "250 + 60 + 80 is capped";
}

TEST(JitterEstimation, MaximumNotRaisedForSixteenSecondsIsClearedOnce) {
  FrozenClock clock;
  receivetest::LogCapture log;
  audio_filter::CJitterEstimation jitter;
  for (int i = 0; i < 100; ++i) {
    jitter.Update(0, 20);
    FrozenClock::Advance(20);
  }
  ASSERT_EQ(jitter.Maximum(), 19u);
  const size_t before = log.Count("jitter: maxdelay timeout");
  // Steady arrivals never raise the maximum again: 16 s after it was last raised it goes.
  bool cleared = false;
  // 17 s passes the 16 s limit once and is too short for a second timeout. The flag latches a zero
  // seen after any update, since a later one may raise the maximum again.
  for (int i = 0; i < 17000 / 20; ++i) {
    jitter.Update(0, 20);
    if (jitter.Maximum() == 0) cleared = true;
    FrozenClock::Advance(20);
  }
  EXPECT_TRUE(cleared);
  EXPECT_EQ(log.Count("jitter: maxdelay timeout") - before, 1u);
}

TEST(JitterEstimation, ExcessOfTwoSecondsDropsOneFrame) {
  FrozenClock clock;
  receivetest::LogCapture log;
  audio_filter::CJitterEstimation jitter;
  jitter.Update(0, 20);  // need = 80 + 0 + 2 x 20 = 120
  EXPECT_FALSE(jitter.AdjustBuffer(500));
  FrozenClock::Advance(1999);
  EXPECT_FALSE(jitter.AdjustBuffer(500)) << "1999 ms of excess";
  FrozenClock::Advance(1);
  EXPECT_TRUE(jitter.AdjustBuffer(500)) << "2000 ms of excess";
  EXPECT_EQ(log.Count("adjsut needbuffer:120, dwBufferDelay:500, startDely:80, maxdelay:0"), 1u);
  EXPECT_FALSE(jitter.AdjustBuffer(500)) << "a new excess starts";
  FrozenClock::Advance(1999);
  // The drop lowered the maximum by 20 / 4 below 0: the need is now 115.
  EXPECT_FALSE(jitter.AdjustBuffer(115)) << "back to the need clears the excess";
  // This is 2000 ms after the new excess began, so a true here would mean that the call with 115
  // had not cleared it.
  FrozenClock::Advance(1);
  EXPECT_FALSE(jitter.AdjustBuffer(500));
}

}  // namespace
