#include "media_processor/audio_device/AudioLib.h"

#include "media_processor/audio_device/AecDebugLog.h"

namespace {

AudioUnitCapture* Engine() { return AudioUnitCapture::sharedAudioUnitCapture(); }

}  // namespace

int OpenRealAudioEngine(RealAudioCaptureCallback capture, RealAudioPlayoutCallback playout,
                        RealAudioDeviceChangeCallback deviceChange) {
  AecDebugLog("AudioLib API: OpenRealAudioEngine\n");
  AudioUnitCapture* engine = Engine();
  if (engine == nullptr) return -1;
  engine->setCallback(capture, playout, deviceChange);
  return engine->runAudioUnit();
}

void CloseRealAudioEngine() {
  AecDebugLog("AudioLib API: CloseRealAudioEngine\n");
  if (AudioUnitCapture* engine = Engine()) engine->stopAudioUnit();
}

void ResetRealAudioEngine() {
  AecDebugLog("AudioLib API: ResetRealAudioEngine\n");
  if (AudioUnitCapture* engine = Engine()) engine->resetAudioUnit();
}

void PauseRealAudioEngine() {
  AecDebugLog("AudioLib API: PauseRealAudioEngine\n");
  if (AudioUnitCapture* engine = Engine()) engine->pauseAudioUnit();
}

void SetRealAudioConfig(bool aec, bool ans, bool) {
  AecDebugLog("AudioLib API: SetRealAudioConfig\n");
  AudioUnitCapture* engine = Engine();
  if (engine == nullptr) return;
  engine->enable_AEC(aec);
  engine->enable_ANS(ans);
}

void RealAudioInitialize(bool initialize) {
  AudioUnitCapture* engine = Engine();
  if (engine == nullptr) return;
  if (initialize)
    engine->initialize();
  else
    engine->uninitialize();
}

int RealAudioSetCaptureDevID(int index) {
  AecDebugLog("AudioLib API: RealAudioSetCaptureDevID to %d\n", index);
  AudioUnitCapture* engine = Engine();
  return engine != nullptr && engine->setCaptureDeviceID(index) ? 0 : -1;
}

int RealAudioSetPlayoutDevID(int index) {
  AecDebugLog("AudioLib API: RealAudioSetPlayoutDevID to %d\n", index);
  if (AudioUnitCapture* engine = Engine()) engine->setPlaybackDeviceID(index);
  return 0;
}

int RealAudioGetCaptureDevsCount() {
  AudioUnitCapture* engine = Engine();
  return engine != nullptr ? engine->getCaptureDeviceCount() : -1;
}

int RealAudioGetCaptureDevsName(int index, char* name) {
  if (AudioUnitCapture* engine = Engine(); engine != nullptr && name != nullptr)
    engine->getCaptureDeviceName(index, name);
  return 0;
}

int RealAudioGetPlayoutDevsCount() {
  AudioUnitCapture* engine = Engine();
  return engine != nullptr ? engine->getPlaybackDeviceCount() : -1;
}

int RealAudioGetPlayoutDevsName(int index, char* name) {
  if (AudioUnitCapture* engine = Engine(); engine != nullptr && name != nullptr)
    engine->getPlaybackDeviceName(index, name);
  return 0;
}

int RealAudioGetCaptureDevsUID(int index, char* uid, int size) {
  AudioUnitCapture* engine = Engine();
  return engine != nullptr && engine->getCaptureDeviceUID(index, uid, size) ? 0 : -1;
}

int RealAudioGetPlayoutDevsUID(int index, char* uid, int size) {
  AudioUnitCapture* engine = Engine();
  return engine != nullptr && engine->getPlaybackDeviceUID(index, uid, size) ? 0 : -1;
}

int RealAudioSetCaptureVolume(int volume) {
  AecDebugLog("AudioLib API: RealAudioSetCaptureVolume: volume=%d", volume);
  AudioUnitCapture* engine = Engine();
  return engine != nullptr && engine->setCaptureVolume(volume) ? 0 : -1;
}

int RealAudioSetPlayoutVolume(int volume) {
  AecDebugLog("AudioLib API: RealAudioSetPlayoutVolume: volume=%d", volume);
  AudioUnitCapture* engine = Engine();
  return engine != nullptr && engine->setPlaybackVolume(volume) ? 0 : -1;
}

void RealAudioSetMicGainControl(bool on) {
  AecDebugLog("AudioLib API: RealAudioSetMicGainControl %d\n", on ? 1 : 0);
  if (AudioUnitCapture* engine = Engine()) engine->setMicGainControl(on);
}
