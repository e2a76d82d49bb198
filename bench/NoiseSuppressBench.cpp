// The capture path's noise suppressor per 20 ms frame (RnnDenoiseFrame: two 480-sample
// calls of the recurrent-network suppressor) beside speexdsp's preprocessor (denoise on,
// 48 kHz, two 480-sample frames) and webrtc-audio-processing 0.3's noise suppression (two
// 10 ms frames), on the same file: five seconds of espeak-ng speech in sox pink noise at
// 10 dB SNR. Ends with ms per frame and the ratios, the other's time over ours.
#include <benchmark/benchmark.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "RecordingReporter.h"
#include "media_processor/algorithm/audio/aec/common/RnnDenoise.h"
#include "tests/support/AudioFixtures.h"
#include "webrtc/modules/audio_processing/include/audio_processing.h"

namespace {

// 20 ms of mono sound at 48 kHz; each suppressor below works through it as two halves of 480
// samples.
constexpr int kNsFrame = 960;
constexpr int kNsFrames = 250;  // five seconds, then again from the start

// The speech and noise files mixed; empty when espeak-ng or sox is missing.
std::vector<int16_t> MakeNsFrames() {
  const testsupport::Pcm speech = testsupport::FarEndSpeech(double(kNsFrames * kNsFrame) / 48000);
  testsupport::Pcm noise;
  // The checks run in order, so the noise is made only if the speech is long enough. The noise
  // must be at least as long as the speech; 5.5 seconds against the 5 asked for leaves a margin.
  if (speech.samples.size() < size_t(kNsFrames * kNsFrame) ||
      !testsupport::ReadWav(testsupport::SoxSynthWav("5.5 pinknoise", 48000, 1), &noise) ||
      noise.samples.size() < speech.samples.size())
    return {};
  // Levels in dBFS become linear amplitudes, hence the division by 20: -20 dBFS gives 0.1.
  const double speechRms = std::pow(10.0, testsupport::LevelDbfs(speech.samples) / 20);
  const double noiseRms = std::pow(10.0, testsupport::LevelDbfs(noise.samples) / 20);
  // Brings the noise to 10 dB below the speech. With speech at 0.1 and noise at 0.05 the scale is
  // 2 * 0.316 = 0.632, which puts the noise at 0.0316.
  const double scale = speechRms / noiseRms * std::pow(10.0, -10.0 / 20);
  std::vector<int16_t> x(size_t(kNsFrames * kNsFrame));
  // The sum can leave the 16-bit range, so it is clamped before the cast and loud peaks saturate
  // instead of wrapping.
  for (size_t n = 0; n < x.size(); ++n)
    x[n] = int16_t(std::clamp(std::lround(speech.samples[n] + scale * noise.samples[n]), -32768L, 32767L));
  return x;
}

// Built once, on the first call, and shared by all three benchmarks so that they get identical
// input. An empty result is kept too, so missing tools are not tried again.
const std::vector<int16_t>& NsFrames() {
  static const std::vector<int16_t> frames = MakeNsFrames();
  return frames;
}

// One suppressor state lives through all iterations, as it would in a running stream, and its
// creation and destruction stay outside the timed loop.
void RnnFrame(benchmark::State& state) {
  const std::vector<int16_t>& frames = NsFrames();
  if (frames.empty()) {
    state.SkipWithError("espeak-ng or sox is missing");
    return;
  }
  RnnDenoiseState* ns = RnnDenoise_Create();
  if (ns == nullptr) {
    state.SkipWithError("no suppressor");
    return;
  }
  std::vector<int16_t> out(kNsFrame);
  size_t frame = 0;
  for (auto _ : state) {
    // Start of the frame in samples: frame 249 starts at 239040 and ends exactly at 240000, and
    // frame 250 wraps to 0.
    const size_t at = (frame++ % kNsFrames) * kNsFrame;
    // The length passed is 1920, the size in bytes of 960 samples of 16 bits.
    RnnDenoiseFrame(ns, &frames[at], 2 * kNsFrame, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  RnnDenoise_Destroy(ns);
}

void SpeexFrame(benchmark::State& state) {
  const std::vector<int16_t>& frames = NsFrames();
  if (frames.empty()) {
    state.SkipWithError("espeak-ng or sox is missing");
    return;
  }
  // The frame size is fixed here at 480 samples, which is why each iteration needs two runs.
  SpeexPreprocessState* pre = speex_preprocess_state_init(kNsFrame / 2, 48000);
  int on = 1, off = 0;
  speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_DENOISE, &on);
  // Gain control and dereverberation are switched off so that the time is that of denoising.
  speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_AGC, &off);
  speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_DEREVERB, &off);
  std::vector<int16_t> buffer(kNsFrame);
  size_t frame = 0;
  for (auto _ : state) {
    const size_t at = (frame++ % kNsFrames) * kNsFrame;
    // speex_preprocess_run works in place, so it gets a copy; otherwise later passes and the other
    // benchmarks would read already denoised sound. The copy is part of the measured time.
    std::copy_n(&frames[at], kNsFrame, buffer.begin());
    speex_preprocess_run(pre, buffer.data());
    speex_preprocess_run(pre, buffer.data() + kNsFrame / 2);
    benchmark::DoNotOptimize(buffer.data());
  }
  speex_preprocess_state_destroy(pre);
}

