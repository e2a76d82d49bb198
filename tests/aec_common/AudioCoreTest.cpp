// The AudioCore record's control functions and its set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AudioCore.h"
#include "media_processor/algorithm/audio/aec/common/AudioCoreTuning.h"
#include "tests/support/AllocationCounter.h"

namespace {

// unique_ptr skips the deleter for a null pointer, so a creation that failed can be held in a
// CorePtr as well.
struct CoreDeleter {
  void operator()(AudioCore* core) const { AudioCore_Free(core); }
};
using CorePtr = std::unique_ptr<AudioCore, CoreDeleter>;

CorePtr NewCore() { return CorePtr(AudioCore_Create()); }

// The post-filter-stage switch (flag 8's).
int32_t Stage(const AudioCore& core) { return core.enableFlags[3]; }

TEST(AudioCore, StartsWithFlagsUpToSixtyFourAndTheDefaultTuning) {
  // Created and changed before the core under test, so defaults shared between cores would show up
  // as 8.0 in the second one.
  CorePtr other = NewCore();
  other->tuning.talkThreshold = 8.0f;
  CorePtr core = NewCore();
  EXPECT_EQ(AudioCore_GetSize(), int32_t(sizeof(AudioCore)));
  // Entry i belongs to flag 1 << i. Flags 2, 16, 32 and 64 are on as well but read 0 here: their
  // values are kept in the post-filters, and flag 32 also drives entry 3, as the loop below and
  // the flag tests show.
  const int32_t expected[AUDIO_CORE_ENABLE_FLAGS] = {1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < AUDIO_CORE_ENABLE_FLAGS; ++i) EXPECT_EQ(core->enableFlags[i], expected[i]) << "bit " << i;
  for (int i = 0; i < 3; ++i) {
    const PostFilter& f = core->postFilters[i];
    EXPECT_EQ(f.comfortNoise, 1) << i;
    EXPECT_EQ(f.reducedNoise, 1) << i;
    EXPECT_EQ(f.stageSwitch, 1) << i;
    EXPECT_EQ(f.levelControl, 1) << i;
    EXPECT_EQ(f.noiseSeed, POST_FILTER_NOISE_SEED);
  }
  EXPECT_EQ(core->postFilters[3].comfortNoise, 0) << "no flag reaches the fourth";
  // Row 29 is the one that 0 dB selects, see the volume test.
  EXPECT_EQ(core->limiter.volumeIndex, 29);
  EXPECT_EQ(core->outputAgc.gain, 0.25f);
  EXPECT_EQ(core->levelControls[1].gain, 1.0f);
  EXPECT_EQ(core->farEndEcho.sampleRate, 48000);
  EXPECT_EQ(core->analysis[5].window[0], core->analysis[0].window[0]);
  EXPECT_NE(core->analysis[3].window[0], core->analysis[0].window[0]) << "the other window";
  EXPECT_EQ(core->tuning.talkThreshold, 64.0f);
  EXPECT_EQ(core->tuning.speechThreshold, 5e7f);
  EXPECT_EQ(core->tuning.gateSwitch, 0);
  EXPECT_EQ(core->tuning.lowMix, 0.01f);
  EXPECT_EQ(core->tuning.adjustment, -1);

  // Three fields are moved off their values, but the reset restores only the first two; the second
  // threshold has to keep its 8.0.
  core->tuning.talkThreshold = 32.0f;
  core->tuning.lastValue = 5;
  core->tuning.secondThreshold = 8.0f;
  EXPECT_EQ(AudioCore_ResetTuning(core.get()), 0);
  EXPECT_EQ(core->tuning.talkThreshold, 64.0f);
  EXPECT_EQ(core->tuning.lastValue, 0);
  EXPECT_EQ(core->tuning.secondThreshold, 8.0f) << "left alone";
  EXPECT_EQ(other->tuning.talkThreshold, 8.0f) << "another core's record untouched";
}

TEST(AudioCore, NumberOfMicsIsClampedToThree) {
  CorePtr core = NewCore();
  // 1 << 40 has 32 zero low bits. Narrowing the count to 32 bits before clamping would give 0
  // instead of 3, so the clamp must work on the full 64-bit value.
  const struct {
    int64_t count;
    int32_t stored;
  } cases[] = {{7, 3}, {-2, 0}, {2, 2}, {int64_t(1) << 40, 3}, {0, 0}};
  for (const auto& c : cases) {
    AudioCore_SetNumberOfMics(c.count, core.get());
    EXPECT_EQ(core->numberOfMics, c.stored) << c.count;
    EXPECT_EQ(core->bestMic.micCount, c.stored) << c.count;
  }
}

TEST(AudioCore, FlagThirtyTwoDecidesThePostFilterStage) {
  CorePtr core = NewCore();
  // Flags 8 and 32 write the same stage switch, and the mask is applied from the lowest bit up, so
  // bit 5 has the last word. Mask 8 writes 1 and then 0; mask 32 writes 0 and then 1.
  AudioCore_SetEnableFlags(0, core.get());
  EXPECT_EQ(Stage(*core), 0);
  EXPECT_EQ(core->postFilters[0].comfortNoise, 0);
  AudioCore_SetEnableFlag(32, 1, core.get());
  EXPECT_EQ(Stage(*core), 1) << "back on although flag 8 is off";
  EXPECT_EQ(core->postFilters[2].stageSwitch, 1);
  AudioCore_SetEnableFlags(8, core.get());
  EXPECT_EQ(Stage(*core), 0) << "bit 5 is written after bit 3";
  AudioCore_SetEnableFlags(32, core.get());
  EXPECT_EQ(Stage(*core), 1);

  // The pointers look into the live core, so each reads the value as it stands after the call.
  // Flags kept in enableFlags sit at their bit number, 256 at entry 8 for example; the others lead
  // to a post-filter field.
  const struct {
    int32_t flag;
    const int32_t* field;
  } cases[] = {{1, &core->enableFlags[0]},          {2, &core->postFilters[1].comfortNoise},
               {4, &core->enableFlags[2]},          {16, &core->postFilters[2].reducedNoise},
               {64, &core->postFilters[0].levelControl}, {256, &core->enableFlags[8]},
               {1024, &core->enableFlags[10]},      {16384, &core->enableFlags[14]},
               {4096, &core->enableFlags[12]}};
  for (const auto& c : cases) {
    AudioCore_SetEnableFlag(c.flag, 1, core.get());
    EXPECT_EQ(*c.field, 1) << c.flag;
    AudioCore_SetEnableFlag(c.flag, 0, core.get());
    EXPECT_EQ(*c.field, 0) << c.flag;
  }
}

TEST(AudioCore, ValuesThatAreNotOneFlagChangeNothing) {
  CorePtr core = NewCore();
  // A byte copy of the whole record, so a stray write to any field is noticed, not just one to a
  // flag.
  std::vector<unsigned char> before(sizeof(AudioCore));
  std::memcpy(before.data(), core.get(), sizeof(AudioCore));
  // 3 and 96 combine two flags, 0 has no bit set and -1 has all of them, while 0x8000 and 1 << 20
  // are single bits above the highest flag, 16384. The answer is the value minus 16384: 3 gives
  // -16381.
  for (int32_t flag : {3, 0x8000, 0, -1, 96, 1 << 20}) {
    EXPECT_EQ(AudioCore_SetEnableFlag(flag, 1, core.get()), flag - 16384) << flag;
    ASSERT_EQ(std::memcmp(before.data(), core.get(), sizeof(AudioCore)), 0) << flag;
  }
  EXPECT_EQ(AudioCore_SetEnableFlag(3, 1, core.get()), 3 - 16384);
  EXPECT_EQ(AudioCore_SetEnableFlag(256, 7, core.get()), 7) << "a flag answers the value stored";
}

// 2048, 4096 and 8192: turning one on turns the other two off; turning one off leaves
// the others.
TEST(AudioCore, TheThreeExclusiveFlagsClearEachOther) {
  CorePtr core = NewCore();
  auto on = [&core] {
    return std::vector<int32_t>{core->enableFlags[11], core->enableFlags[12], core->enableFlags[13]};
  };
  // The steps run on one core and build on each other, so their order matters. The fifth turns
  // 4096 off while 8192 is on, and 8192 has to stay.
  const struct {
    int32_t flag, value;
    std::vector<int32_t> after;
  } steps[] = {{2048, 1, {1, 0, 0}}, {4096, 1, {0, 1, 0}}, {2048, 1, {1, 0, 0}}, {8192, 1, {0, 0, 1}},
               {4096, 0, {0, 0, 1}}, {4096, 1, {0, 1, 0}}, {4096, 0, {0, 0, 0}}};
  for (const auto& step : steps) {
    EXPECT_EQ(AudioCore_SetEnableFlag(step.flag, step.value, core.get()), step.value);
    EXPECT_EQ(on(), step.after) << step.flag << " = " << step.value;
  }
  // Applied in turn, 2048 comes on, 4096 clears it, and 8192 clears that one, which leaves the
  // last alone.
  AudioCore_SetEnableFlags(2048 | 4096 | 8192, core.get());
  EXPECT_EQ(on(), (std::vector<int32_t>{0, 0, 1})) << "the mask sets them in increasing order";
}

TEST(AudioCore, VolumeIsClampedToTheLimitersRange) {
  CorePtr core = NewCore();
  // 21 dB already selects row 50 and -120 dB row 0, so 30 and -200 stay at those ends. The rows
  // are not evenly spaced: 21 dB up from 0 moves 21 rows, 45 dB down moves 27.
  const struct {
    int32_t dB, row;
  } cases[] = {{30, 50}, {21, 50}, {-200, 0}, {-120, 0}, {-45, 2}, {0, 29}};
  for (const auto& c : cases) {
    AudioCore_SetVolume_dB(c.dB, core.get());
    EXPECT_EQ(core->limiter.volumeIndex, c.row) << c.dB;
  }
}

// Each canceller detects far-end echo on its own state: a second canceller created, or
// run on other frames, leaves the first's detection as it was.
TEST(AudioCore, EachCancellerKeepsItsOwnFarEndEchoDetection) {
  CorePtr first = NewCore();
  std::mt19937 random(7);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<int16_t> frame(FAR_END_ECHO_FRAME);
  for (int t = 0; t < 60; ++t) {
    // The loudness cycles through 300, 975, 1650, 2325 and 3000, so the detector sees a changing
    // level instead of steady noise.
    const double gain = 300.0 + 2700.0 * (t % 5) / 4.0;
    for (int16_t& s : frame) s = int16_t(gain * normal(random));
    FarEndEchoDetect(frame.data(), frame.data(), 2, &first->farEndEcho);
  }
  // A snapshot of the first detector after its 60 frames. The ring index must have moved,
  // otherwise the comparison at the end could pass on a state that never changed.
  auto learned = std::make_unique<FarEndEchoDetectState>(first->farEndEcho);
  ASSERT_NE(learned->ringIndex, 0);

  CorePtr second = NewCore();
  EXPECT_EQ(second->farEndEcho.ringIndex, 0) << "a fresh detection state";
  std::vector<int16_t> silence(FAR_END_ECHO_FRAME, 0);
  // The second detector gets a different pair, noise against silence, so writes that reached the
  // first one's state would leave it different from the snapshot.
  for (int t = 0; t < 10; ++t) FarEndEchoDetect(frame.data(), silence.data(), 2, &second->farEndEcho);
  EXPECT_EQ(std::memcmp(learned.get(), &first->farEndEcho, sizeof(FarEndEchoDetectState)), 0);
}

TEST(AudioCore, CompensationUndoesThePreEmphasisPerBin) {
  CorePtr core = NewCore();
  // At DC the cosine is 1 and the sine 0, so the pre-emphasis power is (1 - 0.9) squared, 0.01,
  // and its inverse is 100.
  EXPECT_NEAR(core->compensation[0], 100.0f, 100.0f * 1e-6f) << "1 / 0.1^2 at DC";
  for (int i : {1, 100, 480, 959}) {
    // Bins lie 25 Hz apart at 48000 Hz, so bin 100 stands for 2500 Hz. The tolerance below is
    // relative, because the values run from about 100 down to below 0.3.
    const double w = 6.2832 * 25.0 * i / 48000.0;
    const double expected = 1.0 / ((1.0 - 0.9 * std::cos(w)) * (1.0 - 0.9 * std::cos(w)) + std::sin(w) * std::sin(w));
    EXPECT_NEAR(core->compensation[i], expected, expected * 1e-5) << i;
    EXPECT_EQ(core->unitGains[i], 1.0f);
  }
  // At the last bin the cosine is close to -1, so the power is about 1.9 squared, 3.61, and its
  // inverse about 0.277.
  EXPECT_LT(core->compensation[959], 0.3f) << "near 12 kHz the pre-emphasis lifts, so this lowers";
  ASSERT_NE(core->attenuation, nullptr);
  EXPECT_EQ(core->attenuation->zeros[959], 0.0f);
  EXPECT_EQ(core->attenuation->ones[0], 1.0f);
}

TEST(AudioCore, CreationFailsWhenTheAttenuationBlockCannotBeAllocated) {
  AudioCore* core = nullptr;
  {
    // The refusal lasts as long as this object, so the inner block has to close before the second
    // creation below can get its memory.
    testsupport::RefuseNothrowAllocations refuse;
    core = AudioCore_Create();
  }
  EXPECT_EQ(core, nullptr);
  CorePtr fine = NewCore();
  EXPECT_NE(fine, nullptr) << "and succeeds once memory is there";
}

TEST(AudioCoreDeathTest, NullInstanceStopsTheProcess) {
  EXPECT_DEATH(AudioCore_SetEnableFlag(1, 1, nullptr), "This != NULL");
  EXPECT_DEATH(AudioCore_SetVolume_dB(0, nullptr), "This != NULL");
  EXPECT_DEATH(AudioCore_SetNumberOfMics(1, nullptr), "This != NULL");
}

}  // namespace
