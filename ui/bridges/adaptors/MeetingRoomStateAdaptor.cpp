#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/ConfStates.h"
#include "clientcommon/meetingcore/FileNotifyDispatcher.h"
#include "clientcommon/meetingcore/IConfMainAction.h"
#include "clientcommon/meetingcore/VoteID.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "ui/bridges/adaptors/LocalRoomUser.h"
#include "ui/bridges/conversions/ChatConversions.h"
#include "ui/bridges/conversions/GuidText.h"
#include "ui/bridges/conversions/LayoutConversions.h"
#include "ui/bridges/conversions/ParamConversions.h"
#include "ui/bridges/conversions/RoomUserConversions.h"
#include "ui/bridges/conversions/StringBridging.h"
#include "ui/bridges/conversions/VoteConversions.h"
#include "ui/bridges/notifies/CMeetingRoomNotify.h"
#include "ui/bridges/permissions/RolePermissionEngineAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MediaAuthorization.h"

namespace {

constexpr uint32_t kSessionConnected = 1;

FileNotifyDispatcher* Dispatcher() {
  auto* container = dynamic_cast<CConfDataContainer*>(IConfDataContainer::GetInstance());
  return container ? container->GetFileNotifyDispatcher() : nullptr;
}

}  // namespace

MeetingRoomStateAdaptor::~MeetingRoomStateAdaptor() {
  if (IConfMainNotify* mine = Notify()) {
    if (FileNotifyDispatcher* dispatcher = Dispatcher()) dispatcher->RmvNotify(mine);
    TakeBack<MainRoomConfState>(CONF_STATE_MAIN_ROOM, mine);
  }
  m_pAction = nullptr;
}

IConfMainNotify* MeetingRoomStateAdaptor::Notify() const { return HeldNotify<CMeetingRoomNotify>(); }

IConfMainAction* MeetingRoomStateAdaptor::MainAction() const {
  return m_pAction ? static_cast<MainRoomConfState*>(m_pAction)->GetConfMainAction() : nullptr;
}

void MeetingRoomStateAdaptor::setUICallback(const Id& delegate) {
  auto* state = HeldState<MainRoomConfState>(CONF_STATE_MAIN_ROOM);
  if (!m_pNotify) m_pNotify = std::make_shared<CMeetingRoomNotify>();
  auto* notify = HeldNotify<CMeetingRoomNotify>();
  notify->delegate = std::dynamic_pointer_cast<MeetingRoomStateDelegate>(delegate);
  if (state) state->SetUICallback(notify);
  if (FileNotifyDispatcher* dispatcher = Dispatcher()) dispatcher->AddNotify(notify);
}

// Lifecycle.

void MeetingRoomStateAdaptor::startMeetingRoom() {
  if (m_pAction) static_cast<MainRoomConfState*>(m_pAction)->StartMeetingRoom();
}

void MeetingRoomStateAdaptor::exitMeetingRoom() {
  if (FileNotifyDispatcher* dispatcher = Dispatcher()) dispatcher->RmvNotify(Notify());
  if (m_pAction) static_cast<MainRoomConfState*>(m_pAction)->ExitMeetingRoom();
}

void MeetingRoomStateAdaptor::reconnectMeetingRoom() {
  if (FileNotifyDispatcher* dispatcher = Dispatcher()) dispatcher->RmvNotify(Notify());
}

void MeetingRoomStateAdaptor::resetMeetingRoom() { m_pAction = nullptr; }

// Room control.

void MeetingRoomStateAdaptor::RoomLock(uint8_t lock) {
  if (IConfMainAction* action = MainAction()) action->RoomLock(lock);
}

void MeetingRoomStateAdaptor::RoomMode(uint8_t mode) {
  if (IConfMainAction* action = MainAction()) action->RoomMode(mode);
}

void MeetingRoomStateAdaptor::RoomRecord(uint8_t record) {
  if (IConfMainAction* action = MainAction()) action->RoomRecord(record);
}

void MeetingRoomStateAdaptor::CloseRoom(NSUInteger reason, const NSString* szDesc) {
  if (IConfMainAction* action = MainAction())
    action->CloseRoom(int32_t(uint32_t(reason)), StdStringFromNSString(szDesc).c_str());
}

