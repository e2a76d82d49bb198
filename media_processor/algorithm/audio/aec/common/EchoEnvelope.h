#pragma once
// The residual echo the linear filter leaves, per bin: the echo estimate's power held at
// its peaks (decaying by 0.7 a frame) and scaled by the talk state. One record per
// microphone channel of an echo canceller, used by its frame pipeline's thread only.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/AdaptiveFilter.h"

struct EchoEnvelope {
  float envelope[NUMBER_OF_BANDS];  // peak-held echo power
  float estimate[NUMBER_OF_BANDS];  // residual echo (output)
  float regionGain[ADAPTIVE_FILTER_BANDS];
  float regionFloor[ADAPTIVE_FILTER_BANDS];  // echo power below this counts as none
  float echoLevel;                           // 2 x de-emphasised echo power / 960
};

void EchoEnvelope_Init(EchoEnvelope* This);
// echoState: 1 far end silent (no residual), 2 far-end single talk (8 x the envelope),
// otherwise the region's gain. Bins LOW_BIN..binCount-1.
void EchoEnvelope_Update(const float* echoPower, const float* deemphasis, int32_t echoState, int32_t binCount,
                         EchoEnvelope* This);
