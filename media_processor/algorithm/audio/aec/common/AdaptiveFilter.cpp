/*
 * Removes loudspeaker echo from one microphone's spectrum, bin by bin and in place.
 * AdaptiveFilter_Mono_Second clears the frame's sums, picks the history slots and runs FilterBin
 * over three regions of bins, whose filters get shorter as the bins rise. FilterBin carries its
 * knowledge from frame to frame in the far-end history, the two filters and three smoothed powers.
 * AdaptiveFilter_Mono_Init must run before the first frame.
 */
#include "media_processor/algorithm/audio/aec/common/AdaptiveFilter.h"

#include <cstring>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/algorithm/audio/aec/common/ComplexBinMath.h"

const int ParsPartTab[ADAPTIVE_FILTER_BANDS] = {12, 24, 60, 140, 280, 959};

namespace {

// Weight of the newest frame in the smoothed powers: 0.03 averages over about 33 frames, 0.05 over
// about 20.
constexpr float kRegion1Smoothing = 0.03f;
constexpr float kRegion23Smoothing = 0.05f;
constexpr float kDiverged = 8.0f;  // error power beyond this many times the microphone's

// One bin's far-end history, its filter pair of the processed slot and where it sits.
struct BinFilter {
  SpectrumBin* history;
  SpectrumBin* adaptive;
  SpectrumBin* held;
  int taps;
  int newest;
  float smoothing;
};

struct FrameContext {
  const float* farEnd;
  float* mic;
  int channel;
  float threshold;
  const float* coupling;  // the channel's six
  const float* noise;     // the channel's
  bool countsInTotal;
};

void FilterBin(int k, const BinFilter& f, const FrameContext& frame, AdaptiveFilterState* s) {
  const int c = frame.channel;
  const int band = AdaptiveFilter_Band(k);
  const SpectrumBin x{frame.farEnd[2 * k], frame.farEnd[2 * k + 1]};
  const float pX = BinPower(x);
  s->bandFar[band] += pX;
  s->farPower[k] = pX;
  // Stored before the span and the predictions are taken, so tap 0 works on this frame's far end.
  f.history[f.newest] = x;

  float span = 0.0f;
  for (int t = 0; t < f.taps; ++t) span += BinPower(f.history[t]);
  // The step shrinks as the far-end power in the history grows, and the 100 keeps it finite in
  // silence: a span of 900 gives 0.0005, a span of 0 gives 0.005.
  const float mu = 0.5f / (span + 100.0f);

  const SpectrumBin d{frame.mic[2 * k], frame.mic[2 * k + 1]};
  const float pD = BinPower(d);
  s->bandMic[c][band] += pD;
  float& micPower = s->micPower[c][k];
  float& errorA = s->errorPowerA[c][k];
  float& errorB = s->errorPowerB[c][k];
  micPower += f.smoothing * (pD - micPower);

  SpectrumBin yA{0.0f, 0.0f}, yB{0.0f, 0.0f};
  for (int t = 0; t < f.taps; ++t) {
    // Tap t looks t frames back around the ring; adding taps keeps the index from going negative.
    // With newest 2, t 5 and 13 taps it is slot 10.
    const SpectrumBin h = f.history[(f.newest - t + f.taps) % f.taps];
    const SpectrumBin a = f.adaptive[t], b = f.held[t];
    yA.re += h.re * a.re - h.im * a.im;
    yA.im += h.re * a.im + h.im * a.re;
    yB.re += h.re * b.re - h.im * b.im;
    yB.im += h.re * b.im + h.im * b.re;
  }
  const SpectrumBin eA{d.re - yA.re, d.im - yA.im};
  const SpectrumBin eB{d.re - yB.re, d.im - yB.im};
  const float pEA = BinPower(eA), pEB = BinPower(eB);
  errorB += f.smoothing * (pEB - errorB);
  errorA += f.smoothing * (pEA - errorA);

  // Ties go to the held filter.
  const bool held = pEB <= pEA;
  // The output is fixed before the copying below, so a copied filter first reaches the output in
  // the next frame.
  const SpectrumBin out = held ? eB : eA;
  const float echo = held ? BinPower(yB) : BinPower(yA);
  const float residual = held ? pEB : pEA;
  frame.mic[2 * k] = out.re;
  frame.mic[2 * k + 1] = out.im;
  s->echoPower[c][k] = echo;
  s->bandEcho[c][band] += echo;
  s->residualPower[c][k] = residual;
  s->bandResidual[c][band] += residual;
  if (frame.countsInTotal) s->totalResidual[c] += residual;

  const size_t filterBytes = sizeof(SpectrumBin) * size_t(f.taps);
  // The powers matter only relative to each other, so all three restart together. Zeroed powers
  // also fail the strict comparisons that follow, so at most one of the four branches acts in a
  // frame.
  if (errorA > kDiverged * micPower) {
    std::memset(f.adaptive, 0, filterBytes);
    errorA = errorB = micPower = 0.0f;
  } else if (kDiverged * errorA < micPower && 2.0f * errorA < errorB) {
    // The adaptive filter must beat both the microphone and the held filter clearly: with
    // microphone power 100, errorA 10 and errorB 25, 80 < 100 and 20 < 25, so it is copied.
    errorA = errorB = micPower = 0.0f;
    std::memcpy(f.held, f.adaptive, filterBytes);
  }
  SpectrumBin e = eA;
  if (errorB > kDiverged * micPower) {
    std::memset(f.held, 0, filterBytes);
    errorA = errorB = micPower = 0.0f;
  } else if (kDiverged * errorB < micPower && 2.0f * errorB < errorA) {
    errorA = errorB = micPower = 0.0f;
    std::memcpy(f.adaptive, f.held, filterBytes);
    // The adaptive filter now has the held coefficients, so its update must use the error those
    // made.
    e = eB;
  }

  // Adapt only where the expected echo stands well above the noise.
  if (frame.threshold * frame.noise[k] < span * frame.coupling[band]) {
    for (int t = 0; t < f.taps; ++t) {
      const SpectrumBin h = f.history[(f.newest - t + f.taps) % f.taps];
      // e * conj(h)
      f.adaptive[t].re += mu * (e.re * h.re + e.im * h.im);
      f.adaptive[t].im += mu * (e.im * h.re - e.re * h.im);
    }
  }
}

}  // namespace

