/*
 * Turns calls on RecordingMainAction into lines of text, "Name(arg,arg)", and hands each line to
 * m_sink. The methods all go through the template Call, which picks a CallText overload for each
 * argument by its static type and joins the results with commas. The overloads decide how much a
 * test can see: some print every field they were written for, others an id, a count or just "{}".
 * Nothing is sent anywhere; only the two chat methods give an answer, taken from chatSent. The
 * overloads have to be declared above Call, and the method names are repeated by hand as strings.
 */
#include "tests/support/MainActionRecorder.h"

#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "tests/support/CallText.h"

namespace testsupport {

namespace {

// Sender 5, receiver 9 and text "hi" give "5,9,hi"; with receiver type 2 and live id 77 the same
// chat gives "5,9,hi,dst2:77". The message text goes in as it stands, so a comma in it looks like
// a separator.
std::string CallText(const ChatMsgInfo& chat) {
  std::string text = std::to_string(chat.dwSrcUserID) + "," + std::to_string(chat.dwDstUserID) + "," + chat.strText;
  // A proxied receiver: its type and real id follow.
  if (chat.bDstUserType != 0) text += ",dst" + std::to_string(chat.bDstUserType) + ":" + std::to_string(chat.dwDstLiveUserID);
  return text;
}
// Tells only whether a font was passed; two different fonts give the same text.
std::string CallText(const ChatFontInfo* font) { return font ? "font" : "(null)"; }
// Only the id is kept, so two records of one member that differ in other fields read the same.
std::string CallText(const RoomUserInfo& user) { return std::to_string(user.dwUserID); }
// operate, right, user, index.
std::string CallText(const OperateRightInfo& right) {
  // The four numbers are joined with commas, as arguments are, so one record reads like four
  // arguments in the finished line.
  return std::to_string(right.Operation) + "," + std::to_string(right.RightType) + "," + std::to_string(right.OccupiedUserID) +
         "," + std::to_string(right.RightIndex);
}
// Blanks instead of commas keep the state recognisable as one argument, for example "screen 1 mode
// 2". The cast makes the screen id print as a number.
std::string CallText(const WndStateInfo& state) {
  return "screen " + std::to_string(int(state.bScreenID)) + " mode " + std::to_string(state.nLayoutMode);
}
// Lists every id in the caller's order, duplicates included: 3 and 4 give "[3 4]", an empty list
// gives "[]". As a non-template it wins over the vector template below, which would print only the
// count.
std::string CallText(const std::vector<uint32_t>& ids) {
  std::string text = "[";
  for (size_t i = 0; i < ids.size(); ++i) text += (i ? " " : "") + std::to_string(ids[i]);
  return text + "]";
}
std::string CallText(const IConfMainAction::PermissionSet& names) {
  std::string text = "[";
  // There is no index here, so the length tells whether a blank is due: the text is just "[" with
  // length 1 until a name has been added. Names come in the container's own iteration order.
  for (const std::string& name : names) text += (text.size() > 1 ? " " : "") + name;
  return text + "]";
}
// Each answered question as "item:option,option", blank-separated.
std::string CallText(const std::vector<VoteAnswer>& answers) {
  // Item 1 with options 2 and 3, followed by item 4 with no option, gives "[1:2,3 4:]". The commas
  // belong to the options, the blanks part the questions.
  std::string text = "[";
  for (size_t i = 0; i < answers.size(); ++i) {
    text += (i ? " " : "") + std::to_string(answers[i].nItem) + ":";
    for (size_t j = 0; j < answers[i].lsSel.size(); ++j) text += (j ? "," : "") + std::to_string(answers[i].lsSel[j]);
  }
  return text + "]";
}
// Takes vectors that have no closer overload and prints their size only. The element type's own
// overload is not consulted: two window states come out as "[2]", without their screens and modes.
// A test that must see the elements needs an overload for that vector type.
template <class T>
std::string CallText(const std::vector<T>& items) {
  return "[" + std::to_string(items.size()) + "]";
}
// As for vectors, only the number of entries shows, so a map with two keys reads "[2]" whatever
// its keys and values are.
template <class K, class V>
std::string CallText(const std::map<K, V>& items) {
  return "[" + std::to_string(items.size()) + "]";
}
// A member's audio setting: cap,play devices, codec, cap,play volumes, then
// auto-adjust, AEC, ANS, AGC, VAD.
std::string CallText(const AudioParam& p) {
  // Widening to int64_t gives the differently typed fields, flags included, one numeric form, so a
  // flag prints as 0 or 1. Devices 0 and 1, codec 3 and volumes 80 and 90 begin the text as "{dev
  // 0,1 codec 3 vol 80,90".
  auto n = [](auto v) { return std::to_string(int64_t(v)); };
  return "{dev " + n(p.nCapDevIndex) + "," + n(p.nPlayDevIndex) + " codec " + n(p.nEncoderID) + " vol " +
         n(p.nCapVolume) + "," + n(p.nPlayVolume) + " auto " + n(p.bCapVolumeAutoAdjust) + " aec " + n(p.nAEC) +
         " ans " + n(p.nANS) + " agc " + n(p.nAGC) + " vad " + n(p.nVAD) + "}";
}
// A camera's setting: media, size, frame rate, bit rate, encoder mode, mode, codec, input,
// default camera, system time, vertical flip, denoise.
std::string CallText(const VideoParam& p) {
  // Same widening as for audio. Device 1 at 1280 by 720 and 25 frames begins "{cam 1 1280x720 fps
  // 25". Tests compare this text, so changing a label or the order of the fields changes what they
  // have to expect.
  auto n = [](auto v) { return std::to_string(int64_t(v)); };
  return "{cam " + n(p.nCapDevIndex) + " " + n(p.nWidth) + "x" + n(p.nHeigth) + " fps " + n(p.nFrameRate) +
         " rate " + n(p.nBitrate) + " enc " + n(p.nEncoderMode) + " mode " + n(p.videoModal) + " codec " +
         n(p.nEncoderID) + " in " + n(p.nVideoInput) + " def " + n(p.bDefCamera) + " time " + n(p.bShowSysTime) +
         " vslip " + n(p.bVSlip) + " denoise " + n(p.bDenoise) + "}";
}
// Records the line does not spell out.
template <class T>
std::string CallText(const T&) {
  // Being a template on the bare type, this loses to an overload that matches exactly, but wins
  // over one that would need a conversion. A struct derived from AudioParam would therefore print
  // "{}" and not its audio fields. A new parameter type compiles without an overload and simply
  // shows no content.
  return "{}";
}

}  // namespace

// Defined in this source file, so it can be instantiated only here. Ordinary name lookup for
// CallText happens where this template is written, which is why an overload for a standard or
// global type has to stand above it; one added further down would not be found, and the argument
// would silently take a more general form.
template <class... Args>
void RecordingMainAction::Call(const char* name, const Args&... args) {
  std::string line = std::string(name) + "(";
  // The fold runs left to right, and `first` drops to false after the first argument, so commas
  // stand only between arguments. With no arguments the fold does nothing and the line is just
  // "Name()". A chat "5,9,hi" without a font gives "ChatMsg(5,9,hi,(null))".
  bool first = true;
  ((line += (first ? "" : ","), line += CallText(args), first = false), ...);
  m_sink(line + ")");
}

// The name goes to Call as a string, here and in the methods below, so renaming a method does not
// change its line until the string is changed too. The arguments follow the order of the
// signature.
void RecordingMainAction::SendFile(const std::vector<uint32_t>& dstUserIds, const GUID& fileGuid, const char* fileName,
                                   uint32_t size, uint32_t checkCode, uint16_t srvAppId, const char* srvAddrLink) {
  Call("SendFile", dstUserIds, fileGuid, fileName, size, checkCode, srvAppId, srvAddrLink);
}

void RecordingMainAction::RecvFileState(uint32_t srcUserId, uint32_t dstUserId, const GUID& fileGuid, uint8_t state) {
  Call("RecvFileState", srcUserId, dstUserId, fileGuid, state);
}

void RecordingMainAction::MeetingChar(const std::vector<uint32_t>& dstUserIds, int32_t type, int32_t align,
                                      int32_t duration, const char* content, int32_t rollTime, int32_t fontColor,
                                      int32_t fontSize) {
  Call("MeetingChar", dstUserIds, type, align, duration, content, rollTime, fontColor, fontSize);
}

// Calls without arguments still leave a line, "MeetingCharClose()", so a test can check that they
// happened and in which place.
void RecordingMainAction::MeetingCharClose() { Call("MeetingCharClose"); }

void RecordingMainAction::CmdSilent() { Call("CmdSilent"); }

void RecordingMainAction::KnockUserAllow(uint32_t userId, int8_t allow) { Call("KnockUserAllow", userId, allow); }

// The two user ids have the same type, so swapping them in the inner call would compile and show
// only in the recorded line. The same holds for the other methods that take a source and a
// destination.
void RecordingMainAction::VNCControlState(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) {
  Call("VNCControlState", srcUserId, dstUserId, state);
}

void RecordingMainAction::ControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command, uint8_t mediaId) {
  Call("ControlCamera", srcUserId, dstUserId, command, mediaId);
}

