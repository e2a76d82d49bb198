// The echo canceller's frame steps around the adaptive filter: coupling estimate, talk
// detection, microphone choice and cross-fade, echo-return check, noise step, and their
// place in a new AudioCore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AudioCore.h"
#include "media_processor/algorithm/audio/aec/common/AudioCoreTuning.h"
#include "media_processor/algorithm/audio/aec/common/CouplingEstimate.h"
#include "media_processor/algorithm/audio/aec/common/EchoReturnCheck.h"
#include "media_processor/algorithm/audio/aec/common/NoiseStep.h"
#include "media_processor/algorithm/audio/aec/common/TalkDetect.h"

namespace {

using Bands = float[ADAPTIVE_FILTER_SLOTS][ADAPTIVE_FILTER_BANDS];

void FillCouplingBands(Bands& bands, float value) {
  for (auto& mic : bands) std::fill(std::begin(mic), std::end(mic), value);
}

TEST(CouplingUpdate, AnswersTwoUntilRegionOneHasShownGoodEchoReturnInMoreThan100Frames) {
  struct Case {
    const char* name;
    float far;       // per region
    float residual;  // against microphone power 100
    int firstCount;  // the first frame (1-based) not answering 2; 0: none within 300
  };
  // Frames 1..100 answer 2; frame 101 is the first with more than 100 frames of good
  // echo return in region 1 and answers the count of regions.
  const Case cases[] = {
      {"loud far end, echo removed", 1e14f, 1.0f, 101},
      {"loud far end, echo left", 1e14f, 50.0f, 0},
      {"far end under its floor", 1e12f, 1.0f, 0},
  };
  for (const Case& c : cases) {
    auto estimate = std::make_unique<CouplingEstimate>();
    Coupling_Init(estimate.get());
    float bandFar[ADAPTIVE_FILTER_BANDS];
    std::fill(std::begin(bandFar), std::end(bandFar), c.far);
    Bands echo, mic, residual;
    FillCouplingBands(echo, c.far * 0.01f);
    FillCouplingBands(mic, 100.0f);
    FillCouplingBands(residual, c.residual);
    const int32_t mics[] = {0};
    int first = 0;
    for (int frame = 1; frame <= 300 && first == 0; ++frame) {
      const int32_t answer = Coupling_Update(bandFar, echo, 1, mics, mic, residual, estimate.get());
      if (answer != 2) {
        first = frame;
        EXPECT_EQ(answer, 5) << c.name << ": regions 1..5 all updated";
      }
    }
    EXPECT_EQ(first, c.firstCount) << c.name;
  }
}

TEST(CouplingUpdate, FollowsTheEchoWhenRemovedAndDriftsSlowlyOtherwise) {
  auto estimate = std::make_unique<CouplingEstimate>();
  Coupling_Init(estimate.get());
  float bandFar[ADAPTIVE_FILTER_BANDS];
  std::fill(std::begin(bandFar), std::end(bandFar), 1e14f);
  Bands echo, mic, residual;
  FillCouplingBands(echo, 1e12f);  // coupling 0.01, doubled in regions 3..5
  FillCouplingBands(mic, 100.0f);
  FillCouplingBands(residual, 1.0f);
  const int32_t mics[] = {0};
  for (int frame = 0; frame < 60; ++frame) Coupling_Update(bandFar, echo, 1, mics, mic, residual, estimate.get());
  for (int r = 0; r < ADAPTIVE_FILTER_BANDS; ++r) {
    const float expected = r >= 3 ? 0.02f : 0.01f;
    EXPECT_NEAR(estimate->coupling[0][r], expected, expected * 0.01f) << r;
    EXPECT_EQ(estimate->couplingSlow[0][r], estimate->coupling[0][r]) << r;
    EXPECT_EQ(estimate->hold[r], 5.0f);
    EXPECT_EQ(estimate->coupling[1][r], 16.0f) << "a microphone not in use is left alone";
  }
  // Now the filter leaves the echo in: couplingSlow rises towards 4x by 0.0005 a frame.
  FillCouplingBands(residual, 50.0f);
  const float before = estimate->couplingSlow[0][1];
  Coupling_Update(bandFar, echo, 1, mics, mic, residual, estimate.get());
  EXPECT_NEAR(estimate->couplingSlow[0][1], before + 0.0005f * (0.04f - before), 1e-6);
  EXPECT_NEAR(estimate->farSum, 6e14f, 1e9f);
}

TEST(TalkDetect, ReportsNearEndActivityOnlyForAResidualFarAboveTheEchoEnvelope) {
  AudioCoreTuning tuning;
  AudioCoreTuning_Init(&tuning);
  struct Case {
    float residualOverFar;
    bool active;
  };
  // With the coupling at its start value 16 the echo may be 16 times the far end.
  const Case cases[] = {{0.0f, false}, {1.0f, false}, {16.0f, false}, {30.0f, false}, {64.0f, true}, {1000.0f, true}};
  const float coupling[ADAPTIVE_FILTER_BANDS] = {16, 16, 16, 16, 16, 16};
  const std::vector<float> far(NUMBER_OF_BANDS, 1e6f), noise(NUMBER_OF_BANDS, 0.0f);
  for (const Case& c : cases) {
    TalkDetectState t;
    TalkDetect_Init(&t);
    const std::vector<float> residual(NUMBER_OF_BANDS, 1e6f * c.residualOverFar);
    const float excess = TalkDetect(residual.data(), far.data(), noise.data(), coupling, &tuning, &t);
    EXPECT_EQ(t.active > 0, c.active) << c.residualOverFar << " x far end, excess " << excess;
    EXPECT_EQ(t.result, excess);
  }
}

// Near-end activity holds for 6 frames (120 ms) after the last frame that showed it, so the
// tail of a syllable below the threshold is not taken for far-end single talk.
TEST(TalkDetect, ActivityHoldsForSixMoreFramesAndNoiseIsNotTalk) {
  AudioCoreTuning tuning;
  AudioCoreTuning_Init(&tuning);
  const float coupling[ADAPTIVE_FILTER_BANDS] = {1, 1, 1, 1, 1, 1};
  const std::vector<float> far(NUMBER_OF_BANDS, 1.0f), quiet(NUMBER_OF_BANDS, 0.0f);
  const std::vector<float> loud(NUMBER_OF_BANDS, 1e7f), noise(NUMBER_OF_BANDS, 1e7f / 8);
  TalkDetectState t;
  TalkDetect_Init(&t);
  TalkDetect(loud.data(), far.data(), quiet.data(), coupling, &tuning, &t);
  EXPECT_EQ(t.active, 7);
  for (int held = 6; held >= 0; --held) {
    TalkDetect(quiet.data(), far.data(), quiet.data(), coupling, &tuning, &t);
    EXPECT_EQ(t.active, held);
  }
  // The same residual is eight times the noise estimate: nothing is left over.
  EXPECT_EQ(TalkDetect(loud.data(), far.data(), noise.data(), coupling, &tuning, &t), 0.0f);
  EXPECT_EQ(t.active, 0);
}

TEST(TalkDetect, WithTheNoiseSwitchOffTheGroupTableIsSubtractedAndTheThresholdDoubles) {
  const float coupling[ADAPTIVE_FILTER_BANDS] = {1, 1, 1, 1, 1, 1};
  const std::vector<float> silent(NUMBER_OF_BANDS, 0.0f);
  // Each group's residual is its table value plus 8 x extra; with no far end every group
  // adds 8 x extra / 10000, 30 groups 0.024 x extra.
  const float table[9] = {7e6f, 1.5e6f, 1.5e6f, 1e6f, 5e5f, 5e5f, 4e5f, 3e5f, 3e5f};  // then 2e5
  auto residual = [&table](float extra) {
    std::vector<float> r(NUMBER_OF_BANDS, 0.0f);
    for (int g = 0; g < 30; ++g)
      for (int k = 12 + 8 * g; k < 20 + 8 * g; ++k) r[size_t(k)] = (g < 9 ? table[g] : 2e5f) / 8 + extra;
    return r;
  };
  struct Case {
    int noiseSwitch, thresholdSwitch;
    float extra, excess;
    bool active;
  };
  const Case cases[] = {
      {0, 1, 0.0f, 0.0f, false},     // exactly the table: nothing left over
      {0, 1, 3000.0f, 72.0f, true},  // over the threshold of 64
      {0, 0, 3000.0f, 72.0f, false}, // under twice the threshold
      {0, 0, 6000.0f, 144.0f, true},
  };
  for (const Case& c : cases) {
    AudioCoreTuning tuning;
    AudioCoreTuning_Init(&tuning);
    tuning.switchA = c.noiseSwitch;
    tuning.switchB = c.thresholdSwitch;
    TalkDetectState t;
    TalkDetect_Init(&t);
    const std::vector<float> r = residual(c.extra);
    EXPECT_NEAR(TalkDetect(r.data(), silent.data(), silent.data(), coupling, &tuning, &t), c.excess, 0.01f) << c.extra;
    EXPECT_EQ(t.active > 0, c.active) << c.extra << " switch " << c.thresholdSwitch;
  }
}

// Microphone spectra with one amplitude over the choice's bins.
std::vector<float> ChoiceSpectrum(float amplitude) {
  std::vector<float> s(2 * NUMBER_OF_BANDS, 0.0f);
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) s[2 * k] = amplitude;
  return s;
}

