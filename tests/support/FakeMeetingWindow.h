/*
 * Turns room messages into text lines and takes the place of the open meeting window while the
 * object lives. Each message override hands its name and arguments to Log, which picks an Arg
 * overload by type, joins the pieces and calls the sink before the override goes on. A few
 * overrides then continue into the shared RolePermissionManager, so their line is out before the
 * manager acts. The getters return what the test has put into the public fields.
 */
#pragma once
// A meeting window for tests and tools: it registers itself as the open meeting window,
// holds the in-meeting adaptor its requests go out through, and writes every message
// of the room's notify as one line to a sink: "<Message> <argument> ...". Numbers print
// in decimal, flags as YES/NO, texts as they are, a participant as "user:<id>" (with
// participantFields, its description follows on the next lines), a colour
// as "rgba(r,g,b,a)" with three decimals, other objects by their description, nil as
// "nil". The two remote-parameter answers are what the test sets. As the meeting window
// does, it hands permission changes and operate-rights replies to RolePermissionManager.
//
// Threads: main thread only.
#include <functional>
#include <memory>
#include <string>

#include "tests/support/FakeMeetingDataArea.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/notifies/MeetingRoomStateDelegate.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/RemoteParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/foundation/models/WndStateObjects.h"

namespace testsupport {

// The public fields are read at the time of each call, so a test may change them between two
// messages and the next call uses the new values.
class FakeMeetingWindow final : public NSObject, public MeetingRoomStateDelegate, public IMeetingWindow {
 public:
  using Sink = std::function<void(const std::string& line)>;
  // The sink must hold a callable: Log calls it without a test, and an empty std::function throws
  // std::bad_function_call. Registration replaces whatever instance was set before and does not
  // restore it later.
  explicit FakeMeetingWindow(Sink sink) : m_sink(std::move(sink)) { IMeetingWindow::setInstance(this); }
  ~FakeMeetingWindow() override {
    // Clears the registration only while it still points here. If a second window was constructed
    // after this one, it is the instance now, and destroying the first must leave it in place.
    if (IMeetingWindow::instance() == this) IMeetingWindow::setInstance(nullptr);
  }
  // The registered instance is this object's address, so a copy would be a second window that
  // IMeetingWindow does not know about.
  FakeMeetingWindow(const FakeMeetingWindow&) = delete;
  FakeMeetingWindow& operator=(const FakeMeetingWindow&) = delete;

  std::shared_ptr<MeetingRoomStateAdaptor> meetingRoomActionAdaptor() const override { return adaptor; }
  // Hands out a pointer into this object: it is valid only as long as the window lives, and the
  // caller must not delete it.
  IMeetingDataArea* meetingDataArea() const override { return &dataArea; }
  std::shared_ptr<NSWindow> window() const override { return sheetWindow; }
  int64_t inviteCode() const override { return runningInviteCode; }
  std::shared_ptr<RoomInfoObj> currentRoomInfo() const override { return runningRoom; }

  // Null until the test sets it, and meetingRoomActionAdaptor then returns null too. The getter
  // returns a shared_ptr by value, so a caller can keep the adaptor alive after this field is
  // changed.
  std::shared_ptr<MeetingRoomStateAdaptor> adaptor;
  // Returned by OnSetAudioParamByRemote and OnSetVideoParamByRemote respectively; the two are
  // independent, so a test can accept one kind and refuse the other.
  RemoteParamAnswer audioAnswer = RemoteParamAnswer::kNoResult;
  RemoteParamAnswer videoAnswer = RemoteParamAnswer::kNoResult;
  // Mutable because meetingDataArea is const yet returns a pointer through which the area can be
  // changed.
  mutable FakeMeetingDataArea dataArea;
  std::shared_ptr<NSWindow> sheetWindow;  // set by tests that look at sheets
  int64_t runningInviteCode = 0;
  std::shared_ptr<RoomInfoObj> runningRoom;
  // Each participant also with its fields, on the lines after its message's.
  bool participantFields = false;

