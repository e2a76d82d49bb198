#pragma once
// Near-end activity while the far end talks, and the choice of and cross-fade between
// microphones, on 8- and 16-bin groups of the 960-bin spectra. An echo canceller keeps
// three records: the first for talk detection, the third for the microphone choice (the
// second is set up and not used). Its frame pipeline's thread only.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/AudioCoreTuning.h"
#include "media_processor/algorithm/audio/aec/common/NoisePSD.h"

constexpr int TALK_DETECT_GROUPS = 60;  // 30 used by talk detection, 9 by the choice

// The residual each 8-bin group from bin 12 may hold without counting, where the tuning
// record's first switch turns the noise-based allowance off.
extern const float TalkDetect_GroupThresholds[TALK_DETECT_GROUPS];

struct TalkDetectState {
  float groupEnv[TALK_DETECT_GROUPS];  // peak-held far-end (or best microphone) power
  float attenuation;                   // 10^-0.08
  int32_t active;                      // frames of near-end activity (talk), of cross-fade (choice)
  int32_t choice;                      // the microphone chosen
  float threshold;                     // the tuning record's talk threshold, refreshed per frame
  float lowMix;                        // the tuning record's low-mix value, refreshed per frame
  float result;
};

void TalkDetect_Init(TalkDetectState* t);
// residPow, farPow: 960 bin powers; coupling: six per-region echo couplings. Sets active
// (positive while near-end activity is found) and returns the weighted excess of the
// residual over the expected echo.
// tuning: the canceller's record, for its two switches and the group-table weight.
float TalkDetect(const float* residPow, const float* farPow, const float* noisePsd, const float* coupling,
                 const AudioCoreTuning* tuning, TalkDetectState* t);
// spectra[m]: microphone m's 960 interleaved bins; noiseRecords: the microphones' records
// one after the other. A score above 2 chooses its microphone and starts a cross-fade of
// 35 frames. Returns the best score.
float MicChoice(const float* const* spectra, int32_t best, const NoisePSDState* noiseRecords, int32_t micCount,
                TalkDetectState* t);
// Mixes microphone from (the chosen one during a cross-fade) into microphone to, fading
// out over the cross-fade's frames (or over switchCount / 30 without one); bins 940..959
// untouched. Counts the cross-fade down.
void MicCrossfade(float* const* spectra, int32_t to, int32_t from, int32_t switchCount,
                  const NoisePSDState* noiseRecords, TalkDetectState* t);
