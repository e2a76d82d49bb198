// The in-meeting notify: every operation of the core's interface, recorded in the
// room's recording format, then replayed into CMeetingRoomNotify, whose delegate (the
// fake meeting window) writes what it heard. The share rows run with the share helper
// answering YES and NO; the remote-parameter rows with every kind of answer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "filetransfer/IFileManager.h"
#include "filetransfer/WFileListItem.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/support/MainNotifyRecorder.h"
#include "tests/support/MainNotifyReplay.h"
#include "ui/bridges/notifies/CMeetingRoomNotify.h"
#include "ui/bridges/permissions/RolePermissionManager.h"

namespace meetingnotify {

// The rows that report shares use other ids (3 and 5002), so those shares count as someone else's
// and go through the permission check.
constexpr uint32_t kLocal = 7001;

using Call = std::function<void(IConfMainNotify&)>;

// The window is reached only through notify.delegate, and its callback appends to heard, so a test
// makes a call on notify and then reads heard. Lines pile up there until something clears them;
// Replayed does that itself, while tests that call notify directly have to do it where the count
// matters.
class MeetingRoomNotifyTest : public ::testing::Test {
 protected:
  // The local user and its role go into the container before the engine is initialised over it.
  // Shares comes after that because it calls through engine, and the delegate is set last, so
  // nothing done while preparing the permissions can land in heard.
  void SetUp() override {
    RolePermissionEngine::InitRolePermissionStringTable();
    container.m_userMgr.SetLocalUserID(kLocal);
    RoomUserInfo me;
    me.dwUserID = kLocal;
    // This has to be the same role name that Shares puts in its role list. With a different name
    // the permissions granted there would belong to a role the local user does not have, and the
    // share rows would fall silent.
    me.strRole = "me";
    container.m_userMgr.AddUser(me);
    engine = new RolePermissionEngine;  // the container frees it
    ASSERT_TRUE(engine->Init(&container));
    container.m_pRolePermissionEngine = engine;
    Shares(true);
    window =
        std::make_shared<testsupport::FakeMeetingWindow>([this](const std::string& line) { heard.push_back(line); });
    notify.delegate = window;
  }
  // GoogleTest runs this even when the ASSERT in SetUp fails, and by then engine is already set,
  // so the delete covers that path too. The container's pointer is cleared first: the container is
  // a member and is destroyed after this method, when the engine no longer exists.
  void TearDown() override {
    container.m_pRolePermissionEngine = nullptr;
    delete engine;
    // The manager is shared by the whole process and outlives the fixture, so its adaptor is reset
    // here and does not carry this test's state into the next one.
    RolePermissionManager::shared().resetAdaptor();
  }
  // Whether the local user may see others' screen and media shares.
  void Shares(bool allowed) {
    // The list holds a single role and replaces what the engine was given before. With allowed
    // false the role still exists but has no permissions, so the two states differ only in the
    // grants.
    RoleInfo role{"me", {}};
    if (allowed) role.permissions = {"Appshare", "Mediashare"};
    engine->UpdateInitCompleted(std::make_shared<RoleList>(RoleList{role}), std::make_shared<RolePermissionMap>());
    // Reset after the engine has its new roles, so that whatever the shared manager set up for the
    // earlier roles is not used for the next question.
    RolePermissionManager::shared().resetAdaptor();
  }
  // The call as the room's recorder writes it.
  std::vector<std::string> Recorded(const Call& call) {
    // The recorder implements the same interface as the notify, so one Call can be run against
    // both. It writes into a local vector and dies with this method, which leaves heard untouched.
    std::vector<std::string> lines;
    testsupport::RecordingMainNotify recorder([&](const std::string& line) { lines.push_back(line); });
    call(recorder);
    return lines;
  }
  // The call goes straight to the notify here; no recorded text is parsed. The result is a copy,
  // and heard keeps the same lines, which is why failure messages can print heard after this
  // returns.
  std::vector<std::string> Replayed(const Call& call) {
    heard.clear();
    call(notify);
    return heard;
  }

