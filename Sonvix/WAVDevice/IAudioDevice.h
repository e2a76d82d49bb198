#pragma once
// The audio device component ("AudioDevice"): the microphone and loudspeaker of the
// client, as the meeting core and the multi-AV media processor drive them. The audio
// engine completes the interface with its other operations; those declared here keep
// their order among them. The media processor knows the per-source statistics under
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
  virtual HRESULT StartCapture(int32_t index) = 0;
  virtual HRESULT StopCapture() = 0;
  virtual HRESULT StartPlay(int32_t index) = 0;
  virtual HRESULT StopPlay() = 0;
  // E_POINTER for a null value.
  virtual HRESULT SetParam(uint32_t id, const void* value, uint32_t size) = 0;
  // A playout source of the mixer (kind 1 and a null description: a network source);
  // its id, 0 on failure.
  virtual uint32_t AddSource(int32_t kind, const void* description) = 0;
  virtual HRESULT RemoveSource(uint32_t sourceId) = 0;
  virtual HRESULT SetSyncTime(uint32_t sourceId, IPlaySyncTime* clock) = 0;
  // A sample beginning with the full audio header, queued for decoding and mixing.
  virtual HRESULT WriteSourceData(uint32_t sourceId, const uint8_t* data, uint32_t length) = 0;
  // The energy of a received source (0 when there is none), 100 and 0 as maximum and
  // minimum; any pointer may be null.
  virtual HRESULT GetSourceEnergy(uint32_t sourceId, int32_t* energy, int32_t* maximum, int32_t* minimum) = 0;
  virtual HRESULT SetCapVolume(int32_t volume) = 0;
  virtual HRESULT SetPlayVolume(int32_t volume) = 0;
  virtual HRESULT SetCapMute(bool mute) = 0;
  virtual HRESULT SetPlayMute(bool mute) = 0;
  virtual HRESULT SetCapInputType(int32_t type) = 0;
  virtual HRESULT SetPlaySoftMute(bool mute) = 0;
  virtual HRESULT SetAudioEngine(int32_t engine) = 0;
  // Stops capture and playout before the component is released.
  virtual HRESULT StopAudioDevice() = 0;
  virtual HRESULT SetReversedDataCallback(uint32_t sourceId, IReversedDataCb* callback) = 0;
  // Ends the capture and encoder statistics.
  virtual HRESULT StopStatistic() = 0;
  // Ends a source's receive statistics; E_FAIL for an unknown source.
  virtual HRESULT StopSourceStatistic(uint32_t sourceId) = 0;
  // Records the source's playback stalls until stopped.
  virtual HRESULT StartSourceTrace(uint32_t sourceId) = 0;
  virtual HRESULT StopSourceTrace(uint32_t sourceId) = 0;
  // Hands each stall recorded since the last call to the monitor under the stream name,
  // then forgets them.
  virtual HRESULT GetSourceTrace(uint32_t sourceId, const char* streamName, IJwpMds* monitor) = 0;
  virtual HRESULT SetSourceReportInterval(uint32_t sourceId, uint32_t intervalMs, uint32_t sequence) = 0;
  virtual HRESULT ClearSourceReportInterval(uint32_t sourceId) = 0;
  // The capture energy (0 without an audio processor), as GetSourceEnergy. Its place
  // among the engine's operations is not known yet: it stays last.
  virtual HRESULT GetEngineStatistic2(int32_t* energy, int32_t* maximum, int32_t* minimum) = 0;
  // The playback format (16-bit PCM); E_POINTER for null. Placed after the above for
  // the same reason.
  virtual HRESULT GetPlayDataFormat(WAVEFORMATEX* format) = 0;
  // The sink receives a 10 ms mix of capture and playout with `value` until removed;
  // RemoveMixDataSink returns only once no delivery to the sink is under way.
  virtual HRESULT AddMixDataSink(IAudioDataSink* sink, uint64_t value) = 0;
  virtual HRESULT RemoveMixDataSink(IAudioDataSink* sink) = 0;

 protected:
  ~IAudioDevice() = default;
};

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
