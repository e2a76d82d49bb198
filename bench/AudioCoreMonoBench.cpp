// The whole echo canceller per 20 ms frame (AudioCore_Mono) beside webrtc-audio-processing
// 0.3's echo canceller (two 10 ms frames) and speexdsp's speex_echo_cancellation with a
// 260 ms filter, on the same frames: a speech-like reference and its echo 40 ms later
// over faint noise, with a near-end stretch. Ends with ms per frame and the ratios, the
// other's time over ours (the target is 1 ms per frame).
#include <benchmark/benchmark.h>
#include <speex/speex_echo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "RecordingReporter.h"
#include "tests/aec_common/measure/EchoPeers.h"
#include "media_processor/algorithm/audio/aec/common/AudioCoreMono.h"

namespace {

constexpr int kCoreFrame = AUDIO_CORE_FRAME;
constexpr int kCoreFrames = 250;  // five seconds, then again from the start

// One fixed seed makes the signal the same for each canceller and, with the same standard library,
// on each run.
struct CoreBenchFrames {
  std::vector<int16_t> reference, mic;
  CoreBenchFrames() : reference(kCoreFrames * kCoreFrame), mic(kCoreFrames * kCoreFrame) {
    std::mt19937 random(3);
    std::normal_distribution<float> speech(0.0f, 3000.0f), noise(0.0f, 30.0f);
    // n / 4800 counts blocks of 100 ms at 48 kHz, and the third of every three is silent: n = 9600
    // is block 2, so 0.
    for (size_t n = 0; n < reference.size(); ++n) {
      // Syllables: 200 ms on, 100 ms off.
      reference[n] = (n / 4800) % 3 == 2 ? 0 : int16_t(speech(random));
    }
    for (size_t n = 0; n < mic.size(); ++n) {
      // A tone of about 1 kHz in the third quarter only, 2.5 s to 3.75 s, so the cancellers also
      // meet near-end sound over the echo.
      const double nearEnd = n > mic.size() / 2 && n < 3 * mic.size() / 4 ? 4000.0 * std::sin(0.13 * double(n)) : 0.0;
      // The echo is a third of the reference 1,920 samples (40 ms) earlier. The n >= 1920 test
      // also keeps the unsigned index from wrapping. At most about 10,900 + 4,000 plus faint
      // noise, the sum fits 16 bits.
      mic[n] = int16_t((n >= 1920 ? reference[n - 1920] / 3 : 0) + int(noise(random)) + int(nearEnd));
    }
  }
};

// Built on the first call and shared from then on. Each benchmark calls it before its loop, so
// building the signal is never timed.
const CoreBenchFrames& CoreFrames() {
  static const CoreBenchFrames frames;
  return frames;
}

struct CoreBenchFree {
  void operator()(AudioCore* core) const { AudioCore_Free(core); }
};

// The core lives for the whole loop and carries its state from frame to frame, so the time covers
// a running canceller, not its creation.
void CoreFrame(benchmark::State& state) {
  const CoreBenchFrames& frames = CoreFrames();
  std::unique_ptr<AudioCore, CoreBenchFree> core(AudioCore_Create());
  std::vector<int16_t> mic(kCoreFrame), reference(kCoreFrame), out(kCoreFrame), alt(kCoreFrame);
  uint8_t peak = 0;
  size_t frame = 0;
  for (auto _ : state) {
    // Frame 250 wraps to offset 0, so any iteration count stays inside the five seconds.
    const size_t at = (frame++ % kCoreFrames) * kCoreFrame;
    // The descriptor and io structures get pointers to these local buffers, as the shared frames
    // are const. Both copies count in our time.
    std::copy_n(&frames.mic[at], kCoreFrame, mic.begin());
    std::copy_n(&frames.reference[at], kCoreFrame, reference.begin());
    MicDescriptor des{};
    des.Kind = 1;
    des.Channel[0] = mic.data();
    MicDescriptor* list[2] = {&des, nullptr};
    AudioCoreIO io{};
    io.Reference = reference.data();
    io.Output = out.data();
    io.AltOutput = alt.data();
    io.PeakFlag = &peak;
    io.FaderOn = 1;
    benchmark::DoNotOptimize(AudioCore_Mono(core.get(), list, &io));
    benchmark::DoNotOptimize(out.data());
  }
}

void WebRtcFrame(benchmark::State& state) {
  const auto& frames = CoreFrames();
  aecmeasure::WebRtcCanceller canceller(false);
  size_t frame = 0;
  for (auto _ : state) {
    const size_t at = (frame++ % kCoreFrames) * kCoreFrame;
    canceller.Process(&frames.mic[at], &frames.reference[at], nullptr, kCoreFrame);
  }
}

void SpeexEchoFrame(benchmark::State& state) {
  const CoreBenchFrames& frames = CoreFrames();
  // The filter length is in samples: 48 per ms times 260 ms is 12,480.
  SpeexEchoState* echo = speex_echo_state_init(kCoreFrame, 48 * 260);
  int rate = 48000;
  // Speex assumes 8 kHz until told otherwise.
  speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
  std::vector<int16_t> out(kCoreFrame);
  size_t frame = 0;
  for (auto _ : state) {
    const size_t at = (frame++ % kCoreFrames) * kCoreFrame;
    speex_echo_cancellation(echo, &frames.mic[at], &frames.reference[at], out.data());
    benchmark::DoNotOptimize(out.data());
  }
  speex_echo_state_destroy(echo);
}

}  // namespace

BENCHMARK(CoreFrame);
BENCHMARK(WebRtcFrame);
BENCHMARK(SpeexEchoFrame);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names must match the functions registered above. The checks for a time above 0 below skip
  // a line, and its division, where a result is lacking.
  const double ours = reporter.Ns("CoreFrame"), webrtc = reporter.Ns("WebRtcFrame"), speex = reporter.Ns("SpeexEchoFrame");
  if (ours > 0) std::printf("AudioCore_Mono: %.3f ms per 20 ms frame (target 1 ms)\n", ours / 1e6);
  // Above 1 ours is faster: 300 us against 150 us prints 2.00.
  if (ours > 0 && webrtc > 0)
    std::printf("ratio echo canceller frame against webrtc-audio-processing, two 10 ms frames (webrtc / ours): %.2f\n",
                webrtc / ours);
  if (ours > 0 && speex > 0)
    std::printf("ratio echo canceller frame against speex_echo_cancellation, 260 ms filter (speexdsp / ours): %.2f\n",
                speex / ours);
  benchmark::Shutdown();
  return 0;
}
