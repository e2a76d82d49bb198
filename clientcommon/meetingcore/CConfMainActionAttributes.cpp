// The meeting room's participant attributes, rights and room settings: stored in the
// participant table or the current room record, with their few local side effects,
// then reported.
#include <string>

#include "clientcommon/meetingcore/CConfMainAction.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/ICallUserManager.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/IUserManager.h"
#include "clientcommon/meetingcore/RoomDevices.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"

namespace {

// Notices about a participant or the room are written into shared state and then passed to
// m_notify when one is set. Single participant values go through SetUserField and room values
// through SetRoomField; both read a whole record, change one field and write the record back. A
// notice that affects the local participant's access also refreshes the WB access mode, after the
// store so that the refresh can see the new value. The permission notices and the rights answer
// change no record here and are just handed on.
IConfDataContainer* AttributeContainer() { return IConfDataContainer::GetInstance(); }

// The terminal of a participant that joins with a companion device.
constexpr int32_t kCompanionTerminal = 6;
// How a participant known to the call-out list is shown.
constexpr int32_t kCalledTerminal = 4;

}  // namespace

// The record is a copy, so the change counts only once ModifyUser hands it back. False means that
// there is no user table or that the id is not in it; nothing was stored then, and the handlers
// drop the notice without reporting it.
bool CConfMainAction::SetUserField(uint32_t userId, uint8_t RoomUserInfo::*field, uint8_t value) {
  IUserManager* users = Users();
  RoomUserInfo user;
  if (!users || !users->GetUser(userId, &user)) return false;
  user.*field = value;
  users->ModifyUser(userId, user);
  return true;
}

// Reading the whole record first keeps the other settings intact. There is no result, so the
// callers report to m_notify even when there was no container to store the value.
void CConfMainAction::SetRoomField(uint8_t RoomInfo::*field, uint8_t value) {
  IConfDataContainer* container = AttributeContainer();
  if (!container) return;
  RoomInfo room;
  container->GetRoomInfo(&room);
  room.*field = value;
  container->SetRoomInfo(room);
}

void CConfMainAction::OnUserDataState(uint32_t userId, uint8_t state) {
  IUserManager* users = Users();
  RoomUserInfo local;
  // On a companion terminal, a notice that names the alias id is turned to the local id. The state
  // then lands on the local record, the local check below succeeds and m_notify is told the local
  // id.
  if (users && users->GetLocalUser(&local) && local.TerminalType == kCompanionTerminal &&
      userId == users->GetLocalAliasUserID())
    userId = local.dwUserID;
  if (!SetUserField(userId, &RoomUserInfo::bDataState, state)) return;
  // Users() reaches the table through this same container, so a successful SetUserField means that
  // the container exists.
  if (IsLocalUser(userId)) AttributeContainer()->UpdateWBAccessMode();
  if (m_notify) m_notify->OnUserDataState(userId, state);
}

// The generated handlers differ only in the field they store, and m_notify must have a method of
// the same name. A participant missing from the table ends the handler before the report.
#define USER_ATTRIBUTE(Handler, field)                                      \
  void CConfMainAction::Handler(uint32_t userId, uint8_t value) {           \
    if (!SetUserField(userId, &RoomUserInfo::field, value)) return;         \
    if (m_notify) m_notify->Handler(userId, value);                         \
  }
USER_ATTRIBUTE(OnUserSharerState, bDataSharer)
USER_ATTRIBUTE(OnUserManagerState, bManager)
USER_ATTRIBUTE(OnUserVNCState, bVNCState)
USER_ATTRIBUTE(OnUserVNCAudioState, bVNCAudioID)
USER_ATTRIBUTE(OnUserRecordState, bRecordState)
USER_ATTRIBUTE(OnUserSpeakerState, bSpeakerState)
USER_ATTRIBUTE(OnUserEnableChat, bEnableChat)
USER_ATTRIBUTE(OnEnableOnlineInvitation, bEnableOnlineInvitation)
#undef USER_ATTRIBUTE

void CConfMainAction::OnUserAudioOutMute(uint32_t userId, uint8_t mute) {
  if (!SetUserField(userId, &RoomUserInfo::bAudioOutMute, mute)) return;
  IAudioDevice* audio = AttributeContainer()->GetAudioDevice();
  // Any nonzero value mutes playback, while the raw value is what the record and m_notify get. For
  // other participants the value is stored and reported without touching the device.
  if (IsLocalUser(userId) && audio) audio->SetPlaySoftMute(mute != 0);
  if (m_notify) m_notify->OnUserAudioOutMute(userId, mute);
}

void CConfMainAction::OnUserWBMarkState(uint32_t userId, uint8_t state) {
  if (!SetUserField(userId, &RoomUserInfo::bWBMarkState, state)) return;
  RoomUserInfo user;
  // SetUserField does not hand out the record, so it is read back for bDataState. With bDataState
  // 2, a new mark state is stored and reported but the access mode is left as it is.
  Users()->GetUser(userId, &user);
  // The data right already gives full access.
  if (IsLocalUser(userId) && user.bDataState != 2) AttributeContainer()->UpdateWBAccessMode();
  if (m_notify) m_notify->OnUserWBMarkState(userId, state);
}

void CConfMainAction::OnUserRight(uint32_t userId, uint8_t right) {
  if (!SetUserField(userId, &RoomUserInfo::bUserRight, right)) return;
  if (IsLocalUser(userId)) AttributeContainer()->UpdateWBAccessMode();
  if (m_notify) m_notify->OnUserRight(userId, right);
}

