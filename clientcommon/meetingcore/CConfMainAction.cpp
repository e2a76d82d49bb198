// The meeting room's start and end, its session and file events, and the notices it
// passes on to the user interface.
#include "clientcommon/meetingcore/CConfMainAction.h"

#include <string>

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/IUserManager.h"
#include "clientcommon/meetingcore/SessionEventProcessor.h"

CConfMainAction::~CConfMainAction() {
  Unbind();
  m_handler.reset();
  m_privateTalks.clear();
}

void CConfMainAction::Unbind() {
  if (m_processor) m_processor->SetCallback(nullptr);
}

bool CConfMainAction::Excute() {
  meetingcore::CoreLog("enter CConfMainAction::Excute.\n");
  if (!m_notify) return false;
  m_roomClosed = false;
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (!container) return false;
  if (m_processor) {
    m_processor->SetCallback(this);
    m_processor->SetSessionID(container->GetMainSessionID());
  }
  if (!m_handler) m_handler = std::make_unique<CommonMsgHandler>(this);
  IConfMsgWriter* writer = container->GetConfMsgProcessor();
  writer->WriteInitComplete();

  IUserManager* users = container->GetUserManager();
  IUserManager* mainUsers = container->GetMainRoomUserManager();
  const bool keptDepartments = container->IsInGroupRoom() && mainUsers && mainUsers->HasDeptList();
  if (users && !users->HasDeptList() && !keptDepartments) writer->WriteDeptListReq();

  RoomUserInfo local;
  if (users && users->GetLocalUser(&local)) {
    local.nDefVideoDevID = 0;
    users->ModifyUser(local.dwUserID, local);
    if (local.audioChannel.bHasAudio || !local.vclMgr.GetChannelMap().empty())
      writer->WriteUserAvInfo(local.dwUserID, local.audioChannel, 0, local.vclMgr.GetChannelMap());
  }

  ReportPresentUsers();

  RoomInfo room;
  container->GetRoomInfo(&room);
  if (room.bRoomLock != 0) m_notify->OnSetRoomLock(room.bRoomLock);
  if (!room.bEnableChat) m_notify->OnRoomEnableChat(0);
  if (!room.bEnableP2PChat) m_notify->OnRoomEnableP2PChat(0);
  if (!room.bEnablePubChat) m_notify->OnRoomEnablePubChat(0);
  m_notify->OnRoomEnableSendFile(int8_t(room.bEnableSendFile));
  m_notify->OnRoomEnableSaveWB(int8_t(room.bEnableSaveWB));
  m_notify->OnRoomReservePresenterVideo(int8_t(room.bReservePresenterVideo));
  meetingcore::CoreLog("CConfMainAction::Excute success.\n");
  return true;
}

bool CConfMainAction::Done() {
  Unbind();
  m_handler.reset();
  m_privateTalks.clear();
  return true;
}

bool CConfMainAction::Cancel() {
  if (IConfDataContainer* container = IConfDataContainer::GetInstance()) container->ExitRoom();
  return Done();
}

// Session and file events.

#define BOUND_SESSION_REPORT(op)                                                                   \
  void CConfMainAction::op(uint16_t sessionId) {                                                   \
    if (m_notify && m_processor && uint16_t(m_processor->GetSessionID()) == sessionId) m_notify->op(sessionId); \
  }
BOUND_SESSION_REPORT(OnSessionReconnecting)
BOUND_SESSION_REPORT(OnSessionReconnected)
BOUND_SESSION_REPORT(OnSessionClosed)
#undef BOUND_SESSION_REPORT

void CConfMainAction::OnBusMessage1128(uint64_t code) {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (container && container->GetEventCallback()) container->GetEventCallback()->OnBusMessage1128(code);
}

// Forwards: the same arguments, narrowed where the notify's slot is narrower.
#define REPORT(call)         \
  do {                       \
    if (m_notify) m_notify->call; \
  } while (0)

void CConfMainAction::OnAddFile(const void* item) { REPORT(OnAddFile(item)); }
void CConfMainAction::OnDelFile(const void* item) { REPORT(OnDelFile(item)); }
void CConfMainAction::OnAddDir(const void* item) { REPORT(OnAddDir(item)); }
void CConfMainAction::OnDelDir(const void* item) { REPORT(OnDelDir(item)); }
void CConfMainAction::OnRenameRep(const void* reply) { REPORT(OnRenameRep(reply)); }
void CConfMainAction::OnMoveFileRep(const void* reply) { REPORT(OnMoveFileRep(reply)); }

