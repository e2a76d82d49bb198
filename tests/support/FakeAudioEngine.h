#pragma once
// A scripted audio engine for the AV environment until the real engine is built:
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

  HRESULT UnInitialize() override;
  uint32_t GetCapDevCount() override;
  HRESULT GetAudioCapDevInfo(uint32_t index, wchar_t* name, uint32_t length) override;
  HRESULT AddAudioPlugin(void* plugin, const wchar_t* name) override;
  HRESULT RemoveAudioPlugin(void* plugin) override;
  HRESULT UpdateAudioDevice() override;

  void SetCaptureDevices(const std::vector<std::string>& names);
  std::vector<std::string> Calls();
  size_t PluginCount();

 private:
  void Note(const std::string& call);

  std::mutex m_mutex;
  std::vector<std::string> m_captureDevices;
  std::vector<void*> m_plugins;
  std::vector<std::string> m_calls;
};

}  // namespace testsupport
