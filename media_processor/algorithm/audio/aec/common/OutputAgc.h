#pragma once
// The gain of the synthesised output frame, from the level of its low bins and, on a
// decaying speech tail, a reference level: capped so the level stays under 13500, moved
// towards 12000 / peak with speeds that depend on the gain, kept within 0.5..6. One per
// echo canceller, used by its frame pipeline's thread only.
#include <cstdint>

struct OutputAgc {
  int32_t reserved;
  int32_t holdCount;
  float peak;
  float gain;
  float unused[32];
  float unusedGain;
  float average;
  float count;
  int32_t holdFrames;
  float maxGain;
};

void OutputAgc_Init(OutputAgc* a);
// level: 0.01 x the magnitude of output bins 10..79; reference: the level to follow, or
// below 10 for none (then the gain can only fall); hold non-zero freezes the following.
float OutputAgc_Gain(OutputAgc* a, float spare, uint8_t hold, float level, float reference);
