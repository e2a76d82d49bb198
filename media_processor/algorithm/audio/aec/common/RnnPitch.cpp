/*
 * Estimates the pitch period of a signal and how strongly it repeats. pitch_downsample_rnn halves
 * the rate and flattens the spectrum, pitch_search_rnn finds the best matching offset coarsely and
 * then finely, and remove_doubling_rnn tests whether a fraction of a candidate period fits nearly
 * as well. The last two take lengths and periods in full-rate samples but index half-rate signals,
 * hence the halving inside. Both overwrite the caller's scratch.
 */
#include "media_processor/algorithm/audio/aec/common/RnnPitch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/algorithm/audio/aec/common/RnnLpc.h"

namespace {

// The neighbours a, b, c of a correlation peak: +1 or -1 when the peak lies nearer the
// right or left neighbour, else 0.
int PitchPeakOffset(float a, float b, float c) {
  // Example: neighbours 0 and 8 around a peak of 10 give 8 > 7, so +1; equal neighbours below the
  // peak give 0.
  if ((c - a) > 0.7f * (b - a)) return 1;
  if ((a - c) > 0.7f * (b - c)) return -1;
  return 0;
}

}  // namespace

void fir5_rnn(const float* x, const float* num, float* y, int N, float* mem) {
  float mem0 = mem[0], mem1 = mem[1], mem2 = mem[2], mem3 = mem[3], mem4 = mem[4];
  for (int i = 0; i < N; ++i) {
    // The input is saved before y[i] is written, so x and y may be the same array. mem carries the
    // last five inputs, letting a signal be filtered in pieces.
    const float in = x[i];
    y[i] = in + num[0] * mem0 + num[1] * mem1 + num[2] * mem2 + num[3] * mem3 + num[4] * mem4;
    mem4 = mem3;
    mem3 = mem2;
    mem2 = mem1;
    mem1 = mem0;
    mem0 = in;
  }
  mem[0] = mem0;
  mem[1] = mem1;
  mem[2] = mem2;
  mem[3] = mem3;
  mem[4] = mem4;
}

float inner_prod_rnn(const float* x, const float* y, int N) {
  float xy = 0;
  for (int i = 0; i < N; ++i) xy += x[i] * y[i];
  return xy;
}

void dual_inner_prod_rnn(const float* x, const float* y1, const float* y2, int N, float* xy1, float* xy2) {
  float a = 0, b = 0;
  for (int i = 0; i < N; ++i) {
    a += x[i] * y1[i];
    b += x[i] * y2[i];
  }
  *xy1 = a;
  *xy2 = b;
}

void xcorr_kernel_rnn(const float* x, const float* y, float sum[4], int len) {
  // Adds to what sum already holds, so callers clear it first. y must be readable for len + 3
  // values.
  float s0 = sum[0], s1 = sum[1], s2 = sum[2], s3 = sum[3];
  for (int j = 0; j < len; ++j) {
    const float v = x[j];
    s0 += v * y[j];
    s1 += v * y[j + 1];
    s2 += v * y[j + 2];
    s3 += v * y[j + 3];
  }
  sum[0] = s0;
  sum[1] = s1;
  sum[2] = s2;
  sum[3] = s3;
}

void pitch_xcorr_rnn(const float* x, const float* y, float* xcorr, int len, int max_pitch) {
  int i = 0;
  // Four lags at a time read y up to y[i + 3 + len - 1], which the caller provides for
  // every lag below max_pitch.
  for (; i + 3 < max_pitch; i += 4) {
    float sum[4] = {0, 0, 0, 0};
    xcorr_kernel_rnn(x, y + i, sum, len);
    xcorr[i] = sum[0];
    xcorr[i + 1] = sum[1];
    xcorr[i + 2] = sum[2];
    xcorr[i + 3] = sum[3];
  }
  // The up to three lags left over: with max_pitch = 5, lag 4 is done here.
  for (; i < max_pitch; ++i) xcorr[i] = inner_prod_rnn(x, y + i, len);
}

void find_best_pitch_rnn(const float* xcorr, const float* y, int len, int max_pitch, int* best_pitch) {
  // Starting the energy at 1 keeps it positive for silent input.
  float Syy = 1;
  float best_num[2] = {-1, -1};
  float best_den[2] = {0, 0};
  // These defaults stand when no correlation is positive.
  best_pitch[0] = 0;
  best_pitch[1] = 1;
  for (int j = 0; j < len; ++j) Syy += y[j] * y[j];
  for (int i = 0; i < max_pitch; ++i) {
    if (xcorr[i] > 0) {
      // Scaled down so that the square stays within float range.
      const float xcorr16 = xcorr[i] * 1e-12f;
      const float num = xcorr16 * xcorr16;
      // Compares xcorr^2 / energy by cross-multiplication, without dividing. The runner-up is
      // tested first, since a lag that cannot beat it cannot be the best. The initial -1 over 0
      // loses to any positive correlation.
      if (num * best_den[1] > best_num[1] * Syy) {
        if (num * best_den[0] > best_num[0] * Syy) {
          best_num[1] = best_num[0];
          best_den[1] = best_den[0];
          best_pitch[1] = best_pitch[0];
          best_num[0] = num;
          best_den[0] = Syy;
          best_pitch[0] = i;
        } else {
          best_num[1] = num;
          best_den[1] = Syy;
          best_pitch[1] = i;
        }
      }
    }
    // Slides the energy window one sample on, so y must hold len + max_pitch values. The floor of
    // 1 absorbs rounding that could drive the running sum to zero or below.
    Syy += y[i + len] * y[i + len] - y[i] * y[i];
    Syy = std::max(1.0f, Syy);
  }
}

