/*
 * Makes audio engines through a creator function set at run time.
 */
#include <atomic>

#include "Sonvix/WAVDevice/IAudioEngine.h"

namespace av_device {

namespace {
std::atomic<AudioEngineCreator> g_creator{nullptr};
}

void SetAudioEngineCreator(AudioEngineCreator creator) { g_creator = creator; }

IUnknown* CreateAudioEngine() {
  // Loaded once, so the null test and the call see the same pointer.
  AudioEngineCreator creator = g_creator.load();
  return creator ? creator() : nullptr;
}

}  // namespace av_device
