/*
 * Controls volume and mute of one output and one input device through the platform audio backend.
 * Opening a side resolves the device, refuses one held by another process and records its channel
 * count; the setters and getters then work on that record and answer 0 while no device is set. The
 * public calls for both sides funnel into Open, SetLevel and GetLevel, which take m_lock
 * themselves, so they must not be called with it held. Levels travel as floats, with the raw range
 * 0..65535 mapped to 0..1.
 */
#include "Sonvix/waudio/VolumeMac.h"

#include "Sonvix/waudio/WAudioModule.h"

namespace waudio {

using platform::audio::Control;
using platform::audio::Direction;

namespace {

bool IsInput(Direction direction) { return direction == Direction::Input; }

}  // namespace

VolumeMac::~VolumeMac() { Close(); }

// Takes no lock of its own: both calls below lock m_lock, and a std::mutex locked twice by one
// thread is undefined behaviour.
void VolumeMac::Close() {
  WAUDIO_LOG("VolumeMac close.");
  CloseSpeaker();
  CloseMicrophone();
}

// Returns a reference into guarded state, so the caller must hold m_lock for as long as it uses
// it.
VolumeMac::Side& VolumeMac::SideOf(Direction direction) { return IsInput(direction) ? m_input : m_output; }

// Answers 1 when the device can be used and 0 otherwise. Device 0 asks for the system default of
// that direction.
int VolumeMac::Open(Direction direction, uint32_t device) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto backend = platform::audio::GetAudioBackend();
  Side& side = SideOf(direction);
  if (device == 0) {
    if (!backend || !backend->DefaultDevice(direction, &device)) {
      WAUDIO_LOG("Cannot find default  device!");
      // A failed lookup may have written to device, so it is set back to 0. The next test then
      // covers both a failed lookup and one that succeeded but named no device.
      device = 0;
    }
    if (device == 0) {
      WAUDIO_LOG(IsInput(direction) ? "get default input deviceId failed." : "get default ouput deviceId failed.");
      return 0;
    }
  }
  side.device = device;
  const char* name = IsInput(direction) ? "_inputDeviceID" : "_outputDeviceID";
  const char* scope = IsInput(direction) ? "input" : "output";
  int hogPid = -1;
  if (!backend || !backend->HogOwner(device, direction, &hogPid)) {
    WAUDIO_LOG("Error in AudioObjectGetPropertyData(%s, &propertyAddress, 0, NULL, &size, &hogPid)", name);
    return 0;
  }
  // -1 means nobody holds the device exclusively. Being held by this process is fine too; only
  // another owner makes the open fail.
  if (hogPid == -1) {
    WAUDIO_LOG(" No process has hogged the %s device", scope);
  } else if (hogPid == platform::audio::CurrentProcessId()) {
    WAUDIO_LOG(" Our process has hogged the %s device", scope);
  } else {
    WAUDIO_LOG(" Another process (pid = %d) has hogged the %s device", hogPid, scope);
    return 0;
  }
  int channels = 0;
  // backend needs no further null test, as the ownership query above has already returned for a
  // null one.
  if (!backend->Channels(device, direction, &channels)) {
    WAUDIO_LOG("Error in AudioObjectGetPropertyData(%s, &propertyAddress, 0, NULL, &size, &streamFormat)", name);
    return 0;
  }
  // This count is the upper bound of the per-channel loops in SetLevel and GetLevel.
  side.channels = static_cast<uint16_t>(channels);
  return 1;
}

int VolumeMac::OpenSpeaker(uint32_t device) { return Open(Direction::Output, device); }

int VolumeMac::OpenMicrophone(uint32_t device) {
  WAUDIO_LOG("VolumeMac OpenMicrophone.");
  return Open(Direction::Input, device);
}

// Only forgets the device, with no call to the backend. Later speaker operations fail until the
// next open, and closing twice does no harm.
int VolumeMac::CloseSpeaker() {
  WAUDIO_LOG("VolumeMac CloseSpeaker.");
  std::lock_guard<std::mutex> guard(m_lock);
  m_output.device = 0;
  m_output.channels = 0;
  return 1;
}

