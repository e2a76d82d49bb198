#include "media_processor/audio_device/AudioLimiter.h"

#include <algorithm>
#include <cmath>

#include "media_processor/audio_device/AecDebugLog.h"

namespace {

constexpr int kBlockSamples = 48;
constexpr float kDoubleTalkGain = 0.8f;
constexpr int kPeakHoldBlocks = 20;

}  // namespace

AudioLimiterSettings& AudioLimiter_Settings() {
  static AudioLimiterSettings settings;
  return settings;
}

void AudioLimiter_Init(AudioLimiter* limiter) {
  if (!limiter) return;
  limiter->dtFrames = 0;
  limiter->quietFrames = 0;
  limiter->doubleTalk = false;
  limiter->rampGain = 0.0f;
  limiter->peak = 0.0f;
  limiter->hold = 0;
  limiter->targetGain = 1.0f;
  limiter->smoothGain = 1.0f;
  AudioLimiterSettings& settings = AudioLimiter_Settings();
  settings.low = 6000;
  settings.high = 20000;
  settings.enterDtThr = 1;
  settings.exitDtThr = 20;
  settings.spkScale = 0.8f;
  AecDebugLog("spk limiter low:%d high:%d, enter_DT_thr=%d, exit_DT_thr=%d, spkScale=%g\n", settings.low.load(),
              settings.high.load(), settings.enterDtThr.load(), settings.exitDtThr.load(),
              static_cast<double>(settings.spkScale.load()));
}

void AudioLimiter_Free(AudioLimiter*) {}

void AudioLimiter_UpdateTalkState(AudioLimiter* limiter, bool doubleTalk) {
  if (!limiter) return;
  const AudioLimiterSettings& settings = AudioLimiter_Settings();
  if (doubleTalk) {
    limiter->dtFrames += 1;
    limiter->quietFrames = 0;
    if (limiter->dtFrames >= settings.enterDtThr) limiter->doubleTalk = true;
  } else {
    limiter->dtFrames = 0;
    limiter->quietFrames += 1;
    if (limiter->quietFrames >= settings.exitDtThr) limiter->doubleTalk = false;
  }
}

void AudioLimiter_Process(AudioLimiter* limiter, int16_t* samples, int lengthBytes) {
  if (!limiter || !samples || lengthBytes <= 0) return;
  const AudioLimiterSettings& settings = AudioLimiter_Settings();
  const bool doubleTalk = limiter->doubleTalk;
  const float threshold = static_cast<float>(doubleTalk ? settings.low : settings.high);
  const float gainTarget = doubleTalk ? kDoubleTalkGain : 1.0f;
  const int blocks = lengthBytes / 2 / kBlockSamples;
  float block[kBlockSamples];
  for (int b = 0; b < blocks; ++b) {
    int16_t* at = samples + b * kBlockSamples;
    std::copy(at, at + kBlockSamples, block);
    AudioLimiter_ProcessBlock(limiter, block, kBlockSamples, gainTarget, threshold);
    for (int i = 0; i < kBlockSamples; ++i) at[i] = static_cast<int16_t>(std::trunc(block[i]));
  }
}

void AudioLimiter_ProcessBlock(AudioLimiter* limiter, float* x, int n, float gainTarget, float thr) {
  if (!limiter || !x || n <= 0) return;
  const float step = (gainTarget - limiter->rampGain) / static_cast<float>(n);
  float blockMax = 0.0f;
  for (int i = 0; i < n; ++i) {
    limiter->rampGain += step;
    x[i] *= limiter->rampGain;
    blockMax = std::max(blockMax, std::fabs(x[i]));
  }

  if (blockMax > limiter->peak) {
    limiter->peak = blockMax;
    limiter->hold = kPeakHoldBlocks;
  } else if (limiter->hold > 0) {
    limiter->hold -= 1;
  } else {
    limiter->peak = 0.9f * limiter->peak + 0.1f * blockMax;
  }

  if (limiter->peak > thr) {
    const float g = thr / limiter->peak;
    limiter->targetGain = g < limiter->targetGain ? g : 0.95f * limiter->targetGain + 0.05f * g;
  } else {
    limiter->targetGain = 0.95f * limiter->targetGain + 0.05f;
  }

  for (int i = 0; i < n; ++i) {
    if (limiter->targetGain < limiter->smoothGain) {
      limiter->smoothGain = 0.8f * limiter->smoothGain + 0.2f * limiter->targetGain;
    } else {
      limiter->smoothGain = 0.99999f * limiter->smoothGain + 0.00001f * limiter->targetGain;
    }
    x[i] = std::clamp(x[i] * limiter->smoothGain, -(thr + 1.0f), thr);
  }
}

void AudioLimiter_SetVolume(AudioLimiter*, int volume) {
  volume = std::clamp(volume, 0, 100);
  std::atomic<float>& scale = AudioLimiter_Settings().spkScale;
  if (volume >= 94) {
    scale = 0.6f;
  } else if (volume >= 88) {
    scale = 0.7f;
  } else if (volume >= 81) {
    scale = 0.8f;
  } else if (volume >= 75) {
    scale = 0.85f;
  }
}
