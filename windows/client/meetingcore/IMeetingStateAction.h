#pragma once
// The meeting room as the user-interface modules see it (GetAction 0): its operations
// and the observer interface through which it tells them about room, user and layout
// changes. Called and notified on the application pump's thread.
#include <cstdint>
#include <list>
#include <string>

#include "windows/client/meetingcore/IAction.h"
#include "windows/client/meetingcore/LayoutRecords.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/meetingcore/RoomRecords.h"

namespace meetingcore {

// The base of every observer interface of the room and its actions.
class INotify {
 public:
  virtual ~INotify() = default;
};

// Implemented by the user-interface modules; every call has an empty default.
class IMeetingStateNotify : public INotify {
 public:
  virtual void OnMeetingStarted(int /*started*/) {}
  virtual void OnRoomInfoState(uint32_t /*userId*/, uint32_t /*flags*/, const RoomInfo& /*room*/) {}
  virtual void OnRoomLayout(const MeetingLayoutInfo& /*layout*/) {}
  virtual void OnUserEnter(const std::list<RoomUserInfo>& /*users*/) {}
  virtual void OnUserLeave(uint32_t /*userId*/) {}
  virtual void OnUserState(uint32_t /*flags*/, const RoomUserInfo& /*user*/) {}
  virtual void OnApplyAudioRight(uint32_t /*value*/, const ApplyAVRightInfo& /*info*/) {}
  virtual void OnApplyVideoRight(uint32_t /*value*/, const ApplyAVRightInfo& /*info*/) {}
  virtual void OnUserVideoState(uint32_t /*flags*/, const RoomUserInfo& /*user*/, int /*channelId*/) {}
  virtual void OnOperateRights(int /*result*/, const OperateRightsData& /*data*/) {}
  virtual void OnMultiSharer(int /*result*/, bool /*enable*/, bool /*force*/, uint32_t /*userId*/) {}
  virtual void OnServerRecordError(uint32_t /*error*/) {}
  virtual void OnCloseRoom() {}
  virtual void OnMeetingSessionClosed() {}
  virtual void OnGetWndStateReq(uint32_t /*userId*/) {}
  virtual void OnTellRoomLayout(const MeetingLayoutInfo& /*layout*/) {}
  virtual void OnExtensionScreenState(bool /*on*/) {}
  virtual void OnFollowLayoutState(bool /*on*/) {}
  virtual void OnGetVideoPollingReq(uint32_t /*userId*/) {}
  virtual void OnGetRecvVideoListReq(uint32_t /*userId*/) {}
  virtual void OnRecvVideoList(const std::list<RecvVideo>& /*videos*/) {}
};

class IMeetingStateAction : public IAction {
 public:
  virtual void AddNotify(IMeetingStateNotify* notify) = 0;
  virtual void RemoveNotify(IMeetingStateNotify* notify) = 0;
  virtual void ClearNotify() = 0;

  // Makes the room's actions afresh; always true.
  virtual bool InitMeeting() = 0;
  // Does nothing until the room's role permissions are known.
  virtual void StartMeeting() = 0;
  virtual void StartMeetingCompleted() = 0;
  // Binds the meeting session's events to the room again; always true.
  virtual bool RestoreMeeting() = 0;
  // The operations below that answer bool answer whether the command went out.
  virtual bool CloseMeeting(int reason, const std::wstring& description) = 0;
  virtual void LogoutMeeting() = 0;
  virtual void ExitMeeting() = 0;
  virtual void SetRoomLayout(int32_t mode) = 0;
  virtual void SendRoomLayoutInfo(int32_t mode, int32_t extensionScreen, int32_t extensionScreenCount,
                                  int32_t followLayout, uint32_t dstUserId) = 0;
  virtual bool SendVideoPollingInfo(uint32_t dstUserId) = 0;
  virtual bool SendRecvVideoList(const std::list<RecvVideo>& videos, uint32_t dstUserId) = 0;
  virtual bool SetFollowLayoutState(int state) = 0;
  virtual void SetRoomInfoState(uint32_t flags, const RoomInfo& room) = 0;
  virtual void SetRoomUserDataState(uint32_t userId, uint8_t state) = 0;
  virtual void SetRoomUserAppShareState(uint32_t userId, const VncState& vnc) = 0;
  virtual void SetRoomUserMediaShareState(uint32_t userId, const MediaShareState& share) = 0;
  virtual void SetRoomUserOutMuteState(uint32_t userId, uint8_t state) = 0;
  virtual void SetRoomUserPrivateTalkState(uint32_t userId, const PrivateTalkState& talk) = 0;
  virtual void SetRoomUserAudioShareState(uint32_t userId, uint8_t audioId, uint8_t state) = 0;
  virtual void SetRoomUserVideoShareState(uint32_t userId, const VideoChannel& channel) = 0;
  virtual bool SetAnswerApplyAudioRight(const ApplyAVRightInfo& info) = 0;
  virtual bool SetAnswerApplyVideoRight(const ApplyAVRightInfo& info) = 0;
  virtual bool SetApplyOthresAudioRight(const ApplyAVRightInfo& info) = 0;
  virtual bool SetApplyOthresVideoRight(const ApplyAVRightInfo& info) = 0;
  virtual bool SetApplyViewOthersVideo(const ApplyAVRightInfo& info) = 0;
  virtual void SetRoomUserManagerRightsState(uint32_t userId, uint8_t state) = 0;
  virtual void SetRoomUserGroupMeetingState(uint32_t userId, uint8_t state) = 0;
  virtual void SetRoomUserInfo(uint32_t userId, const RoomUserDetail& detail) = 0;
  virtual void SetRoomUserLanCode(uint32_t userId, uint32_t code) = 0;
  virtual void SetRoomUserSpeakerState(uint32_t userId, uint8_t state) = 0;
  virtual void SetRoomUserLocalRecordState(uint32_t userId, uint8_t state) = 0;
  virtual void SetRoomUserState(uint32_t flags, const RoomUserInfo& user) = 0;
  // audio may be null; a device id below 0 is not reported.
  virtual bool SetUserAVInfo(uint32_t userId, const AudioChannel* audio, const VideoChannelMap& videos,
                             int32_t defVideoDevId) = 0;
  virtual bool SetRoomMultiSharer(bool enable, bool force) = 0;
  // Nothing is sent for an empty language.
  virtual void SetReceiveLanguage(const std::wstring& language) = 0;
  virtual bool QueryOperateRights(const OperateRightsData& data) = 0;
  virtual bool QueryRoomInviteCode() = 0;
};

}  // namespace meetingcore
