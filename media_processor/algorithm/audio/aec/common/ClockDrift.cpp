/*
 * Measures once per frame by how many samples the predicted echo lags the microphone and steers
 * clockScale with the result. AdaptiveFilter_Mono_First stores the new far-end spectrum, predicts
 * the echo with slot 1's filters and keeps only the phase between microphone and prediction.
 * SearchDelay matches that phase against linear-phase patterns, and Integrate turns the winner
 * into a small scale change. The step gain and its running sum live in ClockDriftState and carry
 * over between frames.
 */
#include <cmath>
#include <cstdlib>

#include "media_processor/algorithm/audio/aec/common/AdaptiveFilter.h"
#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/algorithm/audio/aec/common/ComplexBinMath.h"

namespace {

constexpr int kCrossEnd = REGION2_END;     // cross-spectrum over bins 2..279
constexpr int kSearchEnd = PHASE_TABLE_BINS;  // correlations over bins 2..270
constexpr float kDriftGain = 3e-6f;
constexpr double kSamplesPerRow = 0.1171875;
// Each bin adds less than 1 to a correlation, so at least nine bins above the noise must agree to
// reach this.
constexpr double kMinimumMatch = 8.192;
// Lies outside the search range of -28.125 to 28.125 samples, so a caller can tell it from a
// measured delay.
constexpr float kNoMeasurement = 1000.0f;
constexpr uint32_t kIncrementsPerAdjustment = 25;

struct PhaseTables {
  PhaseTable fine;
  PhaseTable coarse;
};

void FillTable(float factor, PhaseTable& table) {
  for (int i = 0; i < PHASE_TABLE_ROWS; ++i) {
    const float step = factor * float(i);
    for (int k = 0; k < PHASE_TABLE_BINS; ++k) {
      const float theta = step * float(k);
      table[i][k] = {float(std::cos(double(theta))), float(-std::sin(double(theta)))};
    }
  }
}

// Built on first use (thread-safe static), read-only afterwards.
const PhaseTables& PhaseTablesOnce() {
  static const PhaseTables* tables = [] {
    auto* t = new PhaseTables;
    FillTable(0.00038349518f, t->fine);
    FillTable(0.0061359229f, t->coarse);
    return t;
  }();
  return *tables;
}

// The echo that slot 1's filter pair predicts from the history, taking whichever of the
// two fits the microphone better.
SpectrumBin SnapshotEcho(const SpectrumBin* history, const SpectrumBin* adaptive, const SpectrumBin* held, int taps,
                         int newest, SpectrumBin d) {
  SpectrumBin yA{0.0f, 0.0f}, yB{0.0f, 0.0f};
  for (int t = 0; t < taps; ++t) {
    // newest must lie in 0..taps-1. Adding taps keeps the index from going negative: newest 0 and
    // t 1 read slot taps-1.
    const SpectrumBin h = history[(newest - t + taps) % taps];
    yA.re += h.re * adaptive[t].re - h.im * adaptive[t].im;
    yA.im += h.re * adaptive[t].im + h.im * adaptive[t].re;
    yB.re += h.re * held[t].re - h.im * held[t].im;
    yB.im += h.re * held[t].im + h.im * held[t].re;
  }
  const SpectrumBin eA{d.re - yA.re, d.im - yA.im}, eB{d.re - yB.re, d.im - yB.im};
  return BinPower(eB) <= BinPower(eA) ? yB : yA;
}

// Best correlation of the normalised cross-spectrum with the linear-phase rows; earlier
// hypotheses win ties (fine +, fine -, coarse +, coarse -, by row).
float SearchDelay(const SpectrumBin* n, int* hypothesis) {
  const PhaseTables& tables = PhaseTablesOnce();
  float best = 0.0f;
  *hypothesis = 0;
  for (int i = 0; i < PHASE_TABLE_ROWS; ++i) {
    float s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (int k = LOW_BIN; k < kSearchEnd; ++k) {
      const SpectrumBin f = tables.fine[i][k], g = tables.coarse[i][k];
      // One row tests both signs: s1 and s3 match a prediction that lags the microphone, s2 and s4
      // use the conjugate pattern for one that leads it.
      s1 += n[k].re * f.re + n[k].im * f.im;
      s2 += n[k].re * f.re - n[k].im * f.im;
      s3 += n[k].re * g.re + n[k].im * g.im;
      s4 += n[k].re * g.re - n[k].im * g.im;
    }
    // A hypothesis counts fine rows, and a coarse row is 16 of them: coarse row 2 gives 32, or
    // 3.75 samples. If no pattern correlates positively, best and hypothesis both stay 0.
    if (s1 > best) best = s1, *hypothesis = i;
    if (s2 > best) best = s2, *hypothesis = -i;
    if (s3 > best) best = s3, *hypothesis = 16 * i;
    if (s4 > best) best = s4, *hypothesis = -16 * i;
  }
  return best;
}

void Integrate(double delay, ClockDriftState* drift, double* clockScale) {
  if (drift->fineMode == 1.0f) {
    // Fine rows up to 12 (1.40625 samples) pass. A larger delay changes neither scale nor count,
    // so the 25 are accepted measurements, not frames.
    if (!(delay > -1.5 && delay < 1.5)) return;
    drift->increment = float(delay) * kDriftGain;
    drift->accumulator += drift->increment;
    drift->accumulatedCount += 1;
    if (drift->accumulatedCount == kIncrementsPerAdjustment) {
      // Increments that cancel mean the scale is close: slow down; a steady sum while
      // slow means it is not: speed up.
      const double sum = std::fabs(double(drift->accumulator));
      // The factor can fall from 1 to 0.1, 0.01 and then the floor of 0.005. Doubling stops once
      // it reaches 0.25, as in 0.1, 0.2, 0.4; a return to 1 takes coarse mode or ClockDrift_Init.
      if (sum < 5e-6) drift->stepFactor *= 0.1f;
      if (drift->stepFactor < 0.25f && sum > 1e-5) drift->stepFactor = float(drift->stepFactor * 2.0);
      if (drift->stepFactor < 0.005f) drift->stepFactor = 0.005f;
      if (drift->stepFactor > 1.0f) drift->stepFactor = 1.0f;
      drift->accumulator = 0.0f;
      drift->accumulatedCount = 0;
    }
    *clockScale += double(drift->stepFactor) * double(drift->increment);
    return;
  }
  if (!(delay > -30.0 && delay < 30.0)) return;
  double a = std::fabs(delay);
  if (a > 7.0) a = 7.0;
  // The cubic growth closes large offsets quickly; capping a at 7 makes it linear beyond that. A
  // delay of 3.75 gives 14.0625 * 3.75 * 3e-6, about 1.58e-4. stepFactor plays no part here.
  float increment = a > 1.0 ? float(a * a * delay) : float(delay);
  increment *= kDriftGain;
  drift->increment = increment;
  *clockScale += double(increment);
}

}  // namespace

