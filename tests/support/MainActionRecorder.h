/*
 * Gives tests a replacement for the meeting room's action whose whole state is a sink and one
 * settable chat answer. A test constructs it with a sink, hands it to code that expects an
 * IConfMainAction, drives that code and then looks at the lines the sink received. Nothing here
 * remembers earlier requests, so keeping the lines, their order and their number is the sink's
 * job. The private Call template is the shared way from an operation's typed arguments to a line,
 * and the sink is where that line leaves the class.
 */
#pragma once
// The meeting room's action, recorded: every request the in-meeting adaptor
// makes becomes one line "<Operation>(<arguments>)" handed to a sink, as
// RecordingMainNotify writes the notify's calls. Numbers print in decimal,
// texts as they are, a GUID in braces, a participant by its id, a chat as
// source,destination,text, a window state as "screen S mode M", a list of ids
// as "[a b]", an audio or video setting by its fields ("{cam 0 640x480 fps 25 ...}"),
// other lists and records by their count or as "{}". ChatMsg
// answers what the test set (sent by default).
//
// Threads: main thread only, like the action it stands for.
#include <functional>
#include <string>

#include "clientcommon/meetingcore/IConfMainAction.h"

namespace testsupport {

// Each operation is marked override, so a signature that drifts from IConfMainAction stops the
// build instead of quietly adding a new overload that the interface never reaches. A new operation
// needs its declaration here and a body that records it.
class RecordingMainAction final : public IConfMainAction {
 public:
  using Sink = std::function<void(const std::string&)>;
  // Takes the sink by value and moves it in, so a lambda passed here is owned by the recorder.
  // Whatever that lambda captures by reference, such as a vector of lines, must outlive the
  // recorder. Pass a real callable: invoking an empty std::function throws std::bad_function_call.
  explicit RecordingMainAction(Sink sink) : m_sink(std::move(sink)) {}
  // Declaring the copy operations, even as deleted, also suppresses the implicit moves. The
  // recorder therefore stays at one address, and code holding it by IConfMainAction pointer or
  // reference keeps seeing the same object.
  RecordingMainAction(const RecordingMainAction&) = delete;
  RecordingMainAction& operator=(const RecordingMainAction&) = delete;

  // Public and plain so that a test can flip it between two requests, for example to false to
  // exercise the path where a chat message is not sent.
  bool chatSent = true;

