/*
 * Supplies the two steps of linear prediction: _celt_autocorr_rnn measures the lags of a block,
 * and LpcFromAutocorr solves them for filter coefficients. The caller may condition the lags
 * between the two calls.
 */
#include "media_processor/algorithm/audio/aec/common/RnnLpc.h"

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/algorithm/audio/aec/common/RnnPitch.h"

int _celt_autocorr_rnn(const float* x, float* ac, const float* window, int overlap, int lag, int n, float* work) {
  AEC_ASSERT(x != NULL && ac != NULL && lag >= 0 && lag < n);
  const float* xx = x;
  if (overlap > 0) {
    AEC_ASSERT(window != NULL && work != NULL && overlap <= n);
    for (int i = 0; i < n; ++i) work[i] = x[i];
    for (int i = 0; i < overlap; ++i) {
      work[i] = x[i] * window[i];
      work[n - i - 1] = x[n - i - 1] * window[i];
    }
    xx = work;
  }
  // The fast pass sums fastN products for every lag, the most that stays inside x at the largest
  // lag; the loop below adds the rest. With n = 8 and lag = 2, lag 1 gets six products there and
  // x[7] * x[6] here.
  const int fastN = n - lag;
  pitch_xcorr_rnn(xx, xx, ac, fastN, lag + 1);
  for (int k = 0; k <= lag; ++k) {
    float d = 0;
    for (int i = k + fastN; i < n; ++i) d += xx[i] * xx[i - k];
    ac[k] += d;
  }
  return 0;
}

float LpcFromAutocorr(float* lpc, const float* ac, int p) {
  AEC_ASSERT(lpc != NULL && ac != NULL && p >= 0);
  float error = ac[0];
  for (int i = 0; i < p; ++i) lpc[i] = 0;
  // Silence leaves all coefficients zero and avoids dividing by a zero error.
  if (ac[0] == 0) return error;
  for (int i = 0; i < p; ++i) {
    float rr = 0;
    for (int j = 0; j < i; ++j) rr += lpc[j] * ac[i - j];
    rr += ac[i + 1];
    const float r = -rr / error;
    lpc[i] = r;
    // Updates mirrored pairs in place, so both old values are taken first. For odd i the middle
    // element pairs with itself and is written twice with the same value.
    for (int j = 0; j < (i + 1) >> 1; ++j) {
      const float t1 = lpc[j];
      const float t2 = lpc[i - 1 - j];
      lpc[j] = t1 + r * t2;
      lpc[i - 1 - j] = t2 + r * t1;
    }
    error = error - r * r * error;
    // Enough once the error is 30 dB below the signal.
    if (error < 0.001f * ac[0]) break;
  }
  return error;
}
