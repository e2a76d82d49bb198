#pragma once
// Steers the hardware input volume of the microphone in use (0..100): counts clipped
// samples and turns the volume down when the microphone clips, turns it up when speech
// needs a strong boost from the echo canceller's output gain, and sets a starting volume
// at every engine reset. The system's volume is touched only while the control is
// switched on (off when created). Hold-offs count capture frames of 20 ms.
// Threads: detection, raises and decreases on the capture queue; the starting volume,
// the switch and explicit volume calls on the caller's thread. Only the switch is shared.
#include <atomic>
#include <cstdint>

#include "media_processor/audio_device/AudioDeviceMgr.h"

class CAEC;

// Clipped samples are counted over the last second of frames.
constexpr int kClipWindowFrames = 50;

struct AudioVolumeControl {
  int clipCount;  // clipped samples in the window
  int clipFrames[kClipWindowFrames];  // the window: clipped samples per frame
  int clipFrameIndex;  // the oldest frame's place
  int increaseHold;
  int decreaseHold;
  int raiseCount;
  int clipDecreaseCount;  // from 3 on raising stops for good
  AudioDeviceMgr* deviceMgr;
  std::atomic<bool> enabled;  // the system volume may be changed
};

void AudioVolumeControl_Init(AudioVolumeControl* control);
void AudioVolumeControl_Free(AudioVolumeControl* control);
void AudioVolumeControl_SetEnabled(AudioVolumeControl* control, bool enabled);
// The volume of the master element (else the first channel), 0 when none can be read.
int AudioVolumeControl_GetVolume(AudioVolumeControl* control, uint32_t id, bool input);
// True when the volume was set (on the master element, or on at least one channel).
bool AudioVolumeControl_SetVolume(AudioVolumeControl* control, uint32_t id, int volume, bool input);
// True when more than 10 samples of the window's frames clipped.
bool AudioVolumeControl_DetectClipping(AudioVolumeControl* control, const int16_t* samples, int count);
// Forgets the clipped samples counted so far.
void AudioVolumeControl_ClearClips(AudioVolumeControl* control);
// -1 without an echo canceller, else 1.
int AudioVolumeControl_IncreaseMicGain(AudioVolumeControl* control, uint32_t id, CAEC* aec, bool speech,
                                       float level);
// -1 without an echo canceller, 0 when nothing was done, else 1. The clip count is
// cleared either way, so one burst is answered once.
int AudioVolumeControl_DecreaseMicGain(AudioVolumeControl* control, uint32_t id, CAEC* aec, bool clip);
void AudioVolumeControl_SetInitialMicGain(AudioVolumeControl* control, uint32_t id);
bool AudioVolumeControl_IsHighGainMic(AudioVolumeControl* control, uint32_t id);
