/*
 * Runs one meeting's audio and video: it keeps the meeting's own copies of the devices, logs in to
 * the media processor and registers microphone and cameras there as sources. Device and monitor
 * callbacks do no work themselves; they post messages to the pump, and HandleProcess does the work
 * when the pump delivers them. Init must succeed before a login, and the devices are set up only
 * when a login result that is still awaited arrives. Settings are read from and written to the
 * meeting's configuration, while the product's switches decide whether audio or video is touched
 * at all. Teardown goes the other way: callbacks off first, then devices, then the processor.
 */
#include "windows/client/meetingcore/AVShareComponent.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <thread>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/IMediaGraber.h"
#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "base/wtypes.h"
#include "gantrel/framework/iconfigcenter.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareUtil.h"
#include "windows/client/meetingcore/AppAVDevice.h"
#include "windows/client/meetingcore/AppShareComponent.h"
#include "windows/client/meetingcore/DefaultCameraSetting.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/VNCViewUtil.h"
#include "windows/client/meetingcore/VirtualVideoDevConfig.h"

namespace meetingcore {

namespace {

// Length in characters of the buffer that receives a video input's name.
constexpr int kNameChars = 260;
constexpr int kTerminalType16 = 16;
// The meeting configuration keeps video parameters for device ids 0 to 63.
constexpr int kConfiguredCameras = 64;
// The microphone's stream.
constexpr uint8_t kMicrophoneMediaId = 0;

IAppComponent* AppComponents() { return KQApplication::GetInstance()->GetAppComponent(); }

// The length is bounded by the array size, so an identifier that fills the array without a
// terminating zero is still read within it.
std::wstring UniqueIdOf(const VideoCaptureDeviceInfo& info) {
  return std::wstring(info.szUniqueId, wcsnlen(info.szUniqueId, kVideoDeviceTextChars));
}

}  // namespace

AVShareComponent::AVShareComponent() = default;

AVShareComponent::~AVShareComponent() {
  // No delivery may reach a component that is going.
  if (m_pump) m_pump->RemoveHandler(this);
  ReleaseComponents();
}

// Called by the destructor after the handler has left the pump. It also copes with an Init that
// stopped halfway: pointers not yet set are null and skipped, and the device callbacks are removed
// once both m_devices and m_container are set.
void AVShareComponent::ReleaseComponents() {
  // The devices Init registered with; the application's components outlive every meeting.
  if (m_devices && m_container) {
    m_devices->RemoveAudioDeviceChangeNotify(this);
    m_devices->RemoveVideoDeviceChangeNotify(this);
    m_devices->RemoveSystemDefaultDeviceChangeNotify(this);
  }
  if (m_monitor) m_monitor->RemoveRestartCaptureNotify(this);
  m_monitor = nullptr;
  // The render callbacks go before the cameras and the render manager further down.
  for (std::shared_ptr<RenderNotifyUtil>& notify : m_localNotifies) notify.reset();
  m_remoteNotify.reset();
  // An empty copy lets the shared component go without stopping it.
  LocalAudioDevice().CopyTo(&m_audio);
  m_virtualVideo.reset();  // it points at the first camera's device
  m_video.ReleaseEntries();
  if (m_remoteRender) m_remoteRender->Release();
  m_remoteRender = nullptr;
  if (m_mediaGrabber) m_mediaGrabber->Release();
  m_mediaGrabber = nullptr;
  // Release is called explicitly because reset only drops this component's share of the pointer.
  if (m_util) m_util->Release();
  m_util.reset();
}

// Returns 0 or E_FAIL. A failure does not undo the steps already taken; the destructor does that,
// so a component whose Init failed must simply be destroyed.
int AVShareComponent::Init(commonutil::AppMsgPump* pump, IMeetingDataContainer* container) {
  if (!pump || !container) return E_FAIL;
  if (!pump->AddHandler(this)) return E_FAIL;
  m_pump = pump;  // from here on the destructor takes the handler off the pump
  if (!pump->MapHandler(m_handlerId, this)) return E_FAIL;
  IAppComponent* components = AppComponents();
  m_factory = components ? components->GetComponentFactory() : nullptr;
  m_devices = components ? components->GetAVDevice() : nullptr;
  // Set before the device callbacks are added, because ReleaseComponents removes them only when a
  // container is present.
  m_container = container;
  if (IAVMonitorData* monitor = components ? components->GetAVMonitorData() : nullptr) {
    monitor->AddRestartCaptureNotify(this);
    m_monitor = monitor;
  }
  for (uint32_t type : {kMsgDeviceChangeNotify, kMsgRestartAudioCaptureNotify, kMsgSystemDefaultDeviceChangeNotify})
    pump->MapHandler(type, this);
  if (m_devices) {
    m_devices->AddAudioDeviceChangeNotify(this);
    m_devices->AddVideoDeviceChangeNotify(this);
    m_devices->AddSystemDefaultDeviceChangeNotify(this);
  }
  // Gives null for missing devices as well as for devices of another class. Either ends Init here,
  // after the callbacks were registered; ReleaseComponents takes them off again.
  m_appDevices = dynamic_cast<AppAVDevice*>(m_devices);
  if (!m_appDevices) return E_FAIL;
  // Has to precede the stream manager's Init below, which is handed the audio component this call
  // copies in.
  SyncAudioDevice();
  CopyCameras();
  // Meetings join from their own threads: copy the record under the configuration's lock.
  IAppConfig* config = KQApplication::GetInstance()->GetAppConfig();
  // GetAudioParam lends a record that must be given back with FreeAudioParam, so its values are
  // copied out in between.
  AudioParam* stored = nullptr;
  if (config && config->GetAudioParam(&stored) && stored) {
    m_audioParam = *stored;
    config->FreeAudioParam(stored, false);
  }
  m_videoDevice = m_devices->GetDefaultVideoDevice();
  m_streamManager.Init(container, m_audio.Component());
  return 0;
}

// Refreshes the meeting's copy of the audio devices and tells whether it differs from before. The
// name lists are copied first because the call overwrites m_audio. If capture was "A" and is now
// "A" and "B", the answer is true even when the changed flag stays 0.
bool AVShareComponent::SyncAudioDevice() {
  if (!m_appDevices) return false;
  const std::vector<std::wstring> capture = m_audio.CapNames();
  const std::vector<std::wstring> play = m_audio.PlayNames();
  int32_t changed = 0;
  m_appDevices->CopyAudioDeviceTo(&m_audio, &changed);
  return changed != 0 || capture != m_audio.CapNames() || play != m_audio.PlayNames();
}

// Replaces the camera entries, so do not keep a pointer or reference to an entry across this call;
// look it up again afterwards.
void AVShareComponent::CopyCameras() {
  if (m_appDevices)
    m_appDevices->CopyVideoInfo(&m_video);
  else
    m_video.ReleaseEntries();
}

// The meeting's own component comes first; the application's device stands in while the meeting
// has none.
IAudioDevice* AVShareComponent::GetAudioDevice() {
  if (IAudioDevice* audio = m_audio.Component()) return audio;
  return m_devices ? m_devices->GetAudioDevice() : nullptr;
}

IMultiAVMP* AVShareComponent::GetMultiAVMP() {
  if (m_multiAVMP) return m_multiAVMP;
  return m_util ? m_util->MultiAVMP() : nullptr;
}

// Asks the product's switches, not the room's; the room has its own pair, checked separately.
// Without product information both kinds count as disabled.
bool AVShareComponent::ProductEnables(bool video) {
  const ProductInfo* product = KQApplication::GetInstance()->GetAppConfig()->GetProductInfoRef();
  if (!product) return false;
  return video ? product->roomConfig.bEnableVideo != 0 : product->roomConfig.bEnableAudio != 0;
}

// User 0 stands for the local user. When it cannot be copied the answer is false, so the ordinary
// device setup runs.
bool AVShareComponent::IsLocalTerminalType16() {
  MeetingUserManager* users = m_container ? m_container->GetUserManager() : nullptr;
  RoomUserInfo local;
  return users && users->CopyUser(0, &local) && local.nTerminalType == kTerminalType16;
}

// Starts a login and returns whether a result is now awaited; true does not mean logged in. The
// outcome comes later as kMsgAVMPNotify and reaches notify through HandleLoginResult, so notify
// must stay valid until LogoutMultiAVMP drops it.
bool AVShareComponent::LoginMultiAVMP(sonvix::IJwpConnection* connection, IAVMPLoginNotify* notify) {
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  RoomConfig* room = nullptr;
  bool enabled = false;
  if (config && config->GetRoomConfig(&room) && room) {
    // One of the two is enough: a room with audio 0 and video 1 still logs in. The answer is taken
    // before the record is given back.
    enabled = room->bEnableAudio != 0 || room->bEnableVideo != 0;
    config->FreeRoomConfig(room, false);
  }
  if (!enabled) {
    KQ_LOG("AVShareComponent::LoginMultiAVMP !roomCfg->enable_audio && !roomCfg->enable_video .\n");
    return false;
  }
  if (!AVShareUtil::HasMultiAVMP(m_util) && CreateMultiAVMPComponent(connection) < 0) return false;
  // Neither audio nor video in the product: no media processor to log in with.
  if (!m_util || !m_pump) return false;
  // The state of an earlier login is cleared before the new one starts. HandleLoginResult would
  // otherwise treat the first result as a mere state change.
  m_loginNotify = notify;
  m_loginState = kNotLoggedIn;
  m_loginPending = false;
  WBASE_NOTIFY callback{};
  if (!m_pump->MakeCallback(kMsgAVMPNotify, m_handlerId, &callback)) return false;
  // The message type is mapped before Login is called, so that a quick result already finds its
  // handler.
  if (!m_pump->MapHandler(kMsgAVMPNotify, this)) return false;
  m_loginPending = m_util->Login(m_container, &callback, connection, m_pump, m_handlerId);
  return m_loginPending;
}

// Builds the processor wrapper and hands it the connection, the audio component and the render
// managers. A product with neither audio nor video gives 0 and leaves m_util null, so callers have
// to check the pointer as well as the result.
HRESULT AVShareComponent::CreateMultiAVMPComponent(sonvix::IJwpConnection* connection) {
  if (!ProductEnables(false) && !ProductEnables(true)) return 0;
  // Made first because Init below takes it. In an audio-only product the call succeeds without
  // making one, and a null render manager is passed on.
  if (!m_remoteRender) {
    const HRESULT hr = CreateRemoteRenderComponent();
    if (hr < 0) {
      KQ_LOG("Initializing multiavmp CreateRemoteRenderComponent Fail.\n");
      return hr;
    }
  }
  // An existing wrapper is kept and initialized again.
  if (!m_util) m_util = std::make_shared<AVShareUtil>();
  IVideoRenderManager* viewer = nullptr;
  AppShareComponent* appShare = m_container ? m_container->GetAppShareComponent() : nullptr;
  std::shared_ptr<VNCViewUtil> viewUtil = appShare ? appShare->ViewUtil() : nullptr;
  // Only the screen-share render manager is handed on: it answers its own id alone, and
  // the direct viewer answers neither.
  if (IUnknown* view = viewUtil ? viewUtil->Init() : nullptr) {
    // A successful query adds a reference, which is given up once Init has returned.
    void* screens = nullptr;
    if (SUCCEEDED(view->QueryInterface(wmultiavmp::IID_IVncRenderManager, &screens)) && screens)
      viewer = static_cast<IVideoRenderManager*>(screens);
  }
  ConfigChannel* channel = AppComponents() ? AppComponents()->GetConfigChannel() : nullptr;
  const HRESULT hr = m_util->Init(m_factory, connection, reinterpret_cast<IUnknown*>(m_audio.Component()),
                                  reinterpret_cast<IUnknown*>(m_remoteRender), reinterpret_cast<IUnknown*>(viewer),
                                  channel ? channel->GetConfigCenter() : nullptr);
  // The media processor keeps its own reference.
  if (viewer) viewer->Release();
  return hr;
}

// A product without video counts as success and leaves m_remoteRender alone. On failure the
// previous render manager is released too, so the member never keeps an old object next to an
// error result.
HRESULT AVShareComponent::CreateRemoteRenderComponent() {
  if (!ProductEnables(true)) return 0;
  if (!m_factory) return E_FAIL;
  void* made = nullptr;
  const HRESULT hr = m_factory->CreateComponent(CLSID_VideoRenderManager, IID_IVideoRenderManager, nullptr, &made);
  if (hr >= 0) {
    if (m_remoteRender) m_remoteRender->Release();
    m_remoteRender = static_cast<IVideoRenderManager*>(made);
    return hr;
  }
  KQ_LOG("Create Remote VideoRenderManager Failed.\n");
  if (m_remoteRender) m_remoteRender->Release();
  m_remoteRender = nullptr;
  return hr;
}

// Before a login has succeeded only the waiting is cancelled. Clearing m_loginPending makes
// HandleLoginResult drop a result that is already in the queue.
void AVShareComponent::LogoutMultiAVMP() {
  if (m_loginState != kLoggedIn) {
    // A result still on its way belongs to a meeting that is over.
    if (m_loginPending) m_loginNotify = nullptr;
    m_loginPending = false;
    return;
  }
  // Both read the devices about to stop.
  m_streamManager.StopRecord();
  m_streamManager.StopPushLive();
  if (IAudioDevice* audio = m_audio.Component()) {
    KQ_LOG("AVShareComponent::LogoutMultiAVMP Stop Audio Catputre.\n");
    audio->StopCapture();
    KQ_LOG("AVShareComponent::LogoutMultiAVMP Stop Audio Play.\n");
    bool muted = false;
    // Starts at 0, so a volume the call does not fill in is treated as silent and gets the logout
    // volume.
    uint32_t volume = 0;
    audio->GetPlaySoftMute(&muted);
    audio->GetPlayVolume(&volume, nullptr, nullptr);
    // The next meeting must not start with a play the user cannot hear.
    if (muted || volume == 0) {
      // Muted at volume 80, or unmuted at volume 0, both end unmuted at kLogoutPlayVolume. Unmuted
      // at 30 is left alone.
      audio->SetPlaySoftMute(false);
      audio->SetPlayVolume(kLogoutPlayVolume);
    }
    audio->StopPlay();
  }
  // Listener and state are cleared before the processor logs out, so a notification handled
  // afterwards finds no login waiting and nobody to tell.
  m_loginNotify = nullptr;
  m_loginState = kNotLoggedIn;
  KQ_LOG("AVShareComponent::LogoutMultiAVMP Logout.\n");
  if (m_util) m_util->Logout();
}

// Lets go of the processor and the grabber but keeps the remote render manager and the device
// copies. A later login creates a new processor and reuses them.
void AVShareComponent::ReleaseMediaComponents() {
  LogoutMultiAVMP();
  // Lets the media threads see the stopped devices before their processor goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (m_mediaGrabber) m_mediaGrabber->Release();
  m_mediaGrabber = nullptr;
  if (m_util) m_util->Release();
  m_util.reset();
}

// Takes over the message: it is released once at the end, whatever its type, so the handlers
// called from here must not release it. The answer is true also for null and for types that match
// no branch.
bool AVShareComponent::HandleProcess(commonutil::Message* message) {
  if (!message) return true;
  const uint32_t type = message->type;
  if (type == kMsgAVMPNotify) {
    HandleLoginResult(message->value1);
  } else if (type == kMsgDeviceChangeNotify) {
    HandleDeviceChange(message);
  } else if (type == kMsgRestartAudioCaptureNotify) {
    // Outside a login there is no capture to restart, so the request is dropped.
    if (m_loginState == kLoggedIn) {
      KQ_LOG("MEETING_MSG_RESTART_AUDIO_CAPTURE_NOTIFY.\n");
      RestartAudioCapture();
    }
  } else if (type == kMsgSystemDefaultDeviceChangeNotify) {
    SyncAudioDevice();
  } else if (type >= kMsgRemoteRenderNotify) {
    DispatchRenderEvent(type, message);
  }
  commonutil::ReleaseMessage(message);
  return true;
}

// One message serves two purposes. While a login waits, 0 means failure and any other value
// success; once the outcome is known, only 2 matters and is passed on as a state change. So 1
// followed by 2 gives OnLoginResult and then OnStateChange, while a later 0 is ignored.
void AVShareComponent::HandleLoginResult(uint64_t value) {
  KQ_LOG("AVShareComponent::HandleProcess:MEETING_MSG_AVMP_NOTIFY %d.\n", int(value));
  if (m_loginState != kNotLoggedIn) {
    if (value == 2 && m_loginNotify) m_loginNotify->OnStateChange();
    return;
  }
  // Only a login that is waiting takes a result: a late state change after a logout
  // must not set the devices up again.
  if (!m_loginPending) return;
  m_loginPending = false;
  m_loginState = value != 0 ? kLoggedIn : kLoginFailed;
  if (m_loginState == kLoggedIn) {
    // A failed audio setup stops neither the video setup nor the report below: the listener still
    // hears that the login succeeded.
    if (CreateAudioComponent() == 0) {
      // Terminal type 16 skips the setup from stored parameters, yet its microphone is still
      // registered as a source.
      if (!IsLocalTerminalType16()) InitAudioDevAndUserInfo();
      SetAudioSource();
    }
    if (CreateVideoComponent() == 0 && !IsLocalTerminalType16()) InitVideoDeviceParams();
  }
  // Comes last, so the listener finds the devices already set up.
  if (m_loginNotify) m_loginNotify->OnLoginResult(m_loginState);
}

// value1 names the kind of change and value2 is the address PostDeviceChange registered. A change
// no longer pending comes back null and is skipped; a taken one is freed at the end of its block.
void AVShareComponent::HandleDeviceChange(commonutil::Message* message) {
  KQ_LOG("AVShareComponent::HandleProcess:MEETING_MSG_DEVICE_CHANGE_NOTIFY %d.\n", int(message->value1));
  if (message->value1 == kAudioChange) {
    if (std::unique_ptr<DeviceChange> change = TakeDeviceChange(message->value2)) OnAudioDevicesChanged(*change);
  } else if (message->value1 == kVideoChange) {
    if (std::unique_ptr<DeviceChange> change = TakeDeviceChange(message->value2)) OnCamerasChanged(*change);
  }
}

void AVShareComponent::OnAudioDevicesChanged(const DeviceChange& change) {
  // The microphone is registered again only when the device copy really changed, which spares the
  // stream an interruption.
  if (SyncAudioDevice()) SetAudioSource();
  if (!m_audioListener || !change.capture || !change.play) return;
  // In both pairs first holds the added names and second the removed ones.
  m_audioListener->OnAudioDeviceChange(change.capture->first, change.capture->second, change.play->first,
                                       change.play->second);
}

// The camera copy is refreshed first, because the sources, the default camera and the parameters
// below are all looked up in it.
void AVShareComponent::OnCamerasChanged(const DeviceChange& change) {
  CopyCameras();
  if (!change.added || !change.removed) return;
  const CameraList& added = *change.added;
  // A gone camera's source goes; an added one is registered with its new container.
  if (ProductEnables(true)) {
    // Removed cameras are no longer in m_video, so they are addressed by the index in the change
    // itself, and only if it fits the 8-bit media id.
    for (const VideoCaptureDeviceInfo& camera : *change.removed)
      if (camera.nDevIndex >= 0 && camera.nDevIndex <= 255 && AVShareUtil::HasMultiAVMP(m_util))
        AVMPCall::RemoveSource(m_util, kMediaVideo, uint8_t(camera.nDevIndex));
    for (const VideoCaptureDeviceInfo& camera : added)
      if (const VideoDeviceEntry* entry = m_video.FindContainer(camera.nDevIndex))
        SetVideoSource(entry->deviceId, entry->videoDevice, true);
  }
  // The stored default camera takes over again when it is plugged back in. The unique identifier
  // is compared, not the index: a camera stored as default that returns with index 3 makes 3 the
  // meeting's camera.
  ISettingsStore* settings = AppComponents() ? AppComponents()->GetLocalSettings() : nullptr;
  std::wstring stored;
  if (!added.empty() && ReadDefaultCamera(settings, &stored)) {
    for (const VideoCaptureDeviceInfo& camera : added) {
      if (UniqueIdOf(camera) != stored) continue;
      TakeDefaultVideoDevice(camera.nDevIndex);
      break;
    }
  }
  // Runs after the default was settled, so a camera that has just become the meeting's own gets
  // its parameters in the same pass.
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  for (const VideoDeviceEntry& camera : m_video.Entries()) {
    VideoParam* param = nullptr;
    if (!config || camera.deviceId < 0 || camera.deviceId > 255 ||
        !config->GetVideoParam(uint8_t(camera.deviceId), &param) || !param)
      continue;
    // The meeting's own camera takes the meeting's parameters again.
    if (camera.deviceId == m_videoDevice && m_devices->GetVideoDeviceIndexByID(camera.deviceId) >= 0)
      m_devices->ApplyVideoParam(camera.deviceId, *param);
    config->FreeVideoParam(param, false);
  }
  if (m_videoListener) m_videoListener->OnVideoDeviceChange(added, *change.removed);
}

// Changes the camera for this meeting and tells the listener, but stores nothing;
// OnSetDefaultVideoDevice writes the configuration before it calls this.
void AVShareComponent::TakeDefaultVideoDevice(int deviceId) {
  m_videoDevice = deviceId;
  if (m_defaultVideoListener) m_defaultVideoListener->OnDefaultVideoDeviceChange(deviceId);
}

// Unlike CreateVideoComponent, a product without audio is an error here. HandleLoginResult relies
// on that to leave out the audio setup and the microphone source.
HRESULT AVShareComponent::CreateAudioComponent() {
  if (!dynamic_cast<AppAVDevice*>(m_devices)) return E_FAIL;
  if (!ProductEnables(false)) {
    KQ_LOG("Creating CreateAudioComponent Not Enable.\n");
    return E_FAIL;
  }
  SyncAudioDevice();
  return 0;
}

// Starts the meeting's audio from its stored parameters and then publishes whether the local user
// has a microphone.
void AVShareComponent::InitAudioDevAndUserInfo() {
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  if (!config) return;
  const RoomConfig* room = config->ReadRoomConfig();
  // Only an explicit 0 stops the setup; a missing room record lets it go on.
  if (room && room->bEnableAudio == 0) return;
  AudioParam* stored = nullptr;
  if (!config->GetAudioParam(&stored) || !stored) return;
  AudioParam copy = *stored;
  config->FreeAudioParam(stored, false);
  // Zero or less counts as not set: a stored 0 becomes 50, a stored 30 stays.
  if (copy.nCapVolume <= 0) copy.nCapVolume = 50;
  if (copy.nPlayVolume <= 0) copy.nPlayVolume = 50;
  // The meeting's own device picks both devices by their stored names and starts them.
  StartAudioDevice(&m_audio, &copy);
  // Written after the start, which gets the copy by pointer and can change it.
  config->WriteAudioParam(copy);
  MeetingUserManager* users = m_container->GetUserManager();
  RoomUserInfo local;
  if (!users || !users->CopyUser(0, &local)) return;
  IAudioDevice* audio = m_audio.Component();
  local.audioChannel.bHasAudio = audio && audio->GetCapDevicesCount() > 0 ? 1 : 0;
  users->SetLocalUser(local);
  users->UpdateUser(local);
}

// Returns false only when adding fails. Having nothing to register, because audio is disabled, no
// device exists or there is no processor, counts as success.
bool AVShareComponent::SetAudioSource() {
  IAudioDevice* audio = m_audio.Component();
  if (!ProductEnables(false) || !audio || !AVShareUtil::HasMultiAVMP(m_util)) return true;
  // The old source goes first, so a repeated call replaces the microphone instead of adding it
  // twice under the same id.
  AVMPCall::RemoveSource(m_util, kMediaAudio, kMicrophoneMediaId);
  if (AVMPCall::AddSource(m_util, kMediaAudio, kMicrophoneMediaId, reinterpret_cast<IUnknown*>(audio), 0) >= 0)
    return true;
  KQ_LOG("add audio device failed.\n");
  return false;
}

// Sets up the cameras after a login. The order matters: the default is chosen and the sources are
// registered before the channels, which depend on m_videoDevice and on m_virtualVideo. Disabled
// video gives 0, whereas enabled video without a camera gives E_FAIL, which makes
// HandleLoginResult skip the parameters.
HRESULT AVShareComponent::CreateVideoComponent() {
  if (!ProductEnables(true)) return 0;
  CopyCameras();
  if (m_video.Entries().empty()) return E_FAIL;
  InitDefaultVideoDevice();
  UpdateVideoSources(m_video.Entries(), true);
  IVideoDevice* first = m_video.Entries().front().videoDevice;
  if (VirtualVideoDeviceMode()) {
    if (!first) return 0;
    // Has to exist before EnterVideoChannels, which takes the channel names from it.
    m_virtualVideo = std::make_unique<VirtualVideoDevConfig>();
    m_virtualVideo->Init(first, m_container);
  }
  if (!first) return 0;
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  const RoomConfig* room = config ? config->ReadRoomConfig() : nullptr;
  if (!config || !room || room->bEnableVideo == 0) return 0;
  const bool multiVideo = room->bEnableMultiVideo != 0;
  // Writes a record for each id from 0 to 63, whether or not a camera has it. An id without one,
  // say 5, gets default values with nCapDevId 5; an existing record keeps its own nCapDevId.
  for (int id = 0; id < kConfiguredCameras; ++id) {
    const VideoParam* stored = config->ReadVideoParam(uint8_t(id));
    VideoParam param = stored ? *stored : VideoParam{};
    if (!stored) param.nCapDevId = id;
    param.nSpare22 = 0;
    config->WriteVideoParam(uint8_t(id), param);
  }
  EnterVideoChannels(multiVideo);
  KQ_LOG("Finished initialize video device.\n");
  return 0;
}

// With cameras 2 and 3 and a reported default of 0, the lookup of 0 fails and camera 2 is taken.
// With no cameras at all the reported id stays.
void AVShareComponent::InitDefaultVideoDevice() {
  // The meeting's copy of the cameras carries no stored default name: the application's
  // devices resolve it against the same containers.
  m_videoDevice = m_devices ? m_devices->GetDefaultVideoDevice() : m_video.GetDefaultDeviceID();
  // Nothing stored (or a camera that is gone) names id 0, which may be no camera here:
  // the first camera is the default then, so that a one-channel meeting still has one.
  if (m_video.GetDeviceIndexByID(m_videoDevice) < 0 && !m_video.Entries().empty())
    m_videoDevice = m_video.Entries().front().deviceId;
}

bool AVShareComponent::VirtualVideoDeviceMode() {
  const ProductInfo* product = KQApplication::GetInstance()->GetAppConfig()->GetProductInfoRef();
  return product && product->nVirtualVideoDevice != 0;
}

// Gives the local user a video channel per usable camera. The caller has already checked the
// container and its configuration, which are used here without a test.
void AVShareComponent::EnterVideoChannels(bool multiVideo) {
  MeetingConfig* config = m_container->GetMeetingConfig();
  MeetingUserManager* users = Users();
  // One copy is carried through the loop and gathers the channels, so an update holds those added
  // before it as well.
  RoomUserInfo local;
  if (!users || !users->CopyUser(0, &local)) return;
  for (const VideoDeviceEntry& camera : m_video.Entries()) {
    const bool isDefault = camera.deviceId == m_videoDevice;
    // Without multi-video only the default camera passes. An id outside 0 to 255 would not fit the
    // 8-bit channel id.
    if ((!multiVideo && !isDefault) || camera.deviceId < 0 || camera.deviceId > 255) continue;
    VideoChannel channel;
    channel.bID = uint8_t(camera.deviceId);
    channel.bState = 0;
    channel.dwOperation = 1;
    if (m_virtualVideo) {
      // The number is the count of pairs: two pairs name the channel VVDEV@2.
      channel.strName = L"VVDEV@" + std::to_wstring(m_virtualVideo->Pairs().size());
      channel.strExtra = channel.strName;
    } else {
      channel.strName = std::wstring(camera.info.szName, wcsnlen(camera.info.szName, kVideoDeviceTextChars));
      channel.strExtra = UniqueIdOf(camera.info);
    }
    const VideoParam* stored = config->ReadVideoParam(uint8_t(camera.deviceId));
    VideoParam param = stored ? *stored : VideoParam{};
    // The flag is rewritten for each camera handled here, so one that is no longer the default
    // loses it in the configuration.
    param.nDefCamera = isDefault ? 1 : 0;
    param.nSpare22 = 0;
    config->WriteVideoParam(uint8_t(camera.deviceId), param);
    // Records whether the camera accepted its parameters.
    channel.bLocalFlag = SetVideoDeviceParam(uint8_t(camera.deviceId), param) ? 1 : 0;
    // One channel only without multi-video: the parameters above still reach the camera.
    if (!multiVideo && local.mapVideoChannel.size() == 1) break;
    // emplace does not overwrite: if the user already has a channel with this id, the old one
    // stays.
    local.mapVideoChannel.emplace(uint32_t(camera.deviceId), channel);
    users->SetLocalUser(local);
    users->UpdateUser(local);
  }
}

void AVShareComponent::UpdateVideoSources(const std::vector<VideoDeviceEntry>& cameras, bool add) {
  if (!ProductEnables(true)) return;
  for (const VideoDeviceEntry& camera : cameras) SetVideoSource(camera.deviceId, camera.videoDevice, add);
}

// Registers a camera under its device id, or only removes it when add is false. The range check
// comes before the cast to 8 bits, where 256 would turn into 0 and hit another camera's source.
void AVShareComponent::SetVideoSource(int32_t deviceId, IVideoDevice* device, bool add) {
  if (!device || deviceId < 0 || deviceId > 255 || !AVShareUtil::HasMultiAVMP(m_util)) return;
  // Removing first makes a repeated call replace the source.
  AVMPCall::RemoveSource(m_util, kMediaVideo, uint8_t(deviceId));
  if (!add) return;
  if (AVMPCall::AddSource(m_util, kMediaVideo, uint8_t(deviceId), reinterpret_cast<IUnknown*>(device), 0) < 0)
    KQ_LOG("add video device failed.\n");
}

// Describes the limits and cameras of this meeting. Cameras are appended to the list, so the
// caller passes a fresh object; without a camera it is left untouched.
void AVShareComponent::BuildRemoteVideoParam(RemoteVideoParam* out) {
  if (!out || m_video.DeviceCount() <= 0 || m_video.Entries().empty()) return;
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  const RoomConfig* stored = config ? config->ReadRoomConfig() : nullptr;
  // A copy, so the limits fall back to the record's defaults when the meeting has no room
  // configuration.
  const RoomConfig room = stored ? *stored : RoomConfig{};
  out->nMaxVideoWidth = room.nVideoWidth;
  out->nMaxVideoHeight = room.nVideoHeight;
  out->nMaxBitRate = room.nVideoBitrate;
  out->nMaxFrameRate = room.nVideoFrameRate;
  out->nMaxQuality = 100;
  out->nEnableQos = 1;
  IConfigCenter* center = nullptr;
  if (m_factory && SUCCEEDED(m_factory->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&center))) &&
      center) {
    bool svc = false;
    // nEnableSVC keeps its earlier value when the setting cannot be read.
    if (center->GetBool("sonvix.video.svc2.onoff", &svc)) out->nEnableSVC = svc ? 1 : 0;
    center->Release();
  }
  int32_t position = 0;
  for (const VideoDeviceEntry& camera : m_video.Entries()) {
    RemoteVideoDevice entry;
    const VideoParam* param =
        config && camera.deviceId >= 0 && camera.deviceId <= 255 ? config->ReadVideoParam(uint8_t(camera.deviceId))
                                                                   : nullptr;
    if (param) entry.param = *param;
    // This is the position in the list, not the device id: cameras with ids 2 and 5 get 0 and 1.
    entry.nIndex = position++;
    entry.bDefault = camera.deviceId == m_videoDevice;
    entry.strCapDevice = std::wstring(camera.info.szName, wcsnlen(camera.info.szName, kVideoDeviceTextChars));
    const int32_t inputs = camera.videoDevice ? camera.videoDevice->GetVideoInputCount() : 0;
    for (int32_t i = 0; i < inputs; ++i) {
      // The buffer starts zeroed and its last character is forced to 0, so a name that was not
      // filled in reads as empty and an overlong one still ends.
      wchar_t name[kNameChars] = {};
      int32_t type = 0;
      camera.videoDevice->GetVideoInputInfo(i, name, kNameChars, &type);
      name[kNameChars - 1] = 0;
      entry.lsInput.push_back(name);
    }
    out->lsDevice.push_back(std::move(entry));
  }
}

