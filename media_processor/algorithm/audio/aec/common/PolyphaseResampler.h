#pragma once
// Fixed-point converters of 16-bit mono audio for the ratios with a factor of 3 (63-tap
// linear-phase low-pass prototypes, Q15). One object per conversion path, used by one
// thread at a time; objects may be created and freed on any thread (the shared kernels
// are built once and never change).
#include <cstdint>

struct PolyphaseResampler {
  int16_t history[128] = {};  // newest last
  uint8_t outputMode = 1;     // mono 16-bit
};

// Null when memory runs out.
PolyphaseResampler* PolyphaseResampler_Create();
void PolyphaseResampler_Free(PolyphaseResampler* resampler);

// Each converts the whole steps of `count` inputs (1, 2, 4, 6, 12 and 12 samples) and
// returns the samples written: 6, 3, 3/2, 2/3, 1/3 and 1/6 of them. Outputs are
// clamped to -32761..32760.
int Resample_8kTo48k(PolyphaseResampler* resampler, const int16_t* in, int count, int16_t* out);
int Resample_16kTo48k(PolyphaseResampler* resampler, const int16_t* in, int count, int16_t* out);
int Resample_32kTo48k(PolyphaseResampler* resampler, const int16_t* in, int count, int16_t* out);
int Resample_48kTo32k(PolyphaseResampler* resampler, const int16_t* in, int count, int16_t* out);
int Resample_48kTo16k(PolyphaseResampler* resampler, const int16_t* in, int count, int16_t* out);
int Resample_48kTo8k(PolyphaseResampler* resampler, const int16_t* in, int count, int16_t* out);
