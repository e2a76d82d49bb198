#pragma once
// The action of the meeting room (state 6). Between Excute and Done it is the callback
// of the state's session-event processor: it keeps the data container's participant
// table and current room in step with the room's notices, decides whose audio the
// client receives (per participant, or by listening language in an interpreted
// meeting), and reports to the user interface through IConfMainNotify. Its
// IConfMainAction side forwards the user interface's requests to the command writer.
//
// Threads: main thread only. The notify and the processor are not owned; the
// component message handler is. A report may call back into the action: private-talk
// notices raised meanwhile wait in the queue and are handled in arrival order.
#include <cstdint>
#include <deque>
#include <memory>

#include "clientcommon/meetingcore/CommonMsgHandler.h"
#include "clientcommon/meetingcore/ConfActionFactory.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "clientcommon/meetingcore/CConfMainRequests.h"
#include "clientcommon/meetingcore/IConfMainNotify.h"

class IConfDataContainer;
class IUserManager;

class CConfMainAction final : public IMeetingRoomAction, public CConfMainRequests, public IConfEventCallback {
 public:
  CConfMainAction() = default;
  ~CConfMainAction() override;
  CConfMainAction(const CConfMainAction&) = delete;
  CConfMainAction& operator=(const CConfMainAction&) = delete;

  // IAction. Excute answers false (and sends nothing) without a notify.
  bool Cancel() override;
  bool Done() override;
  bool Excute() override;
  void SetNotify(IConfMainNotify* notify) override { m_notify = notify; }
  void SetSessionEventProcessor(SessionEventProcessor* processor) override { m_processor = processor; }
  IConfMainAction* GetConfMainAction() override { return this; }
  bool IsRoomClosed() const { return m_roomClosed; }

  // Participants and audio reception.
  void OnUserEnter(const std::vector<RoomUserInfo>& users) override;
  void OnUserLeave(uint32_t userId) override;
  // Leaves the room only when the kick names the local participant.
  void OnUserKicked(uint32_t kickId, uint32_t userId) override;
  void OnCloseRoom(int32_t reason) override;
  void OnUserAVInfoState(uint32_t userId, bool hasAudio, bool hasVideo, bool hasDefVideo, const AudioChannel& audio,
                         int32_t defVideoDevId, const VideoChannelMap& videos) override;
  void OnUserAudioState(uint32_t userId, uint8_t mediaId, uint8_t state) override;
  void OnUserVideoState(uint32_t userId, const VideoChannelMap& videos) override;
  void OnUserPrivateTalkState(uint32_t optUserId, uint32_t userId, uint32_t dstUserId, uint8_t state) override;
  void OnUserGroupState(uint32_t userId, uint8_t state) override;
  void OnDeptListRep(const std::vector<DeptNodeInfo>& depts, bool end) override;

  // Interpretation.
  void OnReceiveLanguage(uint32_t srcUserId, uint32_t userId, const char* language) override;
  void OnHandleTranslateAudio(uint32_t userId, uint8_t state) override;
  void OnUpdateReceiveAudio() override;
  void OnTranslateAudioState(uint32_t userId, uint8_t mediaId, uint8_t pause) override;

