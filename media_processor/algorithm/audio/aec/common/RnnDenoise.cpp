#include "media_processor/algorithm/audio/aec/common/RnnDenoise.h"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <new>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/audio_device/AecDebugLog.h"

namespace {

// Largest attenuation of noise. At the preprocessor's default of 15 dB steady room noise
// comes down by barely 10 dB; at 30 dB its floor between the residual bursts lies some
// 15 dB lower, with the speech level unchanged.
constexpr int kRnnDenoiseSuppressDb = -30;

}  // namespace

struct RnnDenoiseState {
  SpeexPreprocessState* preprocess = nullptr;
  RnnPitchAnalysis pitch;
  float frame[RNN_PITCH_FRAME];  // input of the frame being collected
  int filled = 0;
  spx_int16_t pcm[RNN_DENOISE_HALF];
};

RnnDenoiseState* RnnDenoise_Create() {
  auto* state = new (std::nothrow) RnnDenoiseState;
  if (state == nullptr) {
    AecLog("RnnDenoise_Create: no memory for the suppressor state\n");
    return nullptr;
  }
  state->preprocess = speex_preprocess_state_init(RNN_DENOISE_HALF, 48000);
  if (state->preprocess == nullptr) {
    AecLog("RnnDenoise_Create: the speex preprocessor could not be set up\n");
    delete state;
    return nullptr;
  }
  int on = 1, off = 0, suppressDb = kRnnDenoiseSuppressDb;
  speex_preprocess_ctl(state->preprocess, SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(state->preprocess, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppressDb);
  speex_preprocess_ctl(state->preprocess, SPEEX_PREPROCESS_SET_AGC, &off);
  speex_preprocess_ctl(state->preprocess, SPEEX_PREPROCESS_SET_DEREVERB, &off);
  RnnPitchAnalysis_Init(&state->pitch);
  return state;
}

void RnnDenoise_Destroy(RnnDenoiseState* state) {
  if (state == nullptr) return;
  speex_preprocess_state_destroy(state->preprocess);
  delete state;
}

int16_t RnnDenoise_ToPcm(float value) {
  if (!(value > -32768.0f)) return value != value ? 0 : -32768;  // NaN counts as silence
  if (value >= 32767.0f) return 32767;
  return int16_t(value);
}

void RnnDenoise(RnnDenoiseState* state, float* samples) {
  AEC_ASSERT(state != NULL && samples != NULL);
  std::copy(samples, samples + RNN_DENOISE_HALF, state->frame + state->filled);
  state->filled += RNN_DENOISE_HALF;
  if (state->filled == RNN_PITCH_FRAME) {
    RnnPitchAnalysis_Frame(state->frame, &state->pitch);
    state->filled = 0;
  }
  for (int i = 0; i < RNN_DENOISE_HALF; ++i) state->pcm[i] = RnnDenoise_ToPcm(samples[i]);
  speex_preprocess_run(state->preprocess, state->pcm);
  for (int i = 0; i < RNN_DENOISE_HALF; ++i) samples[i] = float(state->pcm[i]);
}

const RnnPitchAnalysis* RnnDenoise_Pitch(const RnnDenoiseState* state) {
  AEC_ASSERT(state != NULL);
  return &state->pitch;
}

void RnnDenoiseFrame(RnnDenoiseState* state, const int16_t* in, int32_t /*length*/, int16_t* out) {
  AEC_ASSERT(state != NULL && in != NULL && out != NULL);
  float half[RNN_DENOISE_HALF];
  for (int h = 0; h < 2; ++h) {
    const int at = h * RNN_DENOISE_HALF;
    for (int i = 0; i < RNN_DENOISE_HALF; ++i) half[i] = float(in[at + i]);
    RnnDenoise(state, half);
    for (int i = 0; i < RNN_DENOISE_HALF; ++i) out[at + i] = RnnDenoise_ToPcm(half[i]);
  }
}
