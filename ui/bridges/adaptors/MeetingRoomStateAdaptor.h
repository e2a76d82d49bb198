#pragma once
// The in-meeting command surface: the adaptor of the meeting-room state (6). Each
// request of the meeting windows becomes one call of the running meeting action, which
// writes one command to the room server; without a held state or a running action a
// request sends nothing (steps listed before the core call still run). Value objects are
// converted first; a conversion that fails suppresses the request. Results of the core
// are not reported. The adaptor's notify, a CMeetingRoomNotify forwarding to the
// delegate (an object adopting MeetingRoomStateDelegate, held weakly), goes to the state
// and to the container's file-notify dispatcher, and is taken back from both when the
// adaptor goes.
//
// Threads: main thread only, like the meeting action and the command writer.
#include <cstdint>
#include <memory>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/BaseStateAdaptor.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/foundation/models/WndStateObjects.h"

class IConfMainAction;
class IConfMainNotify;

using NSUInteger = uint64_t;
using NSInteger = long long;

// A GUID passed by value to the ignored requests.
struct _guid_adaptor {
  uint64_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};
};

class MeetingRoomStateAdaptor final : public BaseStateAdaptor, public BaseStateAdaptorProtocol {
 public:
  ~MeetingRoomStateAdaptor() override;
  void setUICallback(const Id& delegate) override;

  // Lifecycle.
  void startMeetingRoom();
  void exitMeetingRoom();
  void reconnectMeetingRoom();
  // The adaptor forgets its state and forwards nothing from now on.
  void resetMeetingRoom();

  // Room control.
  void RoomLock(uint8_t lock);
  void RoomMode(uint8_t mode);
  void RoomRecord(uint8_t record);
  void CloseRoom(NSUInteger reason, const NSString* szDesc);
  void KickUser(NSUInteger srcUserId, NSUInteger dwKickedUserID);
  void WriteServerRecordStatus(NSInteger status);
  void InitComplete();
  void ReqOfflines();
  void LogoutReq(NSUInteger userId, NSUInteger dwRoomID, const NSString* szRoomSrvNodeID);
  void CmdSilent();
  void ReqChairRight(uint8_t chairRight, const NSString* szChairPwd);
  void RoomEnableChat(uint8_t enable);
  void RoomEnableP2PChat(uint8_t enable);
  void RoomEnablePubChat(uint8_t enable);
  void RoomEnableSendFile(uint8_t enable);
  void RoomEnableSaveWB(uint8_t enable);
  void RoomReservePresenterVideo(uint8_t enable);
  // Straight to the container's command writer: goes out after the exit too.
  void SendInvitationCodeCmd();

  // Users, roles and rights.
  void UserDataState(NSUInteger userId, uint8_t bDataState);
  void SharerStateWithUserId(NSInteger userId, uint8_t state);
  void ManagerStateWithUserId(NSInteger userId, uint8_t state);
  // State 0 first asks the operate rights of kind 4 for the user.
  void UserVNCState(NSUInteger userId, uint8_t bVNCState);
  // First asks the operate rights of kind 5 for the user, whatever the ids.
  void UserMediaShare(NSUInteger userId, uint8_t bAudioShareID, uint8_t bVideoShareID);
  void UserAudioOutMute(NSUInteger userId, uint8_t bAudioOutMute);
  void UserPrivateTalkState(NSUInteger userId, NSUInteger dwDstUserID, uint8_t bState);
  void UserVideoState(NSUInteger userId, uint8_t bID, uint8_t bState);
  // State 2 for the local user first runs the microphone check.
  void UserAudioState(NSUInteger userId, uint8_t bID, uint8_t bState);
  void UserAvInfo(NSUInteger userId, const AudioChannelObj* audioChannel, const NSDictionary* mapVideoChannel);
  void UserUpdateInfo(const RoomUserInfoObj* user);
  void UserWBMarkState(NSUInteger userId, uint8_t bMarkState);
  void UserEnableChat(NSUInteger userId, uint8_t bEnableChat);
  void SetRolePermissionWithRoles(const NSArray* roles, const NSArray* add, const NSArray* remove);
  void SetUserPermissionWithUser(NSInteger userId, const NSArray* add, const NSArray* remove);
  void WriteRequestOperRightWithRequest(NSInteger request, NSInteger rightType);
  void WriteQueryOperateRights(const OperateRightsDataObj* rights);

