#pragma once
// av_device::CAudioDevice ("AudioDevice"): the client's one audio device. It takes the
// process's audio engine from the AV environment, starts and stops its two directions,
// turns captured audio into packets for the capture sinks (normally the media senders),
// hands raw, processed and mixed audio to the other sinks, and carries the settings,
// statistics and notifications of the audio path.
//
// Threads: control calls from any thread, serialised on m_engineLock (recursive) with
// the direction state and the stored switches. The engine's capture thread only copies
// each block into a pooled buffer (never waiting, never allocating once warm); the
// worker delivers every buffer to the sinks, each list's lock held while its sinks are
// called, and runs the encoder. The engine's playout thread mixes the player group into
// its buffer (the group's own lock only) and queues a pooled copy for the play sinks.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "Sonvix/WAVDevice/IAVDevManager.h"
#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "Sonvix/WAVDevice/IAudioEngine.h"
#include "Sonvix/WAVDevice/IAudioEngineCallback.h"
#include "Sonvix/waudiofilter/AudioGroup.h"
#include "Sonvix/waudiofilter/WAudioFilter.h"
#include "base/WFlexBuffer.h"
#include "Sonvix/WAVDevice/AudioSinkList.h"
#include "base/WLock.h"
#include "base/WPoolTemplate.h"
#include "base/WThread.h"

class IConfigCenter;

