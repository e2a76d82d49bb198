/*
 * Estimates the echo delay by fitting, per probe bin, a filter across past reference frames and
 * finding the tap where it peaks. TimeDelay_Estimator_DelayProbes picks the microphone probes at
 * the delay in use, and TimeDelay_Estimator_Update takes probes, adapts the filters and collects
 * votes. In each 50-frame period one probe votes per frame, and Decide runs in the frame after the
 * last vote. Delays are in quarter frames, so one tap equals 4.
 */
#include "media_processor/algorithm/audio/aec/common/TimeDelayEstimator.h"

#include <cmath>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/algorithm/audio/aec/common/ComplexBinMath.h"

namespace {

constexpr float kSmoothing = 0.25f;
constexpr float kQuietReference = 5e7f;
constexpr int kVotePeriod = 50;  // frames: a decision once a second
constexpr float kMinimumPeak = 0.025f;
constexpr int kMinimumVotes = 3;  // a winner needs more

void UpdateProbe(int b, SpectrumBin d, int s, TimeDelayEstimatorState* st) {
  // References to whole arrays keep their dimensions, so sizeof in the copies below covers both
  // references' taps.
  SpectrumBin(&h)[2][TIME_DELAY_TAPS] = st->history[b];
  SpectrumBin(&a)[2][TIME_DELAY_TAPS] = st->adaptive[b];
  SpectrumBin(&hb)[2][TIME_DELAY_TAPS] = st->held[b];
  st->probePower[b] += kSmoothing * (BinPower(d) - st->probePower[b]);

  float r = 0.0f;
  for (int r2 = 0; r2 < 2; ++r2)
    for (int t = 0; t < TIME_DELAY_TAPS; ++t) r += BinPower(h[r2][t]);

  SpectrumBin yA{0, 0}, yB{0, 0};
  for (int r2 = 0; r2 < 2; ++r2)
    for (int t = 0; t < TIME_DELAY_TAPS; ++t) {
      // Slot s holds the newest frame, so tap t meets the reference from t frames earlier.
      const SpectrumBin x = h[r2][(s - t + TIME_DELAY_TAPS) % TIME_DELAY_TAPS];
      const SpectrumBin pa = BinTimes(x, a[r2][t]), pb = BinTimes(x, hb[r2][t]);
      yA.re += pa.re, yA.im += pa.im;
      yB.re += pb.re, yB.im += pb.im;
    }
  const SpectrumBin eA{d.re - yA.re, d.im - yA.im}, eB{d.re - yB.re, d.im - yB.im};
  float& errorB = st->probeErrorB[b];
  float& errorA = st->probeErrorA[b];
  float& power = st->probePower[b];
  errorB += kSmoothing * (BinPower(eB) - errorB);
  errorA += kSmoothing * (BinPower(eA) - errorA);

  // The adaptive filter becomes the held one when its error is below an eighth of the probe power
  // and a third of the held error. Power 800 with errors 90 and 300 passes: 720 < 800 and 270 <
  // 300. Zeroing the averages restarts the comparison and also keeps the reverse test below from
  // firing in the same frame.
  if (8.0f * errorA < power && 3.0f * errorA < errorB) {
    errorA = errorB = power = 0.0f;
    std::memcpy(hb, a, sizeof(hb));
  }
  SpectrumBin e = eA;
  if (8.0f * errorB < power && 2.0f * errorB < errorA) {
    errorA = errorB = power = 0.0f;
    std::memcpy(a, hb, sizeof(a));
    // The step below must use the error of the coefficients just restored.
    e = eB;
  }
  // A quiet reference would let noise steer the filter, so adaptation pauses while filtering and
  // comparison go on. The step is divided by the reference power to make its size independent of
  // loudness.
  if (r > kQuietReference) {
    const float mu = 0.5f / (r + 100.0f);
    for (int r2 = 0; r2 < 2; ++r2)
      for (int t = 0; t < TIME_DELAY_TAPS; ++t) {
        const SpectrumBin x = h[r2][(s - t + TIME_DELAY_TAPS) % TIME_DELAY_TAPS];
        a[r2][t].re += mu * (e.re * x.re + e.im * x.im);
        a[r2][t].im += mu * (e.im * x.re - e.re * x.im);
      }
  }
}

// Where probe b's held filter peaks, voted one frame early (two when the tap before the
// peak carries at least a quarter of it) so that the echo filter keeps some lead.
void CastVote(int b, bool reference2On, TimeDelayEstimatorState* st) {
  float profiles[2][TIME_DELAY_TAPS];
  for (int r2 = 0; r2 < 2; ++r2)
    for (int t = 0; t < TIME_DELAY_TAPS; ++t)
      profiles[r2][t] = std::fabs(st->held[b][r2][t].re) + std::fabs(st->held[b][r2][t].im);
  float peak = 0.0f;
  int index = 0, profile = 0;
  for (int r2 = 0; r2 < (reference2On ? 2 : 1); ++r2)
    for (int t = 0; t < TIME_DELAY_TAPS; ++t)
      if (profiles[r2][t] > peak) peak = profiles[r2][t], index = t, profile = r2;
  if (!(peak > kMinimumPeak)) return;
  if (index == 0) {
    st->votes[0] += 1;
    return;
  }
  const float* m = profiles[profile];
  // A peak at tap 7 votes for 6, or for 5 when tap 6 exceeds a quarter of it. From tap 1 the
  // second case would give -1, hence the limit at 0.
  int j = m[index] < 4.0f * m[index - 1] ? index - 2 : index - 1;
  if (j < 0) j = 0;
  st->votes[j] += 1;
}

void Decide(TimeDelayEstimatorState* st) {
  int best = 0;
  for (int j = 1; j < TIME_DELAY_TAPS; ++j)
    if (st->votes[j] > st->votes[best]) best = j;
  if (st->votes[best] <= kMinimumVotes) return;
  // From a delay of 8, a candidate of 12 changes nothing, 16 is taken, and 4 is taken at once.
  // Equal votes favour the shorter delay.
  st->candidate = 4 * best;
  // Longer only by more than a frame; shorter at once.
  if (st->delay + 4 < st->candidate) st->delay = st->candidate;
  else if (st->candidate < st->delay) st->delay = st->candidate;
  if (st->delay > TIME_DELAY_MAX) st->delay = TIME_DELAY_MAX;
}

}  // namespace

