#pragma once
// The process-wide local audio and video devices (ILocalAVDevice): lists, selects,
// mutes and sets the volume of microphones and speakers, follows cameras, applies
// parameter records, stores every choice in the application configuration, passes it on
// to every meeting's AV share component, tells its observers of device changes and
// draws the local time into the cameras' pictures once a second.
//
// Threads: the user-interface thread and the application pump's thread; a meeting's
// share component may join and leave the observer lists, read the current camera and
// copy the audio device (under m_audioLock) and the cameras from its own. The observer lists have their own locks and are never walked under
// m_videoLock, which guards the camera entries and is not held while meetings or
// observers are called. The overlay thread only reads its flags and the pump wrapper
// (guarded by m_pumpLock) and posts message 1007; drawing runs on the pump's thread.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "base/NotifyList.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/meetingcore/AppVideoDevice.h"
#include "windows/client/meetingcore/LocalAVDevice.h"
#include "windows/client/meetingcore/LocalAudioDevice.h"
#include "windows/client/meetingcore/OsdTickThread.h"
#include "windows/client/meetingcore/VideoCaptureParamMaker.h"

namespace meetingcore {

class IAppComponent;
class IAppConfig;
class AVShareComponent;

// The message the overlay thread posts each second.
constexpr uint32_t kMsgOsdTick = 1007;

class AppAVDevice final : public ILocalAVDevice, public commonutil::IMsgHandler {
 public:
  // components: its factory and settings store; config: where choices are stored. Both
  // outlive this object.
  AppAVDevice(IAppComponent* components, IAppConfig* config);
  ~AppAVDevice() override;
  AppAVDevice(const AppAVDevice&) = delete;
  AppAVDevice& operator=(const AppAVDevice&) = delete;

  // Makes the audio and video components; E_FAIL when either was not made. Once.
  HRESULT PreInit();
  HRESULT PreInitResult() const { return m_preInitResult; }
  // Registers the pump handler and initialises the devices; E_FAIL for a missing pump
  // or a refused handler. A device that fails leaves its operations inert.
  HRESULT Init(commonutil::AppMsgPump* pump);
  // Stops the overlay thread, leaves the pump and lets the components go.
  bool Release();
  // Re-examines the devices after a change the system reported; true when any changed.
  bool OnDeviceChange(bool checkVideo);
  void OnSystemDefaultDeviceChange();
  // Starts the overlay thread once.
  void ShowVideoSystemTime();
  // Overlay waits done so far, each counted once its message (if any) is posted; for
  // tests and diagnostics.
  uint32_t OsdTicks() const { return m_osdTicks.load(); }

  // ILocalAVDevice
  bool InitDefaultData() override;
  void AddAudioDeviceChangeNotify(IAudioDeviceChangeNotify* notify) override { m_audioObservers.Add(notify); }
  void RemoveAudioDeviceChangeNotify(IAudioDeviceChangeNotify* notify) override { m_audioObservers.Remove(notify); }
  void ClearAudioDeviceChangeNotify() override { m_audioObservers.Clear(); }
  void AddVideoDeviceChangeNotify(IVideoDeviceChangeNotify* notify) override { m_videoObservers.Add(notify); }
  void RemoveVideoDeviceChangeNotify(IVideoDeviceChangeNotify* notify) override { m_videoObservers.Remove(notify); }
  void ClearVideoDeviceChangeNotify() override { m_videoObservers.Clear(); }
  void AddSystemDefaultDeviceChangeNotify(ISystemDefaultDeviceChangeNotify* notify) override {
    m_defaultObservers.Add(notify);
  }
  void RemoveSystemDefaultDeviceChangeNotify(ISystemDefaultDeviceChangeNotify* notify) override {
    m_defaultObservers.Remove(notify);
  }
  void ClearSystemDefaultDeviceChangeNotify() override { m_defaultObservers.Clear(); }
  int GetCapDeviceCount() override;
  void GetCapDeviceInfo(int index, wchar_t* buffer, int size) override;
  bool GetEnableCapDevice() override;
  void SetEnableCapDevice(bool enable) override;
  bool GetCapVolume(int* volume, int* arg2, int* arg3) override;
  void SetCapVolume(int volume) override;
  bool GetCapEnergy(int* level, int* maximum, int* minimum) override;
  void SelectCapDevice(int index, bool userChoice) override;
  int GetCurCapDeviceIndex() override;
  int GetPlayDeviceCount() override;
  void GetPlayDeviceInfo(int index, wchar_t* buffer, int size) override;
  bool GetEnablePlayDevice() override;
  void SetEnablePlayDevice(bool enable) override;
  void SetPlaySoftMute(int value) override;
  bool GetPlayVolume(int* volume, int* arg2, int* arg3) override;
  void SetPlayVolume(int volume) override;
  bool GetPlayEnergy(int* level, int* maximum, int* minimum) override;
  void SelectPlayDevice(int index, bool userChoice) override;
  int GetCurPlayDeviceIndex() override;
  int GetVideoInputCount(int deviceId) override;
  void GetVideoInputInfo(int deviceId, int input, wchar_t* name, int size, int* type) override;
  int GetVideoDeviceCount() override;
  void GetLocalVideoDevice(VideoCaptureDeviceInfo* destination, int* count) override;
  bool IsVideoDeviceExist(const wchar_t* name) override;
  bool GetEnableVideo() override;
  void SetEnableVideo(bool enable) override;
  int GetDefaultVideoDevice() override;
  bool SetDefaultVideoDevice(int deviceId) override;
  int GetVideoDeviceIndexByID(int deviceId) override;
  int GetVideoDeviceIDByIndex(int index) override;
  bool CreateLocalVideoView(VideoViewInfo* view, void* render) override;
  void DestroyVideoView(VideoViewInfo* view) override;
  void ShowPropertyPage(int deviceId, void* window) override;
  bool GetSourceEnergy(uint32_t source, int* level, int* maximum, int* minimum) override;
  bool ApplyAudioParam(const AudioParam& param) override;
  bool ApplyVideoParam(int deviceId, const VideoParam& param) override;
  bool ApplyVideoParam(const VideoParam& param) override;
  int GetProviderDeviceList(void* buffer, int* count) override;
  IAudioDevice* GetAudioDevice() override;
  void SetDefaultVideoDeviceName(const wchar_t* name) override;

