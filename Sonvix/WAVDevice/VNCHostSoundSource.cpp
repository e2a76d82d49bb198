#include "Sonvix/WAVDevice/VNCHostSoundSource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"
#include "gantrel/framework/iconfigcenter.h"

#define SSS_LOG(...) ::av_device::AVDeviceLog(2, "Sonvix/WAVDevice/VNCHostSoundSource", __LINE__, __VA_ARGS__)

namespace av_device {

namespace {
constexpr HRESULT kSoundFail = HRESULT(0x80004005u);
constexpr uint8_t kSoundStartCodecId = 2;
constexpr uint32_t kSoundBitrateParam = 4117;
constexpr int32_t kSoundBitrate = 32000;

// A format the encoder path can take: 16-bit PCM, one or two channels, whose 20 ms fit
// the work buffers.
bool UsableSoundPcm(const WAVEFORMATEX& f) {
  if (f.wFormatTag != 1 || f.wBitsPerSample != 16 || f.nChannels < 1 || f.nChannels > 2) return false;
  if (f.nSamplesPerSec < 8000 || f.nSamplesPerSec > 48000) return false;
  return audio_filter::PcmBytesForMs(f, 20) * 2 <= VNCHostSoundSource::kWorkBytes;
}
}  // namespace

VNCHostSoundSource::VNCHostSoundSource(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("VncHostSS", outer, factory) {
  if (!factory) return;
  void* config = nullptr;
  if (factory->QueryInterface(IID_IConfigCenter, &config) == S_OK && config)
    m_config = static_cast<IConfigCenter*>(config);
}

VNCHostSoundSource::~VNCHostSoundSource() {
  Stop();
  m_pool.SetStop(true);
  if (m_config) m_config->Release();
}

FRAMEWORKSDK::INonDelegatingUnknown* VNCHostSoundSource::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                         HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<VNCHostSoundSource>(outer, factory, hr, kSoundFail);
}

HRESULT VNCHostSoundSource::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IAudioEncSource) {
    *out = static_cast<IAudioEncSource*>(this);
    AddRef();
    return S_OK;
  }
  if (iid == IID_ISystemSoundSource) {
    *out = static_cast<ISystemSoundSource*>(this);
    AddRef();
    return S_OK;
  }
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT VNCHostSoundSource::AddDataSink(IAudioDataSink* sink, uint64_t value) {
  if (!sink) return E_POINTER;
  m_sinks.Add(sink, value);
  return S_OK;
}

HRESULT VNCHostSoundSource::RemoveDataSink(IAudioDataSink* sink) {
  m_sinks.Remove(sink);
  return S_OK;
}

void VNCHostSoundSource::OnAudioData(const uint8_t* data, uint32_t length, uint64_t value) {
  if (value == 1) WriteAudioData(data, length);
}

HRESULT VNCHostSoundSource::Start(IMultiAVMP* multiAVMP, IAudioDevice* audioDevice, ISystemSoundSourceAec*,
                                  int32_t shareMode, const char* mediaId) {
  WBASELIB::WAutoLock hold(&m_controlLock);
  if (!multiAVMP || !mediaId || m_started.load()) return kSoundFail;
  WAVEFORMATEX format{};
  if (shareMode == kSharedPcmMode) {
    audio_filter::MakePcmFormat(&format, 16000, 1);
  } else if (audioDevice) {
    audioDevice->GetSysPlayDataFormat(&format);
  }
  // The device may offer no system playout format at all: never build a processor on
  // an unfilled record.
  if (!UsableSoundPcm(format)) {
    SSS_LOG("ERR:VNCHostSoundSource::Start mode[%d] no usable capture format [%d Hz, %d ch, %d bit]", shareMode,
            int(format.nSamplesPerSec), int(format.nChannels), int(format.wBitsPerSample));
    return kSoundFail;
  }
  AudioProcesserParam param;
  param.codecId = kSoundStartCodecId;
  param.inputFormat = format;
  param.outputFormat = format;
  WAudioProcesserHandle processer = WAudio_Processer_Create(true, &param, m_config, 0);
  if (!processer) return kSoundFail;
  WAudio_Processer_SetParam(processer, kSoundBitrateParam, &kSoundBitrate, sizeof kSoundBitrate);

  m_multiAVMP = multiAVMP;
  m_audioDevice = audioDevice;
  m_mode = shareMode;
  m_format = format;
  m_processer = processer;
  m_fill = 0;
  m_mediaId = mediaId;
  m_chunkBytes.store(audio_filter::PcmBytesForMs(format, 10));
  if (multiAVMP->AddSource(uint8_t(kMediaTypeAudio), mediaId, static_cast<IAudioEncSource*>(this),
                           kSessionKind) != S_OK) {
    m_multiAVMP = nullptr;
    m_audioDevice = nullptr;
    m_processer = nullptr;
    m_chunkBytes.store(0);
    WAudio_Processer_Destroy(processer);
    return kSoundFail;
  }
  m_started.store(true);
  m_pool.SetStop(false);
  StartThread();
  return S_OK;
}