  CConfDataContainer container;
  RolePermissionEngine* engine = nullptr;
  // The fixture is the owner of the window. Setting notify.delegate does not keep it alive, and
  // the two tests about a freed window depend on that: resetting this pointer is enough to silence
  // the notify.
  std::shared_ptr<testsupport::FakeMeetingWindow> window;
  CMeetingRoomNotify notify;
  std::vector<std::string> heard;
};

// An expected line ending in '*' matches any line that starts with what precedes it.
bool Matches(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
  // Comparing the sizes first makes an empty expected list mean that nothing at all was heard, and
  // it keeps expected[i] in range in the loop.
  if (got.size() != expected.size()) return false;
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string& want = expected[i];
    const bool prefix = !want.empty() && want.back() == '*';
    // Searching backwards from position 0 can only match at the start, so this is a starts-with
    // test. For "OnAddFile FileListItemObj*" the star is cut off and the first 25 characters must
    // agree, while the printed fields after them are free. Without a star the whole line must be
    // equal.
    if (prefix ? got[i].rfind(want.substr(0, want.size() - 1), 0) != 0 : got[i] != want) return false;
  }
  return true;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "  " + line + "\n";
  return text;
}

RoomUserInfo User(uint32_t id) {
  RoomUserInfo user;
  user.dwUserID = id;
  return user;
}

// The id decides whether a window state gets through: the rows below expect a line when one of the
// screens has id 0 and silence when none has.
WndStateInfo Screen(uint8_t id) {
  WndStateInfo screen;
  screen.bScreenID = id;
  return screen;
}

