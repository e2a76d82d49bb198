#pragma once
// The one writer of conference requests. Each write operation builds its command and
// ends in the common tail (WriteCmd: log the printed command, pack it, send it on a
// session). Log lines never show a secret: the values of UserPassword, RoomPassword,
// ChairPwd, Token and CheckCode print as "*" of the same byte length (PrintForLog, the
// one masking rule), while the wire carries the real values. The commands that carry
// one log only their own masked line.
//
// Threads: write operations come from the main thread; the packer's lock serialises
// packing and sending for any caller. The session id is atomic.
#include <tinyxml.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "base/wtypes.h"
#include "clientcommon/meetingcore/IConfMsgWriter.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"

class ISessionManager2;
struct ClientConfig;
struct LoginParam;

class CConfMsgProcessor : public IConfMsgWriter {
 public:
  CConfMsgProcessor() = default;
  ~CConfMsgProcessor() override;

  // Binds the session manager with compression on; false for a null one.
  bool Init(ISessionManager2* manager);
  // Unbinds it and frees the buffers; later writes send nothing.
  void Uninit();

  void WriteEntranceConfigReq(const ClientConfig& config) override;
  void WriteFrontUserLoginReq(const ClientConfig& config, const LoginParam& login) override;
  void WriteFrontUserLogoutReq() override;
  void WriteFrontRoomListReq(int32_t isGetAllList) override;
  void WriteFrontRoomLoginReq(const char* roomPassword, const char* roomNodeId, int32_t roomId, int32_t roomAppId,
                              const char* preferServer) override;
  void WriteFrontRoomLoginOutReq(const char* roomNodeId, int32_t roomId) override;
  void WriteLoginReq(int32_t clientType, int32_t terminalType, const char* roomSrvNodeId, uint32_t roomId,
                     uint32_t userId, uint32_t shortNumber, const char* userName, uint8_t userType, const char* token,
                     int32_t verifyMode, const char* roomPassword, const Capability& capability, int32_t lanCode,
                     const char* deviceId) override;
  void WriteLogoutReq(uint32_t userId, uint32_t roomId, const char* roomSrvNodeId) override;
  void WriteDeptListReq() override;
  void WriteInitComplete() override;
  // Room control and participant state (6504 to 6559, 6741 to 6746), in slot order.
  void WriteSetRolePermission(const std::vector<std::string>& roleCodes, const PermissionSet& grant,
                              const PermissionSet& withdraw) override;
  void WriteSetUserPermission(uint32_t userId, const PermissionSet& grant, const PermissionSet& withdraw) override;
  void WriteReceiveLanguage(uint32_t userId, const char* language) override;
  // Slots 13 to 15: a file offer, its receive state and the caption.
  void WriteSendFile(const std::vector<uint32_t>& dstUserIds, const GUID& fileGuid, const char* fileName, uint32_t size,
                     uint32_t checkCode, uint16_t srvAppId, const char* srvAddrLink) override;
  void WriteRecvFileState(uint32_t srcUserId, uint32_t dstUserId, const GUID& fileGuid, uint8_t state) override;
  // An empty destination list goes as the one user 0 (everyone).
  void WriteMeetingChar(const std::vector<uint32_t>& dstUserIds, int32_t type, int32_t align, int32_t duration,
                        const char* content, int32_t rollTime, int32_t fontColor, int32_t fontSize) override;
  void WriteMeetingCharClose() override;
  void WriteCmdSilent() override;
  void WriteKnockUserAllow(uint32_t userId, int8_t allow) override;
  // Slots 19 to 30: remote control and device parameters, user to user.
  void WriteVNCControlState(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) override;
  void WriteControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command, uint8_t mediaId) override;
  void WriteAudioParamReq(uint32_t srcUserId, uint32_t dstUserId) override;
  void WriteAudioParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam& param) override;
  void WriteSetAudioParam(uint32_t srcUserId, uint32_t dstUserId, const AudioParam& param) override;
  void WriteVideoParamReq(uint32_t srcUserId, uint32_t dstUserId) override;
  void WriteVideoParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteVideoCapability& capability) override;
  void WriteSetVideoParam(uint32_t srcUserId, uint32_t dstUserId, const VideoParam& param, int8_t enableQos) override;
  void WriteSetVVDev(uint32_t srcUserId, uint32_t dstUserId, int32_t device) override;
  void WriteCameraParamReq(uint32_t srcUserId, uint32_t dstUserId) override;
  void WriteCameraParamRep(uint32_t srcUserId, uint32_t dstUserId,
                           const std::vector<RemoteCameraParam>& params) override;
  void WriteSetCameraParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteCameraParam& param) override;
  void WriteRequestOperRight(int8_t operation, uint8_t rightType) override;
  void WriteQueryOperateRights(const OperateRightInfo& right) override;
  // Slots 33 and 34: the presenter's layout; an empty list sends nothing.
  void WriteWndState(const WndStateInfo& state, int8_t validFullMode) override;
  void WriteWndStateList(const std::vector<WndStateInfo>& states, int8_t validFullMode) override;
  void WriteSysMsg(uint32_t dstUserId, uint32_t sysMsgId) override;
  // Slots 36 and 37: chat; font null: none.
  bool WriteChatMsg(const ChatMsgInfo& chat, const ChatFontInfo* font) override;
  bool WriteChatMsgCheckResult(const ChatMsgInfo& chat, const ChatFontInfo* font, int8_t result) override;
  void WriteRoomLock(uint8_t lock) override;
  void WriteRoomMode(uint8_t mode) override;
  void WriteRoomRecord(uint8_t enable) override;
  void WriteUserDataState(uint32_t userId, uint8_t state) override;
  void WriteUserDataSharerState(uint32_t userId, uint8_t state) override;
  void WriteUserManagerState(uint32_t userId, uint8_t state) override;
  void WriteUserVNCState(uint32_t userId, uint8_t state) override;
  void WriteUserMediaShareState(uint32_t userId, uint8_t audioShareId, uint8_t videoShareId,
                                uint8_t mediaShareState) override;
  void WriteUserAudioOutMute(uint32_t userId, uint8_t mute) override;
  void WriteUserPrivateTalkState(uint32_t userId, uint32_t dstUserId, uint8_t state) override;
  void WriteUserVideoState(uint32_t userId, uint8_t mediaId, uint8_t state) override;
  void WriteUserAudioState(uint32_t userId, uint8_t mediaId, uint8_t state) override;
  void WriteUserAvInfo(uint32_t userId, const AudioChannel& audio, int32_t defVideoDevId,
                       const std::map<uint32_t, VideoChannel>& videos) override;
  void WriteUserVideoInfo(uint32_t userId, const VideoChannel& video) override;
  void WriteUserAudioInfo(uint32_t userId, const AudioChannel& audio) override;
  void WriteUserVideoInfoWithDefault(uint32_t userId, const VideoChannel& video, int32_t defVideoDevId) override;
  void WriteUserUpdateInfo(const RoomUserInfo& user) override;
  void WriteUserWBMarkState(uint32_t userId, uint8_t state) override;
  void WriteUserRecordState(uint32_t userId, uint8_t state) override;
  void WriteUserSpeakerState(uint32_t userId, uint8_t state) override;
  // The operator's id is not sent.
  void WriteKickUser(uint32_t operatorId, uint32_t userId) override;
  void WriteReqOfflines() override;
  void WriteAVMixParamReq() override;
  void WriteSetAVMixParam(int8_t useDefault, const AVMixAudioParam& audio, const AVMixVideoParam& video) override;
  void WriteAVMixOSDParam(const AVMixOSDParam& osd) override;
  // description null: an empty one.
  void WriteCloseRoom(int32_t reason, const char* description) override;
  // Slots 64 to 66: quick roll call.
  void WriteStartQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, const GUID& rollCall,
                               int32_t duration) override;
  void WriteStopQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                              const GUID& rollCall) override;
  void WriteAckQuickRollCall(uint32_t srcUserId, uint32_t dstUserId, const GUID& rollCall) override;
  // chairPassword null: an empty one.
  void WriteReqChairRight(uint8_t chairRight, const char* chairPassword) override;
  void WriteRoomEnableChatMsgCheck(uint8_t enable) override;
  void WriteRoomEnableChat(uint8_t enable) override;
  void WriteRoomEnableP2PChat(uint8_t enable) override;
  void WriteRoomEnablePubChat(uint8_t enable) override;
  void WriteRoomEnableSendFile(uint8_t enable) override;
  void WriteRoomEnableSaveWB(uint8_t enable) override;
  void WriteRoomReservePresenterVideo(uint8_t enable) override;
  void WriteRoomEnableVoiceMotivation(uint8_t enable) override;
  void WriteUserEnableChat(uint32_t userId, uint8_t enable) override;
  // Slots 77 to 82: video polling notice and votes. Those without a destination go to
  // the whole room.
  void WriteVideoPollPreNotify(uint32_t srcUserId, uint32_t userId, uint8_t mediaId, int32_t remainTime) override;
  void WriteStartVote(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, const CVoteInfo& vote) override;
  void WriteStopVote(uint32_t srcUserId, uint32_t voteId) override;
  void WriteCloseVote(uint32_t srcUserId, uint32_t voteId) override;
  void WriteBrdVoteResult(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, const CVoteInfo& vote) override;
  // The answers go only when giveUp is 0.
  void WriteVoteResult(uint32_t srcUserId, uint32_t dstUserId, uint32_t voteId, int8_t giveUp,
                       const std::vector<VoteAnswer>& answers) override;
  void WriteCreateGroupRoom(const std::vector<GroupRoomInfo>& rooms) override;
  void WriteInviteGroupRoomUser(uint32_t roomId, const std::map<uint32_t, uint32_t>& userRights) override;
  void WriteUserEnterMainRoomReq(const std::vector<uint32_t>& userIds) override;
  void WriteGroupRoomName(const char* name) override;
  void WriteUserGroupState(uint32_t userId, uint8_t state) override;
  // Goes out on the session given, not on the writer's.
  void WriteCloseGroupRoom(const std::vector<uint32_t>& roomIds, uint16_t sessionId) override;
  // Slots 89 to 92.
  void WriteUserCmd6748(uint32_t srcUserId) override;
  void WriteUserCmd6749(uint32_t srcUserId, uint32_t dstUserId) override;
  void WriteWaterMarkState(uint8_t state, int32_t timer) override;
  // An empty list sends nothing.
  void WriteTellWndState(uint32_t srcUserId, uint32_t dstUserId, const std::vector<WndStateInfo>& states) override;
  void WriteCallUserReq(const std::vector<CallUserInfo>& callees, int32_t callType) override;
  void WriteCallUserListReq(const std::vector<CallUserInfo>& callees, int32_t callType) override;
  void WriteCallUserAnswer(uint32_t callerUserId, uint32_t roomId, int32_t callType) override;
  void WriteRoomH323Video(int32_t mode, int32_t count) override;
  void WriteServerRecordStatus(int32_t status) override;
  // Slot 98; intervals in seconds.
  void WriteVideoPolling(uint32_t srcUserId, uint32_t dstUserId, const std::vector<VideoPollingInfo>& polls) override;
  void SetSessionID(uint32_t sessionId) override;
  int32_t GetWriterState() override { return 0; }
  void WriteInvitationCodeReq() override;
  void WriteStartVideoSnapshot(uint32_t srcUserId, uint32_t srcVideoId) override;
  void WriteStartRollcall(const char* title, int32_t countdown) override;
  void WriteRollcallFaceResult(int32_t rollcallId, int32_t faceId) override;
  void WriteStopRollcall(int32_t rollcallId) override;
  uint16_t GetSessionID() const { return m_sessionId.load(); }

  // Sends the command on the session: 0 (nothing sent) for an element without "id",
  // E_UNEXPECTED (nothing sent) before Init or after Uninit, E_FAIL for a text over
  // 65,535 bytes, else the session manager's answer. With log set, logs
  // "Write:%s.\n" with the masked text first.
  HRESULT WriteCmd(const TiXmlElement* cmd, uint16_t sessionId, bool log);

  // The printed command with every secret value masked, for log lines; a command too
  // long to send prints as its id and length only.
  static std::string PrintForLog(const TiXmlElement* cmd);
  // The printed command with every secret value masked, whatever its length.
  static std::string MaskedPrint(const TiXmlElement* cmd);

 private:
  // "ip:port" of the current session's peer; false when the session manager has no
  // information on it.
  bool PeerAddress(std::string* out);
  // Logs the element under its own line ("<name>:%s\n", masked), then stamps the stage
  // (-1: none) and sends it without the common line.
  void SendLogged(const TiXmlElement* cmd, const char* name, int32_t stage);
  // The common line, then the stage stamp (-1: none), then the send; its result.
  HRESULT Send(const TiXmlElement* cmd, int32_t stage);
  // 6509 and 6510 with one integer child (6509 after UserID).
  void SendUserState(uint32_t userId, const char* name, int32_t value);
  void SendRoomSetting(const char* name, int32_t value);
  // The common line and the send, then the printed command logged once more (the
  // layout command's own line).
  void SendLoggedTwice(const TiXmlElement* cmd);

  XmlMsgPacker m_packer;
  std::atomic<ISessionManager2*> m_manager{nullptr};
  std::atomic<uint16_t> m_sessionId{0};
};