  // Participant attributes, rights and room settings.
  void OnUserDataState(uint32_t userId, uint8_t state) override;
  void OnUserSharerState(uint32_t userId, uint8_t state) override;
  void OnUserManagerState(uint32_t userId, uint8_t state) override;
  void OnUserVNCState(uint32_t userId, uint8_t state) override;
  void OnUserVNCAudioState(uint32_t userId, uint8_t audioId) override;
  void OnUserAudioOutMute(uint32_t userId, uint8_t mute) override;
  void OnUserWBMarkState(uint32_t userId, uint8_t state) override;
  void OnUserRecordState(uint32_t userId, uint8_t state) override;
  void OnUserSpeakerState(uint32_t userId, uint8_t state) override;
  void OnUserRight(uint32_t userId, uint8_t right) override;
  void OnUserEnableChat(uint32_t userId, uint8_t enable) override;
  void OnEnableOnlineInvitation(uint32_t userId, uint8_t enable) override;
  void OnUserMediaShare(uint32_t srcUserId, uint32_t userId, uint8_t audioShareId, uint8_t videoShareId,
                        uint8_t state) override;
  void OnUserUpdateInfo(const RoomUserInfo& user) override;
  void OnSetRoomMode(uint8_t mode) override;
  void OnSetRoomLock(uint8_t lock) override;
  void OnSetRoomRecord(uint8_t record) override;
  void OnRoomEnableChatMsgCheck(uint8_t enable) override;
  void OnRoomEnableChat(uint8_t enable) override;
  void OnRoomEnableP2PChat(uint8_t enable) override;
  void OnRoomEnablePubChat(uint8_t enable) override;
  void OnRoomEnableSendFile(uint8_t enable) override;
  void OnRoomEnableSaveWB(uint8_t enable) override;
  void OnRoomReservePresenterVideo(uint8_t enable) override;
  void OnRoomEnableVoiceMotivation(uint8_t enable) override;
  void OnRoomEnableMultiDataSharer(uint8_t enable) override;
  void OnRolePermissionNotify(const char* roleCode, const char* permission, bool state) override;
  void OnUserPermissionNotify(uint32_t userId, const char* permission, int32_t value) override;
  void OnQueryOperateRights(int32_t result, const OperateRightInfo& right) override;