  void SendFile(const std::vector<uint32_t>& dstUserIds, const GUID& fileGuid, const char* fileName, uint32_t size,
                uint32_t checkCode, uint16_t srvAppId, const char* srvAddrLink) override;
  void RecvFileState(uint32_t srcUserId, uint32_t dstUserId, const GUID& fileGuid, uint8_t state) override;
  // Carries the receivers and a duration that OnMeetingCharNotify on the notify side does not
  // have, so the two lines for one banner differ in length and can't be compared text for text.
  void MeetingChar(const std::vector<uint32_t>& dstUserIds, int32_t type, int32_t align, int32_t duration,
                   const char* content, int32_t rollTime, int32_t fontColor, int32_t fontSize) override;
  void MeetingCharClose() override;
  void CmdSilent() override;
  void KnockUserAllow(uint32_t userId, int8_t allow) override;
  void VNCControlState(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) override;
  void ControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command, uint8_t mediaId) override;
  void AudioParamReq(uint32_t srcUserId, uint32_t dstUserId) override;
  void AudioParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam& param) override;
  void SetAudioParam(uint32_t srcUserId, uint32_t dstUserId, const AudioParam& param) override;
  void VideoParamReq(uint32_t srcUserId, uint32_t dstUserId) override;
  void VideoParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteVideoCapability& capability) override;
  void SetVideoParam(uint32_t srcUserId, uint32_t dstUserId, const VideoParam& param, int8_t enableQos) override;
  void SetVVDev(uint32_t srcUserId, uint32_t dstUserId, int32_t device) override;
  void CameraParamReq(uint32_t srcUserId, uint32_t dstUserId) override;
  void CameraParamRep(uint32_t srcUserId, uint32_t dstUserId, const std::vector<RemoteCameraParam>& params) override;
  void SetCameraParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteCameraParam& param) override;
  void WndState(const WndStateInfo& state, int8_t validFullMode) override;
  void WndStateList(const std::vector<WndStateInfo>& states, int8_t validFullMode) override;
  void TellWndState(uint32_t srcUserId, uint32_t dstUserId, const WndStateInfo& state) override;
  void TellWndStateList(uint32_t srcUserId, uint32_t dstUserId, const std::vector<WndStateInfo>& states) override;
  void SysMsg(uint32_t dstUserId, uint32_t sysMsgId) override;
  bool ChatMsg(const ChatMsgInfo& chat, const ChatFontInfo* font) override;
  bool ChatMsgCheckResult(const ChatMsgInfo& chat, const ChatFontInfo* font, int8_t result) override;
  void RoomLock(uint8_t lock) override;
  void RoomMode(uint8_t mode) override;
  void RoomRecord(uint8_t enable) override;
  void UserDataState(uint32_t userId, uint8_t state) override;
  void SharerState(uint32_t userId, uint8_t state) override;
  void ManagerState(uint32_t userId, uint8_t state) override;
  void UserVNCState(uint32_t userId, uint8_t state) override;
  void UserMediaShare(uint32_t userId, uint8_t audioShareId, uint8_t videoShareId, uint8_t state) override;
  void UserAudioOutMute(uint32_t userId, uint8_t mute) override;
  void UserPrivateTalkState(uint32_t userId, uint32_t dstUserId, uint8_t state) override;
  // The media id comes before the state here, while OnUserVideoState on the notify side has the
  // state first. Both are uint8_t, so a swap compiles; for user 7, media 2, state 1 the order here
  // is 7,2,1 and there 7,1,2.
  void UserVideoState(uint32_t userId, uint8_t mediaId, uint8_t state) override;
  void UserAudioState(uint32_t userId, uint8_t mediaId, uint8_t state) override;
  void UserAvInfo(uint32_t userId, const AudioChannel& audio, int32_t defVideoDevId,
                  const std::map<uint32_t, VideoChannel>& videos) override;
  void UserUpdateInfo(const RoomUserInfo& user) override;
  void UserWBMarkState(uint32_t userId, uint8_t state) override;
  void UserRecordState(uint32_t userId, uint8_t state) override;
  void UserSpeakerState(uint32_t userId, uint8_t state) override;
  void CloseRoom(int32_t reason, const char* description) override;
  void KickUser(uint32_t operatorId, uint32_t userId) override;
  void ServerRecordStatus(int32_t status) override;
  void InitComplete() override;
  void ReqOfflines() override;
  void LogoutReq(uint32_t userId, uint32_t roomId, const char* roomSrvNodeId) override;
  // The server node id stands before the room id here but last in LogoutReq. Room id, user id and
  // short number are three neighbouring uint32_t values, so the compiler won't notice an exchange
  // and the argument order must be checked by eye.
  void LoginReq(int32_t clientType, int32_t terminalType, const char* roomSrvNodeId, uint32_t roomId, uint32_t userId,
                uint32_t shortNumber, const char* userName, uint8_t userType, const char* token, int32_t verifyMode,
                const std::string& roomPassword, const Capability& capability, int32_t lanCode) override;
  void SetRolePermission(const std::vector<std::string>& roleCodes, const PermissionSet& grant,
                         const PermissionSet& withdraw) override;
  void SetUserPermission(uint32_t userId, const PermissionSet& grant, const PermissionSet& withdraw) override;
  void RequestOperRight(int8_t operation, uint8_t rightType) override;
  void QueryOperateRights(const OperateRightInfo& right) override;
  void AVMixParamReq() override;
  void SetAVMixParam(int8_t useDefault, const AVMixAudioParam& audio, const AVMixVideoParam& video) override;
  // The leading :: is required: inside the class the name AVMixOSDParam means this method, which
  // hides the global type of the same name.
  void AVMixOSDParam(const ::AVMixOSDParam& osd) override;
  void StartQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, const GUID& rollCall,
                          int32_t duration) override;
  void StopQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, const GUID& rollCall) override;
  void AckQuickRollCall(uint32_t srcUserId, uint32_t dstUserId, const GUID& rollCall) override;
  void ReqChairRight(uint8_t chairRight, const char* chairPassword) override;
  void RoomEnableChat(uint8_t enable) override;
  void RoomEnableP2PChat(uint8_t enable) override;
  void RoomEnablePubChat(uint8_t enable) override;
  void RoomEnableSendFile(uint8_t enable) override;
  void RoomEnableSaveWB(uint8_t enable) override;
  void RoomReservePresenterVideo(uint8_t enable) override;
  void RoomEnableVoiceMotivation(uint8_t enable) override;
  void UserEnableChat(uint32_t userId, uint8_t enable) override;
  void VideoPollPreNotify(uint32_t srcUserId, uint32_t userId, uint8_t mediaId, int32_t remainTime) override;
  void StartVote(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, const CVoteInfo& vote) override;
  // StopVote and CloseVote take the same arguments, so the operation name is the one thing that
  // tells their lines apart.
  void StopVote(uint32_t srcUserId, uint32_t voteId) override;
  void CloseVote(uint32_t srcUserId, uint32_t voteId) override;
  void BrdVoteResult(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, const CVoteInfo& vote) override;
  void VoteResult(uint32_t srcUserId, uint32_t dstUserId, uint32_t voteId, int8_t giveUp,
                  const std::vector<VoteAnswer>& answers) override;
  void CreateGroupRoom(const std::vector<GroupRoomInfo>& rooms) override;
  void InviteGroupRoomUser(uint32_t roomId, const std::map<uint32_t, uint32_t>& userRights) override;
  void UserEnterMainRoomReq(const std::vector<uint32_t>& userIds) override;
  void UserGroupState(uint32_t userId, uint8_t state) override;
  void CloseGroupRoom(const std::vector<uint32_t>& roomIds, uint16_t sessionId) override;
  void UserCmd6748(uint32_t srcUserId) override;
  void UserCmd6749(uint32_t srcUserId, uint32_t dstUserId) override;
  void WaterMarkState(uint8_t state, int32_t timer) override;
  void CallUserReq(const std::vector<CallUserInfo>& callees, int32_t callType) override;
  void CallUserListReq(const std::vector<CallUserInfo>& callees, int32_t callType) override;
  void CallUserAnswer(uint32_t callerUserId, uint32_t roomId, int32_t callType) override;
  void SendInvitationCodeCmd() override;

 private:
  // Declared without a body, so the definition must be visible in the source file that
  // instantiates it. Arguments are taken by const reference, which lets numbers, texts and records
  // pass through one template without being copied.
  template <class... Args>
  void Call(const char* name, const Args&... args);

  Sink m_sink;
};

}  // namespace testsupport