// The objects the rows point to are locals of this test and are captured by reference, so they
// must be declared before the table and stay unchanged while it runs. Rows with an empty
// expectation are calls that must be swallowed, such as those with a null record.
TEST_F(MeetingRoomNotifyTest, EveryActingOperationReachesTheWindow) {
  const RoomUserInfo user = User(42);
  const std::vector<RoomUserInfo> three = {User(1), User(2), User(3)};
  const PrivatetalkInfo talk{1, 2, 3, 1};
  const OperateRightInfo right{1, 6, 9, 2};
  ChatMsgInfo chat;
  chat.dwSrcUserID = 5;
  RemoteAudioParam audio;
  RemoteVideoCapability video;
  VideoParam videoParam;
  videoParam.bDenoise = 1;
  // All sixteen bytes differ, so a swapped field or a wrong byte order shows up in the text. The
  // window prints the first three fields in hex and then the eight bytes one by one: 9 becomes 09,
  // 10 becomes 0a and 16 becomes 10.
  const GUID guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  CVoteInfo vote;
  // The second answer has an empty choice list, so the conversion is also run on a question nobody
  // ticked anything for.
  const std::vector<VoteAnswer> answers = {{1, {2}}, {3, {}}};
  WFILELISTITEM file;
  file.guidFile = guid;
  // A named string, because c_str() points into it and the pointer has to stay valid until the
  // rename row has run.
  const std::wstring newName = L"Plan";
  // 65535 is the largest 16-bit unsigned value. The row expects it back as 65535, which would fail
  // if it were carried through a signed 16-bit type and came out as -1.
  const RoomFileRenameRep rename{guid, newName.c_str(), 65535};
  // The second id is all zeros on purpose: the row expects it to be written out as zeros and the
  // event to be delivered, not dropped as if the id were absent.
  const RoomFileMoveRep move{guid, GUID{}, 0};
  VideoPollingStateInfo polling;
  const std::string g = "01020304,0506,0708,09,0a,0b,0c,0d,0e,0f,10";

  struct Row {
    // The generic lambdas in the table are stored as Call, so n is the interface and each row goes
    // through a virtual call, as it would from the core.
    Call call;
    std::vector<std::string> expected;
  };
  // The expected text also pins down which arguments the window does not get. The number 44 of the
  // permission rows, the first argument of OnUserMediaShare and the nickname of OnKnockUserNotify
  // are passed in but do not appear. Flags come out either as YES and NO or as plain numbers,
  // depending on the operation, so copy the form of the existing row when changing one.
  const std::vector<Row> rows = {
      {[](auto& n) { n.OnRolePermissionNotify("admin", "Chat", 44, true); }, {"OnRolePermissionNotify admin Chat YES"}},
      {[](auto& n) { n.OnUserPermissionNotify(7, "Chat", 44, 0); }, {"OnUserPermissionNotify 7 Chat 0"}},
      {[&](auto& n) { n.OnUserOnline(&user); }, {"OnUserOnline user:42"}},
      {[&](auto& n) { n.OnUserEnter(&user); }, {"OnUserEnter user:42"}},
      {[&](auto& n) { n.OnUserListEnter(three); }, {"OnUserEnter user:1", "OnUserEnter user:2", "OnUserEnter user:3"}},
      {[](auto& n) { n.OnUserLeave(4294967295u); }, {"OnUserLeave 4294967295"}},
      {[](auto& n) { n.OnSyncOver(); }, {"OnSyncOver 0"}},
      {[](auto& n) { n.OnUserAVInfoState(3); }, {"OnUserAVInfoState 3"}},
      {[](auto& n) { n.OnUserAudioState(3, 1, 2); }, {"OnUserAudioState 3 1 2"}},
      {[](auto& n) { n.OnUserDataState(3, 2); }, {"OnUserDataState 3 2"}},
      {[](auto& n) { n.OnUserVideoState(3, 1, 4); }, {"OnUserVideoState 3 1 4"}},
      {[](auto& n) { n.OnUserVNCState(3, 255); }, {"OnUserVNCState 3 255"}},
      {[](auto& n) { n.OnUserVNCAudioState(3, 9); }, {"OnUserVNCAudioState 3 9"}},
      {[](auto& n) { n.OnUserMediaShare(1, 3, 4, 5, 6); }, {"OnUserMediaShare 3 4 5 6"}},
      {[](auto& n) { n.OnUserAudioOutMute(3, 1); }, {"OnUserAudioOutMute 3 1"}},
      {[](auto& n) { n.OnUserPrivateTalkState(1, 2, 3, 4, 5); }, {"OnUserPrivateTalkState 1 2 3 4 5"}},
      {[&](auto& n) { n.OnProprcessUserPrivateTalkState(&talk); },
       {"OnProprcessUserPrivateTalkState PrivatetalkInfoObj*"}},
      {[](auto& n) { n.OnProprcessUserPrivateTalkState(nullptr); }, {}},
      {[&](auto& n) { n.OnUserUpdateInfo(&user); }, {"OnUserUpdateInfo user:42"}},
      {[](auto& n) { n.OnUserUpdateInfo(nullptr); }, {}},
      {[](auto& n) { n.OnUserWBMarkState(3, 1); }, {"OnUserWBMarkState 3 1"}},
      {[](auto& n) { n.OnUserRecordState(3, 1); }, {"OnUserRecordState 3 1"}},
      {[](auto& n) { n.OnUserSpeakerState(3, 1); }, {"OnUserSpeakerState 3 1"}},
      {[](auto& n) { n.OnUserSharerState(3, 2); }, {"OnUserSharerState 3 2"}},
      {[](auto& n) { n.OnUserManagerState(3, 2); }, {"OnUserManagerState 3 2"}},
      {[&](auto& n) { n.OnOperateRights(-5, &right); }, {"OnOperateRights -5 OperateRightsDataObj*"}},
      {[](auto& n) { n.OnSetRoomMode(2); }, {"OnSetRoomMode 2"}},
      {[](auto& n) { n.OnSetRoomLock(1); }, {"OnSetRoomLock 1"}},
      {[](auto& n) { n.OnSetRoomRecord(1); }, {"OnSetRoomRecord 1"}},
      {[](auto& n) { n.OnMeetingCharNotify(-1, 2, "hello", -3, 0xFF8000, 12); },
       {"OnMeetingCharNotify -1 2 hello -3 rgba(1.000,0.502,0.000,1.000) 12"}},
      {[](auto& n) { n.OnMeetingCharClose(); }, {"OnMeetingCharClose"}},
      {[](auto& n) {
         // Screen 0 stands second here, so it has to be found anywhere in the list and not just at
         // the front. Two screens still give one line, for one state object.
         n.OnWndState({Screen(1), Screen(0)}, 1, 0);
       },
       {"OnWndState RoomWndStateObj*"}},
      {[](auto& n) {
         // Two screens but none with id 0, so the window must hear nothing, even though the list
         // is not empty.
         n.OnWndState({Screen(1), Screen(2)}, 1, 1);
       },
       {}},
      {[&](auto& n) { n.OnChatMsg(&chat, nullptr); }, {"OnChatMsg ChatMsgInfoObj*"}},
      {[](auto& n) { n.OnVNCControlState(1, 2, 3); }, {"OnVNCControlState 1 2 3"}},
      {[&](auto& n) { n.OnAudioParamRep(1, 2, &audio); }, {"OnAudioParamRep 1 2 RemoteAudioParamObj*"}},
      {[](auto& n) { n.OnAudioParamRep(1, 2, nullptr); }, {}},
      {[&](auto& n) { n.OnVideoParamRep(1, 2, &video); }, {"OnVideoParamRep 1 2 RemoteVideoParamObj*"}},
      {[&](auto& n) { n.OnSetAudioParamByRemote(1, &audio); }, {"OnSetAudioParamByRemote AudioParamObj*"}},
      {[&](auto& n) { n.OnSetVideoParamByRemote(1, &videoParam); }, {"OnSetVideoParamByRemote VideoParamObj*"}},
      {[](auto& n) { n.OnKnockUserNotify(8, "Zo\xC3\xAB", "nick", 1); }, {"OnKnockUserNotify 8 Zo\xC3\xAB YES"}},
      {[](auto& n) { n.OnSysMsg(-2, "note"); }, {"OnSysMsg -2 note"}},
      {[&](auto& n) { n.OnStartQuickRollCall(1, guid, 30); }, {"OnStartQuickRollCall 1 " + g + " 30"}},
      // A negative duration is none, not four billion seconds.
      {[&](auto& n) { n.OnStartQuickRollCall(1, guid, -5); }, {"OnStartQuickRollCall 1 " + g + " 0"}},
      {[&](auto& n) { n.OnStopQuickRollCall(1, guid); }, {"OnStopQuickRollCall 1 " + g}},
      {[](auto& n) { n.OnUserRight(3, 3); }, {"OnUserRight 3 3"}},
      {[](auto& n) { n.OnReqChairRightRet(1, -7); }, {"OnReqChairRightRet 1 -7"}},
      {[](auto& n) { n.OnRoomEnableChat(1); }, {"OnRoomEnableChat YES"}},
      {[](auto& n) { n.OnRoomEnableP2PChat(0); }, {"OnRoomEnableP2PChat NO"}},
      {[](auto& n) { n.OnRoomEnablePubChat(1); }, {"OnRoomEnablePubChat YES"}},
      {[](auto& n) { n.OnRoomEnableSendFile(1); }, {"OnRoomEnableSendFile YES"}},
      {[](auto& n) { n.OnRoomEnableSaveWB(0); }, {"OnRoomEnableSaveWB NO"}},
      {[](auto& n) { n.OnRoomReservePresenterVideo(1); }, {"OnRoomReservePresenterVideo YES"}},
      {[](auto& n) { n.OnRoomEnableVoiceMotivation(1); }, {"OnRoomEnableVoiceMotivation YES"}},
      {[](auto& n) { n.OnUserEnableChat(3, 1); }, {"OnUserEnableChat 3 YES"}},
      {[](auto& n) { n.OnVideoPollPreNotify(1, 2, 3, 10); }, {"OnVideoPollPreNotify 1 2 3 10"}},
      {[](auto& n) { n.OnRoomEnableMultiDataSharer(1); }, {"OnRoomEnableMultiDataSharer YES"}},
      {[](auto& n) { n.OnSilentNotify(); }, {"OnSilentNotify"}},
      {[](auto& n) { n.OnUserKicked(3); }, {"OnUserKicked 3"}},
      {[](auto& n) { n.OnCloseRoom(-4); }, {"OnCloseRoom -4"}},
      {[&](auto& n) { n.OnStartVote(1, &vote); }, {"OnStartVote 1 VoteInfoObj*"}},
      {[](auto& n) { n.OnStopVote(1, 9); }, {"OnStopVote 1 9"}},
      {[](auto& n) { n.OnCloseVote(1, 9); }, {"OnCloseVote 1 9"}},
      {[&](auto& n) { n.OnBrdVoteResult(1, &vote); }, {"OnBrdVoteResult 1 VoteInfoObj*"}},
      {[&](auto& n) { n.OnVoteResult(1, 9, 1, answers); }, {"OnVoteResult 1 9 YES (VoteResultItemObj*"}},
      {[&](auto& n) { n.OnAddFile(&file); }, {"OnAddFile FileListItemObj*"}},
      {[&](auto& n) { n.OnDelFile(&guid); }, {"OnDelFile " + g}},
      {[&](auto& n) { n.OnAddDir(&file); }, {"OnAddDir FileListItemObj*"}},
      {[&](auto& n) { n.OnDelDir(&guid); }, {"OnDelDir " + g}},
      {[&](auto& n) { n.OnRenameRep(&rename); }, {"OnRenameRep " + g + " Plan 65535"}},
      {[&](auto& n) { n.OnMoveFileRep(&move); },
       {"OnMoveFileRep " + g + " 00000000,0000,0000,00,00,00,00,00,00,00,00 0"}},
      {[](auto& n) { n.OnUserGroupStateMsg(3, 1); }, {"OnUserGroupStateMsg 3 1"}},
      {[](auto& n) { n.OnUserEnterMainRoomRep(3); }, {"OnUserEnterMainRoomRep 3"}},
      {[](auto& n) { n.OnSessionReconnecting(2); }, {"OnSessionReconnecting 2"}},
      {[](auto& n) { n.OnSessionReconnected(2); }, {"OnSessionReconnected 2"}},
      {[](auto& n) { n.OnSessionClosed(2); }, {"OnSessionClosed 2"}},
      {[](auto& n) { n.OnAVMPLoginResult(1); }, {"OnAVMPLoginResult 1"}},
      {[&](auto& n) { n.OnMainRoomUserOnline(&user); }, {"OnMainRoomUserOnline user:42"}},
      {[&](auto& n) { n.OnMainRoomUserEnter(&user); }, {"OnMainRoomUserEnter user:42"}},
      {[](auto& n) { n.OnMainRoomUserLeave(3); }, {"OnMainRoomUserLeave 3"}},
      {[](auto& n) { n.OnMainRoomUserAVInfoState(3); }, {"OnMainRoomUserAVInfoState 3"}},
      {[](auto& n) { n.OnSetWaterMark(1, -9); }, {"OnSetWaterMark YES -9"}},
      {[](auto& n) { n.OnGetWndStateReq(1, 2); }, {"OnGetWndStateReq 1 2"}},
      {[](auto& n) { n.OnTellWndState({Screen(0)}); }, {"OnWndState RoomWndStateObj*"}},
      {[](auto& n) { n.OnServerRecordNotify(1, 2, 3, 4); }, {"OnServerRecordNotify 1 2 3 4"}},
      {[](auto& n) { n.OnServerRecordErrorNotify(-1); }, {"OnServerRecordErrorNotify -1"}},
      {[&](auto& n) { n.OnVideoPollingStateNotify(&polling); }, {"OnVideoPollingStateNotify VideoPollingStateObj*"}},
      {[](auto& n) { n.OnInvitationCodeReq("A1B2"); }, {"OnInvitationCodeReq A1B2"}},
      {[](auto& n) { n.OnEnableOnlineInvitation(3, 1); }, {"OnEnableOnlineInvitation 3 YES"}},
  };
  for (const Row& row : rows) {
    // Taken before the replay so that a failure can show both sides: the call in the recording
    // format and what the window made of it.
    const auto recorded = Recorded(row.call);
    // Even a row that expects silence must leave a recorded line. That shows the call really
    // reached an operation, so that the silence comes from the notify and not from a row that does
    // nothing.
    ASSERT_FALSE(recorded.empty());
    // The condition is evaluated before the message is streamed, so heard already holds this row's
    // lines when Joined prints it.
    EXPECT_TRUE(Matches(Replayed(row.call), row.expected)) << "recorded:\n"
                                                           << Joined(recorded) << "heard:\n"
                                                           << Joined(heard) << "expected:\n"
                                                           << Joined(row.expected);
  }
}

