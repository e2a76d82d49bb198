/*
 * Looks for pitched speech in mostly integer arithmetic and keeps several holds of differing
 * strictness. TonalDetectorFx_Process filters sub-blocks of 16 into samples and energy; whenever
 * 128 have gathered, FxAnalyse derives a pitch, evenness figures and two verdicts, which drive the
 * hold counters. The result is read from those counters, so a varying frame that completes no
 * analysis repeats the standing decision. TonalDetectorFx_Init has to run first:
 * TonalDetectorFx_Restart, called after a constant frame, relies on the window and coefficients it
 * has set.
 */
#include "media_processor/algorithm/audio/aec/common/TonalDetectorFx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/FixedPoint.h"
#include "media_processor/algorithm/audio/aec/common/RealFFT256Fx.h"

namespace {

constexpr int32_t kFxStartFloor = 10000000;
constexpr int64_t kFxNoVariance = 81911808;  // 9999 in Q13
constexpr int kFxMinLag = 35, kFxMaxLag = 107;
// Stored samples stay within 17 bits, so a Q15 window product fits 32 bits.
constexpr int32_t kFxSampleLimit = 65535;

bool FxIsConstant(const int16_t* samples, int32_t n) {
  for (int32_t i = 1; i < n; ++i)
    if (samples[i] != samples[0]) return false;
  return true;
}

// A magnitude scaled by 2^shift (right for a negative shift).
int64_t FxScale(int64_t value, int shift) {
  if (shift >= 1) return value << std::min(shift, 30);
  return value >> std::min(-shift, 62);
}

// The verdict with the level sums that must not jump.
int64_t FxLevelChecked(const TonalDetectorFx* st, int64_t verdict) {
  if (verdict == 0) return 0;
  // With sum[0] = 100, sum[1] may be at most 400 and sum[2] at most 428, so only a steep fall in
  // level cancels the verdict.
  int64_t lim = 4 * int64_t(st->sum[0]);
  if (lim < st->sum[1]) return 0;
  lim += lim * 7 / 100;
  if (lim < st->sum[2]) return 0;
  return verdict;
}

void FxAnalyse(TonalDetectorFx* st, int32_t allowWeak) {
  int32_t spectrum[REAL_FFT256_SPECTRUM];
  // The shift gives the unwindowed middle the same Q15 scale as the window products that replace
  // both ends below.
  for (int i = 0; i < 256; ++i) spectrum[i] = st->samples[i] << 15;
  for (int i = 0; i < 64; ++i) {
    spectrum[i] = st->window[i] * st->samples[i];
    spectrum[255 - i] = st->window[i] * st->samples[255 - i];
  }
  const int e = RealFFT256Fx_Forward(spectrum, spectrum);
  int64_t P[128] = {};
  for (int k = 2; k <= 123; ++k) {
    const int64_t re = spectrum[2 * k], im = spectrum[2 * k + 1];
    P[k] = (re * re + im * im) >> 29;
  }
  int64_t low = 0, total = 0;
  for (int k = 12; k <= 21; ++k) low += P[k];
  for (int k = 4; k <= 123; ++k) total += P[k];
  const int64_t L64 = FxScale(int64_t(std::sqrt(double(low))), e + 9);
  const int64_t T64 = FxScale(int64_t(std::sqrt(double(total))), e + 9);
  const int32_t L = Sat32(L64), T = Sat32(T64);
  st->level = (T >> 7) - (T >> 9);
  st->lowHist[st->analysisCount % 4] = L;

  const int32_t mean = int32_t((int64_t(st->lowHist[0]) + st->lowHist[1] + st->lowHist[2] + st->lowHist[3]) >> 2);
  if (mean < st->lowFloor) {
    st->lowFloor = mean;
    st->lowCand = kFxStartFloor;
    st->lowCount = 0;
  } else {
    st->lowCount += 1;
    if (st->lowCount > 100 && mean < st->lowCand) st->lowCand = mean;
    if (st->lowCount > 300) {
      st->lowFloor = st->lowCand;
      st->lowCand = kFxStartFloor;
      st->lowCount = 100;
    }
  }
  st->avgLow = st->avgLow == 0 ? L : int32_t(int64_t(st->avgLow) * 85 / 100 + int64_t(L) * 15 / 100);
  st->energyFlag = 4 * int64_t(st->lowFloor) < st->avgLow;
  std::memmove(st->levelHist + 1, st->levelHist, sizeof(int32_t) * 15);
  st->levelHist[0] = st->level;
  const int32_t* h = st->levelHist;
  // Reports the previous analysis as a peak once the level has begun to fall. For h[1] = 1000,
  // h[0] may be at most 968 and h[5], four analyses before the peak, at most 707. The margin of 20
  // keeps small wobbles at low levels from counting.
  st->peak = (h[0] < int32_t((int64_t(h[1]) * 31784) >> 15) && int32_t((int64_t(h[5]) * 46333) >> 15) < h[1] &&
              h[0] + 20 < h[1] && h[5] + 20 < h[1])
                 ? h[1]
                 : 0;
  st->analysisCount += 1;
  std::memmove(st->period + 1, st->period, sizeof(int32_t) * 2);
  std::memmove(st->ratio + 1, st->ratio, sizeof(int32_t) * 2);
  std::memmove(st->sum + 1, st->sum, sizeof(int32_t) * 9);

  // Pitch: the peak-enhanced spectrum as the real parts of the bins, brought below 2^30
  // as a whole (only the position of the maximum and ratios of the inverse are used).
  int64_t E[128] = {};
  int64_t largest = 0;
  for (int k = 8; k <= 77; ++k) {
    E[k] = std::max<int64_t>(P[k] - ((P[k - 2] + P[k + 2]) >> 1), 0);
    largest = std::max(largest, E[k]);
  }
  int down = 0;
  while ((largest >> down) >= (int64_t{1} << 30)) ++down;
  int32_t lagIn[REAL_FFT256_SPECTRUM] = {};
  for (int k = 8; k <= 77; ++k) lagIn[2 * k] = int32_t(E[k] >> down);
  int32_t r[256];
  RealFFT256Fx_Inverse(lagIn, r);
  int lag = kFxMinLag;
  for (int n = kFxMinLag + 1; n <= kFxMaxLag; ++n)
    if (r[n] > r[lag]) lag = n;
  st->period[0] = 2 * lag;
  // Q13 share of the zero-lag value. An empty spectrum gives 0 / 1 = 0, which the test below turns
  // into period 0.
  st->ratio[0] = int32_t(int64_t(r[lag]) * 8192 / (r[0] == 0 ? 1 : r[0]));
  // The shift keeps the sum of two saturated 32-bit values within 32 bits.
  st->sum[0] = int32_t((int64_t(L) + T) >> 4);
  // This is 0.3 in Q13: a ratio of 2457 is dropped and 2458 kept.
  if (int64_t(st->ratio[0]) * 10 < 24576) st->period[0] = 0;

  int count = 0;
  int64_t periods = 0, squares = 0, ratios = 0;
  for (int i = 0; i < 3; ++i) {
    if (st->period[i] == 0) continue;
    ++count;
    periods += st->period[i];
    squares += int64_t(st->period[i]) * st->period[i];
    ratios += st->ratio[i];
  }
  int64_t M, V, R;
  if (count == 3) {
    M = (periods << 13) / 3;
    V = (squares << 13) / 3 - ((M * M) >> 13);
    R = ratios / 3;
  } else {
    V = kFxNoVariance;
    // Here M is a plain sum rather than a Q13 mean. Two periods make at most 428, so M / 8192 is 0
    // and R2 below fails as R1 does.
    M = periods;
    R = ratios;
  }
  int64_t S = 0, J = 0, D = 0;
  if ((V >> 13) < 60) {
    // M is Q13 and counts twice the lag, so 14 bits come off: a mean period of 160 is 1310720 and
    // gives 80 samples.
    const int64_t half = std::max<int64_t>(M >> 14, 1);
    int m = 4;
    while (half * m < 280) m += 2;
    const int64_t t = 256 - half * m / 2;
    int64_t G[64];
    int64_t largestG = 0;
    for (int j = 0; j < m; ++j) {
      int64_t g = 0;
      for (int64_t i = t + j * half; i < t + (j + 1) * half; ++i) g += st->energy[i];
      G[j] = g >> 6;
      largestG = std::max(largestG, G[j]);
    }
    // Loud segments are scaled down together, so that the sum of squares fits 64 bits;
    // the measures below are ratios.
    int downG = 0;
    while ((largestG >> downG) >= (int64_t{1} << 30)) ++downG;
    int64_t sumG = 0, sumSq = 0;
    for (int j = 0; j < m; ++j) {
      G[j] >>= downG;
      sumG += G[j];
      sumSq += G[j] * G[j];
    }
    int64_t meanG = sumG / m;
    int64_t meanSq = sumSq / m;
    // The ones keep the divisions defined; when all the segments are zero, S, J and D come out as
    // 0.
    if (meanG == 0) meanG = 1;
    if (meanSq == 0) meanSq = 1;
    S = int64_t(double(meanSq - meanG * meanG) * 8192.0 / double(meanSq));
    int64_t jumps = 0;
    for (int j = 0; j + 1 < m; ++j) {
      const int64_t larger = std::max(G[j], G[j + 1]);
      const int64_t smaller = std::max<int64_t>(std::min(G[j], G[j + 1]), 1);
      jumps += (larger - std::min(G[j], G[j + 1])) * 8192 / smaller;
    }
    J = jumps / (m - 1);
    const int halfCount = m / 2;
    int64_t first = 0, last = 0;
    for (int j = 0; j < halfCount; ++j) {
      first += G[j];
      last += G[halfCount + j];
    }
    // The product restores the bits shifted out and adds the Q13 scale. Segments 400, 300, 200,
    // 100 give halves of 700 and 300, then (175 - 75) * 32768 / 1000 = 3276, which is 0.4.
    D = (((first >> halfCount) - (last >> halfCount)) * (int64_t{1} << (halfCount + 13))) / (meanG * m);
  }
  std::memmove(st->energy + 128, st->energy, sizeof(int32_t) * (512 - 128));

  // The limits are 0.51, 0.2 and 1.2 in Q13. With V at 60 or more the three figures are still 0,
  // so this holds without any evenness having been measured.
  const bool even = S < 4177 && S - (D >> 1) < 1638 && J < 9830;
  const int64_t R1 = FxLevelChecked(st, st->period[0] != 0 && (V >> 13) < 60 && even ? R : 0);
  // The weaker verdict: it needs three pitched analyses but not a steady pitch. When the pitch is
  // steady it equals R1.
  const int64_t R2 = FxLevelChecked(st, st->period[0] != 0 && M / 8192 >= 1 && even ? R : 0);

  const bool loud = L > 16000 && st->energyFlag;
  if ((R1 > 5500 && loud) || R1 > 8000) st->holdA = 30;
  // holdA is 30 only in the analysis that has just set it, so this test must stay ahead of the
  // decrement. Both holds then count down in step, and holdB never runs out before holdA.
  if (st->holdA == 30) st->holdB = 30;
  if (st->holdA > 0) st->holdA -= 1;
  if ((R2 > 5200 && loud && allowWeak > 0) || R1 > 8000) st->holdB = 30;
  if (st->holdB > 0) st->holdB -= 1;
  if (R1 > 5500 && loud) {
    // The first strong analysis only arms the latch; those directly following it set holdC, so a
    // single one does not raise the strong flag.
    if (st->latch == 0) st->latch = 1;
    else st->holdC = 30;
  } else {
    st->latch = 0;
  }
  if (st->holdC > 0) st->holdC -= 1;
  // Counts the analyses in which the weak hold stands alone. Renewing holdB does not reset it;
  // only both holds running or both at rest do.
  if ((st->holdA > 0) == (st->holdB > 0)) st->weakCount = 0;
  else if (st->holdA == 0 && st->holdB > 0) st->weakCount += 1;
}

}  // namespace

