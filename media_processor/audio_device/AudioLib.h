#pragma once
// The SDK's function interface over the process's one engine (AudioUnitCapture): open
// and close with the three callbacks, reset and pause, the processing switches, device
// lists and selection, volumes and the microphone gain control. Entry points run on the
// caller's threads; the callbacks on the engine's threads (see AudioUnitCapture.h).
#include <cstdint>

#include "media_processor/audio_device/AudioUnitCapture.h"

int OpenRealAudioEngine(RealAudioCaptureCallback capture, RealAudioPlayoutCallback playout,
                        RealAudioDeviceChangeCallback deviceChange);
void CloseRealAudioEngine();
void ResetRealAudioEngine();
void PauseRealAudioEngine();
// The switches last set here hold for every later open; agc is not used.
void SetRealAudioConfig(bool aec, bool ans, bool agc);
// true: lists the devices and listens for changes, without opening the microphone.
// false: stops listening and drops the callbacks and lists, so the caller's callbacks
// are no longer called once it returns (the engine itself lives on).
void RealAudioInitialize(bool initialize);
int RealAudioSetCaptureDevID(int index);
int RealAudioSetPlayoutDevID(int index);
// -1 before the lists exist.
int RealAudioGetCaptureDevsCount();
int RealAudioGetCaptureDevsName(int index, char* name);
int RealAudioGetPlayoutDevsCount();
int RealAudioGetPlayoutDevsName(int index, char* name);
// The device's unique id, NUL-terminated within size bytes: 0, or -1 for a bad index.
int RealAudioGetCaptureDevsUID(int index, char* uid, int size);
int RealAudioGetPlayoutDevsUID(int index, char* uid, int size);
// 0 when the volume (0..100) took effect, -1 otherwise.
int RealAudioSetCaptureVolume(int volume);
int RealAudioSetPlayoutVolume(int volume);
// Lets the engine change the microphone's hardware volume (off until switched on).
void RealAudioSetMicGainControl(bool on);
