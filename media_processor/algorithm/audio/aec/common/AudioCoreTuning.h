#pragma once
// The echo canceller's tuning values, one record per canceller: AudioCore_Init fills it
// and the DSP blocks read it through the pointer they are handed. The frame pipeline moves
// the talk threshold with its echo-return-loss estimate, so no two cancellers may share one.
struct AudioCoreTuning {
  float talkThreshold;    // 64.0; 32.0 while the echo is well cancelled
  float secondThreshold;  // 64.0
  float smoothing;        // 0.25
  float marginDb;         // 10.0
  float release;          // 0.25
  int adjustment;         // -1
  float speechThreshold;  // region-1 energy that counts as near-end talk
  int gateSwitch;         // 0: the post filter's ceiling is always held up
  float highBandWeight;   // of the high regions' level against region 1
  float groupTableWeight;
  float lowMix;
  float lastValue;        // largest voice-band ratio since the last ERLE measurement
  int switchA;
  int switchB;
};

// The values a new AudioCore starts from.
void AudioCoreTuning_Init(AudioCoreTuning* tuning);
