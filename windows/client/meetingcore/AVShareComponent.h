#pragma once
// One meeting's audio/video share component: set-up against the process's local AV
// devices, the media processor's login and logout, the device messages, its device
// getters, the applied audio and video parameters and the saving of the chosen devices
// and volumes into the application's configuration.
//
// Threads: Init, the operations, HandleProcess and teardown on the meeting pump's
// thread. The four device notifications come on their notifier's thread: they read
// only the pump and the handler id (both fixed once Init returned), copy their
// arguments and post; the copies wait in m_pending under its lock until delivered. The
// render managers report events from their threads through the pump, so they reach the
// views on the pump thread. m_viewLock guards the view and background tables. The two
// data-sink listeners are read on the stream manager's link thread too, so they are
// atomic; everything else is the pump thread's alone.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "windows/client/base/AppMsgPump.h"
#include "windows/client/base/MsgPump.h"
#include "windows/client/meetingcore/AVMonitorData.h"
#include "windows/client/meetingcore/AVParamRecords.h"
#include "windows/client/meetingcore/AVShareListeners.h"
#include "windows/client/meetingcore/IAVShareComponent.h"
#include "windows/client/meetingcore/LocalAVDevice.h"
#include "windows/client/meetingcore/LocalAudioDevice.h"
#include "windows/client/meetingcore/LocalVideoDevice.h"
#include "windows/client/meetingcore/MediaStreamManager.h"
#include "windows/client/meetingcore/RenderNotifyUtil.h"

class IAudioDevice;
class IComponentFactory;
class IMediaGraber;
class IMultiAVMP;
class IVideoDevice;
class IVideoRenderManager;

