/*
 * Checks the audio limiter by pushing synthetic 16-bit chunks through it and looking at peaks,
 * last samples and talk-state flags. Most tests build a constant or full-scale chunk, pass it
 * through a helper that limits a copy, and compare the result with fixed ceilings. Gain and talk
 * state carry over from one call to the next within a limiter, so the order of calls in a test is
 * part of what it checks. The last test runs talk-state updates on a second thread during
 * limiting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "media_processor/audio_device/AudioLimiter.h"

namespace {

constexpr int kChunkSamples = 960;  // one 1920-byte pull

std::vector<int16_t> Constant(int16_t value, int count = kChunkSamples) { return std::vector<int16_t>(count, value); }

// Alternating +32767 / -32768.
std::vector<int16_t> FullScale() {
  std::vector<int16_t> chunk(kChunkSamples);
  for (int i = 0; i < kChunkSamples; ++i) chunk[i] = i % 2 ? -32768 : 32767;
  return chunk;
}

std::vector<int16_t> Limited(AudioLimiter& limiter, std::vector<int16_t> chunk) {
  // The length is passed in bytes, hence two per sample: 960 samples become 1920.
  AudioLimiter_Process(&limiter, chunk.data(), int(chunk.size() * 2));
  return chunk;
}

// A limiter past its first block's fade-in.
void Settle(AudioLimiter& limiter) {
  AudioLimiter_Init(&limiter);
  Limited(limiter, Constant(0));
}

TEST(AudioLimiterTest, NormalModeClampsFullScaleTo20000AndMinus20001) {
  AudioLimiter limiter;
  Settle(limiter);
  const std::vector<int16_t> out = Limited(limiter, FullScale());
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 20000);
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), -20001);
}

TEST(AudioLimiterTest, DoubleTalkSwitchesAfterOneFrameAndBackAfterTwenty) {
  AudioLimiter limiter;
  Settle(limiter);
  for (int i = 0; i < 5; ++i) Limited(limiter, Constant(1000));
  EXPECT_NEAR(Limited(limiter, Constant(1000)).back(), 1000, 1);

  AudioLimiter_UpdateTalkState(&limiter, true);
  std::vector<int16_t> out = Limited(limiter, Constant(1000));  // fades to 0.8 over the first block
  EXPECT_NEAR(out.back(), 800, 1);
  out = Limited(limiter, FullScale());
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 6000);
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), -6001);

  for (int frame = 1; frame <= 20; ++frame) {
    AudioLimiter_UpdateTalkState(&limiter, false);
    // The flag must hold through 19 quiet frames in a row and drop on the 20th.
    EXPECT_EQ(limiter.doubleTalk.load(), frame < 20) << frame;
  }
  AudioLimiter_UpdateTalkState(&limiter, true);
  EXPECT_TRUE(limiter.doubleTalk);
  AudioLimiter_UpdateTalkState(&limiter, false);
  EXPECT_TRUE(limiter.doubleTalk);  // the quiet count starts again
}

TEST(AudioLimiterTest, OnlyWholeBlocksOfFortyEightSamplesAreProcessed) {
  AudioLimiter limiter;
  AudioLimiter_Init(&limiter);
  // 500 samples hold ten whole blocks of 48, or 480 samples; the last 20 must come back untouched
  // at 30000.
  std::vector<int16_t> chunk = Constant(30000, 500);
  AudioLimiter_Process(&limiter, chunk.data(), 1000);
  EXPECT_LE(*std::max_element(chunk.begin(), chunk.begin() + 480), 20000);
  EXPECT_EQ(std::count(chunk.begin() + 480, chunk.end(), 30000), 20);
}

TEST(AudioLimiterTest, VolumeTableSetsSpeakerScale) {
  AudioLimiter limiter;
  AudioLimiter_Init(&limiter);
  struct Case {
    int volume;
    float scale;
  } cases[] = {{90, 0.7f}, {50, 0.7f}, {100, 0.6f}, {94, 0.6f}, {93, 0.7f}, {88, 0.7f}, {87, 0.8f},
               {81, 0.8f}, {80, 0.85f}, {75, 0.85f}, {74, 0.85f}, {250, 0.6f}, {-5, 0.6f}};
  for (const Case& c : cases) {
    AudioLimiter_SetVolume(&limiter, c.volume);
    EXPECT_FLOAT_EQ(AudioLimiter_Settings().spkScale, c.scale) << c.volume;
  }
  // The last row leaves the scale at 0.6, so reading 0.8 here shows that initialising resets it.
  AudioLimiter_Init(&limiter);
  EXPECT_FLOAT_EQ(AudioLimiter_Settings().spkScale, 0.8f);
}

// The gain belongs to each limiter: a limiter made after another has pulled its gain
// down starts from silence and unity, and the two never move each other's gain.
TEST(AudioLimiterTest, EachLimiterStartsFromItsOwnGain) {
  AudioLimiter loud;
  Settle(loud);
  for (int i = 0; i < 3; ++i) Limited(loud, FullScale());

  AudioLimiter fresh;
  AudioLimiter_Init(&fresh);
  std::vector<int16_t> out = Limited(fresh, Constant(1000));
  EXPECT_LT(out.front(), 100);  // fades in from silence
  EXPECT_NEAR(out.back(), 1000, 1);

  // Going back to the first limiter after the second has run, then to the second again, would
  // expose gain shared between them.
  const std::vector<int16_t> stillLimited = Limited(loud, FullScale());
  EXPECT_LE(*std::max_element(stillLimited.begin(), stillLimited.end()), 20000);
  EXPECT_NEAR(Limited(fresh, Constant(1000)).back(), 1000, 1);
}

// The capture queue reports the talk state while the render thread limits chunks.
TEST(AudioLimiterThreads, TalkStateUpdatesWhilePlayoutRuns) {
  AudioLimiter limiter;
  Settle(limiter);
  std::atomic<bool> done{false};
  std::thread capture([&] {
    // Ten talk frames then forty quiet ones: the quiet run exceeds the twenty needed to switch
    // back, so the flag keeps changing both ways.
    for (int frame = 0; !done; ++frame) AudioLimiter_UpdateTalkState(&limiter, frame % 50 < 10);
  });
  int highest = 0;
  for (int chunk = 0; chunk < 300; ++chunk) {
    const std::vector<int16_t> out = Limited(limiter, FullScale());
    highest = std::max(highest, int(*std::max_element(out.begin(), out.end())));
  }
  // Must come before the join, because the capture loop ends only once this is set.
  done = true;
  capture.join();
  // 20000 is the higher of the two modes' ceilings, so it holds whichever mode a chunk meets.
  EXPECT_LE(highest, 20000);
}

}  // namespace
