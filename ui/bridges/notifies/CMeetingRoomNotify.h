#pragma once
// The in-meeting state's (6) notify: every room event of the meeting core reaches the
// meeting window's delegate as value objects made for the call, on the calling thread.
// The delegate is held weakly (a freed window hears nothing) and kept alive for the
// length of each call. Screen-share and media-share events of others are dropped unless
// the share helper lets the local user see them. The two answering operations refuse a
// remote change unless a live delegate handles the message and agrees. Owned by the
// in-meeting adaptor, which registers it with the state and the file dispatcher.
//
// Threads: main thread (the file-list events on the file dispatcher's thread).
#include <cstdint>
#include <memory>
#include <vector>

#include "clientcommon/meetingcore/IConfMainNotify.h"
#include "ui/bridges/notifies/MeetingRoomStateDelegate.h"

class CMeetingRoomNotify final : public MainRoomConfStateCallback {
 public:
  virtual ~CMeetingRoomNotify() = default;

  void OnActionResult(uint32_t /*result*/) override {}
  void OnRolePermissionNotify(const char* roleCode, const char* permission, int32_t index, bool state) override;
  void OnUserPermissionNotify(uint32_t userId, const char* permission, int32_t index, int32_t value) override;
  void OnReceiveLanguage(uint32_t /*srcUserId*/, uint32_t /*userId*/, const char* /*language*/) override {}
  void OnUserOnline(const RoomUserInfo* user) override;
  void OnUserEnter(const RoomUserInfo* user) override;
  void OnUserListEnter(const std::vector<RoomUserInfo>& users) override;
  void OnUserLeave(uint32_t userId) override;
  void OnSyncOver() override;
  void OnUserAVInfoState(uint32_t userId) override;
  void OnUserAudioState(uint32_t userId, uint8_t mediaId, uint8_t state) override;
  void OnUserDataState(uint32_t userId, uint8_t state) override;
  void OnUserVideoState(uint32_t userId, uint8_t state, uint8_t mediaId) override;
  void OnUserVNCState(uint32_t userId, uint8_t state) override;
  void OnUserVNCAudioState(uint32_t userId, uint8_t audioId) override;
  void OnUserMediaShare(uint32_t srcUserId, uint32_t userId, uint8_t audioShareId, uint8_t videoShareId,
                        uint8_t state) override;
  void OnUserAudioOutMute(uint32_t userId, uint8_t mute) override;
  void OnUserPrivateTalkState(uint32_t optUserId, uint32_t userId, uint32_t dstUserId, uint8_t state,
                              uint8_t oldState) override;
  void OnProprcessUserPrivateTalkState(const PrivatetalkInfo* info) override;
  void OnUserUpdateInfo(const RoomUserInfo* user) override;
  void OnUserWBMarkState(uint32_t userId, uint8_t state) override;
  void OnUserRecordState(uint32_t userId, uint8_t state) override;
  void OnUserSpeakerState(uint32_t userId, uint8_t state) override;
  void OnUserSharerState(uint32_t userId, uint8_t state) override;
  void OnUserManagerState(uint32_t userId, uint8_t state) override;
  void OnOperateRights(int32_t result, const OperateRightInfo* right) override;
  void OnSetRoomMode(uint8_t mode) override;
  void OnSetRoomLock(uint8_t lock) override;
  void OnSetRoomRecord(uint8_t record) override;
  void OnChatMsgCheck(int32_t /*serialNumber*/, uint32_t /*checkUserId*/, int8_t /*result*/) override {}
  void OnMeetingCharNotify(int32_t type, int32_t align, const char* content, int32_t rollTime, int32_t fontColor,
                           int32_t fontSize) override;
  void OnMeetingCharClose() override;
  void OnWndState(const std::vector<WndStateInfo>& screens, uint8_t validFullMode, uint8_t newForm) override;
  void OnChatMsg(const ChatMsgInfo* chat, const ChatFontInfo* font) override;
  void OnVNCControlState(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) override;
  void OnAudioParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam* param) override;
  void OnVideoParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteVideoCapability* capability) override;
  bool OnSetAudioParamByRemote(uint32_t srcUserId, const RemoteAudioParam* param) override;
  bool OnSetVideoParamByRemote(uint32_t srcUserId, const VideoParam* param) override;
  void OnCameraParamRep(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/,
                        const std::vector<RemoteCameraParam>& /*params*/) override {}
  void OnKnockUserNotify(uint32_t userId, const char* displayName, const char* nickName, int8_t online) override;
  void OnSendFile(uint32_t /*srcUserId*/, const GUID& /*guid*/, const char* /*name*/, uint32_t /*size*/,
                  uint32_t /*checkCode*/, uint16_t /*srvAppId*/, const char* /*srvAddrLink*/) override {}
  void OnRecvFileState(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, const GUID& /*guid*/,
                       uint8_t /*state*/) override {}
  void OnGroupRoomName(const char* /*name*/) override {}
  void OnAVMixParamRep(const AVMixAudioParam* /*audio*/, const AVMixVideoParam* /*video*/) override {}
  void OnSysMsg(int32_t type, const char* text) override;
  void OnStartQuickRollCall(uint32_t srcUserId, const GUID& guid, int32_t duration) override;
  void OnStopQuickRollCall(uint32_t srcUserId, const GUID& guid) override;
  void OnAckQuickRollCall(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, const GUID& /*guid*/) override {}
  void OnUserRight(uint32_t userId, uint8_t right) override;
  void OnReqChairRightRet(uint8_t chairRight, int32_t result) override;
  void OnRoomEnableChatMsgCheck(int8_t /*enable*/) override {}
  void OnRoomEnableChat(int8_t enable) override;
  void OnRoomEnableP2PChat(int8_t enable) override;
  void OnRoomEnablePubChat(int8_t enable) override;
  void OnRoomEnableSendFile(int8_t enable) override;
  void OnRoomEnableSaveWB(int8_t enable) override;
  void OnRoomReservePresenterVideo(int8_t enable) override;
  void OnRoomEnableVoiceMotivation(int8_t enable) override;
  void OnUserEnableChat(uint32_t userId, uint8_t enable) override;
  void OnVideoPollPreNotify(uint32_t srcUserId, uint32_t userId, uint8_t mediaId, int32_t remainTime) override;
  void OnRoomEnableMultiDataSharer(uint8_t enable) override;
  void OnAVMixOSDParam(const AVMixOSDParam* /*osd*/) override {}
  void OnSilentNotify() override;
  void OnUserKicked(uint32_t kickId) override;
  void OnCloseRoom(int32_t reason) override;
  void OnStartVote(uint32_t srcUserId, const CVoteInfo* vote) override;
  void OnStopVote(uint32_t srcUserId, uint32_t voteId) override;
  void OnCloseVote(uint32_t srcUserId, uint32_t voteId) override;
  void OnBrdVoteResult(uint32_t srcUserId, const CVoteInfo* vote) override;
  void OnVoteResult(uint32_t srcUserId, uint32_t voteId, int8_t giveUp,
                    const std::vector<VoteAnswer>& answers) override;
  void OnAddFile(const void* item) override;
  void OnDelFile(const void* item) override;
  void OnAddDir(const void* item) override;
  void OnDelDir(const void* item) override;
  void OnRenameRep(const void* reply) override;
  void OnMoveFileRep(const void* reply) override;
  void OnGroupRoomInfo(const std::vector<GroupRoomInfo>& /*rooms*/) override {}
  void OnUserGroupStateMsg(uint32_t userId, uint8_t state) override;
  void OnGroupRoomInvite(uint32_t /*srcUserId*/, const GroupRoomInfo* /*room*/, uint8_t /*right*/) override {}
  void OnUserEnterMainRoomRep(uint32_t srcUserId) override;
  void OnCloseGroupRoom(const std::vector<uint32_t>& /*roomIds*/) override {}
  void OnSessionReconnecting(uint16_t sessionId) override;
  void OnSessionReconnected(uint16_t sessionId) override;
  void OnSessionClosed(uint16_t sessionId) override;
  void OnAVMPLoginResult(uint32_t result) override;
  void OnMainRoomUserOnline(const RoomUserInfo* user) override;
  void OnMainRoomUserEnter(const RoomUserInfo* user) override;
  void OnMainRoomUserLeave(uint32_t userId) override;
  void OnMainRoomUserAVInfoState(uint32_t userId) override;
  void Spare90() override {}
  void Spare91() override {}
  void Spare92() override {}
  void Spare93() override {}
  void Spare94() override {}
  void Spare95() override {}
  void Spare96() override {}
  void Spare97() override {}
  void Spare98() override {}
  void Spare99() override {}
  void Spare100() override {}
  void Spare101() override {}
  void Spare102() override {}
  void Spare103() override {}
  void OnSetWaterMark(uint8_t state, int32_t timer) override;
  void OnGetWndStateReq(uint32_t srcUserId, uint32_t dstUserId) override;
  void Spare106() override {}
  void Spare107() override {}
  void Spare108() override {}
  void Spare109() override {}
  void Spare110() override {}
  void OnTellWndState(const std::vector<WndStateInfo>& screens) override;
  void OnCallUserListResult(const std::vector<CallUserInfo>& /*callees*/) override {}
  void OnCallUserStateChanged(const CallUserInfo* /*callee*/) override {}
  void OnCallUserAnswered(const CallUserInfo* /*callee*/) override {}
  void OnCallUserListAdded(const CallUserInfo* /*callee*/, bool /*added*/) override {}
  void Spare116() override {}
  void Spare117() override {}
  void OnRoomH323Video(uint8_t /*mode*/, uint8_t /*count*/) override {}
  void Spare119() override {}
  void OnServerRecordNotify(uint32_t srcUserId, uint8_t status, uint8_t type, uint32_t startTime) override;
  void OnServerRecordErrorNotify(int32_t error) override;
  void OnControlCamera(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, uint8_t /*command*/,
                       uint8_t /*mediaId*/) override {}
  void OnVideoPollingStateNotify(const VideoPollingStateInfo* state) override;
  void OnVideoPollingNotify(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/) override {}
  void OnVideoPolling(const std::vector<VideoPollingInfo>& /*polls*/) override {}
  void Spare126() override {}
  void Spare127() override {}
  void OnInvitationCodeReq(const char* inviteCode) override;
  void OnEnableOnlineInvitation(uint32_t userId, uint8_t enable) override;
  void OnStartMeetingRoom(HandlerMsg* /*msg*/) override {}
  void OnConfStateEvent14(HandlerMsg* /*msg*/) override {}
  void OnConfStateEvent15(HandlerMsg* /*msg*/) override {}
  void OnExitMeetingRoom(HandlerMsg* /*msg*/) override {}

  std::weak_ptr<MeetingRoomStateDelegate> delegate;

 private:
  void ForwardWndState(const std::vector<WndStateInfo>& screens, bool validFullMode, bool newForm);
};