TEST(MicChoice, ChoosesAMicrophoneOnceItsScorePassesTwo) {
  auto noise = std::make_unique<NoisePSDState[]>(2);
  for (int m = 0; m < 2; ++m) {
    NoisePSD_Init(&noise[m]);
    std::fill(std::begin(noise[m].noise), std::end(noise[m].noise), 0.0f);
  }
  struct ChoiceFrame {
    float mic0, mic1;
    int micCount;
    bool chosen;
    int choice;
  };
  // One microphone: a louder frame than its recent past scores about 2.25; a quieter one
  // does not. Two: the second, louder than the best one, wins.
  const ChoiceFrame frames[] = {{1000, 0, 1, true, 0}, {100, 0, 1, false, 0}, {1000, 0, 1, true, 0},
                          {1000, 4000, 2, true, 1}};
  TalkDetectState t;
  TalkDetect_Init(&t);
  for (const ChoiceFrame& f : frames) {
    const std::vector<float> s0 = ChoiceSpectrum(f.mic0), s1 = ChoiceSpectrum(f.mic1);
    const float* spectra[] = {s0.data(), s1.data()};
    t.active = 0;
    const float score = MicChoice(spectra, 0, noise.get(), f.micCount, &t);
    EXPECT_EQ(score > 2.0f, f.chosen) << f.mic0 << " " << f.mic1 << " score " << score;
    EXPECT_EQ(t.active, f.chosen ? 35 : 0);
    if (f.chosen) {
      EXPECT_EQ(t.choice, f.choice);
    }
  }
  // Background noise twenty times over the microphone's energy leaves no score.
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) noise[0].noise[k] = 1e6f;
  const std::vector<float> s0 = ChoiceSpectrum(1000);
  const float* spectra[] = {s0.data()};
  TalkDetect_Init(&t);
  EXPECT_EQ(MicChoice(spectra, 0, noise.get(), 1, &t), 0.0f);
}