void TimeDelay_Estimator_Init(TimeDelayEstimatorState* This) {
  AEC_ASSERT(This != NULL);
  std::memset(This, 0, sizeof(*This));
}

void TimeDelay_Estimator_DelayProbes(const float* micSpectrum, SpectrumBin* probes, TimeDelayEstimatorState* This,
                                     int32_t delay) {
  // The division drops part frames: a delay of 10 reads two frames back. One wrap is enough only
  // for delays from 0 to below 4 * TIME_DELAY_TAPS. The loop stores before it reads, so delay 0
  // returns the current frame.
  int back = This->ringIndex - delay / 4;
  if (back < 0) back += TIME_DELAY_TAPS;
  for (int b = 0; b < TIME_DELAY_PROBES; ++b) {
    const int k = TIME_DELAY_FIRST_PROBE_BIN + 2 * b;
    This->ring[b][This->ringIndex] = {micSpectrum[2 * k], micSpectrum[2 * k + 1]};
    probes[b] = This->ring[b][back];
  }
  This->ringIndex = (This->ringIndex + 1) % TIME_DELAY_TAPS;
}

void TimeDelay_Estimator_Update(const SpectrumBin* probes, const float* reference1, const float* reference2,
                                int32_t reference2Off, TimeDelayEstimatorState* This) {
  const int s = This->frameCount % TIME_DELAY_TAPS;
  for (int b = 0; b < TIME_DELAY_PROBES; ++b) {
    const int k = TIME_DELAY_FIRST_PROBE_BIN + 2 * b;
    This->history[b][0][s] = {reference1[2 * k], reference1[2 * k + 1]};
    // Zeros keep a switched-off second reference out of the filter output and the power sum, and
    // its spectrum is not read.
    This->history[b][1][s] = reference2Off ? SpectrumBin{0, 0} : SpectrumBin{reference2[2 * k], reference2[2 * k + 1]};
    UpdateProbe(b, probes[b], s, This);
  }
  const int p = This->frameCount % kVotePeriod;
  if (p == 0) std::memset(This->votes, 0, sizeof(This->votes));
  if (p < TIME_DELAY_PROBES) CastVote(p, !reference2Off, This);
  if (p == TIME_DELAY_PROBES) Decide(This);
  This->frameCount += 1;
}