HRESULT VNCHostSoundSource::Stop() {
  WBASELIB::WAutoLock hold(&m_controlLock);
  if (!m_started.load()) return S_OK;
  StopThread();
  m_multiAVMP->RemoveSource(uint8_t(kMediaTypeAudio), m_mediaId.c_str());
  m_multiAVMP = nullptr;
  m_audioDevice = nullptr;
  WAudio_Processer_Destroy(m_processer);
  m_processer = nullptr;
  m_started.store(false);
  return S_OK;
}

int32_t VNCHostSoundSource::SetVolume(int32_t level) {
  uint32_t volume = 100;
  if (level < -10000)
    volume = 0;
  else if (level < 0)
    volume = uint32_t((level + 10000) * 100 / 10000);
  m_volume.store(volume);
  return int32_t(volume);
}

int32_t VNCHostSoundSource::GetVolume() { return int32_t(m_volume.load()) * 10000 / 100 - 10000; }

int32_t VNCHostSoundSource::WriteAudioData(const uint8_t* data, uint32_t length) {
  const uint32_t chunk = m_chunkBytes.load();
  if (!data || chunk == 0 || length < chunk) return S_OK;
  for (uint32_t at = 0; length - at >= chunk; at += chunk) {
    // Producers never wait: with the queue full the oldest chunk is overwritten.
    WBASELIB::WFlexBuffer* buffer = m_pool.GetFreeBuffer(0);
    if (!buffer) buffer = m_pool.GetDataBuffer(0);
    if (!buffer) continue;
    if (!buffer->SetData(data + at, chunk)) {
      m_pool.PutFreeBuffer(buffer);
      continue;
    }
    m_pool.PutDataBuffer(buffer);
  }
  return S_OK;
}

std::vector<std::vector<uint8_t>> VNCHostSoundSource::DrainQueueForTest() {
  std::vector<std::vector<uint8_t>> chunks;
  while (WBASELIB::WFlexBuffer* buffer = m_pool.GetDataBuffer(0)) {
    chunks.emplace_back(buffer->GetBuffer(), buffer->GetBuffer() + buffer->GetDataLen());
    m_pool.PutFreeBuffer(buffer);
  }
  return chunks;
}

int VNCHostSoundSource::ThreadProcEx() {
  const uint32_t chunk = m_chunkBytes.load();
  while (!IsStopSignalled()) {
    WBASELIB::WFlexBuffer* buffer = m_pool.GetDataBuffer(10);
    if (!buffer) continue;
    const uint32_t length = std::min(buffer->GetDataLen(), kWorkBytes - m_fill);
    std::memcpy(m_accumulation + m_fill, buffer->GetBuffer(), length);
    m_fill += length;
    m_pool.PutFreeBuffer(buffer);
    if (m_fill >= 2 * chunk) Encode();
  }
  return 0;
}

void VNCHostSoundSource::Encode() {
  const uint32_t volume = m_volume.load();
  if (volume != 100) {
    for (uint32_t i = 0; i + 1 < m_fill; i += 2) {
      int16_t sample;
      std::memcpy(&sample, m_accumulation + i, 2);
      sample = int16_t(double(sample) * volume / 100.0);
      std::memcpy(m_accumulation + i, &sample, 2);
    }
  }
  audio_filter::AudioCodecFrame frame;
  frame.input = m_accumulation;
  frame.inputLen = m_fill;
  frame.output = m_encoded;
  frame.outputCapacity = std::min(4 * m_chunkBytes.load(), kWorkBytes);
  if (WAudio_Processer_Process(m_processer, &frame) && frame.outputLen != 0 &&
      frame.outputLen <= frame.outputCapacity)
    m_sinks.Deliver(m_encoded, frame.outputLen);
  m_fill = 0;
}

}  // namespace av_device
