#pragma once
// The capture path's noise suppressor. Each owner (one per echo canceller) creates its
// own state: 480 float samples on the 16-bit scale are denoised in place per call by the
// recurrent-network suppressor (RnnSuppress.h), whose pitch analysis runs on every call;
// the period and gain it found at the end of each 960-sample frame stay readable. A state
// is used by one thread at a time; nothing is allocated after RnnDenoise_Create.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/RnnPitchAnalysis.h"

constexpr int RNN_DENOISE_HALF = 480;

struct RnnDenoisePitch {
  int period;  // 48 kHz samples
  float gain;
};

struct RnnDenoiseState;
struct RnnModel;

// Null (logged) when the preprocessor cannot be set up. model must outlive the state; null
// takes the project's trained weights.
RnnDenoiseState* RnnDenoise_Create(const RnnModel* model = nullptr);
void RnnDenoise_Destroy(RnnDenoiseState* state);
void RnnDenoise(RnnDenoiseState* state, float* samples);
// The pitch at the end of the last whole frame (zeros before the first).
const RnnDenoisePitch* RnnDenoise_Pitch(const RnnDenoiseState* state);

// A float sample to 16 bits: truncated towards zero, saturated to [-32768, 32767].
int16_t RnnDenoise_ToPcm(float value);
// One 960-sample frame through the suppressor, in two halves; in and out may be the same
// buffer. length (the caller's byte count) is not read.
void RnnDenoiseFrame(RnnDenoiseState* state, const int16_t* in, int32_t length, int16_t* out);
