#pragma once
// Silence detection for the send side: a talker is silent after 250 consecutive frames
// the voice activity detector of webrtc-audio-processing calls non-speech. One owner
// serialises the calls; nothing here locks.
#include <cstddef>
#include <cstdint>

#include "Sonvix/waudiofilter/webrtc_vad.h"

// One-line forwarders to the detector of the library.
VadInst* AudioVad_Create();
void AudioVad_Free(VadInst* vad);
int AudioVad_Init(VadInst* vad);
int AudioVad_SetMode(VadInst* vad, int mode);
int AudioVad_Process(VadInst* vad, int rate, const int16_t* samples, size_t count);

namespace audio_filter {

class CSilenceDetection {
 public:
  virtual ~CSilenceDetection() = default;
  virtual bool Init(int frameSamples, int sampleRate) = 0;
  virtual void Release() = 0;
  virtual bool IsSilence(const int16_t* samples, int count) = 0;
};

class CSilenceDetectionWebRTC : public CSilenceDetection {
 public:
  // Non-speech frames in a row after which the talker counts as silent.
  static constexpr int kSilentFrames = 250;
  // Frames after which the detector starts afresh, in the same mode.
  static constexpr int kReinitFrames = 15000;
  // The detector's most aggressive mode.
  static constexpr int kMode = 3;

  CSilenceDetectionWebRTC() = default;
  ~CSilenceDetectionWebRTC() override;
  CSilenceDetectionWebRTC(const CSilenceDetectionWebRTC&) = delete;
  CSilenceDetectionWebRTC& operator=(const CSilenceDetectionWebRTC&) = delete;

  // Creates the detector in its most aggressive mode; frameSamples is not used.
  bool Init(int frameSamples, int sampleRate) override;
  void Release() override;
  // False without a detector; a detector error counts as speech.
  bool IsSilence(const int16_t* samples, int count) override;

 private:
  VadInst* m_vad = nullptr;
  int m_nonSpeechFrames = 0;
  int m_framesSinceInit = 0;
  int m_sampleRate = 16000;
};

}  // namespace audio_filter