// Works on the application's devices, not on the meeting's copy. Video is enabled before any
// parameters are applied, and a missing record is passed over without ending the loop.
void AVShareComponent::InitVideoDeviceParams() {
  auto* devices = dynamic_cast<AppAVDevice*>(m_devices);
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  if (!devices || !config) return;
  const int count = devices->GetVideoDeviceCount();
  devices->SetEnableVideo(true);
  for (int i = 0; i < count && i <= 255; ++i) {
    VideoParam* param = nullptr;
    if (!config->GetVideoParam(uint8_t(i), &param) || !param) continue;
    devices->ApplyVideoParam(*param);
    config->FreeVideoParam(param, false);
  }
}

// The result of the post is ignored, which suits messages that own nothing: a failed post loses
// the notice but leaks no memory. Changes that carry data go through PostDeviceChange instead.
void AVShareComponent::Post(uint32_t type, uint64_t value1, uint64_t value2, void* payload) {
  if (!m_pump) return;
  m_pump->PostMsg(m_handlerId, type, value1, value2, payload);
}

// Copies the lists because they belong to the caller, while the change is handled later from the
// pump.
void AVShareComponent::OnAudioDeviceChange(const std::list<std::wstring>& capAdded,
                                           const std::list<std::wstring>& capRemoved,
                                           const std::list<std::wstring>& playAdded,
                                           const std::list<std::wstring>& playRemoved) {
  KQ_LOG("AVShareComponent::OnMicChange:add:%d,remove:%d.\n", int(capAdded.size()), int(capRemoved.size()));
  KQ_LOG("AVShareComponent::OnPlayChange:add:%d,remove:%d.\n", int(playAdded.size()), int(playRemoved.size()));
  if (!m_pump) return;
  auto change = std::make_unique<DeviceChange>();
  change->capture = std::make_unique<NamePair>(capAdded, capRemoved);
  change->play = std::make_unique<NamePair>(playAdded, playRemoved);
  PostDeviceChange(kAudioChange, std::move(change));
}

