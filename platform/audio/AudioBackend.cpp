#include "platform/audio/AudioBackend.h"

#include <unistd.h>

#include <atomic>

namespace platform::audio {
namespace {

// Atomic rather than locked: the render and capture threads read it every period. Never
// destroyed: device and notification threads may still load or hold it while the process
// exits, and a backend torn down under them would join the very threads that use it.
std::atomic<std::shared_ptr<AudioBackend>>& Slot() {
  static auto* slot = new std::atomic<std::shared_ptr<AudioBackend>>();
  return *slot;
}

}  // namespace

std::shared_ptr<AudioBackend> GetAudioBackend() { return Slot().load(); }

void SetAudioBackend(std::shared_ptr<AudioBackend> backend) { Slot().store(std::move(backend)); }

int CurrentProcessId() { return static_cast<int>(getpid()); }

}  // namespace platform::audio
