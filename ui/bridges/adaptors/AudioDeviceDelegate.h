#pragma once
// What the audio device's two warnings reach: the meeting window. Both are called on the
// audio engine's threads, synchronously; a delegate that touches the interface hops to
// the main thread itself.
#include <cstdint>

class AudioDeviceDelegate {
 public:
  virtual void handleHowlChanged(int32_t level) = 0;
  virtual int32_t handleDelayDetectCallBack(uint64_t state, int32_t delay) = 0;

 protected:
  ~AudioDeviceDelegate() = default;
};