// Carries the cameras as added and removed lists; HandleDeviceChange sends this kind on to
// OnCamerasChanged.
void AVShareComponent::OnVideoDeviceChange(const std::list<VideoCaptureDeviceInfo>& added,
                                           const std::list<VideoCaptureDeviceInfo>& removed) {
  KQ_LOG("%s()\n", "meetingcore::AVShareComponent::OnVideoDeviceChange");
  KQ_LOG("AVShareComponent::OnVideoDeviceChange:add:%d,remove:%d.\n", int(added.size()), int(removed.size()));
  if (!m_pump) return;
  auto change = std::make_unique<DeviceChange>();
  change->added = std::make_unique<CameraList>(added);
  change->removed = std::make_unique<CameraList>(removed);
  PostDeviceChange(kVideoChange, std::move(change));
}

// The change stays owned by m_pending and the message carries only its address, so a message that
// is never delivered leaks nothing. The caller has checked m_pump.
void AVShareComponent::PostDeviceChange(uint64_t kind, std::unique_ptr<DeviceChange> change) {
  DeviceChange* posted = change.get();
  {
    // Registered before posting, since the pump may handle the message before PostMsg returns. The
    // lock is let go before the post, because TakeDeviceChange takes the same one.
    std::lock_guard<std::mutex> hold(m_pendingLock);
    m_pending.push_back(std::move(change));
  }
  if (m_pump->PostMsg(m_handlerId, kMsgDeviceChangeNotify, kind, reinterpret_cast<uint64_t>(posted), nullptr)) return;
  TakeDeviceChange(reinterpret_cast<uint64_t>(posted));  // not queued: freed here
}

