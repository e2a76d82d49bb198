#pragma once
// Records of the echo canceller that are set up at creation (and again on a reset) but
// that no frame step reads: the band configuration, a band record and a level record.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/AdaptiveFilter.h"
#include "media_processor/algorithm/audio/aec/common/MinTracker.h"

struct BandConfig {
  int32_t bins;
  int32_t first;
  int32_t second;
};

struct BandRecord {
  MinTracker trackers[ADAPTIVE_FILTER_BANDS][2];
  float values[ADAPTIVE_FILTER_BANDS];
  float release;
  float stepUp;
  float minimum;
};

struct LevelRecord {
  float values[120];
  float attenuation;
  float threshold;
};

// (960, 5, 3).
void BandConfig_Init(BandConfig* b);
void BandRecord_Init(BandRecord* r);
void LevelRecord_Init(LevelRecord* r);
