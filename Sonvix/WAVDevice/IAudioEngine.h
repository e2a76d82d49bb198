#pragma once
// The audio engine that the AV environment embeds, and the one function through which
// the environment gets its engine. A process chooses its engine by installing a creator
// (the real one: NormalSpeexEngine.h); until it does, none is made.
#include <cstdint>

#include "Sonvix/waudiofilter/PcmFormat.h"
#include "gantrel/framework/frameunknown.h"

namespace av_device {

// F25C11F5-3851-4BF3-A544-E21256636C7D
inline constexpr IID IID_IAudioEngine = {0xF25C11F5, 0x3851, 0x4BF3, {0xA5, 0x44, 0xE2, 0x12, 0x56, 0x63, 0x6C, 0x7D}};

class IAudioEngineCallback;

// The audio engine: capture and playout on the audio devices or a plugin, processing
// switches, volumes and mutes, device lists and their changes, echo-delay detection.
// Results are HRESULT codes unless said otherwise.
class IAudioEngine : public IUnknown {
 public:
  // Runs UnInitialize first when initialised; opens the audio units. Returns 0.
  virtual HRESULT Initialize(IAudioEngineCallback* callback, const WAVEFORMATEX* format) = 0;
  // index 255: the default entry.
  virtual HRESULT StartCapture(int32_t index) = 0;
  virtual HRESULT StopCapture() = 0;
  virtual HRESULT StartPlay(int32_t index) = 0;
  virtual HRESULT StopPlay() = 0;
  virtual HRESULT SetParam(uint32_t id, const void* value, uint32_t size) = 0;
  virtual HRESULT GetParam(uint32_t id, void* out, uint32_t size) = 0;
  // Volumes 0..100.
  virtual HRESULT SetCapVolume(uint32_t volume) = 0;
  virtual HRESULT GetCapVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) = 0;
  virtual HRESULT GetSysCapVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) = 0;
  virtual HRESULT SetPlayVolume(uint32_t volume) = 0;
  virtual HRESULT GetPlayVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) = 0;
  virtual HRESULT GetSysPlayVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) = 0;
  virtual HRESULT SetCapMute(uint8_t mute) = 0;
  virtual HRESULT GetCapMute(uint8_t* mute) = 0;
  virtual HRESULT GetSysCapMute(uint8_t* mute) = 0;
  virtual HRESULT SetPlayMute(uint8_t mute) = 0;
  virtual HRESULT GetPlayMute(uint8_t* mute) = 0;
  virtual HRESULT GetSysPlayMute(uint8_t* mute) = 0;
  virtual HRESULT SetCapInputType(int32_t type) = 0;
  virtual HRESULT GetCapInputType(int32_t* type) = 0;
  virtual bool IsParamSupported(uint32_t id) = 0;
  // file: a PCM WAV or raw 16 kHz mono file; length: the name's length.
  virtual HRESULT StartDelayDetect(const char* file, uint32_t length) = 0;
  virtual HRESULT StopDelayDetect() = 0;
  virtual HRESULT SetEchoDelayTime(int32_t delayMs) = 0;
  virtual HRESULT GetEngineInfo(WAVEFORMATEX* format) = 0;
  // Stops capture and playout and releases the audio manager. Returns 0.
  virtual HRESULT UnInitialize() = 0;
  // The number of capture devices (not an HRESULT).
  virtual uint32_t GetCapDevCount() = 0;
  // The capture device's name into `name` (at most `length` wide characters).
  virtual HRESULT GetAudioCapDevInfo(uint32_t index, wchar_t* name, uint32_t length) = 0;
  virtual uint32_t GetPlayDevCount() = 0;
  // name holds 512 wide characters.
  virtual HRESULT GetPlayDevInfo(uint32_t index, wchar_t* name) = 0;
  // plugin: an IAudioPlugin.
  virtual HRESULT AddAudioPlugin(void* plugin, const wchar_t* name) = 0;
  virtual HRESULT RemoveAudioPlugin(void* plugin) = 0;
  // Re-reads the device lists: 0 when they changed, else E_FAIL.
  virtual HRESULT UpdateAudioDevice() = 0;
  // Levels 0..100 (not HRESULTs).
  virtual int32_t GetCapEnergy() = 0;
  virtual int32_t GetPlayEnergy() = 0;
  virtual HRESULT StartStatistic(uint32_t timeMs) = 0;
  virtual HRESULT StopStatistic() = 0;
  virtual HRESULT GetStatistic(uint32_t timeMs, uint32_t* average, uint32_t* value) = 0;

 protected:
  ~IAudioEngine() = default;
};

// Makes a new engine without an outer object and answers its non-delegating unknown
// with one reference, or null. Installed once per process before the first AV
// environment; null uninstalls.
using AudioEngineCreator = IUnknown* (*)();
void SetAudioEngineCreator(AudioEngineCreator creator);
// Null when no creator is installed or it fails.
IUnknown* CreateAudioEngine();

}  // namespace av_device
