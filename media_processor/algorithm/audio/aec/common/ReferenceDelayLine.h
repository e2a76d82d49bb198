#pragma once
// The far-end reference of the echo-canceller wrapper: the last second of played audio,
// written a whole 20 ms frame at a time and read at a fractional position that advances by
// the microphone/speaker clock ratio, so that the reference follows the microphone's clock.
// The distance between the two positions is the delay it holds. No lock of its own: its
// owner (CAEC) keeps it on one thread at a time.
#include <cstdint>

constexpr int REFERENCE_DELAY_RING = 48000;
constexpr int REFERENCE_DELAY_FRAME = 960;
constexpr int REFERENCE_DELAY_PHASES = 256;
constexpr int REFERENCE_DELAY_TAPS = 16;
constexpr int32_t REFERENCE_DELAY_DEFAULT_TARGET = 3840;

// Windowed-sinc interpolator, index phase + 256 x tap (ReferenceDelayTable.cpp, written by
// design_reference_delay_table.py): every phase sums to 0.003745 and places its output 8
// samples behind the read position.
extern const float ReferenceDelayTable[REFERENCE_DELAY_PHASES * REFERENCE_DELAY_TAPS];

struct ReferenceDelayLine {
  double ratio;      // read step per output sample
  double readPos;    // 0 .. 47999.x
  int32_t writePos;  // a multiple of 960 in 0 .. 47040
  int16_t samples[REFERENCE_DELAY_RING];
  int32_t targetDelay;  // what Reset sets up, samples
};

// Null when memory is short.
ReferenceDelayLine* ReferenceDelayLine_Create();
void ReferenceDelayLine_Free(ReferenceDelayLine* line);
// All below do nothing, or answer 0, for a null line.
void ReferenceDelayLine_Write(ReferenceDelayLine* line, const int16_t* frame);
// The 960 samples written last; returns 960.
int32_t ReferenceDelayLine_CopyNewest(ReferenceDelayLine* line, int16_t* dst);
// 960 samples interpolated from the read position on, which advances by ratio each;
// returns 960.
int32_t ReferenceDelayLine_ReadResampled(ReferenceDelayLine* line, int16_t* dst);
void ReferenceDelayLine_SetRatio(ReferenceDelayLine* line, double ratio);
// Samples between the read and the write position.
int32_t ReferenceDelayLine_Fill(const ReferenceDelayLine* line);
// The write position moved to targetDelay after the read position, rounded down to a frame.
void ReferenceDelayLine_Reset(ReferenceDelayLine* line);
// Moves the write position by whole frames of n (rounded towards 0); positive n lengthens
// the delay.
void ReferenceDelayLine_Shift(ReferenceDelayLine* line, int32_t n);
