// The echo canceller's spectral transforms beside FFTW's single-precision real transform
// of 1920 points (measured plan): RealFFT_1920 alone against one FFTW forward transform,
// and one frame of FilterBank_Analysis plus FilterBank_Synthesis against an FFTW forward
// and inverse pair. Ends with the ratios, FFTW's time over ours.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "RecordingReporter.h"
#include "media_processor/algorithm/audio/aec/common/FilterBank.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"

namespace {

// The seed is fixed, so each call returns the same values and both transforms work on identical
// data. The range is that of 16-bit samples.
std::vector<float> RandomFloats(int count) {
  std::mt19937 random(1);
  std::uniform_real_distribution<float> value(-32768.0f, 32767.0f);
  std::vector<float> v(count);
  for (float& x : v) x = value(random);
  return v;
}

void OurRealFft(benchmark::State& state) {
  const std::vector<float> frame = RandomFloats(1920);
  std::vector<float> scratch(1920), out(1920);
  for (auto _ : state) {
    scratch = frame;  // the transform uses its input as scratch
    RealFFT_1920(scratch.data(), out.data(), 1);
    benchmark::DoNotOptimize(out.data());
  }
}

void FftwRealFft(benchmark::State& state) {
  float* in = fftwf_alloc_real(1920);
  // A real transform of N points yields N / 2 + 1 complex bins, here 1920 / 2 + 1 = 961.
  fftwf_complex* out = fftwf_alloc_complex(961);
  // FFTW_MEASURE runs trial transforms that overwrite both arrays, so planning has to come before
  // the input is copied in. It also stays outside the timed loop.
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(1920, in, out, FFTW_MEASURE);
  const std::vector<float> frame = RandomFloats(1920);
  for (auto _ : state) {
    std::copy(frame.begin(), frame.end(), in);  // the same copy as ours pays
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

// Analysis and synthesis each keep a state of their own across iterations, so the loop behaves
// like a running stream of frames and set-up is not timed.
void OurBankFrame(benchmark::State& state) {
  auto analysis = std::make_unique<FilterBankState>();
  auto synthesis = std::make_unique<FilterBankState>();
  FilterBank_AnalysisInit(FilterBankWindowA, analysis.get());
  FilterBank_SynthesisInit(FilterBankWindowA, synthesis.get());
  std::vector<int16_t> in(FILTER_BANK_HOP), out(FILTER_BANK_HOP);
  // A repeatable test signal between -10000 and 10000: n = 0 gives -10000, n = 1 gives -2081 and n
  // = 2 gives 5838.
  for (int n = 0; n < FILTER_BANK_HOP; ++n) in[n] = int16_t((n * 7919) % 20001 - 10000);
  float spectrum[2 * NUMBER_OF_BANDS];
  for (auto _ : state) {
    FilterBank_Analysis(in.data(), spectrum, analysis.get());
    FilterBank_Synthesis(spectrum, out.data(), synthesis.get());
    benchmark::DoNotOptimize(out.data());
  }
}

void FftwTransformPair(benchmark::State& state) {
  float* real = fftwf_alloc_real(1920);
  fftwf_complex* bins = fftwf_alloc_complex(961);
  fftwf_plan forward = fftwf_plan_dft_r2c_1d(1920, real, bins, FFTW_MEASURE);
  fftwf_plan inverse = fftwf_plan_dft_c2r_1d(1920, bins, real, FFTW_MEASURE);
  const std::vector<float> frame = RandomFloats(1920);
  for (auto _ : state) {
    // The refill is needed for correct numbers as well as fairness: FFTW's inverse is not
    // normalised, so the pair leaves the samples 1920 times larger. Without it the floats would
    // overflow to infinity within about a dozen iterations.
    std::copy(frame.begin(), frame.end(), real);
    fftwf_execute(forward);
    fftwf_execute(inverse);
    benchmark::DoNotOptimize(real);
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(real);
  fftwf_free(bins);
}

}  // namespace

// The registered function names are the keys that main passes to reporter.Ns, so renaming one
// means changing the string there too.
BENCHMARK(OurRealFft);
BENCHMARK(FftwRealFft);
BENCHMARK(OurBankFrame);
BENCHMARK(FftwTransformPair);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double fft = reporter.Ns("OurRealFft"), fftw = reporter.Ns("FftwRealFft");
  const double bank = reporter.Ns("OurBankFrame"), pair = reporter.Ns("FftwTransformPair");
  // A ratio is printed only when both of its times are positive, which also rules out dividing by
  // zero. With 3000 ns for FFTW and 2000 ns for ours it prints 1.50; above 1 means ours is faster.
  if (fft > 0 && fftw > 0) std::printf("ratio RealFFT_1920 (fftw / ours): %.2f\n", fftw / fft);
  if (bank > 0 && pair > 0)
    std::printf("ratio analysis + synthesis frame against an fftw forward + inverse pair (fftw / ours): %.2f\n",
                pair / bank);
  benchmark::Shutdown();
  return 0;
}
