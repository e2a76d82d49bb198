#pragma once
// `--device virtual[:IN.wav]` of avmptool publish and subscribe: the real audio device
// component on the virtual sound backend in real time. The microphone plays IN.wav
// (16-bit PCM at 48 kHz, after a second of silence the engine mutes anyway); the
// loudspeaker keeps what it played, written out as WAV.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "Sonvix/WAVDevice/IAudioDevice.h"

namespace platform::audio {
class VirtualBackend;
}

namespace avmptool {

class VirtualAudioDevice {
 public:
  // choice: what follows "--device", "virtual" or "virtual:IN.wav".
  VirtualAudioDevice(IUnknown* framework, const std::string& choice);
  ~VirtualAudioDevice();
  VirtualAudioDevice(const VirtualAudioDevice&) = delete;
  VirtualAudioDevice& operator=(const VirtualAudioDevice&) = delete;

  // Null when the choice, the WAV file or the component could not be had (printed).
  IAudioDevice* Device() const { return m_device; }
  // Milliseconds of microphone audio, the leading silence included.
  uint32_t MicrophoneMs() const { return m_microphoneMs; }
  // The loudspeaker's last played audio as a 48 kHz mono WAV.
  bool WriteLoudspeaker(const std::string& path);
  // Plays WAV (48 kHz mono) as the device's content in real time, 10 ms at a time: the
  // loudspeaker plays it (playout is started) and the encoder mixes it into what is sent.
  bool StartContent(const std::string& wav);
  // Ends the content and the playout StartContent started.
  void StopContent();
  // The microphone plays its file round and round instead of once.
  void LoopMicrophone();

 private:
  std::shared_ptr<platform::audio::VirtualBackend> m_backend;
  IAudioDevice* m_device = nullptr;
  uint32_t m_speaker = 0;
  uint32_t m_microphone = 0;
  uint32_t m_microphoneMs = 0;
  std::thread m_content;
  std::atomic<bool> m_contentStop{false};
};

}  // namespace avmptool
