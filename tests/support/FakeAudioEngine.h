#pragma once
// A scripted audio engine for the AV environment of the video tests and tools:
// capture device names set by the test, plug-ins kept in a list, and every call
// recorded. Install(true) makes every new AV environment create one; Last() is the
// newest. Any thread may call it; m_mutex guards the script and the record.
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IAudioEngine.h"

namespace testsupport {

class FakeAudioEngine final : public av_device::IAudioEngine, public FRAMEWORKSDK::CFrameUnknown {
 public:
  FakeAudioEngine();
  ~FakeAudioEngine() override;

  static void Install(bool install);
  // The newest engine still alive, or null.
  static FakeAudioEngine* Last();
  // The capture device names every new engine starts with.
  static void SetDefaultCaptureDevices(const std::vector<std::string>& names);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  // Recorded; the start and stop calls succeed, the others are not available.
  HRESULT Initialize(av_device::IAudioEngineCallback* callback, const WAVEFORMATEX* format) override;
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

  void SetCaptureDevices(const std::vector<std::string>& names);
  std::vector<std::string> Calls();
  size_t PluginCount();

 private:
  void Note(const std::string& call);
  HRESULT NotAvailable(const std::string& call);

  std::mutex m_mutex;
  std::vector<std::string> m_captureDevices;
  std::vector<void*> m_plugins;
  std::vector<std::string> m_calls;
};

}  // namespace testsupport