  // Notices passed on to the user interface, and the group rooms.
  void OnSilentNotify() override;
  void OnMeetingCharNotify(int32_t type, int32_t align, const char* content, int32_t rollTime, int32_t fontColor,
                           int32_t fontSize) override;
  void OnMeetingCharClose() override;
  void OnChatMsgCheck(int32_t serialNumber, uint32_t checkUserId, uint8_t result) override;
  void OnWndState(const std::vector<WndStateInfo>& screens, uint8_t validFullMode, uint8_t newForm) override;
  void OnChatMsg(const ChatMsgInfo& chat, const ChatFontInfo* font) override;
  void OnVNCControlState(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) override;
  void OnControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command, uint8_t id) override;
  void OnAudioParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam& param) override;
  void OnVideoParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteVideoCapability& capability) override;
  void OnCameraParamRep(uint32_t srcUserId, uint32_t dstUserId, const std::vector<RemoteCameraParam>& params) override;
  // Device parameters asked for or changed by another participant. Requests are
  // answered only to participants in the table; changes reach the window only from a
  // participant holding the administrator right or the manager flag.
  void OnAudioParamReq(uint32_t srcUserId, uint32_t dstUserId) override;
  void OnSetAudioParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam& param) override;
  void OnVideoParamReq(uint32_t srcUserId, uint32_t dstUserId, uint32_t supportFlags) override;
  void OnSetVideoParam(uint32_t srcUserId, uint32_t dstUserId, uint8_t enableQos, const VideoParam& param) override;
  void OnCameraParamReq(uint32_t srcUserId, uint32_t dstUserId) override;
  void OnSetCameraParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteCameraParam& param) override;
  void OnAVMixOSDParam(const ::AVMixOSDParam& osd) override;
  void OnKnockUserNotify(uint32_t userId, const char* displayName, const char* nickName, int8_t online) override;
  void OnSendFile(uint32_t srcUserId, const GUID& guid, const char* name, uint32_t size, uint32_t checkCode,
                  uint16_t srvAppId, const char* srvAddrLink) override;
  void OnRecvFileState(uint32_t srcUserId, uint32_t dstUserId, const GUID& guid, uint8_t state) override;
  void OnGroupRoomName(const char* name) override;
  void OnAVMixParamRep(const AVMixAudioParam& audio, const AVMixVideoParam& video) override;
  void OnSysMsg(int32_t type, const char* text) override;
  void OnStartQuickRollCall(uint32_t srcUserId, const GUID& guid, int32_t duration) override;
  void OnStopQuickRollCall(uint32_t srcUserId, const GUID& guid) override;
  void OnAckQuickRollCall(uint32_t srcUserId, uint32_t dstUserId, const GUID& guid) override;
  void OnReqChairRightRet(uint8_t chairRight, int32_t result) override;
  void OnVideoPollPreNotify(uint32_t srcUserId, uint32_t userId, uint8_t mediaId, int32_t remainTime) override;
  void OnStartVote(uint32_t srcUserId, const CVoteInfo& vote) override;
  void OnStopVote(uint32_t srcUserId, uint32_t voteId) override;
  void OnCloseVote(uint32_t srcUserId, uint32_t voteId) override;
  void OnBrdVoteResult(uint32_t srcUserId, const CVoteInfo& vote) override;
  void OnVoteResult(uint32_t srcUserId, uint32_t voteId, uint8_t giveUp,
                    const std::vector<VoteAnswer>& answers) override;
  void OnGroupRoomInfo(const std::vector<GroupRoomInfo>& rooms) override;
  void OnGroupRoomInvite(uint32_t srcUserId, const GroupRoomInfo& room, uint8_t right) override;
  void OnUserEnterMainRoomRep(uint32_t srcUserId) override;
  void OnCloseGroupRoom(const std::vector<uint32_t>& roomIds) override;
  void OnGetWndStateReq(uint32_t srcUserId, uint32_t dstUserId) override;
  void Reserved96() override;
  void Reserved97() override;
  void Reserved98() override;
  void Reserved99() override;
  void Reserved100() override;
  void OnTellWndState(const std::vector<WndStateInfo>& screens) override;
  void Reserved106() override;
  void Reserved107() override;
  void Reserved108() override;
  void OnRoomH323Video(uint8_t mode, uint8_t count) override;
  void OnServerRecordNotify(uint32_t srcUserId, uint8_t status, uint8_t type, uint32_t startTime) override;
  void OnServerRecordError(int32_t error) override;
  void OnVideoPollingState(const VideoPollingStateInfo& state) override;
  void OnVideoPollingNotify(uint32_t srcUserId, uint32_t dstUserId) override;
  void OnVideoPolling(const std::vector<VideoPollingInfo>& polls) override;
  void OnRoomConfigRep(const char* inviteCode) override;

  // Session and component events.
  void OnSessionReconnecting(uint16_t sessionId) override;
  void OnSessionReconnected(uint16_t sessionId) override;
  void OnSessionClosed(uint16_t sessionId) override;
  void OnBusMessage1128(uint64_t code) override;
  void OnAddFile(const void* item) override;
  void OnDelFile(const void* item) override;
  void OnAddDir(const void* item) override;
  void OnDelDir(const void* item) override;
  void OnRenameRep(const void* reply) override;
  void OnMoveFileRep(const void* reply) override;

 protected:
  virtual void ProcessUserPrivateTalkState(uint32_t optUserId, uint32_t userId, uint32_t dstUserId, uint8_t state);

 private:
  // Stores the state of a participant's audio and starts or stops its reception.
  void RecevieUserAudio(uint32_t userId, uint8_t mediaId, uint8_t state, bool modifyState);
  // The server mixes the room's audio (ClientMode 2 or 3): no per-participant reception.
  bool IsMixMode() const;
  bool IsLocalUser(uint32_t userId) const;
  // Starts receiving a participant whose audio is open (per participant or by language).
  void StartOpenAudio(uint32_t userId, const RoomUserInfo& user);
  // The participants the join found in the room, reported as entering when the meeting starts.
  void ReportPresentUsers();
  // False, with a log line naming the message, when the sender is not in the table or
  // (for a change) holds neither the administrator right nor the manager flag. The
  // sender is the SrcUserID of the relayed message, which this check trusts: the room
  // server overwrites it with the id of the session that sent the message, so a
  // participant cannot act under another's id.
  bool MayAskDeviceParams(uint32_t srcUserId, const char* message) const;
  bool MayChangeDeviceParams(uint32_t srcUserId, const char* message) const;

  bool MultiLanguage() const;
  IUserManager* Users() const;
  // Copies the participant, sets one attribute, writes it back; false when absent.
  bool SetUserField(uint32_t userId, uint8_t RoomUserInfo::*field, uint8_t value);
  // Stores one switch of the current room.
  void SetRoomField(uint8_t RoomInfo::*field, uint8_t value);
  void Unbind();

  IConfMainNotify* m_notify = nullptr;           // not owned
  SessionEventProcessor* m_processor = nullptr;  // not owned
  std::unique_ptr<CommonMsgHandler> m_handler;
  std::deque<PrivatetalkInfo> m_privateTalks;
  bool m_roomClosed = false;
};