  // A meeting's copies. The audio copy shares this component (*changed 1 when it held
  // another) and takes both name lists; without a working device it holds nothing.
  void CopyAudioDeviceTo(LocalAudioDevice* target, int32_t* changed);
  // The target's containers are released, then become copies of the cameras' with
  // references of their own.
  void CopyVideoInfo(LocalVideoDevice* target);

  // commonutil::IMsgHandler: message 1007 draws the time.
  bool HandleProcess(commonutil::Message* message) override;

  // For tests: InitDefaultData runs once per process.
  static void ResetDefaultDataForTest();
  // The folder of the virtual background's pictures: "vbg/" in the data folder.
  static std::wstring VirtualBackgroundFolder(IAppConfig* config);

 private:
  // Runs on the overlay thread until stopped or the pump is gone.
  void OnOsdTick();
  void DrawOsd();
  void SelectDevice(int index, bool userChoice, bool play);
  bool GetVolume(int* volume, int* arg2, int* arg3, bool play);
  void GetDeviceInfo(int index, wchar_t* buffer, int size, bool play);
  bool VideoChange();
  VideoLimits Limits();
  AudioParam StoredAudioParam();
  void StoreAudioParam(const AudioParam& param);
  AVDeviceNameRecord StoredDefaultDevices();
  void ForEachShare(const std::function<void(AVShareComponent*)>& call);

  IAppComponent* const m_components;
  IAppConfig* const m_config;
  bool m_preInit = false;
  HRESULT m_preInitResult = E_FAIL;
  bool m_initialised = false;
  // Meetings copy the audio device from their own threads: m_audioLock guards its name
  // lists and component while they are replaced, and the copying.
  std::mutex m_audioLock;
  LocalAudioDevice m_audioDevice;
  LocalAudioDevice* m_audio = nullptr;  // &m_audioDevice once its Init succeeded
  std::recursive_mutex m_videoLock;
  AppVideoDevice m_appVideo;            // entries guarded by m_videoLock
  LocalVideoDevice* m_video = nullptr;  // guarded by m_videoLock
  std::mutex m_pumpLock;
  commonutil::AppMsgPump* m_pump = nullptr;  // guarded by m_pumpLock
  std::atomic<int32_t> m_currentVideoId{-1};
  std::unique_ptr<OsdTickThread> m_osdThread;
  std::atomic<bool> m_osdStop{false};
  bool m_osdStarted = false;
  std::atomic<uint32_t> m_osdTicks{0};
  WBASELIB::NotifyList<IAudioDeviceChangeNotify> m_audioObservers;
  WBASELIB::NotifyList<IVideoDeviceChangeNotify> m_videoObservers;
  WBASELIB::NotifyList<ISystemDefaultDeviceChangeNotify> m_defaultObservers;
};

}  // namespace meetingcore
