#pragma once
// What the meeting window hears of the room: one message per room event, each optional
// (the default body drops it). User ids, media ids, vote ids and record values are
// unsigned 64-bit; per-user states and ids are bytes; room switches and flags are
// booleans; result and reason codes, system-message types and the caption integers are
// signed; objects and strings are made for the call. The notify that sends them is
// CMeetingRoomNotify; 28 of the messages are declared for the window and never sent by it.
//
// Threads: main thread only (the file-list messages on the thread the container's file
// dispatcher reports on).
#include <cstdint>
#include <memory>

#include "platform/appkit/NSColor.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"

class RoomUserInfoObj;
class PrivatetalkInfoObj;
class ChatMsgInfoObj;
class RemoteAudioParamObj;
class RemoteVideoParamObj;
class AudioParamObj;
class VideoParamObj;
class RoomWndStateObj;
class VoteInfoObj;
class FileListItemObj;
class GroupRoomInfoObj;
class VideoPollingStateObj;
class OperateRightsDataObj;

// How the window answered a remote participant's change of the local devices.
enum class RemoteParamAnswer {
  kNotHandled,  // the window has no such method: the change is refused
  kNoResult,    // handled without an answer: the change is applied
  kApply,
  kRefuse,
};

class MeetingRoomStateDelegate {
 public:
  using UInt = uint64_t;
  using Int = long long;
  using Text = std::shared_ptr<NSMutableString>;
  template <class T>
  using Obj = const std::shared_ptr<T>&;

  virtual ~MeetingRoomStateDelegate() = default;

