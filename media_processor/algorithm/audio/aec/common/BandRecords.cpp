/*
 * Writes the start values of three records in full, so the same calls serve creation and a later
 * reset.
 */
#include "media_processor/algorithm/audio/aec/common/BandRecords.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

void BandConfig_Init(BandConfig* b) {
  AEC_ASSERT(b != NULL);
  *b = {NUMBER_OF_BANDS, 5, 3};
}

void BandRecord_Init(BandRecord* r) {
  AEC_ASSERT(r != NULL);
  for (int i = 0; i < ADAPTIVE_FILTER_BANDS; ++i) {
    for (MinTracker& tracker : r->trackers[i]) MinTracker_Init(100, 2.0614585e12f, 5e7f, 0.25f, &tracker);
    r->values[i] = 16.0f;
  }
  // About 0.1175, the share for a time constant of eight updates.
  r->release = float(1.0 - std::exp(-0.125));
  // About 1.0093, or 0.04 dB on a power.
  r->stepUp = std::pow(10.0f, 0.004f);
  r->minimum = 0.005f;
}

void LevelRecord_Init(LevelRecord* r) {
  AEC_ASSERT(r != NULL);
  std::fill(std::begin(r->values), std::end(r->values), 0.0f);
  r->attenuation = std::pow(10.0f, -0.08f);
  r->threshold = 64.0f;  // the tuning record's talk threshold at creation
}
