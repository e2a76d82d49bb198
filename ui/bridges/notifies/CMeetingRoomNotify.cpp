#include "ui/bridges/notifies/CMeetingRoomNotify.h"

#include <string_view>

#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "filetransfer/IFileManager.h"
#include "ui/bridges/conversions/ChatConversions.h"
#include "ui/bridges/conversions/FileListConversions.h"
#include "ui/bridges/conversions/GuidText.h"
#include "ui/bridges/conversions/LayoutConversions.h"
#include "ui/bridges/conversions/ParamConversions.h"
#include "ui/bridges/conversions/RoomUserConversions.h"
#include "ui/bridges/conversions/StringBridging.h"
#include "ui/bridges/conversions/VoteConversions.h"
#include "ui/bridges/permissions/RolePermissionManager.h"

namespace {

using Delegate = MeetingRoomStateDelegate;
using UInt = Delegate::UInt;
using Int = Delegate::Int;

// A new string with the UTF-8 text (empty for null or invalid bytes).
std::shared_ptr<NSMutableString> Text(const char* utf8) {
  auto text = NSMutableString::make();
  if (utf8) StdStringToNSString(utf8, text.get());
  return text;
}

std::shared_ptr<NSMutableString> GuidText(const GUID& guid) {
  auto text = NSMutableString::make();
  GuidToNSString(guid, text.get());
  return text;
}

// A new object filled from the record; null when there is no record or the filling fails.
template <class Object, class Record, class Fill>
std::shared_ptr<Object> Converted(const Record* record, Fill fill) {
  auto object = std::make_shared<Object>();
  if (!record || !fill(*record, object.get())) return nullptr;
  return object;
}

std::shared_ptr<RoomUserInfoObj> User(const RoomUserInfo* user) {
  return Converted<RoomUserInfoObj>(user, RoomUserInfoToRoomUserInfoObj);
}

std::shared_ptr<NSColor> Colour(int32_t rgb) {
  const auto channel = [rgb](int shift) { return double((uint32_t(rgb) >> shift) & 0xFF) / 255.0; };
  return NSColor::colorWithRGBA(channel(16), channel(8), channel(0), 1.0);
}

bool Applied(RemoteParamAnswer answer) {
  return answer == RemoteParamAnswer::kNoResult || answer == RemoteParamAnswer::kApply;
}

// Whether others' shares of the kind reach the window (no helpers yet: they do not).
bool SeesScreenShares() {
  auto share = RolePermissionManager::shared().shareHelper();
  return share && share->screenShareOther();
}

bool SeesMediaShares() {
  auto share = RolePermissionManager::shared().shareHelper();
  return share && share->meidaShareOther();
}

}  // namespace

// The delegate, held for the call; nothing is sent when it is gone.
#define SEND(call)                               \
  do {                                           \
    if (auto held = delegate.lock()) held->call; \
  } while (0)

void CMeetingRoomNotify::OnRolePermissionNotify(const char* roleCode, const char* permission, int32_t /*index*/,
                                                bool state) {
  SEND(OnRolePermissionNotify(Text(roleCode), Text(permission), state));
}

void CMeetingRoomNotify::OnUserPermissionNotify(uint32_t userId, const char* permission, int32_t /*index*/,
                                                int32_t value) {
  SEND(OnUserPermissionNotify(userId, Text(permission), value));
}

void CMeetingRoomNotify::OnUserOnline(const RoomUserInfo* user) { SEND(OnUserOnline(User(user))); }

void CMeetingRoomNotify::OnUserEnter(const RoomUserInfo* user) { SEND(OnUserEnter(User(user))); }

void CMeetingRoomNotify::OnUserListEnter(const std::vector<RoomUserInfo>& users) {
  for (const RoomUserInfo& user : users) OnUserEnter(&user);
}

void CMeetingRoomNotify::OnUserLeave(uint32_t userId) { SEND(OnUserLeave(userId)); }

void CMeetingRoomNotify::OnSyncOver() { SEND(OnSyncOver(0)); }