namespace av_device {

// A pooled block between the engine's threads and the worker.
class CAudioBuffer : public WBASELIB::WFlexBuffer {
 public:
  enum Kind : uint32_t { kRawCapture = 1, kProcessedCapture = 2, kPlayout = 3 };
  explicit CAudioBuffer(uint32_t size) : WFlexBuffer(size) {}
  uint32_t kind = 0;
};

class CAudioDevice final : public IAudioDevice,
                           public IAudioEncSource,
                           public IAudioEngineCallback,
                           public FRAMEWORKSDK::CFrameUnknown,
                           public WBASELIB::WThread {
 public:
  static constexpr uint32_t kPoolBuffers = 32;
  static constexpr uint32_t kFrameBytes = 1920;          // 20 ms of the working format
  static constexpr uint32_t kAccumulationBytes = 96000;  // 1 s
  static constexpr uint32_t kEncodedBytes = 512;
  static constexpr uint32_t kMixBytes = 960;  // 10 ms
  static constexpr uint32_t kHowlMessage = 204;
  static constexpr uint32_t kReportIntervalMs = 15000;
  static constexpr uint32_t kContentCatchUpMs = 100;

  // hr: 0, or 0x80004005 when the engine, the device manager, the player group or the
  // processor could not be had. Without a factory the device works without an engine.
  CAudioDevice(IUnknown* outer, IComponentFactory* factory, HRESULT* hr);
  ~CAudioDevice() override;

  // The class table's creator: null for a null hr or a failed construction.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);
  // The millisecond clock of every device (pacing, statistics, reports); null restores
  // the process clock. Tools and tests on a virtual sound clock set theirs.
  using MillisecondClock = uint32_t (*)();
  static void SetClock(MillisecondClock clock);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  // IAudioDevice
  uint32_t GetStreamId() override { return m_streamId; }
  uint32_t GetSourceStreamId(uint32_t renderId) override;
  int32_t GetCapDevicesCount() override;
  HRESULT GetCapDeviceInfo(int32_t index, void* buffer, uint32_t bytes) override;
  int32_t GetPlayDevicesCount() override;
  HRESULT GetPlayDeviceInfo(int32_t index, void* buffer, uint32_t bytes) override;
  uint32_t GetEncoderCount() override;
  HRESULT GetEncoderInfo(int32_t index, uint32_t* encoderId, uint32_t* bitrate, wchar_t* name,
                         uint32_t chars) override;
  HRESULT StartCapture(int32_t index) override;
  HRESULT StopCapture() override;
  HRESULT StartPlay(int32_t index) override;
  HRESULT StopPlay() override;
  HRESULT AddPlayDataSink(IAudioDataSink* sink, uint64_t value) override;
  HRESULT RemovePlayDataSink(IAudioDataSink* sink) override;
  HRESULT GetPlayDataFormat(WAVEFORMATEX* format) override;
  HRESULT AddSysPlayDataSink(IAudioDataSink* sink) override;
  HRESULT RemoveSysPlayDataSink(IAudioDataSink* sink) override;
  HRESULT GetSysPlayDataFormat(WAVEFORMATEX* format) override;
  HRESULT AddCapDataSink(IAudioDataSink* sink, uint64_t value) override;
  HRESULT RemoveCapDataSink(IAudioDataSink* sink) override;
  HRESULT AddRawCapDataSink(IAudioDataSink* sink, uint64_t value) override;
  HRESULT RemoveRawCapDataSink(IAudioDataSink* sink) override;
  HRESULT GetEngineInfo(WAVEFORMATEX* format) override;
  HRESULT AddProcessedCapDataSink(IAudioDataSink* sink, uint64_t value) override;
  HRESULT RemoveProcessedCapDataSink(IAudioDataSink* sink) override;
  HRESULT GetCapDataFormat(WAVEFORMATEX* format) override;
  HRESULT AddMixDataSink(IAudioDataSink* sink, uint64_t value) override;
  HRESULT RemoveMixDataSink(IAudioDataSink* sink) override;
  HRESULT GetMixDataFormat(WAVEFORMATEX* format) override;
  HRESULT SetParam(uint32_t id, const void* value, uint32_t size) override;
  HRESULT GetParam(uint32_t id, void* out, uint32_t size) override;
  uint32_t AddSource(int32_t kind, const void* description) override;
  HRESULT RemoveSource(uint32_t sourceId) override;
  HRESULT SetSyncTime(uint32_t sourceId, IPlaySyncTime* clock) override;
  int32_t SourceIsExist(uint32_t sourceId) override;
  HRESULT WriteSourceData(uint32_t sourceId, const uint8_t* data, uint32_t length) override;
  HRESULT SetSourceVolume(uint32_t sourceId, int32_t volume) override;
  HRESULT GetSourceVolume(uint32_t sourceId, int32_t* volume, int32_t* maximum, int32_t* minimum) override;
  HRESULT GetSourceEnergy(uint32_t sourceId, int32_t* energy, int32_t* maximum, int32_t* minimum) override;
  HRESULT SetSourceForceMix(uint32_t sourceId, bool force) override;
  HRESULT GetPlayEnergy(int32_t* energy, int32_t* maximum, int32_t* minimum) override;
  HRESULT GetEngineStatistic2(int32_t* energy, int32_t* maximum, int32_t* minimum) override;
  HRESULT SetCapVolume(int32_t volume) override;
  HRESULT GetCapVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) override;
  HRESULT GetSysCapVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) override;
  HRESULT SetPlayVolume(int32_t volume) override;
  HRESULT GetPlayVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) override;
  HRESULT GetSysPlayVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) override;
  HRESULT SetCapMute(bool mute) override;
  HRESULT GetCapMute(bool* mute) override;
  HRESULT SetPlayMute(bool mute) override;
  HRESULT GetPlayMute(bool* mute) override;
  HRESULT GetSysPlayMute(bool* mute) override;
  HRESULT GetSysCapMute(bool* mute) override;
  HRESULT SetCapInputType(int32_t type) override;
  HRESULT GetCapInputType(int32_t* type) override;
  HRESULT SetPlayLocal(bool play) override;
  HRESULT GetPlayLocal(bool* play) override;
  HRESULT SetPlaySoftMute(bool mute) override;
  HRESULT GetPlaySoftMute(bool* mute) override;
  HRESULT SetAudioEngine(int32_t engine) override;
  HRESULT StartAudioDevice(int32_t captureIndex, int32_t playIndex) override;
  HRESULT StopAudioDevice() override;
  HRESULT StartDelayDetect(const char* file, uint32_t size) override;
  HRESULT StopDelayDetect() override;
  HRESULT SetEchoDelayTime(int32_t delayMs) override;
  HRESULT NotifyAudioDeviceChange() override;
  uint32_t GetStreamId2() override { return m_streamId2; }
  HRESULT SetReversedDataCallback(uint32_t sourceId, IReversedDataCb* callback) override;
  int32_t GroupSourceControl(uint32_t sourceId, uint32_t* sampleRate, uint32_t* channels) override;
  HRESULT StartStatistic() override;
  HRESULT StopStatistic() override;
  HRESULT GetStatistic(uint32_t* captureRate, uint32_t* engineAverage, uint32_t* processorAverage,
                       uint32_t* engineMaximum, uint32_t* processorMaximum, uint32_t* encodedKbps) override;
  HRESULT StartSourceStatistic(uint32_t sourceId) override;
  HRESULT StopSourceStatistic(uint32_t sourceId) override;
  HRESULT GetSourceStatistic(uint32_t sourceId, uint32_t* packetRate, uint32_t* queueDelay, uint32_t* decodeTime,
                             uint32_t* reserved) override;
  HRESULT StartSourceTrace(uint32_t sourceId) override;
  HRESULT StopSourceTrace(uint32_t sourceId) override;
  HRESULT GetSourceTrace(uint32_t sourceId, const char* streamName, IJwpMds* monitor) override;
  HRESULT SetSourceReportInterval(uint32_t sourceId, uint32_t intervalMs, uint32_t sequence) override;
  HRESULT ClearSourceReportInterval(uint32_t sourceId) override;
  HRESULT SetAuidoDeviceCallback(IAudioDeviceCallback* callback) override;
  HRESULT AddContentSource(int32_t type, const WAVEFORMATEX* format) override;
  HRESULT RemoveContentSource(int32_t type) override;
  HRESULT WriteContentData(int32_t type, const uint8_t* data, uint32_t length) override;
  HRESULT AddRemoteEncodedDataSink(uint32_t sourceId, IAudioDataSink* sink, uint64_t value) override;
  HRESULT RemoveRemoteEncodedDataSink(IAudioDataSink* sink) override;

  // The capture energy (GetEngineStatistic2's slot).
  HRESULT GetCapEnergy(int32_t* energy, int32_t* maximum, int32_t* minimum);

  // IAudioEncSource (AddDataSink and RemoveDataSink are the capture sinks')
  HRESULT AddDataSink(IAudioDataSink* sink, uint64_t value) override { return AddCapDataSink(sink, value); }
  HRESULT RemoveDataSink(IAudioDataSink* sink) override { return RemoveCapDataSink(sink); }
  HRESULT SetSourceType(uint32_t type) override;

  // IAudioEngineCallback
  void HandlePlayDataCallback(uint8_t* buffer, uint32_t bytes) override;
  void HandleCaptureDataCallback(const uint8_t* data, uint32_t bytes) override;
  void HandleCaptureProcessedCallback(const uint8_t* data, uint32_t bytes) override;
  void HandleDelayDetectCallback(int32_t state, int32_t delay) override;
  void HandleDeviceChangeCallback(int32_t kind, int32_t index) override;
  void HandleCaptureHowlChanged(int32_t state) override;

  // For tools and tests.
  bool EngineInitialised() const { return m_engineInitialised.load(); }
  bool CaptureRequested() const { return m_captureRequested.load(); }
  bool PlayRequested() const { return m_playRequested.load(); }
  int32_t CaptureIndex() const { return m_captureIndex.load(); }
  int32_t PlayIndex() const { return m_playIndex.load(); }
  bool CapMuted() const { return m_capMute.load() != 0; }
  bool PlayMuted() const { return m_playMute.load() != 0; }
  uint64_t ProcessorCalls() const { return m_processorCalls.load(); }
  uint64_t DroppedBlocks() const { return m_droppedBlocks.load(); }
  uint32_t StatisticBytes() const { return m_statisticBytes.load(); }
  // Content mixes pulled into the encoder so far (worker's count).
  uint64_t ContentMixes() const { return m_contentMixesSeen.load(); }
  // Source ids of the in/out mix group, 0 without one.
  uint32_t InOutPlaySource();
  uint32_t InOutCaptureSource();
  // Returns once the worker has handled every block queued so far.
  void WaitForWorker();
  WAudioProcesserHandle Processer() const { return m_processer; }

 protected:
  int ThreadProcEx() override;

 private:
  static uint32_t Now();
  HRESULT StartDirection(bool capture, int32_t index);
  HRESULT StopDirection(bool capture);
  HRESULT InitAudioEngine();
  void RefreshDeviceName(bool capture);
  HRESULT SetMuteLocked(bool capture, bool mute);
  bool Queue(const uint8_t* data, uint32_t bytes, uint32_t kind);
  void Handle(CAudioBuffer* buffer);
  void DeliverProcessed(const uint8_t* data, uint32_t length);
  void EncodeAndDeliver(const uint8_t* data, uint32_t length);
  void DeliverInOutMix();
  void PullContent();
  void WriteReports();
  void WriteDeviceReport(const char* title, const char (&deviceName)[512], int deviceId, uint32_t rate);
  bool CreateInOutGroup();
  void HandleMessage(const WBASE_MSG& message);
  template <class Call>
  void Notify(Call call);

  IConfigCenter* m_config = nullptr;
  IAVDevManager* m_devManager = nullptr;
  IAudioEngine* m_engine = nullptr;
  WBASELIB::WLock m_engineLock;
  int32_t m_engineIndex = -1;  // guarded by m_engineLock
  std::atomic<bool> m_engineInitialised{false};
  std::atomic<bool> m_playRequested{false};
  std::atomic<int32_t> m_playIndex{-1};
  std::atomic<bool> m_captureRequested{false};
  std::atomic<int32_t> m_captureIndex{-1};
  // The names have a lock of their own, never held while calling out: the engine's
  // device-change call clears them while a control thread may hold m_engineLock and wait
  // for that call.
  std::mutex m_nameLock;
  char m_capDevName[512] = {};   // guarded by m_nameLock
  char m_playDevName[512] = {};  // guarded by m_nameLock

  std::atomic<int32_t> m_agc{1}, m_ans{1}, m_aec{1}, m_vad{1}, m_autoCapVolume{0};
  std::atomic<int32_t> m_capMute{0}, m_playMute{0};
  std::atomic<bool> m_playSoftMute{false};
  std::atomic<bool> m_reversedData{false};
  // The notification target has a lock of its own, never the engine lock, so that the
  // engine's thread never waits for a control thread that waits for it. Clearing the
  // target waits for the calls under way on other threads: the owner may free it next.
  std::mutex m_callbackLock;
  std::condition_variable m_callbackIdle;
  IAudioDeviceCallback* m_callback = nullptr;  // guarded by m_callbackLock
  uint32_t m_callbackCalls = 0;                // guarded by m_callbackLock

  AudioSinkList m_rawSinks, m_processedSinks, m_capSinks, m_mixSinks, m_playSinks;
  // Playout source id -> the stream id it was given.
  std::mutex m_sourceMapLock;
  std::map<uint32_t, uint32_t> m_sourceStreams;  // guarded by m_sourceMapLock
  // Remote-encoded sinks: called on the writer's thread under their lock.
  struct RemoteSinkEntry {
    uint32_t sourceId;
    IAudioDataSink* sink;
    uint64_t value;
  };
  WBASELIB::WLock m_remoteSinkLock;
  std::vector<RemoteSinkEntry> m_remoteSinks;  // guarded by m_remoteSinkLock
  // Guarded by m_mixSinks.lock.
  audio_filter::CAudioGroup* m_inOutGroup = nullptr;
  uint32_t m_playSrcId = 0, m_mixCapSrcId = 0;
  uint8_t m_mixBuffer[kMixBytes] = {};
  uint32_t m_inOutClock = 0;  // worker only

  audio_filter::CAudioGroup* m_playerGroup = nullptr;
  audio_filter::CAudioGroup* m_processedGroup = nullptr;
  uint32_t m_localCapSrcId = 0;

  // Content source: its ids in the player and processed groups (0 = none), changed
  // under m_contentLock, read by the worker without it (the groups lock their sources).
  WBASELIB::WLock m_contentLock;
  std::atomic<uint32_t> m_contentPlayerSrcId{0}, m_contentProcSrcId{0};
  // Content pull, worker only: the clock advances 10 ms per 10 ms mixed.
  uint32_t m_contentClock = 0;
  uint32_t m_contentPulledId = 0;  // the source the clock runs for; a new one restarts it
  uint8_t m_contentBuffer[kMixBytes] = {};
  std::atomic<uint64_t> m_contentMixesSeen{0};
  // Play-local loopback source in the player group, changed under m_contentLock.
  std::atomic<uint32_t> m_playLocalSrcId{0};

  // Encoder path: worker only, but for the reset request.
  WAudioProcesserHandle m_processer = nullptr;
  std::vector<uint8_t> m_accumulation;
  uint32_t m_fill = 0;
  std::atomic<bool> m_resetAccumulation{false};
  uint8_t m_encoded[kEncodedBytes] = {};
  std::atomic<bool> m_deliverEncoded{true};
  std::atomic<bool> m_playLocal{false};
  std::atomic<uint64_t> m_processorCalls{0};
  std::atomic<uint64_t> m_droppedBlocks{0};

  uint32_t m_streamId = 0, m_streamId2 = 0;
  WAVEFORMATEX m_format{};

  std::atomic<bool> m_statisticOn{false};
  std::atomic<uint32_t> m_statisticStart{0};
  std::atomic<uint32_t> m_statisticBytes{0};

  // Periodic reports: the capture threads note the figures, the worker writes the lines.
  std::atomic<uint32_t> m_rawReportTime{0}, m_processedReportTime{0};
  std::atomic<uint32_t> m_rawReportRate{0}, m_processedReportKbps{0};
  std::atomic<bool> m_rawReportDue{false}, m_processedReportDue{false};
  std::atomic<uint32_t> m_playReportTime{0}, m_playReportRate{0};
  std::atomic<bool> m_playReportDue{false};

  std::atomic<uint64_t> m_queued{0}, m_handled{0};
  WBASELIB::WPoolTemplate<CAudioBuffer> m_pool{kPoolBuffers, 0};
};

}  // namespace av_device