// A room as the core's recorder wrote it, replayed into the notify: the window hears the
// golden log. Each line replays faithfully (recording the replay gives the line back).
TEST_F(MeetingRoomNotifyTest, ARecordedRoomReplaysIntoTheWindowsGoldenLog) {
  // Here the text itself is parsed, unlike in the table test. The colour 16744448 is 0xFF8000: red
  // 255/255 gives 1.000, green 128/255 gives 0.502 and blue gives 0.000. The OnSysMsg text
  // contains a comma and must still arrive as one argument. The two entries with an empty list
  // parse correctly but are operations the window is not told about.
  const struct {
    const char* recorded;
    // The expected lines, in the notation of Matches; inside the loop event.heard is this list,
    // while plain heard is what the fixture's window received.
    std::vector<std::string> heard;
  } room[] = {
      {"OnUserEnter(5001)", {"OnUserEnter user:5001"}},
      {"OnUserOnline(5002)", {"OnUserOnline user:5002"}},
      {"OnSyncOver()", {"OnSyncOver 0"}},
      {"OnRolePermissionNotify(attendee,Chat,44,0)", {"OnRolePermissionNotify attendee Chat NO"}},
      {"OnUserPermissionNotify(5001,Appshare,37,1)", {"OnUserPermissionNotify 5001 Appshare 1"}},
      {"OnUserAudioState(5002,0,2)", {"OnUserAudioState 5002 0 2"}},
      {"OnUserVNCState(5002,1)", {"OnUserVNCState 5002 1"}},
      {"OnUserMediaShare(5002,5002,1,2,3)", {"OnUserMediaShare 5002 1 2 3"}},
      {"OnUserPrivateTalkState(5001,5002,5001,1,0)", {"OnUserPrivateTalkState 5001 5002 5001 1 0"}},
      {"OnProprcessUserPrivateTalkState(5001,5002,5001,1)", {"OnProprcessUserPrivateTalkState PrivatetalkInfoObj*"}},
      {"OnSetRoomLock(1)", {"OnSetRoomLock 1"}},
      {"OnMeetingCharNotify(0,1,welcome,-3,16744448,14)",
       {"OnMeetingCharNotify 0 1 welcome -3 rgba(1.000,0.502,0.000,1.000) 14"}},
      {"OnKnockUserNotify(5003,Zo\xC3\xAB,zoe,1)", {"OnKnockUserNotify 5003 Zo\xC3\xAB YES"}},
      {"OnSysMsg(1,Room lock refused: no room right, sorry)", {"OnSysMsg 1 Room lock refused: no room right, sorry"}},
      {"OnStartQuickRollCall(5001,{01020304-0506-0708-090a-0b0c0d0e0f10},30)",
       {"OnStartQuickRollCall 5001 01020304,0506,0708,09,0a,0b,0c,0d,0e,0f,10 30"}},
      {"OnReqChairRightRet(1,-7)", {"OnReqChairRightRet 1 -7"}},
      {"OnRoomEnableP2PChat(0)", {"OnRoomEnableP2PChat NO"}},
      {"OnStartVote(5001,9)", {"OnStartVote 5001 VoteInfoObj*"}},
      {"OnSessionReconnecting(3)", {"OnSessionReconnecting 3"}},
      {"OnSetWaterMark(1,-9)", {"OnSetWaterMark YES -9"}},
      {"OnVideoPollingStateNotify(5002)", {"OnVideoPollingStateNotify VideoPollingStateObj*"}},
      {"OnRoomH323Video(1,2)", {}},
      {"OnControlCamera(5001,5002,1,0)", {}},
      {"OnCloseRoom(-4)", {"OnCloseRoom -4"}},
  };
  for (const auto& event : room) {
    // This loop bypasses Replayed, so it must clear the lines of the previous event itself.
    heard.clear();
    ASSERT_TRUE(testsupport::ReplayMainNotifyLine(event.recorded, notify)) << event.recorded;
    EXPECT_TRUE(Matches(heard, event.heard)) << event.recorded << "\nheard:\n" << Joined(heard);
    std::vector<std::string> again;
    testsupport::RecordingMainNotify recorder([&](const std::string& line) { again.push_back(line); });
    ASSERT_TRUE(testsupport::ReplayMainNotifyLine(event.recorded, recorder));
    // One recorded line must give exactly that one line back. This catches a parser that drops or
    // reorders an argument, even one that the window does not print.
    EXPECT_EQ(again, std::vector<std::string>{event.recorded});
  }
  // What the format leaves out is not made up: lists, file items and malformed lines.
  for (const char* line : {"OnUserListEnter([3])", "OnWndState([2],1,0)", "OnAddFile(item)", "OnCloseRoom(x)",
                           "OnSetRoomLock(256)", "OnUserLeave(1,2)", "OnStopQuickRollCall(1,{not-a-guid-at-all-but-38-characters!})", "OnUserLeave(", "Nothing(1)"})
    EXPECT_FALSE(testsupport::ReplayMainNotifyLine(line, notify)) << line;
}