  void OnUserOnline(Obj<RoomUserInfoObj> a0) override { Log("OnUserOnline", a0); }
  void OnUserEnter(Obj<RoomUserInfoObj> a0) override { Log("OnUserEnter", a0); }
  // The list is written through the array's own description, not participant by participant, so
  // participantFields adds nothing here.
  void OnUserListEnter(Obj<NSArray> a0) override { Log("OnUserListEnter", a0); }
  void OnUserLeave(UInt a0) override { Log("OnUserLeave", a0); }
  void OnSyncOver(Int a0) override { Log("OnSyncOver", a0); }
  void OnUserAVInfoState(UInt a0) override { Log("OnUserAVInfoState", a0); }
  // The states are bytes, not bool, and so print as numbers: user 5 with states 1 and 0 gives
  // "OnUserAudioState 5 1 0".
  void OnUserAudioState(UInt a0, uint8_t a1, uint8_t a2) override { Log("OnUserAudioState", a0, a1, a2); }
  void OnUserDataState(UInt a0, uint8_t a1) override {
    Log("OnUserDataState", a0, a1);
    // Runs after the line is written, so anything the manager causes to be logged in turn follows
    // the message that led to it.
    RolePermissionManager::shared().postPermissionChangeNotify();
  }
  void OnUserVideoState(UInt a0, uint8_t a1, uint8_t a2) override { Log("OnUserVideoState", a0, a1, a2); }
  void OnUserVNCState(UInt a0, uint8_t a1) override { Log("OnUserVNCState", a0, a1); }
  void OnUserVNCAudioState(UInt a0, uint8_t a1) override { Log("OnUserVNCAudioState", a0, a1); }
  void OnUserMediaShare(UInt a0, uint8_t a1, uint8_t a2, uint8_t a3) override {
    Log("OnUserMediaShare", a0, a1, a2, a3);
  }
  void OnUserAudioOutMute(UInt a0, uint8_t a1) override { Log("OnUserAudioOutMute", a0, a1); }
  void OnUserPrivateTalkState(UInt a0, UInt a1, UInt a2, uint8_t a3, uint8_t a4) override {
    Log("OnUserPrivateTalkState", a0, a1, a2, a3, a4);
  }
  void OnProprcessUserPrivateTalkState(Obj<PrivatetalkInfoObj> a0) override {
    Log("OnProprcessUserPrivateTalkState", a0);
  }
  void OnUserUpdateInfo(Obj<RoomUserInfoObj> a0) override { Log("OnUserUpdateInfo", a0); }
  void OnUserWBMarkState(UInt a0, uint8_t a1) override { Log("OnUserWBMarkState", a0, a1); }
  void OnUserRecordState(UInt a0, uint8_t a1) override { Log("OnUserRecordState", a0, a1); }
  void OnUserSpeakerState(UInt a0, uint8_t a1) override { Log("OnUserSpeakerState", a0, a1); }
  void OnSetRoomMode(uint8_t a0) override { Log("OnSetRoomMode", a0); }
  void OnSetRoomLock(uint8_t a0) override { Log("OnSetRoomLock", a0); }
  void OnSetRoomRecord(uint8_t a0) override { Log("OnSetRoomRecord", a0); }
  void OnChatMsg(Obj<ChatMsgInfoObj> a0) override { Log("OnChatMsg", a0); }
  // A null object keeps its place on the line, so the argument positions stay fixed: 1, 2, the
  // text hi, 3, no colour and 4 give "OnMeetingCharNotify 1 2 hi 3 nil 4".
  void OnMeetingCharNotify(Int a0, Int a1, const Text& a2, Int a3, Obj<NSColor> a4, Int a5) override {
    Log("OnMeetingCharNotify", a0, a1, a2, a3, a4, a5);
  }
  // Without arguments the line is the bare message name, with no space after it.
  void OnMeetingCharClose() override { Log("OnMeetingCharClose"); }
  void OnWndState(Obj<RoomWndStateObj> a0, bool a1, bool a2) override { Log("OnWndState", a0, a1, a2); }
  void OnVNCControlState(UInt a0, UInt a1, uint8_t a2) override { Log("OnVNCControlState", a0, a1, a2); }
  void OnAudioParamRep(UInt a0, UInt a1, Obj<RemoteAudioParamObj> a2) override { Log("OnAudioParamRep", a0, a1, a2); }
  void OnVideoParamRep(UInt a0, UInt a1, Obj<RemoteVideoParamObj> a2) override { Log("OnVideoParamRep", a0, a1, a2); }
  RemoteParamAnswer OnSetAudioParamByRemote(Obj<AudioParamObj> a0) override {
    Log("OnSetAudioParamByRemote", a0);
    // Read after Log has returned, so even a sink that changes audioAnswer on seeing this line
    // decides the answer to this very call.
    return audioAnswer;
  }
  RemoteParamAnswer OnSetVideoParamByRemote(Obj<VideoParamObj> a0) override {
    Log("OnSetVideoParamByRemote", a0);
    return videoAnswer;
  }
  void OnCameraParamRep(UInt a0, UInt a1, Obj<NSArray> a2) override { Log("OnCameraParamRep", a0, a1, a2); }
  void OnKnockUserNotify(UInt a0, const Text& a1, bool a2) override { Log("OnKnockUserNotify", a0, a1, a2); }
  // Texts are neither quoted nor escaped. A file name with spaces cannot be told apart from two
  // arguments by splitting the line, so compare the whole line instead.
  void OnSendFileNotify(UInt a0, const Text& a1, const Text& a2, UInt a3, UInt a4, UInt a5, const Text& a6) override {
    Log("OnSendFileNotify", a0, a1, a2, a3, a4, a5, a6);
  }
  void OnTransDataFileStatus(UInt a0, UInt a1, const Text& a2, uint8_t a3) override {
    Log("OnTransDataFileStatus", a0, a1, a2, a3);
  }
  // The overload follows the declared type, here NSObject, so both arguments print by description
  // whatever object they really point to.
  void OnAVMixParamRep(Obj<NSObject> a0, Obj<NSObject> a1) override { Log("OnAVMixParamRep", a0, a1); }
  void OnSysMsg(Int a0, const Text& a1) override { Log("OnSysMsg", a0, a1); }
  void OnStartQuickRollCall(UInt a0, const Text& a1, UInt a2) override { Log("OnStartQuickRollCall", a0, a1, a2); }
  void OnStopQuickRollCall(UInt a0, const Text& a1) override { Log("OnStopQuickRollCall", a0, a1); }
  void OnAckQuickRollCall(UInt a0, UInt a1, const Text& a2) override { Log("OnAckQuickRollCall", a0, a1, a2); }
  void OnUserRight(UInt a0, uint8_t a1) override { Log("OnUserRight", a0, a1); }
  void OnReqChairRightRet(UInt a0, Int a1) override { Log("OnReqChairRightRet", a0, a1); }
  // A real bool, unlike the byte states above, so it prints as YES or NO: "OnRoomEnableChat YES".
  void OnRoomEnableChat(bool a0) override { Log("OnRoomEnableChat", a0); }
  void OnRoomEnableP2PChat(bool a0) override { Log("OnRoomEnableP2PChat", a0); }
  void OnRoomEnablePubChat(bool a0) override { Log("OnRoomEnablePubChat", a0); }
  void OnRoomEnableSendFile(bool a0) override { Log("OnRoomEnableSendFile", a0); }
  void OnRoomEnableSaveWB(bool a0) override { Log("OnRoomEnableSaveWB", a0); }
  void OnRoomReservePresenterVideo(bool a0) override { Log("OnRoomReservePresenterVideo", a0); }
  void OnRoomEnableVoiceMotivation(bool a0) override { Log("OnRoomEnableVoiceMotivation", a0); }
  void OnUserEnableChat(UInt a0, bool a1) override { Log("OnUserEnableChat", a0, a1); }
  void OnVideoPollPreNotify(UInt a0, UInt a1, uint8_t a2, UInt a3) override {
    Log("OnVideoPollPreNotify", a0, a1, a2, a3);
  }
  void OnOSDParamNoitfy(Obj<NSObject> a0) override { Log("OnOSDParamNoitfy", a0); }
  void OnSilentNotify() override { Log("OnSilentNotify"); }
  void OnUserKicked(UInt a0) override { Log("OnUserKicked", a0); }
  void OnCloseRoom(Int a0) override { Log("OnCloseRoom", a0); }
  void OnStartVote(UInt a0, Obj<VoteInfoObj> a1) override { Log("OnStartVote", a0, a1); }
  void OnStopVote(UInt a0, UInt a1) override { Log("OnStopVote", a0, a1); }
  void OnCloseVote(UInt a0, UInt a1) override { Log("OnCloseVote", a0, a1); }
  void OnBrdVoteResult(UInt a0, Obj<VoteInfoObj> a1) override { Log("OnBrdVoteResult", a0, a1); }
  // Mixes three argument forms: ids 5 and 9, true and a null array give "OnVoteResult 5 9 YES
  // nil".
  void OnVoteResult(UInt a0, UInt a1, bool a2, Obj<NSMutableArray> a3) override { Log("OnVoteResult", a0, a1, a2, a3); }
  void OnAddFile(Obj<FileListItemObj> a0) override { Log("OnAddFile", a0); }
  void OnDelFile(const Text& a0) override { Log("OnDelFile", a0); }
  void OnAddDir(Obj<FileListItemObj> a0) override { Log("OnAddDir", a0); }
  void OnDelDir(const Text& a0) override { Log("OnDelDir", a0); }
  void OnRenameRep(const Text& a0, const Text& a1, uint16_t a2) override { Log("OnRenameRep", a0, a1, a2); }
  void OnMoveFileRep(const Text& a0, const Text& a1, uint16_t a2) override { Log("OnMoveFileRep", a0, a1, a2); }
  void OnCreateGroupRoomMsg(Obj<NSArray> a0) override { Log("OnCreateGroupRoomMsg", a0); }
  void OnUserGroupStateMsg(UInt a0, uint8_t a1) override { Log("OnUserGroupStateMsg", a0, a1); }
  void OnUserEnterGroupRoomRep(UInt a0, Obj<GroupRoomInfoObj> a1, uint8_t a2) override {
    Log("OnUserEnterGroupRoomRep", a0, a1, a2);
  }
  void OnUserEnterMainRoomRep(UInt a0) override { Log("OnUserEnterMainRoomRep", a0); }
  void OnCloseGroupRoomMsg(Obj<NSArray> a0) override { Log("OnCloseGroupRoomMsg", a0); }
  void OnSessionReconnecting(UInt a0) override { Log("OnSessionReconnecting", a0); }
  void OnSessionReconnected(UInt a0) override { Log("OnSessionReconnected", a0); }
  void OnSessionClosed(UInt a0) override { Log("OnSessionClosed", a0); }
  void OnAVMPLoginResult(UInt a0) override { Log("OnAVMPLoginResult", a0); }
  // The main-room messages have names of their own, so their lines can be told from the plain
  // ones. Participants go through the same Arg and Fields overloads as in OnUserOnline.
  void OnMainRoomUserOnline(Obj<RoomUserInfoObj> a0) override { Log("OnMainRoomUserOnline", a0); }
  void OnMainRoomUserEnter(Obj<RoomUserInfoObj> a0) override { Log("OnMainRoomUserEnter", a0); }
  void OnMainRoomUserLeave(UInt a0) override { Log("OnMainRoomUserLeave", a0); }
  void OnMainRoomUserAVInfoState(UInt a0) override { Log("OnMainRoomUserAVInfoState", a0); }
  void OnMainRoomUserAudioState(UInt a0, uint8_t a1, uint8_t a2) override {
    Log("OnMainRoomUserAudioState", a0, a1, a2);
  }
  // Only logged: unlike OnUserDataState, this does not post a permission change.
  void OnMainRoomUserDataState(UInt a0, uint8_t a1) override { Log("OnMainRoomUserDataState", a0, a1); }
  void OnMainRoomUserVideoState(UInt a0, uint8_t a1, uint8_t a2) override {
    Log("OnMainRoomUserVideoState", a0, a1, a2);
  }
  void OnMainRoomUserAudioOutMute(UInt a0, uint8_t a1) override { Log("OnMainRoomUserAudioOutMute", a0, a1); }
  void OnMainRoomUserPrivateTalkState(UInt a0, UInt a1, UInt a2, uint8_t a3, uint8_t a4) override {
    Log("OnMainRoomUserPrivateTalkState", a0, a1, a2, a3, a4);
  }
  void OnMainRoomUserRight(UInt a0, uint8_t a1) override { Log("OnMainRoomUserRight", a0, a1); }
  void OnMainRoomUserEnableChat(UInt a0, bool a1) override { Log("OnMainRoomUserEnableChat", a0, a1); }
  void OnMainRoomUserGroupStateMsg(UInt a0, uint8_t a1) override { Log("OnMainRoomUserGroupStateMsg", a0, a1); }
  void OnMainRoomUserUpdateInfo(Obj<RoomUserInfoObj> a0) override { Log("OnMainRoomUserUpdateInfo", a0); }
  void OnMainRoomUserKicked(UInt a0) override { Log("OnMainRoomUserKicked", a0); }
  void OnMainRoomCloseRoom(Int a0) override { Log("OnMainRoomCloseRoom", a0); }
  void OnMainRoomChatMsg(UInt a0, UInt a1, UInt a2, const Text& a3, Obj<NSObject> a4) override {
    Log("OnMainRoomChatMsg", a0, a1, a2, a3, a4);
  }
  void OnMainRoomSysMsg(Int a0, const Text& a1) override { Log("OnMainRoomSysMsg", a0, a1); }
  // The bool and the number print differently side by side: true and 1 give "OnSetWaterMark YES
  // 1".
  void OnSetWaterMark(bool a0, Int a1) override { Log("OnSetWaterMark", a0, a1); }
  void OnGetWndStateReq(UInt a0, UInt a1) override { Log("OnGetWndStateReq", a0, a1); }
  void OnCallInvitationMsg(Obj<NSObject> a0) override { Log("OnCallInvitationMsg", a0); }
  void OnHangupMsg(Obj<NSObject> a0) override { Log("OnHangupMsg", a0); }
  void OnStateMsg(Obj<NSObject> a0) override { Log("OnStateMsg", a0); }
  void OnCallListMsg(Obj<NSArray> a0) override { Log("OnCallListMsg", a0); }
  void OnVideoPollingStateNotify(Obj<VideoPollingStateObj> a0) override { Log("OnVideoPollingStateNotify", a0); }
  void OnInvitationCodeReq(const Text& a0) override { Log("OnInvitationCodeReq", a0); }
  void OnEnableOnlineInvitation(UInt a0, bool a1) override { Log("OnEnableOnlineInvitation", a0, a1); }
  void OnRolePermissionNotify(const Text& a0, const Text& a1, bool a2) override {
    Log("OnRolePermissionNotify", a0, a1, a2);
    // A null text is passed on as an empty string, while the line shows it as nil. Without the
    // test, the call would dereference a null pointer.
    RolePermissionManager::shared().postNotifyWithPermission(a1 ? a1->utf8() : std::string());
  }
  void OnUserPermissionNotify(UInt a0, const Text& a1, Int a2) override {
    Log("OnUserPermissionNotify", a0, a1, a2);
    // Only the text goes on to the manager; the user id and the number appear on the line alone.
    RolePermissionManager::shared().postNotifyWithPermission(a1 ? a1->utf8() : std::string());
  }
  void OnUserSharerState(Int a0, Int a1) override {
    Log("OnUserSharerState", a0, a1);
    // Posts the general change, without naming a permission, because this message carries only two
    // numbers. OnUserManagerState does the same.
    RolePermissionManager::shared().postPermissionChangeNotify();
  }
  void OnUserManagerState(Int a0, Int a1) override {
    Log("OnUserManagerState", a0, a1);
    RolePermissionManager::shared().postPermissionChangeNotify();
  }
  void OnOperateRights(Int a0, Obj<OperateRightsDataObj> a1) override {
    Log("OnOperateRights", a0, a1);
    // A reply without data is logged with nil but not handed on, so the manager sees only replies
    // that carry an object.
    if (a1) RolePermissionManager::shared().OnOperateRightsWithResult(a0, a1);
  }
  void OnRoomEnableMultiDataSharer(bool a0) override { Log("OnRoomEnableMultiDataSharer", a0); }
  void OnServerRecordNotify(UInt a0, UInt a1, UInt a2, UInt a3) override {
    Log("OnServerRecordNotify", a0, a1, a2, a3);
  }
  void OnServerRecordErrorNotify(Int a0) override { Log("OnServerRecordErrorNotify", a0); }

