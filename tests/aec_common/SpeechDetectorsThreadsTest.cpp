// The speech detectors on the audio thread: nothing allocated per frame, and one gate,
// crest detector and tonal detector per owner, so owners on several threads at once
// answer as one alone does (their shared tables are built by the first caller).
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/ResidualCrest.h"
#include "media_processor/algorithm/audio/aec/common/SpeechGate.h"
#include "media_processor/algorithm/audio/aec/common/TonalDetector.h"
#include "tests/aec_common/SpeechCases.h"
#include "tests/support/AllocationCounter.h"

namespace {

// What the three detectors make of a 48 kHz recording: the gated output, the crest flags
// and the capture detector's answers on every sixth sample.
struct DetectorRun {
  std::vector<int16_t> gated;
  std::vector<int> crest, tonal;
  bool operator==(const DetectorRun&) const = default;
};

DetectorRun RunDetectors(const std::vector<int16_t>& in, uint64_t* allocations) {
  DetectorRun run;
  auto gate = std::make_unique<SpeechGate>();
  auto crest = std::make_unique<ResidualCrestState>();
  auto tonal = std::make_unique<TonalDetectorState>();
  SpeechGate_Init(gate.get());
  SpeechGate_SetEnable(gate.get(), 1);
  ResidualCrest_Init(crest.get());
  TonalDetector_Create(tonal.get());
  const size_t frames = in.size() / 960;
  run.gated.assign(in.begin(), in.begin() + long(frames * 960));
  run.crest.resize(frames);
  run.tonal.resize(frames);
  const std::vector<int16_t> comfort(480, 5);
  testsupport::AllocationCount count;
  for (size_t f = 0; f < frames; ++f) {
    int16_t low[160];
    for (int i = 0; i < 160; ++i) low[i] = in[f * 960 + size_t(i) * 6];
    run.tonal[f] = TonalDetector_Process(tonal.get(), low, 160, nullptr, nullptr);
    run.crest[f] = ResidualCrest_Detect(crest.get(), &in[f * 960]);
    SpeechGate_Process(gate.get(), &run.gated[f * 960], comfort.data());
    SpeechGate_Process(gate.get(), &run.gated[f * 960 + 480], comfort.data());
  }
  if (allocations != nullptr) *allocations = count.Made();
  return run;
}

TEST(SpeechDetectorsRealTime, AllocateNothingPerFrame) {
  const testsupport::Pcm speech = SpeechAfterQuietNoise(0, 48000);
  ASSERT_FALSE(speech.samples.empty());
  RunDetectors(std::vector<int16_t>(speech.samples.begin(), speech.samples.begin() + 9600), nullptr);  // warm-up
  uint64_t allocations = 1;
  RunDetectors(speech.samples, &allocations);
  EXPECT_EQ(allocations, 0u);
}

TEST(SpeechDetectorsThreads, OwnersOnFourThreadsAnswerAsOneAlone) {
  const testsupport::Pcm speech = SpeechAfterQuietNoise(1, 48000);
  ASSERT_FALSE(speech.samples.empty());
  const std::vector<int16_t> in(speech.samples.begin(), speech.samples.begin() + 48000 * 2);
  std::vector<DetectorRun> runs(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { runs[size_t(t)] = RunDetectors(in, nullptr); });
  for (std::thread& thread : threads) thread.join();
  const DetectorRun alone = RunDetectors(in, nullptr);
  for (int t = 0; t < 4; ++t) EXPECT_TRUE(runs[size_t(t)] == alone) << "thread " << t;
}

}  // namespace