// Hands the change to the caller and removes it from the pending list. The address is only
// compared, never followed, so an unknown or already taken one gives null.
std::unique_ptr<AVShareComponent::DeviceChange> AVShareComponent::TakeDeviceChange(uint64_t address) {
  std::lock_guard<std::mutex> hold(m_pendingLock);
  for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
    if (reinterpret_cast<uint64_t>(it->get()) != address) continue;
    std::unique_ptr<DeviceChange> change = std::move(*it);
    m_pending.erase(it);
    return change;
  }
  return nullptr;
}

void AVShareComponent::OnSystemDefaultDeviceChange() { Post(kMsgSystemDefaultDeviceChangeNotify, 0, 0, nullptr); }

// Called on the monitor's thread; posting moves the restart to the pump, where the login state is
// checked.
void AVShareComponent::OnRestartAudioCapture() { Post(kMsgRestartAudioCaptureNotify, 0, 0, nullptr); }

// Compares the new parameters with the stored ones before overwriting them, then runs the device
// selection only for the side that changed. Moving capture from 0 to 1 with the same playback
// device calls OnSelectCapDevice alone.
void AVShareComponent::OnApplyAudioParam(const AudioParam& param) {
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  const AudioParam* stored = config ? config->ReadAudioParam() : nullptr;
  const AudioParam current = stored ? *stored : m_audioParam;
  // The name counts as well as the index, since another device can turn up under the same index.
  const bool capChanged = param.nCapDevId != current.nCapDevId || param.strCapDevName != current.strCapDevName;
  const bool playChanged = param.nPlayDevId != current.nPlayDevId || param.strPlayDevName != current.strPlayDevName;
  MeetingUserManager* users = Users();
  RoomUserInfo local;
  if (capChanged && users && users->CopyUser(0, &local)) {
    local.audioChannel.dwCapDevIndex = uint32_t(param.nCapDevId);
    users->UpdateUser(local);
  }
  m_audioParam = param;
  // Must precede the two selections, which read this record back and replace index and name in it.
  // Written afterwards, it would undo the names they looked up.
  if (config) config->WriteAudioParam(param);
  if (capChanged) OnSelectCapDevice(param.nCapDevId, false);
  if (playChanged) OnSelectPlayDevice(param.nPlayDevId, false);
  KQ_LOG("UseAudioParam:capIndex=%d,playIndex=%d,capVolume=%d, playVolume=%d, \n \t\tis_auto_adjust=%d,"
         "is_cap_volume_auto_adjust=%d,encoder_id=%d,\n aec=%d,ans=%d,fec=%d,agc=%d,\n \t\t,vad=%d,audio_engine=%d \n",
         int(param.nCapDevId), int(param.nPlayDevId), int(param.nCapVolume), int(param.nPlayVolume),
         int(param.nAutoAdjust), int(param.nCapVolumeAutoAdjust), int(param.nEncoderID), int(param.nAEC),
         int(param.nANS), int(param.nFEC), int(param.nAGC), int(param.nVAD), int(param.nAudioEngine));
}

