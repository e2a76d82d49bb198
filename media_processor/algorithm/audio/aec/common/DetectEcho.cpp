/*
 * Reduces both sides to five band amplitudes, takes the gap between a fast and a slow average as
 * each band's fluctuation, and correlates the far end's fluctuation of three frames ago with the
 * microphone's over the last 16 frames. When the bands' best lags agree at a high correlation for
 * long enough, their mean becomes the confirmed lag. Detection is decided anew on every frame,
 * using the correlation at the lag that was confirmed before it. The averages and rings advance by
 * one step per call, so frames must arrive in order.
 */
#include "media_processor/algorithm/audio/aec/common/DetectEcho.h"

#include <cmath>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

namespace {

constexpr int kBands = 5;
constexpr int kLags = 16;
constexpr float kFarSilence = 20000.0f;  // delayed far energy of the 1.2 kHz band

// Energy of the 15 bins around 16 (b + 1), of one spectrum or of the sum of two.
float BandEnergy(const float* a, const float* b, bool sum, int band) {
  const int centre = 16 * (band + 1);
  float energy = 0.0f;
  for (int k = centre - 7; k <= centre + 7; ++k) {
    float re = a[2 * k], im = a[2 * k + 1];
    if (sum) {
      re += b[2 * k];
      im += b[2 * k + 1];
    }
    energy += re * re + im * im;
  }
  return energy;
}

}  // namespace

void DetectEcho_Init(DetectEchoState* state) {
  AEC_ASSERT(state != NULL);
  state->ringIndex = 0;
  state->confirmedLag = 0.0f;
  std::memset(state->micFast, 0, sizeof(state->micFast));
  std::memset(state->micSlow, 0, sizeof(state->micSlow));
  std::memset(state->farFast, 0, sizeof(state->farFast));
  std::memset(state->farSlow, 0, sizeof(state->farSlow));
  std::memset(state->micFluctPower, 0, sizeof(state->micFluctPower));
  std::memset(state->farFluctPower, 0, sizeof(state->farFluctPower));
  std::memset(state->micFluctRing, 0, sizeof(state->micFluctRing));
  std::memset(state->micNormRing, 0, sizeof(state->micNormRing));
  std::memset(state->xcorr, 0, sizeof(state->xcorr));
}

void DetectEcho(const float* farA, const float* farB, const float* micA, const float* micB,
                uint32_t* outDetected, float* outDelay, int32_t sumPairs, DetectEchoState* state) {
  const bool sum = sumPairs != 0;
  const int idx = state->ringIndex;
  float delayedFar[kBands];
  for (int b = 0; b < kBands; ++b) {
    const float farEnergy = BandEnergy(farA, farB, sum, b);
    // The oldest entry is read before the shift, so the far energy used below is exactly three
    // frames old.
    delayedFar[b] = state->farDelay[0][b];
    state->farDelay[0][b] = state->farDelay[1][b];
    state->farDelay[1][b] = state->farDelay[2][b];
    state->farDelay[2][b] = farEnergy;
  }

  const int confirmed = static_cast<int>(state->confirmedLag);
  float bestLag[kBands], bestCorr[kBands];
  float corrAtConfirmed = 0.0f;
  for (int b = 0; b < kBands; ++b) {
    const float am = std::sqrt(BandEnergy(micA, micB, sum, b));
    const float af = std::sqrt(delayedFar[b]);
    state->micFast[b] = 0.8f * state->micFast[b] + 0.2f * am;
    state->farFast[b] = 0.8f * state->farFast[b] + 0.2f * af;
    state->micSlow[b] = 0.975f * state->micSlow[b] + 0.025f * am;
    state->farSlow[b] = 0.975f * state->farSlow[b] + 0.025f * af;
    const float m = state->micFast[b] - state->micSlow[b];
    const float f = state->farFast[b] - state->farSlow[b];
    state->micFluctRing[b][idx] = m;
    state->micFluctPower[b] = 0.975f * state->micFluctPower[b] + 0.025f * m * m;
    // Stored per frame so that an old fluctuation is later scaled by the deviation of its own
    // time; 0.001 keeps the division finite on silence.
    state->micNormRing[b][idx] = 1.0f / (std::sqrt(state->micFluctPower[b]) + 0.001f);
    state->farFluctPower[b] = 0.975f * state->farFluctPower[b] + 0.025f * f * f;
    const float fn = 1.0f / (std::sqrt(state->farFluctPower[b]) + 0.001f);

    // Starting from 0, a band without a positive correlation reports lag 0, and a tie keeps the
    // shorter lag.
    bestCorr[b] = 0.0f;
    bestLag[b] = 0.0f;
    for (int j = 0; j < kLags; ++j) {
      const int r = (j + idx) % kLags;  // the slot written j frames ago
      // The far value is three frames old, so a match at j = 1 means the microphone follows the
      // far end by two frames, reported as 1 - 3 = -2.
      state->xcorr[b][j] = 0.975f * state->xcorr[b][j] + 0.025f * f * state->micFluctRing[b][r];
      const float c = state->micNormRing[b][r] * state->xcorr[b][j] * fn;
      if (c > bestCorr[b]) {
        bestCorr[b] = c;
        bestLag[b] = static_cast<float>(j);
      }
    }
    // A confirmed lag is below 14, so it always indexes the rings.
    corrAtConfirmed += state->micNormRing[b][(confirmed + idx) % kLags] * state->xcorr[b][confirmed] * fn;
  }

  float lagSum = 0.0f, corrSum = 0.0f;
  for (int b = 0; b < kBands; ++b) {
    lagSum += bestLag[b];
    corrSum += bestCorr[b];
  }
  const float meanLag = 0.2f * lagSum;
  const float meanCorr = 0.2f * corrSum;
  float spread = 0.0f;
  // Lags 4, 4, 5, 4 and 8 have mean 5 and spread 3, so one stray band is enough to reject the
  // frame.
  for (int b = 0; b < kBands; ++b) spread = std::fmax(spread, std::fabs(meanLag - bestLag[b]));

  if (meanCorr > 0.9f && spread < 2.0f && meanLag >= 0.0f && meanLag < 14.0f) {
    // The comparison is with the previous qualifying mean, not the first of the run, so a slow
    // drift keeps the count going; confirmation takes 21 close steps in a row.
    if (std::fabs(state->candidateLag - meanLag) < 2.0f) ++state->stableCount;
    else state->stableCount = 0;
    state->candidateLag = meanLag;
    if (state->stableCount > 20) {
      state->confirmedLag = meanLag;
      state->stableCount = 0;
    }
  } else {
    state->stableCount = 0;
  }

  uint32_t detected = 0.2f * corrAtConfirmed > 0.9f && state->confirmedLag >= 0.0f &&
                      std::fabs(state->confirmedLag - meanLag) < 2.0f && spread < 2.0f;
  if (delayedFar[2] < kFarSilence) detected = 0;

  state->ringIndex = idx == 0 ? kLags - 1 : idx - 1;
  *outDetected = detected;
  *outDelay = state->confirmedLag - 3.0f;
}