// Counts the band ends at or below the bin: 11 gives 0, 12 gives 1, 300 gives 5. The loop stops at
// the last band, so a higher bin cannot index past the band arrays.
int AdaptiveFilter_Band(int bin) {
  int band = 0;
  while (band < ADAPTIVE_FILTER_BANDS - 1 && bin >= ParsPartTab[band]) ++band;
  return band;
}

void AdaptiveFilter_Mono_Init(AdaptiveFilterState* This) {
  AEC_ASSERT(This != NULL);
  // Must come first, as it would wipe the clock scale set below.
  std::memset(This, 0, sizeof(*This));
  This->clockScale = 1.0;
  ClockDrift_Init(&This->clockDrift);
  // Built here once so that no frame pays for it.
  PhaseTableFine();
  PhaseTableCoarse();
}

float AdaptiveFilter_Mono_Second(float* const* spectra, const float* farEnd, int32_t BestMic,
                                 int32_t /*secondaryMic*/, int32_t NumberOfMics, const float* coupling,
                                 const NoisePSDState* noise, int32_t mode, int32_t limit,
                                 AdaptiveFilterState* This) {
  // Written without spaces: the text is what the failure prints.
  AEC_ASSERT(BestMic<NumberOfMics);
  AdaptiveFilterState* s = This;
  const int c = BestMic;
  // In far-end single talk a four times weaker echo is enough to adapt. With noise 2 and coupling
  // 0.5 the span must exceed 400 there, and 1600 in the other modes.
  FrameContext frame{farEnd, spectra[c], c, mode == 2 ? 100.0f : 400.0f, coupling + ADAPTIVE_FILTER_BANDS * c,
                     noise[c].noise, true};

  // Cleared for every microphone although one is processed, so the others read 0 and not an older
  // frame's sum.
  for (int m = 0; m < NumberOfMics; ++m) s->totalResidual[m] = 0.0f;
  std::memset(s->bandFar, 0, sizeof(s->bandFar));
  std::memset(s->bandEcho, 0, sizeof(s->bandEcho));
  std::memset(s->bandMic, 0, sizeof(s->bandMic));
  std::memset(s->bandResidual, 0, sizeof(s->bandResidual));
  // This index moves before use and frameCount moves at the end, so the first frame after Init
  // fills slot 1 of history1 but slot 0 of the other two.
  s->historyIndex = (s->historyIndex + 1) % REGION1_TAPS;
  s->usedMicCount = 1;
  s->usedMics[0] = c;

  for (int k = LOW_BIN; k < REGION1_END; ++k)
    FilterBin(k, {s->history1[k], s->adaptive1[c][k], s->held1[c][k], REGION1_TAPS, s->historyIndex, kRegion1Smoothing},
              frame, s);
  const int newest2 = s->frameCount % REGION2_TAPS;
  for (int k = REGION1_END; k < REGION2_END; ++k)
    FilterBin(k, {s->history2[k], s->adaptive2[c][k], s->held2[c][k], REGION2_TAPS, newest2, kRegion23Smoothing},
              frame, s);
  // Bins from REGION2_END on still add to the band sums, but not to totalResidual.
  frame.countsInTotal = false;
  const int newest3 = s->frameCount % REGION3_TAPS;
  for (int k = REGION2_END; k < limit; ++k)
    FilterBin(k, {s->history3[k], s->adaptive3[c][k], s->held3[c][k], REGION3_TAPS, newest3, kRegion23Smoothing},
              frame, s);

  // Only the processed channel's spectrum goes on, and in the single-channel set-up that is
  // channel 0.
  for (int k = limit; k < NUMBER_OF_BANDS; ++k) spectra[0][2 * k] = spectra[0][2 * k + 1] = 0.0f;
  s->frameCount += 1;
  return 0.0f;
}
