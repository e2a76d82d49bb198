// Two echo cancellers running their frame pipelines on two threads at once, each on a
// recording of its own: each gives bit for bit what it gives alone, so no frame value
// is shared between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AudioCoreMono.h"
#include "tests/support/AudioFixtures.h"

namespace {

struct MonoThreadsFree {
  void operator()(AudioCore* core) const { AudioCore_Free(core); }
};

struct MonoThreadsInput {
  std::vector<int16_t> mic, far;
};

// Output, cancelled copy and result of every frame.
struct MonoThreadsRun {
  std::vector<int16_t> out, alt;
  std::vector<int32_t> results;
  bool operator==(const MonoThreadsRun&) const = default;
};

MonoThreadsRun RunMono(const MonoThreadsInput& input) {
  std::unique_ptr<AudioCore, MonoThreadsFree> core(AudioCore_Create());
  MonoThreadsRun run;
  const size_t frames = std::min(input.mic.size(), input.far.size()) / AUDIO_CORE_FRAME;
  run.out.resize(frames * AUDIO_CORE_FRAME);
  run.alt.resize(frames * AUDIO_CORE_FRAME);
  std::vector<int16_t> mic(AUDIO_CORE_FRAME), reference(AUDIO_CORE_FRAME);
  uint8_t peak = 0;
  for (size_t f = 0; f < frames; ++f) {
    std::copy_n(input.mic.begin() + long(f * AUDIO_CORE_FRAME), AUDIO_CORE_FRAME, mic.begin());
    std::copy_n(input.far.begin() + long(f * AUDIO_CORE_FRAME), AUDIO_CORE_FRAME, reference.begin());
    MicDescriptor des{};
    des.Kind = 1;
    des.Channel[0] = mic.data();
    MicDescriptor* list[2] = {&des, nullptr};
    AudioCoreIO io{};
    io.Reference = reference.data();
    io.Output = run.out.data() + f * AUDIO_CORE_FRAME;
    io.AltOutput = run.alt.data() + f * AUDIO_CORE_FRAME;
    io.PeakFlag = &peak;
    io.FaderOn = 1;
    io.NearSpeech = uint8_t(f % 7 < 3);
    run.results.push_back(AudioCore_Mono(core.get(), list, &io));
  }
  return run;
}

TEST(AudioCoreMonoThreads, TwoCancellersAtOnceGiveWhatEachGivesAlone) {
  testsupport::Pcm speech = testsupport::FarEndSpeech(3);
  ASSERT_FALSE(speech.samples.empty()) << "espeak-ng or sox missing";
  testsupport::Pcm sweep = testsupport::Sweep(48000, 200, 4000, -12, 3);
  // The far ends pause for the second in which the near ends talk.
  for (testsupport::Pcm* far : {&speech, &sweep})
    std::fill(far->samples.begin() + 48000, far->samples.begin() + 2 * 48000, 0);
  MonoThreadsInput a{testsupport::RoomEcho(speech, 40, -60, 3).samples, speech.samples};
  MonoThreadsInput b{testsupport::RoomEcho(sweep, 80, -50, 4).samples, sweep.samples};
  // A near-end tone on each microphone for a second, at its own pitch.
  auto addTone = [](std::vector<int16_t>& mic, double hz) {
    const testsupport::Pcm tone = testsupport::Tone(48000, hz, -10, 1);
    for (size_t n = 0; n < tone.samples.size() && 48000 + n < mic.size(); ++n)
      mic[48000 + n] = int16_t(std::clamp(mic[48000 + n] + tone.samples[n], -32768, 32767));
  };
  addTone(a.mic, 700);
  addTone(b.mic, 1300);
  const MonoThreadsRun aloneA = RunMono(a), aloneB = RunMono(b);
  MonoThreadsRun atOnceA, atOnceB;
  std::thread first([&] { atOnceA = RunMono(a); });
  std::thread second([&] { atOnceB = RunMono(b); });
  first.join();
  second.join();
  EXPECT_TRUE(atOnceA == aloneA);
  EXPECT_TRUE(atOnceB == aloneB);
  EXPECT_FALSE(aloneA.out == aloneB.out);
  EXPECT_NE(testsupport::LevelDbfs(aloneA.out), testsupport::LevelDbfs({}));
}

}  // namespace
