#pragma once
// The speaker limiter the engine runs on every pulled playout chunk: a fast-attack,
// very slow-release gain that keeps the signal below 20000, or below 6000 at a gain of
// 0.8 while the echo canceller reports double talk (entered after one frame, left after
// 20 frames without).
// Threads: UpdateTalkState on the capture queue; Process on the render thread, which
// alone owns the gain state; SetVolume from any thread. Each limiter has its own gain.
#include <atomic>
#include <cstdint>

struct AudioLimiter {
  int dtFrames;     // consecutive capture frames with double talk
  int quietFrames;  // consecutive capture frames without
  std::atomic<bool> doubleTalk;
  // Gain state, render thread only.
  float rampGain;    // ramped towards the gain target over each block
  float peak;        // held block peak
  int hold;          // blocks before the peak may decay
  float targetGain;  // limiting gain wanted for the peak
  float smoothGain;  // limiting gain applied
};

// The limiter settings, shared by the process and set again by every AudioLimiter_Init.
struct AudioLimiterSettings {
  std::atomic<int> low{6000};   // threshold during double talk
  std::atomic<int> high{20000};  // threshold otherwise
  std::atomic<int> enterDtThr{1};
  std::atomic<int> exitDtThr{20};
  std::atomic<float> spkScale{0.8f};  // follows the playout volume; reported only
};
AudioLimiterSettings& AudioLimiter_Settings();

void AudioLimiter_Init(AudioLimiter* limiter);
void AudioLimiter_Free(AudioLimiter* limiter);
void AudioLimiter_UpdateTalkState(AudioLimiter* limiter, bool doubleTalk);
// Limits the whole 48-sample blocks of a chunk in place; the rest is left as it is.
void AudioLimiter_Process(AudioLimiter* limiter, int16_t* samples, int lengthBytes);
void AudioLimiter_ProcessBlock(AudioLimiter* limiter, float* block, int count, float gainTarget, float threshold);
// The playout volume, 0..100.
void AudioLimiter_SetVolume(AudioLimiter* limiter, int volume);
