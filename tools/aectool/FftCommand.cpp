/*
 * Checks an FFT plan against a directly computed DFT. RunFft parses the length, builds the plan
 * and prints its stages, runs it once on pseudo-random input, then sums each output bin in double
 * precision and reports the largest deviation. The size of that error does not change the exit
 * status.
 */
#include "tools/aectool/FftCommand.h"

#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/FftPlan.h"

namespace aectool {
namespace {

// The reference DFT is N^2 operations: above this it takes minutes.
constexpr long kFftLargestLength = 16384;

// Takes the whole text as a decimal number, so "1024x" and an empty string fail. errno is cleared
// first because strtol sets it on overflow but does not reset it.
bool ParseLength(const char* text, int32_t* length) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 2 || value > kFftLargestLength) return false;
  *length = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int RunFft(int argc, char** argv) {
  int32_t n = 0;
  if (argc != 1 || !ParseLength(argv[0], &n)) {
    std::fprintf(stderr, "usage: aectool fft N (N from 2 to %ld)\n", kFftLargestLength);
    return 2;
  }
  FftPlanPtr plan(FftPlanCreate(n));
  if (!plan) {
    std::fprintf(stderr, "aectool: no plan for %d points\n", n);
    return 1;
  }
  std::printf("fft %d: stages", n);
  for (int s = 0; s < plan->StageCount; ++s)
    std::printf(" %d%s", plan->Radix[s], plan->Radix[s] > 8 ? " (generic)" : "");
  std::printf(", full twiddle table: %s\n", plan->FullTwiddles != nullptr ? "yes" : "no");

  // The fixed seed gives the same input on repeated runs, so errors can be compared.
  std::mt19937 random(1);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<FftComplex> in(n), out(n);
  for (FftComplex& c : in) c = {value(random), value(random)};
  if (!FftRun(plan.get(), in.data(), out.data())) {
    std::fprintf(stderr, "aectool: the %d-point run failed\n", n);
    return 1;
  }
  std::vector<std::complex<double>> turn(n);
  for (int32_t i = 0; i < n; ++i) turn[i] = std::polar(1.0, -2.0 * M_PI * i / n);
  double largest = 0, error = 0;
  for (int32_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    // Holds k * i modulo n. As k is below n, one subtraction is enough: n = 8 and k = 3 visit 0,
    // 3, 6, 1, 4, 7, 2, 5.
    int64_t index = 0;
    for (int32_t i = 0; i < n; ++i) {
      sum += std::complex<double>(in[i].re, in[i].im) * turn[index];
      index += k;
      if (index >= n) index -= n;
    }
    largest = std::max(largest, std::abs(sum));
    error = std::max(error, std::abs(sum - std::complex<double>(out[k].re, out[k].im)));
  }
  std::printf("largest error %.3g (%.3g of the largest output %.6g)\n", error, error / largest, largest);
  return 0;
}

}  // namespace aectool
