#pragma once
// What the audio engine calls back into: the audio device implements it. The data calls
// come on the audio SDK's threads or a plugin's thread, the device-change call on the
// thread that ran UpdateAudioDevice.
#include <cstdint>

namespace av_device {

// HandleDeviceChangeCallback kinds.
enum AudioDeviceChange : int32_t {
  kCaptureDeviceGone = 0,   // index -1
  kCaptureDeviceMoved = 1,  // the new index
  kPlayDeviceGone = 2,
  kPlayDeviceMoved = 3,
};

class IAudioEngineCallback {
 public:
  // Playout needs bytes of application-format data in buffer.
  virtual void HandlePlayDataCallback(uint8_t* buffer, uint32_t bytes) = 0;
  // A raw captured frame in the device format, before the mute.
  virtual void HandleCaptureDataCallback(const uint8_t* data, uint32_t bytes) = 0;
  // A captured frame in the application format (not while muted), or a plugin frame.
  virtual void HandleCaptureProcessedCallback(const uint8_t* data, uint32_t bytes) = 0;
  // Result or end (kind 2, delay 0) of echo-delay detection.
  virtual void HandleDelayDetectCallback(int32_t kind, int32_t delay) = 0;
  virtual void HandleDeviceChangeCallback(int32_t kind, int32_t index) = 0;
  // Not called by the engine.
  virtual void HandleCaptureHowlChanged(int32_t state) = 0;

 protected:
  ~IAudioEngineCallback() = default;
};

}  // namespace av_device
