#pragma once
// One joined meeting of the Windows client: made by the meeting application over the
// meeting's data container (which it does not own), it owns the 24 feature actions and
// two data receivers, sends the room commands, routes the meeting server's messages to
// its own handlers or to an action, and tells its observers every change.
//
// Threads: every operation and every message entry runs on the application pump's
// thread, where the meeting-server processor delivers its records (message 1003). The
// room has no lock of its own; observer lists guard themselves, and stored user records
// change only through the user manager, under its lock.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "base/NotifyList.h"
#include "windows/client/base/ObjContainer.h"
#include "windows/client/meetingcore/IMeetingStateAction.h"
#include "windows/client/meetingcore/SessionData.h"

namespace meetingcore {

class AVShareComponent;
class MeetingDataContainer;
class MeetingUserManager;

class MeetingRoom : public IMeetingStateAction, public commonutil::ObjContainer<MeetingDataContainer> {
 public:
  // GetAction's indexes: the room (0) and its 24 feature actions.
  static constexpr int kActionCount = 25;
  // Session events of the meeting server's processor.
  static constexpr int kSessionClosed = 0x1003;
  static constexpr int kSessionData = 0x1004;

  class MeetingRolePermission;
  class MeetingControl;
  class MeetingUserControl;
  class LockMeetingRoom;
  class MeetingSubtitleControl;
  class MeetingWaterMark;
  class MeetingRollCall;
  class MeetingManualRollCall;
  class MeetingMessage;
  class MeetingFile;
  class MeetingWhiteBoardShare;
  class MeetingMediaShare;
  class MeetingAppShare;
  class MeetingVoteShare;
  class MeetingAudioShare;
  class MeetingVideoShare;
  class MeetingPTZCameraControl;
  class VirtualVideoDevice;
  class MeetingAVMixConfig;
  class TerminalInvite;
  class GroupMeeting;
  class MeetingRecorder;
  class MeetingLive;
  class TransferRoom;
  struct ProductFunctionsData;
  struct TranslateData;

  explicit MeetingRoom(MeetingDataContainer* data);
  ~MeetingRoom() override;
  MeetingRoom(const MeetingRoom&) = delete;
  MeetingRoom& operator=(const MeetingRoom&) = delete;

  void AddNotify(IMeetingStateNotify* notify) override { m_notify.Add(notify); }
  void RemoveNotify(IMeetingStateNotify* notify) override { m_notify.Remove(notify); }
  void ClearNotify() override { m_notify.Clear(); }

