#include "mac/CorvalinkMac/MediaDevices.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "Sonvix/WVideo/Render/VideoRenderMac.h"
#include "mac/CorvalinkMac/PlayedSoundTap.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/camera/Camera.h"

namespace corvalinkmac {

namespace {

constexpr const char* kVirtualCameraId = "virtual-camera";

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) | (uint32_t(p[3]) << 24); }

// 16-bit PCM of a WAV file, mixed down to mono; its rate in *rate.
bool ReadWav(const std::string& path, std::vector<int16_t>* samples, int* rate, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return *error = path + ": cannot be opened", false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return *error = path + ": not a WAV file", false;
  int channels = 0, bits = 0, format = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = Le32(&bytes[at + 4]);
    const size_t body = at + 8;
    if (size > bytes.size() - body) break;
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
      format = Le16(&bytes[body]);
      channels = Le16(&bytes[body + 2]);
      *rate = int(Le32(&bytes[body + 4]));
      bits = Le16(&bytes[body + 14]);
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      if ((format != 1 && format != 0xFFFE) || bits != 16 || channels < 1 || channels > 8 || *rate < 8000 ||
          *rate > 192000)
        return *error = path + ": not 16-bit PCM at 8000 to 192000 Hz", false;
      const size_t frames = size / (2 * size_t(channels));
      samples->resize(frames);
      for (size_t i = 0; i < frames; ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += int16_t(Le16(&bytes[body + (i * channels + c) * 2]));
        (*samples)[i] = int16_t(sum / channels);
      }
      if (frames == 0) return *error = path + ": holds no sound", false;
      return true;
    }
    at = body + size + (size & 1);
  }
  return *error = path + ": no sound data", false;
}

}  // namespace

MediaDevices::~MediaDevices() { Stop(); }

bool MediaDevices::Start(const MediaChoice& choice, std::string* error, ReceivedDump* dump) {
  // The render manager's and the camera preview's pictures go to the tiles' windows.
  wvideo::InstallPlatformRender();
  // Without an audio engine the device environment is not made, and with it go the
  // camera list and the microphone: the meeting would send and play nothing.
  av_device::SetAudioEngineCreator(&av_device::CNormalSpeexEngine::Create);
  if (!choice.micFile.empty()) {
    std::vector<int16_t> speech;
    int rate = 48000;
    if (!ReadWav(choice.micFile, &speech, &rate, error)) return false;
    m_virtualAudio = std::make_shared<platform::audio::VirtualBackend>(platform::audio::VirtualBackend::ClockMode::RealTime);
    platform::audio::VirtualDeviceSpec spec;
    spec.uniqueId = "file-microphone";
    spec.name = "File microphone";
    spec.inputChannels = 1;
    spec.outputChannels = 2;
    spec.inputRate = rate;
    m_virtualDevice = m_virtualAudio->AddDevice(spec);
    m_virtualAudio->SetDefault(platform::audio::Direction::Input, m_virtualDevice);
    m_virtualAudio->SetDefault(platform::audio::Direction::Output, m_virtualDevice);
    m_virtualAudio->SetAcoustics(m_virtualDevice, 0, {}, 0, std::move(speech), 0);
    m_virtualAudio->SetNearEndLooped(m_virtualDevice, true);
    platform::audio::SetAudioBackend(TapPlayedSound(m_virtualAudio, dump));
  } else {
    platform::audio::SetAudioBackend(TapPlayedSound(std::make_shared<platform::audio::AlsaBackend>(), dump));
  }
  platform::camera::CameraInfo any;
  if (choice.virtualCamera || !platform::camera::GetCameraBackend().DefaultCamera(&any)) {
    m_cameras = std::make_unique<platform::camera::VirtualCameras>();
    m_cameras->Add({kVirtualCameraId, "Virtual camera", "the moving test picture"},
                   {{kVirtualCameraWidth, kVirtualCameraWidth, 1, kVirtualCameraHeight, kVirtualCameraHeight, 1}});
    platform::camera::SetCameraBackend(m_cameras.get());
    m_feeder = std::thread([this] { FeedCamera(); });
  }
  return true;
}

void MediaDevices::Stop() {
  m_stop = true;
  if (m_feeder.joinable()) m_feeder.join();
  if (m_cameras) platform::camera::SetCameraBackend(nullptr);
  m_cameras.reset();
  if (platform::audio::GetAudioBackend()) platform::audio::SetAudioBackend(nullptr);
  m_virtualAudio.reset();
  av_device::SetAudioEngineCreator(nullptr);
}

std::vector<int16_t> MediaDevices::Played() {
  return m_virtualAudio ? m_virtualAudio->Played(m_virtualDevice) : std::vector<int16_t>{};
}

// A camera's own pace: one numbered picture a frame time apart.
void MediaDevices::FeedCamera() {
  std::vector<uint8_t> picture(size_t(kVirtualCameraWidth) * kVirtualCameraHeight * 4);
  const auto period = std::chrono::microseconds(1000000 / kVirtualCameraFps);
  auto next = std::chrono::steady_clock::now();
  for (uint32_t number = 0; !m_stop; ++number) {
    DrawTestPicture(number & 0xFFFF, picture.data(), kVirtualCameraWidth, kVirtualCameraHeight);
    m_cameras->Push(kVirtualCameraId, picture.data(), kVirtualCameraWidth, kVirtualCameraHeight,
                    kVirtualCameraWidth * 4);
    next += period;
    std::this_thread::sleep_until(next);
  }
}

}  // namespace corvalinkmac
