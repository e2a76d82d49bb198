#pragma once
// Hardware volume and mute of one output and one input device through the audio
// platform layer, with a check that no other process holds a device when it is opened.
// Every operation takes the lock: a query sees the device and its channel count of one
// open, never a device of one with the count of another.
#include <cstdint>
#include <mutex>

#include "Sonvix/waudio/IVolumeControl.h"
#include "platform/audio/AudioBackend.h"

namespace waudio {

class VolumeMac : public IVolumeControl {
 public:
  VolumeMac() = default;
  ~VolumeMac() override;

  int OpenSpeaker(uint32_t device) override;
  int CloseSpeaker() override;
  int SetSpeakerMute(int mute) override;
  int SpeakerMute(bool* mute) override;
  int SetSpeakerVolume(uint32_t volume) override;
  int SpeakerVolume(uint32_t* volume) override;
  uint32_t MaxSpeakerVolume() override { return 65535; }
  uint32_t MinSpeakerVolume() override { return 0; }
  int OpenMicrophone(uint32_t device) override;
  int CloseMicrophone() override;
  int SetMicrophoneMute(int mute) override;
  int MicrophoneMute(bool* mute) override;
  int SetMicrophoneVolume(uint32_t volume) override;
  int MicrophoneVolume(uint32_t* volume) override;
  uint32_t MaxMicrophoneVolume() override { return 65535; }
  uint32_t MinMicrophoneVolume() override { return 0; }
  int SelectInputByType(int type) override;
  int GetInputType(int* type) override;

  void Close();

 private:
  struct Side {
    uint32_t device = 0;
    uint16_t channels = 0;
  };
  Side& SideOf(platform::audio::Direction direction);
  int Open(platform::audio::Direction direction, uint32_t device);
  int SetLevel(platform::audio::Direction direction, platform::audio::Control control, float value);
  int GetLevel(platform::audio::Direction direction, platform::audio::Control control, float* out);

  std::mutex m_lock;
  Side m_input;   // guarded by m_lock
  Side m_output;  // guarded by m_lock
};

}  // namespace waudio