void WebRtcNsFrame(benchmark::State& state) {
  constexpr int kRate = 48000, kHalf = 480;
  const std::vector<int16_t>& frames = NsFrames();
  if (frames.empty()) {
    state.SkipWithError("espeak-ng or sox is missing");
    return;
  }
  std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create());
  // Noise suppression is the one component enabled here, so the others add no processing of their
  // own.
  apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh);
  apm->noise_suppression()->Enable(true);
  std::vector<float> capture(kHalf), output(kHalf);
  const auto mono = webrtc::AudioProcessing::kMono;
  size_t frame = 0;
  for (auto _ : state) {
    const size_t at = (frame++ % kNsFrames) * kNsFrame;
    for (int half = 0; half < 2; ++half) {
      // This ProcessStream overload takes floats from -1 to 1, hence the division by 32768. The
      // second half starts at sample 480 of the frame, and the conversion is timed with the call.
      for (int n = 0; n < kHalf; ++n) capture[size_t(n)] = frames[at + size_t(half * kHalf + n)] / 32768.0f;
      const float* captureChannels[1] = {capture.data()};
      float* outputChannels[1] = {output.data()};
      apm->ProcessStream(captureChannels, kHalf, kRate, mono, kRate, mono, outputChannels);
      benchmark::DoNotOptimize(output.data());
    }
  }
}

}  // namespace

// The function names become the benchmark names that main looks up as strings, so renaming one
// means changing both places.
BENCHMARK(RnnFrame);
BENCHMARK(SpeexFrame);
BENCHMARK(WebRtcNsFrame);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Times are in nanoseconds, so dividing by 1e6 gives milliseconds. A line is printed only for
  // figures above zero, which also keeps zero out of the ratios' divisors.
  const double ours = reporter.Ns("RnnFrame"), speex = reporter.Ns("SpeexFrame"), webrtc = reporter.Ns("WebRtcNsFrame");
  if (ours > 0) std::printf("recurrent-network suppressor: %.3f ms per 20 ms frame\n", ours / 1e6);
  if (speex > 0) std::printf("speexdsp preprocessor: %.3f ms per frame\n", speex / 1e6);
  if (webrtc > 0) std::printf("webrtc-audio-processing noise suppression: %.3f ms per frame\n", webrtc / 1e6);
  // Above 1 means ours is faster: 0.30 ms against our 0.10 ms prints 3.00.
  if (ours > 0 && speex > 0)
    std::printf("ratio noise suppressor frame against speexdsp's preprocessor (speexdsp / ours): %.2f\n", speex / ours);
  if (ours > 0 && webrtc > 0)
    std::printf("ratio noise suppressor frame against webrtc-audio-processing's (webrtc / ours): %.2f\n",
                webrtc / ours);
  benchmark::Shutdown();
  return 0;
}
