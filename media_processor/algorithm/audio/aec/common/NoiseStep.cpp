#include "media_processor/algorithm/audio/aec/common/NoiseStep.h"

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

namespace {

constexpr int32_t kNoiseStepHold = 10;
constexpr float kNoiseStepLoud = 10.0f;  // times the tracked floor

}  // namespace

void NoiseStep_InitTracker(MinTracker* track) { MinTracker_Init(100, 2e12f, 1000.0f, 0.25f, track); }

void NoiseStep(const float* power, MinTracker* track, NoisePSDState* noisePsd, NoiseFloorState* noiseFloor,
               float energy) {
  AEC_ASSERT(power != NULL && track != NULL && noisePsd != NULL && noiseFloor != NULL);
  MinTracker_Update(track, energy);
  // Speech or echo would lift the noise estimate: freeze it for a while after them.
  if (energy > kNoiseStepLoud * track->ShortSmooth) track->Hold = kNoiseStepHold;
  else if (track->Hold > 0) --track->Hold;
  NoisePSD(power, track->Hold, NUMBER_OF_BANDS, noisePsd);
  NoiseFloor(noisePsd->noise, NUMBER_OF_BANDS, noiseFloor);
}
