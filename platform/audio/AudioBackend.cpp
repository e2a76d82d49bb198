#include "platform/audio/AudioBackend.h"

#include <unistd.h>

#include <mutex>

namespace platform::audio {
namespace {

std::mutex g_backendMutex;
std::shared_ptr<AudioBackend> g_backend;

}  // namespace

std::shared_ptr<AudioBackend> GetAudioBackend() {
  std::lock_guard<std::mutex> guard(g_backendMutex);
  return g_backend;
}

void SetAudioBackend(std::shared_ptr<AudioBackend> backend) {
  std::lock_guard<std::mutex> guard(g_backendMutex);
  g_backend = std::move(backend);
}

int CurrentProcessId() { return static_cast<int>(getpid()); }

}  // namespace platform::audio