void RecordingMainAction::AudioParamReq(uint32_t srcUserId, uint32_t dstUserId) {
  Call("AudioParamReq", srcUserId, dstUserId);
}

void RecordingMainAction::AudioParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam& param) {
  Call("AudioParamRep", srcUserId, dstUserId, param);
}

// Spells the setting out through the AudioParam overload, so a test can check single values.
void RecordingMainAction::SetAudioParam(uint32_t srcUserId, uint32_t dstUserId, const AudioParam& param) {
  Call("SetAudioParam", srcUserId, dstUserId, param);
}

void RecordingMainAction::VideoParamReq(uint32_t srcUserId, uint32_t dstUserId) {
  Call("VideoParamReq", srcUserId, dstUserId);
}

void RecordingMainAction::VideoParamRep(uint32_t srcUserId, uint32_t dstUserId,
                                        const RemoteVideoCapability& capability) {
  Call("VideoParamRep", srcUserId, dstUserId, capability);
}

// enableQos is an argument of its own, written after the closing brace of the camera's setting.
void RecordingMainAction::SetVideoParam(uint32_t srcUserId, uint32_t dstUserId, const VideoParam& param,
                                        int8_t enableQos) {
  Call("SetVideoParam", srcUserId, dstUserId, param, enableQos);
}

