#pragma once
// The meeting room's feature actions in their common shape: the action interface, the
// data container (and for some the room) they work on, their own observer list. The
// room creates and destroys them (InitMeeting, ReleaseData) and hands them the
// messages and user changes that concern them; their operations come with each
// feature. Threads: the application pump's thread, as the room.
#include <algorithm>
#include <cstdint>
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Sonvix/WVncMP/VncShareFrame.h"
#include "base/NotifyList.h"
#include "windows/client/base/ObjContainer.h"
#include "windows/client/meetingcore/AVShareListeners.h"
#include "windows/client/meetingcore/AudioTestImpl.h"
#include "windows/client/meetingcore/FileShareComponent.h"
#include "windows/client/meetingcore/LocalAVDevice.h"
#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingLocalVideoPolling.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/SessionMsg.h"
#include "windows/client/meetingcore/ShareFrameConverter.h"

namespace meetingcore {

template <class Interface>
class RoomAction : public Interface, public commonutil::ObjContainer<MeetingDataContainer> {
 public:
  using Notify = typename Interface::NotifyType;
  explicit RoomAction(MeetingDataContainer* data) : commonutil::ObjContainer<MeetingDataContainer>(data) {}
  void AddNotify(Notify* notify) override { m_notify.Add(notify); }
  void RemoveNotify(Notify* notify) override { m_notify.Remove(notify); }
  void ClearNotify() override { m_notify.Clear(); }
  // A message of the meeting server that the room routed here; the feature's own
  // handlers read it.
  void OnRoomMessage(uint32_t /*command*/, uint32_t /*srcUserId*/, const std::shared_ptr<SessionMsg>& /*message*/) {}

 protected:
  WBASELIB::NotifyList<Notify> m_notify;
};

// An action that also works on its room.
template <class Interface>
class RoomBoundAction : public RoomAction<Interface>, public commonutil::ObjContainer<MeetingRoom> {
 public:
  RoomBoundAction(MeetingDataContainer* data, MeetingRoom* room)
      : RoomAction<Interface>(data), commonutil::ObjContainer<MeetingRoom>(room) {}
  MeetingDataContainer* GetObj() const { return commonutil::ObjContainer<MeetingDataContainer>::GetObj(); }
  MeetingRoom* Room() const { return commonutil::ObjContainer<MeetingRoom>::GetObj(); }
};

// Attached to the file-share component from the first LoginFileServer until it goes.
class MeetingRoom::MeetingFile final : public RoomAction<IMeetingFileAction>, public IFileShareComponentNotify {
 public:
  using RoomAction::RoomAction;
  ~MeetingFile() override;
  bool LoginFileServer(const std::wstring& dataFolder) override;
  bool SendFile(const std::list<uint32_t>& users, const GUID& file, const std::wstring& name, uint32_t size,
                const ServerParam& server) override;
  bool TransDataFileStatus(uint32_t srcUserId, uint32_t dstUserId, const GUID& file, uint8_t state) override;
  HRESULT ReName(const GUID* file, const wchar_t* name) override;
  HRESULT DelFile(const GUID* file) override;
  HRESULT DelDir(const GUID* dir) override;
  HRESULT AddDir(const GUID* dir, const GUID* parent, const wchar_t* name) override;

