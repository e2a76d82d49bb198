#pragma once
// Clock-drift measurement of the linear echo path: the phase of the microphone against the
// echo predicted by older filter snapshots grows linearly with frequency when the two
// sound cards' clocks differ. A grid of linear-phase patterns finds that fractional delay;
// a small gain integrates it into the filter state's clockScale (AdaptiveFilter.h).
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"

constexpr int PHASE_TABLE_ROWS = 16;
constexpr int PHASE_TABLE_BINS = 271;  // bins 0..270

using PhaseTable = SpectrumBin[PHASE_TABLE_ROWS][PHASE_TABLE_BINS];
// Row i, bin k: e^(-j 2 pi i k / 16384), a delay of 0.1171875 samples per row.
const PhaseTable& PhaseTableFine();
// Row i, bin k: e^(-j 2 pi i k / 1024), a delay of 1.875 samples per row.
const PhaseTable& PhaseTableCoarse();

// The integrator's state; one per echo canceller (inside its AdaptiveFilterState).
struct ClockDriftState {
  int32_t callCount;
  float fineMode;    // 1 or 0
  float stepFactor;  // gain of fine-mode increments, 0.005..1
  float increment;   // the last one computed
  float accumulator;  // fine-mode increments since the last step adjustment
  uint32_t accumulatedCount;
};

void ClockDrift_Init(ClockDriftState* state);