void RecordingMainAction::SetVVDev(uint32_t srcUserId, uint32_t dstUserId, int32_t device) {
  Call("SetVVDev", srcUserId, dstUserId, device);
}

void RecordingMainAction::CameraParamReq(uint32_t srcUserId, uint32_t dstUserId) {
  Call("CameraParamReq", srcUserId, dstUserId);
}

void RecordingMainAction::CameraParamRep(uint32_t srcUserId, uint32_t dstUserId,
                                         const std::vector<RemoteCameraParam>& params) {
  Call("CameraParamRep", srcUserId, dstUserId, params);
}

void RecordingMainAction::SetCameraParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteCameraParam& param) {
  Call("SetCameraParam", srcUserId, dstUserId, param);
}

// The state takes the "screen 1 mode 2" form, and validFullMode follows it after a comma.
void RecordingMainAction::WndState(const WndStateInfo& state, int8_t validFullMode) {
  Call("WndState", state, validFullMode);
}

void RecordingMainAction::WndStateList(const std::vector<WndStateInfo>& states, int8_t validFullMode) {
  Call("WndStateList", states, validFullMode);
}

void RecordingMainAction::TellWndState(uint32_t srcUserId, uint32_t dstUserId, const WndStateInfo& state) {
  Call("TellWndState", srcUserId, dstUserId, state);
}

void RecordingMainAction::TellWndStateList(uint32_t srcUserId, uint32_t dstUserId,
                                           const std::vector<WndStateInfo>& states) {
  Call("TellWndStateList", srcUserId, dstUserId, states);
}