TEST_F(MeetingRoomNotifyTest, TheFlagsOfTheWindowStateAndTheDenoiseAreFixed) {
  // OnTellWndState always reports both flags YES.
  notify.OnTellWndState({Screen(0)});
  // The 8 is the length of " YES YES" and the 7 below that of " NO YES"; change the number
  // together with the text. Only the last line is looked at, so heard need not be cleared between
  // the two calls.
  EXPECT_EQ(heard.back().substr(heard.back().size() - 8), " YES YES") << heard.back();
  // The flags 0 and 1 differ so that swapping them would be noticed: the first must print as NO
  // and the second as YES.
  notify.OnWndState({Screen(0)}, 0, 1);
  EXPECT_EQ(heard.back().substr(heard.back().size() - 7), " NO YES") << heard.back();
  VideoParam param;
  param.bDenoise = 1;
  // The window state lines are still in heard, and the next check wants exactly one line.
  heard.clear();
  notify.OnSetVideoParamByRemote(1, &param);
  ASSERT_EQ(heard.size(), 1u);
  // The parameter went in with bDenoise set to 1, yet the window is to be shown 0: the field is
  // not copied from the record.
  EXPECT_NE(heard.front().find("bDenoise = 0;"), std::string::npos) << heard.front();
}

TEST_F(MeetingRoomNotifyTest, OthersSharesAreDroppedUnlessTheShareHelperAllowsThem) {
  // The fixture starts with the shares allowed, so they have to be withdrawn before the first
  // replay.
  Shares(false);
  const std::vector<Call> shares = {[](auto& n) { n.OnUserVNCState(3, 1); },
                                    [](auto& n) { n.OnUserVNCAudioState(3, 1); },
                                    [](auto& n) { n.OnUserMediaShare(1, 3, 1, 1, 1); }};
  for (const Call& call : shares) EXPECT_TRUE(Replayed(call).empty()) << Joined(heard);
  // Media shares follow Mediashare alone.
  RoleInfo role{"me", {"Mediashare"}};
  // The engine is updated directly because Shares can only grant both permissions or neither, and
  // this step needs Mediashare without Appshare. The screen share must stay silent while the media
  // share gets through.
  engine->UpdateInitCompleted(std::make_shared<RoleList>(RoleList{role}), std::make_shared<RolePermissionMap>());
  EXPECT_TRUE(Replayed(shares[0]).empty());
  EXPECT_EQ(Replayed(shares[2]).size(), 1u);
}

