#pragma once
// The program's media devices: the platform video render that draws received and
// previewed pictures into the meeting window's tiles, the sound system (ALSA, or a
// microphone fed by a WAV file, looped, with a virtual speaker), and the cameras (V4L2,
// or the virtual camera's moving test picture when asked for or when there is none).
// Set up on the main thread before the framework starts; torn down after it ended.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "mac/CorvalinkMac/TestPicture.h"
#include "platform/audio/VirtualBackend.h"
#include "platform/camera/VirtualCameras.h"

namespace corvalinkmac {

class ReceivedDump;

struct MediaChoice {
  bool virtualCamera = false;
  std::string micFile;  // empty: the sound system's own microphone
};

class MediaDevices {
 public:
  MediaDevices() = default;
  ~MediaDevices();
  MediaDevices(const MediaDevices&) = delete;
  MediaDevices& operator=(const MediaDevices&) = delete;

  // False, with the reason in *error, when the microphone's file cannot be read. With a
  // dump, what the speaker is handed goes to it too.
  bool Start(const MediaChoice& choice, std::string* error, ReceivedDump* dump = nullptr);
  void Stop();

  // The virtual speaker (with --mic-file): what it played, at least the last half minute.
  std::vector<int16_t> Played();
  bool virtualSpeaker() const { return m_virtualAudio != nullptr; }
  bool virtualCamera() const { return m_cameras != nullptr; }

 private:
  void FeedCamera();

  std::shared_ptr<platform::audio::VirtualBackend> m_virtualAudio;
  uint32_t m_virtualDevice = 0;
  std::unique_ptr<platform::camera::VirtualCameras> m_cameras;
  std::atomic<bool> m_stop{false};
  std::thread m_feeder;
};

}  // namespace corvalinkmac
