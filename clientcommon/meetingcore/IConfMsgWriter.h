#pragma once
// The conference command writer: one operation per request, in slot order. Operations
// of the slots not declared here arrive with their commands, in their places. Each sends
// on the session set by SetSessionID and reports nothing (a request that cannot be
// packed or sent is dropped). User-to-user messages (6700) name their source and
// destination users; the room server routes them by the destination.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/wtypes.h"

struct ClientConfig;
struct LoginParam;
struct AudioChannel;
struct VideoChannel;
struct RoomUserInfo;
struct GroupRoomInfo;
struct OperateRightInfo;
struct AVMixAudioParam;
struct AVMixVideoParam;
struct AVMixOSDParam;
struct CallUserInfo;
struct ChatMsgInfo;
struct ChatFontInfo;
struct AudioParam;
struct VideoParam;
struct RemoteAudioParam;
struct RemoteVideoCapability;
struct RemoteCameraParam;
struct WndStateInfo;
class CVoteInfo;
struct VoteAnswer;
struct VideoPollingInfo;

class IConfMsgWriter {
 public:
  // The room login's capability pair: down bit rate, then mode.
  using Capability = std::pair<int32_t, int32_t>;
  // Permission names, written in sorted order.
  using PermissionSet = std::set<std::string>;

  // Slots 0 to 9: the road into and out of a room.
  virtual void WriteEntranceConfigReq(const ClientConfig& config) = 0;
  virtual void WriteFrontUserLoginReq(const ClientConfig& config, const LoginParam& login) = 0;
  virtual void WriteFrontUserLogoutReq() = 0;
  virtual void WriteFrontRoomListReq(int32_t isGetAllList) = 0;
  // preferServer null: no preference; roomPassword null: an empty one.
  virtual void WriteFrontRoomLoginReq(const char* roomPassword, const char* roomNodeId, int32_t roomId,
                                      int32_t roomAppId, const char* preferServer) = 0;
  virtual void WriteFrontRoomLoginOutReq(const char* roomNodeId, int32_t roomId) = 0;
  // shortNumber 0 leaves the number out.
  virtual void WriteLoginReq(int32_t clientType, int32_t terminalType, const char* roomSrvNodeId, uint32_t roomId,
                             uint32_t userId, uint32_t shortNumber, const char* userName, uint8_t userType,
                             const char* token, int32_t verifyMode, const char* roomPassword,
                             const Capability& capability, int32_t lanCode, const char* deviceId) = 0;
  virtual void WriteLogoutReq(uint32_t userId, uint32_t roomId, const char* roomSrvNodeId) = 0;
  virtual void WriteDeptListReq() = 0;
  virtual void WriteInitComplete() = 0;
  // Room control and participant state (6504 to 6559, 6741 to 6746), in slot order.
  virtual void WriteSetRolePermission(const std::vector<std::string>& roleCodes, const PermissionSet& grant,
                                      const PermissionSet& withdraw) = 0;
  virtual void WriteSetUserPermission(uint32_t userId, const PermissionSet& grant, const PermissionSet& withdraw) = 0;
  virtual void WriteReceiveLanguage(uint32_t userId, const char* language) = 0;
  // Slots 13 to 15: a file offer, its receive state and the caption.
  virtual void WriteSendFile(const std::vector<uint32_t>& dstUserIds, const GUID& fileGuid, const char* fileName,
                             uint32_t size, uint32_t checkCode, uint16_t srvAppId, const char* srvAddrLink) = 0;
  virtual void WriteRecvFileState(uint32_t srcUserId, uint32_t dstUserId, const GUID& fileGuid, uint8_t state) = 0;
  // An empty destination list goes as the one user 0 (everyone).
  virtual void WriteMeetingChar(const std::vector<uint32_t>& dstUserIds, int32_t type, int32_t align, int32_t duration,
                                const char* content, int32_t rollTime, int32_t fontColor, int32_t fontSize) = 0;
  virtual void WriteMeetingCharClose() = 0;
  virtual void WriteCmdSilent() = 0;
  virtual void WriteKnockUserAllow(uint32_t userId, int8_t allow) = 0;
  // Slots 19 to 30: remote control and device parameters, user to user.
  virtual void WriteVNCControlState(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) = 0;
  virtual void WriteControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command, uint8_t mediaId) = 0;
  virtual void WriteAudioParamReq(uint32_t srcUserId, uint32_t dstUserId) = 0;
  virtual void WriteAudioParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam& param) = 0;
  virtual void WriteSetAudioParam(uint32_t srcUserId, uint32_t dstUserId, const AudioParam& param) = 0;
  virtual void WriteVideoParamReq(uint32_t srcUserId, uint32_t dstUserId) = 0;
  virtual void WriteVideoParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteVideoCapability& capability) = 0;
  virtual void WriteSetVideoParam(uint32_t srcUserId, uint32_t dstUserId, const VideoParam& param,
                                  int8_t enableQos) = 0;
  virtual void WriteSetVVDev(uint32_t srcUserId, uint32_t dstUserId, int32_t device) = 0;
  virtual void WriteCameraParamReq(uint32_t srcUserId, uint32_t dstUserId) = 0;
  virtual void WriteCameraParamRep(uint32_t srcUserId, uint32_t dstUserId,
                                   const std::vector<RemoteCameraParam>& params) = 0;
  virtual void WriteSetCameraParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteCameraParam& param) = 0;
  virtual void WriteRequestOperRight(int8_t operation, uint8_t rightType) = 0;
  virtual void WriteQueryOperateRights(const OperateRightInfo& right) = 0;
  // Slots 33 and 34: the presenter's layout; an empty list sends nothing.
  virtual void WriteWndState(const WndStateInfo& state, int8_t validFullMode) = 0;
  virtual void WriteWndStateList(const std::vector<WndStateInfo>& states, int8_t validFullMode) = 0;
  virtual void WriteSysMsg(uint32_t dstUserId, uint32_t sysMsgId) = 0;
  // Slots 36 and 37: chat; font null: none.
  // False when the message was not sent (too long for one command, or no session).
  virtual bool WriteChatMsg(const ChatMsgInfo& chat, const ChatFontInfo* font) = 0;
  virtual bool WriteChatMsgCheckResult(const ChatMsgInfo& chat, const ChatFontInfo* font, int8_t result) = 0;
  virtual void WriteRoomLock(uint8_t lock) = 0;
  virtual void WriteRoomMode(uint8_t mode) = 0;
  virtual void WriteRoomRecord(uint8_t enable) = 0;
  virtual void WriteUserDataState(uint32_t userId, uint8_t state) = 0;
  virtual void WriteUserDataSharerState(uint32_t userId, uint8_t state) = 0;
  virtual void WriteUserManagerState(uint32_t userId, uint8_t state) = 0;
  virtual void WriteUserVNCState(uint32_t userId, uint8_t state) = 0;
  virtual void WriteUserMediaShareState(uint32_t userId, uint8_t audioShareId, uint8_t videoShareId,
                                        uint8_t mediaShareState) = 0;
  virtual void WriteUserAudioOutMute(uint32_t userId, uint8_t mute) = 0;
  virtual void WriteUserPrivateTalkState(uint32_t userId, uint32_t dstUserId, uint8_t state) = 0;
  virtual void WriteUserVideoState(uint32_t userId, uint8_t mediaId, uint8_t state) = 0;
  virtual void WriteUserAudioState(uint32_t userId, uint8_t mediaId, uint8_t state) = 0;
  virtual void WriteUserAvInfo(uint32_t userId, const AudioChannel& audio, int32_t defVideoDevId,
                               const std::map<uint32_t, VideoChannel>& videos) = 0;
  virtual void WriteUserVideoInfo(uint32_t userId, const VideoChannel& video) = 0;
  virtual void WriteUserAudioInfo(uint32_t userId, const AudioChannel& audio) = 0;
  virtual void WriteUserVideoInfoWithDefault(uint32_t userId, const VideoChannel& video, int32_t defVideoDevId) = 0;
  virtual void WriteUserUpdateInfo(const RoomUserInfo& user) = 0;
  virtual void WriteUserWBMarkState(uint32_t userId, uint8_t state) = 0;
  virtual void WriteUserRecordState(uint32_t userId, uint8_t state) = 0;
  virtual void WriteUserSpeakerState(uint32_t userId, uint8_t state) = 0;
  // The operator's id is not sent.
  virtual void WriteKickUser(uint32_t operatorId, uint32_t userId) = 0;
  // Slot 59, among the room's: the offline users.
  virtual void WriteReqOfflines() = 0;
  virtual void WriteAVMixParamReq() = 0;
  virtual void WriteSetAVMixParam(int8_t useDefault, const AVMixAudioParam& audio, const AVMixVideoParam& video) = 0;
  virtual void WriteAVMixOSDParam(const AVMixOSDParam& osd) = 0;
  // description null: an empty one.
  virtual void WriteCloseRoom(int32_t reason, const char* description) = 0;
  // Slots 64 to 66: quick roll call.
  virtual void WriteStartQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                       const GUID& rollCall, int32_t duration) = 0;
  virtual void WriteStopQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                      const GUID& rollCall) = 0;
  virtual void WriteAckQuickRollCall(uint32_t srcUserId, uint32_t dstUserId, const GUID& rollCall) = 0;
  // chairPassword null: an empty one.
  virtual void WriteReqChairRight(uint8_t chairRight, const char* chairPassword) = 0;
  virtual void WriteRoomEnableChatMsgCheck(uint8_t enable) = 0;
  virtual void WriteRoomEnableChat(uint8_t enable) = 0;
  virtual void WriteRoomEnableP2PChat(uint8_t enable) = 0;
  virtual void WriteRoomEnablePubChat(uint8_t enable) = 0;
  virtual void WriteRoomEnableSendFile(uint8_t enable) = 0;
  virtual void WriteRoomEnableSaveWB(uint8_t enable) = 0;
  virtual void WriteRoomReservePresenterVideo(uint8_t enable) = 0;
  virtual void WriteRoomEnableVoiceMotivation(uint8_t enable) = 0;
  virtual void WriteUserEnableChat(uint32_t userId, uint8_t enable) = 0;
  // Slots 77 to 82: video polling notice and votes. Those without a destination go to
  // the whole room.
  virtual void WriteVideoPollPreNotify(uint32_t srcUserId, uint32_t userId, uint8_t mediaId, int32_t remainTime) = 0;
  virtual void WriteStartVote(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, const CVoteInfo& vote) = 0;
  virtual void WriteStopVote(uint32_t srcUserId, uint32_t voteId) = 0;
  virtual void WriteCloseVote(uint32_t srcUserId, uint32_t voteId) = 0;
  virtual void WriteBrdVoteResult(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                  const CVoteInfo& vote) = 0;
  // The answers go only when giveUp is 0.
  virtual void WriteVoteResult(uint32_t srcUserId, uint32_t dstUserId, uint32_t voteId, int8_t giveUp,
                               const std::vector<VoteAnswer>& answers) = 0;
  virtual void WriteCreateGroupRoom(const std::vector<GroupRoomInfo>& rooms) = 0;
  virtual void WriteInviteGroupRoomUser(uint32_t roomId, const std::map<uint32_t, uint32_t>& userRights) = 0;
  virtual void WriteUserEnterMainRoomReq(const std::vector<uint32_t>& userIds) = 0;
  virtual void WriteGroupRoomName(const char* name) = 0;
  virtual void WriteUserGroupState(uint32_t userId, uint8_t state) = 0;
  // Goes out on the session given, not on the writer's.
  virtual void WriteCloseGroupRoom(const std::vector<uint32_t>& roomIds, uint16_t sessionId) = 0;
  // Slots 89 to 92.
  virtual void WriteUserCmd6748(uint32_t srcUserId) = 0;
  virtual void WriteUserCmd6749(uint32_t srcUserId, uint32_t dstUserId) = 0;
  virtual void WriteWaterMarkState(uint8_t state, int32_t timer) = 0;
  // An empty list sends nothing.
  virtual void WriteTellWndState(uint32_t srcUserId, uint32_t dstUserId, const std::vector<WndStateInfo>& states) = 0;
  virtual void WriteCallUserReq(const std::vector<CallUserInfo>& callees, int32_t callType) = 0;
  virtual void WriteCallUserListReq(const std::vector<CallUserInfo>& callees, int32_t callType) = 0;
  virtual void WriteCallUserAnswer(uint32_t callerUserId, uint32_t roomId, int32_t callType) = 0;
  virtual void WriteRoomH323Video(int32_t mode, int32_t count) = 0;
  virtual void WriteServerRecordStatus(int32_t status) = 0;
  // Slot 98; intervals in seconds.
  virtual void WriteVideoPolling(uint32_t srcUserId, uint32_t dstUserId,
                                 const std::vector<VideoPollingInfo>& polls) = 0;
  // Slot 99: the session every later command goes on (its low 16 bits).
  virtual void SetSessionID(uint32_t sessionId) = 0;
  // Slot 100: always 0.
  virtual int32_t GetWriterState() = 0;
  // Slot 101: the invitation code child is always sent empty.
  virtual void WriteInvitationCodeReq() = 0;
  // Slots 102 to 105: video snapshot and roll calls.
  virtual void WriteStartVideoSnapshot(uint32_t srcUserId, uint32_t srcVideoId) = 0;
  virtual void WriteStartRollcall(const char* title, int32_t countdown) = 0;
  virtual void WriteRollcallFaceResult(int32_t rollcallId, int32_t faceId) = 0;
  virtual void WriteStopRollcall(int32_t rollcallId) = 0;
  virtual ~IConfMsgWriter() = default;
};
