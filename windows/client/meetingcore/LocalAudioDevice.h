#pragma once
// The application's audio device: the one "AudioDevice" component of the process, the
// capture and play device names as last enumerated (a name the component refuses stays
// an empty entry, so a position is the component's index) and the two mute states.
// Held by value by the application's AV devices, which call it from the user-interface
// and application pump threads, one at a time; a meeting's copy shares the component
// through CopyTo.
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
  // ReleaseAudioComponent, then empties both name lists.
  void Release();
  // Empties both name lists and reads them again from the component.
  void LoadAudioDevice();
  // The target shares this component (its own reference, taken through QueryInterface;
  // *changed 1 when it held another) and takes both name lists.
  void CopyTo(LocalAudioDevice* target, int32_t* changed = nullptr);
  IAudioDevice* Component() const { return m_device; }

  // Enumerates again and answers the sorted differences to the previous names.
  void GetDeviceLists(std::list<std::wstring>* capAdded, std::list<std::wstring>* capRemoved,
                      std::list<std::wstring>* playAdded, std::list<std::wstring>* playRemoved);
  bool GetCapDeviceName(int32_t index, std::wstring* name);
  bool GetPlayDeviceName(int32_t index, std::wstring* name);
  int32_t GetCapDeviceIndex(const std::wstring& name) const;
  int32_t GetPlayDeviceIndex(const std::wstring& name) const;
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
  void TakeComponentOf(const LocalAudioDevice& source, int32_t* changed);

  IAudioDevice* m_device = nullptr;  // one reference
  IAppConfig* m_config = nullptr;
  std::vector<std::wstring> m_capNames;
  std::vector<std::wstring> m_playNames;
  bool m_capMute = false;
  bool m_playMute = false;
};

// The index of the record's capture (or play) device now: its stored index while the
// name there is unchanged, else its stored name's position, else the first device; -1
// without a component or devices.
int32_t ResolveDeviceIndex(LocalAudioDevice* device, const AudioParam& param, bool play);
// Chooses both devices into the record (indexes and names) and starts them; the record
// is applied when either started (a result that is not negative), else the failure is
// logged.
void StartAudioDevice(LocalAudioDevice* device, AudioParam* param);

}  // namespace meetingcore