TEST(MicCrossfade, MixesTheChosenMicrophoneInAndFadesOut) {
  auto noise = std::make_unique<NoisePSDState[]>(2);
  for (int m = 0; m < 2; ++m) {
    NoisePSD_Init(&noise[m]);
    std::fill(std::begin(noise[m].noise), std::end(noise[m].noise), 0.0f);
  }
  TalkDetectState t;
  TalkDetect_Init(&t);
  std::vector<float> s0 = ChoiceSpectrum(100), s1 = ChoiceSpectrum(100);
  float* spectra[] = {s0.data(), s1.data()};
  MicCrossfade(spectra, 0, 1, 0, noise.get(), &t);
  EXPECT_EQ(s0, ChoiceSpectrum(100)) << "no cross-fade, no switch: nothing changes";

  t.active = 35;
  t.choice = 1;
  MicCrossfade(spectra, 0, 0, 0, noise.get(), &t);
  // Equal microphones with W = 1e4 per bin (1.6e5 per group): 1.414 x 2W / (1 + 2W).
  EXPECT_NEAR(s0[2 * 5], 100.0f * 1.414f * 2e4f / (1 + 2e4f), 0.01f);
  EXPECT_NEAR(s0[2 * 100], 100.0f * 1.414f * 3.2e5f / (1 + 3.2e5f), 0.01f);
  EXPECT_EQ(s0[2 * 950], 100.0f) << "bins 940..959 are left alone";
  EXPECT_EQ(t.active, 34);
  for (int frame = 0; frame < 40; ++frame) MicCrossfade(spectra, 0, 0, 0, noise.get(), &t);
  EXPECT_EQ(t.active, 0);
}

TEST(EchoReturnCheck, StartsTheDelaySearchOnALoudPoorlyCancelledFarEndOnly) {
  struct Case {
    const char* name;
    float output;  // amplitude of bins 12..39 of the processed output
    float second;  // and of the second spectrum
    float noise;
    int farTalk;
    bool marked;  // bin 0 of the second spectrum set
    bool search;
  };
  const Case cases[] = {
      {"loud, poorly cancelled", 1e5f, 1e5f, 1e3f, 1, false, true},
      {"quiet", 100.0f, 100.0f, 1e3f, 1, false, false},
      {"loud, far end silent", 1e5f, 1e5f, 1e3f, 0, false, false},
      {"loud, well cancelled", 1e5f, 10.0f, 1e3f, 1, false, false},
      {"loud, second spectrum marked", 1e5f, 1e5f, 1e3f, 1, true, false},
  };
  for (const Case& c : cases) {
    EchoReturnState state;
    EchoReturnCheck_Init(&state);
    std::vector<float> output(2 * NUMBER_OF_BANDS, 0.0f), second(2 * NUMBER_OF_BANDS, 0.0f);
    for (int k = 12; k < 40; ++k) {
      output[2 * k] = c.output;
      second[2 * k] = c.second;
    }
    if (c.marked) second[0] = 1.0f;
    const std::vector<float> noise(NUMBER_OF_BANDS, c.noise);
    const float* spectra[] = {output.data(), second.data()};
    float erlAverage = 0;
    int32_t countdown = 0;
    EchoReturnCheck(spectra, noise.data(), &erlAverage, c.farTalk, &countdown, 0, 0.0f, &state);
    EXPECT_EQ(countdown, c.search ? 150 : 0) << c.name;
    EXPECT_EQ(erlAverage != 0.0f, c.search) << c.name;
  }
}

