#pragma once
// The meeting room's feature actions in their common shape: the action interface, the
// data container (and for some the room) they work on, their own observer list. The
// room creates and destroys them (InitMeeting, ReleaseData) and hands them the
// messages and user changes that concern them; their operations come with each
// feature. Threads: the application pump's thread, as the room.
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
#include "windows/client/meetingcore/FileShareComponent.h"
#include "windows/client/meetingcore/LocalAVDevice.h"
#include "windows/client/meetingcore/MeetingActions.h"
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

class MeetingRoom::MeetingAudioShare final : public RoomBoundAction<IMeetingAudioShareAction>,
                                             public IAudioDeviceChangeNotify {
 public:
  using RoomBoundAction::RoomBoundAction;
  void OnAudioDeviceChange(const std::list<std::wstring>& /*capAdded*/, const std::list<std::wstring>& /*capRemoved*/,
                           const std::list<std::wstring>& /*playAdded*/,
                           const std::list<std::wstring>& /*playRemoved*/) override {}
  void OnUserAudioState(const RoomUserInfo& /*user*/, uint8_t /*state*/) {}
  void StopBroadUserAudio(uint32_t /*userId*/) {}
  void OnUpdateReceiveAudio() {}
  // Drops a user who left from the users the action follows.
  void RemoveUser(uint32_t userId);
  std::list<uint32_t>& Users() { return m_users; }

 private:
  std::list<uint32_t> m_users;
};

class MeetingRoom::MeetingVideoShare final : public RoomBoundAction<IMeetingVideoShareAction>,
                                             public IVideoDeviceChangeNotify,
                                             public IDefaultVideoDeviceChangeNotify {
 public:
  using RoomBoundAction::RoomBoundAction;
  void OnVideoDeviceChange(const std::list<VideoCaptureDeviceInfo>& /*added*/,
                           const std::list<VideoCaptureDeviceInfo>& /*removed*/) override {}
  void OnDefaultVideoDeviceChange(int32_t /*deviceId*/) override {}
  void OnUserVideoChannels(uint32_t /*userId*/, const VideoChannelMap& /*channels*/) {}
  void CloseUserVideoChannel(const RoomUserInfo& /*user*/, uint32_t /*channelId*/) {}
  void OnVideoPollingRights(int32_t /*result*/, const OperateRightsData& /*data*/) {}
  // Drops a user who left from the users and channels the action follows.
  void RemoveUser(uint32_t userId);
  std::list<uint32_t>& Users() { return m_users; }
  std::map<uint32_t, VideoChannelMap>& UserChannels() { return m_userChannels; }

 private:
  std::list<uint32_t> m_users;
  std::map<uint32_t, VideoChannelMap> m_userChannels;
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
