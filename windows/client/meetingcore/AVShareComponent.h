#pragma once
// One meeting's audio/video share component, first form: set-up against the process's
// local AV devices, its device getters, the applied audio and video parameters and the
// saving of the chosen devices and volumes into the application's configuration. The
// media connection, device messages and video views come with the media processor's
// login.
//
// Threads: the meeting pump's thread; the device observers are called there too.
#include <cstdint>

#include "windows/client/meetingcore/AVParamRecords.h"
#include "windows/client/meetingcore/LocalAVDevice.h"

class IAudioDevice;
class IMultiAVMP;

namespace commonutil {
class AppMsgPump;
}

namespace meetingcore {

class IMeetingDataContainer;

class AVShareComponent : public IAudioDeviceChangeNotify,
                         public IVideoDeviceChangeNotify,
                         public ISystemDefaultDeviceChangeNotify {
 public:
  AVShareComponent() = default;
  ~AVShareComponent() override;
  AVShareComponent(const AVShareComponent&) = delete;
  AVShareComponent& operator=(const AVShareComponent&) = delete;

  // 0 once set up; E_FAIL without a pump, a container or the process's AV devices.
  int Init(commonutil::AppMsgPump* pump, IMeetingDataContainer* container);

  // The application's audio device (no reference added) or null.
  IAudioDevice* GetAudioDevice();
  IMultiAVMP* GetMultiAVMP() { return m_multiAVMP; }
  // The media connection the media processor's login made (not owned), or none.
  void SetMultiAVMP(IMultiAVMP* media) { m_multiAVMP = media; }
  ILocalAVDevice* GetLocalAVDevice() { return m_devices; }
  const AudioParam& GetAudioParam() const { return m_audioParam; }
  int GetCurrentVideoDevice() const { return m_videoDevice; }

  void OnApplyAudioParam(const AudioParam& param);
  void OnApplyVideoParam(int deviceId, const VideoParam& param);
  void OnSetDefaultVideoDevice(int deviceId);
  void SaveCapDevice(int index, bool userChoice);
  void SavePlayDevice(int index, bool userChoice);
  void SaveCapVolume(int volume);
  void SavePlayVolume(int volume);

  void OnAudioDeviceChange(const std::list<std::wstring>&, const std::list<std::wstring>&,
                           const std::list<std::wstring>&, const std::list<std::wstring>&) override {}
  void OnVideoDeviceChange(const std::list<VideoCaptureDeviceInfo>&,
                           const std::list<VideoCaptureDeviceInfo>&) override {}
  void OnSystemDefaultDeviceChange() override {}

 private:
  commonutil::AppMsgPump* m_pump = nullptr;      // not owned
  IMeetingDataContainer* m_container = nullptr;  // not owned
  ILocalAVDevice* m_devices = nullptr;           // the application's; not owned
  IMultiAVMP* m_multiAVMP = nullptr;             // the media connection, none until the login
  AudioParam m_audioParam;
  int m_videoDevice = -1;  // the meeting's camera
};

}  // namespace meetingcore
