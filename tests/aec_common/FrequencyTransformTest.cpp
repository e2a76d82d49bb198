// The spectral transforms against a double-precision DFT and against FFTW's real
// transform, and their inverses.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"
#include "tests/aec_common/TransformReference.h"

namespace {

using transformtest::RandomFrame;
using transformtest::ReferenceSpectrum;
using transformtest::Spectrum;

// Checks each transform through its packing and scale as well as its values. The 1920-point real
// transform goes through Ours, which unpacks interleaved floats into 960 complex bins.
// FftwSpectrum brings FFTW's 961 bins into that same layout: everything doubled, with the real
// last bin stored as the imaginary part of bin 0. RelativeError then compares the two. The
// 960-point complex and 128-point real transforms are compared with sums written out in the tests,
// since their scales differ.
Spectrum FftwSpectrum(const std::vector<float>& x) {
  std::vector<float> in(x);
  fftwf_complex* out = fftwf_alloc_complex(961);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(1920, in.data(), out, FFTW_ESTIMATE);
  fftwf_execute(plan);
  Spectrum s(960);
  for (int k = 1; k < 960; ++k) s[k] = {2.0 * out[k][0], 2.0 * out[k][1]};
  s[0] = {2.0 * out[0][0], 2.0 * out[960][0]};
  fftwf_destroy_plan(plan);
  fftwf_free(out);
  return s;
}

Spectrum Ours(const std::vector<float>& x) {
  // The transform takes a mutable input pointer, so it works on a copy and the caller's frame
  // stays usable for the reference spectra.
  std::vector<float> scratch(x), out(1920);
  RealFFT_1920(scratch.data(), out.data(), 1);
  Spectrum s(960);
  for (int k = 0; k < 960; ++k) s[k] = {out[2 * k], out[2 * k + 1]};
  return s;
}

// Largest bin error relative to the spectrum's largest magnitude.
double RelativeError(const Spectrum& a, const Spectrum& b) {
  // The scale comes from b alone, so the reference spectrum has to be the second argument.
  // Dividing by the overall peak rather than bin by bin keeps near-empty bins from dominating the
  // result.
  double worst = 0, scale = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    worst = std::max(worst, std::abs(a[k] - b[k]));
    scale = std::max(scale, std::abs(b[k]));
  }
  return worst / scale;
}

TEST(RealFFT1920, MatchesADoubleDftAndFftwOnRandomFrames) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const std::vector<float> x = RandomFrame(1920, seed);
    const Spectrum ours = Ours(x);
    EXPECT_LT(RelativeError(ours, ReferenceSpectrum(x)), 2e-6) << seed;
    EXPECT_LT(RelativeError(ours, FftwSpectrum(x)), 2e-6) << seed;
  }
}

TEST(RealFFT1920, BinZeroPacksTwiceTheDcAndTwiceThe24kHzValue) {
  const struct {
    float dc, nyquist;
  } cases[] = {{1000.0f, 0.0f}, {0.0f, 250.0f}, {-30.0f, 70.0f}};
  for (const auto& c : cases) {
    std::vector<float> x(1920);
    // An alternating sign is the highest frequency the frame can hold, so it lands in the packed
    // half of bin 0. For dc -30 and nyquist 70 the samples alternate 40, -100, and bin 0 must read
    // (-115200, 268800).
    for (int n = 0; n < 1920; ++n) x[n] = c.dc + (n % 2 ? -c.nyquist : c.nyquist);
    const Spectrum s = Ours(x);
    EXPECT_NEAR(s[0].real(), 2.0 * 1920 * c.dc, 0.05) << c.dc << " " << c.nyquist;
    EXPECT_NEAR(s[0].imag(), 2.0 * 1920 * c.nyquist, 0.05) << c.dc << " " << c.nyquist;
    for (int k = 1; k < 960; ++k) ASSERT_LT(std::abs(s[k]), 0.05) << k;
  }
}

