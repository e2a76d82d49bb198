/*
 * Estimates stationary noise per bin from the minima of smoothed power and spreads its conversion
 * into gain and threshold tables over many frames. NoisePSD writes the noise array; NoiseFloor,
 * called after it with that array, sweeps it slice by slice. Each keeps its own record, which its
 * Init must fill first.
 */
#include "media_processor/algorithm/audio/aec/common/NoisePSD.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

namespace {

constexpr float kStartPower = 2061458.5f;
constexpr float kMinimumReset = 2.0614585e12f;
constexpr float kNoiseFloorValue = 10.0f;
constexpr int kRefreshAfter = 50;
constexpr int kSlice = 24;
constexpr float kGainNumerator = 1.0307293f;
constexpr float kThresholdScale = 3.2f;

}  // namespace

void NoisePSD_Init(NoisePSDState* This) {
  AEC_ASSERT(This != NULL);
  std::fill(std::begin(This->smoothed), std::end(This->smoothed), kStartPower);
  std::fill(std::begin(This->minimum), std::end(This->minimum), kMinimumReset);
  std::fill(std::begin(This->noise), std::end(This->noise), kStartPower);
  // The three factors come to about 0.25, 0.92 and 0.12.
  This->alphaSmooth = 1.0f - std::exp(-0.2857143f);
  This->alphaFast = 1.0f - std::exp(-2.4999998f);
  This->alphaSlow = 1.0f - std::exp(-0.1249999851f);
  This->counter = 0;
}

void NoisePSD(const float* power, int32_t hold, int32_t HighBin, NoisePSDState* This) {
  AEC_ASSERT(This != NULL);
  // The bins past the arrays would be written, not only read.
  AEC_ASSERT(HighBin <= NUMBER_OF_BANDS);
  // The counter stops too, so a refresh is always based on the same number of frames that were
  // really used.
  if (hold > 0) return;
  for (int k = LOW_BIN; k < HighBin; ++k) {
    This->smoothed[k] += (power[k] - This->smoothed[k]) * This->alphaSmooth;
    if (This->smoothed[k] < This->minimum[k]) This->minimum[k] = This->smoothed[k];
  }
  // The first refresh comes on the 52nd unfrozen frame, later ones every 51.
  if (This->counter > kRefreshAfter) {
    This->counter = 0;
    for (int k = 0; k < HighBin; ++k) {
      // Falls are quick and rises slow: from an estimate of 1000, a minimum of 100 gives about
      // 174, a minimum of 2000 only about 1118.
      const float alpha = This->minimum[k] > This->noise[k] ? This->alphaSlow : This->alphaFast;
      This->noise[k] += alpha * (This->minimum[k] - This->noise[k]);
      // Far above normal powers, so the next smoothed value starts the new minimum.
      This->minimum[k] = kMinimumReset;
      if (This->noise[k] < kNoiseFloorValue) This->noise[k] = kNoiseFloorValue;
    }
  }
  ++This->counter;
}

void NoiseFloor_Init(NoiseFloorState* state) {
  AEC_ASSERT(state != NULL);
  std::fill(std::begin(state->inverseGain), std::end(state->inverseGain), 1000000.0f);
  std::fill(std::begin(state->threshold), std::end(state->threshold), 0.0f);
  state->total = 0.0f;
  state->partialSum = 0.0f;
  state->position = LOW_BIN;
}

void NoiseFloor(const float* noise, int32_t HighBin, NoiseFloorState* state) {
  AEC_ASSERT(HighBin > LOW_BIN);
  AEC_ASSERT(HighBin <= NUMBER_OF_BANDS);
  // With 960 bins a sweep takes 40 calls; the last slice has only 22 bins.
  const int end = std::min(state->position + kSlice, HighBin);
  for (int k = state->position; k < end; ++k) {
    state->inverseGain[k] = kGainNumerator / (noise[k] + 1.0f);
    // Noise must not be negative here; a value of 100 gives a threshold of 32.
    state->threshold[k] = kThresholdScale * std::sqrt(noise[k]);
    state->partialSum += noise[k];
  }
  state->position = end;
  if (state->position >= HighBin) {
    state->position = LOW_BIN;
    // Published only when the sweep is complete, so readers never see a partly added sum.
    state->total = state->partialSum;
    state->partialSum = 0.0f;
  }
}
