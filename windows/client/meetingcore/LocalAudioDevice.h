#pragma once
// The application's audio device: the one "AudioDevice" component of the process, the
// capture and play device names as last enumerated and the two mute states. Held by
// value by the application's AV devices, which call it from the user-interface and
// application pump threads, one at a time.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "gantrel/framework/componentfactory.h"

namespace meetingcore {

class IAppConfig;
struct AudioParam;

class LocalAudioDevice {
 public:
  // Names are cut to this many characters.
  static constexpr size_t kNameChars = 30;
  // The system's default device.
  static constexpr int32_t kSystemDefault = 255;

  LocalAudioDevice() = default;
  ~LocalAudioDevice();
  LocalAudioDevice(const LocalAudioDevice&) = delete;
  LocalAudioDevice& operator=(const LocalAudioDevice&) = delete;

  // The configuration that says whether audio is enabled and whether devices follow
  // the system's default; not owned.
  void SetConfig(IAppConfig* config) { m_config = config; }
  // E_FAIL when the product disables audio; else a held component is let go and a new
  // "AudioDevice" made.
  HRESULT CreateAudioComponent(IComponentFactory* factory);
  // 0 with a component (made here when none is held); reads the mute states and the names.
  HRESULT Init(IComponentFactory* factory);
  void ReleaseAudioComponent();
  IAudioDevice* Component() const { return m_device; }

  // Enumerates again and answers the sorted differences to the previous names.
  void GetDeviceLists(std::list<std::wstring>* capAdded, std::list<std::wstring>* capRemoved,
                      std::list<std::wstring>* playAdded, std::list<std::wstring>* playRemoved);
  bool GetCapDeviceName(int32_t index, std::wstring* name);
  bool GetPlayDeviceName(int32_t index, std::wstring* name);
  int32_t GetCapDeviceIndex(const std::wstring& name) const;
  int32_t GetPlayDeviceIndex(const std::wstring& name) const;
  // The present index of the record's device, -1 without devices; selects nothing.
  int32_t ApplyDeviceSelection(const AudioParam& param, bool play);

  HRESULT StartCapture(int32_t index);
  HRESULT StartPlay(int32_t index);
  HRESULT SetCapMute(bool mute);
  HRESULT SetPlayMute(bool mute);
  HRESULT SetPlaySoftMute(int32_t value);
  HRESULT SetCapVolume(int32_t volume);
  HRESULT SetPlayVolume(int32_t volume);
  // 1 once applied (an encoder id above 7 becomes 6 in the record), 0 without a component.
  int ApplyAudioParam(AudioParam* param);

  const std::vector<std::wstring>& CapNames() const { return m_capNames; }
  const std::vector<std::wstring>& PlayNames() const { return m_playNames; }
  void ClearNames();

 private:
  bool AudioEnabled() const;
  bool FollowsSystem(bool play) const;
  void Enumerate(std::vector<std::wstring>* capture, std::vector<std::wstring>* play);

  IAudioDevice* m_device = nullptr;  // one reference
  IAppConfig* m_config = nullptr;
  std::vector<std::wstring> m_capNames;
  std::vector<std::wstring> m_playNames;
  bool m_capMute = false;
  bool m_playMute = false;
};

}  // namespace meetingcore
