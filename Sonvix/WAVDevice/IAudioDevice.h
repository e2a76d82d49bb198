#pragma once
// The audio device component ("AudioDevice"): the microphone and loudspeaker of the
// client, as the meeting core and the multi-AV media processor drive them. Slot order
// is the declaration order. The media processor knows the per-source statistics under
// other names: StopRecvStatistic is StopSourceStatistic, StartCartonStats and
// StopCartonStats are StartSourceTrace and StopSourceTrace, ReportCartonStats is
// GetSourceTrace, SubscribeTerminalRtt and UnsubscribeTerminalRtt are
// SetSourceReportInterval and ClearSourceReportInterval.
//
// Threads: the core calls from the main thread; the energy queries also come from the
// energy sampler's thread, the stream operations from the media processor's threads.
#include <cstdint>

#include "Sonvix/WAVDevice/AVPlayInterfaces.h"
#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "Sonvix/waudio/AudioParamIds.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "gantrel/framework/frameunknown.h"

class IJwpMds;

// F0645FDB-A8E3-45BD-8C1A-54237A1F6EBF
inline constexpr CLSID CLSID_AudioDevice = {
    0xF0645FDB, 0xA8E3, 0x45BD, {0x8C, 0x1A, 0x54, 0x23, 0x7A, 0x1F, 0x6E, 0xBF}};
// DC26810D-D3CC-48BF-94BB-E56B7FAE58BA
inline constexpr IID IID_IAudioDevice = {0xDC26810D, 0xD3CC, 0x48BF, {0x94, 0xBB, 0xE5, 0x6B, 0x7F, 0xAE, 0x58, 0xBA}};

// Bytes of a device description: 256 wide characters, the name leading.
constexpr uint32_t kAudioDeviceInfoBytes = 1024;

// The user interface's audio notifications. OnDelayDetect comes on the audio engine's
// thread, OnHowlChanged on the audio device's worker; both hand their work on
// themselves. Not reference counted.
class IAudioDeviceCallback {
 public:
  virtual void OnDelayDetect(int32_t state, int32_t delay) = 0;
  virtual void OnHowlChanged(int32_t state) = 0;

 protected:
  ~IAudioDeviceCallback() = default;
};