  // Remote devices and parameters.
  void VNCControlState(NSUInteger srcUserId, NSUInteger dwDstUserID, uint8_t bState);
  void ControlCamera(NSUInteger srcUserId, NSUInteger dwDstUserID, uint8_t bCtrol, uint8_t bMediaID);
  void AudioParamReq(NSUInteger srcUserId, NSUInteger dwDstUserID);
  void SetAudioParam(NSUInteger srcUserId, NSUInteger dwDstUserID, const AudioParamObj* param);
  void VideoParamReq(NSUInteger srcUserId, NSUInteger dwDstUserID);
  void SetVideoParam(NSUInteger srcUserId, NSUInteger dwDstUserID, const VideoParamObj* param, uint8_t bEnableQos);
  void SetVVDev(NSUInteger srcUserId, NSUInteger dwDstUserID, NSInteger nVDevIndex);
  void CameraParamReq(NSUInteger srcUserId, NSUInteger dwDstUserID);
  void VideoPollPreNotify(NSUInteger srcUserId, NSUInteger dwVideoUserID, uint8_t bID, NSUInteger dwRemainTime);
  void AVMixParamReq();

  // Layout and chat.
  // isNewProtocol is not used: the layout always goes in the new form.
  void OnWndState(const RoomWndStateObj* state, bool isValidFullMode, bool isNewProtocol);
  void OnTellWndState(const RoomWndStateObj* state, NSUInteger dwDstUserID);
  // Every message carries the chat font record.
  void ChatMsg(const ChatMsgInfoObj* chat);

  // Roll call and voting.
  void AckQuickRollCall(NSUInteger srcUserId, NSUInteger dwDstUserID, const NSString* guidRollCall);
  void StartVote(NSUInteger srcUserId, const NSArray* lsDstUser, const VoteInfoObj* info);
  // A new vote id (the same generator as the core's vote records).
  NSUInteger voteID();
  void StopVote(NSUInteger srcUserId, NSUInteger dwVoteID);
  void CloseVote(NSUInteger srcUserId, NSUInteger dwVoteID);
  void VoteResult(NSUInteger srcUserId, NSUInteger dwDstUserID, NSUInteger dwVoteID, uint8_t bGiveup,
                  const NSArray* result);

  // 0 room session not connected, 1 no media component, else 5 down to 1 by packet loss.
  NSInteger checkNetState();

  // The process-wide chat font every chat message carries (filled on first use).
  static const ChatFontInfo& chatFont();

  // Accepted and ignored: nothing is sent.
  void SendFileInfo(const NSArray*, _guid_adaptor, const NSString*, NSUInteger, NSUInteger, NSUInteger,
                    const NSString*) {}
  void TransDataReceiveInfo(NSUInteger, NSUInteger, _guid_adaptor, uint8_t) {}
  void CmdMeetingChar(const NSArray*, const NSString*, NSInteger, NSInteger, NSInteger) {}
  void AllowKnockNotify(NSUInteger, uint8_t) {}
  void AudioParamRep(NSUInteger, NSUInteger, const NSObject*) {}
  void VideoParamRep(NSUInteger, NSUInteger, const NSObject*) {}
  void CameraParamRep(NSUInteger, NSUInteger, const NSArray*) {}
  void SetCameraParam(NSUInteger, NSUInteger, const NSObject*) {}
  void LoginReq(NSUInteger, NSUInteger, NSUInteger, const NSString*, uint8_t, const NSString*, NSInteger,
                const NSString*) {}
  void SetAVMixParam(uint8_t, const NSObject*, const NSObject*) {}
  void SetOSDParam(const NSObject*) {}
  void StartQuickRollCall(NSUInteger, const NSArray*, _guid_adaptor, NSUInteger) {}
  void StopQuickRollCall(NSUInteger, const NSArray*, _guid_adaptor) {}
  void BrdVoteResult(NSUInteger, const NSArray*, const NSObject*) {}
  void CreateGroupRoom(const NSArray*) {}
  void EnterGroupRoomReq(NSUInteger, const NSDictionary*) {}
  void EnterMainRoomReq(const NSArray*) {}
  void UserGroupState(NSUInteger, uint8_t) {}
  void CloseGroupRoom(const NSArray*, NSUInteger) {}
  void ClientWaterMark(NSUInteger) {}
  void ClientWaterMarkRet(NSUInteger, NSUInteger) {}
  void WaterMarkStat(uint8_t, NSInteger) {}
  void CallInvitation(const NSObject*) {}
  void CallInvitationByList(const NSArray*) {}
  void Hangup(const NSObject*) {}
  void HangupByList(const NSArray*) {}
  void GetInvitationList(NSUInteger, NSUInteger) {}

 private:
  // The running action; null without a held state or before the start / after the exit.
  IConfMainAction* MainAction() const;
  IConfMainNotify* Notify() const;
  void AskOperateRights(int32_t rights, NSUInteger userId);
};
