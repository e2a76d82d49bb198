#pragma once
// The echo coupling per region of ParsPartTab and microphone: how much of the far end's
// power comes back as echo. It follows the echo estimate while the linear filter removes
// the echo well (coupling) and drifts slowly otherwise (couplingSlow); talk detection
// divides by it. One record per echo canceller, its frame pipeline's thread only.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/AdaptiveFilter.h"
#include "media_processor/algorithm/audio/aec/common/MinTracker.h"

struct CouplingEstimate {
  float farEnv[ADAPTIVE_FILTER_BANDS];
  MinTracker farTrackers[ADAPTIVE_FILTER_BANDS];
  float hold[ADAPTIVE_FILTER_BANDS];  // 5 after far-end activity in the region
  float echoEnv[ADAPTIVE_FILTER_SLOTS][ADAPTIVE_FILTER_BANDS];
  float coupling[ADAPTIVE_FILTER_SLOTS][ADAPTIVE_FILTER_BANDS];
  float couplingSlow[ADAPTIVE_FILTER_SLOTS][ADAPTIVE_FILTER_BANDS];
  float farSum;
  float release;  // of the envelopes, 1 - e^-0.125
  float slowRelease;
  float stepUp;  // 10^0.004
  float minCoupling;
  int32_t converged;  // frames of good echo return in region 1
};

void Coupling_Init(CouplingEstimate* c);
// One frame while the far end is active. bandEcho, bandMic, bandResid: [microphone][region]
// sums of the echo estimate, microphone and residual power; mics: the micCount
// microphones in use. Returns 2 until region 1 has shown good echo return in more than
// 100 frames, then the number of regions 1..5 updated with good echo return.
int32_t Coupling_Update(const float* bandFar, const float (*bandEcho)[ADAPTIVE_FILTER_BANDS], int32_t micCount,
                        const int32_t* mics, const float (*bandMic)[ADAPTIVE_FILTER_BANDS],
                        const float (*bandResid)[ADAPTIVE_FILTER_BANDS], CouplingEstimate* c);
