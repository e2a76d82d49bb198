#pragma once
// The SDK's rate converter between the telephony and audio rates, chained from the
// fixed-ratio converters (by 2 and 4, the factor-3 family, 44.1 <-> 48 kHz). Rates count
// in whole kHz (44100 is 44, read as 44.1). Input beyond a whole block waits for the next
// call. One resampler is used by one thread at a time.
#include <cstdint>

struct PolyphaseResampler;
struct Resampler2x4x;

struct AudioResampler {
  int32_t Type = -1;  // conversion kind 0..18, -1 when unusable
  int32_t InRate = 0, OutRate = 0;
  int16_t* Carry = nullptr;
  int32_t CarryBytes = 0;
  int32_t CarryCount = 0;
  PolyphaseResampler* Stage3 = nullptr;
  Resampler2x4x* Stage2 = nullptr;
  int16_t* Stage441 = nullptr;
  int16_t* Scratch = nullptr;
  int32_t ScratchBytes = 0;
};

// Clears the resampler (releasing what it holds) and sets it up; 0, or -1 for an
// unsupported pair or when memory runs out. May be called again to change the rates.
int AudioResampler_Init(AudioResampler* resampler, int inRate, int outRate);
// Output samples written, or -1: unusable resampler, missing buffers, non-positive
// counts, output room short of the whole blocks' output, or a stage failure.
int AudioResampler_Process(AudioResampler* resampler, const int16_t* in, int inCount, int16_t* out, int outCount);
void AudioResampler_Free(AudioResampler* resampler);