void CMeetingRoomNotify::OnUserAVInfoState(uint32_t userId) { SEND(OnUserAVInfoState(userId)); }

void CMeetingRoomNotify::OnUserAudioState(uint32_t userId, uint8_t mediaId, uint8_t state) {
  SEND(OnUserAudioState(userId, mediaId, state));
}

void CMeetingRoomNotify::OnUserDataState(uint32_t userId, uint8_t state) { SEND(OnUserDataState(userId, state)); }

void CMeetingRoomNotify::OnUserVideoState(uint32_t userId, uint8_t state, uint8_t mediaId) {
  SEND(OnUserVideoState(userId, state, mediaId));
}

void CMeetingRoomNotify::OnUserVNCState(uint32_t userId, uint8_t state) {
  if (SeesScreenShares()) SEND(OnUserVNCState(userId, state));
}

void CMeetingRoomNotify::OnUserVNCAudioState(uint32_t userId, uint8_t audioId) {
  if (SeesScreenShares()) SEND(OnUserVNCAudioState(userId, audioId));
}

void CMeetingRoomNotify::OnUserMediaShare(uint32_t /*srcUserId*/, uint32_t userId, uint8_t audioShareId,
                                          uint8_t videoShareId, uint8_t state) {
  if (SeesMediaShares()) SEND(OnUserMediaShare(userId, audioShareId, videoShareId, state));
}

void CMeetingRoomNotify::OnUserAudioOutMute(uint32_t userId, uint8_t mute) { SEND(OnUserAudioOutMute(userId, mute)); }

void CMeetingRoomNotify::OnUserPrivateTalkState(uint32_t optUserId, uint32_t userId, uint32_t dstUserId, uint8_t state,
                                                uint8_t oldState) {
  SEND(OnUserPrivateTalkState(optUserId, userId, dstUserId, state, oldState));
}

void CMeetingRoomNotify::OnProprcessUserPrivateTalkState(const PrivatetalkInfo* info) {
  if (auto object = Converted<PrivatetalkInfoObj>(info, PrivatetalkInfoToPrivatetalkInfoObj))
    SEND(OnProprcessUserPrivateTalkState(object));
}

void CMeetingRoomNotify::OnUserUpdateInfo(const RoomUserInfo* user) {
  if (auto object = User(user)) SEND(OnUserUpdateInfo(object));
}

void CMeetingRoomNotify::OnUserWBMarkState(uint32_t userId, uint8_t state) { SEND(OnUserWBMarkState(userId, state)); }

void CMeetingRoomNotify::OnUserRecordState(uint32_t userId, uint8_t state) { SEND(OnUserRecordState(userId, state)); }

void CMeetingRoomNotify::OnUserSpeakerState(uint32_t userId, uint8_t state) { SEND(OnUserSpeakerState(userId, state)); }

void CMeetingRoomNotify::OnUserSharerState(uint32_t userId, uint8_t state) { SEND(OnUserSharerState(userId, state)); }

void CMeetingRoomNotify::OnUserManagerState(uint32_t userId, uint8_t state) { SEND(OnUserManagerState(userId, state)); }

void CMeetingRoomNotify::OnOperateRights(int32_t result, const OperateRightInfo* right) {
  SEND(OnOperateRights(result, Converted<OperateRightsDataObj>(right, OperateRightsDataToOperateRightsDataObj)));
}

void CMeetingRoomNotify::OnSetRoomMode(uint8_t mode) { SEND(OnSetRoomMode(mode)); }

void CMeetingRoomNotify::OnSetRoomLock(uint8_t lock) { SEND(OnSetRoomLock(lock)); }

void CMeetingRoomNotify::OnSetRoomRecord(uint8_t record) { SEND(OnSetRoomRecord(record)); }

void CMeetingRoomNotify::OnMeetingCharNotify(int32_t type, int32_t align, const char* content, int32_t rollTime,
                                             int32_t fontColor, int32_t fontSize) {
  SEND(OnMeetingCharNotify(type, align, Text(content), rollTime, Colour(fontColor), fontSize));
}