void MeetingRoomStateAdaptor::KickUser(NSUInteger srcUserId, NSUInteger dwKickedUserID) {
  if (IConfMainAction* action = MainAction()) action->KickUser(uint32_t(srcUserId), uint32_t(dwKickedUserID));
}

void MeetingRoomStateAdaptor::WriteServerRecordStatus(NSInteger status) {
  if (IConfMainAction* action = MainAction()) action->ServerRecordStatus(int32_t(status));
}

void MeetingRoomStateAdaptor::InitComplete() {
  if (IConfMainAction* action = MainAction()) action->InitComplete();
}

void MeetingRoomStateAdaptor::ReqOfflines() {
  if (IConfMainAction* action = MainAction()) action->ReqOfflines();
}

void MeetingRoomStateAdaptor::LogoutReq(NSUInteger userId, NSUInteger dwRoomID, const NSString* szRoomSrvNodeID) {
  if (IConfMainAction* action = MainAction())
    action->LogoutReq(uint32_t(userId), uint32_t(dwRoomID), StdStringFromNSString(szRoomSrvNodeID).c_str());
}

void MeetingRoomStateAdaptor::CmdSilent() {
  if (IConfMainAction* action = MainAction()) action->CmdSilent();
}

void MeetingRoomStateAdaptor::ReqChairRight(uint8_t chairRight, const NSString* szChairPwd) {
  if (IConfMainAction* action = MainAction())
    action->ReqChairRight(chairRight, StdStringFromNSString(szChairPwd).c_str());
}

void MeetingRoomStateAdaptor::RoomEnableChat(uint8_t enable) {
  if (IConfMainAction* action = MainAction()) action->RoomEnableChat(enable);
}

void MeetingRoomStateAdaptor::RoomEnableP2PChat(uint8_t enable) {
  if (IConfMainAction* action = MainAction()) action->RoomEnableP2PChat(enable);
}

void MeetingRoomStateAdaptor::RoomEnablePubChat(uint8_t enable) {
  if (IConfMainAction* action = MainAction()) action->RoomEnablePubChat(enable);
}

void MeetingRoomStateAdaptor::RoomEnableSendFile(uint8_t enable) {
  if (IConfMainAction* action = MainAction()) action->RoomEnableSendFile(enable);
}

void MeetingRoomStateAdaptor::RoomEnableSaveWB(uint8_t enable) {
  if (IConfMainAction* action = MainAction()) action->RoomEnableSaveWB(enable);
}

void MeetingRoomStateAdaptor::RoomReservePresenterVideo(uint8_t enable) {
  if (IConfMainAction* action = MainAction()) action->RoomReservePresenterVideo(enable);
}

void MeetingRoomStateAdaptor::SendInvitationCodeCmd() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (CConfMsgProcessor* writer = container ? container->GetConfMsgProcessor() : nullptr)
    writer->WriteInvitationCodeReq();
}

// Users, roles and rights.

void MeetingRoomStateAdaptor::AskOperateRights(int32_t rights, NSUInteger userId) {
  RolePermissionManager::shared().requestOperateRights(0, rights, int32_t(uint32_t(userId)), 0,
                                                       [](bool, const std::shared_ptr<OperateRightsDataObj>&) {});
}

void MeetingRoomStateAdaptor::UserDataState(NSUInteger userId, uint8_t bDataState) {
  if (IConfMainAction* action = MainAction()) action->UserDataState(uint32_t(userId), bDataState);
}

void MeetingRoomStateAdaptor::SharerStateWithUserId(NSInteger userId, uint8_t state) {
  if (IConfMainAction* action = MainAction()) action->SharerState(uint32_t(userId), state);
}

void MeetingRoomStateAdaptor::ManagerStateWithUserId(NSInteger userId, uint8_t state) {
  if (IConfMainAction* action = MainAction()) action->ManagerState(uint32_t(userId), state);
}

void MeetingRoomStateAdaptor::UserVNCState(NSUInteger userId, uint8_t bVNCState) {
  if (bVNCState == 0) AskOperateRights(4, userId);
  if (IConfMainAction* action = MainAction()) action->UserVNCState(uint32_t(userId), bVNCState);
}

