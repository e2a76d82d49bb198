#pragma once
// The in-meeting notify: everything the meeting-room action reports to the user
// interface, in slot order (slot 0 is IActionNotify's). Records come by pointer and
// lists by reference, lent for the call; the user interface copies what it keeps.
// Every operation has an empty body, so a user interface overrides what it shows; the
// two answering operations answer false (do not apply) unless overridden. Slots 130 to
// 133 are the meeting-room and group-room states' own.
//
// Threads: main thread only. Not owned by the core.
#include <cstdint>
#include <vector>

#include "base/wtypes.h"
#include "clientcommon/meetingcore/ConfActions.h"
#include "clientcommon/meetingcore/ConfRecords.h"

struct ChatMsgInfo;
struct ChatFontInfo;
struct WndStateInfo;
struct RemoteAudioParam;
struct RemoteVideoCapability;
struct RemoteCameraParam;
struct AudioParam;
struct VideoParam;
struct VideoPollingInfo;
class CVoteInfo;
struct VoteAnswer;

// A private-talk change as the room announced it.
struct PrivatetalkInfo {
  uint32_t dwOptUserID = 0;    // who made the change
  uint32_t dwStateUserID = 0;  // whose state changes
  uint32_t dwDstUserID = 0;    // the partner
  uint8_t bPrivateTalkState = 0;
};

