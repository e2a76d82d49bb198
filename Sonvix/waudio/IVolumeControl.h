#pragma once
// Hardware volume and mute of one playout and one capture device. Volumes are raw values
// 0..65535; every operation answers 1 for success and 0 for failure.
#include <cstdint>

namespace waudio {

class IVolumeControl {
 public:
  virtual ~IVolumeControl() = default;
  virtual int OpenSpeaker(uint32_t device) = 0;
  virtual int CloseSpeaker() = 0;
  virtual int SetSpeakerMute(int mute) = 0;
  virtual int SpeakerMute(bool* mute) = 0;
  virtual int SetSpeakerVolume(uint32_t volume) = 0;
  virtual int SpeakerVolume(uint32_t* volume) = 0;
  virtual uint32_t MaxSpeakerVolume() = 0;
  virtual uint32_t MinSpeakerVolume() = 0;
  virtual int OpenMicrophone(uint32_t device) = 0;
  virtual int CloseMicrophone() = 0;
  virtual int SetMicrophoneMute(int mute) = 0;
  virtual int MicrophoneMute(bool* mute) = 0;
  virtual int SetMicrophoneVolume(uint32_t volume) = 0;
  virtual int MicrophoneVolume(uint32_t* volume) = 0;
  virtual uint32_t MaxMicrophoneVolume() = 0;
  virtual uint32_t MinMicrophoneVolume() = 0;
  virtual int SelectInputByType(int type) = 0;
  virtual int GetInputType(int* type) = 0;
};

}  // namespace waudio
