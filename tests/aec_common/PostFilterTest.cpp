// The residual-echo stage: echo envelope, near-end speech detector and post filter on
// hand-made spectra.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AudioCoreTuning.h"
#include "media_processor/algorithm/audio/aec/common/EchoEnvelope.h"
#include "media_processor/algorithm/audio/aec/common/PostFilter.h"
#include "media_processor/algorithm/audio/aec/common/SpeechDetector.h"

namespace {

// Checks the residual-echo stage by feeding constant or ramped spectra through it and comparing
// single bins with values worked out by hand. SpeechDetector_Update turns error power and an echo
// estimate into a per-bin measure in snr, and PostFilter_Apply turns that measure into a gain or a
// noise fill, in place. Several filter tests write snr directly, so a detector change cannot
// disturb their expected gains. Noise is checked by replaying PostFilter_NextNoise from the start
// seed, which works only while the filter draws twice per bin in ascending order from LOW_BIN.
constexpr int kBins = NUMBER_OF_BANDS;
constexpr int kLimit = 200;  // the bins the pipeline filters
// About 1.00005. PostFilter_Apply's noise carries this factor, while PostFilter_ComfortNoise and
// PostFilter_NoiseFill called directly do not. EXPECT_FLOAT_EQ allows only 4 units in the last
// place, so leaving it out would fail the comparison.
const float kFill = 1.0f / std::sqrt(1.0f - 0.01f * 0.01f);

// Fresh state for one channel. The spectrum holds interleaved pairs, bin k at 2k and 2k + 1, so
// index 20 is the first value of bin 10.
struct Fixture {
  std::unique_ptr<SpeechDetector> detector = std::make_unique<SpeechDetector>();
  std::unique_ptr<PostFilter> filter = std::make_unique<PostFilter>();
  std::unique_ptr<NoiseFloorState> floor = std::make_unique<NoiseFloorState>();
  std::vector<float> ones = std::vector<float>(kBins, 1.0f);
  std::vector<float> spectrum = std::vector<float>(2 * kBins);
  AudioCoreTuning tuning;