int VolumeMac::CloseMicrophone() {
  WAUDIO_LOG("VolumeMac CloseMicrophone.");
  std::lock_guard<std::mutex> guard(m_lock);
  m_input.device = 0;
  m_input.channels = 0;
  return 1;
}

// Master element when it is settable, else every settable channel.
int VolumeMac::SetLevel(Direction direction, Control control, float value) {
  // Held to the end, so that an open or close on another thread cannot change the device or
  // channel count during the loop.
  std::lock_guard<std::mutex> guard(m_lock);
  Side& side = SideOf(direction);
  uint32_t device = side.device;
  if (device == 0) {
    WAUDIO_LOG("  device ID has not been set");
    return 0;
  }
  auto backend = platform::audio::GetAudioBackend();
  if (!backend) return 0;
  const char* name = IsInput(direction) ? "_inputDeviceID" : "_outputDeviceID";
  const char* what = control == Control::Volume ? "vol" : "mute";
  // Element 0 is the master. If it is settable but the write fails, the call fails without trying
  // the channels.
  if (backend->IsSettable(device, direction, control, 0)) {
    if (!backend->SetControl(device, direction, control, 0, value)) {
      WAUDIO_LOG("Error in AudioObjectSetPropertyData(%s, &propertyAddress, 0, NULL, size, &%s)", name, what);
      return 0;
    }
    return 1;
  }
  auto unable = [direction, control] {
    if (control == Control::Volume) {
      WAUDIO_LOG(IsInput(direction) ? " Unable to set a level on any input channel"
                                    : " Unable to set a volume on any output channel");
    } else {
      WAUDIO_LOG(IsInput(direction) ? " Unable to set mute on any input channel"
                                    : " Unable to set mute on any output channel");
    }
  };
  int channels = side.channels;
  int set = 0;
  // Channels count from 1, so a stereo device uses elements 1 and 2. One that is not settable is
  // skipped and is no error, but a failed write ends the call, and channels written before it keep
  // the new value.
  for (int element = 1; element <= channels; ++element) {
    if (!backend->IsSettable(device, direction, control, element)) continue;
    if (!backend->SetControl(device, direction, control, element, value)) {
      WAUDIO_LOG("Error in AudioObjectSetPropertyData(%s, &propertyAddress, 0, NULL, size, &%s)", name, what);
      return 0;
    }
    ++set;
  }
  // Nothing written is a failure: a caller told "done" would show a level the device never took.
  if (set == 0) {
    unable();
    return 0;
  }
  return 1;
}

// The master element when the device has one, else the mean over the channels that have it.
int VolumeMac::GetLevel(Direction direction, Control control, float* out) {
  std::lock_guard<std::mutex> guard(m_lock);
  Side& side = SideOf(direction);
  uint32_t device = side.device;
  if (device == 0) {
    WAUDIO_LOG("  device ID has not been set");
    return 0;
  }
  auto backend = platform::audio::GetAudioBackend();
  if (!backend) return 0;
  const char* name = IsInput(direction) ? "_inputDeviceID" : "_outputDeviceID";
  // Reading asks whether the control exists, not whether it is settable. A read-only master is
  // therefore read here, while SetLevel passes over it and goes to the channels.
  if (backend->HasControl(device, direction, control, 0)) {
    if (!backend->GetControl(device, direction, control, 0, out)) {
      WAUDIO_LOG("Error in AudioObjectGetPropertyData(%s, &propertyAddress, 0, NULL, &size, &vol)", name);
      return 0;
    }
    return 1;
  }
  // Channels at 0.4 and 0.8 give 0.6. For mute, one muted channel of two gives 0.5. A channel that
  // has the control but cannot be read fails the whole query, since a mean without it would
  // mislead.
  float sum = 0;
  int count = 0;
  for (int element = 1; element <= side.channels; ++element) {
    if (!backend->HasControl(device, direction, control, element)) continue;
    float value = 0;
    if (!backend->GetControl(device, direction, control, element, &value)) {
      WAUDIO_LOG("Error in AudioObjectGetPropertyData(%s, &propertyAddress, 0, NULL, &size, &channelVol)", name);
      return 0;
    }
    sum += value;
    ++count;
  }
  // Also keeps the division below from dividing by zero.
  if (count == 0) {
    WAUDIO_LOG(control == Control::Volume ? " Unable to get a level on any channel"
                                          : " Unable to get mute for any channel");
    return 0;
  }
  *out = sum / static_cast<float>(count);
  return 1;
}

