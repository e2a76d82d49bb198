#include "windows/client/meetingcore/MeetingRoom.h"

#include "multiwhiteboard/IWMultiWhiteBoard.h"
// The group, vote, camera, device, mixing and transfer actions the room owns.
#include "windows/client/meetingcore/AVMixConfigAction.h"
#include "windows/client/meetingcore/GroupMeetingAction.h"
#include "windows/client/meetingcore/PTZCameraControlAction.h"
#include "windows/client/meetingcore/TransferRoomAction.h"
#include "windows/client/meetingcore/VirtualVideoDeviceAction.h"
#include "windows/client/meetingcore/VoteShareAction.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVEnvComponent.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/FileShareComponent.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/LayoutProtocol.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingLocalVideoPolling.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/ParticipantProtocol.h"
#include "windows/client/meetingcore/RoomControlActions.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"
#include "windows/client/meetingcore/TranslateEngine.h"

namespace meetingcore {

namespace Proto = MeetingServerProtocol;

namespace {

void LogCall(const char* name) { KQ_LOG("%s()\n", name); }

AVEnvComponent* AVEnv() {
  KQApplication* app = KQApplication::GetInstance();
  return app ? app->Component().GetAVEnv() : nullptr;
}

}  // namespace

void MeetingRoom::CopyRoomValues(uint32_t flags, const RoomInfo& from, RoomInfo* to) {
  if (flags & kRoomLock) to->bLock = from.bLock;
  if (flags & kRoomMode) to->bMode = from.bMode;
  if (flags & kRoomChatMsgCheck) to->bEnableChatMsgCheck = from.bEnableChatMsgCheck;
  if (flags & kRoomSendFile) to->bEnableSendFile = from.bEnableSendFile;
  if (flags & kRoomKeepVideo) to->bEnableKeepVideo = from.bEnableKeepVideo;
  if (flags & kRoomVoiceMotivation) to->bEnableVoiceMotivation = from.bEnableVoiceMotivation;
  if (flags & kRoomH323VideoMode) to->bH323VideoMode = from.bH323VideoMode;
  if (flags & kRoomAssistUser) to->bEnableAssistUser = from.bEnableAssistUser;
  if (flags & kRoomServerRecord) {
    to->bServerRecordStatus = from.bServerRecordStatus;
    to->bServerRecordType = from.bServerRecordType;
    to->dwRecordStartTime = from.dwRecordStartTime;
  }
  if (flags & kRoomForceOperateUserAV) to->bEnableForceOperateUserAV = from.bEnableForceOperateUserAV;
}

MeetingRoom::MeetingRoom(MeetingDataContainer* data) : commonutil::ObjContainer<MeetingDataContainer>(data) {}

// The session stays with the container, which closes it; its callback must not reach
// this room any more.
MeetingRoom::~MeetingRoom() {
  ReleaseData();
  if (m_object) {
    m_object->MeetingServer().SetCallback(nullptr);
    if (MeetingDataContainer* main = m_object->Parent()) main->MeetingServer().SetCallback(nullptr);
  }
}

MeetingUserManager* MeetingRoom::Users() { return m_object ? m_object->GetUserManager() : nullptr; }

uint32_t MeetingRoom::LocalUserId() {
  MeetingUserManager* users = Users();
  return users ? users->GetLocalUserID() : 0;
}

bool MeetingRoom::HasPermission(uint32_t index, const RoomUserInfo* user) {
  RolePermissionEngine* roles = m_object ? m_object->GetRolePermissionEngine() : nullptr;
  return roles && roles->CheckUserPermissionByInfo(index, user);
}

IAction* MeetingRoom::GetAction(int index) {
  switch (index) {
    case 0: return this;
    case 1: return m_rolePermission.get();
    case 2: return m_control.get();
    case 3: return m_userControl.get();
    case 4: return m_lockRoom.get();
    case 5: return m_subtitle.get();
    case 6: return m_waterMark.get();
    case 7: return m_rollCall.get();
    case 8: return m_manualRollCall.get();
    case 9: return m_message.get();
    case 10: return m_file.get();
    case 11: return m_whiteBoard.get();
    case 12: return m_mediaShare.get();
    case 13: return m_appShare.get();
    case 14: return m_voteShare.get();
    case 15: return m_audioShare.get();
    case 16: return m_videoShare.get();
    case 17: return m_ptzCamera.get();
    case 18: return m_virtualVideo.get();
    case 19: return m_avMix.get();
    case 20: return m_terminalInvite.get();
    case 21: return m_groupMeeting.get();
    case 22: return m_recorder.get();
    case 23: return m_live.get();
    case 24: return m_transfer.get();
    default: return nullptr;
  }
}

bool MeetingRoom::InitMeeting() {
  LogCall("meetingcore::MeetingRoom::InitMeeting");
  ReleaseData();
  MeetingDataContainer* data = m_object;
  m_rolePermission = std::make_unique<MeetingRolePermission>(data, this);
  m_productFunctions = std::make_unique<ProductFunctionsData>(ProductFunctionsData{data, this});
  m_translate = std::make_unique<TranslateData>(TranslateData{data, this});
  m_control = std::make_unique<MeetingControl>(data);
  m_userControl = std::make_unique<MeetingUserControl>(data, this);
  m_lockRoom = std::make_unique<LockMeetingRoom>(data, this);
  m_subtitle = std::make_unique<MeetingSubtitleControl>(data);
  m_waterMark = std::make_unique<MeetingWaterMark>(data);
  m_rollCall = std::make_unique<MeetingRollCall>(data);
  m_manualRollCall = std::make_unique<MeetingManualRollCall>(data);
  m_message = std::make_unique<MeetingMessage>(data);
  m_file = std::make_unique<MeetingFile>(data);
  m_whiteBoard = std::make_unique<MeetingWhiteBoardShare>(data);
  m_mediaShare = std::make_unique<MeetingMediaShare>(data);
  m_appShare = std::make_unique<MeetingAppShare>(data, this);
  m_voteShare = std::make_unique<MeetingVoteShare>(data);
  m_audioShare = std::make_unique<MeetingAudioShare>(data, this);
  m_videoShare = std::make_unique<MeetingVideoShare>(data, this);
  m_ptzCamera = std::make_unique<MeetingPTZCameraControl>(data);
  m_virtualVideo = std::make_unique<VirtualVideoDevice>(data);
  m_avMix = std::make_unique<MeetingAVMixConfig>(data);
  m_terminalInvite = std::make_unique<TerminalInvite>(data);
  m_groupMeeting = std::make_unique<GroupMeeting>(data);
  m_recorder = std::make_unique<MeetingRecorder>(data, this);
  m_live = std::make_unique<MeetingLive>(data, this);
  m_transfer = std::make_unique<TransferRoom>(data);
  if (AVShareComponent* av = AVShare()) {
    av->SetAudioDeviceChangeListener(m_audioShare.get());
    av->SetVideoDeviceChangeListener(m_videoShare.get());
    av->SetDefaultVideoDeviceListener(m_videoShare.get());
    av->SetPlayVolumeChangeListener(m_mediaShare.get());
    av->SetWBDataSinkListener(m_whiteBoard.get());
    av->SetVNCDataSinkListener(m_appShare.get());
  }
  return true;
}

AVShareComponent* MeetingRoom::AVShare() { return m_object ? m_object->GetAVShareComponent() : nullptr; }

void MeetingRoom::ClearAVShareListeners(bool dataSinks) {
  AVShareComponent* av = AVShare();
  if (!av) return;
  av->SetAudioDeviceChangeListener(nullptr);
  av->SetVideoDeviceChangeListener(nullptr);
  av->SetDefaultVideoDeviceListener(nullptr);
  av->SetPlayVolumeChangeListener(nullptr);
  if (!dataSinks) return;
  av->SetWBDataSinkListener(nullptr);
  av->SetVNCDataSinkListener(nullptr);
}

void MeetingRoom::ReleaseData() {
  LogCall("meetingcore::MeetingRoom::ReleaseData");
  // The component outlives the actions and reads the data sinks on the link thread.
  ClearAVShareListeners(true);
  m_rolePermission.reset();
  m_productFunctions.reset();
  m_translate.reset();
  m_control.reset();
  m_userControl.reset();
  m_lockRoom.reset();
  m_subtitle.reset();
  m_waterMark.reset();
  m_rollCall.reset();
  m_manualRollCall.reset();
  m_message.reset();
  m_file.reset();
  m_whiteBoard.reset();
  m_mediaShare.reset();
  m_appShare.reset();
  m_voteShare.reset();
  m_audioShare.reset();
  m_videoShare.reset();
  m_ptzCamera.reset();
  m_virtualVideo.reset();
  m_avMix.reset();
  m_terminalInvite.reset();
  m_groupMeeting.reset();
  m_recorder.reset();
  m_live.reset();
  m_transfer.reset();
}

void MeetingRoom::StartMeeting() {
  RolePermissionEngine* roles = m_object ? m_object->GetRolePermissionEngine() : nullptr;
  if (!roles || !roles->IsReady()) return;
  LogCall("meetingcore::MeetingRoom::StartMeeting");
  RestoreMeeting();
  m_object->SendProtocolMsg(&Proto::WriteInitComplete);

  ReportLocalDevices();
  if (AVEnvComponent* env = AVEnv()) env->StartMonitorData();
  if (AVShareComponent* av = AVShare()) av->SetPlaySoftMute(false);
  QueryRoomInviteCode();
  Tell([](IMeetingStateNotify* n) { n->OnMeetingStarted(1); });
}

void MeetingRoom::ReportLocalDevices() {
  // Before the role is known its rights would strip the record; the start, repeated when
  // the role arrives, reports then.
  RolePermissionEngine* roles = m_object ? m_object->GetRolePermissionEngine() : nullptr;
  if (!roles || !roles->IsReady()) return;
  // The stored record changes only through the user manager: media threads read it.
  RoomUserInfo local;
  MeetingUserManager* users = Users();
  if (!users || !users->CopyUser(0, &local)) return;
  if (!HasPermission(kAudioCanBeBroadcasted, &local)) local.audioChannel.bHasAudio = 0;
  if (!HasPermission(kVideoCanBeBroadcasted, &local)) local.mapVideoChannel.clear();
  users->UpdateUser(local);
  const AudioChannel* audio = local.audioChannel.bHasAudio ? &local.audioChannel : nullptr;
  m_object->SendProtocolMsg(&Proto::WriteUserAvInfo, local.dwUserID, audio, &local.mapVideoChannel,
                            local.nDefVideoDevID);
}

void MeetingRoom::StartMeetingCompleted() {
  LogCall("meetingcore::MeetingRoom::StartMeetingCompleted");
  m_started = true;
  SetWhiteBoardAccessMode(nullptr);
  KQ_LOG("MeetingRoom::StartMeetingCompleted meeting:%p.\n", static_cast<void*>(m_object));
  if (!m_object) return;
  MeetingDataContainer* main = m_object->Parent();
  if (main && main->MeetingServer().SessionId() != 0) {
    main->MeetingServer().SetCallback([this](int event, SessionData* data) { OnMainMeetingSessionEvent(event, data); });
    KQ_LOG("MeetingRoom::StartMeetingCompleted main meeting:%p.\n", static_cast<void*>(main));
  } else {
    RestoreMeeting();
  }
}

bool MeetingRoom::RestoreMeeting() {
  LogCall("meetingcore::MeetingRoom::RestoreMeeting");
  if (!m_object) return true;
  m_object->MeetingServer().SetCallback([this](int event, SessionData* data) { OnSessionEvent(event, data); });
  // As if they arrived now: those of an earlier session are left out there.
  for (SessionData notice : m_object->TakeUserNotices()) OnSessionEvent(kSessionData, &notice);
  return true;
}

bool MeetingRoom::CloseMeeting(int reason, const std::wstring& description) {
  LogCall("meetingcore::MeetingRoom::CloseMeeting");
  return m_object && m_object->SendProtocolMsg(&Proto::WriteCloseRoom, int32_t(reason), description);
}

void MeetingRoom::ClearAllNotify() {
  // In the order InitMeeting makes the actions, then the room's own observers.
  auto clear = [](auto& action) {
    if (action) action->ClearNotify();
  };
  clear(m_rolePermission);
  clear(m_control);
  clear(m_userControl);
  clear(m_lockRoom);
  clear(m_subtitle);
  clear(m_waterMark);
  clear(m_rollCall);
  clear(m_manualRollCall);
  clear(m_message);
  clear(m_file);
  clear(m_whiteBoard);
  clear(m_mediaShare);
  clear(m_appShare);
  clear(m_voteShare);
  clear(m_audioShare);
  clear(m_videoShare);
  clear(m_ptzCamera);
  clear(m_virtualVideo);
  clear(m_avMix);
  clear(m_terminalInvite);
  clear(m_groupMeeting);
  if (m_groupMeeting) m_groupMeeting->ClearMainMeetingNotify();
  clear(m_recorder);
  clear(m_live);
  clear(m_transfer);
  m_notify.Clear();
}

void MeetingRoom::LogoutMeeting() {
  LogCall("meetingcore::MeetingRoom::LogoutMeeting");
  m_started = false;
  m_operateRightHolder = 0;
  if (AVEnvComponent* env = AVEnv()) env->StopMonitorData();
  if (AVShareComponent* av = AVShare()) av->LogoutMultiAVMP();
  ClearAVShareListeners(false);
  ClearAllNotify();
  if (!m_object) return;
  if (RolePermissionEngine* roles = m_object->GetRolePermissionEngine()) roles->ClearUserPermissions();
  if (ProductFunctionsEngine* functions = m_object->GetProductFunctionsEngine()) functions->Release();
  if (TranslateEngine* translate = m_object->GetTranslateEngine()) translate->Release();
  MeetingConfig* config = m_object->GetMeetingConfig();
  if (config) {
    RoomInfo room = *config->ReadRoomInfo();
    m_object->SendProtocolMsg(&Proto::WriteLogoutReq, room.dwRoomUserID, room.dwRoomID, room.strRoomSrvNodeID);
    room.bServerRecordStatus = 0;
    room.bServerRecordType = 0;
    room.dwRecordStartTime = 0;
    config->WriteRoomInfo(room);
  }
  m_object->FrontServer().Closed();
  m_object->MeetingServer().Closed();
}

void MeetingRoom::ExitMeeting() {
  LogCall("meetingcore::MeetingRoom::ExitMeeting");
  if (AVEnvComponent* env = AVEnv()) env->StopMonitorData();
  if (AVShareComponent* av = AVShare()) av->ReleaseMediaComponents();
  ReleaseData();
}

void MeetingRoom::SetWhiteBoardAccessMode(const RoomUserInfo* user) {
  FileShareComponent* files = m_object ? m_object->GetFileShareComponent() : nullptr;
  IWMultiWhiteBoard* board = files ? files->GetWhiteBoard() : nullptr;
  if (!board) return;
  uint32_t mode = 0;
  if (HasPermission(kMarkWhiteboard, user)) mode |= 1;
  if (HasPermission(kCreateWhiteboard, user)) mode |= 2;
  if (HasPermission(kSaveWhiteboard, user)) mode |= 4;
  if (m_operateRightHolder != 0 && m_operateRightHolder == LocalUserId()) mode |= kOperateRightBits;
  board->SetAccessMode(mode, 0);
}

// ---- commands ----

bool MeetingRoom::LayoutCopy(int32_t mode, MeetingLayoutInfo* layout) {
  MeetingConfig* config = m_object ? m_object->GetMeetingConfig() : nullptr;
  if (!config) return false;
  *layout = *config->ReadLayoutInfo();
  for (auto& [id, screen] : layout->mapScreen) screen.nLayoutMode = mode;
  layout->nForm = 2;
  layout->nUser = int32_t(LocalUserId());
  return true;
}

void MeetingRoom::SetRoomLayout(int32_t mode) {
  LogCall("meetingcore::MeetingRoom::SetRoomLayout");
  MeetingLayoutInfo layout;
  if (LayoutCopy(mode, &layout)) m_object->SendProtocolMsg(&Proto::WriteWndStateList, layout);
}

void MeetingRoom::SendRoomLayoutInfo(int32_t mode, int32_t extensionScreen, int32_t extensionScreenCount,
                                     int32_t followLayout, uint32_t dstUserId) {
  LogCall("meetingcore::MeetingRoom::SendRoomLayoutInfo");
  MeetingLayoutInfo layout;
  if (LayoutCopy(mode, &layout))
    m_object->SendProtocolMsg(&Proto::WriteTellWndState, dstUserId, layout, extensionScreen, followLayout,
                              extensionScreenCount);
}

bool MeetingRoom::SendVideoPollingInfo(uint32_t dstUserId) {
  LogCall("meetingcore::MeetingRoom::SendVideoPollingInfo");
  if (!m_object) return false;
  VideoPollingMap plans;
  if (MeetingLocalVideoPolling* polling = m_object->GetLocalVideoPolling())
    for (auto& [type, plan] : polling->CopyPollings())
      if (plan.bStatus != 1) plans.emplace(type, plan);
  return m_object->SendProtocolMsg(&Proto::WriteVideoPolling, LocalUserId(), dstUserId, plans);
}

bool MeetingRoom::SendRecvVideoList(const std::list<RecvVideo>& videos, uint32_t dstUserId) {
  LogCall("meetingcore::MeetingRoom::SendRecvVideoList");
  return m_object && m_object->SendProtocolMsg(&Proto::WriteRecvVideoList, LocalUserId(), dstUserId, videos);
}

bool MeetingRoom::SetFollowLayoutState(int state) {
  LogCall("meetingcore::MeetingRoom::SetFollowLayoutState");
  return m_object &&
         m_object->SendProtocolMsg(&Proto::WriteFollowLayoutState, LocalUserId(), uint32_t(0), int32_t(state));
}

void MeetingRoom::SetRoomInfoState(uint32_t flags, const RoomInfo& room) {
  LogCall("meetingcore::MeetingRoom::SetRoomInfoState");
  if (flags == 0 || !m_object) return;
  if (MeetingConfig* config = m_object->GetMeetingConfig()) {
    RoomInfo stored = *config->ReadRoomInfo();
    CopyRoomValues(flags, room, &stored);
    config->WriteRoomInfo(stored);
  }
  m_object->SendProtocolMsg(&Proto::WriteRoomState, flags, room);
}

void MeetingRoom::SendUserState(uint32_t flags, const RoomUserInfo& user) {
  if (m_object) m_object->SendProtocolMsg(&Proto::WriteUserState, flags, user);
}

// The family of user-state setters: one flag each, on a fresh record; the stored record
// changes only when the server answers with 6609.
#define ROOM_USER_SETTER(Name, Type, flag, assign)           \
  void MeetingRoom::Name(uint32_t userId, Type value) {      \
    LogCall("meetingcore::MeetingRoom::" #Name);             \
    RoomUserInfo user;                                       \
    user.dwUserID = userId;                                  \
    assign;                                                  \
    SendUserState(flag, user);                               \
  }

ROOM_USER_SETTER(SetRoomUserDataState, uint8_t, kUserDataState, user.bDataState = value)
ROOM_USER_SETTER(SetRoomUserAppShareState, const VncState&, kUserVncState, user.vnc = value)
ROOM_USER_SETTER(SetRoomUserMediaShareState, const MediaShareState&, kUserMediaShare, user.mediaShare = value)
ROOM_USER_SETTER(SetRoomUserOutMuteState, uint8_t, kUserAudioOutMute, user.bAudioOutMute = value)
ROOM_USER_SETTER(SetRoomUserPrivateTalkState, const PrivateTalkState&, kUserPrivateTalk, user.privateTalk = value)
ROOM_USER_SETTER(SetRoomUserVideoShareState, const VideoChannel&, kUserVideo,
                 user.mapVideoChannel[value.bID] = value)
ROOM_USER_SETTER(SetRoomUserManagerRightsState, uint8_t, kUserManagerState, user.bManagerState = value)
ROOM_USER_SETTER(SetRoomUserGroupMeetingState, uint8_t, kUserGroupState, user.bGroupState = value)
ROOM_USER_SETTER(SetRoomUserInfo, const RoomUserDetail&, kUserInfo, user.detail = value)
ROOM_USER_SETTER(SetRoomUserLanCode, uint32_t, kUserLanCode, user.dwStateLanCode = value)
ROOM_USER_SETTER(SetRoomUserSpeakerState, uint8_t, kUserSpeakerState, user.bSpeakerState = value)
ROOM_USER_SETTER(SetRoomUserLocalRecordState, uint8_t, kUserRecordState, user.bRecordState = value)

#undef ROOM_USER_SETTER

void MeetingRoom::SetRoomUserAudioShareState(uint32_t userId, uint8_t audioId, uint8_t state) {
  LogCall("meetingcore::MeetingRoom::SetRoomUserAudioShareState");
  RoomUserInfo user;
  user.dwUserID = userId;
  user.audioChannel.bID = audioId;
  user.audioChannel.bState = state;
  SendUserState(kUserAudio, user);
}

void MeetingRoom::SetRoomUserState(uint32_t flags, const RoomUserInfo& user) {
  LogCall("meetingcore::MeetingRoom::SetRoomUserState");
  SendUserState(flags, user);
}

bool MeetingRoom::SendApplyRight(bool answer, uint32_t flags, const ApplyAVRightInfo& info) {
  if (!m_object) return false;
  return answer ? m_object->SendProtocolMsg(&Proto::WriteAnswerApplyAVRight, flags, info)
                : m_object->SendProtocolMsg(&Proto::WriteApplyAVRight, flags, info);
}

bool MeetingRoom::SetAnswerApplyAudioRight(const ApplyAVRightInfo& info) {
  LogCall("meetingcore::MeetingRoom::SetAnswerApplyAudioRight");
  return SendApplyRight(true, kAVRightAudio, info);
}
bool MeetingRoom::SetAnswerApplyVideoRight(const ApplyAVRightInfo& info) {
  LogCall("meetingcore::MeetingRoom::SetAnswerApplyVideoRight");
  return SendApplyRight(true, kAVRightVideo, info);
}
bool MeetingRoom::SetApplyOthresAudioRight(const ApplyAVRightInfo& info) {
  LogCall("meetingcore::MeetingRoom::SetApplyOthresAudioRight");
  return SendApplyRight(false, kAVRightAudio, info);
}
bool MeetingRoom::SetApplyOthresVideoRight(const ApplyAVRightInfo& info) {
  LogCall("meetingcore::MeetingRoom::SetApplyOthresVideoRight");
  return SendApplyRight(false, kAVRightVideo, info);
}
bool MeetingRoom::SetApplyViewOthersVideo(const ApplyAVRightInfo& info) {
  LogCall("meetingcore::MeetingRoom::SetApplyViewOthersVideo");
  return SendApplyRight(false, kAVRightVideo, info);
}

bool MeetingRoom::SetUserAVInfo(uint32_t userId, const AudioChannel* audio, const VideoChannelMap& videos,
                                int32_t defVideoDevId) {
  LogCall("meetingcore::MeetingRoom::SetUserAVInfo");
  const VideoChannelMap* channels = videos.empty() ? nullptr : &videos;
  return m_object && m_object->SendProtocolMsg(&Proto::WriteUserAvInfo, userId, audio, channels, defVideoDevId);
}

bool MeetingRoom::SetRoomMultiSharer(bool enable, bool force) {
  LogCall("meetingcore::MeetingRoom::SetRoomMultiSharer");
  return m_object && m_object->SendProtocolMsg(&Proto::WriteRoomMultiSharer, enable, force, LocalUserId());
}

void MeetingRoom::SetReceiveLanguage(const std::wstring& language) {
  if (language.empty() || !m_object) return;
  m_object->SendProtocolMsg(&Proto::WriteReceiveLanguage, LocalUserId(), language);
}

bool MeetingRoom::QueryOperateRights(const OperateRightsData& data) {
  LogCall("meetingcore::MeetingRoom::QueryOperateRights");
  return m_object && m_object->SendProtocolMsg(&Proto::WriteQueryOperateRights, data.nOperation, data.nRightType,
                                               data.dwOccupiedUserID, data.nRightIndex);
}

bool MeetingRoom::QueryRoomInviteCode() {
  LogCall("meetingcore::MeetingRoom::QueryRoomInviteCode");
  return m_object && m_object->SendProtocolMsg(&Proto::WriteInvitationCodeReq);
}

}  // namespace meetingcore
