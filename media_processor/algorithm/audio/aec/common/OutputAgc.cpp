/*
 * Computes one smoothed gain per output frame from a level cap and a followed reference. All
 * memory between calls is in the record, so OutputAgc_Init must come first and OutputAgc_Gain runs
 * once per frame.
 */
#include "media_processor/algorithm/audio/aec/common/OutputAgc.h"

#include <algorithm>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

void OutputAgc_Init(OutputAgc* a) {
  AEC_ASSERT(a != NULL);
  std::memset(a, 0, sizeof(*a));
  a->gain = 0.25f;
  a->unusedGain = 4.0f;
  a->holdFrames = 60;
  a->maxGain = 6.0f;
}

float OutputAgc_Gain(OutputAgc* a, float /*spare*/, uint8_t hold, float level, float reference) {
  // A level of 6750 caps the gain at 2; the small addend avoids division by zero.
  const float cap = std::min(a->maxGain, 13500.0f / (level + 1e-4f));
  if (a->gain > cap) a->gain = cap;
  if (reference >= 10.0f && hold == 0) {
    // The first 64 followed frames use the reference unsmoothed.
    if (a->count < 64.0f) a->count += 1.0f;
    else reference = 0.9375f * a->average + 0.0625f * reference;
    a->average = reference;
    const float twice = 2.0f * reference;
    if (a->peak < twice) {
      a->peak = 0.816864013671875f * a->peak + 0.183135986328125f * twice;
      a->holdCount = a->holdFrames;
    } else {
      a->holdCount -= 1;
      a->peak = 0.969451904296875f * a->peak + 0.030548095703125f * twice;
    }
    const float target = std::min(12000.0f / (a->peak + 1e-4f), 6.0f);
    if (target < a->gain) {
      a->gain = 0.984375f * a->gain + 0.015625f * target;
    } else {
      // From gain 2 towards target 6, one frame gives 3.
      const float speed = a->gain > 4.0f ? 0.75f : a->gain > 2.5f ? 0.5f : 0.25f;
      a->gain += speed * (target - a->gain);
    }
  }
  // The floor comes last, so it overrides the cap for levels above 27000.
  a->gain = std::max(std::min(a->gain, a->maxGain), 0.5f);
  return a->gain;
}
