// The linear echo path per 20 ms frame (microphone and delayed-reference analyses, delay
// estimator, drift search, both filter passes, synthesis) beside speexdsp's
// speex_echo_cancellation on the same frames with a 260 ms filter; and the same path with
// the residual-echo stage after it beside speexdsp's canceller followed by its
// preprocessor's residual-echo suppression. Ends with the ratios, speexdsp's time over
// ours.
#include <benchmark/benchmark.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <cstdio>
#include <random>
#include <vector>

#include "RecordingReporter.h"
#include "tools/aectool/LinearStage.h"

namespace {

constexpr int kFrame = 960;
constexpr int kFrames = 250;  // five seconds, then again from the start

// A noise reference and its echo 40 ms later at a third of its level, over faint noise.
struct EchoFrames {
  std::vector<int16_t> reference, mic;
  EchoFrames() : reference(kFrames * kFrame), mic(kFrames * kFrame) {
    std::mt19937 random(3);
    std::normal_distribution<float> speech(0.0f, 3000.0f), noise(0.0f, 30.0f);
    for (auto& s : reference) s = int16_t(speech(random));
    for (size_t n = 0; n < mic.size(); ++n)
      mic[n] = int16_t((n >= 1920 ? reference[n - 1920] / 3 : 0) + int(noise(random)));
  }
};

const EchoFrames& Frames() {
  static const EchoFrames frames;
  return frames;
}

void LinearStageFrame(benchmark::State& state) {
  const EchoFrames& frames = Frames();
  aectool::LinearStage stage;
  std::vector<int16_t> out(kFrame);
  size_t frame = 0;
  for (auto _ : state) {
    const size_t at = (frame++ % kFrames) * kFrame;
    stage.Process(&frames.mic[at], &frames.reference[at], out.data());
    benchmark::DoNotOptimize(out.data());
  }
}

void LinearSuppressFrame(benchmark::State& state) {
  const EchoFrames& frames = Frames();
  aectool::LinearStage stage;
  stage.EnableSuppression();
  std::vector<int16_t> out(kFrame);
  size_t frame = 0;
  for (auto _ : state) {
    const size_t at = (frame++ % kFrames) * kFrame;
    stage.Process(&frames.mic[at], &frames.reference[at], out.data());
    benchmark::DoNotOptimize(out.data());
  }
}

void SpeexSuppressFrame(benchmark::State& state) {
  const EchoFrames& frames = Frames();
  SpeexEchoState* echo = speex_echo_state_init(kFrame, 48 * 260);
  int rate = 48000;
  speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
  SpeexPreprocessState* preprocess = speex_preprocess_state_init(kFrame, rate);
  speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
  std::vector<int16_t> out(kFrame);
  size_t frame = 0;
  for (auto _ : state) {
    const size_t at = (frame++ % kFrames) * kFrame;
    speex_echo_cancellation(echo, &frames.mic[at], &frames.reference[at], out.data());
    speex_preprocess_run(preprocess, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  speex_preprocess_state_destroy(preprocess);
  speex_echo_state_destroy(echo);
}

void SpeexFrame(benchmark::State& state) {
  const EchoFrames& frames = Frames();
  SpeexEchoState* echo = speex_echo_state_init(kFrame, 48 * 260);
  int rate = 48000;
  speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
  std::vector<int16_t> out(kFrame);
  size_t frame = 0;
  for (auto _ : state) {
    const size_t at = (frame++ % kFrames) * kFrame;
    speex_echo_cancellation(echo, &frames.mic[at], &frames.reference[at], out.data());
    benchmark::DoNotOptimize(out.data());
  }
  speex_echo_state_destroy(echo);
}

}  // namespace

BENCHMARK(LinearStageFrame);
BENCHMARK(SpeexFrame);
BENCHMARK(LinearSuppressFrame);
BENCHMARK(SpeexSuppressFrame);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.Ns("LinearStageFrame"), speex = reporter.Ns("SpeexFrame");
  if (ours > 0 && speex > 0)
    std::printf("ratio linear echo path frame against speex_echo_cancellation, 260 ms filter (speexdsp / ours): %.2f\n",
                speex / ours);
  const double suppress = reporter.Ns("LinearSuppressFrame"), speexSuppress = reporter.Ns("SpeexSuppressFrame");
  if (suppress > 0 && speexSuppress > 0)
    std::printf("ratio echo path with residual-echo suppression against speex_echo_cancellation + "
                "speex_preprocess_run (speexdsp / ours): %.2f\n",
                speexSuppress / suppress);
  benchmark::Shutdown();
  return 0;
}
