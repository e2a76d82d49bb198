// The echo-canceller wrapper per 20 ms frame (CAEC::Process with its far-end hand-over,
// delay line and delay tracking) beside webrtc-audio-processing 0.3 (echo canceller, noise
// suppression and gain control on two 10 ms frames) and speexdsp (echo canceller and
// preprocessor with its denoiser and gain control), on the same frames: a speech-like
// reference and its echo 40 ms later over faint noise, with a near-end stretch. Ends with
// ms per frame against the 2 ms target and the ratios, the other's time over ours.
#include <benchmark/benchmark.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "RecordingReporter.h"
#include "tests/aec_common/measure/EchoPeers.h"
#include "media_processor/algorithm/audio/aec/common/CAEC.h"

namespace {

constexpr int kCaecFrames = 250;  // five seconds, then again from the start

struct CaecBenchFrames {
  std::vector<int16_t> reference, mic;
  CaecBenchFrames() : reference(kCaecFrames * AEC_FRAME), mic(kCaecFrames * AEC_FRAME) {
    std::mt19937 random(3);
    std::normal_distribution<float> speech(0.0f, 3000.0f), noise(0.0f, 30.0f);
    for (size_t n = 0; n < reference.size(); ++n) reference[n] = (n / 4800) % 3 == 2 ? 0 : int16_t(speech(random));
    for (size_t n = 0; n < mic.size(); ++n) {
      const double nearEnd = n > mic.size() / 2 && n < 3 * mic.size() / 4 ? 4000.0 * std::sin(0.13 * double(n)) : 0.0;
      mic[n] = int16_t((n >= 1920 ? reference[n - 1920] / 3 : 0) + int(noise(random)) + int(nearEnd));
    }
  }
};

const CaecBenchFrames& CaecFrames() {
  static const CaecBenchFrames frames;
  return frames;
}

void CaecFrame(benchmark::State& state) {
  const CaecBenchFrames& frames = CaecFrames();
  auto aec = std::make_unique<CAEC>("/nonexistent/");  // no marker, no dumps
  std::vector<int16_t> mic(AEC_FRAME), out(AEC_FRAME), aux(AEC_FRAME);
  int32_t micLevel = 0, refLevel = 0;
  uint8_t flag = 0;
  size_t frame = 0;
  for (auto _ : state) {
    const size_t at = (frame++ % kCaecFrames) * AEC_FRAME;
    std::copy_n(&frames.mic[at], AEC_FRAME, mic.begin());
    aec->PutFarEnd(&frames.reference[at]);
    AECFrame f{};
    f.mic = mic.data();
    f.micBytes = AEC_FRAME_BYTES;
    f.clockRatio = 1.0f;
    f.out = out.data();
    f.aux = aux.data();
    f.micLevelOut = &micLevel;
    f.refLevelOut = &refLevel;
    f.flagOut = &flag;
    f.secondPath = 1;
    benchmark::DoNotOptimize(aec->Process(f));
    benchmark::DoNotOptimize(out.data());
  }
}

void WebRtcFullFrame(benchmark::State& state) {
  const auto& frames = CaecFrames();
  aecmeasure::WebRtcCanceller canceller(true);
  size_t frame = 0;
  for (auto _ : state) {
    const size_t at = (frame++ % kCaecFrames) * AEC_FRAME;
    canceller.Process(&frames.mic[at], &frames.reference[at], nullptr, AEC_FRAME);
  }
}

void SpeexFullFrame(benchmark::State& state) {
  const CaecBenchFrames& frames = CaecFrames();
  int rate = 48000;
  SpeexEchoState* echo = speex_echo_state_init(AEC_FRAME, 48 * 260);
  speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
  SpeexPreprocessState* pre = speex_preprocess_state_init(AEC_FRAME, rate);
  speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
  int on = 1;
  speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_AGC, &on);
  std::vector<int16_t> out(AEC_FRAME);
  size_t frame = 0;
  for (auto _ : state) {
    const size_t at = (frame++ % kCaecFrames) * AEC_FRAME;
    speex_echo_cancellation(echo, &frames.mic[at], &frames.reference[at], out.data());
    speex_preprocess_run(pre, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  speex_preprocess_state_destroy(pre);
  speex_echo_state_destroy(echo);
}

}  // namespace

BENCHMARK(CaecFrame);
BENCHMARK(WebRtcFullFrame);
BENCHMARK(SpeexFullFrame);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.Ns("CaecFrame"), webrtc = reporter.Ns("WebRtcFullFrame"),
               speex = reporter.Ns("SpeexFullFrame");
  if (ours > 0) std::printf("CAEC::Process: %.3f ms per 20 ms frame (target 2 ms)\n", ours / 1e6);
  if (webrtc > 0) std::printf("webrtc-audio-processing: %.3f ms per 20 ms frame\n", webrtc / 1e6);
  if (speex > 0) std::printf("speexdsp: %.3f ms per 20 ms frame\n", speex / 1e6);
  if (ours > 0 && webrtc > 0)
    std::printf("ratio wrapper frame against webrtc-audio-processing echo canceller, noise suppression and gain "
                "control, two 10 ms frames (webrtc / ours): %.2f\n",
                webrtc / ours);
  if (ours > 0 && speex > 0)
    std::printf("ratio wrapper frame against speexdsp echo canceller and preprocessor (speexdsp / ours): %.2f\n",
                speex / ours);
  benchmark::Shutdown();
  return 0;
}