void CConfMainAction::OnSilentNotify() { REPORT(OnSilentNotify()); }
void CConfMainAction::OnMeetingCharNotify(int32_t type, int32_t align, const char* content, int32_t rollTime,
                                          int32_t fontColor, int32_t fontSize) {
  if (!m_notify) return;
  const std::string copy = content ? content : "";
  m_notify->OnMeetingCharNotify(type, align, copy.c_str(), rollTime, fontColor, fontSize);
}
void CConfMainAction::OnMeetingCharClose() { REPORT(OnMeetingCharClose()); }
void CConfMainAction::OnChatMsgCheck(int32_t serialNumber, uint32_t checkUserId, uint8_t result) {
  REPORT(OnChatMsgCheck(serialNumber, checkUserId, int8_t(result)));
}
void CConfMainAction::OnWndState(const std::vector<WndStateInfo>& screens, uint8_t validFullMode, uint8_t newForm) {
  REPORT(OnWndState(screens, validFullMode, newForm));
}
void CConfMainAction::OnChatMsg(const ChatMsgInfo& chat, const ChatFontInfo* font) {
  // A private message between two others is not shown, whatever the room passed on.
  if (chat.dwDstUserID != 0 && !IsLocalUser(chat.dwDstUserID) && !IsLocalUser(chat.dwSrcUserID)) {
    meetingcore::CoreLog("OnChatMsg: a private message from %u to %u dropped.\n", chat.dwSrcUserID, chat.dwDstUserID);
    return;
  }
  REPORT(OnChatMsg(&chat, font));
}
void CConfMainAction::OnVNCControlState(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) {
  REPORT(OnVNCControlState(srcUserId, dstUserId, state));
}
void CConfMainAction::OnControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command, uint8_t id) {
  REPORT(OnControlCamera(srcUserId, dstUserId, command, id));
}
void CConfMainAction::OnAudioParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam& param) {
  REPORT(OnAudioParamRep(srcUserId, dstUserId, &param));
}
void CConfMainAction::OnVideoParamRep(uint32_t srcUserId, uint32_t dstUserId,
                                      const RemoteVideoCapability& capability) {
  REPORT(OnVideoParamRep(srcUserId, dstUserId, &capability));
}
void CConfMainAction::OnCameraParamRep(uint32_t srcUserId, uint32_t dstUserId,
                                       const std::vector<RemoteCameraParam>& params) {
  REPORT(OnCameraParamRep(srcUserId, dstUserId, params));
}
void CConfMainAction::OnKnockUserNotify(uint32_t userId, const char* displayName, const char* nickName,
                                        int8_t online) {
  REPORT(OnKnockUserNotify(userId, displayName, nickName, online));
}
void CConfMainAction::OnSendFile(uint32_t srcUserId, const GUID& guid, const char* name, uint32_t size,
                                 uint32_t checkCode, uint16_t srvAppId, const char* srvAddrLink) {
  REPORT(OnSendFile(srcUserId, guid, name, size, checkCode, srvAppId, srvAddrLink));
}
void CConfMainAction::OnRecvFileState(uint32_t srcUserId, uint32_t dstUserId, const GUID& guid, uint8_t state) {
  REPORT(OnRecvFileState(srcUserId, dstUserId, guid, state));
}
void CConfMainAction::OnGroupRoomName(const char* name) { REPORT(OnGroupRoomName(name)); }
void CConfMainAction::OnAVMixParamRep(const AVMixAudioParam& audio, const AVMixVideoParam& video) {
  REPORT(OnAVMixParamRep(&audio, &video));
}
void CConfMainAction::OnSysMsg(int32_t type, const char* text) { REPORT(OnSysMsg(type, text)); }
void CConfMainAction::OnStartQuickRollCall(uint32_t srcUserId, const GUID& guid, int32_t duration) {
  REPORT(OnStartQuickRollCall(srcUserId, guid, duration));
}
void CConfMainAction::OnStopQuickRollCall(uint32_t srcUserId, const GUID& guid) {
  REPORT(OnStopQuickRollCall(srcUserId, guid));
}
void CConfMainAction::OnAckQuickRollCall(uint32_t srcUserId, uint32_t dstUserId, const GUID& guid) {
  REPORT(OnAckQuickRollCall(srcUserId, dstUserId, guid));
}
void CConfMainAction::OnReqChairRightRet(uint8_t chairRight, int32_t result) {
  REPORT(OnReqChairRightRet(chairRight, result));
}
void CConfMainAction::OnVideoPollPreNotify(uint32_t srcUserId, uint32_t userId, uint8_t mediaId, int32_t remainTime) {
  REPORT(OnVideoPollPreNotify(srcUserId, userId, mediaId, remainTime));
}
void CConfMainAction::OnStartVote(uint32_t srcUserId, const CVoteInfo& vote) { REPORT(OnStartVote(srcUserId, &vote)); }
void CConfMainAction::OnStopVote(uint32_t srcUserId, uint32_t voteId) { REPORT(OnStopVote(srcUserId, voteId)); }
void CConfMainAction::OnCloseVote(uint32_t srcUserId, uint32_t voteId) { REPORT(OnCloseVote(srcUserId, voteId)); }
void CConfMainAction::OnBrdVoteResult(uint32_t srcUserId, const CVoteInfo& vote) {
  REPORT(OnBrdVoteResult(srcUserId, &vote));
}
void CConfMainAction::OnVoteResult(uint32_t srcUserId, uint32_t voteId, uint8_t giveUp,
                                   const std::vector<VoteAnswer>& answers) {
  REPORT(OnVoteResult(srcUserId, voteId, int8_t(giveUp), answers));
}
void CConfMainAction::OnUserEnterMainRoomRep(uint32_t srcUserId) { REPORT(OnUserEnterMainRoomRep(srcUserId)); }
void CConfMainAction::OnGetWndStateReq(uint32_t srcUserId, uint32_t dstUserId) {
  REPORT(OnGetWndStateReq(srcUserId, dstUserId));
}
void CConfMainAction::Reserved96() { REPORT(Spare106()); }
void CConfMainAction::Reserved97() { REPORT(Spare107()); }
void CConfMainAction::Reserved98() { REPORT(Spare108()); }
void CConfMainAction::Reserved99() { REPORT(Spare109()); }
void CConfMainAction::Reserved100() { REPORT(Spare110()); }
void CConfMainAction::OnTellWndState(const std::vector<WndStateInfo>& screens) { REPORT(OnTellWndState(screens)); }
void CConfMainAction::Reserved106() { REPORT(Spare116()); }
void CConfMainAction::Reserved107() { REPORT(Spare117()); }
void CConfMainAction::Reserved108() { REPORT(Spare119()); }
void CConfMainAction::OnRoomH323Video(uint8_t mode, uint8_t count) { REPORT(OnRoomH323Video(mode, count)); }
void CConfMainAction::OnServerRecordNotify(uint32_t srcUserId, uint8_t status, uint8_t type, uint32_t startTime) {
  REPORT(OnServerRecordNotify(srcUserId, status, type, startTime));
}
void CConfMainAction::OnServerRecordError(int32_t error) { REPORT(OnServerRecordErrorNotify(error)); }
void CConfMainAction::OnVideoPollingState(const VideoPollingStateInfo& state) {
  REPORT(OnVideoPollingStateNotify(&state));
}
void CConfMainAction::OnVideoPollingNotify(uint32_t srcUserId, uint32_t dstUserId) {
  REPORT(OnVideoPollingNotify(srcUserId, dstUserId));
}
void CConfMainAction::OnVideoPolling(const std::vector<VideoPollingInfo>& polls) { REPORT(OnVideoPolling(polls)); }
void CConfMainAction::OnRoomConfigRep(const char* inviteCode) { REPORT(OnInvitationCodeReq(inviteCode)); }

// Group rooms: the container's list changes with or without a user interface.

void CConfMainAction::OnGroupRoomInfo(const std::vector<GroupRoomInfo>& rooms) {
  if (IConfDataContainer* container = IConfDataContainer::GetInstance())
    for (const GroupRoomInfo& room : rooms) container->AddGroupRoom(room);
  REPORT(OnGroupRoomInfo(rooms));
}

void CConfMainAction::OnGroupRoomInvite(uint32_t srcUserId, const GroupRoomInfo& room, uint8_t right) {
  if (IConfDataContainer* container = IConfDataContainer::GetInstance()) container->UpdateGroupRoomInfo(room);
  REPORT(OnGroupRoomInvite(srcUserId, &room, right));
}

void CConfMainAction::OnCloseGroupRoom(const std::vector<uint32_t>& roomIds) {
  if (IConfDataContainer* container = IConfDataContainer::GetInstance())
    for (uint32_t roomId : roomIds) container->DelGroupRoom(roomId);
  REPORT(OnCloseGroupRoom(roomIds));
}

#undef REPORT