namespace meetingcore {

class AVShareUtil;
class AppAVDevice;
class IMeetingDataContainer;
class MeetingUserManager;
struct RemoteAudioParam;
struct RemoteVideoParam;
class VirtualVideoDevConfig;

// Pump messages of the component.
inline constexpr uint32_t kMsgDeviceChangeNotify = 1006;
inline constexpr uint32_t kMsgRestartAudioCaptureNotify = 1013;
inline constexpr uint32_t kMsgSystemDefaultDeviceChangeNotify = 1014;
inline constexpr uint32_t kMsgRemoteRenderNotify = 888800;
inline constexpr uint32_t kMsgLocalRenderNotify = 999900;

class AVShareComponent : public IAVShareComponent,
                         public IAudioDeviceChangeNotify,
                         public IVideoDeviceChangeNotify,
                         public ISystemDefaultDeviceChangeNotify,
                         public IAudioRestartCaptureNotify,
                         public commonutil::IMsgHandler {
 public:
  // The media processor's login state.
  static constexpr int32_t kNotLoggedIn = -1;
  static constexpr int32_t kLoggedIn = 0;
  static constexpr int32_t kLoginFailed = 4097;
  // The play volume a logout leaves behind a muted or silent play.
  static constexpr int kLogoutPlayVolume = 80;
  // Local cameras with a render notify of their own: device ids 0 to 98.
  static constexpr size_t kLocalRenderNotifies = 99;
  // Media types of the media processor's streams.
  static constexpr uint8_t kMediaAudio = 1;
  static constexpr uint8_t kMediaVideo = 2;
  // View-table flags.
  static constexpr uint32_t kViewActive = 1;
  static constexpr uint32_t kViewReceiving = 2;

  AVShareComponent();
  ~AVShareComponent() override;
  AVShareComponent(const AVShareComponent&) = delete;
  AVShareComponent& operator=(const AVShareComponent&) = delete;

  // 0 once set up; E_FAIL, nothing logged, for a null pump or container, a pump that
  // refuses the handler, or AV devices that are not the application's.
  int Init(commonutil::AppMsgPump* pump, IMeetingDataContainer* container);

  // IAVShareComponent
  bool LoginMultiAVMP(sonvix::IJwpConnection* connection, IAVMPLoginNotify* notify) override;
  void LogoutMultiAVMP() override;
  void SetAllVideoBackground(uint32_t ownerId, bool background) override;
  IAudioDevice* GetAudioDevice() override;
  uint32_t RecvAudio(uint32_t userId, const RoomUserInfo* info, uint8_t operation, uint8_t mediaId,
                     bool updateState) override;
  void PauseAudio(uint32_t userId, uint8_t mediaId, bool pause) override;
  bool SetAudioDeviceParam(const AudioParam& param) override;
  void SetEnableCapDevice(bool enable) override;
  void SetCapVolume(int32_t volume) override;
  void SelectCapDevice(int32_t index) override;
  void SetEnablePlayDevice(bool enable) override;
  void SetPlayVolume(int32_t volume) override;
  void SelectPlayDevice(int32_t index) override;
  void SetPlaySoftMute(bool mute) override;
  void RestartAudioDevice() override;
  void RestartAudioCapture() override;
  int32_t GetAudioDeviceIndexByName(const std::wstring& name, bool capture) override;
  IVideoRenderManager* GetRemoteRenderManager() override { return m_remoteRender; }
  bool CreateLocalVideoView(VideoViewInfo* view, const WBASE_NOTIFY* notify) override;
  bool CreateRemoteVideoView(VideoViewInfo* view, const WBASE_NOTIFY* notify) override;
  void SetRenderNotify(VideoViewInfo* view, const WBASE_NOTIFY* notify) override;
  void DestroyVideoView(VideoViewInfo* view, bool removeFromTable) override;
  void SetVideoViewPos(VideoViewInfo* view, const VideoRenderRect* rect) override;
  void ShowVideoView(VideoViewInfo* view) override;
  void SetVideoDisplayMode(VideoViewInfo* view) override;
  void UpdateDraw(VideoViewInfo* view) override;
  void RecvVideo(VideoViewInfo* view, uint8_t operation) override;
  int32_t PauseVideo(VideoViewInfo* view, bool remote, bool pause) override;
  void SetEnableVideo(bool enable) override;
  bool SetDefaultVideoDevice(int32_t deviceId) override;
  bool SetVideoDeviceParam(uint8_t deviceId, const VideoParam& param) override;
  bool ApplyVideoParam(const VideoParam& param) override;
  bool GetVideoDeviceInfo(uint8_t deviceId, int32_t* position, std::wstring* identifier,
                          std::wstring* name) override;
  void GetVideoDeviceIndexList(std::vector<uint32_t>* ids) override;
  bool StartMediaShare(const wchar_t* file, MediaShareFileInfo* info) override;
  bool UpdateMediaShare(MediaShareFileInfo* info, int32_t value) override;
  bool StartNextMediaShare(const wchar_t* file, MediaShareFileInfo* info) override;
  void StopMediaShare() override;
  void ApplyMediaShareParam(const MediaShareEncodeParam& param) override;
  void SetInputMedia(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool added) override;
  int32_t StartRecord() override;
  void StopRecord() override { m_streamManager.StopRecord(); }
  void PauseRestoreRecord() override;
  int32_t GetRecordState() override { return int32_t(m_streamManager.GetRecordState()); }
  std::wstring GetRecordFileName() override { return m_streamManager.GetRecordFileName(); }
  int32_t GetRecordTime() override { return int32_t(m_streamManager.GetRecordTime()); }
  void SetSystemAudioMode(bool on) override { m_streamManager.SetSystemAudioMode(on); }
  bool StartPushLive() override;
  void StopPushLive() override { m_streamManager.StopPushLive(); }
  void UpdateLiveLayout() override { m_streamManager.UpdateLiveLayout(); }
  uint32_t GetMediaStreamLastTime() override { return m_streamManager.GetMediaStreamLastTime(); }
  void WriteVideoFrame(uint8_t mediaType, uint8_t mediaId, uint32_t width, uint32_t height, uint32_t length,
                       const uint8_t* data) override {
    m_streamManager.WriteVideoFrame(mediaType, mediaId, width, height, length, data);
  }
  void WritePicture(uint32_t width, uint32_t height, uint32_t length, const uint8_t* data) override {
    m_streamManager.WritePicture(width, height, length, data);
  }

  // Logs out, then lets the media grabber and the media processor go.
  void ReleaseMediaComponents();
  // Negative when the render manager cannot be made; 0 when video is disabled.
  HRESULT CreateRemoteRenderComponent();
  HRESULT CreateMultiAVMPComponent(sonvix::IJwpConnection* connection);

  int32_t GetLoginState() const { return m_loginState; }
  MediaStreamManager& StreamManager() { return m_streamManager; }
  // What the view table holds of a render id: false when absent.
  bool ViewEntryOf(uint32_t renderId, uint32_t* ownerId, uint32_t* flags);
  bool HasBackgroundEntry(uint32_t ownerId);
  std::shared_ptr<AVShareUtil> GetAVShareUtil() { return m_util; }
  // The holder to log in with from now on, in place of one made at the first login.
  void SetAVShareUtil(std::shared_ptr<AVShareUtil> util) { m_util = std::move(util); }
  // The media processor of the login, or the connection a caller set.
  IMultiAVMP* GetMultiAVMP();
  void SetMultiAVMP(IMultiAVMP* media) { m_multiAVMP = media; }
  ILocalAVDevice* GetLocalAVDevice() { return m_devices; }
  const AudioParam& GetAudioParam() const { return m_audioParam; }
  int GetCurrentVideoDevice() const { return m_videoDevice; }
  const std::vector<std::wstring>& CapDeviceNames() const { return m_audio.CapNames(); }
  const std::vector<std::wstring>& PlayDeviceNames() const { return m_audio.PlayNames(); }
  // The meeting's copies of the application's audio device and cameras.
  const LocalAudioDevice& AudioDevice() const { return m_audio; }
  const LocalVideoDevice& VideoDevices() const { return m_video; }

  // The room's actions; set and cleared by the room.
  void SetAudioDeviceChangeListener(IAudioDeviceChangeNotify* l) { m_audioListener = l; }
  void SetVideoDeviceChangeListener(IVideoDeviceChangeNotify* l) { m_videoListener = l; }
  void SetDefaultVideoDeviceListener(IDefaultVideoDeviceChangeNotify* l) { m_defaultVideoListener = l; }
  void SetPlayVolumeChangeListener(IAudioPlayVolumeChangeNotify* l) { m_playVolumeListener = l; }
  // The push's callbacks call the data sinks under m_sinkLock: a change waits until no
  // call into the listener it replaces is under way.
  void SetWBDataSinkListener(IWBDataSinkNotify* l) {
    std::lock_guard<std::mutex> hold(m_sinkLock);
    m_wbSinkListener = l;
  }
  void SetVNCDataSinkListener(IVNCDataSinkNotify* l) {
    std::lock_guard<std::mutex> hold(m_sinkLock);
    m_vncSinkListener = l;
  }
  IAudioDeviceChangeNotify* AudioDeviceChangeListener() const { return m_audioListener; }
  IVideoDeviceChangeNotify* VideoDeviceChangeListener() const { return m_videoListener; }
  IDefaultVideoDeviceChangeNotify* DefaultVideoDeviceListener() const { return m_defaultVideoListener; }
  IAudioPlayVolumeChangeNotify* PlayVolumeChangeListener() const { return m_playVolumeListener; }
  IWBDataSinkNotify* WBDataSinkListener() {
    std::lock_guard<std::mutex> hold(m_sinkLock);
    return m_wbSinkListener;
  }
  IVNCDataSinkNotify* VNCDataSinkListener() {
    std::lock_guard<std::mutex> hold(m_sinkLock);
    return m_vncSinkListener;
  }

  // Called by the application's AV devices.
  void OnApplyAudioParam(const AudioParam& param);
  void OnApplyVideoParam(int deviceId, const VideoParam& param);
  void OnSetDefaultVideoDevice(int deviceId);
  // The chosen device's index and name into the meeting's audio parameters and its
  // device-name record; clearFollowSystem: the choice no longer follows the system's.
  void OnSelectCapDevice(int32_t index, bool clearFollowSystem);
  void OnSelectPlayDevice(int32_t index, bool clearFollowSystem);
  void SaveCapVolume(int volume);
  void SavePlayVolume(int volume);

  // For the audio share: the meeting's device names and audio parameters.
  void BuildRemoteAudioParam(RemoteAudioParam* out);
  // For the video share: the room's video limits and each camera with its parameters
  // and inputs; out is left alone without cameras.
  void BuildRemoteVideoParam(RemoteVideoParam* out);
  int32_t GetCapDeviceCount();
  int32_t GetPlayDeviceCount();


  // Device notifications: copy and post (any thread).
  void OnAudioDeviceChange(const std::list<std::wstring>& capAdded, const std::list<std::wstring>& capRemoved,
                           const std::list<std::wstring>& playAdded,
                           const std::list<std::wstring>& playRemoved) override;
  void OnVideoDeviceChange(const std::list<VideoCaptureDeviceInfo>& added,
                           const std::list<VideoCaptureDeviceInfo>& removed) override;
  void OnSystemDefaultDeviceChange() override;
  void OnRestartAudioCapture() override;

  // commonutil::IMsgHandler; always true, the record given back.
  bool HandleProcess(commonutil::Message* message) override;

 private:
  using NamePair = std::pair<std::list<std::wstring>, std::list<std::wstring>>;
  using CameraList = std::list<VideoCaptureDeviceInfo>;
  // Value 1 of a device change.
  static constexpr uint64_t kAudioChange = 1;
  static constexpr uint64_t kVideoChange = 2;

  // The copies a device change carries: the two name pairs of an audio change (capture,
  // play) or the two camera lists of a video change (added, removed).
  struct DeviceChange {
    std::unique_ptr<NamePair> capture, play;
    std::unique_ptr<CameraList> added, removed;
  };
  // Posts the change (value 2 addresses it); it stays in m_pending until delivered, so
  // one the pump drops when this component goes is freed with it.
  void PostDeviceChange(uint64_t kind, std::unique_ptr<DeviceChange> change);
  std::unique_ptr<DeviceChange> TakeDeviceChange(uint64_t address);

  // Makes a returning camera the meeting's default and tells the video share.
  void TakeDefaultVideoDevice(int deviceId);
  // The media-file grabber, made on first use; null, logged, when it cannot be.
  HRESULT CreateMediaGrabelComponent();
  // Registers the opened file's picture and sound at media id 240 and tells the stream
  // manager; the kinds found are kept in the meeting's media-share record.
  void AddMediaShareSources(const MediaShareFileInfo& info);
  // Adds or removes the grabber as the source of one kind at media id 240, telling the
  // stream manager; nothing when the kind is already so.
  void SetMediaShareSource(uint8_t mediaType, bool on);
  void RemoveMediaShareSources();
  void ClearVideoWithoutBroadcast(MediaShareFileInfo* info);
  void OnLocalMediaShareState(uint8_t mediaType, bool on);
  uint32_t LocalUserId();

  AudioParam MeetingAudioParam();
  void StoreMeetingAudioParam(const AudioParam& param);
  void StoreDeviceName(bool play, const std::wstring& name, bool clearFollowSystem);

  void HandleLoginResult(uint64_t value);
  void HandleDeviceChange(commonutil::Message* message);
  void OnAudioDevicesChanged(const DeviceChange& change);
  void OnCamerasChanged(const DeviceChange& change);
  // Copies the application's audio device again; true when the component or a list
  // changed.
  bool SyncAudioDevice();
  void CopyCameras();
  HRESULT CreateAudioComponent();
  void InitAudioDevAndUserInfo();
  bool SetAudioSource();
  HRESULT CreateVideoComponent();
  void InitVideoDeviceParams();
  // The meeting's default camera, its video channels and per-camera parameters.
  void InitDefaultVideoDevice();
  void EnterVideoChannels(bool multiVideo);
  // Registers (or, add false, only removes) each camera as the processor's video source
  // of media id = device id.
  void UpdateVideoSources(const std::vector<VideoDeviceEntry>& cameras, bool add);
  void SetVideoSource(int32_t deviceId, IVideoDevice* device, bool add);
  bool VirtualVideoDeviceMode();
  bool IsLocalTerminalType16();
  bool ProductEnables(bool video);
  void Post(uint32_t type, uint64_t value1, uint64_t value2, void* payload);
  void ReleaseComponents();

  // One remote view as the background table acts on it.
  struct ViewEntry {
    uint8_t mediaId = 0;
    uint32_t userId = 0;
    IVideoRenderManager* renderManager = nullptr;  // not referenced
    uint32_t ownerId = 0;
    uint32_t flags = 0;
  };
  // The render notify of the view's render manager, made and subscribed on first use.
  std::shared_ptr<RenderNotifyUtil> LocalRenderNotify(uint8_t deviceId);
  std::shared_ptr<RenderNotifyUtil> RemoteRenderNotify();
  std::shared_ptr<RenderNotifyUtil> NotifyOf(const VideoViewInfo* view);
  void AddRemoteView(const VideoViewInfo* view);
  void UpdateViewState(const VideoViewInfo* view, uint32_t mask, bool set);
  void RemoveView(const VideoViewInfo* view);
  bool InBackground(uint32_t ownerId);  // m_viewLock held
  void DispatchRenderEvent(uint32_t type, const commonutil::Message* message);
  MeetingUserManager* Users();

  IComponentFactory* m_factory = nullptr;        // not owned
  ILocalAVDevice* m_devices = nullptr;           // the application's; not owned
  AppAVDevice* m_appDevices = nullptr;           // the same, once Init found it the application's
  IMeetingDataContainer* m_container = nullptr;  // owns this component
  commonutil::AppMsgPump* m_pump = nullptr;      // not owned
  IAVMonitorData* m_monitor = nullptr;           // where the restart notify is registered; not owned
  LocalAudioDevice m_audio;  // shares the application's component, one reference
  LocalVideoDevice m_video;  // the cameras' containers, references of their own
  IVideoRenderManager* m_remoteRender = nullptr;  // one reference
  int32_t m_loginState = kNotLoggedIn;
  bool m_loginPending = false;  // a login waits for its result
  std::shared_ptr<AVShareUtil> m_util;
  IAVMPLoginNotify* m_loginNotify = nullptr;  // not owned
  IMediaGraber* m_mediaGrabber = nullptr;     // one reference
  bool m_shareVideoHeld = false;  // the grabber is the processor's picture at media id 240
  bool m_shareAudioHeld = false;  // and its sound
  MediaStreamManager m_streamManager;
  IMultiAVMP* m_multiAVMP = nullptr;  // a connection the caller set; not owned
  AudioParam m_audioParam;
  int m_videoDevice = -1;  // the meeting's camera
  std::unique_ptr<VirtualVideoDevConfig> m_virtualVideo;  // virtual-video-device mode only
  IAudioDeviceChangeNotify* m_audioListener = nullptr;
  IVideoDeviceChangeNotify* m_videoListener = nullptr;
  IDefaultVideoDeviceChangeNotify* m_defaultVideoListener = nullptr;
  IAudioPlayVolumeChangeNotify* m_playVolumeListener = nullptr;
  std::mutex m_sinkLock;  // the room's thread and the link thread; held while a sink runs
  IWBDataSinkNotify* m_wbSinkListener = nullptr;    // guarded by m_sinkLock
  IVNCDataSinkNotify* m_vncSinkListener = nullptr;  // guarded by m_sinkLock
  std::vector<std::shared_ptr<RenderNotifyUtil>> m_localNotifies{kLocalRenderNotifies};  // by device id
  std::shared_ptr<RenderNotifyUtil> m_remoteNotify;
  std::recursive_mutex m_viewLock;
  std::map<uint32_t, bool> m_background;    // guarded by m_viewLock: owner id -> in the background
  std::map<uint32_t, ViewEntry> m_views;    // guarded by m_viewLock: render id -> remote view
  std::mutex m_pendingLock;  // posting threads and the pump thread
  std::list<std::unique_ptr<DeviceChange>> m_pending;  // guarded by m_pendingLock
};

}  // namespace meetingcore
