#pragma once
// Stationary noise per spectral bin: a minimum-statistics tracker over smoothed power
// spectra (NoisePSD), and its slow conversion, 24 bins per frame, into the gain and
// threshold tables the later stages read (NoiseFloor). One record per tracked channel,
// used by the frame pipeline's thread only.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"

struct NoisePSDState {
  float smoothed[NUMBER_OF_BANDS];
  float minimum[NUMBER_OF_BANDS];  // of smoothed since the last refresh
  float noise[NUMBER_OF_BANDS];    // the estimate; at least 10 after the first refresh
  float alphaSmooth;
  float alphaFast;  // when the minimum lies below the estimate
  float alphaSlow;  // when it lies above
  int32_t counter;  // unfrozen frames since the last refresh
};

struct NoiseFloorState {
  float inverseGain[NUMBER_OF_BANDS];  // 1.0307293 / (noise + 1)
  float threshold[NUMBER_OF_BANDS];    // 3.2 sqrt(noise)
  float total;                         // noise over bins 2..HighBin-1, last whole sweep
  float partialSum;
  int32_t position;  // next bin of the sweep
};

void NoisePSD_Init(NoisePSDState* This);
// One frame of |X[k]|^2. Does nothing at all while hold > 0. HighBin: bins processed,
// at most NUMBER_OF_BANDS.
void NoisePSD(const float* power, int32_t hold, int32_t HighBin, NoisePSDState* This);
void NoiseFloor_Init(NoiseFloorState* state);
// One slice of the sweep over noise[2..HighBin-1]; LOW_BIN < HighBin <= NUMBER_OF_BANDS.
void NoiseFloor(const float* noise, int32_t HighBin, NoiseFloorState* state);
