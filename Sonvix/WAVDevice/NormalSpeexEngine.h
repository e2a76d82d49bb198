#pragma once
// CNormalSpeexEngine ("NormalSpeexEngine"): the audio engine over one audio manager of
// the waudio module. It lists the capture and playout entries (entry 0 the system
// default; plugin entries after the capture devices), starts and stops capture and
// playout on the audio SDK or an audio plugin, forwards the parameters, volumes and
// mutes, follows device changes and runs echo-delay detection.
// The SDK's audio units run only while the engine is initialised: Initialize opens them,
// UnInitialize closes them; construction only prepares the device lists.
//
// Threads: m_lock (re-entrant) serialises the starts, stops, lists, plugins and device
// updates; the parameter, volume, mute and delay-detection calls take no engine lock
// (the manager locks its own state). The data callbacks run on the SDK's threads or a
// plugin's thread, take no engine lock and read only atomics.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IAudioEngine.h"
#include "Sonvix/WAVDevice/IAudioEngineCallback.h"
#include "Sonvix/WAVDevice/IAudioPlugin.h"
#include "Sonvix/waudio/waudio.h"
#include "base/WLock.h"

namespace av_device {

// One capture or playout entry. Entries are matched across device changes by the
// device's unique id, or by name when the device has none.
struct AudioDevEntry {
  static constexpr uint32_t kNameChars = 512;
  uint32_t reserved = 0;
  uint32_t kind = 0;  // 0 device, 1 plugin
  IAudioPlugin* plugin = nullptr;
  wchar_t name[kNameChars] = {};
  std::string uniqueId;
};

class CNormalSpeexEngine final : public IAudioEngine, public FRAMEWORKSDK::CFrameUnknown {
 public:
  static constexpr int32_t kDefaultIndex = 255;

  CNormalSpeexEngine(IUnknown* outer, IComponentFactory* factory);
  ~CNormalSpeexEngine() override;

  // The creator a process installs with SetAudioEngineCreator to use this engine.
  static IUnknown* Create();

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  HRESULT Initialize(IAudioEngineCallback* callback, const WAVEFORMATEX* format) override;
  HRESULT StartCapture(int32_t index) override;
  HRESULT StopCapture() override;
  HRESULT StartPlay(int32_t index) override;
  HRESULT StopPlay() override;
  HRESULT SetParam(uint32_t id, const void* value, uint32_t size) override;
  HRESULT GetParam(uint32_t id, void* out, uint32_t size) override;
  HRESULT SetCapVolume(uint32_t volume) override;
  HRESULT GetCapVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) override;
  HRESULT GetSysCapVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) override;
  HRESULT SetPlayVolume(uint32_t volume) override;
  HRESULT GetPlayVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) override;
  HRESULT GetSysPlayVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) override;
  HRESULT SetCapMute(uint8_t mute) override;
  HRESULT GetCapMute(uint8_t* mute) override;
  HRESULT GetSysCapMute(uint8_t* mute) override;
  HRESULT SetPlayMute(uint8_t mute) override;
  HRESULT GetPlayMute(uint8_t* mute) override;
  HRESULT GetSysPlayMute(uint8_t* mute) override;
  HRESULT SetCapInputType(int32_t type) override;
  HRESULT GetCapInputType(int32_t* type) override;
  bool IsParamSupported(uint32_t id) override;
  HRESULT StartDelayDetect(const char* file, uint32_t length) override;
  HRESULT StopDelayDetect() override;
  HRESULT SetEchoDelayTime(int32_t delayMs) override;
  HRESULT GetEngineInfo(WAVEFORMATEX* format) override;
  HRESULT UnInitialize() override;
  uint32_t GetCapDevCount() override;
  HRESULT GetAudioCapDevInfo(uint32_t index, wchar_t* name, uint32_t length) override;
  uint32_t GetPlayDevCount() override;
  HRESULT GetPlayDevInfo(uint32_t index, wchar_t* name) override;
  HRESULT AddAudioPlugin(void* plugin, const wchar_t* name) override;
  HRESULT RemoveAudioPlugin(void* plugin) override;
  HRESULT UpdateAudioDevice() override;
  int32_t GetCapEnergy() override;
  int32_t GetPlayEnergy() override;
  HRESULT StartStatistic(uint32_t timeMs) override;
  HRESULT StopStatistic() override;
  HRESULT GetStatistic(uint32_t timeMs, uint32_t* average, uint32_t* value) override;

  // Data callbacks.
  static void OnCaptureData(void* engine, int raw, const uint8_t* data, uint32_t bytes);
  static void OnPlayData(void* engine, void* manager, uint8_t* buffer, uint32_t bytes);
  static void OnPluginData(const AudioPluginSample* sample, void* engine);
  static int HandleDelayDetectCallback(void* engine, int kind, int delay);

  // What tests look at.
  int32_t SourceMode() const { return m_sourceMode.load(); }
  int32_t CaptureIndex() const { return m_capIndex.load(); }
  int32_t PlayIndex() const { return m_playIndex.load(); }
  bool IsCapturing() const { return m_capturing.load(); }
  bool IsPlaying() const { return m_playing.load(); }
  WAudioHandle Manager() const { return m_manager.load(); }

 private:
  // Rebuilds both lists under m_lock; the indexes in and out follow the running entries.
  bool RefreshDeviceLists(int32_t* capIndex, int32_t* playIndex);
  void CreateManager(const char* failureLog);
  // The manager's answer to a 32-bit read as a volume (0 when not read).
  HRESULT ReadVolume(uint32_t id, bool noManagerFails, uint32_t* volume, uint32_t* maximum, uint32_t* minimum);
  HRESULT ReadMute(uint32_t id, uint8_t* mute);
  void ResetSavedParams();
  void SaveParam(uint32_t id, int32_t value);
  void ReplaySavedParams();

  WAVEFORMATEX m_appFormat{};  // guarded by m_lock
  std::atomic<WAudioHandle> m_manager{nullptr};
  std::atomic<IAudioEngineCallback*> m_callback{nullptr};
  WBASELIB::WLock m_lock;
  IAudioPlugin* m_activePlugin = nullptr;  // guarded by m_lock
  // The format asked of the active plugin, read by its data thread.
  std::atomic<uint32_t> m_pluginFormat[5] = {};
  std::atomic<int32_t> m_sourceMode{0};
  std::vector<AudioDevEntry> m_capEntries;   // guarded by m_lock
  std::vector<AudioDevEntry> m_playEntries;  // guarded by m_lock
  std::atomic<int32_t> m_capIndex{-1};
  std::atomic<int32_t> m_playIndex{-1};
  std::atomic<bool> m_initialised{false};
  std::atomic<bool> m_capturing{false};
  std::atomic<bool> m_playing{false};
  std::atomic<int8_t> m_howlDetect{1};
  // The last values of the parameters replayed after a device change, in replay order.
  std::atomic<int32_t> m_saved[9] = {};
  bool m_unitsOpen = false;  // guarded by m_lock
};

}  // namespace av_device