class IAudioDevice : public IUnknown {
 public:
  // The stream object id ("stmid") of the capture stream.
  virtual uint32_t GetStreamId() = 0;
  // The stream object id of a playback source by its render id; 0 when unknown.
  virtual uint32_t GetSourceStreamId(uint32_t renderId) = 0;
  virtual int32_t GetCapDevicesCount() = 0;
  // Fills `buffer` (of `bytes` bytes) with the description of that device; its leading
  // part is the name in wide characters. Negative for a bad index.
  virtual HRESULT GetCapDeviceInfo(int32_t index, void* buffer, uint32_t bytes) = 0;
  virtual int32_t GetPlayDevicesCount() = 0;
  virtual HRESULT GetPlayDeviceInfo(int32_t index, void* buffer, uint32_t bytes) = 0;
  virtual uint32_t GetEncoderCount() = 0;
  // The name buffer is not written.
  virtual HRESULT GetEncoderInfo(int32_t index, uint32_t* encoderId, uint32_t* bitrate, wchar_t* name,
                                 uint32_t chars) = 0;
  virtual HRESULT StartCapture(int32_t index) = 0;
  virtual HRESULT StopCapture() = 0;
  virtual HRESULT StartPlay(int32_t index) = 0;
  virtual HRESULT StopPlay() = 0;
  virtual HRESULT AddPlayDataSink(IAudioDataSink* sink, uint64_t value) = 0;
  virtual HRESULT RemovePlayDataSink(IAudioDataSink* sink) = 0;
  // The playback format (16-bit PCM); E_POINTER for null.
  virtual HRESULT GetPlayDataFormat(WAVEFORMATEX* format) = 0;
  virtual HRESULT AddSysPlayDataSink(IAudioDataSink* sink) = 0;
  virtual HRESULT RemoveSysPlayDataSink(IAudioDataSink* sink) = 0;
  virtual HRESULT GetSysPlayDataFormat(WAVEFORMATEX* format) = 0;
  // Encoded packets of the local stream, each beginning with the audio packet header.
  virtual HRESULT AddCapDataSink(IAudioDataSink* sink, uint64_t value) = 0;
  virtual HRESULT RemoveCapDataSink(IAudioDataSink* sink) = 0;
  // Microphone PCM before echo cancellation, one engine block per call.
  virtual HRESULT AddRawCapDataSink(IAudioDataSink* sink, uint64_t value) = 0;
  virtual HRESULT RemoveRawCapDataSink(IAudioDataSink* sink) = 0;
  // The engine's capture-device format.
  virtual HRESULT GetEngineInfo(WAVEFORMATEX* format) = 0;
  // Microphone PCM after the engine's processing.
  virtual HRESULT AddProcessedCapDataSink(IAudioDataSink* sink, uint64_t value) = 0;
  virtual HRESULT RemoveProcessedCapDataSink(IAudioDataSink* sink) = 0;
  virtual HRESULT GetCapDataFormat(WAVEFORMATEX* format) = 0;
  // The sink receives a 10 ms mix of capture and playout with `value` until removed;
  // RemoveMixDataSink returns only once no delivery to the sink is under way.
  virtual HRESULT AddMixDataSink(IAudioDataSink* sink, uint64_t value) = 0;
  virtual HRESULT RemoveMixDataSink(IAudioDataSink* sink) = 0;
  virtual HRESULT GetMixDataFormat(WAVEFORMATEX* format) = 0;
  // E_POINTER for a null value.
  virtual HRESULT SetParam(uint32_t id, const void* value, uint32_t size) = 0;
  virtual HRESULT GetParam(uint32_t id, void* out, uint32_t size) = 0;
  // A playout source of the mixer (kind 1 and a null description: a network source);
  // its id, 0 on failure.
  virtual uint32_t AddSource(int32_t kind, const void* description) = 0;
  virtual HRESULT RemoveSource(uint32_t sourceId) = 0;
  virtual HRESULT SetSyncTime(uint32_t sourceId, IPlaySyncTime* clock) = 0;
  // 1 when the source exists, else 0.
  virtual int32_t SourceIsExist(uint32_t sourceId) = 0;
  // A sample beginning with the full audio header, queued for decoding and mixing.
  virtual HRESULT WriteSourceData(uint32_t sourceId, const uint8_t* data, uint32_t length) = 0;
  virtual HRESULT SetSourceVolume(uint32_t sourceId, int32_t volume) = 0;
  virtual HRESULT GetSourceVolume(uint32_t sourceId, int32_t* volume, int32_t* maximum, int32_t* minimum) = 0;
  // The energy of a received source (0 when there is none), 100 and 0 as maximum and
  // minimum; any pointer may be null.
  virtual HRESULT GetSourceEnergy(uint32_t sourceId, int32_t* energy, int32_t* maximum, int32_t* minimum) = 0;
  virtual HRESULT SetSourceForceMix(uint32_t sourceId, bool force) = 0;
  virtual HRESULT GetPlayEnergy(int32_t* energy, int32_t* maximum, int32_t* minimum) = 0;
  // The capture energy (0 without an engine), as GetSourceEnergy.
  virtual HRESULT GetEngineStatistic2(int32_t* energy, int32_t* maximum, int32_t* minimum) = 0;
  virtual HRESULT SetCapVolume(int32_t volume) = 0;
  virtual HRESULT GetCapVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) = 0;
  virtual HRESULT GetSysCapVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) = 0;
  virtual HRESULT SetPlayVolume(int32_t volume) = 0;
  virtual HRESULT GetPlayVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) = 0;
  virtual HRESULT GetSysPlayVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) = 0;
  virtual HRESULT SetCapMute(bool mute) = 0;
  virtual HRESULT GetCapMute(bool* mute) = 0;
  virtual HRESULT SetPlayMute(bool mute) = 0;
  virtual HRESULT GetPlayMute(bool* mute) = 0;
  virtual HRESULT GetSysPlayMute(bool* mute) = 0;
  virtual HRESULT GetSysCapMute(bool* mute) = 0;
  virtual HRESULT SetCapInputType(int32_t type) = 0;
  virtual HRESULT GetCapInputType(int32_t* type) = 0;
  // The local user hears the encoded and decoded form of their own voice.
  virtual HRESULT SetPlayLocal(bool play) = 0;
  virtual HRESULT GetPlayLocal(bool* play) = 0;
  virtual HRESULT SetPlaySoftMute(bool mute) = 0;
  virtual HRESULT GetPlaySoftMute(bool* mute) = 0;
  virtual HRESULT SetAudioEngine(int32_t engine) = 0;
  virtual HRESULT StartAudioDevice(int32_t captureIndex, int32_t playIndex) = 0;
  // Stops capture and playout before the component is released.
  virtual HRESULT StopAudioDevice() = 0;
  // Both directions must run.
  virtual HRESULT StartDelayDetect(const char* file, uint32_t size) = 0;
  virtual HRESULT StopDelayDetect() = 0;
  virtual HRESULT SetEchoDelayTime(int32_t delayMs) = 0;
  virtual HRESULT NotifyAudioDeviceChange() = 0;
  virtual uint32_t GetStreamId2() = 0;
  virtual HRESULT SetReversedDataCallback(uint32_t sourceId, IReversedDataCb* callback) = 0;
  // 1 when the source exists (its last decoded rate and channels written), else 0.
  virtual int32_t GroupSourceControl(uint32_t sourceId, uint32_t* sampleRate, uint32_t* channels) = 0;
  virtual HRESULT StartStatistic() = 0;
  // Ends the capture and encoder statistics.
  virtual HRESULT StopStatistic() = 0;
  // Capture rate in samples per second since the last call, the engine's and the
  // encoder's average and maximum times, the encoded kbit/s; any null gives E_FAIL.
  virtual HRESULT GetStatistic(uint32_t* captureRate, uint32_t* engineAverage, uint32_t* processorAverage,
                               uint32_t* engineMaximum, uint32_t* processorMaximum, uint32_t* encodedKbps) = 0;
  virtual HRESULT StartSourceStatistic(uint32_t sourceId) = 0;
  // Ends a source's receive statistics; E_FAIL for an unknown source.
  virtual HRESULT StopSourceStatistic(uint32_t sourceId) = 0;
  virtual HRESULT GetSourceStatistic(uint32_t sourceId, uint32_t* packetRate, uint32_t* queueDelay,
                                     uint32_t* decodeTime, uint32_t* reserved) = 0;
  // Records the source's playback stalls until stopped.
  virtual HRESULT StartSourceTrace(uint32_t sourceId) = 0;
  virtual HRESULT StopSourceTrace(uint32_t sourceId) = 0;
  // Hands each stall recorded since the last call to the monitor under the stream name,
  // then forgets them.
  virtual HRESULT GetSourceTrace(uint32_t sourceId, const char* streamName, IJwpMds* monitor) = 0;
  virtual HRESULT SetSourceReportInterval(uint32_t sourceId, uint32_t intervalMs, uint32_t sequence) = 0;
  virtual HRESULT ClearSourceReportInterval(uint32_t sourceId) = 0;
  // Null switches the notifications off.
  virtual HRESULT SetAuidoDeviceCallback(IAudioDeviceCallback* callback) = 0;
  // A local sound (type 1 only) that both the loudspeaker and the remote side hear.
  virtual HRESULT AddContentSource(int32_t type, const WAVEFORMATEX* format) = 0;
  virtual HRESULT RemoveContentSource(int32_t type) = 0;
  virtual HRESULT WriteContentData(int32_t type, const uint8_t* data, uint32_t length) = 0;
  // The sink sees each encoded packet written to that source, before decoding.
  virtual HRESULT AddRemoteEncodedDataSink(uint32_t sourceId, IAudioDataSink* sink, uint64_t value) = 0;
  virtual HRESULT RemoveRemoteEncodedDataSink(IAudioDataSink* sink) = 0;

  // The meeting core's names of three operations above, without slots of their own:
  // the system sound's format, and the echo-cancelled microphone a recorder takes (raw
  // capture would record the far end's voice as echo).
  HRESULT Reserved20(WAVEFORMATEX* format) { return GetSysPlayDataFormat(format); }
  HRESULT AddRawPlayDataSink(IAudioDataSink* sink, uint64_t value) { return AddProcessedCapDataSink(sink, value); }
  HRESULT RemoveRawPlayDataSink(IAudioDataSink* sink) { return RemoveProcessedCapDataSink(sink); }

 protected:
  ~IAudioDevice() = default;
};
