#pragma once
// Delays the far-end reference of one echo canceller by whole 5 ms units before it is
// analysed, so that its echo falls inside the adaptive filter's span. One line per echo
// canceller, used by its frame pipeline's thread only.
#include <cstdint>

constexpr int FAR_END_DELAY_RING = 8192;
constexpr int FAR_END_DELAY_FRAME = 960;
constexpr int FAR_END_DELAY_UNIT = 240;
constexpr int32_t FAR_END_DELAY_MAX = 34;  // units: 8160 samples, what the ring holds

struct FarEndDelayLineState {
  int16_t ring1[FAR_END_DELAY_RING];
  int16_t ring2[FAR_END_DELAY_RING];
  int32_t position;  // where the next frame is written
};

void FarEndDelayLine_Init(FarEndDelayLineState* line);
// 960 samples per channel delayed in place by 240 x delay samples (delay clamped to 0..34);
// samples2 only when twoChannels is non-zero.
void FarEndDelayLine_Process(int16_t* samples1, int16_t* samples2, int32_t twoChannels, int32_t delay,
                             FarEndDelayLineState* line);