  void OnLoginResult(uint32_t result) override;
  void OnAddFile(const WFILELISTITEM* file) override;
  void OnDelFile(const GUID& guid) override;
  void OnAddDir(const WFILELISTITEM* dir) override;
  void OnDelDir(const GUID& guid) override;
  void OnRenameRep(const GUID& guid, const wchar_t* name, int32_t result) override;
  void OnMoveFileRep(const GUID& guid, const GUID& parentGuid, int32_t result) override;
  // 6616 offers and 6706 receive states.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

// OnWBDataSink runs on the stream manager's link thread; the rest on the pump's.
class MeetingRoom::MeetingWhiteBoardShare final : public RoomAction<IMeetingWhiteBoardAction>,
                                                 public IWBDataSinkNotify {
 public:
  using RoomAction::RoomAction;
  void OnWBDataSink(int32_t value) override;
  void WriteWhiteBoardFrame(uint32_t width, uint32_t height, uint32_t size, const uint8_t* data) override;
  void SetWhiteBoardStream(bool open) override;
};

class MeetingRoom::MeetingMediaShare final : public RoomAction<IMeetingMediaShareAction>,
                                             public IAudioPlayVolumeChangeNotify {
 public:
  using RoomAction::RoomAction;
  void OnPlayVolumeChange() override {
    m_notify.Notify([](IMeetingMediaShareNotify* n) { n->OnPlayVolumeChange(); });
  }
  // Another user's media-share fields changed (state 2 sharing, 1 paused, 0 none).
  void OnUserMediaShareState(uint32_t userId, const MediaShareState& share);

  void StartMediaShare(const wchar_t* file, MediaShareFileInfo* info) override;
  void UpdateMediaShare(MediaShareFileInfo* info, int32_t flag) override;
  void StopMediaShare() override;
  void RecvMediaShare(VideoViewInfo* view, uint8_t audioId, const WBASE_NOTIFY* target) override;
  void PauseMediaShareVideo(VideoViewInfo* view, uint32_t unused, bool pause) override;
  void StopRecvMediaShare(VideoViewInfo* view, uint8_t audioId) override;
  void ApplyMediaShareParam(const MediaShareEncodeParam* param) override;

 private:
  // Announces the local user's share: 6509 with the media-share fields.
  void SendShareState(uint8_t state, bool audio, bool video);
};

// Operations on the pump's thread; OnVNCDataSink on the stream manager's link thread;
// OnFrame on the host's or viewer's thread. m_frameLock guards the two pictures. The
// destructor removes the frame callback, which returns once no frame is being handed.
class MeetingRoom::MeetingAppShare final : public RoomBoundAction<IMeetingAppShareAction>, public IVNCDataSinkNotify {
 public:
  static constexpr uint8_t kShareAudioId = 253;
  MeetingAppShare(MeetingDataContainer* data, MeetingRoom* room);
  ~MeetingAppShare() override;
  void OnVNCDataSink(int32_t value) override;
  void OnUserVncState(uint32_t userId, const VncState& vnc);
  // 6701 remote-control requests.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);

  bool QueryVncControl(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) override;
  bool AllowVncControl(uint32_t dstUserId, uint8_t state) override;
  bool StartAppShareHost(const vnchost::VncHostConfig* host, int32_t value) override;
  void SetAppShareHost(const vnchost::VncHostConfig* host, bool publish) override;
  void StopAppShareHost() override;
  bool StartAppShareView(uint32_t userId, uint32_t unused, const VncViewState& view) override;
  void SetAppShareView(const VncViewState& view) override;
  void StopAppShareView(uint32_t userId) override;
  void RecvShareAudio(uint32_t userId, uint8_t audioId, bool on) override;

  // The frame callback the share component calls (owner: the action); returns 0.
  static int32_t OnFrame(void* owner, const VncShareFrame* frame);
  // One frame into the stream: cropped to even sizes, at most 1920 x 1080.
  void WriteFrame(const VncShareFrame& frame);

 private:
  void StartVncState(uint8_t audioId);
  void UpdateVncState(uint8_t audioId);
  void StopVncState(uint32_t userId);
  void SetStream(bool on);
  // Where OnVNCDataSink installs the frame callback (null: removes it from both sides).
  void SetFrameCallback(bool on, bool host);

  std::atomic<uint32_t> m_viewedUser{0};
  std::atomic<uint32_t> m_hosting{0};
  std::mutex m_frameLock;
  ShareFrameConverter m_converter;  // guarded by m_frameLock
};

// Of one member's parameter queries still waiting for its setting, at most this many are
// kept: each entry has this terminal's parameters sent again on every device change, and
// a member could otherwise make that list, and those sends, as long as it likes.
constexpr size_t kMaxWaitingQueriesPerMember = 8;
inline void AddWaitingQuery(std::vector<uint32_t>* waiting, uint32_t member) {
  if (size_t(std::count(waiting->begin(), waiting->end(), member)) < kMaxWaitingQueriesPerMember)
    waiting->push_back(member);
}

// Sound in the meeting. The AV share component calls OnAudioDeviceChange and the audio
// test its results, both on the pump's thread; m_audioSettingPeers is the terminals that
// asked for this terminal's audio settings (6718) and have not set them yet (6735).
class MeetingRoom::MeetingAudioShare final : public RoomBoundAction<IMeetingAudioShareAction>,
                                             public IAudioDeviceChangeNotify,
                                             public IAudioTestNotify {
 public:
  MeetingAudioShare(MeetingDataContainer* data, MeetingRoom* room);
  ~MeetingAudioShare() override;

  void BroadUserAudio(uint32_t userId, bool broadcast) override;
  void StopBroadUserAudio(uint32_t userId) override;
  bool AnswerApplyAudioRight(const ApplyAVRightInfo& answer) override;
  bool ApplyOthersAudioRight(uint32_t srcUserId, uint32_t dstUserId, uint32_t type) override;
  bool QueryUserAudioParam(uint32_t srcUserId, uint32_t dstUserId) override;
  bool SendAudioParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam& param) override;
  bool SetAudioParam(uint32_t srcUserId, uint32_t dstUserId, const AudioParam& param) override;