class IConfMainNotify : public IActionNotify {
 public:
  virtual void OnRolePermissionNotify(const char* /*roleCode*/, const char* /*permission*/, int32_t /*index*/,
                                      bool /*state*/) {}
  virtual void OnUserPermissionNotify(uint32_t /*userId*/, const char* /*permission*/, int32_t /*index*/,
                                      int32_t /*value*/) {}
  virtual void OnReceiveLanguage(uint32_t /*srcUserId*/, uint32_t /*userId*/, const char* /*language*/) {}
  virtual void OnUserOnline(const RoomUserInfo* /*user*/) {}
  virtual void OnUserEnter(const RoomUserInfo* /*user*/) {}
  virtual void OnUserListEnter(const std::vector<RoomUserInfo>& /*users*/) {}
  virtual void OnUserLeave(uint32_t /*userId*/) {}
  virtual void OnSyncOver() {}
  virtual void OnUserAVInfoState(uint32_t /*userId*/) {}
  virtual void OnUserAudioState(uint32_t /*userId*/, uint8_t /*mediaId*/, uint8_t /*state*/) {}
  virtual void OnUserDataState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnUserVideoState(uint32_t /*userId*/, uint8_t /*state*/, uint8_t /*mediaId*/) {}
  virtual void OnUserVNCState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnUserVNCAudioState(uint32_t /*userId*/, uint8_t /*audioId*/) {}
  virtual void OnUserMediaShare(uint32_t /*srcUserId*/, uint32_t /*userId*/, uint8_t /*audioShareId*/,
                                uint8_t /*videoShareId*/, uint8_t /*state*/) {}
  virtual void OnUserAudioOutMute(uint32_t /*userId*/, uint8_t /*mute*/) {}
  virtual void OnUserPrivateTalkState(uint32_t /*optUserId*/, uint32_t /*userId*/, uint32_t /*dstUserId*/,
                                      uint8_t /*state*/, uint8_t /*oldState*/) {}
  virtual void OnProprcessUserPrivateTalkState(const PrivatetalkInfo* /*info*/) {}
  virtual void OnUserUpdateInfo(const RoomUserInfo* /*user*/) {}
  virtual void OnUserWBMarkState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnUserRecordState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnUserSpeakerState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnUserSharerState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnUserManagerState(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnOperateRights(int32_t /*result*/, const OperateRightInfo* /*right*/) {}
  virtual void OnSetRoomMode(uint8_t /*mode*/) {}
  virtual void OnSetRoomLock(uint8_t /*lock*/) {}
  virtual void OnSetRoomRecord(uint8_t /*record*/) {}
  virtual void OnChatMsgCheck(int32_t /*serialNumber*/, uint32_t /*checkUserId*/, int8_t /*result*/) {}
  virtual void OnMeetingCharNotify(int32_t /*type*/, int32_t /*align*/, const char* /*content*/, int32_t /*rollTime*/,
                                   int32_t /*fontColor*/, int32_t /*fontSize*/) {}
  virtual void OnMeetingCharClose() {}
  virtual void OnWndState(const std::vector<WndStateInfo>& /*screens*/, uint8_t /*validFullMode*/,
                          uint8_t /*newForm*/) {}
  // font null: the message carries none.
  virtual void OnChatMsg(const ChatMsgInfo* /*chat*/, const ChatFontInfo* /*font*/) {}
  virtual void OnVNCControlState(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, uint8_t /*state*/) {}
  virtual void OnAudioParamRep(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, const RemoteAudioParam* /*param*/) {}
  virtual void OnVideoParamRep(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/,
                               const RemoteVideoCapability* /*capability*/) {}
  // True: apply the remote participant's change to the local devices.
  virtual bool OnSetAudioParamByRemote(uint32_t /*srcUserId*/, const RemoteAudioParam* /*param*/) { return false; }
  virtual bool OnSetVideoParamByRemote(uint32_t /*srcUserId*/, const VideoParam* /*param*/) { return false; }
  virtual void OnCameraParamRep(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/,
                                const std::vector<RemoteCameraParam>& /*params*/) {}
  virtual void OnKnockUserNotify(uint32_t /*userId*/, const char* /*displayName*/, const char* /*nickName*/,
                                 int8_t /*online*/) {}
  virtual void OnSendFile(uint32_t /*srcUserId*/, const GUID& /*guid*/, const char* /*name*/, uint32_t /*size*/,
                          uint32_t /*checkCode*/, uint16_t /*srvAppId*/, const char* /*srvAddrLink*/) {}
  virtual void OnRecvFileState(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, const GUID& /*guid*/,
                               uint8_t /*state*/) {}
  virtual void OnGroupRoomName(const char* /*name*/) {}
  virtual void OnAVMixParamRep(const AVMixAudioParam* /*audio*/, const AVMixVideoParam* /*video*/) {}
  virtual void OnSysMsg(int32_t /*type*/, const char* /*text*/) {}
  virtual void OnStartQuickRollCall(uint32_t /*srcUserId*/, const GUID& /*guid*/, int32_t /*duration*/) {}
  virtual void OnStopQuickRollCall(uint32_t /*srcUserId*/, const GUID& /*guid*/) {}
  virtual void OnAckQuickRollCall(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, const GUID& /*guid*/) {}
  virtual void OnUserRight(uint32_t /*userId*/, uint8_t /*right*/) {}
  virtual void OnReqChairRightRet(uint8_t /*chairRight*/, int32_t /*result*/) {}
  virtual void OnRoomEnableChatMsgCheck(int8_t /*enable*/) {}
  virtual void OnRoomEnableChat(int8_t /*enable*/) {}
  virtual void OnRoomEnableP2PChat(int8_t /*enable*/) {}
  virtual void OnRoomEnablePubChat(int8_t /*enable*/) {}
  virtual void OnRoomEnableSendFile(int8_t /*enable*/) {}
  virtual void OnRoomEnableSaveWB(int8_t /*enable*/) {}
  virtual void OnRoomReservePresenterVideo(int8_t /*enable*/) {}
  virtual void OnRoomEnableVoiceMotivation(int8_t /*enable*/) {}
  virtual void OnUserEnableChat(uint32_t /*userId*/, uint8_t /*enable*/) {}
  virtual void OnVideoPollPreNotify(uint32_t /*srcUserId*/, uint32_t /*userId*/, uint8_t /*mediaId*/,
                                    int32_t /*remainTime*/) {}
  virtual void OnRoomEnableMultiDataSharer(uint8_t /*enable*/) {}
  virtual void OnAVMixOSDParam(const AVMixOSDParam* /*osd*/) {}
  virtual void OnSilentNotify() {}
  virtual void OnUserKicked(uint32_t /*kickId*/) {}
  virtual void OnCloseRoom(int32_t /*reason*/) {}
  virtual void OnStartVote(uint32_t /*srcUserId*/, const CVoteInfo* /*vote*/) {}
  virtual void OnStopVote(uint32_t /*srcUserId*/, uint32_t /*voteId*/) {}
  virtual void OnCloseVote(uint32_t /*srcUserId*/, uint32_t /*voteId*/) {}
  virtual void OnBrdVoteResult(uint32_t /*srcUserId*/, const CVoteInfo* /*vote*/) {}
  virtual void OnVoteResult(uint32_t /*srcUserId*/, uint32_t /*voteId*/, int8_t /*giveUp*/,
                            const std::vector<VoteAnswer>& /*answers*/) {}
  // The room file list's events; their records come with the file manager.
  virtual void OnAddFile(const void* /*item*/) {}
  virtual void OnDelFile(const void* /*item*/) {}
  virtual void OnAddDir(const void* /*item*/) {}
  virtual void OnDelDir(const void* /*item*/) {}
  virtual void OnRenameRep(const void* /*reply*/) {}
  virtual void OnMoveFileRep(const void* /*reply*/) {}
  virtual void OnGroupRoomInfo(const std::vector<GroupRoomInfo>& /*rooms*/) {}
  virtual void OnUserGroupStateMsg(uint32_t /*userId*/, uint8_t /*state*/) {}
  virtual void OnGroupRoomInvite(uint32_t /*srcUserId*/, const GroupRoomInfo* /*room*/, uint8_t /*right*/) {}
  virtual void OnUserEnterMainRoomRep(uint32_t /*srcUserId*/) {}
  virtual void OnCloseGroupRoom(const std::vector<uint32_t>& /*roomIds*/) {}
  virtual void OnSessionReconnecting(uint16_t /*sessionId*/) {}
  virtual void OnSessionReconnected(uint16_t /*sessionId*/) {}
  virtual void OnSessionClosed(uint16_t /*sessionId*/) {}
  virtual void OnAVMPLoginResult(uint32_t /*result*/) {}
  virtual void OnMainRoomUserOnline(const RoomUserInfo* /*user*/) {}
  virtual void OnMainRoomUserEnter(const RoomUserInfo* /*user*/) {}
  virtual void OnMainRoomUserLeave(uint32_t /*userId*/) {}
  virtual void OnMainRoomUserAVInfoState(uint32_t /*userId*/) {}
  virtual void Spare90() {}
  virtual void Spare91() {}
  virtual void Spare92() {}
  virtual void Spare93() {}
  virtual void Spare94() {}
  virtual void Spare95() {}
  virtual void Spare96() {}
  virtual void Spare97() {}
  virtual void Spare98() {}
  virtual void Spare99() {}
  virtual void Spare100() {}
  virtual void Spare101() {}
  virtual void Spare102() {}
  virtual void Spare103() {}
  virtual void OnSetWaterMark(uint8_t /*state*/, int32_t /*timer*/) {}
  virtual void OnGetWndStateReq(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/) {}
  virtual void Spare106() {}
  virtual void Spare107() {}
  virtual void Spare108() {}
  virtual void Spare109() {}
  virtual void Spare110() {}
  virtual void OnTellWndState(const std::vector<WndStateInfo>& /*screens*/) {}
  // The call-out list's reports; nothing in this system raises them.
  virtual void OnCallUserListResult(const std::vector<CallUserInfo>& /*callees*/) {}
  virtual void OnCallUserStateChanged(const CallUserInfo* /*callee*/) {}
  virtual void OnCallUserAnswered(const CallUserInfo* /*callee*/) {}
  virtual void OnCallUserListAdded(const CallUserInfo* /*callee*/, bool /*added*/) {}
  virtual void Spare116() {}
  virtual void Spare117() {}
  virtual void OnRoomH323Video(uint8_t /*mode*/, uint8_t /*count*/) {}
  virtual void Spare119() {}
  virtual void OnServerRecordNotify(uint32_t /*srcUserId*/, uint8_t /*status*/, uint8_t /*type*/,
                                    uint32_t /*startTime*/) {}
  virtual void OnServerRecordErrorNotify(int32_t /*error*/) {}
  virtual void OnControlCamera(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, uint8_t /*command*/,
                               uint8_t /*mediaId*/) {}
  virtual void OnVideoPollingStateNotify(const VideoPollingStateInfo* /*state*/) {}
  virtual void OnVideoPollingNotify(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/) {}
  virtual void OnVideoPolling(const std::vector<VideoPollingInfo>& /*polls*/) {}
  virtual void Spare126() {}
  virtual void Spare127() {}
  virtual void OnInvitationCodeReq(const char* /*inviteCode*/) {}
  virtual void OnEnableOnlineInvitation(uint32_t /*userId*/, uint8_t /*enable*/) {}
  virtual void OnStartMeetingRoom(HandlerMsg* /*msg*/) {}
  virtual void OnConfStateEvent14(HandlerMsg* /*msg*/) {}
  virtual void OnConfStateEvent15(HandlerMsg* /*msg*/) {}
  virtual void OnExitMeetingRoom(HandlerMsg* /*msg*/) {}

 protected:
  ~IConfMainNotify() = default;
};

// The user interface's meeting-room notify.
class MainRoomConfStateCallback : public IConfMainNotify {
 protected:
  ~MainRoomConfStateCallback() = default;
};