// The added 1 makes the gain of silence 0 instead of a division by zero.
float pitch_gain_rnn(float xy, float xx, float yy) { return xy / std::sqrt(1 + xx * yy); }

void pitch_downsample_rnn(const RnnPitchChannels* x, float* out, int len, int C) {
  AEC_ASSERT(x != NULL && out != NULL && len >= 10 && (C == 1 || C == 2));
  const int half = len >> 1;
  const float* x0 = x->channel[0];
  // Weights of 1/4, 1/2 and 1/4 smooth the signal before every second sample is dropped. The first
  // output has no left neighbour and treats it as zero.
  for (int i = 1; i < half; ++i) out[i] = 0.5f * (0.5f * (x0[2 * i - 1] + x0[2 * i + 1]) + x0[2 * i]);
  out[0] = 0.5f * (0.5f * x0[1] + x0[0]);
  if (C == 2) {
    const float* x1 = x->channel[1];
    // The channels are summed, not averaged; the scale cancels in the gain apart from its small
    // constant.
    for (int i = 1; i < half; ++i) out[i] += 0.5f * (0.5f * (x1[2 * i - 1] + x1[2 * i + 1]) + x1[2 * i]);
    out[0] += 0.5f * (0.5f * x1[1] + x1[0]);
  }

  float ac[5];
  // No taper is requested, so window and work may be null. The minimum len of 10 gives half = 5,
  // just above the 4 lags required.
  _celt_autocorr_rnn(out, ac, nullptr, 0, 4, half, nullptr);
  // Noise floor at -40 dB and a lag window, for a well-conditioned recursion.
  ac[0] *= 1.0001f;
  for (int i = 1; i <= 4; ++i) ac[i] -= ac[i] * (0.008f * i) * (0.008f * i);

  float lpc[4];
  LpcFromAutocorr(lpc, ac, 4);
  float tmp = 1.0f;
  for (int i = 0; i < 4; ++i) {
    // Scales the coefficients by 0.9, 0.81, 0.729 and 0.6561, which softens the whitening so that
    // it does not cancel sharp resonances completely.
    tmp *= 0.9f;
    lpc[i] *= tmp;
  }
  const float c1 = 0.8f;
  // The product of the prediction filter and 1 + 0.8 z^-1, multiplied out so that one five-tap
  // pass applies both.
  const float lpc2[5] = {lpc[0] + 0.8f, lpc[1] + c1 * lpc[0], lpc[2] + c1 * lpc[1], lpc[3] + c1 * lpc[2],
                         c1 * lpc[3]};
  float mem[5] = {0, 0, 0, 0, 0};
  fir5_rnn(out, lpc2, out, half, mem);
}

void pitch_search_rnn(const float* x, const float* y, int len, int max_pitch, int* pitch, RnnPitchScratch* scratch) {
  AEC_ASSERT(x != NULL && y != NULL && pitch != NULL && scratch != NULL);
  AEC_ASSERT(len > 0 && max_pitch > 0 && len <= RNN_PITCH_MAX_LENGTH && max_pitch <= RNN_PITCH_MAX_PERIOD);
  const int lag = len + max_pitch;
  float* x4 = scratch->x4;
  float* y4 = scratch->y4;
  float* xcorr = scratch->xcorr;

  // A further decimation by two for the coarse search.
  for (int j = 0; j < len >> 2; ++j) x4[j] = x[2 * j];
  // y needs the extra max_pitch samples because x is slid along it.
  for (int j = 0; j < lag >> 2; ++j) y4[j] = y[2 * j];

  int best_pitch[2] = {0, 0};
  pitch_xcorr_rnn(x4, y4, xcorr, len >> 2, max_pitch >> 2);
  find_best_pitch_rnn(xcorr, y4, len >> 2, max_pitch >> 2, best_pitch);

  // The finer search only around the two coarse candidates.
  for (int i = 0; i < max_pitch >> 1; ++i) {
    // The array still holds coarse results, so skipped lags must be cleared; find_best_pitch_rnn
    // ignores zeros. A coarse candidate of 50 means 100 here, and lags 98 to 102 are computed.
    xcorr[i] = 0;
    if (std::abs(i - 2 * best_pitch[0]) > 2 && std::abs(i - 2 * best_pitch[1]) > 2) continue;
    const float sum = inner_prod_rnn(x, y + i, len >> 1);
    xcorr[i] = std::max(-1.0f, sum);
  }
  find_best_pitch_rnn(xcorr, y, len >> 1, max_pitch >> 1, best_pitch);

  int offset = 0;
  // At either end one neighbour is missing, so no refinement is made.
  if (best_pitch[0] > 0 && best_pitch[0] < (max_pitch >> 1) - 1)
    offset = PitchPeakOffset(xcorr[best_pitch[0] - 1], xcorr[best_pitch[0]], xcorr[best_pitch[0] + 1]);
  *pitch = 2 * best_pitch[0] - offset;
}