  Fixture() {
    AudioCoreTuning_Init(&tuning);
    SpeechDetector_Init(detector.get());
    PostFilter_Init(filter.get());
    filter->comfortNoise = 1;
    NoiseFloor_Init(floor.get());
    // The threshold and spectrum ramps give each bin its own value, so reading a neighbouring bin
    // shows up: bin 10 has threshold 110 and first value 1000 + 3 x 20 = 1060.
    for (int k = 0; k < kBins; ++k) floor->threshold[k] = 100.0f + k;
    for (int k = 0; k < 2 * kBins; ++k) spectrum[k] = 1000.0f + 3.0f * k;
  }
};

TEST(PostFilter, NoiseGeneratorRepeatsItsSequenceAndChannelsKeepTheirOwn) {
  int16_t seed = POST_FILTER_NOISE_SEED;
  const int16_t expected[] = {11805, 5760, 3819, 27166, 27865, 32220};
  for (int16_t value : expected) EXPECT_EQ(PostFilter_NextNoise(&seed), value);

  Fixture a, b;
  std::vector<float> first(2 * kBins), second(2 * kBins);
  // Both calls on a share one filter, whose noiseSeed moves on between them; b has its own filter
  // and so starts again from the initial seed.
  PostFilter_ComfortNoise(first.data(), a.floor.get(), a.ones.data(), 880, a.filter.get(), 0, 1.0f);
  PostFilter_ComfortNoise(second.data(), a.floor.get(), a.ones.data(), 880, a.filter.get(), 0, 1.0f);
  EXPECT_NE(first, second) << "the seed runs on across frames";
  std::vector<float> other(2 * kBins);
  PostFilter_ComfortNoise(other.data(), b.floor.get(), b.ones.data(), 880, b.filter.get(), 0, 1.0f);
  EXPECT_EQ(other, first) << "a second channel starts its own sequence";
  // The first bin's draws are the first two values, at 0.35 of the threshold.
  EXPECT_FLOAT_EQ(first[4], 0.35f * 102.0f / 32768.0f * 11805);
  EXPECT_FLOAT_EQ(first[5], 0.35f * 102.0f / 32768.0f * 5760);
  // The end bin 880 is exclusive, so its zero from the vector's construction must survive.
  EXPECT_EQ(first[2 * 880], 0.0f);
}

TEST(PostFilter, FarEndSingleTalkLeavesOnlyComfortNoiseAndSilencesTheDetector) {
  Fixture f;
  // Loud error everywhere, far above the residual echo.
  std::vector<float> error(kBins, 1e9f), echo(kBins, 0.0f);
  // State 2 is what holds both flags at 0 here. The echo estimate is zero, and with state 1 the
  // envelope test below expects both flags set from a much weaker error. The measure itself is
  // still computed, as the check on snr[100] shows.
  SpeechDetector_Update(error.data(), echo.data(), f.ones.data(), f.ones.data(), 2, 780, &f.tuning, f.detector.get());
  EXPECT_EQ(f.detector->speechFlag, 0);
  EXPECT_EQ(f.detector->loudFlag, 0);
  EXPECT_NE(f.detector->snr[100], 0.0f);

  const std::vector<float> before = f.spectrum;
  PostFilter_Apply(f.spectrum.data(), f.detector.get(), f.floor.get(), f.ones.data(), 2, f.detector->gainHangover, 1.0f,
                   1.0f, kLimit, f.filter.get(), 0);
  int16_t seed = POST_FILTER_NOISE_SEED;
  for (int k = LOW_BIN; k < kLimit; ++k) {
    const float n = kFill * 0.35f * f.floor->threshold[k] / 32768.0f;
    // Two declarators in one declaration are evaluated in order, so r1 is surely the earlier draw.
    // Two calls inside one expression would not guarantee that.
    const float r1 = PostFilter_NextNoise(&seed), r2 = PostFilter_NextNoise(&seed);
    ASSERT_FLOAT_EQ(f.spectrum[2 * k], n * r1) << k;
    ASSERT_FLOAT_EQ(f.spectrum[2 * k + 1], n * r2) << k;
  }
  for (int k = 2 * kLimit; k < 2 * kBins; ++k) ASSERT_EQ(f.spectrum[k], before[k]) << "untouched above the limit";
  // Bins below LOW_BIN are cleared, not filled: index 0 belongs to bin 0 and index 3 to bin 1.
  EXPECT_EQ(f.spectrum[0], 0.0f);
  EXPECT_EQ(f.spectrum[3], 0.0f);
}

TEST(PostFilter, WithoutComfortNoiseABinWithoutSpeechBecomesZero) {
  Fixture f;
  f.filter->comfortNoise = 0;
  f.detector->snr[10] = 50.0f;  // speech in bin 10 only (band 0 does not smooth)
  PostFilter_Apply(f.spectrum.data(), f.detector.get(), f.floor.get(), f.ones.data(), 3, 55, 1.0f, 1.0f, kLimit,
                   f.filter.get(), 0);
  for (int k = LOW_BIN; k < kLimit; ++k) {
    if (k == 10) continue;
    ASSERT_EQ(f.spectrum[2 * k], 0.0f) << k;
    ASSERT_EQ(f.spectrum[2 * k + 1], 0.0f) << k;
  }
  // The speech bin keeps floor + slope x measure of its value.
  const float gain = 0.35f + 0.0080246916f * 50.0f;
  EXPECT_FLOAT_EQ(f.spectrum[20], gain * (1000.0f + 60.0f));
}

TEST(PostFilter, CeilingFallsAsTheGainHangoverCountsDown) {
  Fixture f;
  f.filter->comfortNoise = 0;
  f.detector->snr[10] = 1e6f;  // the gain reaches the ceiling
  const float input = f.spectrum[20];
  // Each step down is roughly another factor of 0.8, but the expected values are the rounded 0.51
  // and 0.41, not 0.512 and 0.4096. The last step drops straight to 0.
  const struct {
    int hangover;
    float ceiling;
  } cases[] = {{5, 1.0f}, {4, 0.8f}, {3, 0.64f}, {2, 0.51f}, {1, 0.41f}, {0, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hangover);
    // The filter works in place, so without this reset the ceilings of successive cases would
    // multiply.
    f.spectrum[20] = input;
    PostFilter_Apply(f.spectrum.data(), f.detector.get(), f.floor.get(), f.ones.data(), 3, c.hangover, 1.0f, 1.0f,
                     kLimit, f.filter.get(), 0);
    EXPECT_FLOAT_EQ(f.spectrum[20], c.ceiling * input);
  }
  // At 0 a speech bin is filled with noise at 0.8 of the comfort noise's scale.
  Fixture g;
  g.detector->snr[10] = 1e6f;
  PostFilter_Apply(g.spectrum.data(), g.detector.get(), g.floor.get(), g.ones.data(), 3, 0, 1.0f, 1.0f, kLimit,
                   g.filter.get(), 0);
  int16_t seed = POST_FILTER_NOISE_SEED;
  // Eight bins at two draws each, 16 in all, come before bin 10's first value.
  for (int draw = 0; draw < 2 * (10 - LOW_BIN); ++draw) PostFilter_NextNoise(&seed);  // bins 2..9
  EXPECT_FLOAT_EQ(g.spectrum[20], 0.8f * kFill * 0.35f * g.floor->threshold[10] / 32768.0f * PostFilter_NextNoise(&seed));
}

// Floor C and noise scale A by the reduced-noise switch, strong suppression, the gain
// profile (soft after speech) and the full-floors hangover 999: a faint speech bin keeps
// C (+ slope x its measure) of itself, a bin without speech gets F x A x the threshold.
TEST(PostFilter, FloorAndNoiseScaleFollowTheSwitches) {
  // Both slopes reach a gain of 1 from their usual floor: 0.5 + 21 x kSoft and 0.35 + 81 x kHard.
  constexpr float kSoft = 0.023809524f, kHard = 0.0080246916f;
  const struct {
    int32_t reducedNoise;
    uint8_t strong;
    int32_t speechFlag, hangover;
    float gainScale, floor, noise, slope;
  } cases[] = {
      {1, 0, 0, 55, 1.0f, 0.35f, 0.35f, kHard}, {0, 0, 0, 55, 1.0f, 1.0f, 1.0f, kHard},
      {1, 1, 0, 55, 1.0f, 0.1f, 0.1f, kHard},   {0, 1, 0, 55, 1.0f, 0.1f, 1.0f, kHard},
      {1, 0, 1, 55, 1.0f, 0.5f, 0.35f, kSoft},  {1, 1, 1, 55, 1.0f, 0.25f, 0.1f, kSoft},
      {1, 1, 0, 999, 1.0f, 1.0f, 1.0f, kHard},  {1, 0, 0, 55, 0.5f, 0.35f, 0.175f, kHard},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "reduced " << c.reducedNoise << " strong " << int(c.strong) << " speech "
                                    << c.speechFlag << " hangover " << c.hangover << " scale " << c.gainScale);
    Fixture f;
    f.filter->reducedNoise = c.reducedNoise;
    f.detector->speechFlag = c.speechFlag;
    f.detector->snr[10] = 1.0f;
    const float speech = f.spectrum[20];
    PostFilter_Apply(f.spectrum.data(), f.detector.get(), f.floor.get(), f.ones.data(), 3, c.hangover, 1.0f,
                     c.gainScale, kLimit, f.filter.get(), c.strong);
    // The cap matters in the rows with floor 1, where adding the slope would give about 1.008. In
    // the first row the gain is about 0.358.
    const float gain = std::min(c.slope * 1.0f + c.floor, 1.0f);
    EXPECT_FLOAT_EQ(f.spectrum[20], c.gainScale * gain * speech);
    int16_t seed = POST_FILTER_NOISE_SEED;
    // The speech bin 10 uses up its two draws as well, so a bin's place in the sequence depends on
    // its index alone.
    for (int draw = 0; draw < 2 * (11 - LOW_BIN); ++draw) PostFilter_NextNoise(&seed);  // bins 2..10
    EXPECT_FLOAT_EQ(f.spectrum[22], kFill * c.noise * f.floor->threshold[11] / 32768.0f * PostFilter_NextNoise(&seed));
  }
}

