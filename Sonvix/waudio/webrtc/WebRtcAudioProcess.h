#pragma once
// WebRtcAudioProcess: the calls of the default echo processor into the audio processing
// module of webrtc-audio-processing 0.3: set-up, the four switches, the extra options
// and one 10 ms frame of 16-bit samples. It owns the module and its float buffers.
// Plain object: its owner serialises the calls.
#include <cstdint>
#include <memory>

namespace webrtc {
class AudioProcessing;
class Config;
}  // namespace webrtc

namespace jw_webrtc {

// The module's extra options with delay-agnostic mode on or off, built apart from the
// module: making it allocates, so it is made before the lock that serialises the
// module's calls is taken, and handed in under it.
class ExtraOptions {
 public:
  explicit ExtraOptions(bool delayAgnostic);
  ~ExtraOptions();
  ExtraOptions(const ExtraOptions&) = delete;
  ExtraOptions& operator=(const ExtraOptions&) = delete;

  const bool delayAgnostic;
  std::unique_ptr<webrtc::Config> config;
};

// Test seam: called on the making thread each time an ExtraOptions is made.
using ExtraOptionsMadeHook = void (*)(void* context);
void SetExtraOptionsMadeHookForTest(ExtraOptionsMadeHook hook, void* context);

class WebRtcAudioProcess {
 public:
  WebRtcAudioProcess();
  ~WebRtcAudioProcess();
  WebRtcAudioProcess(const WebRtcAudioProcess&) = delete;
  WebRtcAudioProcess& operator=(const WebRtcAudioProcess&) = delete;

  bool Init(uint32_t samples, int inputRate, int outputRate, int reverseRate, int inputChannels, int outputChannels,
            int reverseChannels);
  void SetAEC(bool on);
  void SetAGC(bool on);
  void SetNS(bool on);
  void SetVAD(bool on);
  void EnbleAecDelayAgnostic(bool on);
  // Applies options made beforehand; nothing when delay-agnostic mode is already so.
  void SwapInExtraOptions(const ExtraOptions& options);
  // One frame of samples per channel; false leaves out as it was.
  bool Process(const int16_t* nearSamples, const int16_t* farSamples, int16_t* out, uint32_t samples, void* reserved,
               int delayMs);

 private:
  struct Option {
    bool present = false;
    bool value = false;
  };
  void ApplyExtraOptions();

  // What Init sets and nothing changes later.
  static constexpr bool kExtendedFilter = true;
  static constexpr bool kExperimentalNs = false;
  friend class ExtraOptions;

  uint32_t m_samples = 0;
  std::unique_ptr<float[]> m_capture[2];
  std::unique_ptr<float[]> m_render[2];
  std::unique_ptr<float[]> m_output[2];
  int m_inputRate = 0;
  int m_outputRate = 0;
  int m_reverseRate = 0;
  int m_inputLayout = 0;  // 0 mono, 1 stereo
  int m_outputLayout = 0;
  int m_reverseLayout = 0;
  std::unique_ptr<webrtc::AudioProcessing> m_apm;
  Option m_extendedFilter;
  Option m_delayAgnostic;
  Option m_experimentalNs;
};

}  // namespace jw_webrtc