  bool InitMeeting() override;
  void StartMeeting() override;
  void StartMeetingCompleted() override;
  bool RestoreMeeting() override;
  // Sends the local member's microphone, default camera and cameras (6508) as its stored
  // record holds them, less what its role may not broadcast. The start does it once; the
  // caller of the media-processor login does it again when that login has filled the
  // record, which the start ran before.
  void ReportLocalDevices();
  bool CloseMeeting(int reason, const std::wstring& description) override;
  void LogoutMeeting() override;
  void ExitMeeting() override;
  void SetRoomLayout(int32_t mode) override;
  void SendRoomLayoutInfo(int32_t mode, int32_t extensionScreen, int32_t extensionScreenCount, int32_t followLayout,
                          uint32_t dstUserId) override;
  bool SendVideoPollingInfo(uint32_t dstUserId) override;
  bool SendRecvVideoList(const std::list<RecvVideo>& videos, uint32_t dstUserId) override;
  bool SetFollowLayoutState(int state) override;
  void SetRoomInfoState(uint32_t flags, const RoomInfo& room) override;
  void SetRoomUserDataState(uint32_t userId, uint8_t state) override;
  void SetRoomUserAppShareState(uint32_t userId, const VncState& vnc) override;
  void SetRoomUserMediaShareState(uint32_t userId, const MediaShareState& share) override;
  void SetRoomUserOutMuteState(uint32_t userId, uint8_t state) override;
  void SetRoomUserPrivateTalkState(uint32_t userId, const PrivateTalkState& talk) override;
  void SetRoomUserAudioShareState(uint32_t userId, uint8_t audioId, uint8_t state) override;
  void SetRoomUserVideoShareState(uint32_t userId, const VideoChannel& channel) override;
  bool SetAnswerApplyAudioRight(const ApplyAVRightInfo& info) override;
  bool SetAnswerApplyVideoRight(const ApplyAVRightInfo& info) override;
  bool SetApplyOthresAudioRight(const ApplyAVRightInfo& info) override;
  bool SetApplyOthresVideoRight(const ApplyAVRightInfo& info) override;
  bool SetApplyViewOthersVideo(const ApplyAVRightInfo& info) override;
  void SetRoomUserManagerRightsState(uint32_t userId, uint8_t state) override;
  void SetRoomUserGroupMeetingState(uint32_t userId, uint8_t state) override;
  void SetRoomUserInfo(uint32_t userId, const RoomUserDetail& detail) override;
  void SetRoomUserLanCode(uint32_t userId, uint32_t code) override;
  void SetRoomUserSpeakerState(uint32_t userId, uint8_t state) override;
  void SetRoomUserLocalRecordState(uint32_t userId, uint8_t state) override;
  void SetRoomUserState(uint32_t flags, const RoomUserInfo& user) override;
  bool SetUserAVInfo(uint32_t userId, const AudioChannel* audio, const VideoChannelMap& videos,
                     int32_t defVideoDevId) override;
  bool SetRoomMultiSharer(bool enable, bool force) override;
  void SetReceiveLanguage(const std::wstring& language) override;
  bool QueryOperateRights(const OperateRightsData& data) override;
  bool QueryRoomInviteCode() override;

  // Destroys the actions and receivers; observers and the started flag stay.
  void ReleaseData();
  // 0: the room itself; 1 to 24 its actions (none before InitMeeting); else none.
  IAction* GetAction(int index);

  // The event callbacks of the own and, in a group room, the main meeting's processor.
  void OnSessionEvent(int event, SessionData* data);
  void OnMainMeetingSessionEvent(int event, SessionData* data);
  void OnMeetingServerMessage(const SessionData& data);
  void OnMainMeetingServerMessage(const SessionData& data);

  // Each session event the room receives is also shown to watch (a developer tool prints
  // them), on the pump's thread.
  using EventWatch = std::function<void(int event, const SessionData& data)>;
  void SetEventWatch(EventWatch watch) { m_watch = std::move(watch); }
  bool Started() const { return m_started; }
  uint32_t OperateRightHolder() const { return m_operateRightHolder; }

 private:
  // Permission indexes the room checks, and the whiteboard bits of the operate right.
  static constexpr uint32_t kAudioCanBeBroadcasted = 2;
  static constexpr uint32_t kVideoCanBeBroadcasted = 12;
  static constexpr uint32_t kCreateWhiteboard = 30;
  static constexpr uint32_t kMarkWhiteboard = 31;
  static constexpr uint32_t kSaveWhiteboard = 33;
  static constexpr uint32_t kOperateRightBits = 8 | 16;

  // Every room-state value the flags name, from one record into another.
  static void CopyRoomValues(uint32_t flags, const RoomInfo& from, RoomInfo* to);
  // Tells every active observer, walking the list without its lock.
  template <class Call>
  void Tell(Call&& call) {
    m_notify.Notify([&](IMeetingStateNotify* observer) { call(observer); });
  }
  MeetingUserManager* Users();
  uint32_t LocalUserId();
  bool HasPermission(uint32_t index, const RoomUserInfo* user);
  // Keeps the whiteboard's access mode in step with user's (null: the local user's) rights.
  void SetWhiteBoardAccessMode(const RoomUserInfo* user);
  void SendUserState(uint32_t flags, const RoomUserInfo& user);
  bool SendApplyRight(bool answer, uint32_t flags, const ApplyAVRightInfo& info);
  // A copy of the stored layout with the mode, form 2 and the local user.
  bool LayoutCopy(int32_t mode, MeetingLayoutInfo* layout);
  void ClearAllNotify();
  AVShareComponent* AVShare();
  // The device and play-volume listeners; the data sinks too when dataSinks is set.
  void ClearAVShareListeners(bool dataSinks);