// Noise alone at the threshold's scale on bins 2..879, whatever the switches.
TEST(PostFilter, NoiseFillCoversBinsTwoTo879) {
  Fixture f;
  f.filter->reducedNoise = 1;
  PostFilter_NoiseFill(f.spectrum.data(), f.floor.get(), f.filter.get());
  int16_t seed = POST_FILTER_NOISE_SEED;
  for (int k = 0; k < kBins; ++k) {
    const bool filled = k >= LOW_BIN && k < 880;
    // Bins outside the filled range must not draw, or the replay would slip. They are expected to
    // be 0 although the fixture's spectrum starts non-zero, so the call has to overwrite them.
    const float r1 = filled ? PostFilter_NextNoise(&seed) : 0.0f, r2 = filled ? PostFilter_NextNoise(&seed) : 0.0f;
    ASSERT_FLOAT_EQ(f.spectrum[2 * k], f.floor->threshold[k] / 32768.0f * r1) << k;
    ASSERT_FLOAT_EQ(f.spectrum[2 * k + 1], f.floor->threshold[k] / 32768.0f * r2) << k;
  }
  EXPECT_EQ(f.filter->noiseSeed, seed) << "the seed runs on";
}

// Speech in a run of bins: the mask keeps only bins whose 17-bin window (bins 24..159)
// holds at least 12 of the run; bins below 24 are not smoothed.
TEST(SpeechDetector, MaskClearsShortRunsOfSpeechBins) {
  const struct {
    int first, count;
    int keptFirst, keptLast;  // survivors; keptFirst > keptLast for none
  } cases[] = {{50, 11, 1, 0}, {50, 12, 53, 58}, {50, 17, 53, 63}, {5, 11, 5, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " bins from " << c.first);
    Fixture f;
    std::vector<float> error(kBins, 0.0f), echo(kBins, 0.0f);
    for (int k = c.first; k < c.first + c.count; ++k) error[k] = 100.0f;
    SpeechDetector_Update(error.data(), echo.data(), f.ones.data(), f.ones.data(), 1, 780, &f.tuning, f.detector.get());
    for (int k = 0; k < kBins; ++k) {
      const bool kept = k >= c.keptFirst && k <= c.keptLast;
      ASSERT_EQ(f.detector->snr[k] != 0.0f, kept) << "bin " << k;
    }
  }
}