void CMeetingRoomNotify::OnMeetingCharClose() { SEND(OnMeetingCharClose()); }

void CMeetingRoomNotify::ForwardWndState(const std::vector<WndStateInfo>& screens, bool validFullMode, bool newForm) {
  for (const WndStateInfo& screen : screens) {
    if (screen.bScreenID != 0) continue;
    if (auto object = Converted<RoomWndStateObj>(&screen, WndStateInfoToRoomWndStateObj))
      SEND(OnWndState(object, validFullMode, newForm));
    return;
  }
}

void CMeetingRoomNotify::OnWndState(const std::vector<WndStateInfo>& screens, uint8_t validFullMode, uint8_t newForm) {
  ForwardWndState(screens, validFullMode != 0, newForm != 0);
}

void CMeetingRoomNotify::OnTellWndState(const std::vector<WndStateInfo>& screens) {
  ForwardWndState(screens, true, true);
}

void CMeetingRoomNotify::OnChatMsg(const ChatMsgInfo* chat, const ChatFontInfo* /*font*/) {
  auto object = std::make_shared<ChatMsgInfoObj>();
  if (chat) ChatMsgInfoToChatMsgInfoObj(*chat, object.get());
  SEND(OnChatMsg(object));
}

void CMeetingRoomNotify::OnVNCControlState(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) {
  SEND(OnVNCControlState(srcUserId, dstUserId, state));
}

void CMeetingRoomNotify::OnAudioParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam* param) {
  if (auto object = Converted<RemoteAudioParamObj>(param, RemoteAudioParamToRemoteAudioParamObj))
    SEND(OnAudioParamRep(srcUserId, dstUserId, object));
}

void CMeetingRoomNotify::OnVideoParamRep(uint32_t srcUserId, uint32_t dstUserId,
                                         const RemoteVideoCapability* capability) {
  if (auto object = Converted<RemoteVideoParamObj>(capability, RemoteVideoParamToRemoteVideoParamObj))
    SEND(OnVideoParamRep(srcUserId, dstUserId, object));
}

bool CMeetingRoomNotify::OnSetAudioParamByRemote(uint32_t /*srcUserId*/, const RemoteAudioParam* param) {
  auto object = param ? Converted<AudioParamObj>(&param->param, AudioParamToAudioParamObj) : nullptr;
  auto held = delegate.lock();
  // Nobody agreed to the change: the local devices stay as they are.
  return object && held && Applied(held->OnSetAudioParamByRemote(object));
}

bool CMeetingRoomNotify::OnSetVideoParamByRemote(uint32_t /*srcUserId*/, const VideoParam* param) {
  auto object = Converted<VideoParamObj>(param, VideoParamToVideoParamObj);
  if (object) object->bDenoise = 0;
  auto held = delegate.lock();
  return object && held && Applied(held->OnSetVideoParamByRemote(object));
}

void CMeetingRoomNotify::OnKnockUserNotify(uint32_t userId, const char* displayName, const char* /*nickName*/,
                                           int8_t online) {
  SEND(OnKnockUserNotify(userId, Text(displayName), online != 0));
}

void CMeetingRoomNotify::OnSysMsg(int32_t type, const char* text) { SEND(OnSysMsg(type, Text(text))); }

void CMeetingRoomNotify::OnStartQuickRollCall(uint32_t srcUserId, const GUID& guid, int32_t duration) {
  // A negative duration is no time at all, not four billion seconds.
  SEND(OnStartQuickRollCall(srcUserId, GuidText(guid), UInt(duration < 0 ? 0u : uint32_t(duration))));
}

void CMeetingRoomNotify::OnStopQuickRollCall(uint32_t srcUserId, const GUID& guid) {
  SEND(OnStopQuickRollCall(srcUserId, GuidText(guid)));
}

void CMeetingRoomNotify::OnUserRight(uint32_t userId, uint8_t right) { SEND(OnUserRight(userId, right)); }

