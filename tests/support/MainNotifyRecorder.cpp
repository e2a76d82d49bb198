/*
 * Turns notify callbacks into single text lines of the form "Name(arg,arg)" and passes them to
 * Add. Most callbacks go through the Call template, which picks a CallText overload by argument
 * type and joins the results with commas; callbacks that carry a list build their line by hand and
 * show the list's length. Pointers to records are reduced to a few fields, with a marker value
 * when null. ReplayMainNotifyLine reads many of these lines back by position, so changing an
 * argument's order or format here means changing the matching entry there. Two callbacks also
 * return an answer held by the recorder.
 */
#include "tests/support/MainNotifyRecorder.h"

#include <sstream>

#include "base/charset.h"
#include "base/guid_text.h"
#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "tests/support/CallText.h"

namespace testsupport {

namespace {

// Flags print as digits and not as words because the replay reads them as numbers: the last
// argument of OnRolePermissionNotify is read with U8 and compared with zero.
std::string CallText(bool value) { return value ? "1" : "0"; }
// A participant shrinks to its id, so a test can't see the other fields in such a line. Null
// prints as "(null)", which the replay's number reader refuses, so a line for a missing
// participant is not replayed as user 0.
std::string CallText(const RoomUserInfo* user) { return user ? std::to_string(user->dwUserID) : "(null)"; }
// Tells only whether a pointer was given. Overload resolution prefers a conversion to const void*
// over one to bool, so a pointer type without an overload of its own lands here and prints "item"
// instead of failing to compile.
std::string CallText(const void* item) { return item ? "item" : "(null)"; }
// Wide device names as text, joined by "|".
std::string NotifyNames(const std::vector<std::wstring>& names) {
  std::string joined;
  for (const std::wstring& name : names) {
    // The buffer is declared inside the loop and zeroed for each name, so no characters of a
    // longer earlier name can remain behind a shorter one.
    char text[1024] = {};
    WBASELIB::WideToUtf8(name.c_str(), text, uint32_t(sizeof text));
    // The std::string around text is needed, since two character pointers can't be added. The
    // names "Mic" and "Line" come out as "Mic|Line"; using "|" instead of a comma keeps the joined
    // names apart from the line's argument separator.
    joined += (joined.empty() ? "" : "|") + std::string(text);
  }
  return joined;
}
// Three items give "[3]" whatever they hold. The contents are lost, so two lists of equal length
// record the same and the replay could not rebuild the list from the line.
template <class T>
std::string NotifyCount(const std::vector<T>& items) {
  return "[" + std::to_string(items.size()) + "]";
}

}  // namespace

// Expands to one CallText call per argument, chosen at compile time by the argument's static type.
// Call("OnUserLeave", 7u) makes "OnUserLeave(7)". With no arguments the fold expands to nothing
// and the line is the bare "OnSyncOver()", which the replay accepts as an empty argument list.
// Texts are not escaped, so a comma inside one looks like a separator to a reader of the line.
template <class... Args>
void RecordingMainNotify::Call(const char* name, const Args&... args) {
  std::string line = std::string(name) + "(";
  // True until the first argument is written, which keeps a comma from appearing right after the
  // bracket. The fold uses the comma operator, whose operands run left to right, so the arguments
  // appear in the order passed.
  bool first = true;
  ((line += (first ? "" : ","), line += CallText(args), first = false), ...);
  Add(line + ")");
}

void RecordingMainNotify::OnActionResult(uint32_t result) { Call("OnActionResult", result); }
// The permission name sits in the middle of the line and is replayed as one token, so a name
// containing a comma would shift the arguments behind it and the replay would refuse the line.
void RecordingMainNotify::OnRolePermissionNotify(const char* roleCode, const char* permission, int32_t index,
                                                 bool state) {
  Call("OnRolePermissionNotify", roleCode, permission, index, state);
}
void RecordingMainNotify::OnUserPermissionNotify(uint32_t userId, const char* permission, int32_t index,
                                                 int32_t value) {
  Call("OnUserPermissionNotify", userId, permission, index, value);
}
void RecordingMainNotify::OnReceiveLanguage(uint32_t srcUserId, uint32_t userId, const char* language) {
  Call("OnReceiveLanguage", srcUserId, userId, language);
}
void RecordingMainNotify::OnUserOnline(const RoomUserInfo* user) { Call("OnUserOnline", user); }
void RecordingMainNotify::OnUserEnter(const RoomUserInfo* user) { Call("OnUserEnter", user); }
// Goes straight to Add with the count, so the line says how many participants came and not which
// ones; OnUserEnter is the callback that shows an id.
void RecordingMainNotify::OnUserListEnter(const std::vector<RoomUserInfo>& users) {
  Add("OnUserListEnter(" + NotifyCount(users) + ")");
}
void RecordingMainNotify::OnUserLeave(uint32_t userId) { Call("OnUserLeave", userId); }
void RecordingMainNotify::OnSyncOver() { Call("OnSyncOver"); }
void RecordingMainNotify::OnUserAVInfoState(uint32_t userId) { Call("OnUserAVInfoState", userId); }
void RecordingMainNotify::OnUserAudioState(uint32_t userId, uint8_t mediaId, uint8_t state) {
  Call("OnUserAudioState", userId, mediaId, state);
}
void RecordingMainNotify::OnUserDataState(uint32_t userId, uint8_t state) { Call("OnUserDataState", userId, state); }
// The state is written before the media id, the reverse of OnUserAudioState. The replay entry
// reads in this same order, and because both are uint8_t a swap in one place would go unnoticed by
// the compiler.
void RecordingMainNotify::OnUserVideoState(uint32_t userId, uint8_t state, uint8_t mediaId) {
  Call("OnUserVideoState", userId, state, mediaId);
}
void RecordingMainNotify::OnUserVNCState(uint32_t userId, uint8_t state) { Call("OnUserVNCState", userId, state); }
void RecordingMainNotify::OnUserVNCAudioState(uint32_t userId, uint8_t audioId) {
  Call("OnUserVNCAudioState", userId, audioId);
}
void RecordingMainNotify::OnUserMediaShare(uint32_t srcUserId, uint32_t userId, uint8_t audioShareId,
                                           uint8_t videoShareId, uint8_t state) {
  Call("OnUserMediaShare", srcUserId, userId, audioShareId, videoShareId, state);
}
void RecordingMainNotify::OnUserAudioOutMute(uint32_t userId, uint8_t mute) { Call("OnUserAudioOutMute", userId, mute); }
void RecordingMainNotify::OnUserPrivateTalkState(uint32_t optUserId, uint32_t userId, uint32_t dstUserId,
                                                 uint8_t state, uint8_t oldState) {
  Call("OnUserPrivateTalkState", optUserId, userId, dstUserId, state, oldState);
}
// Flattens the record into four numbers: operator 5, user 7, target 9 and state 1 print as
// (5,7,9,1). The replay fills a PrivatetalkInfo in the same sequence. Returning the Call
// expression is allowed because both functions return void.
void RecordingMainNotify::OnProprcessUserPrivateTalkState(const PrivatetalkInfo* info) {
  if (!info) return Call("OnProprcessUserPrivateTalkState", "(null)");
  Call("OnProprcessUserPrivateTalkState", info->dwOptUserID, info->dwStateUserID, info->dwDstUserID,
       info->bPrivateTalkState);
}
// Writes the name and terminal type beside the id, unlike OnUserEnter, because the id alone would
// not show what was updated. A change to another field of the record leaves the line as it was.
void RecordingMainNotify::OnUserUpdateInfo(const RoomUserInfo* user) {
  if (!user) return Call("OnUserUpdateInfo", "(null)");
  Call("OnUserUpdateInfo", user->dwUserID, user->strNickName.c_str(), user->TerminalType);
}
void RecordingMainNotify::OnUserWBMarkState(uint32_t userId, uint8_t state) { Call("OnUserWBMarkState", userId, state); }
void RecordingMainNotify::OnUserRecordState(uint32_t userId, uint8_t state) { Call("OnUserRecordState", userId, state); }
void RecordingMainNotify::OnUserSpeakerState(uint32_t userId, uint8_t state) {
  Call("OnUserSpeakerState", userId, state);
}
void RecordingMainNotify::OnUserSharerState(uint32_t userId, uint8_t state) { Call("OnUserSharerState", userId, state); }
void RecordingMainNotify::OnUserManagerState(uint32_t userId, uint8_t state) {
  Call("OnUserManagerState", userId, state);
}
// The result is kept even when the record is null, so a refusal without details still shows its
// code. The line then has two arguments, as in (5,(null)), instead of three.
void RecordingMainNotify::OnOperateRights(int32_t result, const OperateRightInfo* right) {
  if (!right) return Call("OnOperateRights", result, "(null)");
  Call("OnOperateRights", result, right->Operation, right->RightType);
}
void RecordingMainNotify::OnSetRoomMode(uint8_t mode) { Call("OnSetRoomMode", mode); }
void RecordingMainNotify::OnSetRoomLock(uint8_t lock) { Call("OnSetRoomLock", lock); }
void RecordingMainNotify::OnSetRoomRecord(uint8_t record) { Call("OnSetRoomRecord", record); }
void RecordingMainNotify::OnChatMsgCheck(int32_t serialNumber, uint32_t checkUserId, int8_t result) {
  Call("OnChatMsgCheck", serialNumber, checkUserId, result);
}
void RecordingMainNotify::OnMeetingCharNotify(int32_t type, int32_t align, const char* content, int32_t rollTime,
                                              int32_t fontColor, int32_t fontSize) {
  Call("OnMeetingCharNotify", type, align, content, rollTime, fontColor, fontSize);
}
void RecordingMainNotify::OnMeetingCharClose() { Call("OnMeetingCharClose"); }
// Mixes a count with plain values, so two screens with flags 1 and 0 give "OnWndState([2],1,0)".
// Positions and modes of the screens are not in the line.
void RecordingMainNotify::OnWndState(const std::vector<WndStateInfo>& screens, uint8_t validFullMode,
                                     uint8_t newForm) {
  Add("OnWndState(" + NotifyCount(screens) + "," + CallText(validFullMode) + "," + CallText(newForm) + ")");
}
// The font is reduced to 1 when given and 0 when null, so its settings can't be checked here. User
// 3 writing "hi" to user 0 without a font gives (3,0,hi,0). With a null chat the font flag is left
// out too.
void RecordingMainNotify::OnChatMsg(const ChatMsgInfo* chat, const ChatFontInfo* font) {
  if (!chat) return Call("OnChatMsg", "(null)");
  Call("OnChatMsg", chat->dwSrcUserID, chat->dwDstUserID, chat->strText.c_str(), font != nullptr);
}
void RecordingMainNotify::OnVNCControlState(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) {
  Call("OnVNCControlState", srcUserId, dstUserId, state);
}
// A null record and a record without devices stay distinguishable: the first ends in "(null)", the
// second in an empty text, as in "OnAudioParamRep(3,4,)".
void RecordingMainNotify::OnAudioParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam* param) {
  Call("OnAudioParamRep", srcUserId, dstUserId, param ? NotifyNames(param->lsCapDevice) : std::string("(null)"));
}
void RecordingMainNotify::OnVideoParamRep(uint32_t srcUserId, uint32_t dstUserId,
                                          const RemoteVideoCapability* capability) {
  // Gathers the device names out of the camera records so that NotifyNames can join them. It stays
  // empty for a null capability, which is why the pointer is tested again below: otherwise null
  // would look like a capability with no cameras.
  std::vector<std::wstring> cameras;
  if (capability)
    for (const RemoteCaptureDevice& camera : capability->lsCapDevice) cameras.push_back(camera.strCapDevice);
  Call("OnVideoParamRep", srcUserId, dstUserId, capability ? NotifyNames(cameras) : std::string("(null)"));
}
// Writes the line first and then gives the caller m_applyAudio as the answer, so the request is
// recorded whether or not it is accepted. Of the settings only the encoder id is shown, with -1
// standing for a null record.
bool RecordingMainNotify::OnSetAudioParamByRemote(uint32_t srcUserId, const RemoteAudioParam* param) {
  Call("OnSetAudioParamByRemote", srcUserId, param ? param->param.nEncoderID : -1);
  return m_applyAudio;
}
// Shows the picture size as one argument, for example 1280x720, and leaves out the other video
// settings. The return value is m_applyVideo, independent of what was asked for.
bool RecordingMainNotify::OnSetVideoParamByRemote(uint32_t srcUserId, const VideoParam* param) {
  Call("OnSetVideoParamByRemote", srcUserId,
       param ? std::to_string(param->nWidth) + "x" + std::to_string(param->nHeigth) : std::string("(null)"));
  return m_applyVideo;
}
void RecordingMainNotify::OnCameraParamRep(uint32_t srcUserId, uint32_t dstUserId,
                                           const std::vector<RemoteCameraParam>& params) {
  Add("OnCameraParamRep(" + CallText(srcUserId) + "," + CallText(dstUserId) + "," + NotifyCount(params) + ")");
}
void RecordingMainNotify::OnKnockUserNotify(uint32_t userId, const char* displayName, const char* nickName,
                                            int8_t online) {
  Call("OnKnockUserNotify", userId, displayName, nickName, online);
}
void RecordingMainNotify::OnSendFile(uint32_t srcUserId, const GUID& guid, const char* name, uint32_t size,
                                     uint32_t checkCode, uint16_t srvAppId, const char* srvAddrLink) {
  Call("OnSendFile", srcUserId, guid, name, size, checkCode, srvAppId, srvAddrLink);
}
void RecordingMainNotify::OnRecvFileState(uint32_t srcUserId, uint32_t dstUserId, const GUID& guid, uint8_t state) {
  Call("OnRecvFileState", srcUserId, dstUserId, guid, state);
}
void RecordingMainNotify::OnGroupRoomName(const char* name) { Call("OnGroupRoomName", name); }
// The two pointers are tested separately, so one half may be missing: no audio and a video width
// of 1280 give (-1,1280). Encoder id and width stand for their records; a change to other fields
// doesn't alter the line.
void RecordingMainNotify::OnAVMixParamRep(const AVMixAudioParam* audio, const AVMixVideoParam* video) {
  Call("OnAVMixParamRep", audio ? audio->EncoderID : -1, video ? video->Width : -1);
}
// The text is the last argument, which lets the replay take the rest of the line as text, so a
// message with commas survives the round trip.
void RecordingMainNotify::OnSysMsg(int32_t type, const char* text) { Call("OnSysMsg", type, text); }
void RecordingMainNotify::OnStartQuickRollCall(uint32_t srcUserId, const GUID& guid, int32_t duration) {
  Call("OnStartQuickRollCall", srcUserId, guid, duration);
}
void RecordingMainNotify::OnStopQuickRollCall(uint32_t srcUserId, const GUID& guid) {
  Call("OnStopQuickRollCall", srcUserId, guid);
}
void RecordingMainNotify::OnAckQuickRollCall(uint32_t srcUserId, uint32_t dstUserId, const GUID& guid) {
  Call("OnAckQuickRollCall", srcUserId, dstUserId, guid);
}
void RecordingMainNotify::OnUserRight(uint32_t userId, uint8_t right) { Call("OnUserRight", userId, right); }
void RecordingMainNotify::OnReqChairRightRet(uint8_t chairRight, int32_t result) {
  Call("OnReqChairRightRet", chairRight, result);
}
void RecordingMainNotify::OnRoomEnableChatMsgCheck(int8_t enable) { Call("OnRoomEnableChatMsgCheck", enable); }
void RecordingMainNotify::OnRoomEnableChat(int8_t enable) { Call("OnRoomEnableChat", enable); }
void RecordingMainNotify::OnRoomEnableP2PChat(int8_t enable) { Call("OnRoomEnableP2PChat", enable); }
void RecordingMainNotify::OnRoomEnablePubChat(int8_t enable) { Call("OnRoomEnablePubChat", enable); }
void RecordingMainNotify::OnRoomEnableSendFile(int8_t enable) { Call("OnRoomEnableSendFile", enable); }
void RecordingMainNotify::OnRoomEnableSaveWB(int8_t enable) { Call("OnRoomEnableSaveWB", enable); }
void RecordingMainNotify::OnRoomReservePresenterVideo(int8_t enable) { Call("OnRoomReservePresenterVideo", enable); }
void RecordingMainNotify::OnRoomEnableVoiceMotivation(int8_t enable) { Call("OnRoomEnableVoiceMotivation", enable); }
void RecordingMainNotify::OnUserEnableChat(uint32_t userId, uint8_t enable) { Call("OnUserEnableChat", userId, enable); }
void RecordingMainNotify::OnVideoPollPreNotify(uint32_t srcUserId, uint32_t userId, uint8_t mediaId,
                                               int32_t remainTime) {
  Call("OnVideoPollPreNotify", srcUserId, userId, mediaId, remainTime);
}
void RecordingMainNotify::OnRoomEnableMultiDataSharer(uint8_t enable) { Call("OnRoomEnableMultiDataSharer", enable); }
// The date and time position stands for the whole record, and -1 means that none was passed.
void RecordingMainNotify::OnAVMixOSDParam(const AVMixOSDParam* osd) {
  Call("OnAVMixOSDParam", osd ? osd->DateTime.Pos : -1);
}
void RecordingMainNotify::OnSilentNotify() { Call("OnSilentNotify"); }
void RecordingMainNotify::OnUserKicked(uint32_t kickId) { Call("OnUserKicked", kickId); }
void RecordingMainNotify::OnCloseRoom(int32_t reason) { Call("OnCloseRoom", reason); }
// A null vote prints as 0, the same as a vote whose id is 0. The replay hands over a vote object
// with that id, so a recorded null comes back as a non-null vote numbered 0.
void RecordingMainNotify::OnStartVote(uint32_t srcUserId, const CVoteInfo* vote) {
  Call("OnStartVote", srcUserId, vote ? vote->dwVoteID : 0u);
}
void RecordingMainNotify::OnStopVote(uint32_t srcUserId, uint32_t voteId) { Call("OnStopVote", srcUserId, voteId); }
void RecordingMainNotify::OnCloseVote(uint32_t srcUserId, uint32_t voteId) { Call("OnCloseVote", srcUserId, voteId); }
void RecordingMainNotify::OnBrdVoteResult(uint32_t srcUserId, const CVoteInfo* vote) {
  Call("OnBrdVoteResult", srcUserId, vote ? vote->dwVoteID : 0u);
}
// Two answers from user 3 to vote 12, with giveUp 0, give "OnVoteResult(3,12,0,[2])". The chosen
// answers are not shown.
void RecordingMainNotify::OnVoteResult(uint32_t srcUserId, uint32_t voteId, int8_t giveUp,
                                       const std::vector<VoteAnswer>& answers) {
  Add("OnVoteResult(" + CallText(srcUserId) + "," + CallText(voteId) + "," + CallText(giveUp) + "," +
      NotifyCount(answers) + ")");
}
// This and the five callbacks below receive an untyped pointer, so nothing of the object can be
// read here. The line shows "item" or "(null)" and the callback's name carries the rest of the
// meaning.
void RecordingMainNotify::OnAddFile(const void* item) { Call("OnAddFile", item); }
void RecordingMainNotify::OnDelFile(const void* item) { Call("OnDelFile", item); }
void RecordingMainNotify::OnAddDir(const void* item) { Call("OnAddDir", item); }
void RecordingMainNotify::OnDelDir(const void* item) { Call("OnDelDir", item); }
void RecordingMainNotify::OnRenameRep(const void* reply) { Call("OnRenameRep", reply); }
void RecordingMainNotify::OnMoveFileRep(const void* reply) { Call("OnMoveFileRep", reply); }
void RecordingMainNotify::OnGroupRoomInfo(const std::vector<GroupRoomInfo>& rooms) {
  Add("OnGroupRoomInfo(" + NotifyCount(rooms) + ")");
}
void RecordingMainNotify::OnUserGroupStateMsg(uint32_t userId, uint8_t state) {
  Call("OnUserGroupStateMsg", userId, state);
}
// A null room prints as room 0, so the right that follows keeps its place as the third argument.
void RecordingMainNotify::OnGroupRoomInvite(uint32_t srcUserId, const GroupRoomInfo* room, uint8_t right) {
  Call("OnGroupRoomInvite", srcUserId, room ? room->dwRoomID : 0u, right);
}
void RecordingMainNotify::OnUserEnterMainRoomRep(uint32_t srcUserId) { Call("OnUserEnterMainRoomRep", srcUserId); }
void RecordingMainNotify::OnCloseGroupRoom(const std::vector<uint32_t>& roomIds) {
  Add("OnCloseGroupRoom(" + NotifyCount(roomIds) + ")");
}
void RecordingMainNotify::OnSessionReconnecting(uint16_t sessionId) { Call("OnSessionReconnecting", sessionId); }
void RecordingMainNotify::OnSessionReconnected(uint16_t sessionId) { Call("OnSessionReconnected", sessionId); }
void RecordingMainNotify::OnSessionClosed(uint16_t sessionId) { Call("OnSessionClosed", sessionId); }
void RecordingMainNotify::OnAVMPLoginResult(uint32_t result) { Call("OnAVMPLoginResult", result); }
void RecordingMainNotify::OnMainRoomUserOnline(const RoomUserInfo* user) { Call("OnMainRoomUserOnline", user); }
void RecordingMainNotify::OnMainRoomUserEnter(const RoomUserInfo* user) { Call("OnMainRoomUserEnter", user); }
void RecordingMainNotify::OnMainRoomUserLeave(uint32_t userId) { Call("OnMainRoomUserLeave", userId); }
void RecordingMainNotify::OnMainRoomUserAVInfoState(uint32_t userId) { Call("OnMainRoomUserAVInfoState", userId); }
void RecordingMainNotify::OnSetWaterMark(uint8_t state, int32_t timer) { Call("OnSetWaterMark", state, timer); }
void RecordingMainNotify::OnGetWndStateReq(uint32_t srcUserId, uint32_t dstUserId) {
  Call("OnGetWndStateReq", srcUserId, dstUserId);
}
void RecordingMainNotify::OnTellWndState(const std::vector<WndStateInfo>& screens) {
  Add("OnTellWndState(" + NotifyCount(screens) + ")");
}
void RecordingMainNotify::OnCallUserListResult(const std::vector<CallUserInfo>& callees) {
  Add("OnCallUserListResult(" + NotifyCount(callees) + ")");
}
// Prints who the change concerns but not the new state, so two changes for the same callee give
// identical lines; a test can count them but not tell them apart.
void RecordingMainNotify::OnCallUserStateChanged(const CallUserInfo* callee) {
  Call("OnCallUserStateChanged", callee ? callee->dwCallUserID : 0u);
}
void RecordingMainNotify::OnCallUserAnswered(const CallUserInfo* callee) {
  Call("OnCallUserAnswered", callee ? callee->dwCallUserID : 0u);
}
void RecordingMainNotify::OnCallUserListAdded(const CallUserInfo* callee, bool added) {
  Call("OnCallUserListAdded", callee ? callee->dwCallUserID : 0u, added);
}
void RecordingMainNotify::OnRoomH323Video(uint8_t mode, uint8_t count) { Call("OnRoomH323Video", mode, count); }
void RecordingMainNotify::OnServerRecordNotify(uint32_t srcUserId, uint8_t status, uint8_t type, uint32_t startTime) {
  Call("OnServerRecordNotify", srcUserId, status, type, startTime);
}
void RecordingMainNotify::OnServerRecordErrorNotify(int32_t error) { Call("OnServerRecordErrorNotify", error); }
void RecordingMainNotify::OnControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command, uint8_t mediaId) {
  Call("OnControlCamera", srcUserId, dstUserId, command, mediaId);
}
// Of the polling state only the current user is written, and the replay restores just that field
// in an otherwise zeroed record.
void RecordingMainNotify::OnVideoPollingStateNotify(const VideoPollingStateInfo* state) {
  Call("OnVideoPollingStateNotify", state ? state->dwCurrentUserID : 0u);
}
void RecordingMainNotify::OnVideoPollingNotify(uint32_t srcUserId, uint32_t dstUserId) {
  Call("OnVideoPollingNotify", srcUserId, dstUserId);
}
void RecordingMainNotify::OnVideoPolling(const std::vector<VideoPollingInfo>& polls) {
  Add("OnVideoPolling(" + NotifyCount(polls) + ")");
}
// Being the sole argument, an empty code leaves nothing between the brackets. The replay accepts
// that and passes an empty text on.
void RecordingMainNotify::OnInvitationCodeReq(const char* inviteCode) { Call("OnInvitationCodeReq", inviteCode); }
void RecordingMainNotify::OnEnableOnlineInvitation(uint32_t userId, uint8_t enable) {
  Call("OnEnableOnlineInvitation", userId, enable);
}

}  // namespace testsupport
