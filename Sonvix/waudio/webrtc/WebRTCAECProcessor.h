#pragma once
// CWebRTCAECProcessor: the default echo processor, for audio managers without echo
// control of their own. Echo cancellation, gain control, noise suppression and voice
// detection run in webrtc-audio-processing's module, on the capture thread.
//
// Threads: the switches come from the manager under its lock; the delay detector's
// thread changes the delay-agnostic option; frames come from the capture thread.
// m_apmLock serialises every call into the wrapper.
#include <memory>

#include "Sonvix/waudio/AECProcessor.h"
#include "Sonvix/waudio/webrtc/WebRtcAudioProcess.h"
#include "base/WLock.h"

namespace waudio {

class CWebRTCAECProcessor : public CAECProcessor {
 public:
  // useThread: the engine runs on the processor's worker (the tools use it; the
  // manager's processor runs on the capture thread).
  explicit CWebRTCAECProcessor(bool useThread = false);
  ~CWebRTCAECProcessor() override;

  // A near rate other than 8, 16, 32 or 48 kHz becomes 16 kHz; far and out are
  // rewritten to the near format.
  bool Init(WAVEFORMATEX* nearFormat, WAVEFORMATEX* farFormat, WAVEFORMATEX* outFormat) override;
  void SetAEC(int on) override;
  void SetAGC(int on) override;
  void SetANS(int on) override;
  void SetVAD(int on) override;
  void SetCapVolumeAutoAdjust(int /*on*/) override {}

  void ProcessAEC(const int16_t* nearSamples, const int16_t* farSamples, int16_t* out, uint32_t samples,
                  void* reserved, int delayMs) override;
  void EnableDelayAgnostic(bool on) override;

 private:
  // Stores the switch and calls apply when it changed.
  void Switch(std::atomic<int>& stored, int on, void (jw_webrtc::WebRtcAudioProcess::*apply)(bool));

  const bool m_useThread;
  WBASELIB::WLock m_apmLock;
  std::unique_ptr<jw_webrtc::WebRtcAudioProcess> m_apm;  // guarded by m_apmLock
  WAVEFORMATEX m_near{};
  WAVEFORMATEX m_far{};
  WAVEFORMATEX m_out{};
};

}  // namespace waudio
