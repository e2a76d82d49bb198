/*
 * Denoises audio in blocks of 480 samples and publishes a pitch once per whole frame.
 * RnnDenoiseFrame converts 16-bit input to float, passes each half through RnnDenoise and converts
 * it back; float callers may use RnnDenoise directly. Both routes advance the same sample count in
 * the state, so mixing them shifts where a frame ends.
 */
#include "media_processor/algorithm/audio/aec/common/RnnDenoise.h"

#include <algorithm>
#include <new>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/algorithm/audio/aec/common/RnnSuppress.h"
#include "media_processor/audio_device/AecDebugLog.h"

struct RnnDenoiseState {
  RnnState* suppressor = nullptr;
  RnnDenoisePitch pitch = {0, 0.0f};
  int filled = 0;  // samples of the frame being collected
};

RnnDenoiseState* RnnDenoise_Create(const RnnModel* model) {
  auto* state = new (std::nothrow) RnnDenoiseState;
  if (state == nullptr) {
    AecLog("RnnDenoise_Create: no memory for the suppressor state\n");
    return nullptr;
  }
  state->suppressor = RnnState_Create(model);
  if (state->suppressor == nullptr) {
    delete state;
    return nullptr;
  }
  return state;
}

void RnnDenoise_Destroy(RnnDenoiseState* state) {
  if (state == nullptr) return;
  RnnState_Destroy(state->suppressor);
  delete state;
}

int16_t RnnDenoise_ToPcm(float value) {
  // The negated comparison catches NaN as well as low values, both of which must be kept from the
  // cast below, where they would be undefined.
  if (!(value > -32768.0f)) return value != value ? 0 : -32768;  // NaN counts as silence
  if (value >= 32767.0f) return 32767;
  return int16_t(value);
}

void RnnDenoise(RnnDenoiseState* state, float* samples) {
  AEC_ASSERT(state != NULL && samples != NULL);
  rnn_suppress_frame(state->suppressor, samples, samples);
  state->filled += RNN_DENOISE_HALF;
  if (state->filled == RNN_PITCH_FRAME) {
    // Copied rather than read live, so the published pitch does not change halfway through a
    // frame.
    state->pitch = {state->suppressor->pitch.period, state->suppressor->pitch.gain};
    state->filled = 0;
  }
}

const RnnDenoisePitch* RnnDenoise_Pitch(const RnnDenoiseState* state) {
  AEC_ASSERT(state != NULL);
  // Points into the state: it is valid until RnnDenoise_Destroy, and its contents change with
  // later frames.
  return &state->pitch;
}

void RnnDenoiseFrame(RnnDenoiseState* state, const int16_t* in, int32_t /*length*/, int16_t* out) {
  AEC_ASSERT(state != NULL && in != NULL && out != NULL);
  float half[RNN_DENOISE_HALF];
  for (int h = 0; h < 2; ++h) {
    const int at = h * RNN_DENOISE_HALF;
    // A half is read completely before its output is written, which is what lets in and out be the
    // same buffer.
    for (int i = 0; i < RNN_DENOISE_HALF; ++i) half[i] = float(in[at + i]);
    RnnDenoise(state, half);
    for (int i = 0; i < RNN_DENOISE_HALF; ++i) out[at + i] = RnnDenoise_ToPcm(half[i]);
  }
}