TEST_F(MeetingRoomNotifyTest, RemoteParameterChangesNeedTheWindowsConsent) {
  RemoteAudioParam audio;
  VideoParam video;
  // The window flag says whether a delegate is set, and applied is what both operations must
  // return to the core. A window that handles the request but gives no result counts as consent,
  // whereas one that does not handle it counts as refusal.
  struct Case {
    const char* name;
    bool window;
    RemoteParamAnswer answer;
    bool applied;
  } cases[] = {
      {"no window", false, RemoteParamAnswer::kApply, false},
      {"not handled", true, RemoteParamAnswer::kNotHandled, false},
      {"no result", true, RemoteParamAnswer::kNoResult, true},
      {"apply", true, RemoteParamAnswer::kApply, true},
      {"refuse", true, RemoteParamAnswer::kRefuse, false},
  };
  for (const Case& c : cases) {
    window->audioAnswer = c.answer;
    window->videoAnswer = c.answer;
    // In the "no window" case the fake is still set to kApply, but the notify cannot reach it, so
    // the refusal comes from the missing delegate alone.
    notify.delegate = c.window ? window : nullptr;
    EXPECT_EQ(notify.OnSetAudioParamByRemote(1, &audio), c.applied) << c.name;
    EXPECT_EQ(notify.OnSetVideoParamByRemote(1, &video), c.applied) << c.name;
  }
  // A record that does not convert is refused.
  notify.delegate = window;
  // The window would agree to anything now, so a false result below can only come from the null
  // record.
  window->audioAnswer = window->videoAnswer = RemoteParamAnswer::kApply;
  EXPECT_FALSE(notify.OnSetAudioParamByRemote(1, nullptr));
  EXPECT_FALSE(notify.OnSetVideoParamByRemote(1, nullptr));
}