void CMeetingRoomNotify::OnReqChairRightRet(uint8_t chairRight, int32_t result) {
  SEND(OnReqChairRightRet(chairRight, result));
}

void CMeetingRoomNotify::OnRoomEnableChat(int8_t enable) { SEND(OnRoomEnableChat(enable != 0)); }

void CMeetingRoomNotify::OnRoomEnableP2PChat(int8_t enable) { SEND(OnRoomEnableP2PChat(enable != 0)); }

void CMeetingRoomNotify::OnRoomEnablePubChat(int8_t enable) { SEND(OnRoomEnablePubChat(enable != 0)); }

void CMeetingRoomNotify::OnRoomEnableSendFile(int8_t enable) { SEND(OnRoomEnableSendFile(enable != 0)); }

void CMeetingRoomNotify::OnRoomEnableSaveWB(int8_t enable) { SEND(OnRoomEnableSaveWB(enable != 0)); }

void CMeetingRoomNotify::OnRoomReservePresenterVideo(int8_t enable) { SEND(OnRoomReservePresenterVideo(enable != 0)); }

void CMeetingRoomNotify::OnRoomEnableVoiceMotivation(int8_t enable) { SEND(OnRoomEnableVoiceMotivation(enable != 0)); }

void CMeetingRoomNotify::OnUserEnableChat(uint32_t userId, uint8_t enable) {
  SEND(OnUserEnableChat(userId, enable != 0));
}

void CMeetingRoomNotify::OnVideoPollPreNotify(uint32_t srcUserId, uint32_t userId, uint8_t mediaId,
                                              int32_t remainTime) {
  SEND(OnVideoPollPreNotify(srcUserId, userId, mediaId, UInt(uint32_t(remainTime))));
}

void CMeetingRoomNotify::OnRoomEnableMultiDataSharer(uint8_t enable) { SEND(OnRoomEnableMultiDataSharer(enable != 0)); }

void CMeetingRoomNotify::OnSilentNotify() { SEND(OnSilentNotify()); }

void CMeetingRoomNotify::OnUserKicked(uint32_t kickId) { SEND(OnUserKicked(kickId)); }

void CMeetingRoomNotify::OnCloseRoom(int32_t reason) { SEND(OnCloseRoom(reason)); }

void CMeetingRoomNotify::OnStartVote(uint32_t srcUserId, const CVoteInfo* vote) {
  SEND(OnStartVote(srcUserId, Converted<VoteInfoObj>(vote, VoteInfoToVoteInfoObj)));
}

void CMeetingRoomNotify::OnStopVote(uint32_t srcUserId, uint32_t voteId) { SEND(OnStopVote(srcUserId, voteId)); }

void CMeetingRoomNotify::OnCloseVote(uint32_t srcUserId, uint32_t voteId) { SEND(OnCloseVote(srcUserId, voteId)); }

void CMeetingRoomNotify::OnBrdVoteResult(uint32_t srcUserId, const CVoteInfo* vote) {
  SEND(OnBrdVoteResult(srcUserId, Converted<VoteInfoObj>(vote, VoteInfoToVoteInfoObj)));
}

void CMeetingRoomNotify::OnVoteResult(uint32_t srcUserId, uint32_t voteId, int8_t giveUp,
                                      const std::vector<VoteAnswer>& answers) {
  auto result = NSMutableArray::make();
  VoteResultListToNSArray(answers, result.get());
  SEND(OnVoteResult(srcUserId, voteId, giveUp != 0, result));
}

void CMeetingRoomNotify::OnAddFile(const void* item) {
  SEND(OnAddFile(Converted<FileListItemObj>(static_cast<const WFILELISTITEM*>(item), FileListItemToFileListItemObj)));
}

void CMeetingRoomNotify::OnDelFile(const void* item) {
  if (item) SEND(OnDelFile(GuidText(*static_cast<const GUID*>(item))));
}

