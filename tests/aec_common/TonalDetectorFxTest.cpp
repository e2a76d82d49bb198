// The fixed-point tonal detector: frame counts of a block, constant frames, the weak
// switch, and its pitch beside the floating-point detector's on the same speech.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/TonalDetector.h"
#include "media_processor/algorithm/audio/aec/common/TonalDetectorFx.h"
#include "tests/aec_common/SpeechCases.h"

namespace {

std::unique_ptr<TonalDetectorFx> NewFx() {
  auto state = std::make_unique<TonalDetectorFx>();
  TonalDetectorFx_Init(state.get());
  return state;
}

// Compares raw bytes, so every buffer, counter and hold takes part, not just the fields a test
// names.
bool SameFx(const TonalDetectorFx& a, const TonalDetectorFx& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// ASSERT macros need a void function, hence EXPECT here: a missing tool is recorded as a failure
// and the caller goes on with an empty vector.
std::vector<int16_t> Speech8k(int text) {
  const testsupport::Pcm pcm = SpeechAfterQuietNoise(text, 8000);
  EXPECT_FALSE(pcm.samples.empty()) << "espeak-ng and sox make the speech";
  return pcm.samples;
}

TEST(TonalDetectorFx, BlocksOfWholeFramesOnly) {
  const std::vector<int16_t> speech = Speech8k(0);
  ASSERT_GT(speech.size(), 20000u);
  auto state = NewFx();
  TonalResult last{};
  // The detector first hears 150 frames, 12000 / 80, so the state that must survive the refused
  // calls holds real history.
  for (size_t at = 0; at + 80 <= 12000; at += 80) TonalDetectorFx_Process(state.get(), &speech[at], &last, 1, 80);
  const TonalDetectorFx before = *state;

  TonalResultBlock block;
  // With this filler, any write by a refused call shows up, even one that only zeroes the frame
  // count.
  std::memset(&block, 0x5a, sizeof(block));
  const TonalResultBlock untouched = block;
  // The first four sizes are not multiples of 80. The last one is, but holds one frame more than
  // the block has room for. Each must give 7 and touch neither state nor block.
  for (int n : {81, 79, 1, 170, 80 * (TONAL_FX_MAX_FRAMES + 1)}) {
    EXPECT_EQ(TonalDetectorFx_ProcessFrames(state.get(), &speech[12000], &block, 1, n), 7) << n;
    EXPECT_TRUE(SameFx(*state, before)) << n;
    EXPECT_EQ(std::memcmp(&block, &untouched, sizeof(block)), 0) << n;
  }

  // 160 samples: two results, each as two single frames give them.
  auto twin = std::make_unique<TonalDetectorFx>(before);
  EXPECT_EQ(TonalDetectorFx_ProcessFrames(state.get(), &speech[12000], &block, 1, 160), 1);
  EXPECT_EQ(block.frameCount, 2);
  for (int k = 0; k < 2; ++k) {
    // Starts as zeros while the block started as 0x5a bytes, so the two match only if a result
    // does not depend on what its memory held before.
    TonalResult single{};
    TonalDetectorFx_Process(twin.get(), &speech[12000 + 80 * k], &single, 1, 80);
    EXPECT_EQ(std::memcmp(&single, &block.results[k], sizeof(single)), 0) << k;
  }
  EXPECT_TRUE(SameFx(*state, *twin));
  // Zero samples count as a valid block of no frames: the call succeeds and replaces the earlier
  // count of 2.
  EXPECT_EQ(TonalDetectorFx_ProcessFrames(state.get(), &speech[12000], &block, 1, 0), 1);
  EXPECT_EQ(block.frameCount, 0);
}

TEST(TonalDetectorFx, NinetySamplesAnalyseEighty) {
  const std::vector<int16_t> speech = Speech8k(1);
  auto a = NewFx(), b = NewFx();
  TonalResult ra{}, rb{};
  for (size_t at = 0; at + 90 <= 16000; at += 90) {
    // Both detectors get the same buffer and differ only in the length they are told. The last 10
    // samples of every 90 must therefore leave no trace in result or state.
    const std::vector<int16_t> frame(speech.begin() + long(at), speech.begin() + long(at) + 90);
    TonalDetectorFx_Process(a.get(), frame.data(), &ra, 1, 90);
    TonalDetectorFx_Process(b.get(), frame.data(), &rb, 1, 80);
    ASSERT_EQ(std::memcmp(&ra, &rb, sizeof(ra)), 0) << at;
  }
  EXPECT_TRUE(SameFx(*a, *b));
  // Shows that analyses did run; two idle detectors would be equal as well.
  EXPECT_GT(a->analysisCount, 100);
}

TEST(TonalDetectorFx, AnAllZeroFrameClearsStrongLevelAndPeakOnly) {
  const std::vector<int16_t> speech = Speech8k(0);
  auto state = NewFx();
  TonalResult result{};
  bool sawOnset = false;
  // Declared outside the loop because the restart at the end reads on from here. When the loop
  // stops, it already points at the first frame not yet processed.
  size_t at = 0;
  for (; at + 80 <= speech.size() && !(sawOnset && result.strong && result.level); at += 80) {
    TonalDetectorFx_Process(state.get(), &speech[at], &result, 1, 80);
    // Remembers an onset from any earlier frame, while strong and level must hold in the same,
    // latest frame.
    sawOnset |= result.onset != 0;
  }
  ASSERT_TRUE(result.strong && result.level && result.onset && result.weak) << "speech sets every flag";
  // A value known to be nonzero, so that the clearing shows whatever the last speech frame left in
  // the field.
  result.peak = 123;
  const TonalDetectorFx before = *state;
  const std::vector<int16_t> zeros(80, 0);
  EXPECT_EQ(TonalDetectorFx_Process(state.get(), zeros.data(), &result, 1, 80), 1);
  EXPECT_EQ(result.strong, 0);
  EXPECT_EQ(result.level, 0);
  EXPECT_EQ(result.peak, 0);
  // These two keep the values of the frame before, so the caller has to pass the same result
  // object from call to call.
  EXPECT_EQ(result.onset, 1);
  EXPECT_EQ(result.weak, 1);
  TonalDetectorFx expected = before;
  expected.constantFrame = 1;
  EXPECT_TRUE(SameFx(*state, expected));
  // The next frame restarts the analysis but keeps floors, levels and holds.
  TonalDetectorFx_Process(state.get(), &speech[at], &result, 1, 80);
  EXPECT_EQ(state->constantFrame, 0);
  // Only the new frame is counted after the restart, so the samples gathered before the zeros are
  // gone.
  EXPECT_EQ(state->fill, 80);
  EXPECT_EQ(state->period[0], 0);
  EXPECT_EQ(state->energy[511], 0);
  EXPECT_EQ(state->lowFloor, before.lowFloor);
  EXPECT_EQ(state->holdB, before.holdB);
}

// Per analysis: whether the weak hold was set, and whether the onset hold was set with it.
struct WeakSets {
  int alone = 0;     // weak hold set without an onset
  int withOnset = 0;
};

WeakSets RunWeak(const std::vector<int16_t>& speech, int allowWeak) {
  auto state = NewFx();
  WeakSets sets;
  TonalResult result{};
  for (size_t at = 0; at + 80 <= speech.size(); at += 80) {
    const int32_t count = state->analysisCount;
    TonalDetectorFx_Process(state.get(), &speech[at], &result, allowWeak, 80);
    // 29 is taken as the mark of a hold set by this very analysis. Frames that brought no new
    // analysis are skipped, because a hold could still read 29 there and be counted twice.
    if (state->analysisCount == count || state->holdB != 29) continue;
    (state->holdA == 29 ? sets.withOnset : sets.alone) += 1;
  }
  return sets;
}

TEST(TonalDetectorFx, WithoutTheWeakSwitchOnlyAnOnsetSetsTheWeakHold) {
  WeakSets off, on;
  for (int text = 0; text < testsupport::kSpeechTexts; ++text) {
    const std::vector<int16_t> speech = Speech8k(text);
    const WeakSets a = RunWeak(speech, 0), b = RunWeak(speech, 1);
    off.alone += a.alone, off.withOnset += a.withOnset;
    on.alone += b.alone, on.withOnset += b.withOnset;
  }
  // R1 above 8000 sets the onset hold as well, so with the switch off every set of the
  // weak hold comes with an onset.
  EXPECT_EQ(off.alone, 0);
  // Without this the zero above would also pass for a detector that never sets the hold.
  EXPECT_GT(off.withOnset, 0);
  EXPECT_GT(on.alone, 0) << "the weaker verdict sets it on its own when allowed";
}

TEST(TonalDetectorFx, PitchFollowsTheFloatingPointDetector) {
  int both = 0, same = 0, near = 0;
  for (int text = 0; text < testsupport::kSpeechTexts; ++text) {
    const std::vector<int16_t> speech = Speech8k(text);
    auto fx = NewFx();
    auto fl = std::make_unique<TonalDetectorState>();
    TonalDetector_Create(fl.get());
    TonalResult result{};
    for (size_t at = 0; at + 80 <= speech.size(); at += 80) {
      const int32_t count = fx->analysisCount;
      TonalDetectorFx_Process(fx.get(), &speech[at], &result, 1, 80);
      TonalDetector_Process(fl.get(), &speech[at], 80, nullptr, nullptr);
      // Both must have analysed equally often, or the lags compared below would belong to
      // different stretches of the speech.
      ASSERT_EQ(fx->analysisCount, fl->analysisCount);
      // An analysis is compared once, and only if both detectors found a pitch; a period of 0
      // stands for none.
      if (fx->analysisCount == count || fx->period[0] == 0 || fl->period[0] == 0.0f) continue;
      ++both;
      // The floating-point lag is truncated, not rounded: 57.9 counts as the same lag as 57.
      same += fx->period[0] == int32_t(fl->period[0]);
      near += std::abs(fx->period[0] - int32_t(fl->period[0])) <= 2;
    }
  }
  // Printed before the checks, so the figures are there when one fails. The max avoids a division
  // by zero when no analysis was voiced.
  std::printf("voiced analyses: %d, same pitch lag: %d (%.0f %%), within one lag: %d (%.0f %%)\n", both, same,
              100.0 * same / std::max(both, 1), near, 100.0 * near / std::max(both, 1));
  ASSERT_GT(both, 50);
  EXPECT_GT(same * 2, both) << "the same lag on most voiced analyses";
}

}  // namespace
