/*
 * Resamples each output frame to 8 kHz and runs the speech detector on it, keeping the decision
 * for the next frame's caller.
 */
#include "tools/aectool/NearSpeechFlag.h"

#include "media_processor/algorithm/audio/aec/common/DetectSpeech8k.h"

namespace aectool {

namespace {
constexpr int kFlagFrame = 960;
}

bool NearSpeechFlag::Init() { return AudioResampler_Init(&resampler_, 48000, 8000) == 0; }

NearSpeechFlag::~NearSpeechFlag() { AudioResampler_Free(&resampler_); }

void NearSpeechFlag::Update(const int16_t* output) {
  int16_t low[kFlagFrame / 6];
  // 960 samples must give 160; otherwise the previous flag stays.
  if (AudioResampler_Process(&resampler_, output, kFlagFrame, low, kFlagFrame / 6) != kFlagFrame / 6) return;
  float level = 0;
  DetectSpeech8k(low, kFlagFrame / 6, &flag_, &level);
}

}  // namespace aectool
