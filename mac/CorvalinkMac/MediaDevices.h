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

// The virtual camera's picture size and rate.
constexpr int kVirtualCameraWidth = 640;
constexpr int kVirtualCameraHeight = 360;
constexpr int kVirtualCameraFps = 15;

// The frame number the virtual camera wrote into a picture's top band (BGRA, at least
// the camera's size), or -1 when the band holds no number.
int ReadFrameNumber(const uint8_t* bgra, int width, int height, int stride);

// The virtual camera's picture of frame `number` into bgra (width * height * 4 bytes).
void DrawTestPicture(uint32_t number, uint8_t* bgra, int width, int height);

}  // namespace corvalinkmac
