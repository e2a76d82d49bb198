// The fixed-point 256-point real transforms against a double-precision DFT computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/RealFFT256Fx.h"
#include "tests/support/AllocationCounter.h"

namespace {

using Fx256Bins = std::vector<std::complex<double>>;

// Fx256Bins 0..128 of sum x[n] e^(+j2pi kn/256), the forward transform's kernel.
Fx256Bins Fx256ReferenceDft(const std::vector<int32_t>& x) {
  Fx256Bins bins(129);
  for (int k = 0; k <= 128; ++k) {
    std::complex<double> sum = 0;
    for (int n = 0; n < 256; ++n) sum += double(x[n]) * std::polar(1.0, 2.0 * M_PI * k * n / 256);
    bins[k] = sum;
  }
  return bins;
}

// Fx256Bins 0..128 read from the packed layout, times 2^e.
Fx256Bins Fx256Unpack(const std::vector<int32_t>& out, int e) {
  const double scale = std::ldexp(1.0, e);
  Fx256Bins bins(129);
  bins[0] = scale * out[0];
  bins[128] = scale * out[1];
  for (int k = 1; k < 128; ++k) bins[k] = scale * std::complex<double>(out[2 * k], out[2 * k + 1]);
  return bins;
}

std::vector<int32_t> Fx256RandomSignal(int64_t peak, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> value(-peak, peak);
  std::vector<int32_t> x(256);
  for (int32_t& v : x) v = static_cast<int32_t>(std::clamp<int64_t>(value(random), INT32_MIN, INT32_MAX));
  x[seed % 256] = static_cast<int32_t>(std::min<int64_t>(peak, INT32_MAX));  // the peak is reached
  return x;
}

double Fx256Largest(const Fx256Bins& bins) {
  double largest = 0;
  for (const auto& b : bins) largest = std::max(largest, std::abs(b));
  return largest;
}

TEST(RealFFT256Fx, ForwardMatchesTheDftOver256AtEveryPeak) {
  for (const int bits : {8, 16, 24, 30, 31}) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      const std::vector<int32_t> x = Fx256RandomSignal((int64_t{1} << bits) - (bits == 31), seed);
      std::vector<int32_t> out(REAL_FFT256_SPECTRUM, 12345);
      const int e = RealFFT256Fx_Forward(x.data(), out.data());
      Fx256Bins reference = Fx256ReferenceDft(x);
      for (auto& b : reference) b /= 256.0;
      const Fx256Bins bins = Fx256Unpack(out, e);
      const double tolerance = 1e-4 * Fx256Largest(reference);
      for (int k = 0; k <= 128; ++k)
        ASSERT_LE(std::abs(bins[k] - reference[k]), tolerance) << "2^" << bits << " seed " << seed << " bin " << k;
      // Bin 64 sits in its natural slot; the Nyquist bin is also a pair at the end.
      EXPECT_EQ(out[256], out[1]);
      EXPECT_EQ(out[257], 0);
    }
  }
}

TEST(RealFFT256Fx, UnitImpulseGivesAFlatSpectrum) {
  std::vector<int32_t> x(256, 0), out(REAL_FFT256_SPECTRUM);
  x[0] = 1;
  const int e = RealFFT256Fx_Forward(x.data(), out.data());
  EXPECT_EQ(e, 2 - 30);
  const Fx256Bins bins = Fx256Unpack(out, e + 8);  // the DFT itself: every bin 1
  for (int k = 0; k <= 128; ++k) EXPECT_EQ(bins[k], std::complex<double>(1.0, 0.0)) << k;
}

