/*
 * Keeps one replaceable maker in a function-local static, built on first use, and consults it
 * afresh at each request for a device.
 */
#include "ui/meeting/services/AudioDeviceSource.h"

namespace meeting_audio {
namespace {
AudioDeviceMaker& Maker() {
  static AudioDeviceMaker maker;
  return maker;
}
}  // namespace

std::unique_ptr<AudioDeviceAdaptor> MakeAudioDevice() {
  return Maker() ? Maker()() : AudioDeviceAdaptor::init();
}

void SetAudioDeviceMaker(AudioDeviceMaker maker) { Maker() = std::move(maker); }

}  // namespace meeting_audio