void MeetingRoomStateAdaptor::UserMediaShare(NSUInteger userId, uint8_t bAudioShareID, uint8_t bVideoShareID) {
  AskOperateRights(5, userId);
  if (IConfMainAction* action = MainAction())
    action->UserMediaShare(uint32_t(userId), bAudioShareID, bVideoShareID, 0);
}

void MeetingRoomStateAdaptor::UserAudioOutMute(NSUInteger userId, uint8_t bAudioOutMute) {
  if (IConfMainAction* action = MainAction()) action->UserAudioOutMute(uint32_t(userId), bAudioOutMute);
}

void MeetingRoomStateAdaptor::UserPrivateTalkState(NSUInteger userId, NSUInteger dwDstUserID, uint8_t bState) {
  if (IConfMainAction* action = MainAction())
    action->UserPrivateTalkState(uint32_t(userId), uint32_t(dwDstUserID), bState);
}

void MeetingRoomStateAdaptor::UserVideoState(NSUInteger userId, uint8_t bID, uint8_t bState) {
  if (IConfMainAction* action = MainAction()) action->UserVideoState(uint32_t(userId), bID, bState);
}

void MeetingRoomStateAdaptor::UserAudioState(NSUInteger userId, uint8_t bID, uint8_t bState) {
  // Opening the local microphone asks for its permission first; the answer is not used.
  if (bState == 2 && uint32_t(userId) == LocalRoomUserID()) MediaAuthorization::audioAuthorizationCheck();
  if (IConfMainAction* action = MainAction()) action->UserAudioState(uint32_t(userId), bID, bState);
}

void MeetingRoomStateAdaptor::UserAvInfo(NSUInteger userId, const AudioChannelObj* audioChannel,
                                         const NSDictionary* mapVideoChannel) {
  AudioChannel audio;
  std::map<uint32_t, VideoChannel> videos;
  if (!AudioChannelObjToAudioChannel(audioChannel, audio) || !NSDictionaryToVideoChannelMap(mapVideoChannel, videos))
    return;
  if (IConfMainAction* action = MainAction()) action->UserAvInfo(uint32_t(userId), audio, 0, videos);
}

void MeetingRoomStateAdaptor::UserUpdateInfo(const RoomUserInfoObj* user) {
  RoomUserInfo record;
  if (!RoomUserInfoObjToRoomUserInfo(user, record)) return;
  if (IConfMainAction* action = MainAction()) action->UserUpdateInfo(record);
}

void MeetingRoomStateAdaptor::UserWBMarkState(NSUInteger userId, uint8_t bMarkState) {
  if (IConfMainAction* action = MainAction()) action->UserWBMarkState(uint32_t(userId), bMarkState);
}

void MeetingRoomStateAdaptor::UserEnableChat(NSUInteger userId, uint8_t bEnableChat) {
  if (IConfMainAction* action = MainAction()) action->UserEnableChat(uint32_t(userId), bEnableChat);
}

void MeetingRoomStateAdaptor::SetRolePermissionWithRoles(const NSArray* roles, const NSArray* add,
                                                         const NSArray* remove) {
  if (IConfMainAction* action = MainAction())
    action->SetRolePermission(RolePermissionEngineAdaptor::roleNames(roles),
                              RolePermissionEngineAdaptor::permissionNames(add),
                              RolePermissionEngineAdaptor::permissionNames(remove));
}

void MeetingRoomStateAdaptor::SetUserPermissionWithUser(NSInteger userId, const NSArray* add, const NSArray* remove) {
  if (IConfMainAction* action = MainAction())
    action->SetUserPermission(uint32_t(userId), RolePermissionEngineAdaptor::permissionNames(add),
                              RolePermissionEngineAdaptor::permissionNames(remove));
}

void MeetingRoomStateAdaptor::WriteRequestOperRightWithRequest(NSInteger request, NSInteger rightType) {
  if (IConfMainAction* action = MainAction()) action->RequestOperRight(int8_t(request), uint8_t(rightType & 0xFF));
}

