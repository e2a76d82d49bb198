#pragma once
// The sound helpers of the settings (NSSound's volume class methods): volume and mute of
// the default output and input device through the audio layer's hardware volume
// control. Volumes are 0.0 to 1.0; a value outside that range, or NaN, is clamped
// before it reaches the mixer, and a value below 0.005 mutes the device instead.
//
// The notifications kAudioOutputVolumeChange and kAudioInputVolumeChange are posted on
// the main loop while the listeners run (startVolumeListeners): a watcher thread reads
// the levels a few times a second and reopens the devices when the layer reports a new
// default device.
//
// Threads: the getters and setters on any thread; the listeners are started and stopped
// by one thread (the main thread in the program).
#include <string>

class NSSoundVolume final {
 public:
  NSSoundVolume() = delete;

  static const std::string kAudioInputVolumeChange;   // "KQAudioInputVolumeChangeNofication"
  static const std::string kAudioOutputVolumeChange;  // "KQAudioOutputVolumeChangeNofication"

  // 0.0 to 1.0; 0 when it cannot be read.
  static float systemVolume();
  static float systemMicphone();
  static void setSystemVolume(float volume);
  static void setSystemMicphone(float volume);
  // 1 muted, 0 not, -1 when it cannot be read.
  static int isDefautVolumeMute();
  static int isDefautMicphoneMute();
  static void applyMuteForVolume(bool mute);
  static void applyMuteForMicphone(bool mute);

  // What a setter writes for a requested volume: the level 0.0 to 1.0, or a mute.
  struct Level {
    float volume = 0;
    bool mute = false;
  };
  static Level levelFor(float requested);

  static void startVolumeListeners();
  // Returns once the watcher has stopped; no notification is posted after that.
  static void stopVolumeListeners();
};
