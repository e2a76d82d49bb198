// The audio SDK's transforms beside FFTW (single precision, measured plans) in the same
// run: FftRun at 960 points, as the noise suppressor runs it (out of place on a lent work
// buffer), against FFTW's complex 960-point plan; RealFFT256Fx_Forward against FFTW's
// 256-point real transform, which is given the same 32-bit samples converted to float.
// Ends with the ratios, FFTW's time over ours, and the suppressor's share of a frame.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "RecordingReporter.h"
#include "media_processor/algorithm/audio/aec/common/FftPlan.h"
#include "media_processor/algorithm/audio/aec/common/RealFFT256Fx.h"

namespace {

std::vector<float> KernelsRandomUnit(int count) {
  std::mt19937 random(1);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> v(count);
  for (float& x : v) x = value(random);
  return v;
}

std::vector<int32_t> KernelsRandomSamples() {
  std::mt19937 random(2);
  std::uniform_int_distribution<int32_t> value(-(1 << 30), 1 << 30);
  std::vector<int32_t> v(256);
  for (int32_t& x : v) x = value(random);
  return v;
}

void OurFft960(benchmark::State& state) {
  FftPlanPtr plan(FftPlanCreate(960));
  const std::vector<float> values = KernelsRandomUnit(2 * 960);
  std::vector<FftComplex> in(960), out(960), work(FftWorkLength(plan.get()));
  for (int i = 0; i < 960; ++i) in[i] = {values[2 * i], values[2 * i + 1]};
  for (auto _ : state) {
    FftRun(plan.get(), in.data(), out.data(), work.data(), int32_t(work.size()));
    benchmark::DoNotOptimize(out.data());
  }
}

void FftwFft960(benchmark::State& state) {
  fftwf_complex* in = fftwf_alloc_complex(960);
  fftwf_complex* out = fftwf_alloc_complex(960);
  fftwf_plan plan = fftwf_plan_dft_1d(960, in, out, FFTW_FORWARD, FFTW_MEASURE);
  const std::vector<float> values = KernelsRandomUnit(2 * 960);
  for (int i = 0; i < 960; ++i) in[i][0] = values[2 * i], in[i][1] = values[2 * i + 1];
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

void OurRealFft256Fx(benchmark::State& state) {
  const std::vector<int32_t> samples = KernelsRandomSamples();
  std::vector<int32_t> out(REAL_FFT256_SPECTRUM);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RealFFT256Fx_Forward(samples.data(), out.data()));
    benchmark::DoNotOptimize(out.data());
  }
}

void FftwReal256(benchmark::State& state) {
  float* in = fftwf_alloc_real(256);
  fftwf_complex* out = fftwf_alloc_complex(129);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(256, in, out, FFTW_MEASURE);
  const std::vector<int32_t> samples = KernelsRandomSamples();
  for (auto _ : state) {
    for (int n = 0; n < 256; ++n) in[n] = static_cast<float>(samples[n]);  // ours loads integers too
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

}  // namespace

BENCHMARK(OurFft960);
BENCHMARK(FftwFft960);
BENCHMARK(OurRealFft256Fx);
BENCHMARK(FftwReal256);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double fft = reporter.Ns("OurFft960"), fftw = reporter.Ns("FftwFft960");
  const double fx = reporter.Ns("OurRealFft256Fx"), real = reporter.Ns("FftwReal256");
  if (fft > 0 && fftw > 0) {
    std::printf("ratio FftRun 960 (fftw / ours): %.2f\n", fftw / fft);
    // The noise suppressor runs six of them per 20 ms frame.
    std::printf("six FftRun 960 per 20 ms frame: %.1f us, %.3f %% of the frame\n", 6 * fft / 1e3,
                100.0 * 6 * fft / 20e6);
  }
  if (fx > 0 && real > 0) std::printf("ratio RealFFT256Fx_Forward (fftw / ours): %.2f\n", real / fx);
  benchmark::Shutdown();
  return 0;
}
