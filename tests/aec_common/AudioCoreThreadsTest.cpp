// Two echo cancellers created and run on two threads at once: each keeps its own tuning
// record, which its pipeline moves while it runs, so each answers as it does alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AudioCore.h"

namespace {

struct CoreThreadsDeleter {
  void operator()(AudioCore* core) const { AudioCore_Free(core); }
};
using CoreThreadsPtr = std::unique_ptr<AudioCore, CoreThreadsDeleter>;

// Per frame: the talk excess, the detector's speech flag and hangover.
struct CoreThreadsRun {
  std::vector<float> excess;
  std::vector<int32_t> speech, hangover;
  bool operator==(const CoreThreadsRun&) const = default;
};

constexpr int kCoreThreadsFrames = 300;

// The stages that read the tuning record, fed with random spectra of one seed; the talk
// threshold is moved the way the pipeline moves it, and a fresh canceller is created
// every 100 frames (so creations on one thread meet frames on the other).
CoreThreadsRun RunCanceller(unsigned seed) {
  CoreThreadsRun run;
  std::mt19937 random(seed);
  std::exponential_distribution<float> power(1.0f);
  std::vector<float> resid(NUMBER_OF_BANDS), far(NUMBER_OF_BANDS), noise(NUMBER_OF_BANDS, 1e3f);
  std::vector<float> echo(NUMBER_OF_BANDS), ones(NUMBER_OF_BANDS, 1.0f);
  const float coupling[ADAPTIVE_FILTER_BANDS] = {4, 4, 4, 4, 4, 4};
  CoreThreadsPtr core;
  for (int frame = 0; frame < kCoreThreadsFrames; ++frame) {
    if (frame % 100 == 0) core.reset(AudioCore_Create());
    const float farLevel = (frame / 25) % 2 ? 1e7f : 1e3f;
    const float nearLevel = (frame / 40) % 2 ? 5e7f : 1e4f;
    for (int k = 0; k < NUMBER_OF_BANDS; ++k) {
      far[size_t(k)] = farLevel * power(random);
      resid[size_t(k)] = nearLevel * power(random);
      echo[size_t(k)] = 0.1f * far[size_t(k)];
    }
    AudioCoreTuning& tuning = core->tuning;
    tuning.talkThreshold = frame % 50 < 25 ? 64.0f : 32.0f;
    if (frame % 75 == 74) AudioCore_ResetTuning(core.get());
    TalkDetectState& talk = core->talkDetect[0];
    talk.threshold = tuning.talkThreshold;
    talk.lowMix = tuning.lowMix;
    run.excess.push_back(TalkDetect(resid.data(), far.data(), noise.data(), coupling, &tuning, &talk));
    const int32_t state = farLevel < 1e4f ? 1 : talk.active > 0 ? 3 : 2;
    SpeechDetector& detector = core->detectors[0];
    SpeechDetector_Update(resid.data(), echo.data(), ones.data(), ones.data(), state, 780, &tuning, &detector);
    run.speech.push_back(detector.speechFlag);
    run.hangover.push_back(detector.gainHangover);
  }
  return run;
}

// The band guards of two cancellers: band noise (detected, so the hold runs) from a
// frame that depends on the seed, over speech-like random samples.
std::vector<int16_t> RunBandGuard(unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> sample(0.0f, 2000.0f);
  auto core = CoreThreadsPtr(AudioCore_Create());
  std::vector<int16_t> in(GUARD_FRAME), out;
  for (int frame = 0; frame < 60; ++frame) {
    for (size_t i = 0; i < in.size(); ++i) {
      const double t = double(frame * GUARD_FRAME + int(i));
      double v = sample(random);
      if (frame >= int(10 + seed % 20))
        for (int b = 0; b < 30; ++b) v += 600.0 * std::cos(2 * M_PI * 375.0 * (21 + b) * t / 48000.0 + 0.7 * b * b);
      in[i] = int16_t(std::clamp(v, -32768.0, 32767.0));
    }
    out.resize(out.size() + GUARD_FRAME);
    OutputBandGuard(in.data(), &out[out.size() - GUARD_FRAME], &core->bandGuard);
  }
  return out;
}

TEST(AudioCoreThreads, TwoBandGuardsOnTwoThreadsAnswerAsEachAlone) {
  const std::vector<int16_t> aloneA = RunBandGuard(3), aloneB = RunBandGuard(14);
  ASSERT_NE(aloneA, aloneB);
  std::vector<int16_t> a, b;
  std::thread first([&a] { a = RunBandGuard(3); });
  std::thread second([&b] { b = RunBandGuard(14); });
  first.join();
  second.join();
  EXPECT_EQ(a, aloneA);
  EXPECT_EQ(b, aloneB);
}

TEST(AudioCoreThreads, TwoCancellersOnTwoThreadsAnswerAsEachAlone) {
  const CoreThreadsRun aloneA = RunCanceller(11), aloneB = RunCanceller(29);
  ASSERT_NE(aloneA, aloneB) << "the two feeds must differ";
  CoreThreadsRun a, b;
  std::thread first([&a] { a = RunCanceller(11); });
  std::thread second([&b] { b = RunCanceller(29); });
  first.join();
  second.join();
  EXPECT_EQ(a, aloneA);
  EXPECT_EQ(b, aloneB);
}

}  // namespace