void RecordingMainAction::SysMsg(uint32_t dstUserId, uint32_t sysMsgId) { Call("SysMsg", dstUserId, sysMsgId); }

// The line is written before chatSent is returned, so a send that the test makes fail is recorded
// as well.
bool RecordingMainAction::ChatMsg(const ChatMsgInfo& chat, const ChatFontInfo* font) {
  Call("ChatMsg", chat, font);
  return chatSent;
}

// The check result is only recorded; it has no influence on the returned value, which is chatSent
// as in ChatMsg.
bool RecordingMainAction::ChatMsgCheckResult(const ChatMsgInfo& chat, const ChatFontInfo* font, int8_t result) {
  Call("ChatMsgCheckResult", chat, font, result);
  return chatSent;
}

void RecordingMainAction::RoomLock(uint8_t lock) { Call("RoomLock", lock); }

void RecordingMainAction::RoomMode(uint8_t mode) { Call("RoomMode", mode); }

void RecordingMainAction::RoomRecord(uint8_t enable) { Call("RoomRecord", enable); }

void RecordingMainAction::UserDataState(uint32_t userId, uint8_t state) { Call("UserDataState", userId, state); }

void RecordingMainAction::SharerState(uint32_t userId, uint8_t state) { Call("SharerState", userId, state); }

void RecordingMainAction::ManagerState(uint32_t userId, uint8_t state) { Call("ManagerState", userId, state); }

void RecordingMainAction::UserVNCState(uint32_t userId, uint8_t state) { Call("UserVNCState", userId, state); }

void RecordingMainAction::UserMediaShare(uint32_t userId, uint8_t audioShareId, uint8_t videoShareId, uint8_t state) {
  Call("UserMediaShare", userId, audioShareId, videoShareId, state);
}

void RecordingMainAction::UserAudioOutMute(uint32_t userId, uint8_t mute) { Call("UserAudioOutMute", userId, mute); }

// Speaker first, then the other party, then the state: both ids are plain numbers, so only their
// position tells them apart.
void RecordingMainAction::UserPrivateTalkState(uint32_t userId, uint32_t dstUserId, uint8_t state) {
  Call("UserPrivateTalkState", userId, dstUserId, state);
}

void RecordingMainAction::UserVideoState(uint32_t userId, uint8_t mediaId, uint8_t state) {
  Call("UserVideoState", userId, mediaId, state);
}

void RecordingMainAction::UserAudioState(uint32_t userId, uint8_t mediaId, uint8_t state) {
  Call("UserAudioState", userId, mediaId, state);
}

void RecordingMainAction::UserAvInfo(uint32_t userId, const AudioChannel& audio, int32_t defVideoDevId,
                                     const std::map<uint32_t, VideoChannel>& videos) {
  Call("UserAvInfo", userId, audio, defVideoDevId, videos);
}

// Shows that an update for this member was sent, not what changed: for id 7 the line is
// "UserUpdateInfo(7)".
void RecordingMainAction::UserUpdateInfo(const RoomUserInfo& user) { Call("UserUpdateInfo", user); }

void RecordingMainAction::UserWBMarkState(uint32_t userId, uint8_t state) { Call("UserWBMarkState", userId, state); }

void RecordingMainAction::UserRecordState(uint32_t userId, uint8_t state) { Call("UserRecordState", userId, state); }

void RecordingMainAction::UserSpeakerState(uint32_t userId, uint8_t state) { Call("UserSpeakerState", userId, state); }

void RecordingMainAction::CloseRoom(int32_t reason, const char* description) { Call("CloseRoom", reason, description); }

// The operator comes first and the removed user second.
void RecordingMainAction::KickUser(uint32_t operatorId, uint32_t userId) { Call("KickUser", operatorId, userId); }

void RecordingMainAction::ServerRecordStatus(int32_t status) { Call("ServerRecordStatus", status); }

void RecordingMainAction::InitComplete() { Call("InitComplete"); }

void RecordingMainAction::ReqOfflines() { Call("ReqOfflines"); }