void CMeetingRoomNotify::OnAddDir(const void* item) {
  SEND(OnAddDir(Converted<FileListItemObj>(static_cast<const WFILELISTITEM*>(item), FileListItemToFileListItemObj)));
}

void CMeetingRoomNotify::OnDelDir(const void* item) {
  if (item) SEND(OnDelDir(GuidText(*static_cast<const GUID*>(item))));
}

void CMeetingRoomNotify::OnRenameRep(const void* reply) {
  const auto* rename = static_cast<const RoomFileRenameRep*>(reply);
  if (!rename) return;
  auto name = NSMutableString::make();
  if (rename->name) WStringToNSString(std::wstring_view(rename->name), name.get());
  SEND(OnRenameRep(GuidText(rename->guid), name, uint16_t(rename->result)));
}

void CMeetingRoomNotify::OnMoveFileRep(const void* reply) {
  const auto* move = static_cast<const RoomFileMoveRep*>(reply);
  if (!move) return;
  SEND(OnMoveFileRep(GuidText(move->guid), GuidText(move->parentGuid), uint16_t(move->result)));
}

void CMeetingRoomNotify::OnUserGroupStateMsg(uint32_t userId, uint8_t state) {
  SEND(OnUserGroupStateMsg(userId, state));
}

void CMeetingRoomNotify::OnUserEnterMainRoomRep(uint32_t srcUserId) { SEND(OnUserEnterMainRoomRep(srcUserId)); }

void CMeetingRoomNotify::OnSessionReconnecting(uint16_t sessionId) { SEND(OnSessionReconnecting(sessionId)); }

void CMeetingRoomNotify::OnSessionReconnected(uint16_t sessionId) { SEND(OnSessionReconnected(sessionId)); }

void CMeetingRoomNotify::OnSessionClosed(uint16_t sessionId) { SEND(OnSessionClosed(sessionId)); }

void CMeetingRoomNotify::OnAVMPLoginResult(uint32_t result) { SEND(OnAVMPLoginResult(result)); }

void CMeetingRoomNotify::OnMainRoomUserOnline(const RoomUserInfo* user) {
  if (auto object = User(user)) SEND(OnMainRoomUserOnline(object));
}

void CMeetingRoomNotify::OnMainRoomUserEnter(const RoomUserInfo* user) {
  if (auto object = User(user)) SEND(OnMainRoomUserEnter(object));
}

void CMeetingRoomNotify::OnMainRoomUserLeave(uint32_t userId) { SEND(OnMainRoomUserLeave(userId)); }

void CMeetingRoomNotify::OnMainRoomUserAVInfoState(uint32_t userId) { SEND(OnMainRoomUserAVInfoState(userId)); }

void CMeetingRoomNotify::OnSetWaterMark(uint8_t state, int32_t timer) { SEND(OnSetWaterMark(state != 0, timer)); }

void CMeetingRoomNotify::OnGetWndStateReq(uint32_t srcUserId, uint32_t dstUserId) {
  SEND(OnGetWndStateReq(srcUserId, dstUserId));
}

void CMeetingRoomNotify::OnServerRecordNotify(uint32_t srcUserId, uint8_t status, uint8_t type, uint32_t startTime) {
  SEND(OnServerRecordNotify(srcUserId, status, type, startTime));
}

void CMeetingRoomNotify::OnServerRecordErrorNotify(int32_t error) { SEND(OnServerRecordErrorNotify(error)); }

void CMeetingRoomNotify::OnVideoPollingStateNotify(const VideoPollingStateInfo* state) {
  if (auto object = Converted<VideoPollingStateObj>(state, VideoPollingStateToVideoPollingStateObj))
    SEND(OnVideoPollingStateNotify(object));
}

void CMeetingRoomNotify::OnInvitationCodeReq(const char* inviteCode) { SEND(OnInvitationCodeReq(Text(inviteCode))); }

void CMeetingRoomNotify::OnEnableOnlineInvitation(uint32_t userId, uint8_t enable) {
  SEND(OnEnableOnlineInvitation(userId, enable != 0));
}

#undef SEND