  virtual void OnUserOnline(Obj<RoomUserInfoObj>) {}
  virtual void OnUserEnter(Obj<RoomUserInfoObj>) {}
  virtual void OnUserListEnter(Obj<NSArray>) {}
  virtual void OnUserLeave(UInt) {}
  virtual void OnSyncOver(Int) {}
  virtual void OnUserAVInfoState(UInt) {}
  virtual void OnUserAudioState(UInt /*user*/, uint8_t /*bMediaID*/, uint8_t /*bAudioState*/) {}
  virtual void OnUserDataState(UInt, uint8_t /*bDataState*/) {}
  virtual void OnUserVideoState(UInt, uint8_t /*bState*/, uint8_t /*bID*/) {}
  virtual void OnUserVNCState(UInt, uint8_t /*bVNCState*/) {}
  virtual void OnUserVNCAudioState(UInt, uint8_t /*bAudioShareID*/) {}
  virtual void OnUserMediaShare(UInt, uint8_t /*bAudioShareID*/, uint8_t /*bVideoShareID*/,
                                uint8_t /*bMediaShareState*/) {}
  virtual void OnUserAudioOutMute(UInt, uint8_t /*bAudioOutMute*/) {}
  virtual void OnUserPrivateTalkState(UInt, UInt /*dwStateUserID*/, UInt /*dwDstUserID*/, uint8_t /*bPrivateTalkState*/,
                                      uint8_t /*bOldState*/) {}
  virtual void OnProprcessUserPrivateTalkState(Obj<PrivatetalkInfoObj>) {}
  virtual void OnUserUpdateInfo(Obj<RoomUserInfoObj>) {}
  virtual void OnUserWBMarkState(UInt, uint8_t) {}
  virtual void OnUserRecordState(UInt, uint8_t) {}
  virtual void OnUserSpeakerState(UInt, uint8_t) {}
  virtual void OnSetRoomMode(uint8_t) {}
  virtual void OnSetRoomLock(uint8_t) {}
  virtual void OnSetRoomRecord(uint8_t) {}
  virtual void OnChatMsg(Obj<ChatMsgInfoObj>) {}
  virtual void OnMeetingCharNotify(Int /*type*/, Int /*align*/, const Text& /*content*/, Int /*rollTime*/,
                                   Obj<NSColor> /*fontColor*/, Int /*fontSize*/) {}
  virtual void OnMeetingCharClose() {}
  virtual void OnWndState(Obj<RoomWndStateObj>, bool /*isValidFullMode*/, bool /*isNewProtocol*/) {}
  virtual void OnVNCControlState(UInt, UInt /*dwDstUserID*/, uint8_t /*bState*/) {}
  virtual void OnAudioParamRep(UInt, UInt /*dwDstUserID*/, Obj<RemoteAudioParamObj>) {}
  virtual void OnVideoParamRep(UInt, UInt /*dwDstUserID*/, Obj<RemoteVideoParamObj>) {}
  virtual RemoteParamAnswer OnSetAudioParamByRemote(Obj<AudioParamObj>) { return RemoteParamAnswer::kNotHandled; }
  virtual RemoteParamAnswer OnSetVideoParamByRemote(Obj<VideoParamObj>) { return RemoteParamAnswer::kNotHandled; }
  virtual void GetMaxVideoWidth(UInt*, UInt*) {}
  virtual void OnCameraParamRep(UInt, UInt /*dwDstUserID*/, Obj<NSArray> /*lsparam*/) {}
  virtual void OnKnockUserNotify(UInt, const Text& /*szDisplayName*/, bool /*bInLine*/) {}
  virtual void OnSendFileNotify(UInt, const Text& /*guid*/, const Text& /*strName*/, UInt /*dwSize*/,
                                UInt /*dwCheckCode*/, UInt /*wSrvAppID*/, const Text& /*strSrvAddrLink*/) {}
  virtual void OnTransDataFileStatus(UInt, UInt /*dwDstUserID*/, const Text& /*guid*/, uint8_t /*bValue*/) {}
  virtual void OnAVMixParamRep(Obj<NSObject>, Obj<NSObject>) {}
  virtual void OnSysMsg(Int /*type*/, const Text& /*szMsg*/) {}
  virtual void OnStartQuickRollCall(UInt, const Text& /*guid*/, UInt /*dwDuration*/) {}
  virtual void OnStopQuickRollCall(UInt, const Text& /*guid*/) {}
  virtual void OnAckQuickRollCall(UInt, UInt /*dwDstUserID*/, const Text& /*guid*/) {}
  virtual void OnUserRight(UInt, uint8_t /*bUserRight*/) {}
  virtual void OnReqChairRightRet(UInt, Int /*nResult*/) {}
  virtual void OnRoomEnableChat(bool) {}
  virtual void OnRoomEnableP2PChat(bool) {}
  virtual void OnRoomEnablePubChat(bool) {}
  virtual void OnRoomEnableSendFile(bool) {}
  virtual void OnRoomEnableSaveWB(bool) {}
  virtual void OnRoomReservePresenterVideo(bool) {}
  virtual void OnRoomEnableVoiceMotivation(bool) {}
  virtual void OnUserEnableChat(UInt, bool /*bEnableChat*/) {}
  virtual void OnVideoPollPreNotify(UInt, UInt /*dwVideoUserID*/, uint8_t /*bID*/, UInt /*dwRemainTime*/) {}
  virtual void OnOSDParamNoitfy(Obj<NSObject>) {}
  virtual void OnSilentNotify() {}
  virtual void OnUserKicked(UInt) {}
  virtual void OnCloseRoom(Int /*reason*/) {}
  virtual void OnStartVote(UInt, Obj<VoteInfoObj>) {}
  virtual void OnStopVote(UInt, UInt /*dwVoteID*/) {}
  virtual void OnCloseVote(UInt, UInt /*dwVoteID*/) {}
  virtual void OnBrdVoteResult(UInt, Obj<VoteInfoObj>) {}
  virtual void OnVoteResult(UInt, UInt /*dwVoteID*/, bool /*bGiveup*/, Obj<NSMutableArray> /*result*/) {}
  virtual void OnAddFile(Obj<FileListItemObj>) {}
  virtual void OnDelFile(const Text& /*guid*/) {}
  virtual void OnAddDir(Obj<FileListItemObj>) {}
  virtual void OnDelDir(const Text& /*guid*/) {}
  virtual void OnRenameRep(const Text& /*guid*/, const Text& /*wszFileDisaplayName*/, uint16_t /*wResult*/) {}
  virtual void OnMoveFileRep(const Text& /*guid*/, const Text& /*guidParent*/, uint16_t /*wResult*/) {}
  virtual void OnCreateGroupRoomMsg(Obj<NSArray>) {}
  virtual void OnUserGroupStateMsg(UInt, uint8_t /*bState*/) {}
  virtual void OnUserEnterGroupRoomRep(UInt, Obj<GroupRoomInfoObj>, uint8_t /*bRight*/) {}
  virtual void OnUserEnterMainRoomRep(UInt) {}
  virtual void OnCloseGroupRoomMsg(Obj<NSArray>) {}
  virtual void OnSessionReconnecting(UInt) {}
  virtual void OnSessionReconnected(UInt) {}
  virtual void OnSessionClosed(UInt) {}
  virtual void OnAVMPLoginResult(UInt) {}
  virtual void OnMainRoomUserOnline(Obj<RoomUserInfoObj>) {}
  virtual void OnMainRoomUserEnter(Obj<RoomUserInfoObj>) {}
  virtual void OnMainRoomUserLeave(UInt) {}
  virtual void OnMainRoomUserAVInfoState(UInt) {}
  virtual void OnMainRoomUserAudioState(UInt, uint8_t /*bMediaID*/, uint8_t /*bAudioState*/) {}
  virtual void OnMainRoomUserDataState(UInt, uint8_t /*bDataState*/) {}
  virtual void OnMainRoomUserVideoState(UInt, uint8_t /*bState*/, uint8_t /*bID*/) {}
  virtual void OnMainRoomUserAudioOutMute(UInt, uint8_t /*bAudioOutMute*/) {}
  virtual void OnMainRoomUserPrivateTalkState(UInt, UInt, UInt, uint8_t, uint8_t) {}
  virtual void OnMainRoomUserRight(UInt, uint8_t) {}
  virtual void OnMainRoomUserEnableChat(UInt, bool) {}
  virtual void OnMainRoomUserGroupStateMsg(UInt, uint8_t) {}
  virtual void OnMainRoomUserUpdateInfo(Obj<RoomUserInfoObj>) {}
  virtual void OnMainRoomUserKicked(UInt) {}
  virtual void OnMainRoomCloseRoom(Int) {}
  virtual void OnMainRoomChatMsg(UInt, UInt /*dwDstUserID*/, UInt /*dwColor*/, const Text& /*szText*/,
                                 Obj<NSObject> /*font*/) {}
  virtual void OnMainRoomSysMsg(Int, const Text&) {}
  virtual void OnSetWaterMark(bool, Int /*nTime*/) {}
  virtual void OnGetWndStateReq(UInt, UInt /*dwDstUserID*/) {}
  virtual void OnCallInvitationMsg(Obj<NSObject>) {}
  virtual void OnHangupMsg(Obj<NSObject>) {}
  virtual void OnStateMsg(Obj<NSObject>) {}
  virtual void OnCallListMsg(Obj<NSArray>) {}
  virtual void OnVideoPollingStateNotify(Obj<VideoPollingStateObj>) {}
  virtual void OnInvitationCodeReq(const Text&) {}
  virtual void OnEnableOnlineInvitation(UInt, bool /*enableOnlineInvitation*/) {}
  virtual void OnRolePermissionNotify(const Text& /*role*/, const Text& /*permission*/, bool /*state*/) {}
  virtual void OnUserPermissionNotify(UInt, const Text& /*permission*/, Int /*state*/) {}
  virtual void OnUserSharerState(Int /*userId*/, Int /*state*/) {}
  virtual void OnUserManagerState(Int /*userId*/, Int /*state*/) {}
  virtual void OnOperateRights(Int /*result*/, Obj<OperateRightsDataObj>) {}
  virtual void OnRoomEnableMultiDataSharer(bool) {}
  virtual void OnServerRecordNotify(UInt, UInt /*recordStatus*/, UInt /*recordType*/, UInt /*dwRecordStartTime*/) {}
  virtual void OnServerRecordErrorNotify(Int) {}
};