TEST(EchoReturnCheck, HoldsWhileTheLossStaysNearItsAverage) {
  EchoReturnState state;
  EchoReturnCheck_Init(&state);
  std::vector<float> spectrum(2 * NUMBER_OF_BANDS, 0.0f);
  for (int k = 12; k < 40; ++k) spectrum[2 * k] = 1e4f;
  const std::vector<float> noise(NUMBER_OF_BANDS, 1.0f);
  const float* spectra[] = {spectrum.data(), spectrum.data()};
  float erlAverage = -100.0f;
  int32_t countdown = 0;
  EXPECT_EQ(EchoReturnCheck(spectra, noise.data(), &erlAverage, 1, &countdown, 0, 0.0f, &state), 9);
  // A loss far under the average keeps the previous hold, counted down.
  erlAverage = 100.0f;
  EXPECT_EQ(EchoReturnCheck(spectra, noise.data(), &erlAverage, 0, &countdown, 4, 0.0f, &state), 3);
}

TEST(NoiseStep, ALoudFrameFreezesTheNoiseEstimateForTenFrames) {
  MinTracker track;
  NoiseStep_InitTracker(&track);
  auto noise = std::make_unique<NoisePSDState>();
  auto floor = std::make_unique<NoiseFloorState>();
  NoisePSD_Init(noise.get());
  NoiseFloor_Init(floor.get());
  const std::vector<float> quiet(NUMBER_OF_BANDS, 100.0f), loud(NUMBER_OF_BANDS, 1e9f);
  for (int frame = 0; frame < 300; ++frame) NoiseStep(quiet.data(), &track, noise.get(), floor.get(), 1e5f);
  EXPECT_EQ(track.Hold, 0);
  const std::vector<float> settled(noise->noise, noise->noise + NUMBER_OF_BANDS);
  const int counter = noise->counter;
  NoiseStep(loud.data(), &track, noise.get(), floor.get(), 1e12f);
  EXPECT_EQ(track.Hold, 10);
  for (int frame = 0; frame < 9; ++frame) NoiseStep(loud.data(), &track, noise.get(), floor.get(), 1e5f);
  EXPECT_EQ(track.Hold, 1);
  EXPECT_EQ(noise->counter, counter) << "frozen";
  EXPECT_EQ(std::vector<float>(noise->noise, noise->noise + NUMBER_OF_BANDS), settled);
  NoiseStep(loud.data(), &track, noise.get(), floor.get(), 1e5f);
  EXPECT_EQ(track.Hold, 0);
  EXPECT_NE(noise->counter, counter) << "adapting again";
}

TEST(AudioCoreFrameSteps, ANewCoreSetsUpTheFrameStepRecords) {
  AudioCore* other = AudioCore_Create();
  other->tuning.talkThreshold = 32.0f;  // moved by another core's pipeline
  AudioCore* core = AudioCore_Create();
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->coupling.couplingSlow[2][5], 16.0f);
  EXPECT_NEAR(core->coupling.release, 0.1175031f, 1e-7);
  for (const TalkDetectState& t : core->talkDetect) {
    EXPECT_EQ(t.threshold, 64.0f);
    EXPECT_NEAR(t.attenuation, 0.8317638f, 1e-7);
    EXPECT_EQ(t.active, 0);
  }
  EXPECT_EQ(core->bandConfig.bins, 960);
  EXPECT_EQ(core->bandConfig.first, 5);
  EXPECT_EQ(core->bandConfig.second, 3);
  EXPECT_EQ(core->bandRecord.trackers[5][1].Floor, 5e7f);
  EXPECT_EQ(core->levelRecord.threshold, 64.0f);
  EXPECT_EQ(core->echoReturn.outputLevel, 0.1f);
  EXPECT_EQ(core->noiseTracks[3].Floor, 1000.0f);
  EXPECT_EQ(core->energyTracks[1].Floor, 96000.0f);
  EXPECT_EQ(core->energyTracks[0].ShortSmooth, 9.6e7f);
  EXPECT_EQ(core->tuning.talkThreshold, 64.0f);
  EXPECT_EQ(other->tuning.talkThreshold, 32.0f) << "each core keeps its own";
  AudioCore_Free(core);
  AudioCore_Free(other);
}

}  // namespace
