#include "platform/audio/AudioBackend.h"

#include <unistd.h>

#include <atomic>

namespace platform::audio {
namespace {

// Atomic rather than locked: the render and capture threads read it every period.
std::atomic<std::shared_ptr<AudioBackend>> g_backend;

}  // namespace

std::shared_ptr<AudioBackend> GetAudioBackend() { return g_backend.load(); }

void SetAudioBackend(std::shared_ptr<AudioBackend> backend) { g_backend.store(std::move(backend)); }

int CurrentProcessId() { return static_cast<int>(getpid()); }

}  // namespace platform::audio
