/*
 * Filters the input and tests each new half block of it for a steady, evenly loud pitch.
 * TonalDetector_Process writes every filtered sample twice: in time order into samples for the
 * spectrum, and squared, newest first, into energy for the evenness test. When 128 new samples are
 * in, Analyse works on them and the 128 before, updates the floor, the pitch histories and
 * toneHold, and the caller's answer is read from toneHold. TonalDetector_Create must run first,
 * since the window, filter coefficients and starting floors come from it.
 */
#include "media_processor/algorithm/audio/aec/common/TonalDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kTonalFirstBin = 2, kTonalLastBin = 123;
// Lags in samples: at 8 kHz they span pitches from about 229 Hz down to 75 Hz.
constexpr int kTonalMinLag = 35, kTonalMaxLag = 107;
constexpr float kTonalStartFloor = 10000000.0f;
constexpr float kTonalNoVariance = 9999.0f;

// cos and sin of 2 pi i / 256, built once (thread-safe static initialisation).
struct TonalTrig {
  float cosine[TONAL_BLOCK];
  float sine[TONAL_BLOCK];
  TonalTrig() {
    for (int i = 0; i < TONAL_BLOCK; ++i) {
      cosine[i] = float(std::cos(2.0 * M_PI * i / TONAL_BLOCK));
      sine[i] = float(std::sin(2.0 * M_PI * i / TONAL_BLOCK));
    }
  }
};

const TonalTrig& Trig() {
  static const TonalTrig trig;
  return trig;
}

bool IsConstant(const int16_t* frame, int32_t n) {
  for (int32_t i = 1; i < n; ++i)
    if (frame[i] != frame[0]) return false;
  return true;
}

// Energy of a step function over [from, to): element i covers [i, i + 1).
float StepIntegral(const float* energy, double from, double to) {
  // Fractional bounds count in proportion: 1.5 to 3 gives half of energy[1] plus energy[2]. The
  // element at int(to) is read even with weight zero, so to must stay below 512; Analyse reaches
  // 470 at most.
  auto cumulative = [energy](double x) {
    const int whole = int(x);
    double sum = 0;
    for (int i = 0; i < whole; ++i) sum += energy[i];
    return sum + (x - whole) * energy[whole];
  };
  return float(cumulative(to) - cumulative(from));
}