void AVShareComponent::OnApplyVideoParam(int deviceId, const VideoParam& param) {
  // The application's devices applied them to the camera before telling the meetings:
  // the meeting keeps them and sets its stream's window-size adaptation.
  const VideoDeviceEntry* camera = m_video.FindContainer(deviceId);
  if (!camera || !camera->videoDevice) {
    KQ_LOG("UseVideoParam  nIndex = %d Failed.\n", int(param.nCapDevId));
    return;
  }
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  // The record is filed under nCapDevId, while the switch at the end goes to the stream of
  // deviceId.
  if (config && param.nCapDevId >= 0 && param.nCapDevId <= 255) config->WriteVideoParam(uint8_t(param.nCapDevId), param);
  const RoomInfo* room = config ? config->ReadRoomInfo() : nullptr;
  // Outside a room the parameters are kept and there is no stream to adjust.
  if (!room || room->dwRoomID == 0 || !m_util || deviceId < 0 || deviceId > 255) return;
  // The member after DefCamera is the window-size adaptation switch.
  const int32_t adaptive = param.nRemoteSet;
  KQ_LOG("EnableAutoAdjust:Device: %d,WndAuto:%d.\n", deviceId, int(adaptive));
  KQ_LOG("EnableAdaptiveBandwidth:Device: %d,Modal:%d.\n", deviceId, int(param.nVideoModal));
  AVMPCall::EnableWinSizeAdaptive(m_util, kMediaVideo, uint8_t(deviceId), adaptive != 0);
}