const PhaseTable& PhaseTableFine() { return PhaseTablesOnce().fine; }
const PhaseTable& PhaseTableCoarse() { return PhaseTablesOnce().coarse; }

void ClockDrift_Init(ClockDriftState* state) {
  *state = ClockDriftState{};
  state->stepFactor = 1.0f;
}

float AdaptiveFilter_Mono_First(float* const* spectra, const float* farEnd, int32_t BestMic, int32_t /*secondaryMic*/,
                                int32_t NumberOfMics, const float* /*coupling*/, const NoisePSDState* noise,
                                int32_t mode, int32_t nConvergeCount, int32_t /*unused*/, AdaptiveFilterState* This) {
  // Written without spaces: the text is what the failure prints.
  AEC_ASSERT(BestMic<NumberOfMics);
  AdaptiveFilterState* s = This;
  ClockDriftState* drift = &s->clockDrift;
  const float* d = spectra[BestMic];

  // The slots AdaptiveFilter_Mono_Second fills in this frame.
  const int s13 = (s->historyIndex + 1) % REGION1_TAPS;
  const int s8 = s->frameCount % REGION2_TAPS;
  // The new spectrum must be in place before SnapshotEcho reads these slots as tap 0. Neither
  // index advances here.
  for (int k = LOW_BIN; k < REGION1_END; ++k) s->history1[k][s13] = {farEnd[2 * k], farEnd[2 * k + 1]};
  for (int k = REGION1_END; k < REGION2_END; ++k) s->history2[k][s8] = {farEnd[2 * k], farEnd[2 * k + 1]};

  for (int k = LOW_BIN; k < kCrossEnd; ++k) {
    const SpectrumBin dk{d[2 * k], d[2 * k + 1]};
    const SpectrumBin y = k < REGION1_END
                              ? SnapshotEcho(s->history1[k], s->adaptive1[1][k], s->held1[1][k], REGION1_TAPS, s13, dk)
                              : SnapshotEcho(s->history2[k], s->adaptive2[1][k], s->held2[1][k], REGION2_TAPS, s8, dk);
    // conj(D) * Y
    s->crossSpectrum[k] = {dk.re * y.re + dk.im * y.im, dk.re * y.im - dk.im * y.re};
  }

  const float* d0 = spectra[0];
  for (int k = LOW_BIN; k < kSearchEnd; ++k) {
    const double p0 = double(d0[2 * k]) * d0[2 * k] + double(d0[2 * k + 1]) * d0[2 * k + 1];
    if (p0 > 40.0 * double(noise[0].noise[k])) {
      const SpectrumBin ck = s->crossSpectrum[k];
      // Dividing by the magnitude leaves only phase, so loud bins do not outweigh quiet ones; the
      // 0.01 prevents a division by zero.
      const float scale = std::sqrt(BinPower(ck)) + 0.01f;
      s->normalisedCross[k] = {ck.re / scale, ck.im / scale};
    } else {
      s->normalisedCross[k] = {0.0f, 0.0f};
    }
  }

  int hypothesis = 0;
  const float best = SearchDelay(s->normalisedCross, &hypothesis);

  // Must come before Integrate, which picks its branch by fineMode.
  if (nConvergeCount > 8) {
    drift->fineMode = 1.0f;
  } else {
    drift->fineMode = 0.0f;
    drift->stepFactor = 1.0f;
  }

  float result = kNoMeasurement;
  // In mode 2 the delay is returned even when Integrate ignores it as out of range; in other modes
  // clockScale stays as it is.
  if (!(double(best) < kMinimumMatch) && mode == 2) {
    const double delay = hypothesis * kSamplesPerRow;
    result = float(delay);
    Integrate(delay, drift, &s->clockScale);
  }
  drift->callCount += 1;
  return result;
}
