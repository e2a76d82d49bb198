#include "ui/meeting/services/NSSoundVolume.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/PeriodicTimer.h"
#include "platform/audio/AudioBackend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/main_loop.h"
#include "ui/foundation/support/UiLog.h"

const std::string NSSoundVolume::kAudioInputVolumeChange = "KQAudioInputVolumeChangeNofication";
const std::string NSSoundVolume::kAudioOutputVolumeChange = "KQAudioOutputVolumeChangeNofication";

namespace {

using platform::audio::Control;
using platform::audio::Direction;

constexpr double kMuteBelow = 0.005;
constexpr uint32_t kWatchPeriodUs = 200000;
constexpr int kMainElement = 0;

// What differs between the speaker and the microphone: the direction and the log texts.
struct Texts {
  Direction direction;
  const char* noDefault;
  const char* defaultUnread;
  const char* noLevel;
  const char* levelUnread;
  const char* unknown;
  const char* outOfRange;
  const char* cannotMute;
  const char* noControl;
  const char* notSettable;
  const char* notMuted;
  const char* levelNotWritten;
  const char* notSet;
  const char* muteUnread;
  const char* muteNotChanged;
};

const Texts kSpeaker{Direction::Output,
                     "Unable to get default Output audio device",
                     "Unable to get output audio device",
                     "No volume control for Volume device 0x%0x",
                     "Unable to read volume for Volume device 0x%0x",
                     "Volume Device unknown",
                     "Tentative volume (%5.2f) was out of range; reset to %5.2f",
                     "Should mute Volume device 0x%0x but did not success",
                     "The Volume device 0x%0x does not have a volume to set",
                     "The volume of device 0x%0x cannot be set",
                     "The Volume device 0x%0x was not muted",
                     "The Volume device 0x%0x was unable to set volume",
                     "Unable to set volume for device 0x%0x",
                     "Error while getting Volume mute status",
                     "Cannot change mute status of Volume device 0x%0x"};

const Texts kMicrophone{Direction::Input,
                        "Unable to get default audio input device",
                        "Unable to get output audio input device",
                        "No input control for Micphone device 0x%0x",
                        "Unable to read input for Micphone device 0x%0x",
                        "Micphone Device unknown",
                        "Tentative Input (%5.2f) was out of range; reset to %5.2f",
                        "Should mute Micphone device 0x%0x but did not success",
                        "The Micphone device 0x%0x does not have a volume to set",
                        "The Micphone of device 0x%0x cannot be set",
                        "The Micphone device 0x%0x was not muted",
                        "The Micphone device 0x%0x was unable to set volume",
                        "Unable to set Micphone for device 0x%0x",
                        "Error while getting micphone mute status",
                        "Cannot change mute status of Micphone device 0x%0x"};

// The texts above are the only formats passed here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <class... Args>
void Log(const char* format, Args... args) {
  char line[160];
  std::snprintf(line, sizeof line, format, args...);
  UiLogLine("%s", line);
}
#pragma GCC diagnostic pop

// The default device of a side; 0, logged, when there is none. A backend that is not
// installed has no default-device property at all.
uint32_t DefaultDeviceOf(const Texts& side) {
  auto backend = platform::audio::GetAudioBackend();
  if (!backend) {
    Log(side.noDefault);
    return 0;
  }
  uint32_t device = 0;
  if (!backend->DefaultDevice(side.direction, &device)) {
    Log(side.defaultUnread);
    return 0;
  }
  return device;
}

bool Has(uint32_t device, const Texts& side, Control control) {
  auto backend = platform::audio::GetAudioBackend();
  return backend && backend->HasControl(device, side.direction, control, kMainElement);
}
bool Settable(uint32_t device, const Texts& side, Control control) {
  auto backend = platform::audio::GetAudioBackend();
  return backend && backend->IsSettable(device, side.direction, control, kMainElement);
}
bool Get(uint32_t device, const Texts& side, Control control, float* out) {
  auto backend = platform::audio::GetAudioBackend();
  return backend && backend->GetControl(device, side.direction, control, kMainElement, out);
}
bool Set(uint32_t device, const Texts& side, Control control, float value) {
  auto backend = platform::audio::GetAudioBackend();
  return backend && backend->SetControl(device, side.direction, control, kMainElement, value);
}

float SystemLevel(const Texts& side) {
  const uint32_t device = DefaultDeviceOf(side);
  if (device == 0) return 0;
  if (!Has(device, side, Control::Volume)) {
    Log(side.noLevel, device);
    return 0;
  }
  float level = 0;
  // NaN is no level: the callers' percents would be undefined.
  if (!Get(device, side, Control::Volume, &level) || std::isnan(level)) {
    Log(side.levelUnread, device);
    return 0;
  }
  if (level > 1) return 1;
  if (level < 0) return 0;
  // Callers truncate a percent: the raise keeps a level such as 0.57 from showing 56.
  return float(double(level) + kMuteBelow);
}

void SetSystemLevel(const Texts& side, float requested) {
  const uint32_t device = DefaultDeviceOf(side);
  if (device == 0) {
    Log(side.unknown);
    return;
  }
  const NSSoundVolume::Level level = NSSoundVolume::levelFor(requested);
  // NaN compares unequal to its clamp; it is logged as the out-of-range value it is.
  if (!(level.clamped == requested)) Log(side.outOfRange, double(requested), double(level.clamped));
  bool canMute = true;
  bool hasMuteControl = true;
  if (level.mute) {
    if (Has(device, side, Control::Mute)) {
      if (!Settable(device, side, Control::Mute)) {
        Log(side.cannotMute, device);
        canMute = false;
      }
    } else {
      canMute = false;
      hasMuteControl = false;
    }
  }
  const Control chosen = level.mute ? Control::Mute : Control::Volume;
  if (!Has(device, side, chosen)) {
    Log(side.noControl, device);
    return;
  }
  if (!Settable(device, side, chosen)) {
    Log(side.notSettable, device);
    return;
  }
  if (level.mute && canMute) {
    if (!Set(device, side, Control::Mute, 1)) Log(side.notMuted, device);
    return;
  }
  bool written = Set(device, side, Control::Volume, level.volume);
  if (!written) Log(side.levelNotWritten, device);
  // A device without a mute control fails its unmute write, which is logged as well.
  if (canMute && hasMuteControl) written = Set(device, side, Control::Mute, 0);
  if (!written) Log(side.notSet, device);
}

int SystemMute(const Texts& side) {
  const uint32_t device = DefaultDeviceOf(side);
  if (device == 0) {
    Log(side.unknown);
    return -1;
  }
  float mute = 0;
  // Only a value a 4-byte mute can hold converts; NaN or a negative one is no answer.
  if (!Get(device, side, Control::Mute, &mute) || !(mute >= 0 && mute < 4294967296.0f)) {
    Log(side.muteUnread);
    return -1;
  }
  return int(int8_t(uint32_t(mute) & 0xff));
}

void ApplyMute(const Texts& side, bool mute) {
  const uint32_t device = DefaultDeviceOf(side);
  if (device == 0) {
    Log(side.unknown);
    return;
  }
  if (!Has(device, side, Control::Mute) || !Settable(device, side, Control::Mute)) return;
  if (!Set(device, side, Control::Mute, mute ? 1 : 0)) Log(side.muteNotChanged, device);
}

// Reads both default devices on its timer thread, asking for the default afresh each
// time, and posts a notification on the main loop when a side's level or mute changed.
// Its reads log nothing: a device without controls would otherwise log five times a
// second. Everything belongs to the timer thread.
class VolumeWatcher {
 public:
  VolumeWatcher() : m_timer(kWatchPeriodUs, [this] { Tick(); }) {}
  ~VolumeWatcher() { Stop(); }