TEST_F(MeetingRoomNotifyTest, AFreedWindowHearsNothing) {
  // This drops the last owner, so the window is destroyed here while notify.delegate is still the
  // one set in SetUp. The calls that follow must cope with that and do nothing.
  window.reset();
  RoomUserInfo user = User(1);
  notify.OnUserEnter(&user);
  notify.OnSetRoomLock(1);
  EXPECT_TRUE(heard.empty());
}

TEST_F(MeetingRoomNotifyTest, AWindowFreedInTheMiddleOfTheEventsHearsTheRestNoMore) {
  // The only owner lets go while the first user of a list is being told.
  window = std::make_shared<testsupport::FakeMeetingWindow>([this](const std::string& line) {
    heard.push_back(line);
    // Letting go is the last thing the callback does, after the line is stored, because it gives
    // up the fixture's hold on the very window that is calling it.
    window.reset();
  });
  // Assigning window above released the one from SetUp, so the delegate has to be pointed at the
  // new one.
  notify.delegate = window;
  const std::vector<RoomUserInfo> three = {User(1), User(2), User(3)};
  notify.OnUserListEnter(three);
  notify.OnSetRoomLock(1);
  // Users 2 and 3 belong to the same call as user 1, so the notify has to look for its window
  // again for each user and not once per list. The room lock checks that a later call is silent
  // too.
  EXPECT_EQ(heard, std::vector<std::string>{"OnUserEnter user:1"});
}