  void OnAudioDeviceChange(const std::list<std::wstring>& capAdded, const std::list<std::wstring>& capRemoved,
                           const std::list<std::wstring>& playAdded,
                           const std::list<std::wstring>& playRemoved) override;
  // The audio test's playback result (its delay report) and howling changes.
  void OnDelayDetect(int32_t result) override { OnPlayingResult(result); }
  void OnHowlChanged(int32_t result) override;
  void OnPlayingResult(int32_t result);

  // A user's audio state changed (0 off, 1 waiting, 2 on).
  void OnUserAudioState(const RoomUserInfo& user, uint8_t state);
  void OnHandleTranslateAudio(const RoomUserInfo& user, uint8_t state);
  // Chooses, in a multi-language room, the speakers and interpreter channels heard.
  void OnUpdateReceiveAudio();
  void PauseTranslateAudio(uint32_t userId, uint8_t audioChannel, bool pause);
  void ReceiveUserAudio(const RoomUserInfo* user, uint8_t state, bool updateUserState);
  // 6718, 6719 and 6735 (dst: the receiver the sender named).
  void OnUserMessage(uint32_t sub, uint32_t srcUserId, uint32_t dstUserId, const std::shared_ptr<SessionMsg>& inner);
  // The first entry of a user who left goes.
  void RemoveUser(uint32_t userId);
  const std::vector<uint32_t>& AudioSettingPeers() const { return m_audioSettingPeers; }

 private:
  // The local user's record; false when the manager or the user is missing.
  bool CopyLocalUser(RoomUserInfo* user);
  // The local parameters as another terminal is told them (muted volumes as 0).
  RemoteAudioParam LocalRemoteAudioParam();
  // One device list of a change: capture or playback, added or removed.
  void DeviceListStep(const std::list<std::wstring>& names, bool added, bool capture);
  void ChooseCapDevice(const std::list<std::wstring>& names, bool added);
  void ChoosePlayDevice(bool added);

  std::vector<uint32_t> m_audioSettingPeers;
  IAudioTest* m_audioTest = nullptr;  // registered with from construction to destruction; not owned
};

// Pictures in the meeting. The AV share component calls the device-change bases and the
// local polling service its reports, all on the pump's thread. m_settingPeers: the
// terminals that asked for this terminal's video settings (6737) and have not set them
// yet (6705), in order, duplicates kept; m_peerSvc: whether each said it speaks SVC.
class MeetingRoom::MeetingVideoShare final : public RoomBoundAction<IMeetingVideoShareAction>,
                                             public IMeetingLocalVideoPollingNotify,
                                             public IVideoDeviceChangeNotify,
                                             public IDefaultVideoDeviceChangeNotify {
 public:
  static constexpr const char* kSvcSwitch = "sonvix.video.svc2.onoff";
  MeetingVideoShare(MeetingDataContainer* data, MeetingRoom* room);
  ~MeetingVideoShare() override;

  bool OpenVideoView(VideoViewInfo* view, const WBASE_NOTIFY* notify) override;
  void SetVideoNotify(VideoViewInfo* view, const WBASE_NOTIFY* notify) override;
  void CloseVideoView(VideoViewInfo* view) override;
  void UpdateVideoView(VideoViewInfo* view) override;
  void ShowVideoView(VideoViewInfo* view) override;
  void SetVideoDisplayMode(VideoViewInfo* view) override;
  void SetAllVideoBackground(uint32_t ownerId, bool background) override;
  void BroadUserVideo(uint32_t userId, uint8_t mediaId, bool broadcast) override;
  void StopBroadUserVideo(uint32_t userId, uint8_t mediaId) override;
  bool AnswerApplyVideoRight(const ApplyAVRightInfo& answer) override;
  bool ApplyBroadOtherVideo(const ApplyAVRightInfo& request) override;
  bool ApplyViewOtherVideo(const ApplyAVRightInfo& request) override;
  bool QueryVideoParam(uint32_t srcUserId, uint32_t dstUserId) override;
  bool SendVideoParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteVideoParam& param) override;
  bool SetVideoParam(uint32_t srcUserId, uint32_t dstUserId, const VideoParam& param, bool enableQos) override;
  void SetVideoOSDParam(const VideoOSDParam& param) override;
  bool QueryOperateBroadcastVideoPolling(bool take) override;
  bool QueryVideoPollingList(bool onServer) override;
  bool OperateVideoPolling(int32_t operation, const VideoPollingParam& polling) override;
  bool SendSysMsg(uint32_t dstUserId) override;

