#pragma once
// The audio device's callback object for the interface: echo-delay and howling reports
// go to a weakly held delegate on the engine's thread. The delegate is fixed at
// construction, so the engine threads read it without a lock.
//
// Lifetime: the device keeps a plain pointer to the notify, so a notify must outlive the
// room's audio device. Notifies are kept by the process (keep) and freed together at
// room exit (kNotificationExitRoom), which the meeting window posts once the room's
// components are gone.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "ui/bridges/adaptors/AudioDeviceDelegate.h"

class AudioDeviceNotify final : public IAudioDeviceCallback {
 public:
  explicit AudioDeviceNotify(std::weak_ptr<AudioDeviceDelegate> delegate);
  ~AudioDeviceNotify();
  AudioDeviceNotify(const AudioDeviceNotify&) = delete;
  AudioDeviceNotify& operator=(const AudioDeviceNotify&) = delete;

  void OnDelayDetect(int32_t state, int32_t delay) override { DelayDetect(uint32_t(state), delay); }
  void OnHowlChanged(int32_t level) override;
  // The delegate's answer, 0 when it is gone.
  int32_t DelayDetect(uint32_t state, int32_t delay);

  // Hands the notify to the process until the next room exit; answers it.
  static AudioDeviceNotify* keep(std::unique_ptr<AudioDeviceNotify> notify);
  // Notifies alive (tests watch the room exit free them).
  static size_t liveCount() { return s_live.load(); }

 private:
  const std::weak_ptr<AudioDeviceDelegate> m_delegate;
  static inline std::atomic<size_t> s_live{0};
};
