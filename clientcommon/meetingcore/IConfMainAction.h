#pragma once
// The user interface's requests to the meeting room, made through the running
// meeting-room action, in slot order (86). Each goes to the command writer's operation
// of the same name, on the room session; none reports anything or keeps state.
//
// Threads: main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/wtypes.h"
#include "clientcommon/meetingcore/IConfMsgWriter.h"

class IConfMainAction {
 public:
  using Capability = IConfMsgWriter::Capability;
  using PermissionSet = IConfMsgWriter::PermissionSet;

  virtual void SendFile(const std::vector<uint32_t>& dstUserIds, const GUID& fileGuid, const char* fileName,
                        uint32_t size, uint32_t checkCode, uint16_t srvAppId, const char* srvAddrLink) = 0;
  virtual void RecvFileState(uint32_t srcUserId, uint32_t dstUserId, const GUID& fileGuid, uint8_t state) = 0;
  virtual void MeetingChar(const std::vector<uint32_t>& dstUserIds, int32_t type, int32_t align, int32_t duration,
                           const char* content, int32_t rollTime, int32_t fontColor, int32_t fontSize) = 0;
  virtual void MeetingCharClose() = 0;
  virtual void CmdSilent() = 0;
  virtual void KnockUserAllow(uint32_t userId, int8_t allow) = 0;
  virtual void VNCControlState(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) = 0;
  virtual void ControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command, uint8_t mediaId) = 0;
  virtual void AudioParamReq(uint32_t srcUserId, uint32_t dstUserId) = 0;
  virtual void AudioParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam& param) = 0;
  virtual void SetAudioParam(uint32_t srcUserId, uint32_t dstUserId, const AudioParam& param) = 0;
  virtual void VideoParamReq(uint32_t srcUserId, uint32_t dstUserId) = 0;
  virtual void VideoParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteVideoCapability& capability) = 0;
  virtual void SetVideoParam(uint32_t srcUserId, uint32_t dstUserId, const VideoParam& param, int8_t enableQos) = 0;
  virtual void SetVVDev(uint32_t srcUserId, uint32_t dstUserId, int32_t device) = 0;
  virtual void CameraParamReq(uint32_t srcUserId, uint32_t dstUserId) = 0;
  virtual void CameraParamRep(uint32_t srcUserId, uint32_t dstUserId, const std::vector<RemoteCameraParam>& params) = 0;
  virtual void SetCameraParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteCameraParam& param) = 0;
  virtual void WndState(const WndStateInfo& state, int8_t validFullMode) = 0;
  virtual void WndStateList(const std::vector<WndStateInfo>& states, int8_t validFullMode) = 0;
  // Sent as a list of the one state.
  virtual void TellWndState(uint32_t srcUserId, uint32_t dstUserId, const WndStateInfo& state) = 0;
  virtual void TellWndStateList(uint32_t srcUserId, uint32_t dstUserId, const std::vector<WndStateInfo>& states) = 0;
  virtual void SysMsg(uint32_t dstUserId, uint32_t sysMsgId) = 0;
  // font null: none.
  // False when the message was not sent (too long for one command, or no session).
  virtual bool ChatMsg(const ChatMsgInfo& chat, const ChatFontInfo* font) = 0;
  virtual bool ChatMsgCheckResult(const ChatMsgInfo& chat, const ChatFontInfo* font, int8_t result) = 0;
  virtual void RoomLock(uint8_t lock) = 0;
  virtual void RoomMode(uint8_t mode) = 0;
  virtual void RoomRecord(uint8_t enable) = 0;
  virtual void UserDataState(uint32_t userId, uint8_t state) = 0;
  virtual void SharerState(uint32_t userId, uint8_t state) = 0;
  virtual void ManagerState(uint32_t userId, uint8_t state) = 0;
  virtual void UserVNCState(uint32_t userId, uint8_t state) = 0;
  virtual void UserMediaShare(uint32_t userId, uint8_t audioShareId, uint8_t videoShareId, uint8_t state) = 0;
  virtual void UserAudioOutMute(uint32_t userId, uint8_t mute) = 0;
  virtual void UserPrivateTalkState(uint32_t userId, uint32_t dstUserId, uint8_t state) = 0;
  virtual void UserVideoState(uint32_t userId, uint8_t mediaId, uint8_t state) = 0;
  virtual void UserAudioState(uint32_t userId, uint8_t mediaId, uint8_t state) = 0;
  virtual void UserAvInfo(uint32_t userId, const AudioChannel& audio, int32_t defVideoDevId,
                          const std::map<uint32_t, VideoChannel>& videos) = 0;
  virtual void UserUpdateInfo(const RoomUserInfo& user) = 0;
  virtual void UserWBMarkState(uint32_t userId, uint8_t state) = 0;
  virtual void UserRecordState(uint32_t userId, uint8_t state) = 0;
  virtual void UserSpeakerState(uint32_t userId, uint8_t state) = 0;
  // description null: an empty one.
  virtual void CloseRoom(int32_t reason, const char* description) = 0;
  // Only the kicked user goes out.
  virtual void KickUser(uint32_t operatorId, uint32_t userId) = 0;
  virtual void ServerRecordStatus(int32_t status) = 0;
  virtual void InitComplete() = 0;
  virtual void ReqOfflines() = 0;
  virtual void LogoutReq(uint32_t userId, uint32_t roomId, const char* roomSrvNodeId) = 0;
  // Sent with an empty device id.
  virtual void LoginReq(int32_t clientType, int32_t terminalType, const char* roomSrvNodeId, uint32_t roomId,
                        uint32_t userId, uint32_t shortNumber, const char* userName, uint8_t userType,
                        const char* token, int32_t verifyMode, const std::string& roomPassword,
                        const Capability& capability, int32_t lanCode) = 0;
  virtual void SetRolePermission(const std::vector<std::string>& roleCodes, const PermissionSet& grant,
                                 const PermissionSet& withdraw) = 0;
  virtual void SetUserPermission(uint32_t userId, const PermissionSet& grant, const PermissionSet& withdraw) = 0;
  virtual void RequestOperRight(int8_t operation, uint8_t rightType) = 0;
  virtual void QueryOperateRights(const OperateRightInfo& right) = 0;
  virtual void AVMixParamReq() = 0;
  virtual void SetAVMixParam(int8_t useDefault, const AVMixAudioParam& audio, const AVMixVideoParam& video) = 0;
  virtual void AVMixOSDParam(const ::AVMixOSDParam& osd) = 0;
  virtual void StartQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, const GUID& rollCall,
                                  int32_t duration) = 0;
  virtual void StopQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                 const GUID& rollCall) = 0;
  virtual void AckQuickRollCall(uint32_t srcUserId, uint32_t dstUserId, const GUID& rollCall) = 0;
  // chairPassword null: an empty one.
  virtual void ReqChairRight(uint8_t chairRight, const char* chairPassword) = 0;
  virtual void RoomEnableChat(uint8_t enable) = 0;
  virtual void RoomEnableP2PChat(uint8_t enable) = 0;
  virtual void RoomEnablePubChat(uint8_t enable) = 0;
  virtual void RoomEnableSendFile(uint8_t enable) = 0;
  virtual void RoomEnableSaveWB(uint8_t enable) = 0;
  virtual void RoomReservePresenterVideo(uint8_t enable) = 0;
  virtual void RoomEnableVoiceMotivation(uint8_t enable) = 0;
  virtual void UserEnableChat(uint32_t userId, uint8_t enable) = 0;
  virtual void VideoPollPreNotify(uint32_t srcUserId, uint32_t userId, uint8_t mediaId, int32_t remainTime) = 0;
  virtual void StartVote(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, const CVoteInfo& vote) = 0;
  virtual void StopVote(uint32_t srcUserId, uint32_t voteId) = 0;
  virtual void CloseVote(uint32_t srcUserId, uint32_t voteId) = 0;
  virtual void BrdVoteResult(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, const CVoteInfo& vote) = 0;
  virtual void VoteResult(uint32_t srcUserId, uint32_t dstUserId, uint32_t voteId, int8_t giveUp,
                          const std::vector<VoteAnswer>& answers) = 0;
  virtual void CreateGroupRoom(const std::vector<GroupRoomInfo>& rooms) = 0;
  virtual void InviteGroupRoomUser(uint32_t roomId, const std::map<uint32_t, uint32_t>& userRights) = 0;
  virtual void UserEnterMainRoomReq(const std::vector<uint32_t>& userIds) = 0;
  virtual void UserGroupState(uint32_t userId, uint8_t state) = 0;
  // Goes out on the session given.
  virtual void CloseGroupRoom(const std::vector<uint32_t>& roomIds, uint16_t sessionId) = 0;
  virtual void UserCmd6748(uint32_t srcUserId) = 0;
  virtual void UserCmd6749(uint32_t srcUserId, uint32_t dstUserId) = 0;
  virtual void WaterMarkState(uint8_t state, int32_t timer) = 0;
  virtual void CallUserReq(const std::vector<CallUserInfo>& callees, int32_t callType) = 0;
  virtual void CallUserListReq(const std::vector<CallUserInfo>& callees, int32_t callType) = 0;
  virtual void CallUserAnswer(uint32_t callerUserId, uint32_t roomId, int32_t callType) = 0;
  virtual void SendInvitationCodeCmd() = 0;
 protected:
  ~IConfMainAction() = default;
};
