// The autocorrelation and linear prediction of the pitch analysis against direct sums and
// worked examples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/RnnLpc.h"

namespace {

// Checks the two steps behind the linear prediction: the autocorrelation of a signal, and the
// coefficients and remaining error that Levinson-Durbin draws from it. The autocorrelation fills
// lag + 1 values, and LpcFromAutocorr needs one value more than the coefficients asked for.
// Expected values come from small cases solved by hand or from a plain double-precision sum.
TEST(RnnLpc, LevinsonDurbinGivesTheWorkedExamples) {
  struct Case {
    std::vector<float> ac;
    std::vector<float> lpc;
    float error;
  };
  // In the first case the first coefficient is -0.5 / 1 and the error 1 * (1 - 0.25) = 0.75; the
  // second step finds 0.25 - 0.5 * 0.5 = 0 left to predict. Silence has ac[0] = 0, which must not
  // be divided by.
  const Case cases[] = {
      {{1.0f, 0.5f, 0.25f}, {-0.5f, 0.0f}, 0.75f},  // a first-order process
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f},     // silence
      {{2.0f, 0.0f, 0.0f}, {0.0f, 0.0f}, 2.0f},     // white
  };
  for (const Case& c : cases) {
    // Filled with 99 so that a coefficient left unwritten fails where 0 is expected.
    std::vector<float> lpc(c.lpc.size(), 99.0f);
    const float error = LpcFromAutocorr(lpc.data(), c.ac.data(), int(lpc.size()));
    for (size_t i = 0; i < lpc.size(); ++i) EXPECT_NEAR(lpc[i], c.lpc[i], 1e-6) << "ac[0] " << c.ac[0] << " i " << i;
    EXPECT_NEAR(error, c.error, 1e-6);
  }
}

TEST(RnnLpc, StopsOnceTheErrorIsThirtyDecibelsDown) {
  // A perfectly predictable sequence: the first step leaves no error, the rest stay 0.
  const float ac[] = {1.0f, -1.0f, 1.0f, -1.0f, 1.0f};
  float lpc[4];
  // The first coefficient is 1 / 1 = 1 and the error becomes 1 * (1 - 1) = 0; another step would
  // divide by that.
  LpcFromAutocorr(lpc, ac, 4);
  EXPECT_FLOAT_EQ(lpc[0], 1.0f);
  EXPECT_EQ(lpc[1], 0.0f);
  EXPECT_EQ(lpc[2], 0.0f);
  EXPECT_EQ(lpc[3], 0.0f);
}

TEST(RnnLpc, AutocorrelationMatchesTheDirectSumWithAndWithoutTaper) {
  const int n = 101, lag = 4, overlap = 10;
  std::vector<float> x(n), window(overlap), work(n);
  for (int i = 0; i < n; ++i) x[i] = float(std::sin(0.3 * i) * 1000.0 + (i % 7) * 13.0);
  for (int i = 0; i < overlap; ++i) window[i] = float(i + 1) / float(overlap + 1);
  for (int taper = 0; taper < 2; ++taper) {
    std::vector<double> w(x.begin(), x.end());
    if (taper)
      for (int i = 0; i < overlap; ++i) {
        // The taper is mirrored: with i = 0 both sample 0 and sample 100 are scaled by 1/11.
        w[i] *= window[i];
        w[n - 1 - i] *= window[i];
      }
    float ac[lag + 1];
    EXPECT_EQ(_celt_autocorr_rnn(x.data(), ac, window.data(), taper ? overlap : 0, lag, n, work.data()), 0);
    for (int k = 0; k <= lag; ++k) {
      double expected = 0;
      // Starts at k so that i - k never falls below 0; lag 4 sums 97 products.
      for (int i = k; i < n; ++i) expected += w[i] * w[i - k];
      EXPECT_NEAR(ac[k], expected, std::fabs(expected) * 1e-5) << "taper " << taper << " lag " << k;
    }
  }
}

TEST(RnnLpc, AllZeroInputGivesZeros) {
  const std::vector<float> x(64, 0.0f);
  float ac[5] = {7, 7, 7, 7, 7};
  // With an overlap of 0 there is no taper, and the window and work buffers may be null.
  _celt_autocorr_rnn(x.data(), ac, nullptr, 0, 4, 64, nullptr);
  float lpc[4] = {7, 7, 7, 7};
  LpcFromAutocorr(lpc, ac, 4);
  for (float v : ac) EXPECT_EQ(v, 0.0f);
  for (float v : lpc) EXPECT_EQ(v, 0.0f);
}

}  // namespace