void MeetingRoomStateAdaptor::WriteQueryOperateRights(const OperateRightsDataObj* rights) {
  OperateRightInfo record;
  if (!OperateRightsDataObjToOperateRightsData(rights, record)) return;
  if (IConfMainAction* action = MainAction()) action->QueryOperateRights(record);
}

// Remote devices and parameters.

void MeetingRoomStateAdaptor::VNCControlState(NSUInteger srcUserId, NSUInteger dwDstUserID, uint8_t bState) {
  if (IConfMainAction* action = MainAction()) action->VNCControlState(uint32_t(srcUserId), uint32_t(dwDstUserID), bState);
}

void MeetingRoomStateAdaptor::ControlCamera(NSUInteger srcUserId, NSUInteger dwDstUserID, uint8_t bCtrol,
                                            uint8_t bMediaID) {
  if (IConfMainAction* action = MainAction())
    action->ControlCamera(uint32_t(srcUserId), uint32_t(dwDstUserID), bCtrol, bMediaID);
}

void MeetingRoomStateAdaptor::AudioParamReq(NSUInteger srcUserId, NSUInteger dwDstUserID) {
  if (IConfMainAction* action = MainAction()) action->AudioParamReq(uint32_t(srcUserId), uint32_t(dwDstUserID));
}

void MeetingRoomStateAdaptor::SetAudioParam(NSUInteger srcUserId, NSUInteger dwDstUserID, const AudioParamObj* param) {
  AudioParam record;
  if (!AudioParamObjToAudioParam(param, record)) return;
  if (IConfMainAction* action = MainAction()) action->SetAudioParam(uint32_t(srcUserId), uint32_t(dwDstUserID), record);
}

void MeetingRoomStateAdaptor::VideoParamReq(NSUInteger srcUserId, NSUInteger dwDstUserID) {
  if (IConfMainAction* action = MainAction()) action->VideoParamReq(uint32_t(srcUserId), uint32_t(dwDstUserID));
}

void MeetingRoomStateAdaptor::SetVideoParam(NSUInteger srcUserId, NSUInteger dwDstUserID, const VideoParamObj* param,
                                            uint8_t bEnableQos) {
  VideoParam record;
  if (!VideoParamObjToVideoParam(param, record)) return;
  if (IConfMainAction* action = MainAction())
    action->SetVideoParam(uint32_t(srcUserId), uint32_t(dwDstUserID), record, int8_t(bEnableQos));
}

void MeetingRoomStateAdaptor::SetVVDev(NSUInteger srcUserId, NSUInteger dwDstUserID, NSInteger nVDevIndex) {
  if (IConfMainAction* action = MainAction())
    action->SetVVDev(uint32_t(srcUserId), uint32_t(dwDstUserID), int32_t(nVDevIndex));
}

void MeetingRoomStateAdaptor::CameraParamReq(NSUInteger srcUserId, NSUInteger dwDstUserID) {
  if (IConfMainAction* action = MainAction()) action->CameraParamReq(uint32_t(srcUserId), uint32_t(dwDstUserID));
}

void MeetingRoomStateAdaptor::VideoPollPreNotify(NSUInteger srcUserId, NSUInteger dwVideoUserID, uint8_t bID,
                                                 NSUInteger dwRemainTime) {
  if (IConfMainAction* action = MainAction())
    action->VideoPollPreNotify(uint32_t(srcUserId), uint32_t(dwVideoUserID), bID, int32_t(uint32_t(dwRemainTime)));
}

void MeetingRoomStateAdaptor::AVMixParamReq() {
  if (IConfMainAction* action = MainAction()) action->AVMixParamReq();
}

// Layout and chat.

void MeetingRoomStateAdaptor::OnWndState(const RoomWndStateObj* state, bool isValidFullMode, bool /*isNewProtocol*/) {
  WndStateInfo record;
  if (!RoomWndStateObjToWndStateInfo(state, record)) return;
  if (IConfMainAction* action = MainAction()) action->WndState(record, int8_t(isValidFullMode ? 1 : 0));
}

void MeetingRoomStateAdaptor::OnTellWndState(const RoomWndStateObj* state, NSUInteger dwDstUserID) {
  WndStateInfo record;
  if (!RoomWndStateObjToWndStateInfo(state, record)) return;
  if (IConfMainAction* action = MainAction()) action->TellWndState(LocalRoomUserID(), uint32_t(dwDstUserID), record);
}

