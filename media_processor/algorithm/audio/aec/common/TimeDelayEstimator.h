#pragma once
// Keeps the far-end reference in step with its echo, in whole 5 ms units: per probe bin
// (12 bins, 1500 to 2050 Hz) a small two-filter NLMS predicts the microphone from the
// reference over 8 frames, and once a second the positions of the held filters' peaks
// vote for the delay to give the reference. Probes and reference are delayed alike, so
// the filters always see the raw lag. One estimator per microphone channel of one echo
// canceller, used by its frame pipeline's thread only.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"

constexpr int TIME_DELAY_PROBES = 12;
constexpr int TIME_DELAY_FIRST_PROBE_BIN = 60;  // probe b at bin 60 + 2b
constexpr int TIME_DELAY_TAPS = 8;
constexpr int TIME_DELAY_MAX = 20;  // units of 240 samples: 100 ms

struct TimeDelayEstimatorState {
  // [probe][reference 1 or 2][tap]
  SpectrumBin adaptive[TIME_DELAY_PROBES][2][TIME_DELAY_TAPS];
  SpectrumBin held[TIME_DELAY_PROBES][2][TIME_DELAY_TAPS];
  SpectrumBin history[TIME_DELAY_PROBES][2][TIME_DELAY_TAPS];
  float probeErrorB[TIME_DELAY_PROBES];
  float probeErrorA[TIME_DELAY_PROBES];
  float probePower[TIME_DELAY_PROBES];
  SpectrumBin ring[TIME_DELAY_PROBES][TIME_DELAY_TAPS];  // past microphone probes
  int32_t ringIndex;
  int32_t votes[TIME_DELAY_TAPS];
  int32_t frameCount;
  int32_t delay;      // 0, 4, ..., 20
  int32_t candidate;  // the last winning vote x 4
};

void TimeDelay_Estimator_Init(TimeDelayEstimatorState* This);
// Stores this frame's probe bins of micSpectrum (960 interleaved bins) and gives in
// probes[12] those of delay/4 frames back.
void TimeDelay_Estimator_DelayProbes(const float* micSpectrum, SpectrumBin* probes, TimeDelayEstimatorState* This,
                                     int32_t delay);
// One frame of the probe predictors against the delayed reference spectra; non-zero
// reference2Off feeds zeros for reference 2. Decides a new delay on frames 12 mod 50.
void TimeDelay_Estimator_Update(const SpectrumBin* probes, const float* reference1, const float* reference2,
                                int32_t reference2Off, TimeDelayEstimatorState* This);
