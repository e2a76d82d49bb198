#pragma once
// Picks the microphone that hears the near-end talker best: per frame, each of 40 bins
// from 1 kHz to 2.95 kHz votes for the microphone with the largest smoothed power above
// its own noise estimate, the current microphone counting 1.5 times; another microphone
// takes over only with more than 20 votes. One per echo canceller, its thread only.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/NoisePSD.h"

struct BestMicSelector {
  float smoothed[40][3];  // smoothed excess power per bin step and microphone
  float attack;
  float release;
  int32_t current;
  int32_t micCount;
  float bias;  // weight of the current microphone
};

void BestMicSelector_Init(BestMicSelector* selector);
// spectra[m]: microphone m's 960 complex bins; noiseRecords: the microphones' noise
// records one after the other. Returns the new current microphone.
int32_t BestMicSelector_Select(const float* const* spectra, const NoisePSDState* noiseRecords,
                               BestMicSelector* selector);
