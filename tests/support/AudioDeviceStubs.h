/*
 * Supplies ready-made overrides as macros to be expanded inside the body of a class derived from
 * the audio device interface. The groups nest: the full set is the controls plus everything but
 * the controls, and the latter is the meeting sinks plus the remainder. A fake picks the largest
 * group that leaves out what it implements itself, then writes those operations by hand. Because
 * the stubs are marked override, a changed signature in the interface stops the build instead of
 * leaving a stub that is never called.
 */
#pragma once
// The audio device operations a fake does not play a part in: each answers `result`
// (counts and truth values 0), so that fakes list only the operations they trace.
// A fake that plays the controls takes the operations but the controls.
#include "Sonvix/WAVDevice/IAudioDevice.h"

// The sinks a meeting recorder takes: played audio, system sound, processed capture.
#define FAKE_AUDIO_DEVICE_MEETING_SINK_OPERATIONS(result) \
  HRESULT AddPlayDataSink(IAudioDataSink*, uint64_t) override { return result; } \
  HRESULT RemovePlayDataSink(IAudioDataSink*) override { return result; } \
  HRESULT AddSysPlayDataSink(IAudioDataSink*) override { return result; } \
  HRESULT RemoveSysPlayDataSink(IAudioDataSink*) override { return result; } \
  HRESULT GetSysPlayDataFormat(WAVEFORMATEX*) override { return result; } \
  HRESULT AddProcessedCapDataSink(IAudioDataSink*, uint64_t) override { return result; } \
  HRESULT RemoveProcessedCapDataSink(IAudioDataSink*) override { return result; }

// For a fake that writes the control operations itself but takes no interest in the meeting sinks.
// It names a macro defined further down, which works because macro names are looked up when the
// fake expands this one, not here.
#define FAKE_AUDIO_DEVICE_UNUSED_OPERATIONS_BUT_CONTROLS(result) \
  FAKE_AUDIO_DEVICE_UNUSED_OPERATIONS_BUT_CONTROLS_AND_MEETING_SINKS(result) \
  FAKE_AUDIO_DEVICE_MEETING_SINK_OPERATIONS(result)

// The base group, for a fake that plays both the controls and the meeting sinks. The result
// argument is pasted as text into the bodies, so an expression given there is evaluated at every
// call. Output parameters are never written: with S_OK as result, GetSourceVolume reports success
// and leaves the caller's variables as they were. The counts, stream id and existence answers stay
// 0 whatever result is, so E_FAIL still gives GetEncoderCount() == 0.
#define FAKE_AUDIO_DEVICE_UNUSED_OPERATIONS_BUT_CONTROLS_AND_MEETING_SINKS(result) \
  uint32_t GetEncoderCount() override { return 0; } \
  HRESULT GetEncoderInfo(int32_t, uint32_t*, uint32_t*, wchar_t*, uint32_t) override { return result; } \
  HRESULT AddCapDataSink(IAudioDataSink*, uint64_t) override { return result; } \
  HRESULT RemoveCapDataSink(IAudioDataSink*) override { return result; } \
  HRESULT GetEngineInfo(WAVEFORMATEX*) override { return result; } \
  HRESULT GetMixDataFormat(WAVEFORMATEX*) override { return result; } \
  HRESULT GetParam(uint32_t, void*, uint32_t) override { return result; } \
  int32_t SourceIsExist(uint32_t) override { return 0; } \
  HRESULT SetSourceVolume(uint32_t, int32_t) override { return result; } \
  HRESULT GetSourceVolume(uint32_t, int32_t*, int32_t*, int32_t*) override { return result; } \
  HRESULT SetSourceForceMix(uint32_t, bool) override { return result; } \
  HRESULT GetPlayEnergy(int32_t*, int32_t*, int32_t*) override { return result; } \
  HRESULT GetSysCapVolume(uint32_t*, uint32_t*, uint32_t*) override { return result; } \
  HRESULT GetSysPlayVolume(uint32_t*, uint32_t*, uint32_t*) override { return result; } \
  HRESULT GetSysPlayMute(bool*) override { return result; } \
  HRESULT GetSysCapMute(bool*) override { return result; } \
  HRESULT GetCapInputType(int32_t*) override { return result; } \
  HRESULT SetPlayLocal(bool) override { return result; } \
  HRESULT GetPlayLocal(bool*) override { return result; } \
  HRESULT StartAudioDevice(int32_t, int32_t) override { return result; } \
  HRESULT SetEchoDelayTime(int32_t) override { return result; } \
  uint32_t GetStreamId2() override { return 0; } \
  int32_t GroupSourceControl(uint32_t, uint32_t*, uint32_t*) override { return 0; } \
  HRESULT StartStatistic() override { return result; } \
  HRESULT GetStatistic(uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*) override { return result; } \
  HRESULT StartSourceStatistic(uint32_t) override { return result; } \
  HRESULT GetSourceStatistic(uint32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*) override { return result; } \
  HRESULT AddContentSource(int32_t, const WAVEFORMATEX*) override { return result; } \
  HRESULT RemoveContentSource(int32_t) override { return result; } \
  HRESULT WriteContentData(int32_t, const uint8_t*, uint32_t) override { return result; } \
  HRESULT AddRemoteEncodedDataSink(uint32_t, IAudioDataSink*, uint64_t) override { return result; } \
  HRESULT RemoveRemoteEncodedDataSink(IAudioDataSink*) override { return result; }

// The controls the application's device settings use: the mutes and volumes read back,
// the raw capture sink and its format, the delay detection, the re-enumeration and the
// device callback.
#define FAKE_AUDIO_DEVICE_CONTROL_OPERATIONS(result) \
  HRESULT AddRawCapDataSink(IAudioDataSink*, uint64_t) override { return result; } \
  HRESULT RemoveRawCapDataSink(IAudioDataSink*) override { return result; } \
  HRESULT GetCapDataFormat(WAVEFORMATEX*) override { return result; } \
  HRESULT GetCapVolume(uint32_t*, uint32_t*, uint32_t*) override { return result; } \
  HRESULT GetPlayVolume(uint32_t*, uint32_t*, uint32_t*) override { return result; } \
  HRESULT GetCapMute(bool*) override { return result; } \
  HRESULT GetPlayMute(bool*) override { return result; } \
  HRESULT GetPlaySoftMute(bool*) override { return result; } \
  HRESULT StartDelayDetect(const char*, uint32_t) override { return result; } \
  HRESULT StopDelayDetect() override { return result; } \
  HRESULT NotifyAudioDeviceChange() override { return result; } \
  HRESULT SetAuidoDeviceCallback(IAudioDeviceCallback*) override { return result; }

// The whole set. A class that expands this must not also define one of the listed operations or
// expand another of these groups, since the same member would then be defined twice. To trace one
// control, such as GetPlayMute, take the group without controls and write out the control
// operations.
#define FAKE_AUDIO_DEVICE_UNUSED_OPERATIONS(result) \
  FAKE_AUDIO_DEVICE_UNUSED_OPERATIONS_BUT_CONTROLS(result) \
  FAKE_AUDIO_DEVICE_CONTROL_OPERATIONS(result)