// Steps 3-11: one analysis of the last 256 filtered samples.
void Analyse(TonalDetectorState* st) {
  const TonalTrig& trig = Trig();
  float block[TONAL_BLOCK];
  std::memcpy(block, st->samples, sizeof(block));
  for (int i = 0; i < 64; ++i) {
    block[i] *= st->window[i];
    block[TONAL_BLOCK - 1 - i] *= st->window[i];
  }
  // 256-point DFT scaled by 1/128, the bins the detector reads.
  float power[TONAL_HALF] = {};
  for (int k = kTonalFirstBin; k <= kTonalLastBin; ++k) {
    double re = 0, im = 0;
    for (int n = 0; n < TONAL_BLOCK; ++n) {
      const int phase = (k * n) & (TONAL_BLOCK - 1);
      re += block[n] * trig.cosine[phase];
      im -= block[n] * trig.sine[phase];
    }
    re /= 128.0;
    im /= 128.0;
    power[k] = float(re * re + im * im);
  }
  double low = 0, total = 0;
  for (int k = 12; k <= 21; ++k) low += power[k];
  for (int k = 4; k <= kTonalLastBin; ++k) total += power[k];
  const float L = float(361.24 * std::sqrt(low));
  const float T = float(2.82 * std::sqrt(total));
  const float sum = L + T;
  st->lowHist[st->analysisCount % 4] = L;
  st->level = 0.75f * T;

  const float mean = 0.25f * (st->lowHist[0] + st->lowHist[1] + st->lowHist[2] + st->lowHist[3]);
  if (mean < st->lowFloor) {
    st->lowFloor = mean;
    st->lowCand = kTonalStartFloor;
    st->lowCount = 0;
  } else {
    // The floor falls at once but rises slowly: after 301 analyses without a new minimum it takes
    // the lowest mean seen since the 101st. Restarting the count at 100 puts the next rise 201
    // analyses later.
    st->lowCount += 1;
    if (st->lowCount > 100 && mean < st->lowCand) st->lowCand = mean;
    if (st->lowCount > 300) {
      st->lowFloor = st->lowCand;
      st->lowCand = kTonalStartFloor;
      st->lowCount = 100;
    }
  }
  st->avgLow = st->avgLow == 0.0f ? L : 0.85f * st->avgLow + 0.15f * L;
  st->energyFlag = st->avgLow > 4.0f * st->lowFloor;
  std::memmove(st->levelHist + 1, st->levelHist, sizeof(float) * 15);
  st->levelHist[0] = st->level;
  st->analysisCount += 1;
  std::memmove(st->period + 1, st->period, sizeof(float) * 2);
  std::memmove(st->ratio + 1, st->ratio, sizeof(float) * 2);
  std::memmove(st->levelSum + 1, st->levelSum, sizeof(float) * 9);

  // Pitch: the inverse transform of the peak-enhanced power spectrum, taken as the real
  // parts of the bins, is a cosine sum whose largest lag is the pitch period; only the
  // position of its maximum and ratios are used.
  float excess[TONAL_HALF] = {};
  // A flat stretch of spectrum gives 0 and a harmonic stands out: 10 between neighbours of 4 and 6
  // leaves 5.
  for (int k = 5; k <= 78; ++k) excess[k] = std::max(power[k] - 0.5f * (power[k - 2] + power[k + 2]), 0.0f);
  auto lagValue = [&](int n) {
    double r = 0;
    for (int k = 5; k <= 78; ++k) r += excess[k] * trig.cosine[(k * n) & (TONAL_BLOCK - 1)];
    return r;
  };
  const double r0 = lagValue(0);
  int lag = kTonalMinLag;
  double best = lagValue(kTonalMinLag);
  for (int n = kTonalMinLag + 1; n <= kTonalMaxLag; ++n) {
    const double r = lagValue(n);
    if (r > best) {
      best = r;
      lag = n;
    }
  }
  st->period[0] = float(2 * lag);
  st->ratio[0] = r0 > 0 ? float(best / r0) : 0.0f;
  st->levelSum[0] = sum;
  // Period 0 marks an analysis without clear pitch; one such entry among the three keeps V at 9999
  // and so blocks the tonal verdict.
  if (st->ratio[0] < 0.3f) st->period[0] = 0.0f;

  int count = 0;
  double M = 0, squares = 0, R = 0;
  for (int i = 0; i < 3; ++i) {
    if (st->period[i] == 0.0f) continue;
    ++count;
    M += st->period[i];
    squares += double(st->period[i]) * st->period[i];
    R += st->ratio[i];
  }
  double V = kTonalNoVariance;
  if (count > 0) {
    M /= count;
    R /= count;
    // Periods are twice the lag: 160, 160 and 170 give a variance of about 22 and pass the limit
    // of 60, while 150, 160 and 180 give about 156 and fail.
    if (count == 3) V = squares / count - M * M;
  }
  double S = 0, J = 0, D = 0;
  if (V < 60.0) {
    const double h = M / 2;
    int m = 4;
    while (h * m < 280.0) m += 2;
    // The m pitch periods, 4, 6 or 8 of them, are centred on the middle of the 512 stored
    // energies. With h = 80, m is 4 and they run from 96 to 416.
    const double t = 256.0 - h * m / 2;
    double G[64];
    double meanG = 0, meanSq = 0;
    for (int j = 0; j < m; ++j) {
      G[j] = StepIntegral(st->energy, t + j * h, t + (j + 1) * h);
      meanG += G[j];
      meanSq += G[j] * G[j];
    }
    meanG /= m;
    meanSq /= m;
    S = meanSq > 0 ? 1.0 - meanG * meanG / meanSq : 1.0;
    for (int j = 0; j + 1 < m; ++j) {
      const double larger = std::max(G[j], G[j + 1]), smaller = std::min(G[j], G[j + 1]);
      J += smaller > 0 ? larger / smaller - 1.0 : 1e9;
    }
    J /= (m - 1);
    double first = 0, last = 0;
    for (int j = 0; j < m / 2; ++j) {
      first += G[j];
      last += G[m / 2 + j];
    }
    // Positive when the newer half is louder, which eases the limit on S for rising speech.
    // Energies 4, 3, 2, 1, newest first, give S = 0.17 and D = 0.4 and pass; in the reverse order
    // D is -0.4 and S - 0.5 D = 0.37 fails.
    D = meanG > 0 ? (first - last) / (m * meanG) : 0.0;
  }
  // Has to come after the integrals above and before the next samples, which overwrite the first
  // 128 entries.
  std::memmove(st->energy + TONAL_HALF, st->energy, sizeof(float) * (512 - TONAL_HALF));
  bool tonal = st->period[0] != 0.0f && V < 60.0 && S < 0.51 && S - 0.5 * D < 0.2 && J < 1.2;
  if (tonal) {
    const float lim = 4.0f * st->levelSum[0];
    // Refuses the verdict when the level has dropped to less than about a quarter of that of the
    // two analyses before; a rise passes.
    if (!(st->levelSum[1] <= lim && st->levelSum[2] <= 1.07f * lim)) tonal = false;
  }
  if (!tonal) R = 0;

  if (R > 0.67138671875 && L > 16000.0f && st->energyFlag) {
    // Only the second strong analysis in a row sets the hold, and each further one renews it.
    if (st->lastStrong) st->toneHold = 60;
    st->lastStrong = 1;
  } else {
    st->lastStrong = 0;
  }
  if (st->toneHold > 0) st->toneHold -= 1;
}

}  // namespace