TEST(RealFFT256Fx, SineAtBinEightGivesOneBinAndTheExponentFollowsTheScale) {
  std::vector<int32_t> full(256), half(256);
  for (int n = 0; n < 256; ++n) {
    full[n] = static_cast<int32_t>(std::lround(2147483647.0 * std::sin(2.0 * M_PI * 8 * n / 256)));
    half[n] = full[n] / 2;
  }
  std::vector<int32_t> outFull(REAL_FFT256_SPECTRUM), outHalf(REAL_FFT256_SPECTRUM);
  const int eFull = RealFFT256Fx_Forward(full.data(), outFull.data());
  const int eHalf = RealFFT256Fx_Forward(half.data(), outHalf.data());
  EXPECT_EQ(eHalf, eFull - 1);
  const Fx256Bins bins = Fx256Unpack(outFull, eFull);
  const double peak = std::abs(bins[8]);
  EXPECT_NEAR(peak, 2147483647.0 / 2, 1e-4 * peak);  // 128 x amplitude, over 256
  for (int k = 0; k <= 128; ++k)
    if (k != 8) {
      EXPECT_LT(std::abs(bins[k]), 1e-4 * peak) << k;
    }
  // The halved input's mantissas are the same, one exponent step up.
  const double largestOut = std::ldexp(peak, -eFull);
  for (int i = 0; i < REAL_FFT256_SPECTRUM; ++i) EXPECT_NEAR(outHalf[i], outFull[i], 1e-6 * largestOut) << i;
}

TEST(RealFFT256Fx, ZeroInputGivesShiftZeroAndAZeroSpectrum) {
  std::vector<int32_t> x(256, 0), out(REAL_FFT256_SPECTRUM, 7);
  EXPECT_EQ(RealFFT256Fx_Forward(x.data(), out.data()), 2);
  for (int32_t v : out) EXPECT_EQ(v, 0);
  std::vector<int32_t> back(256, 7);
  EXPECT_EQ(RealFFT256Fx_Inverse(out.data(), back.data()), 10);
  for (int32_t v : back) EXPECT_EQ(v, 0);
}

TEST(RealFFT256Fx, InverseMatchesTheConjugateKernelSum) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int32_t> value(-(1 << 20), 1 << 20);
  std::vector<int32_t> packed(REAL_FFT256_SPECTRUM, 0);
  for (int i = 0; i < 256; ++i) packed[i] = value(random);
  std::vector<int32_t> out(256);
  const int e = RealFFT256Fx_Inverse(packed.data(), out.data());
  // sum over the 256 bins (k and 256 - k conjugate) of X[k] e^(-j2pi kn/256).
  std::vector<std::complex<double>> X(256);
  X[0] = packed[0];
  X[128] = packed[1];
  for (int k = 1; k < 128; ++k) {
    X[k] = {double(packed[2 * k]), double(packed[2 * k + 1])};
    X[256 - k] = std::conj(X[k]);
  }
  double largest = 0;
  std::vector<double> expected(256);
  for (int n = 0; n < 256; ++n) {
    std::complex<double> sum = 0;
    for (int k = 0; k < 256; ++k) sum += X[k] * std::polar(1.0, -2.0 * M_PI * k * n / 256);
    expected[n] = sum.real();
    largest = std::max(largest, std::abs(sum.real()));
  }
  for (int n = 0; n < 256; ++n) EXPECT_NEAR(std::ldexp(double(out[n]), e), expected[n], 1e-4 * largest) << n;
}

// Within 2 units up to peaks of 2^13; above, the Q15 twiddles (1.0 held as 32767/32768)
// bound the error to about 2e-4 of the peak.
TEST(RealFFT256Fx, ForwardThenInverseGivesTheInputBack) {
  const struct {
    int bits;
    double tolerance;
  } cases[] = {{8, 2.0},  {12, 2.0}, {13, 2.0}, {16, 2.5e-4 * 65536},
               {24, 2.5e-4 * (1 << 24)}, {30, 2.5e-4 * (1 << 30)}};
  for (const auto& c : cases) {
    for (unsigned seed = 0; seed < 8; ++seed) {
      for (const bool inPlace : {false, true}) {
        const std::vector<int32_t> x = Fx256RandomSignal(int64_t{1} << c.bits, 11 + c.bits + seed);
        std::vector<int32_t> spectrum(REAL_FFT256_SPECTRUM), back(REAL_FFT256_SPECTRUM);
        int e1, e2;
        if (inPlace) {
          std::copy(x.begin(), x.end(), back.begin());
          e1 = RealFFT256Fx_Forward(back.data(), back.data());
          e2 = RealFFT256Fx_Inverse(back.data(), back.data());
        } else {
          e1 = RealFFT256Fx_Forward(x.data(), spectrum.data());
          e2 = RealFFT256Fx_Inverse(spectrum.data(), back.data());
        }
        for (int n = 0; n < 256; ++n)
          ASSERT_NEAR(std::ldexp(double(back[n]), e1 + e2), x[n], c.tolerance)
              << "2^" << c.bits << " seed " << seed << " in place " << inPlace << " sample " << n;
      }
    }
  }
}