// Makes a camera the meeting's default and stores it by unique identifier. The current default, an
// id without a camera and a camera without an identifier change nothing.
void AVShareComponent::OnSetDefaultVideoDevice(int deviceId) {
  KQ_LOG("AVShareComponent::OnSetDefaultVideoDevice Default ID=%d.\n", deviceId);
  if (deviceId == m_videoDevice) return;
  const int32_t position = m_video.GetDeviceIndexByID(deviceId);
  if (position < 0) return;
  const std::wstring identifier = UniqueIdOf(m_video.Entries()[size_t(position)].info);
  if (identifier.empty()) return;
  if (MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr) {
    const AVDeviceNameRecord* stored = config->ReadDefaultDevices();
    // The stored record is read first and one name replaced, so the audio names and follow-system
    // flags survive the write.
    AVDeviceNameRecord names = stored ? *stored : AVDeviceNameRecord{};
    names.videoCapture = identifier;
    config->WriteDefaultDevices(names);
  }
  TakeDefaultVideoDevice(deviceId);
}

// The meeting's records, which write through to the application's configuration.
AudioParam AVShareComponent::MeetingAudioParam() {
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  // Without a stored record the defaults are returned, and a following store would write those
  // together with the changed field.
  const AudioParam* stored = config ? config->ReadAudioParam() : nullptr;
  return stored ? *stored : AudioParam{};
}

