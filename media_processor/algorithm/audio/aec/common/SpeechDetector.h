#pragma once
// Near-end speech in the echo-cancelled spectrum: per bin, error power that stands above
// the residual echo, weighted by the inverse noise (kept only where enough neighbours
// agree); per frame, the speech and talk flags and the hangovers that hold the post
// filter's ceiling up. One record per processed channel of an echo canceller, used by its
// frame pipeline's thread only. Reads the speech threshold, high-band weight and gate
// switch of its canceller's tuning record.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/AudioCoreTuning.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"

struct SpeechDetector {
  float snr[NUMBER_OF_BANDS];  // near-end speech measure per bin; 0 where none
  float level;                 // RMS of the de-emphasised error spectrum
  int32_t speechFlag;
  int32_t nearEndTalk;  // speechFlag confirmed by the talk hangover
  int32_t talkHangover;
  int32_t talkCount;
  int32_t silenceCount;
  int32_t strongRegion;  // region 1 passed the speech threshold
  int32_t loudFlag;
  int32_t gainHangover;  // 0..55; the post filter's ceiling follows it
  int32_t gainHoldTimer;
  int32_t quietCount;
  float highBandLevel;
};

// Stops the process unless every region end lies in 1..NUMBER_OF_BANDS.
void SpeechDetector_CheckRegions(const int* ParsPartTab);
void SpeechDetector_Init(SpeechDetector* This);
// errorPower: |E|^2 of the echo-cancelled spectrum; bins 0, 1 and binCount.. are cleared
// in the caller's array. residualEcho: EchoEnvelope.estimate of the channel. noiseWeight:
// NoiseFloorState.inverseGain. echoState: 1 far end silent, 2 far-end single talk, 3
// otherwise.
void SpeechDetector_Update(float* errorPower, const float* residualEcho, const float* deemphasis,
                           const float* noiseWeight, int32_t echoState, int32_t binCount,
                           const AudioCoreTuning* tuning, SpeechDetector* This);