TEST(RealFFT1920, InverseReturnsTheInput) {
  const std::vector<float> x = RandomFrame(1920, 7);
  std::vector<float> scratch(x), spectrum(1920), back(1920);
  RealFFT_1920(scratch.data(), spectrum.data(), 1);
  RealFFT_1920(spectrum.data(), back.data(), -1);
  // No rescaling here: the inverse has to undo both the doubling and the frame length itself. The
  // tolerance is about 0.066 on samples of 16-bit size.
  for (int n = 0; n < 1920; ++n) ASSERT_NEAR(back[n], x[n], 32768 * 2e-6) << n;
}

// The inverse complex transform carries the real transform's scale of 1/3840.
TEST(ComplexFFT960, MatchesTheDefinitionAndScalesItsInverseBy1Over3840) {
  const std::vector<float> x = RandomFrame(1920, 11);
  std::vector<float> in(x), out(1920);
  ComplexFFT_960(in.data(), out.data(), 1);
  double worst = 0, scale = 0;
  for (int k = 0; k < 960; ++k) {
    std::complex<double> sum = 0;
    for (int n = 0; n < 960; ++n) sum += std::complex<double>(x[2 * n], x[2 * n + 1]) * std::polar(1.0, -2 * M_PI * double(n) * k / 960);
    worst = std::max(worst, std::abs(sum - std::complex<double>(out[2 * k], out[2 * k + 1])));
    scale = std::max(scale, std::abs(sum));
  }
  EXPECT_LT(worst / scale, 2e-6);
  std::vector<float> back(1920);
  ComplexFFT_960(out.data(), back.data(), -1);
  // Forward and inverse together multiply by 960 / 3840, a quarter, so the result is multiplied by
  // 4 before it is compared.
  for (int n = 0; n < 1920; ++n) ASSERT_NEAR(back[n] * 3840.0f / 960.0f, x[n], 32768 * 2e-6) << n;
}

TEST(RealFFT128, UnitImpulseGivesOneSixtyFourthInEveryRealPart) {
  float data[128] = {1.0f};
  RealFFT_128(data, 1);
  EXPECT_FLOAT_EQ(data[0], 1.0f / 64);
  // Slot 1 holds the real part of bin 64, not the imaginary part of bin 0, which is why both
  // leading slots expect 1/64.
  EXPECT_FLOAT_EQ(data[1], 1.0f / 64);
  for (int k = 1; k < 64; ++k) {
    EXPECT_NEAR(data[2 * k], 1.0f / 64, 1e-7) << k;
    EXPECT_NEAR(data[2 * k + 1], 0.0f, 1e-7) << k;
  }
}

TEST(RealFFT128, MatchesTheScaledDftAndInvertsExactly) {
  const std::vector<float> x = RandomFrame(128, 5);
  std::vector<float> data(x);
  RealFFT_128(data.data(), 1);
  for (int k = 0; k <= 64; ++k) {
    std::complex<double> sum = 0;
    for (int n = 0; n < 128; ++n) sum += double(x[n]) * std::polar(1.0, -2 * M_PI * double(n) * k / 128);
    // The forward transform carries a scale of 2/128, the same 1/64 the impulse shows.
    sum /= 64.0;
    if (k == 0) EXPECT_NEAR(data[0], sum.real(), 0.01);
    else if (k == 64) EXPECT_NEAR(data[1], sum.real(), 0.01);
    else {
      EXPECT_NEAR(data[2 * k], sum.real(), 0.01) << k;
      EXPECT_NEAR(data[2 * k + 1], sum.imag(), 0.01) << k;
    }
  }
  // The inverse runs in place on the packed spectrum and must give the samples back without any
  // further factor.
  RealFFT_128(data.data(), -1);
  for (int n = 0; n < 128; ++n) ASSERT_NEAR(data[n], x[n], 0.05) << n;
}

}  // namespace
