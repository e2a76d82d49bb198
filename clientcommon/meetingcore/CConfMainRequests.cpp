// The meeting room's requests: each goes to the writer's operation of the same name.
#include "clientcommon/meetingcore/CConfMainRequests.h"

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/WndStateInfo.h"

namespace {

// Null without a container; then the request is dropped.
IConfMsgWriter* RequestWriter() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  return container ? container->GetConfMsgProcessor() : nullptr;
}

}  // namespace

#define FORWARD(call)                                  \
  do {                                                 \
    if (IConfMsgWriter* writer = RequestWriter()) writer->call; \
  } while (0)

void CConfMainRequests::SendFile(const std::vector<uint32_t>& dstUserIds, const GUID& fileGuid, const char* fileName,
                               uint32_t size, uint32_t checkCode, uint16_t srvAppId, const char* srvAddrLink) {
  FORWARD(WriteSendFile(dstUserIds, fileGuid, fileName, size, checkCode, srvAppId, srvAddrLink));
}
void CConfMainRequests::RecvFileState(uint32_t srcUserId, uint32_t dstUserId, const GUID& fileGuid, uint8_t state) {
  FORWARD(WriteRecvFileState(srcUserId, dstUserId, fileGuid, state));
}
void CConfMainRequests::MeetingChar(const std::vector<uint32_t>& dstUserIds, int32_t type, int32_t align,
                                  int32_t duration, const char* content, int32_t rollTime, int32_t fontColor,
                                  int32_t fontSize) {
  FORWARD(WriteMeetingChar(dstUserIds, type, align, duration, content, rollTime, fontColor, fontSize));
}
void CConfMainRequests::MeetingCharClose() { FORWARD(WriteMeetingCharClose()); }
void CConfMainRequests::CmdSilent() { FORWARD(WriteCmdSilent()); }
void CConfMainRequests::KnockUserAllow(uint32_t userId, int8_t allow) { FORWARD(WriteKnockUserAllow(userId, allow)); }
void CConfMainRequests::VNCControlState(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) {
  FORWARD(WriteVNCControlState(srcUserId, dstUserId, state));
}
void CConfMainRequests::ControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command, uint8_t mediaId) {
  FORWARD(WriteControlCamera(srcUserId, dstUserId, command, mediaId));
}
void CConfMainRequests::AudioParamReq(uint32_t srcUserId, uint32_t dstUserId) {
  FORWARD(WriteAudioParamReq(srcUserId, dstUserId));
}
void CConfMainRequests::AudioParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam& param) {
  FORWARD(WriteAudioParamRep(srcUserId, dstUserId, param));
}
void CConfMainRequests::SetAudioParam(uint32_t srcUserId, uint32_t dstUserId, const AudioParam& param) {
  FORWARD(WriteSetAudioParam(srcUserId, dstUserId, param));
}
void CConfMainRequests::VideoParamReq(uint32_t srcUserId, uint32_t dstUserId) {
  FORWARD(WriteVideoParamReq(srcUserId, dstUserId));
}
void CConfMainRequests::VideoParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteVideoCapability& capability) {
  FORWARD(WriteVideoParamRep(srcUserId, dstUserId, capability));
}
void CConfMainRequests::SetVideoParam(uint32_t srcUserId, uint32_t dstUserId, const VideoParam& param,
                                    int8_t enableQos) {
  FORWARD(WriteSetVideoParam(srcUserId, dstUserId, param, enableQos));
}
void CConfMainRequests::SetVVDev(uint32_t srcUserId, uint32_t dstUserId, int32_t device) {
  FORWARD(WriteSetVVDev(srcUserId, dstUserId, device));
}
void CConfMainRequests::CameraParamReq(uint32_t srcUserId, uint32_t dstUserId) {
  FORWARD(WriteCameraParamReq(srcUserId, dstUserId));
}
void CConfMainRequests::CameraParamRep(uint32_t srcUserId, uint32_t dstUserId,
                                     const std::vector<RemoteCameraParam>& params) {
  FORWARD(WriteCameraParamRep(srcUserId, dstUserId, params));
}
void CConfMainRequests::SetCameraParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteCameraParam& param) {
  FORWARD(WriteSetCameraParam(srcUserId, dstUserId, param));
}
void CConfMainRequests::WndState(const WndStateInfo& state, int8_t validFullMode) {
  FORWARD(WriteWndState(state, validFullMode));
}
void CConfMainRequests::WndStateList(const std::vector<WndStateInfo>& states, int8_t validFullMode) {
  FORWARD(WriteWndStateList(states, validFullMode));
}
void CConfMainRequests::TellWndState(uint32_t srcUserId, uint32_t dstUserId, const WndStateInfo& state) {
  FORWARD(WriteTellWndState(srcUserId, dstUserId, std::vector<WndStateInfo>{state}));
}
void CConfMainRequests::TellWndStateList(uint32_t srcUserId, uint32_t dstUserId,
                                       const std::vector<WndStateInfo>& states) {
  FORWARD(WriteTellWndState(srcUserId, dstUserId, states));
}
void CConfMainRequests::SysMsg(uint32_t dstUserId, uint32_t sysMsgId) { FORWARD(WriteSysMsg(dstUserId, sysMsgId)); }
bool CConfMainRequests::ChatMsg(const ChatMsgInfo& chat, const ChatFontInfo* font) {
  IConfMsgWriter* writer = RequestWriter();
  return writer && writer->WriteChatMsg(chat, font);
}
bool CConfMainRequests::ChatMsgCheckResult(const ChatMsgInfo& chat, const ChatFontInfo* font, int8_t result) {
  IConfMsgWriter* writer = RequestWriter();
  return writer && writer->WriteChatMsgCheckResult(chat, font, result);
}
void CConfMainRequests::RoomLock(uint8_t lock) { FORWARD(WriteRoomLock(lock)); }
void CConfMainRequests::RoomMode(uint8_t mode) { FORWARD(WriteRoomMode(mode)); }
void CConfMainRequests::RoomRecord(uint8_t enable) { FORWARD(WriteRoomRecord(enable)); }
void CConfMainRequests::UserDataState(uint32_t userId, uint8_t state) { FORWARD(WriteUserDataState(userId, state)); }
void CConfMainRequests::SharerState(uint32_t userId, uint8_t state) { FORWARD(WriteUserDataSharerState(userId, state)); }
void CConfMainRequests::ManagerState(uint32_t userId, uint8_t state) { FORWARD(WriteUserManagerState(userId, state)); }
void CConfMainRequests::UserVNCState(uint32_t userId, uint8_t state) { FORWARD(WriteUserVNCState(userId, state)); }
void CConfMainRequests::UserMediaShare(uint32_t userId, uint8_t audioShareId, uint8_t videoShareId, uint8_t state) {
  FORWARD(WriteUserMediaShareState(userId, audioShareId, videoShareId, state));
}
void CConfMainRequests::UserAudioOutMute(uint32_t userId, uint8_t mute) { FORWARD(WriteUserAudioOutMute(userId, mute)); }
void CConfMainRequests::UserPrivateTalkState(uint32_t userId, uint32_t dstUserId, uint8_t state) {
  FORWARD(WriteUserPrivateTalkState(userId, dstUserId, state));
}
void CConfMainRequests::UserVideoState(uint32_t userId, uint8_t mediaId, uint8_t state) {
  FORWARD(WriteUserVideoState(userId, mediaId, state));
}
void CConfMainRequests::UserAudioState(uint32_t userId, uint8_t mediaId, uint8_t state) {
  FORWARD(WriteUserAudioState(userId, mediaId, state));
}
void CConfMainRequests::UserAvInfo(uint32_t userId, const AudioChannel& audio, int32_t defVideoDevId,
                                 const std::map<uint32_t, VideoChannel>& videos) {
  FORWARD(WriteUserAvInfo(userId, audio, defVideoDevId, videos));
}
void CConfMainRequests::UserUpdateInfo(const RoomUserInfo& user) { FORWARD(WriteUserUpdateInfo(user)); }
void CConfMainRequests::UserWBMarkState(uint32_t userId, uint8_t state) { FORWARD(WriteUserWBMarkState(userId, state)); }
void CConfMainRequests::UserRecordState(uint32_t userId, uint8_t state) { FORWARD(WriteUserRecordState(userId, state)); }
void CConfMainRequests::UserSpeakerState(uint32_t userId, uint8_t state) {
  FORWARD(WriteUserSpeakerState(userId, state));
}
void CConfMainRequests::CloseRoom(int32_t reason, const char* description) {
  FORWARD(WriteCloseRoom(reason, description));
}
void CConfMainRequests::KickUser(uint32_t operatorId, uint32_t userId) { FORWARD(WriteKickUser(operatorId, userId)); }
void CConfMainRequests::ServerRecordStatus(int32_t status) { FORWARD(WriteServerRecordStatus(status)); }
void CConfMainRequests::InitComplete() { FORWARD(WriteInitComplete()); }
void CConfMainRequests::ReqOfflines() { FORWARD(WriteReqOfflines()); }
void CConfMainRequests::LogoutReq(uint32_t userId, uint32_t roomId, const char* roomSrvNodeId) {
  FORWARD(WriteLogoutReq(userId, roomId, roomSrvNodeId));
}
void CConfMainRequests::LoginReq(int32_t clientType, int32_t terminalType, const char* roomSrvNodeId, uint32_t roomId,
                               uint32_t userId, uint32_t shortNumber, const char* userName, uint8_t userType,
                               const char* token, int32_t verifyMode, const std::string& roomPassword,
                               const Capability& capability, int32_t lanCode) {
  const std::string password = roomPassword;
  FORWARD(WriteLoginReq(clientType, terminalType, roomSrvNodeId, roomId, userId, shortNumber, userName, userType, token,
                        verifyMode, password.c_str(), capability, lanCode, ""));
}
void CConfMainRequests::SetRolePermission(const std::vector<std::string>& roleCodes, const PermissionSet& grant,
                                        const PermissionSet& withdraw) {
  FORWARD(WriteSetRolePermission(roleCodes, grant, withdraw));
}
void CConfMainRequests::SetUserPermission(uint32_t userId, const PermissionSet& grant, const PermissionSet& withdraw) {
  FORWARD(WriteSetUserPermission(userId, grant, withdraw));
}
void CConfMainRequests::RequestOperRight(int8_t operation, uint8_t rightType) {
  FORWARD(WriteRequestOperRight(operation, rightType));
}
void CConfMainRequests::QueryOperateRights(const OperateRightInfo& right) { FORWARD(WriteQueryOperateRights(right)); }
void CConfMainRequests::AVMixParamReq() { FORWARD(WriteAVMixParamReq()); }
void CConfMainRequests::SetAVMixParam(int8_t useDefault, const AVMixAudioParam& audio, const AVMixVideoParam& video) {
  FORWARD(WriteSetAVMixParam(useDefault, audio, video));
}
void CConfMainRequests::AVMixOSDParam(const ::AVMixOSDParam& osd) { FORWARD(WriteAVMixOSDParam(osd)); }
void CConfMainRequests::StartQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                         const GUID& rollCall, int32_t duration) {
  FORWARD(WriteStartQuickRollCall(srcUserId, dstUserIds, rollCall, duration));
}
void CConfMainRequests::StopQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                        const GUID& rollCall) {
  FORWARD(WriteStopQuickRollCall(srcUserId, dstUserIds, rollCall));
}
void CConfMainRequests::AckQuickRollCall(uint32_t srcUserId, uint32_t dstUserId, const GUID& rollCall) {
  FORWARD(WriteAckQuickRollCall(srcUserId, dstUserId, rollCall));
}
void CConfMainRequests::ReqChairRight(uint8_t chairRight, const char* chairPassword) {
  FORWARD(WriteReqChairRight(chairRight, chairPassword));
}
void CConfMainRequests::RoomEnableChat(uint8_t enable) { FORWARD(WriteRoomEnableChat(enable)); }
void CConfMainRequests::RoomEnableP2PChat(uint8_t enable) { FORWARD(WriteRoomEnableP2PChat(enable)); }
void CConfMainRequests::RoomEnablePubChat(uint8_t enable) { FORWARD(WriteRoomEnablePubChat(enable)); }
void CConfMainRequests::RoomEnableSendFile(uint8_t enable) { FORWARD(WriteRoomEnableSendFile(enable)); }
void CConfMainRequests::RoomEnableSaveWB(uint8_t enable) { FORWARD(WriteRoomEnableSaveWB(enable)); }
void CConfMainRequests::RoomReservePresenterVideo(uint8_t enable) { FORWARD(WriteRoomReservePresenterVideo(enable)); }
void CConfMainRequests::RoomEnableVoiceMotivation(uint8_t enable) { FORWARD(WriteRoomEnableVoiceMotivation(enable)); }
void CConfMainRequests::UserEnableChat(uint32_t userId, uint8_t enable) { FORWARD(WriteUserEnableChat(userId, enable)); }
void CConfMainRequests::VideoPollPreNotify(uint32_t srcUserId, uint32_t userId, uint8_t mediaId, int32_t remainTime) {
  FORWARD(WriteVideoPollPreNotify(srcUserId, userId, mediaId, remainTime));
}
void CConfMainRequests::StartVote(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, const CVoteInfo& vote) {
  FORWARD(WriteStartVote(srcUserId, dstUserIds, vote));
}
void CConfMainRequests::StopVote(uint32_t srcUserId, uint32_t voteId) { FORWARD(WriteStopVote(srcUserId, voteId)); }
void CConfMainRequests::CloseVote(uint32_t srcUserId, uint32_t voteId) { FORWARD(WriteCloseVote(srcUserId, voteId)); }
void CConfMainRequests::BrdVoteResult(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                    const CVoteInfo& vote) {
  FORWARD(WriteBrdVoteResult(srcUserId, dstUserIds, vote));
}
void CConfMainRequests::VoteResult(uint32_t srcUserId, uint32_t dstUserId, uint32_t voteId, int8_t giveUp,
                                 const std::vector<VoteAnswer>& answers) {
  FORWARD(WriteVoteResult(srcUserId, dstUserId, voteId, giveUp, answers));
}
void CConfMainRequests::CreateGroupRoom(const std::vector<GroupRoomInfo>& rooms) { FORWARD(WriteCreateGroupRoom(rooms)); }
void CConfMainRequests::InviteGroupRoomUser(uint32_t roomId, const std::map<uint32_t, uint32_t>& userRights) {
  FORWARD(WriteInviteGroupRoomUser(roomId, userRights));
}
void CConfMainRequests::UserEnterMainRoomReq(const std::vector<uint32_t>& userIds) {
  FORWARD(WriteUserEnterMainRoomReq(userIds));
}
void CConfMainRequests::UserGroupState(uint32_t userId, uint8_t state) { FORWARD(WriteUserGroupState(userId, state)); }
void CConfMainRequests::CloseGroupRoom(const std::vector<uint32_t>& roomIds, uint16_t sessionId) {
  FORWARD(WriteCloseGroupRoom(roomIds, sessionId));
}
void CConfMainRequests::UserCmd6748(uint32_t srcUserId) { FORWARD(WriteUserCmd6748(srcUserId)); }
void CConfMainRequests::UserCmd6749(uint32_t srcUserId, uint32_t dstUserId) {
  FORWARD(WriteUserCmd6749(srcUserId, dstUserId));
}
void CConfMainRequests::WaterMarkState(uint8_t state, int32_t timer) { FORWARD(WriteWaterMarkState(state, timer)); }
void CConfMainRequests::CallUserReq(const std::vector<CallUserInfo>& callees, int32_t callType) {
  FORWARD(WriteCallUserReq(callees, callType));
}
void CConfMainRequests::CallUserListReq(const std::vector<CallUserInfo>& callees, int32_t callType) {
  FORWARD(WriteCallUserListReq(callees, callType));
}
void CConfMainRequests::CallUserAnswer(uint32_t callerUserId, uint32_t roomId, int32_t callType) {
  FORWARD(WriteCallUserAnswer(callerUserId, roomId, callType));
}
void CConfMainRequests::SendInvitationCodeCmd() {
  meetingcore::CoreLog("CConfMainAction::SendInvitationCodeCmd.\n");
  FORWARD(WriteInvitationCodeReq());
}

#undef FORWARD
