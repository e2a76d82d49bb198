#pragma once
// Where the meeting's panels get a fresh audio-device adaptor: the room container's
// device (AudioDeviceAdaptor::init) unless a maker was installed. Tests install one over
// their recording device; an empty maker brings the container's back.
// Threads: main thread only.
#include <functional>
#include <memory>

#include "ui/bridges/adaptors/AudioDeviceAdaptor.h"

namespace meeting_audio {

using AudioDeviceMaker = std::function<std::unique_ptr<AudioDeviceAdaptor>()>;

// Null when there is no audio device.
std::unique_ptr<AudioDeviceAdaptor> MakeAudioDevice();
void SetAudioDeviceMaker(AudioDeviceMaker maker);

}  // namespace meeting_audio