void CConfMainAction::OnUserMediaShare(uint32_t srcUserId, uint32_t userId, uint8_t audioShareId,
                                       uint8_t videoShareId, uint8_t state) {
  // The local client made the change itself.
  if (IsLocalUser(srcUserId)) return;
  IUserManager* users = Users();
  RoomUserInfo user;
  if (!users || !users->GetUser(userId, &user)) return;
  // The three values belong together, so they go in with one ModifyUser; separate SetUserField
  // calls would leave a new share id beside an old state for a moment.
  user.bAudioShareID = audioShareId;
  user.bVideoShareID = videoShareId;
  user.bMediaShareState = state;
  users->ModifyUser(userId, user);
  if (m_notify) m_notify->OnUserMediaShare(srcUserId, userId, audioShareId, videoShareId, state);
}

void CConfMainAction::OnUserUpdateInfo(const RoomUserInfo& notice) {
  IUserManager* users = Users();
  RoomUserInfo user;
  if (!users || !users->GetUser(notice.dwUserID, &user)) return;
  // Only these personal fields are taken from the notice. Copying the whole notice would overwrite
  // the rights, states and channels kept in the table.
  user.bSex = notice.bSex;
  user.strNickName = notice.strNickName;
  user.strTel = notice.strTel;
  user.strMobile = notice.strMobile;
  user.strEMail = notice.strEMail;
  users->ModifyUser(user.dwUserID, user);
  // Copied after the store, so that the changed terminal type below reaches m_notify alone and the
  // table keeps the participant's own TerminalType.
  RoomUserInfo report = user;
  ICallUserManager* calls = AttributeContainer()->GetCallUserManager();
  CallUserInfo callee;
  if (calls && calls->GetCallUserByRoomUserID(user.dwUserID, &callee)) {
    calls->UpdateNickName(callee.dwCallUserID, user.strNickName, user.bSex);
    report.TerminalType = kCalledTerminal;
  }
  if (m_notify) m_notify->OnUserUpdateInfo(&report);
}

// Report is the type the value is converted to for m_notify. With int8_t a value of 200 is passed
// as -56, while the room record keeps 200.
#define ROOM_SETTING(Handler, field, Report)          \
  void CConfMainAction::Handler(uint8_t value) {      \
    SetRoomField(&RoomInfo::field, value);            \
    if (m_notify) m_notify->Handler(Report(value));   \
  }
ROOM_SETTING(OnSetRoomMode, bRoomMode, uint8_t)
ROOM_SETTING(OnSetRoomLock, bRoomLock, uint8_t)
ROOM_SETTING(OnSetRoomRecord, bEnableRecord, uint8_t)
ROOM_SETTING(OnRoomEnableChat, bEnableChat, int8_t)
ROOM_SETTING(OnRoomEnableP2PChat, bEnableP2PChat, int8_t)
ROOM_SETTING(OnRoomEnablePubChat, bEnablePubChat, int8_t)
ROOM_SETTING(OnRoomEnableSendFile, bEnableSendFile, int8_t)
ROOM_SETTING(OnRoomReservePresenterVideo, bReservePresenterVideo, int8_t)
ROOM_SETTING(OnRoomEnableVoiceMotivation, bEnableVoiceMotivation, int8_t)
ROOM_SETTING(OnRoomEnableMultiDataSharer, bEnableMultiDataSharer, uint8_t)
#undef ROOM_SETTING

void CConfMainAction::OnRoomEnableChatMsgCheck(uint8_t enable) {
  // Stored as 2 for on and 1 for off, so the record differs from the flag: enable 0 stores 1,
  // enable 1 stores 2. The report carries the flag itself.
  SetRoomField(&RoomInfo::bEnableChatCheck, enable ? 2 : 1);
  if (m_notify) m_notify->OnRoomEnableChatMsgCheck(int8_t(enable));
}

void CConfMainAction::OnRoomEnableSaveWB(uint8_t enable) {
  SetRoomField(&RoomInfo::bEnableSaveWB, enable);
  if (IConfDataContainer* container = AttributeContainer()) container->UpdateWBAccessMode();
  if (m_notify) m_notify->OnRoomEnableSaveWB(int8_t(enable));
}

void CConfMainAction::OnRolePermissionNotify(const char* roleCode, const char* permission, bool state) {
  IConfDataContainer* container = AttributeContainer();
  if (!container) return;
  // The container's own callback is served before m_notify and gets the permission as text alone;
  // the index is looked up for m_notify.
  if (IConfEventCallback* own = container->GetEventCallback()) own->OnRolePermissionNotify(roleCode, permission, state);
  const int32_t index = int32_t(RolePermissionEngine::GetRolePermissionIndex(permission));
  if (m_notify) m_notify->OnRolePermissionNotify(roleCode, permission, index, state);
}

void CConfMainAction::OnUserPermissionNotify(uint32_t userId, const char* permission, int32_t value) {
  IConfDataContainer* container = AttributeContainer();
  if (!container) return;
  if (IConfEventCallback* own = container->GetEventCallback()) own->OnUserPermissionNotify(userId, permission, value);
  const int32_t index = int32_t(RolePermissionEngine::GetRolePermissionIndex(permission));
  if (m_notify) m_notify->OnUserPermissionNotify(userId, permission, index, value);
}

void CConfMainAction::OnQueryOperateRights(int32_t result, const OperateRightInfo& right) {
  // The result is logged as unsigned, so -1 shows as 4294967295; m_notify gets the signed value.
  meetingcore::CoreLog("OnQueryOperateRights: result=%u, Operate=%u, rights=%u.\n", uint32_t(result),
                       uint32_t(right.Operation), uint32_t(right.RightType));
  if (m_notify) m_notify->OnOperateRights(result, &right);
}
