#pragma once
// av_device::VNCHostSoundSource ("SystemSoundSource"): the shared machine's sound as one
// more audio stream. Producers hand 16-bit PCM in 10 ms chunks to a three-buffer queue
// (never waiting; the oldest chunk is overwritten when full); the component's thread
// encodes every 20 ms with the send-side processor's automatic codec choice and hands
// the packets to its data sinks, normally the media sender the multi-AV processor made
// for it on Start.
//
// Threads: Start, Stop and the volume on the host's control thread (m_controlLock),
// WriteAudioData and OnAudioData on any producer's, the encoder on the component's own.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "Sonvix/WAVDevice/ISystemSoundSource.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "Sonvix/waudiofilter/WAudioFilter.h"
#include "base/WFlexBuffer.h"
#include "Sonvix/WAVDevice/AudioSinkList.h"
#include "base/WLock.h"
#include "base/WPoolTemplate.h"
#include "base/WThread.h"

class IConfigCenter;

namespace av_device {

class VNCHostSoundSource final : public IAudioEncSource,
                                 public IAudioDataSink,
                                 public ISystemSoundSource,
                                 public WBASELIB::WThread,
                                 public FRAMEWORKSDK::CFrameUnknown {
 public:
  static constexpr uint32_t kQueueBuffers = 3;
  static constexpr uint32_t kWorkBytes = 7680;
  static constexpr int32_t kSharedPcmMode = 4;
  static constexpr uint32_t kMediaTypeAudio = 1;
  static constexpr int32_t kSessionKind = 2;

  VNCHostSoundSource(IUnknown* outer, IComponentFactory* factory);
  ~VNCHostSoundSource() override;

  // The class table's creator: null for a null hr; E_FAIL without a factory.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  // IAudioEncSource
  HRESULT AddDataSink(IAudioDataSink* sink, uint64_t value) override;
  HRESULT RemoveDataSink(IAudioDataSink* sink) override;
  HRESULT SetParam(uint32_t, const void*, uint32_t) override { return S_OK; }
  HRESULT GetParam(uint32_t, void*, uint32_t) override { return S_OK; }
  HRESULT SetSourceType(uint32_t) override { return S_OK; }

  // IAudioDataSink: value 1 is PCM to queue; anything else is ignored.
  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t value) override;

  // ISystemSoundSource
  HRESULT Start(IMultiAVMP* multiAVMP, IAudioDevice* audioDevice, ISystemSoundSourceAec* aec, int32_t shareMode,
                const char* mediaId) override;
  HRESULT Stop() override;
  int32_t SetVolume(int32_t level) override;
  int32_t GetVolume() override;
  int32_t WriteAudioData(const uint8_t* data, uint32_t length) override;

  // For tools and tests.
  bool Started() const { return m_started.load(); }
  uint32_t VolumePercent() const { return m_volume.load(); }
  uint32_t ChunkBytes() const { return m_chunkBytes.load(); }
  WAVEFORMATEX CaptureFormat() const { return m_format; }
  // Takes the queued chunks (thread not running only), oldest first.
  std::vector<std::vector<uint8_t>> DrainQueueForTest();

 protected:
  int ThreadProcEx() override;

 private:
  void Encode();

  IConfigCenter* m_config = nullptr;
  WBASELIB::WLock m_controlLock;  // Start and Stop
  IMultiAVMP* m_multiAVMP = nullptr;
  IAudioDevice* m_audioDevice = nullptr;
  std::atomic<bool> m_started{false};
  std::string m_mediaId;
  int32_t m_mode = -1;
  WAVEFORMATEX m_format{};
  std::atomic<uint32_t> m_chunkBytes{0};
  std::atomic<uint32_t> m_volume{100};

  AudioSinkList m_sinks;

  // The producers' queue; a chunk is taken whole.
  WBASELIB::WPoolTemplate<WBASELIB::WFlexBuffer> m_pool{kQueueBuffers, 0};
  // The thread's own.
  WAudioProcesserHandle m_processer = nullptr;
  uint8_t m_accumulation[kWorkBytes] = {};
  uint32_t m_fill = 0;
  uint8_t m_encoded[kWorkBytes] = {};
};

}  // namespace av_device