// Full-scale 32-bit inputs, -2^31 included, where every bin or one bin takes all the
// energy: the float stages stay inside int32 (the sanitizer stage checks each
// conversion) and the round trip holds. The detector runs them on the audio thread, so
// neither transform allocates.
TEST(RealFFT256Fx, FullScaleExtremesRoundTripWithoutAllocating) {
  std::vector<std::vector<int32_t>> inputs(5, std::vector<int32_t>(256, 0));
  for (int n = 0; n < 256; ++n) {
    inputs[0][n] = INT32_MIN;                            // DC only
    inputs[1][n] = n % 2 ? INT32_MIN : INT32_MAX;        // Nyquist only
    inputs[2][n] = (n / 2) % 2 ? INT32_MIN : INT32_MAX;  // bin 64 and its odd harmonics
    inputs[3][n] = (n / 64) % 2 ? INT32_MAX : INT32_MIN;
  }
  inputs[4][0] = INT32_MIN;  // an impulse: every bin
  for (const std::vector<int32_t>& x : inputs) {
    std::vector<int32_t> data(REAL_FFT256_SPECTRUM);
    std::copy(x.begin(), x.end(), data.begin());
    const testsupport::AllocationCount count;
    const int e1 = RealFFT256Fx_Forward(data.data(), data.data());
    const int e2 = RealFFT256Fx_Inverse(data.data(), data.data());
    EXPECT_EQ(count.Made(), 0u);
    for (int n = 0; n < 256; ++n)
      ASSERT_NEAR(std::ldexp(double(data[n]), e1 + e2), x[n], 2.5e-4 * 2147483648.0) << n;
  }
}

// The fixed-point speech detector turns its band powers into levels with
// sqrt(sum (re^2 + im^2) >> 29) << (e + 9), on input samples << 15, and compares them with
// the thresholds of the floating-point detector, whose level is 361.24 sqrt(sum |X/128|^2).
// Both must land on one scale, which holds for out x 2^e = DFT / 256.
TEST(RealFFT256Fx, FixedDetectorLevelsLandOnTheFloatDetectorsScale) {
  for (const double amplitude : {300.0, 3000.0, 30000.0}) {
    std::vector<double> samples(256);
    std::vector<int32_t> x(256);
    for (int n = 0; n < 256; ++n) {
      samples[n] = amplitude * (0.7 * std::sin(2.0 * M_PI * 15.3 * n / 256) +
                                0.3 * std::sin(2.0 * M_PI * 17.9 * n / 256));
      x[n] = static_cast<int32_t>(std::lround(samples[n] * 32768.0));
    }
    std::vector<int32_t> out(REAL_FFT256_SPECTRUM);
    const int e = RealFFT256Fx_Forward(x.data(), out.data());
    int64_t low = 0;
    double floatLow = 0;
    for (int k = 12; k <= 21; ++k) {
      low += (int64_t{out[2 * k]} * out[2 * k] + int64_t{out[2 * k + 1]} * out[2 * k + 1]) >> 29;
      std::complex<double> bin = 0;
      for (int n = 0; n < 256; ++n) bin += samples[n] * std::polar(1.0, -2.0 * M_PI * k * n / 256);
      floatLow += std::norm(bin / 128.0);
    }
    const int shift = e + 9;
    const int64_t root = static_cast<int64_t>(std::sqrt(double(low)));
    const double fixedLevel = shift >= 1 ? double(root << shift) : double(root >> -shift);
    const double floatLevel = 361.24 * std::sqrt(floatLow);
    EXPECT_NEAR(fixedLevel / floatLevel, 1.0, 0.02) << amplitude;
  }
}

}  // namespace