void TonalDetectorFx_Init(TonalDetectorFx* st) {
  std::memset(st, 0, sizeof(*st));
  const int32_t a[4] = {32768, -92747, 87515, -27506};
  const int32_t b[4] = {30094, -90174, 90174, -30094};
  std::memcpy(st->a, a, sizeof(a));
  std::memcpy(st->b, b, sizeof(b));
  for (int i = 0; i < 64; ++i) st->window[i] = int32_t(32768.0 * std::sqrt(0.5 - 0.5 * std::cos(M_PI * i / 64)));
  for (int32_t& value : st->energy) value = 1;
  st->lowFloor = kFxStartFloor;
  st->lowCand = kFxStartFloor;
  st->subBlock = 16;
}

void TonalDetectorFx_Restart(TonalDetectorFx* st) {
  st->fill = 0;
  std::memset(st->stage, 0, sizeof(st->stage));
  std::memset(st->s, 0, sizeof(st->s));
  std::memset(st->energy, 0, sizeof(st->energy));
  std::memset(st->samples, 0, sizeof(st->samples));
  // With the periods cleared, both verdicts stay 0 until the third analysis after a restart.
  std::memset(st->period, 0, sizeof(st->period));
  std::memset(st->ratio, 0, sizeof(st->ratio));
  std::memset(st->sum, 0, sizeof(st->sum));
}