void AVShareComponent::StoreMeetingAudioParam(const AudioParam& param) {
  if (MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr) config->WriteAudioParam(param);
}

// Changes one side of the name record and leaves the other as it was. The follow-system flag can
// only be cleared here; with clearFollowSystem false it keeps its value.
void AVShareComponent::StoreDeviceName(bool play, const std::wstring& name, bool clearFollowSystem) {
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  if (!config) return;
  const AVDeviceNameRecord* stored = config->ReadDefaultDevices();
  AVDeviceNameRecord names = stored ? *stored : AVDeviceNameRecord{};
  if (play) {
    names.audioPlay = name;
    if (clearFollowSystem) names.followSystemPlay = false;
  } else {
    names.audioCapture = name;
    if (clearFollowSystem) names.followSystemCapture = false;
  }
  config->WriteDefaultDevices(names);
}

// Stores the choice in two places: index and name in the audio parameters, the name again among
// the default devices. It writes settings only and does not switch the device.
void AVShareComponent::OnSelectCapDevice(int32_t index, bool clearFollowSystem) {
  std::wstring name;
  // An index without a device is still stored, with an empty name.
  if (!m_audio.GetCapDeviceName(index, &name)) name.clear();
  AudioParam param = MeetingAudioParam();
  param.nCapDevId = index;
  param.strCapDevName = name;
  StoreMeetingAudioParam(param);
  StoreDeviceName(false, name, clearFollowSystem);
}