  bool Start() {
    // The baseline is read before start returns: a change made after it is reported.
    Tick();
    return m_timer.Start();
  }
  void Stop() { m_timer.Stop(); }

 private:
  struct Seen {
    uint32_t device = 0;
    float volume = -1;
    float mute = -1;
    bool known = false;
  };

  void Tick() {
    Check(Direction::Output, &m_output, NSSoundVolume::kAudioOutputVolumeChange);
    Check(Direction::Input, &m_input, NSSoundVolume::kAudioInputVolumeChange);
  }

  static Seen Read(Direction direction) {
    Seen now;
    now.known = true;
    auto backend = platform::audio::GetAudioBackend();
    if (!backend || !backend->DefaultDevice(direction, &now.device)) return now;
    // NaN never equals itself: read as such it would be a change at every tick.
    if (!backend->GetControl(now.device, direction, Control::Volume, kMainElement, &now.volume) ||
        std::isnan(now.volume))
      now.volume = -1;
    if (!backend->GetControl(now.device, direction, Control::Mute, kMainElement, &now.mute) || std::isnan(now.mute))
      now.mute = -1;
    return now;
  }

  void Check(Direction direction, Seen* seen, const std::string& name) {
    const Seen now = Read(direction);
    const bool changed =
        seen->known && (now.device != seen->device || now.volume != seen->volume || now.mute != seen->mute);
    *seen = now;
    if (!changed) return;
    platform::ProcessMainLoop().Post([name] { NSNotificationCenter::defaultCenter().postNotification(name); });
  }