  // The local polling service's reports.
  void OnVideoPollingList(const std::list<VideoPollingParam>& pollings) override;
  void OnVideoPollingState(const VideoPollingState& state) override;
  void OnVideoDeviceChange(const std::list<VideoCaptureDeviceInfo>& added,
                           const std::list<VideoCaptureDeviceInfo>& removed) override;
  void OnDefaultVideoDeviceChange(int32_t deviceId) override;

  // The room's user-video update: each channel's new state.
  void OnUserVideoChannels(uint32_t userId, const VideoChannelMap& channels);
  // A channel announced as removed, or one of a removed camera.
  void CloseUserVideoChannel(const RoomUserInfo& user, uint32_t channelId);
  void OnVideoPollingRights(int32_t result, const OperateRightsData& data);
  // 6633 and the polling list of 6634.
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
  // 6705, 6720 and 6737 (dst: the receiver the sender named).
  void OnUserMessage(uint32_t sub, uint32_t srcUserId, uint32_t dstUserId, const std::shared_ptr<SessionMsg>& inner);
  // The first entry of a user who left goes from the setting peers, and its SVC mark.
  void RemoveUser(uint32_t userId);
  const std::vector<uint32_t>& SettingPeers() const { return m_settingPeers; }
  const std::map<uint32_t, bool>& PeerSvc() const { return m_peerSvc; }

 private:
  // The local user when a local channel may change (user manager, not terminal type 16,
  // the video broadcast right, and the AV share component unless avNeeded is false).
  bool LocalChannelUser(RoomUserInfo* user, bool avNeeded = true);
  bool MultiVideo();
  void ReportChannel(uint32_t userId, const VideoChannel& channel, int32_t defaultDevice);
  void OpenChannel(RoomUserInfo* user, uint32_t deviceId, bool makeDefault);
  void CloseRemovedChannels(const std::list<VideoCaptureDeviceInfo>& removed);
  void ApplyCurrentDevices();
  void SendParamToSettingPeers();
  // Whether the configuration centre switches the second SVC form on.
  bool SvcSwitchOn();

  std::vector<uint32_t> m_settingPeers;
  std::map<uint32_t, bool> m_peerSvc;
  MeetingLocalVideoPolling* m_polling = nullptr;  // registered with; the container's
};

// Both forward to the meeting's AV share component; defaults without one.
class MeetingRoom::MeetingRecorder final : public RoomBoundAction<IMeetingRecorderAction> {
 public:
  using RoomBoundAction::RoomBoundAction;
  int32_t StartRecord() override;
  void StopRecord() override;
  void PauseRestoreRecord() override;
  int32_t GetRecordState() override;
  std::wstring GetRecordFileName() override;
  int32_t GetRecordTime() override;
  void SetSystemAudioMode(bool on) override;
};

class MeetingRoom::MeetingLive final : public RoomBoundAction<IMeetingLiveAction> {
 public:
  using RoomBoundAction::RoomBoundAction;
  void StartPushLive() override;
  void StopPushLive() override;
  void UpdateLiveLayout() override;
  uint32_t GetMediaStreamLastTime() override;
};

// The receivers of the product-function switches (6639) and the interpretation
// channels (6641).
struct MeetingRoom::ProductFunctionsData {
  MeetingDataContainer* data = nullptr;
  MeetingRoom* room = nullptr;
  void OnMessage(const std::shared_ptr<SessionMsg>& message);
};
struct MeetingRoom::TranslateData {
  MeetingDataContainer* data = nullptr;
  MeetingRoom* room = nullptr;
  void OnMessage(const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
