/*
 * Feeds send-side PCM frames to the WebRTC voice detector and turns its verdicts into a run length
 * of non-speech frames. Init creates the detector and zeroes the counters, IsSilence updates them
 * per call, and Release frees the detector, after which IsSilence answers false.
 */
#include "Sonvix/waudiofilter/SilenceDetection.h"

VadInst* AudioVad_Create() { return WebRtcVad_Create(); }
void AudioVad_Free(VadInst* vad) { WebRtcVad_Free(vad); }
int AudioVad_Init(VadInst* vad) { return WebRtcVad_Init(vad); }
int AudioVad_SetMode(VadInst* vad, int mode) { return WebRtcVad_set_mode(vad, mode); }
int AudioVad_Process(VadInst* vad, int rate, const int16_t* samples, size_t count) {
  return WebRtcVad_Process(vad, rate, samples, count);
}

namespace audio_filter {

CSilenceDetectionWebRTC::~CSilenceDetectionWebRTC() { Release(); }

bool CSilenceDetectionWebRTC::Init(int /*frameSamples*/, int sampleRate) {
  Release();
  m_vad = AudioVad_Create();
  if (!m_vad) return false;
  AudioVad_Init(m_vad);
  AudioVad_SetMode(m_vad, kMode);
  m_nonSpeechFrames = 0;
  m_framesSinceInit = 0;
  m_sampleRate = sampleRate;
  return true;
}

void CSilenceDetectionWebRTC::Release() {
  if (m_vad) AudioVad_Free(m_vad);
  m_vad = nullptr;
}

bool CSilenceDetectionWebRTC::IsSilence(const int16_t* samples, int count) {
  if (!m_vad) return false;
  const int result = samples && count > 0 ? AudioVad_Process(m_vad, m_sampleRate, samples, size_t(count)) : -1;
  // An error (-1) also lands here, so empty input or a rejected frame length restarts the run
  // instead of muting a talker.
  if (result != 0) {
    m_nonSpeechFrames = 0;
  } else {
    ++m_nonSpeechFrames;
  }
  // The run of non-speech frames survives this restart, so a silent talker stays silent across it.
  if (m_framesSinceInit++ >= kReinitFrames) {
    // The library's init also puts the detector back to its least aggressive mode.
    AudioVad_Init(m_vad);
    AudioVad_SetMode(m_vad, kMode);
    m_framesSinceInit = 0;
  }
  return m_nonSpeechFrames >= kSilentFrames;
}

}  // namespace audio_filter