const ChatFontInfo& MeetingRoomStateAdaptor::chatFont() {
  static const ChatFontInfo font = [] {
    ChatFontInfo made;
    made.lfHeight = 14;
    made.lfWeight = 400;
    made.lfCharSet = 1;
    static constexpr char kFace[] = "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91";  // 微软雅黑 in UTF-8
    static_assert(sizeof kFace <= sizeof made.lfFaceName);
    std::memcpy(made.lfFaceName, kFace, sizeof kFace);
    return made;
  }();
  return font;
}

void MeetingRoomStateAdaptor::ChatMsg(const ChatMsgInfoObj* chat) {
  // The conversion answers true for nil too; a nil message is not sent as an empty one.
  ChatMsgInfo record;
  if (!chat || !ChatMsgInfoObjToChatMsgInfo(chat, record)) return;
  if (IConfMainAction* action = MainAction()) action->ChatMsg(record, &chatFont());
}

// Roll call and voting.

void MeetingRoomStateAdaptor::AckQuickRollCall(NSUInteger srcUserId, NSUInteger dwDstUserID,
                                               const NSString* guidRollCall) {
  GUID guid{};
  if (!NSStringToGuid(guidRollCall, guid)) return;
  if (IConfMainAction* action = MainAction())
    action->AckQuickRollCall(uint32_t(srcUserId), uint32_t(dwDstUserID), guid);
}

void MeetingRoomStateAdaptor::StartVote(NSUInteger srcUserId, const NSArray* lsDstUser, const VoteInfoObj* info) {
  std::vector<uint32_t> users;
  if (lsDstUser)
    for (const Id& item : lsDstUser->items())
      if (auto number = ns_cast<NSNumber>(item)) users.push_back(uint32_t(uint64_t(number->integerValue())));
  CVoteInfo vote;
  if (!VoteInfoObjToVoteInfo(info, vote)) return;
  if (IConfMainAction* action = MainAction()) action->StartVote(uint32_t(srcUserId), users, vote);
}

NSUInteger MeetingRoomStateAdaptor::voteID() { return NewVoteID(); }

void MeetingRoomStateAdaptor::StopVote(NSUInteger srcUserId, NSUInteger dwVoteID) {
  if (IConfMainAction* action = MainAction()) action->StopVote(uint32_t(srcUserId), uint32_t(dwVoteID));
}

void MeetingRoomStateAdaptor::CloseVote(NSUInteger srcUserId, NSUInteger dwVoteID) {
  if (IConfMainAction* action = MainAction()) action->CloseVote(uint32_t(srcUserId), uint32_t(dwVoteID));
}

void MeetingRoomStateAdaptor::VoteResult(NSUInteger srcUserId, NSUInteger dwDstUserID, NSUInteger dwVoteID,
                                         uint8_t bGiveup, const NSArray* result) {
  std::vector<VoteAnswer> answers;
  if (!NSArrayToVoteResultList(result, answers)) return;
  if (IConfMainAction* action = MainAction())
    action->VoteResult(uint32_t(srcUserId), uint32_t(dwDstUserID), uint32_t(dwVoteID), int8_t(bGiveup), answers);
}

// Network rating.

NSInteger MeetingRoomStateAdaptor::checkNetState() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  ISessionManager2* sessions = container ? container->GetSessionManager() : nullptr;
  SESSION_INFO info{};
  if (!sessions || FAILED(sessions->GetSessionInfo(container->GetMainSessionID(), &info)) ||
      info.state != kSessionConnected)
    return 0;
  auto* full = dynamic_cast<CConfDataContainer*>(container);
  IMultiAVMP* media = full ? full->m_pMultiAVMP : nullptr;
  MediaStatistic statistic{};
  if (!media || FAILED(media->GetMediaStatistic(&statistic))) return 1;
  // Each receiver's loss includes its sender's uplink, so the lowest receiver loss is
  // this client's own downlink.
  const int32_t loss = std::clamp(std::max(statistic.sendMax, statistic.recvMin), 0, 8);
  return 5 - (loss + 1) / 2;
}