  // Handlers of the room's own messages.
  void OnUserEnter(std::list<RoomUserInfo>& users, std::list<RoomUserInfo>& terminals,
                   std::map<uint32_t, PermissionList>& permissions);
  void OnUserList(std::list<RoomUserInfo>& users);
  void OnUserLeave(uint32_t userId);
  void OnUserAVInfo(uint32_t userId, int32_t hasAudio, AudioChannel& audio, int32_t hasVideo, VideoChannelMap& videos,
                    int32_t defVideoDevId);
  void OnUserState(uint32_t flags, RoomUserInfo& incoming);
  void OnRoomState(uint32_t userId, uint32_t flags, RoomInfo& incoming);
  void OnRoomLayout(MeetingLayoutInfo& layout);
  void OnOperateRights(int32_t result, OperateRightsData& data);
  void OnRoomConfig(std::map<uint32_t, std::shared_ptr<SessionMsg>>& items);
  void OnMultiSharer(int32_t result, bool enable, bool force, uint32_t userId);
  void OnReceiveLanguage(uint32_t srcUserId, uint32_t userId, std::wstring& language);
  void OnApplyRight(uint32_t command, uint32_t value, ApplyAVRightInfo& info);
  void OnUserMessage(uint32_t subCommand, uint32_t srcUserId, uint32_t dstUserId, std::shared_ptr<SessionMsg>& inner);
  // Hands a message to an action's own handling; dropped while the action is missing.
  template <class Action>
  void Route(Action* action, uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);

  WBASELIB::NotifyList<IMeetingStateNotify> m_notify;
  bool m_started = false;
  uint32_t m_operateRightHolder = 0;
  std::unique_ptr<MeetingRolePermission> m_rolePermission;
  std::unique_ptr<ProductFunctionsData> m_productFunctions;
  std::unique_ptr<TranslateData> m_translate;
  std::unique_ptr<MeetingControl> m_control;
  std::unique_ptr<MeetingUserControl> m_userControl;
  std::unique_ptr<LockMeetingRoom> m_lockRoom;
  std::unique_ptr<MeetingSubtitleControl> m_subtitle;
  std::unique_ptr<MeetingWaterMark> m_waterMark;
  std::unique_ptr<MeetingRollCall> m_rollCall;
  std::unique_ptr<MeetingManualRollCall> m_manualRollCall;
  std::unique_ptr<MeetingMessage> m_message;
  std::unique_ptr<MeetingFile> m_file;
  std::unique_ptr<MeetingWhiteBoardShare> m_whiteBoard;
  std::unique_ptr<MeetingMediaShare> m_mediaShare;
  std::unique_ptr<MeetingAppShare> m_appShare;
  std::unique_ptr<MeetingVoteShare> m_voteShare;
  std::unique_ptr<MeetingAudioShare> m_audioShare;
  std::unique_ptr<MeetingVideoShare> m_videoShare;
  std::unique_ptr<MeetingRecorder> m_recorder;
  std::unique_ptr<MeetingLive> m_live;
  std::unique_ptr<MeetingPTZCameraControl> m_ptzCamera;
  std::unique_ptr<VirtualVideoDevice> m_virtualVideo;
  std::unique_ptr<MeetingAVMixConfig> m_avMix;
  std::unique_ptr<TerminalInvite> m_terminalInvite;
  // Also the main room's handler: without it (no InitMeeting yet, or released) the main
  // meeting's messages are dropped.
  std::unique_ptr<GroupMeeting> m_groupMeeting;
  std::unique_ptr<TransferRoom> m_transfer;
  EventWatch m_watch;
};

}  // namespace meetingcore