  Seen m_output, m_input;
  platform::PeriodicTimer m_timer;
};

std::mutex g_watcherMutex;
int g_watcherStarts = 0;                   // guarded by g_watcherMutex: starts not stopped yet
std::unique_ptr<VolumeWatcher> g_watcher;  // guarded by g_watcherMutex

}  // namespace

NSSoundVolume::Level NSSoundVolume::levelFor(float requested) {
  // NaN compares false with everything: it must not reach the mixer as a level.
  const float clamped = std::isnan(requested) ? 0.0f : std::fmin(std::fmax(requested, 0.0f), 1.0f);
  // Compared in double: the float nearest 0.005 lies just below it and mutes.
  if (double(clamped) < kMuteBelow) return {0.0f, true, clamped};
  return {clamped, false, clamped};
}

uint32_t NSSoundVolume::GetDefaultOutputAudioDeviceID() { return DefaultDeviceOf(kSpeaker); }
uint32_t NSSoundVolume::GetDefaultInputAudioDeviceID() { return DefaultDeviceOf(kMicrophone); }
float NSSoundVolume::systemVolume() { return SystemLevel(kSpeaker); }
float NSSoundVolume::systemMicphone() { return SystemLevel(kMicrophone); }
void NSSoundVolume::setSystemVolume(float volume) { SetSystemLevel(kSpeaker, volume); }
void NSSoundVolume::setSystemMicphone(float volume) { SetSystemLevel(kMicrophone, volume); }
int NSSoundVolume::isDefautVolumeMute() { return SystemMute(kSpeaker); }
int NSSoundVolume::isDefautMicphoneMute() { return SystemMute(kMicrophone); }
void NSSoundVolume::applyMuteForVolume(bool mute) { ApplyMute(kSpeaker, mute); }
void NSSoundVolume::applyMuteForMicphone(bool mute) { ApplyMute(kMicrophone, mute); }

bool NSSoundVolume::startVolumeListeners() {
  std::lock_guard<std::mutex> guard(g_watcherMutex);
  ++g_watcherStarts;
  if (g_watcher) return true;
  auto watcher = std::make_unique<VolumeWatcher>();
  if (!watcher->Start()) {
    UiLogLine("startVolumeListeners: the watcher's timer could not be made");
    return false;
  }
  g_watcher = std::move(watcher);
  return true;
}

void NSSoundVolume::stopVolumeListeners() {
  std::unique_ptr<VolumeWatcher> watcher;
  {
    std::lock_guard<std::mutex> guard(g_watcherMutex);
    if (g_watcherStarts == 0 || --g_watcherStarts > 0) return;
    watcher = std::move(g_watcher);
  }
  watcher.reset();
}
