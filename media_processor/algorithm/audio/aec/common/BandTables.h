#pragma once
// Per-bin weights of the post filter and the comfort noise, one table per microphone kind:
// 960 linear gains from piecewise-linear dB curves. BandTable4 is flat. Written by
// design_guard_band_tables.py.
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"

extern const float BandTable1[NUMBER_OF_BANDS];
extern const float BandTable2[NUMBER_OF_BANDS];
extern const float BandTable3[NUMBER_OF_BANDS];
extern const float BandTable4[NUMBER_OF_BANDS];
extern const float BandTable5[NUMBER_OF_BANDS];
