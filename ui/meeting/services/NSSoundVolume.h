#pragma once
// The sound helpers of the settings (NSSound's volume class methods): level and mute of
// the default output and input device, through the audio layer's backend (its main
// element, 0). Every call asks for the default device again; there is no state. Levels
// are 0.0 to 1.0; a requested level outside that range, or NaN, is clamped (and logged)
// before it reaches the device, and one below 0.005 (compared in double) mutes the
// device instead, leaving its level. A level read comes back raised by 0.005, so a
// caller that truncates a percent shows 57 for a device at 0.57. What fails is logged
// to the UI log, one line each.
//
// The notifications kAudioOutputVolumeChange and kAudioInputVolumeChange are posted on
// the main loop while the listeners run: a watcher thread reads the levels of the current
// default devices a few times a second. Several users may want them at once (the meeting
// window's status bar, a tool): the watcher runs from the first startVolumeListeners to
// the stopVolumeListeners that matches the last start.
//
// Threads: the getters and setters on any thread; the listeners are started and stopped
// by one thread (the main thread in the program).
#include <cstdint>
#include <string>

class NSSoundVolume final {
 public:
  NSSoundVolume() = delete;

  static const std::string kAudioInputVolumeChange;   // "KQAudioInputVolumeChangeNofication"
  static const std::string kAudioOutputVolumeChange;  // "KQAudioOutputVolumeChangeNofication"

  // The default device's id, 0 when there is none.
  static uint32_t GetDefaultOutputAudioDeviceID();
  static uint32_t GetDefaultInputAudioDeviceID();
  static uint32_t defaultOutputDevice() { return GetDefaultOutputAudioDeviceID(); }
  static uint32_t defaultInputDevice() { return GetDefaultInputAudioDeviceID(); }

  // The level plus 0.005, 1.0 for a level above 1; 0 when it cannot be read.
  static float systemVolume();
  static float systemMicphone();
  static void setSystemVolume(float volume);
  static void setSystemMicphone(float volume);
  // 1 muted, 0 not, -1 when it cannot be read.
  static int isDefautVolumeMute();
  static int isDefautMicphoneMute();
  static void applyMuteForVolume(bool mute);
  static void applyMuteForMicphone(bool mute);

  // What a setter writes for a requested volume: the level 0.0 to 1.0, or a mute; and
  // the request clamped to 0.0..1.0 (NaN as 0).
  struct Level {
    float volume = 0;
    bool mute = false;
    float clamped = 0;
  };
  static Level levelFor(float requested);

  // False (logged) when the watcher cannot run; the start still counts.
  static bool startVolumeListeners();
  // The last matching stop returns once the watcher has stopped: no notification is
  // posted after that. A stop without a start does nothing.
  static void stopVolumeListeners();
};