// The user comes before the room here, while LoginReq has the room before the user. An expected
// line has to follow each method's own order.
void RecordingMainAction::LogoutReq(uint32_t userId, uint32_t roomId, const char* roomSrvNodeId) {
  Call("LogoutReq", userId, roomId, roomSrvNodeId);
}

// roomId, userId and shortNumber are neighbours of one type, so a mix-up in the call below would
// compile. lanCode closes the line.
void RecordingMainAction::LoginReq(int32_t clientType, int32_t terminalType, const char* roomSrvNodeId, uint32_t roomId,
                                   uint32_t userId, uint32_t shortNumber, const char* userName, uint8_t userType,
                                   const char* token, int32_t verifyMode, const std::string& roomPassword,
                                   const Capability& capability, int32_t lanCode) {
  Call("LoginReq", clientType, terminalType, roomSrvNodeId, roomId, userId, shortNumber, userName, userType, token,
       verifyMode, roomPassword, capability, lanCode);
}

// Grant and withdraw stay two separate arguments even when one is empty: granting "a" and "b" and
// withdrawing nothing ends the line with "[a b],[])".
void RecordingMainAction::SetRolePermission(const std::vector<std::string>& roleCodes, const PermissionSet& grant,
                                            const PermissionSet& withdraw) {
  Call("SetRolePermission", roleCodes, grant, withdraw);
}

void RecordingMainAction::SetUserPermission(uint32_t userId, const PermissionSet& grant,
                                            const PermissionSet& withdraw) {
  Call("SetUserPermission", userId, grant, withdraw);
}

void RecordingMainAction::RequestOperRight(int8_t operation, uint8_t rightType) {
  Call("RequestOperRight", operation, rightType);
}

// One record, yet four numbers in the line: operation 1, right type 2, user 5 and index 0 give
// "QueryOperateRights(1,2,5,0)".
void RecordingMainAction::QueryOperateRights(const OperateRightInfo& right) { Call("QueryOperateRights", right); }

void RecordingMainAction::AVMixParamReq() { Call("AVMixParamReq"); }

// Audio and video are passed on whatever useDefault says, so the line has all three arguments in
// either case.
void RecordingMainAction::SetAVMixParam(int8_t useDefault, const AVMixAudioParam& audio, const AVMixVideoParam& video) {
  Call("SetAVMixParam", useDefault, audio, video);
}

// The leading :: is needed: inside the class the plain name finds this method, which hides the
// global type of the same name.
void RecordingMainAction::AVMixOSDParam(const ::AVMixOSDParam& osd) { Call("AVMixOSDParam", osd); }

// The receivers are a list, so even a single one stands in brackets, "[3]". AckQuickRollCall takes
// one id and prints it bare.
void RecordingMainAction::StartQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                             const GUID& rollCall, int32_t duration) {
  Call("StartQuickRollCall", srcUserId, dstUserIds, rollCall, duration);
}

void RecordingMainAction::StopQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                            const GUID& rollCall) {
  Call("StopQuickRollCall", srcUserId, dstUserIds, rollCall);
}

void RecordingMainAction::AckQuickRollCall(uint32_t srcUserId, uint32_t dstUserId, const GUID& rollCall) {
  Call("AckQuickRollCall", srcUserId, dstUserId, rollCall);
}

void RecordingMainAction::ReqChairRight(uint8_t chairRight, const char* chairPassword) {
  Call("ReqChairRight", chairRight, chairPassword);
}

void RecordingMainAction::RoomEnableChat(uint8_t enable) { Call("RoomEnableChat", enable); }

void RecordingMainAction::RoomEnableP2PChat(uint8_t enable) { Call("RoomEnableP2PChat", enable); }

void RecordingMainAction::RoomEnablePubChat(uint8_t enable) { Call("RoomEnablePubChat", enable); }

void RecordingMainAction::RoomEnableSendFile(uint8_t enable) { Call("RoomEnableSendFile", enable); }

void RecordingMainAction::RoomEnableSaveWB(uint8_t enable) { Call("RoomEnableSaveWB", enable); }