int32_t TonalDetectorFx_Process(TonalDetectorFx* st, const int16_t* samples, TonalResult* result, int32_t allowWeak,
                                int32_t n) {
  if (n <= 0) return 1;
  if (FxIsConstant(samples, n)) {
    st->constantFrame = 1;
    result->strong = 0;
    result->level = 0;
    result->peak = 0;
    return 1;
  }
  if (st->constantFrame) TonalDetectorFx_Restart(st);
  st->constantFrame = 0;
  for (int32_t start = 0; start + 16 <= n; start += 16) {
    for (int i = 0; i < 16; ++i) {
      const int64_t feedback = int64_t(st->a[1]) * st->s[1] + int64_t(st->a[2]) * st->s[2] + int64_t(st->a[3]) * st->s[3];
      const int32_t x = Sat32(samples[start + i] - (feedback >> 15));
      // The forward part uses the states as they were before this sample, so it has to come before
      // the shift below.
      const int64_t forward = int64_t(st->b[0]) * x + int64_t(st->b[1]) * st->s[1] + int64_t(st->b[2]) * st->s[2] +
                              int64_t(st->b[3]) * st->s[3];
      const int32_t y = std::clamp<int32_t>(Sat32(forward >> 15), -kFxSampleLimit, kFxSampleLimit);
      st->s[3] = st->s[2];
      st->s[2] = st->s[1];
      st->s[1] = x;
      st->stage[i] = y;
      st->samples[128 + st->fill + i] = y;
      // Halving bounds the value to -32768..32767, so its square is at most 2^30 and fits 32 bits.
      const int32_t halfY = y >> 1;
      st->energy[127 - st->fill - i] = halfY * halfY;
    }
    st->fill += 16;
    if (st->fill == 128) {
      FxAnalyse(st, allowWeak);
      // The newer half becomes the older one, so successive analyses overlap by 128 samples.
      std::memmove(st->samples, st->samples + 128, sizeof(int32_t) * 128);
      st->fill -= 128;
    }
  }
  result->strong = st->holdC > 0;
  result->level = Sat16(st->level);
  result->peak = Sat16(st->peak);
  result->onset = st->holdA > 0;
  // The flag drops at the 60th analysis in a row without an onset hold, even if holdB is still
  // being renewed.
  result->weak = st->holdB > 0 && st->weakCount <= 59;
  return 1;
}

int32_t TonalDetectorFx_ProcessFrames(TonalDetectorFx* st, const int16_t* samples, TonalResultBlock* block,
                                      int32_t allowWeak, int32_t n) {
  if (n < 0 || n % TONAL_FX_FRAME != 0 || n / TONAL_FX_FRAME > TONAL_FX_MAX_FRAMES) return 7;
  const int32_t frames = n / TONAL_FX_FRAME;
  // Stays 1 for n = 0, which passes the check and stores a frame count of 0.
  int32_t last = 1;
  for (int32_t k = 0; k < frames; ++k)
    last = TonalDetectorFx_Process(st, samples + k * TONAL_FX_FRAME, &block->results[k], allowWeak, TONAL_FX_FRAME);
  block->frameCount = frames;
  return last;
}