TEST(EchoEnvelope, FarEndSilentLeavesNoResidualSoEveryBinCountsAsSpeech) {
  auto envelope = std::make_unique<EchoEnvelope>();
  EchoEnvelope_Init(envelope.get());
  std::vector<float> echoPower(kBins), ones(kBins, 1.0f);
  // A louder echo replaces the envelope, a quieter one finds it decayed by 0.7.
  const struct {
    int state;
    float power;
    float expected;  // estimate of bin 100 (region 3)
  } cases[] = {{1, 1e10f, 0.0f}, {2, 2e10f, 16e10f}, {3, 4e10f, 1e10f}, {3, 1e9f, 0.7e10f}, {1, 1e9f, 0.0f}};
  for (const auto& c : cases) {
    std::fill(echoPower.begin(), echoPower.end(), c.power);
    EchoEnvelope_Update(echoPower.data(), ones.data(), c.state, 780, envelope.get());
    EXPECT_FLOAT_EQ(envelope->estimate[100], c.expected) << c.state;
  }
  Fixture f;
  std::vector<float> error(kBins, 50.0f);
  // Relies on the last case above having been state 1, which leaves the estimate at 0. The measure
  // then equals the error power of 50 over the unit weights, up to but not including bin 780.
  SpeechDetector_Update(error.data(), envelope->estimate, ones.data(), ones.data(), 1, 780, &f.tuning, f.detector.get());
  for (int k = LOW_BIN; k < 780; ++k) ASSERT_EQ(f.detector->snr[k], 50.0f) << k;
  EXPECT_EQ(f.detector->speechFlag, 1);
  EXPECT_EQ(f.detector->loudFlag, 1);
}

// EXPECT_DEATH matches the pattern against the dying process's error output, so these patterns
// depend on the exact text of the asserted expressions; renaming a variable there breaks the test.
// The brackets are escaped because the pattern is a regular expression.
TEST(PostFilterDeathTest, BadRegionsAndNullRecordStopTheProcess) {
  const int tooHigh[] = {12, 24, 60, 140, 280, 961};
  const int empty[] = {12, 0, 60, 140, 280, 959};
  EXPECT_DEATH(SpeechDetector_CheckRegions(tooHigh), "ParsPartTab\\[region_index\\]<=NUMBER_OF_BANDS");
  EXPECT_DEATH(SpeechDetector_CheckRegions(empty), "ParsPartTab\\[region_index\\]>0");
  EXPECT_DEATH(PostFilter_Init(nullptr), "This != NULL");
}

}  // namespace
