#pragma once
// The echo canceller's tuning values, one record for the whole process: AudioCore_Init
// fills it and the DSP blocks read it. The frame pipeline moves the talk threshold with
// its echo-return-loss estimate.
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
  int lastValue;          // 0
  int switchA;
  int switchB;
};

extern AudioCoreTuning g_AudioCoreTuning;

// The values a new AudioCore starts from.
void AudioCoreTuning_Init(AudioCoreTuning* tuning);
// Talk threshold back to 64.0 and the last value back to 0.
void AudioCore_ResetTuning();