TEST_F(MeetingRoomNotifyTest, TheEmptyOperationsSendNothing) {
  // These operations are part of the interface but have no counterpart in the window. Several get
  // null pointers or empty lists, which must be accepted without being read. An operation that
  // starts to reach the window has to move from here to the table of acting operations.
  const std::vector<Call> empties = {
      [](auto& n) { n.OnActionResult(1); },
      [](auto& n) { n.OnReceiveLanguage(1, 2, "en"); },
      [](auto& n) { n.OnChatMsgCheck(1, 2, 0); },
      [](auto& n) { n.OnCameraParamRep(1, 2, {}); },
      [](auto& n) { n.OnSendFile(1, GUID{}, "f", 1, 2, 3, "a"); },
      [](auto& n) { n.OnRecvFileState(1, 2, GUID{}, 1); },
      [](auto& n) { n.OnGroupRoomName("g"); },
      [](auto& n) { n.OnAVMixParamRep(nullptr, nullptr); },
      [](auto& n) { n.OnAckQuickRollCall(1, 2, GUID{}); },
      [](auto& n) { n.OnRoomEnableChatMsgCheck(1); },
      [](auto& n) { n.OnAVMixOSDParam(nullptr); },
      [](auto& n) { n.OnGroupRoomInfo({}); },
      [](auto& n) { n.OnGroupRoomInvite(1, nullptr, 1); },
      [](auto& n) { n.OnCloseGroupRoom({}); },
      [](auto& n) { n.Spare90(); },
      [](auto& n) { n.Spare110(); },
      [](auto& n) { n.OnCallUserListResult({}); },
      [](auto& n) { n.OnRoomH323Video(1, 1); },
      [](auto& n) { n.OnControlCamera(1, 2, 3, 4); },
      [](auto& n) { n.OnVideoPollingNotify(1, 2); },
      [](auto& n) { n.OnVideoPolling({}); },
      [](auto& n) { n.OnStartMeetingRoom(nullptr); },
      [](auto& n) { n.OnExitMeetingRoom(nullptr); },
  };
  for (const Call& call : empties) EXPECT_TRUE(Replayed(call).empty()) << Joined(heard);
}

}  // namespace meetingnotify