 private:
  // Builds one line from any number of arguments and sends it in a single sink call. Each argument
  // type needs a matching Arg overload; a new message with another type does not compile until one
  // is added.
  template <class... Args>
  void Log(const char* message, const Args&... args) {
    // The folds below run over the comma operator, which works from left to right, so the
    // arguments appear in the order they were passed.
    std::string line = message;
    ((line += " " + Arg(args)), ...);
    // A second pass, after all arguments, so that the message's own line is complete before any
    // description starts. With user 7, OnUserEnter sends "OnUserEnter user:7", a line break and
    // the description, still as one string.
    if (participantFields) ((line += Fields(args)), ...);
    m_sink(line);
  }
  // Being no template, this overload wins over the one below when the argument is exactly a
  // shared_ptr to RoomUserInfoObj.
  static std::string Fields(const std::shared_ptr<RoomUserInfoObj>& user);
  // Catches every other argument type and adds nothing, which lets Log call Fields on the whole
  // pack without sorting it first.
  template <class Other>
  static std::string Fields(const Other&) {
    return std::string();
  }
  // Exact overloads for each type keep bool apart from the integers: true gives YES, while a
  // uint8_t of 1 gives 1.
  static std::string Arg(bool value) { return value ? "YES" : "NO"; }
  static std::string Arg(uint8_t value) { return std::to_string(unsigned(value)); }
  static std::string Arg(uint16_t value) { return std::to_string(value); }
  static std::string Arg(UInt value) { return std::to_string(value); }
  static std::string Arg(Int value) { return std::to_string(value); }
  // Wins over the template below for participants, so a line holds the short id form and not the
  // whole description.
  static std::string Arg(const std::shared_ptr<RoomUserInfoObj>& user);
  static std::string Arg(const std::shared_ptr<NSColor>& colour);
  // For the remaining object types; the type must have a description method that yields a string.
  template <class Object>
  static std::string Arg(const std::shared_ptr<Object>& object) {
    return object ? object->description() : "nil";
  }
  // An empty text adds nothing after its separating space, whereas a null one prints nil, so the
  // two can be told apart.
  static std::string Arg(const Text& text) { return text ? text->utf8() : "nil"; }

  // Called synchronously on the thread that delivers the message, before the override returns.
  Sink m_sink;
};

}  // namespace testsupport