// A volume above the maximum is refused, not clamped. 65535 becomes 1.0 and 0 becomes 0.0;
// dividing by a double avoids integer division, which would give 0 for everything below the
// maximum.
int VolumeMac::SetSpeakerVolume(uint32_t volume) {
  WAUDIO_LOG("VolumeMac SetSpeakerVolume volume = %d.", static_cast<int>(volume));
  if (volume > MaxSpeakerVolume()) return 0;
  return SetLevel(Direction::Output, Control::Volume, static_cast<float>(volume / 65535.0));
}

int VolumeMac::SetMicrophoneVolume(uint32_t volume) {
  WAUDIO_LOG("VolumeMac::SetMicrophoneVolume(volume=%u)", volume);
  if (volume > MaxMicrophoneVolume()) return 0;
  return SetLevel(Direction::Input, Control::Volume, static_cast<float>(volume / 65535.0));
}

int VolumeMac::SpeakerVolume(uint32_t* volume) {
  WAUDIO_LOG("VolumeMac SpeakerVolume.");
  if (volume == nullptr) {
    WAUDIO_LOG("ERR:pVolume is NULL.");
    return 0;
  }
  float level = 0;
  if (!GetLevel(Direction::Output, Control::Volume, &level)) return 0;
  *volume = static_cast<uint32_t>(65535.0f * level + 0.5f);
  return 1;
}

int VolumeMac::MicrophoneVolume(uint32_t* volume) {
  float level = 0;
  if (volume == nullptr || !GetLevel(Direction::Input, Control::Volume, &level)) return 0;
  *volume = static_cast<uint32_t>(65535.0f * level + 0.5f);
  return 1;
}

// Only the low byte of mute counts: 1 is sent as 1.0 and 0 as 0.0, but 256 also as 0.0.
int VolumeMac::SetSpeakerMute(int mute) {
  WAUDIO_LOG("VolumeMac::SetSpeakerMute(enable=%u)", static_cast<unsigned>(mute));
  return SetLevel(Direction::Output, Control::Mute, static_cast<float>(mute & 0xff));
}

int VolumeMac::SetMicrophoneMute(int mute) {
  WAUDIO_LOG("VolumeMac::SetMicrophoneMute(enable=%u)", static_cast<unsigned>(mute));
  return SetLevel(Direction::Input, Control::Mute, static_cast<float>(mute & 0xff));
}

// With per-channel mute the level is a mean, so one muted channel of two gives 0.5 and the device
// is reported as muted.
int VolumeMac::SpeakerMute(bool* mute) {
  float level = 0;
  if (mute == nullptr || !GetLevel(Direction::Output, Control::Mute, &level)) return 0;
  *mute = level != 0;
  return 1;
}

int VolumeMac::MicrophoneMute(bool* mute) {
  float level = 0;
  // The null test comes first, so a null pointer returns before the device is queried.
  if (mute == nullptr || !GetLevel(Direction::Input, Control::Mute, &level)) return 0;
  *mute = level != 0;
  return 1;
}

int VolumeMac::SelectInputByType(int) {
  WAUDIO_LOG("SelectInputByType unsupport.");
  return 0;
}

// Answers failure and leaves the caller's variable unwritten, so its content must not be used.
int VolumeMac::GetInputType(int*) {
  WAUDIO_LOG("GetInputType unsupport.");
  return 0;
}

}  // namespace waudio
