#pragma once
// The meeting room's feature actions in their common shape: the action interface, the
// data container (and for some the room) they work on, their own observer list. The
// room creates and destroys them (InitMeeting, ReleaseData) and hands them the
// messages and user changes that concern them; their operations come with each
// feature. Threads: the application pump's thread, as the room.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/NotifyList.h"
#include "windows/client/base/ObjContainer.h"
#include "windows/client/meetingcore/AVShareListeners.h"
#include "windows/client/meetingcore/LocalAVDevice.h"
#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/SessionMsg.h"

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
};

class MeetingRoom::MeetingFile final : public RoomAction<IMeetingFileAction> {
  using RoomAction::RoomAction;
};
class MeetingRoom::MeetingWhiteBoardShare final : public RoomAction<IMeetingWhiteBoardAction>,
                                                 public IWBDataSinkNotify {
 public:
  using RoomAction::RoomAction;
  void OnWBDataSink(int32_t /*value*/) override {}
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

class MeetingRoom::MeetingAppShare final : public RoomBoundAction<IMeetingAppShareAction>, public IVNCDataSinkNotify {
 public:
  static constexpr int kFrameWidth = 1920;
  static constexpr int kFrameHeight = 1080;
  MeetingAppShare(MeetingDataContainer* data, MeetingRoom* room);
  void OnVNCDataSink(int32_t /*value*/) override {}
  void OnUserVncState(uint32_t /*userId*/, const VncState& /*vnc*/) {}
  void RecvShareAudio(uint32_t /*userId*/, uint8_t /*audioId*/, bool /*on*/) {}

 private:
  std::mutex m_frameLock;
  std::vector<uint8_t> m_frame;  // one 4:2:0 picture of the frame size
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

class MeetingRoom::MeetingRecorder final : public RoomBoundAction<IMeetingRecorderAction> {
 public:
  using RoomBoundAction::RoomBoundAction;
  void SetSystemAudioMode(bool /*on*/) {}
};

class MeetingRoom::MeetingLive final : public RoomBoundAction<IMeetingLiveAction> {
  using RoomBoundAction::RoomBoundAction;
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