float remove_doubling_rnn(const float* x, int maxperiod, int minperiod, int N, int* period, int prev_period,
                          float prev_gain, RnnPitchScratch* scratch) {
  AEC_ASSERT(x != NULL && period != NULL && scratch != NULL);
  AEC_ASSERT(maxperiod >= 4 && maxperiod <= RNN_PITCH_MAX_PERIOD && minperiod > 0 && N >= 2);
  static const int second_check[16] = {0, 0, 3, 2, 3, 2, 5, 2, 3, 2, 3, 2, 5, 2, 3, 2};
  const int minperiod0 = minperiod;
  maxperiod /= 2;
  minperiod /= 2;
  *period /= 2;
  prev_period /= 2;
  N /= 2;
  // x now points at the current block, with maxperiod half-rate samples of history before it, so
  // x[-i] is valid up to that lag.
  x += maxperiod;
  if (*period >= maxperiod) *period = maxperiod - 1;
  // A candidate below 1 would read past the end of the signal.
  if (*period < 1) *period = 1;

  const int T0 = *period;
  int T = T0;
  float* yy_lookup = scratch->yyLookup;
  float xx, xy;
  dual_inner_prod_rnn(x, x, x - T0, N, &xx, &xy);
  yy_lookup[0] = xx;
  float yy = xx;
  for (int i = 1; i <= maxperiod; ++i) {
    // Moves the energy window back one sample: x[-i] enters and x[N - i] leaves. Each lag's energy
    // thus costs two products instead of N.
    yy = yy + x[-i] * x[-i] - x[N - i] * x[N - i];
    yy_lookup[i] = std::max(0.0f, yy);
  }
  yy = yy_lookup[T0];
  float best_xy = xy;
  float best_yy = yy;
  const float g0 = pitch_gain_rnn(xy, xx, yy);
  float g = g0;

  // Look for a shorter period whose gain is close enough: the candidate may be a multiple.
  for (int k = 2; k <= 15; ++k) {
    // T0 / k rounded to nearest: T0 = 100 and k = 3 give 203 / 6 = 33. T1 never grows with k, so
    // the first one below the minimum ends the search.
    const int T1 = (2 * T0 + k) / (2 * k);
    if (T1 < minperiod) break;
    // A true period also repeats at its other multiples, so a second lag is checked and averaged
    // in. For T0 = 100, k = 2 tests 50 with 150, and k = 3 tests 33 with 67.
    int T1b;
    if (k == 2) T1b = T1 + T0 > maxperiod ? T0 : T0 + T1;
    else T1b = (2 * second_check[k] * T0 + k) / (2 * k);
    float xy1, xy2;
    dual_inner_prod_rnn(x, &x[-T1], &x[-T1b], N, &xy1, &xy2);
    const float xyk = 0.5f * (xy1 + xy2);
    const float yyk = 0.5f * (yy_lookup[T1] + yy_lookup[T1b]);
    const float g1 = pitch_gain_rnn(xyk, xx, yyk);
    float cont;
    // Staying near the previous period earns a lower threshold, which steadies the result from
    // frame to frame.
    if (std::abs(T1 - prev_period) <= 1) cont = prev_gain;
    else if (std::abs(T1 - prev_period) <= 2 && 5 * k * k < T0) cont = 0.5f * prev_gain;
    else cont = 0;
    float thresh = std::max(0.3f, 0.7f * g0 - cont);
    // Short periods need a stronger case.
    if (T1 < 3 * minperiod) thresh = std::max(0.4f, 0.85f * g0 - cont);
    // Later passes replace earlier ones, so the shortest period that clears its threshold wins,
    // even if its gain is lower.
    if (g1 > thresh) {
      best_xy = xyk;
      best_yy = yyk;
      T = T1;
      g = g1;
    }
  }
  // A negative correlation counts as no periodicity, which keeps the returned gain from going
  // below zero.
  best_xy = std::max(0.0f, best_xy);
  float pg = best_yy <= best_xy ? 1.0f : best_xy / (best_yy + 1);

  float xcorr[3];
  // Correlates at T - 1, T and T + 1; the offset then restores the odd full-rate periods that
  // halving lost, as in 2 * 50 + 1 = 101.
  for (int k = 0; k < 3; ++k) xcorr[k] = inner_prod_rnn(x, x - (T + k - 1), N);
  const int offset = PitchPeakOffset(xcorr[0], xcorr[1], xcorr[2]);
  // Takes the smaller of the two gain measures, so neither can overstate the periodicity.
  pg = std::min(pg, g);
  *period = std::max(2 * T + offset, minperiod0);
  return pg;
}
