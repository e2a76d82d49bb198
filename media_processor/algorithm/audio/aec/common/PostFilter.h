#pragma once
// Suppression of the residual echo: per-bin gains from the speech detector's measure,
// smoothed across bins and frames and held between a floor and a ceiling, applied to the
// echo-cancelled spectrum, with comfort noise shaped like the background filling what is
// removed. Two more operations make a spectrum of comfort noise alone. One record per
// processed channel of an echo canceller, used by its frame pipeline's thread only; the
// noise generator's seed runs on across frames and across the three operations.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"
#include "media_processor/algorithm/audio/aec/common/NoisePSD.h"
#include "media_processor/algorithm/audio/aec/common/SpeechDetector.h"

constexpr int16_t POST_FILTER_NOISE_SEED = 17666;
constexpr int32_t POST_FILTER_FULL_FLOORS = 999;  // gainHangover value selecting full floors

struct PostFilter {
  float smoothed[NUMBER_OF_BANDS];  // speech measure smoothed over frames
  int32_t strongHold;               // frames left on the soft gain profile
  float release;
  float noiseRatio;
  int16_t noiseSeed;
  // The switches of the echo canceller's enable flags 2, 16, 32 and 64.
  int32_t comfortNoise;
  int32_t reducedNoise;  // lower floors and noise scales
  int32_t stageSwitch;
  int32_t levelControl;  // make-up gain of the channel's level controller
};

// The comfort-noise generator: the next seed, used as r / 32768 in [-1, 1).
int16_t PostFilter_NextNoise(int16_t* seed);

// Leaves comfortNoise as the enable flags set it.
void PostFilter_Init(PostFilter* This);
// spectrum: 960 interleaved bins, changed in place below binCount (bins 0 and 1 cleared).
// noiseFloor's threshold gives the comfort noise's amplitude; weight: per-bin scale.
// gainHangover: normally detector->gainHangover; POST_FILTER_FULL_FLOORS selects full
// floors. spareScale is not read.
void PostFilter_Apply(float* spectrum, const SpeechDetector* detector, const NoiseFloorState* noiseFloor,
                      const float* weight, int32_t echoState, int32_t gainHangover, float spareScale, float gainScale,
                      int32_t binCount, PostFilter* This, uint8_t strongSuppression);
// The whole spectrum replaced by comfort noise below binCount, zero above.
void PostFilter_ComfortNoise(float* spectrum, const NoiseFloorState* noiseFloor, const float* weight,
                             int32_t binCount, PostFilter* This, uint8_t strongSuppression, float scale);
// Unweighted comfort noise at full scale on bins 2..879, zero elsewhere.
void PostFilter_NoiseFill(float* spectrum, const NoiseFloorState* noiseFloor, PostFilter* This);
