#include "Sonvix/waudio/webrtc/WebRTCAECProcessor.h"

#include <algorithm>

#include "Sonvix/waudio/WAudioModule.h"

namespace waudio {

CWebRTCAECProcessor::CWebRTCAECProcessor(bool useThread)
    : m_useThread(useThread), m_apm(std::make_unique<jw_webrtc::WebRtcAudioProcess>()) {
  WAUDIO_LOG("CWebRTCAECProcessor created apm:%p", static_cast<void*>(m_apm.get()));
}

CWebRTCAECProcessor::~CWebRTCAECProcessor() {
  SetAEC(0);
  SetAGC(0);
  SetANS(0);
  SetVAD(0);
  SetCapVolumeAutoAdjust(0);
  StopThreads();
  WBASELIB::WAutoLock guard(&m_apmLock);
  m_apm.reset();
}

bool CWebRTCAECProcessor::Init(WAVEFORMATEX* nearFormat, WAVEFORMATEX* farFormat, WAVEFORMATEX* outFormat) {
  if (!nearFormat || !farFormat || !outFormat) return false;
  const uint32_t rate = nearFormat->nSamplesPerSec;
  if (rate != 8000 && rate != 16000 && rate != 32000 && rate != 48000) nearFormat->nSamplesPerSec = 16000;
  audio_filter::NormalizePcmFormat(nearFormat);
  // The engine's buffers and layouts are mono or stereo; any other count would run stereo
  // over one channel's buffers.
  if (nearFormat->nChannels != 1 && nearFormat->nChannels != 2) {
    WAUDIO_LOG("CWebRTCAECProcessor channels %d not taken", int(nearFormat->nChannels));
    return false;
  }
  // The manager reads these back and converts its own streams to them.
  *farFormat = *nearFormat;
  *outFormat = *nearFormat;
  m_near = *nearFormat;
  m_far = *farFormat;
  m_out = *outFormat;
  {
    // The engine exists before a worker can call it.
    WBASELIB::WAutoLock guard(&m_apmLock);
    if (!m_apm) return false;
    if (!m_apm->Init(m_near.nSamplesPerSec / 100, int(m_near.nSamplesPerSec), int(m_out.nSamplesPerSec),
                     int(m_far.nSamplesPerSec), int(m_near.nChannels), int(m_out.nChannels), int(m_far.nChannels))) {
      WAUDIO_LOG("CWebRTCAECProcessor apm init failed");
      return false;
    }
    // A fresh module starts with everything off: switches set before keep their meaning.
    m_apm->SetAEC(m_nAEC.load() != 0);
    m_apm->SetAGC(m_nAGC.load() != 0);
    m_apm->SetNS(m_nANS.load() != 0);
    m_apm->SetVAD(m_nVAD.load() != 0);
  }
  if (!InitBase(m_useThread, m_near, m_far, m_out)) return false;
  SetUpdateDelay(0);
  return true;
}

void CWebRTCAECProcessor::Switch(std::atomic<int>& stored, int on, void (jw_webrtc::WebRtcAudioProcess::*apply)(bool)) {
  if (stored.load() == on) return;
  stored.store(on);
  WBASELIB::WAutoLock guard(&m_apmLock);
  if (m_apm) (m_apm.get()->*apply)(on != 0);
}

void CWebRTCAECProcessor::SetAEC(int on) { Switch(m_nAEC, on, &jw_webrtc::WebRtcAudioProcess::SetAEC); }
void CWebRTCAECProcessor::SetAGC(int on) { Switch(m_nAGC, on, &jw_webrtc::WebRtcAudioProcess::SetAGC); }
// The post noise suppressor follows the same switch (PostNoiseSuppress reads it).
void CWebRTCAECProcessor::SetANS(int on) { Switch(m_nANS, on, &jw_webrtc::WebRtcAudioProcess::SetNS); }
void CWebRTCAECProcessor::SetVAD(int on) { Switch(m_nVAD, on, &jw_webrtc::WebRtcAudioProcess::SetVAD); }

void CWebRTCAECProcessor::ProcessAEC(const int16_t* nearSamples, const int16_t* farSamples, int16_t* out,
                                     uint32_t samples, void* reserved, int delayMs) {
  if (!nearSamples || !farSamples || !out) return;
  WBASELIB::WAutoLock guard(&m_apmLock);
  if (m_apm) m_apm->Process(nearSamples, farSamples, out, samples, reserved, std::max(0, delayMs));
}

void CWebRTCAECProcessor::EnableDelayAgnostic(bool on) {
  // Built before the lock: the capture thread waits for the swap only, not for the making.
  const jw_webrtc::ExtraOptions options(on);
  WBASELIB::WAutoLock guard(&m_apmLock);
  if (m_apm) m_apm->SwapInExtraOptions(options);
}

}  // namespace waudio