// The playback counterpart of OnSelectCapDevice, with the same two writes.
void AVShareComponent::OnSelectPlayDevice(int32_t index, bool clearFollowSystem) {
  std::wstring name;
  if (!m_audio.GetPlayDeviceName(index, &name)) name.clear();
  AudioParam param = MeetingAudioParam();
  param.nPlayDevId = index;
  param.strPlayDevName = name;
  StoreMeetingAudioParam(param);
  StoreDeviceName(true, name, clearFollowSystem);
}

// Changes the stored value only, not the volume of the running device. The number is stored as
// given, without a range check.
void AVShareComponent::SaveCapVolume(int volume) {
  AudioParam param = MeetingAudioParam();
  param.nCapVolume = volume;
  StoreMeetingAudioParam(param);
}

void AVShareComponent::SavePlayVolume(int volume) {
  AudioParam param = MeetingAudioParam();
  param.nPlayVolume = volume;
  StoreMeetingAudioParam(param);
}

// The lists are replaced, not appended to, so the same object can be filled again.
void AVShareComponent::BuildRemoteAudioParam(RemoteAudioParam* out) {
  if (!out) return;
  out->lsCapDevice.assign(m_audio.CapNames().begin(), m_audio.CapNames().end());
  out->lsPlayDevice.assign(m_audio.PlayNames().begin(), m_audio.PlayNames().end());
  out->param = MeetingAudioParam();
}

// Counts on the meeting's own component; unlike GetAudioDevice it does not turn to the
// application's device and gives 0 instead.
int32_t AVShareComponent::GetCapDeviceCount() {
  IAudioDevice* audio = m_audio.Component();
  return audio ? int32_t(audio->GetCapDevicesCount()) : 0;
}

int32_t AVShareComponent::GetPlayDeviceCount() {
  IAudioDevice* audio = m_audio.Component();
  return audio ? int32_t(audio->GetPlayDevicesCount()) : 0;
}

}  // namespace meetingcore