void TonalDetector_Create(TonalDetectorState* state) {
  std::memset(state, 0, sizeof(*state));
  state->wideband = 1;
  state->subBlock = TONAL_SUB_BLOCK;
  const float a[4] = {1.0f, -2.8304152f, 2.6707685f, -0.8394280f};
  const float b[4] = {0.91839725f, -2.7519085f, 2.7519085f, -0.91839725f};
  std::memcpy(state->a, a, sizeof(a));
  std::memcpy(state->b, b, sizeof(b));
  for (int i = 0; i < 64; ++i) state->window[i] = float(std::sqrt(0.5 - 0.5 * std::cos(M_PI * i / 64)));
  state->lowFloor = kTonalStartFloor;
  state->lowCand = kTonalStartFloor;
}

int32_t TonalDetector_Process(TonalDetectorState* st, const int16_t* frame, int32_t n, uint8_t* speechOut,
                              float* levelOut) {
  if (levelOut != nullptr) *levelOut = 0.0f;
  if (speechOut != nullptr) *speechOut = 0;
  if (st == nullptr || frame == nullptr || n <= 0) return 0;
  if (IsConstant(frame, n)) {
    st->constantFrame = 1;
    return 0;
  }
  // Has to precede the size choice below, because it sets wideband back to 1 and an 80-sample
  // frame would then be read as a wide one.
  if (st->constantFrame) TonalDetector_Create(st);
  st->constantFrame = 0;
  if (n == 160) st->wideband = 1;
  else if (n == 80) st->wideband = 0;
  // Another size is read as the previous one, but never past the caller's samples.
  const int32_t count = std::min<int32_t>(n, st->wideband ? 160 : 80);
  for (int32_t start = 0; start + TONAL_SUB_BLOCK <= count; start += TONAL_SUB_BLOCK) {
    for (int i = 0; i < TONAL_SUB_BLOCK; ++i) {
      const float x = frame[start + i] - st->a[1] * st->s[1] - st->a[2] * st->s[2] - st->a[3] * st->s[3];
      const float y = st->b[0] * x + st->b[1] * st->s[1] + st->b[2] * st->s[2] + st->b[3] * st->s[3];
      st->s[3] = st->s[2];
      st->s[2] = st->s[1];
      st->s[1] = x;
      st->stage[i] = y;
      st->samples[TONAL_HALF + st->fill + i] = y;
      st->energy[TONAL_HALF - 1 - st->fill - i] = y * y;
    }
    st->fill += TONAL_SUB_BLOCK;
    // Sub-blocks of 16 divide 128 evenly, so fill meets this value exactly; a 160-sample frame can
    // bring one or two analyses.
    if (st->fill == TONAL_HALF) {
      Analyse(st);
      std::memmove(st->samples, st->samples + TONAL_HALF, sizeof(float) * TONAL_HALF);
      st->fill -= TONAL_HALF;
    }
  }
  const int32_t speech = st->toneHold > 0;
  if (speechOut != nullptr) *speechOut = uint8_t(speech);
  if (levelOut != nullptr) *levelOut = st->level;
  return speech;
}