void RecordingMainAction::RoomReservePresenterVideo(uint8_t enable) { Call("RoomReservePresenterVideo", enable); }

void RecordingMainAction::RoomEnableVoiceMotivation(uint8_t enable) { Call("RoomEnableVoiceMotivation", enable); }

void RecordingMainAction::UserEnableChat(uint32_t userId, uint8_t enable) { Call("UserEnableChat", userId, enable); }

void RecordingMainAction::VideoPollPreNotify(uint32_t srcUserId, uint32_t userId, uint8_t mediaId, int32_t remainTime) {
  Call("VideoPollPreNotify", srcUserId, userId, mediaId, remainTime);
}

void RecordingMainAction::StartVote(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                    const CVoteInfo& vote) {
  Call("StartVote", srcUserId, dstUserIds, vote);
}

void RecordingMainAction::StopVote(uint32_t srcUserId, uint32_t voteId) { Call("StopVote", srcUserId, voteId); }

void RecordingMainAction::CloseVote(uint32_t srcUserId, uint32_t voteId) { Call("CloseVote", srcUserId, voteId); }

// Takes the same arguments as StartVote, so the name at the start of the line is what tells the
// two apart.
void RecordingMainAction::BrdVoteResult(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                        const CVoteInfo& vote) {
  Call("BrdVoteResult", srcUserId, dstUserIds, vote);
}

// The answers are recorded even when giveUp is set, so a test can check that an abstaining member
// sent "[]".
void RecordingMainAction::VoteResult(uint32_t srcUserId, uint32_t dstUserId, uint32_t voteId, int8_t giveUp,
                                     const std::vector<VoteAnswer>& answers) {
  Call("VoteResult", srcUserId, dstUserId, voteId, giveUp, answers);
}

void RecordingMainAction::CreateGroupRoom(const std::vector<GroupRoomInfo>& rooms) { Call("CreateGroupRoom", rooms); }

void RecordingMainAction::InviteGroupRoomUser(uint32_t roomId, const std::map<uint32_t, uint32_t>& userRights) {
  Call("InviteGroupRoomUser", roomId, userRights);
}

// An empty list is not filtered out: it is recorded as "UserEnterMainRoomReq([])".
void RecordingMainAction::UserEnterMainRoomReq(const std::vector<uint32_t>& userIds) {
  Call("UserEnterMainRoomReq", userIds);
}

void RecordingMainAction::UserGroupState(uint32_t userId, uint8_t state) { Call("UserGroupState", userId, state); }

// The room ids are spelled out in the order given, for example "[12 13]", with the session id
// after them.
void RecordingMainAction::CloseGroupRoom(const std::vector<uint32_t>& roomIds, uint16_t sessionId) {
  Call("CloseGroupRoom", roomIds, sessionId);
}

void RecordingMainAction::UserCmd6748(uint32_t srcUserId) { Call("UserCmd6748", srcUserId); }

void RecordingMainAction::UserCmd6749(uint32_t srcUserId, uint32_t dstUserId) {
  Call("UserCmd6749", srcUserId, dstUserId);
}

void RecordingMainAction::WaterMarkState(uint8_t state, int32_t timer) { Call("WaterMarkState", state, timer); }

void RecordingMainAction::CallUserReq(const std::vector<CallUserInfo>& callees, int32_t callType) {
  Call("CallUserReq", callees, callType);
}

// The signature matches CallUserReq, and only the recorded name shows which of the two requests
// was made.
void RecordingMainAction::CallUserListReq(const std::vector<CallUserInfo>& callees, int32_t callType) {
  Call("CallUserListReq", callees, callType);
}

// The caller comes before the room; both are uint32_t, so the compiler does not notice a swap.
void RecordingMainAction::CallUserAnswer(uint32_t callerUserId, uint32_t roomId, int32_t callType) {
  Call("CallUserAnswer", callerUserId, roomId, callType);
}

void RecordingMainAction::SendInvitationCodeCmd() { Call("SendInvitationCodeCmd"); }

}  // namespace testsupport
