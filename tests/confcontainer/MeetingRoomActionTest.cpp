// The meeting-room action on its own: its start, the room settings and participant
// attributes it stores and reports, the notices it passes on, and the requests it
// forwards, with the real container started over the fake component kit and its real
// command writer (whose "Write:" log line is the command as it goes out).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfMainAction.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/SessionEventProcessor.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "gantrel/framework/componentfactory.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/MainNotifyRecorder.h"
#include "tests/support/TextLogRecorder.h"

namespace mainaction {

constexpr uint32_t kLocal = 4001;
constexpr uint32_t kOther = 4002;

RoomUserInfo Participant(uint32_t id) {
  RoomUserInfo user;
  user.dwUserID = id;
  user.strNickName = "user-" + std::to_string(id);
  return user;
}

class MainAction : public containertest::ContainerFixture {
 protected:
  void SetUp() override {
    ContainerFixture::SetUp();
    meetingcore::SetCoreLog(&log);
    Start();
    container = m_container.get();
    container->SetLocalUserID(kLocal);
    container->m_userMgr.SetLocalUserID(kLocal);
    RoomUserInfo local = Participant(kLocal);
    container->m_userMgr.AddUser(local);
    RoomUserInfo other = Participant(kOther);
    container->m_userMgr.AddUser(other);
    // The room's components as entry makes them: the kit's audio device, the file
    // manager and the whiteboard the access modes go to.
    ClientConfig client;
    container->GetClientConfig(&client);
    client.config.bEnableWB = 1;
    container->GetConfConfig()->SetClientConfig(client);
    ASSERT_TRUE(container->CreateComponent());
    ASSERT_TRUE(container->InitFileComponent());
    ASSERT_TRUE(container->InitWBComponent());
    audio = kit.Audio();
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(container->m_pWhiteBoard, nullptr);
    action.SetSessionEventProcessor(&processor);
    action.SetNotify(&notify);
  }
  void TearDown() override {
    // The action unbinds while the container still lives.
    actionHolder.reset();
    ContainerFixture::TearDown();
    meetingcore::SetCoreLog(nullptr);
  }

  // The commands the writer put out while `run` ran, as its log lines (each command's
  // printed text, secrets starred).
  std::vector<std::string> Written(const std::function<void()>& run) {
    log.Clear();
    run();
    return log.Lines();
  }
  static bool HasCommand(const std::vector<std::string>& lines, int id) {
    const std::string tag = "<cmd id=\"" + std::to_string(id) + "\"";
    for (const std::string& line : lines)
      if (line.find(tag) != std::string::npos) return true;
    return false;
  }
  RoomUserInfo User(uint32_t id) {
    RoomUserInfo user;
    container->m_userMgr.GetUser(id, &user);
    return user;
  }
  RoomInfo Room() {
    RoomInfo room;
    container->GetRoomInfo(&room);
    return room;
  }

  // The whiteboard access modes set, in order.
  std::vector<uint32_t> WBAccessModes() {
    const std::string tag = "MultiWhiteBoard.SetAccessMode(";
    std::vector<uint32_t> modes;
    for (const std::string& call : kit.Trace().Calls())
      if (call.rfind(tag, 0) == 0) modes.push_back(uint32_t(std::stoul(call.substr(tag.size()))));
    return modes;
  }

  // Made before the framework starts, so the container creates the fakes.
  testsupport::FakeComponents kit;
  testsupport::TextLogRecorder log;
  CConfDataContainer* container = nullptr;
  testsupport::FakeAudioDevice* audio = nullptr;
  SessionEventProcessor processor;
  testsupport::CallRecord record;
  testsupport::RecordingMainNotify notify{record, "Main"};
  std::unique_ptr<CConfMainAction> actionHolder = std::make_unique<CConfMainAction>();
  CConfMainAction& action = *actionHolder;
};

// Start.

TEST_F(MainAction, ExcuteWithoutANotifyAnswersFalseAndSendsNothing) {
  action.SetNotify(nullptr);
  bool started = true;
  const auto lines = Written([&] { started = action.Excute(); });
  EXPECT_FALSE(started);
  EXPECT_FALSE(HasCommand(lines, 6517));
  EXPECT_FALSE(HasCommand(lines, 6528));
  EXPECT_EQ(processor.GetCallback(), nullptr);
}

TEST_F(MainAction, ExcuteAsksForDepartmentsOnlyWhenNoTableHoldsThem) {
  const std::vector<DeptNodeInfo> departments = {DeptNodeInfo{2, "d1", "Sales", "", 0}};
  struct Case {
    const char* name;
    bool roomHolds, inGroupRoom, keptHolds;
    bool asks;
  };
  const Case cases[] = {
      {"no departments anywhere", false, false, false, true},
      {"the room holds them", true, false, false, false},
      {"group room, the kept main room holds them", false, true, true, false},
      {"kept main room holds them but not in a group room", false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    container->m_userMgr.AddDeptList(c.roomHolds ? departments : std::vector<DeptNodeInfo>{}, true);
    container->m_mainUserMgr.AddDeptList(c.keptHolds ? departments : std::vector<DeptNodeInfo>{}, true);
    container->m_bGroupRoomMode = c.inGroupRoom ? 1 : 0;
    CConfMainAction fresh;
    fresh.SetNotify(&notify);
    const auto lines = Written([&] { EXPECT_TRUE(fresh.Excute()); });
    EXPECT_TRUE(HasCommand(lines, 6517));
    EXPECT_EQ(HasCommand(lines, 6528), c.asks);
  }
}

TEST_F(MainAction, ExcuteAnnouncesTheLocalDevicesOnlyWhenThereAreAny) {
  EXPECT_FALSE(HasCommand(Written([&] { action.Excute(); }), 6508));

  RoomUserInfo local = User(kLocal);
  local.audioChannel.bHasAudio = 1;
  local.nDefVideoDevID = 3;
  container->m_userMgr.ModifyUser(kLocal, local);
  const auto lines = Written([&] { action.Excute(); });
  ASSERT_TRUE(HasCommand(lines, 6508));
  EXPECT_EQ(User(kLocal).nDefVideoDevID, 0);
}

TEST_F(MainAction, ExcuteShowsTheRoomSettingsAndBindsTheRoomSession) {
  struct Case {
    uint8_t chat, lock;
    std::vector<std::string> calls;
  };
  // The participant the table already holds is reported as entering first.
  const Case cases[] = {
      {1, 0, {"Main.OnUserEnter(4002)", "Main.OnRoomEnableP2PChat(0)", "Main.OnRoomEnablePubChat(0)", "Main.OnRoomEnableSendFile(0)",
              "Main.OnRoomEnableSaveWB(0)", "Main.OnRoomReservePresenterVideo(0)"}},
      {0, 1, {"Main.OnUserEnter(4002)", "Main.OnSetRoomLock(1)", "Main.OnRoomEnableChat(0)", "Main.OnRoomEnableP2PChat(0)",
              "Main.OnRoomEnablePubChat(0)", "Main.OnRoomEnableSendFile(0)", "Main.OnRoomEnableSaveWB(0)",
              "Main.OnRoomReservePresenterVideo(0)"}},
  };
  container->SetMainSessionID(77);
  for (const Case& c : cases) {
    RoomInfo room;
    room.bEnableChat = c.chat;
    room.bRoomLock = c.lock;
    container->SetRoomInfo(room);
    record.Clear();
    ASSERT_TRUE(action.Excute());
    EXPECT_EQ(record.Calls(), c.calls);
  }
  EXPECT_EQ(processor.GetCallback(), static_cast<IConfEventCallback*>(&action));
  EXPECT_EQ(processor.GetSessionID(), 77u);
  action.Done();
  EXPECT_EQ(processor.GetCallback(), nullptr);
}

// Attributes, rights and room settings.

TEST_F(MainAction, ChatCheckIsStoredAsOnOrOffAndReportedAsReceived) {
  struct Case {
    uint8_t value, stored;
    const char* report;
  };
  for (const Case& c : {Case{0, 1, "Main.OnRoomEnableChatMsgCheck(0)"}, Case{5, 2, "Main.OnRoomEnableChatMsgCheck(5)"},
                        Case{1, 2, "Main.OnRoomEnableChatMsgCheck(1)"}}) {
    record.Clear();
    action.OnRoomEnableChatMsgCheck(c.value);
    EXPECT_EQ(Room().bEnableChatCheck, c.stored);
    EXPECT_EQ(record.Calls(), std::vector<std::string>{c.report});
  }
}

TEST_F(MainAction, RoomSettingsAndAttributesAreStoredWithoutANotify) {
  action.SetNotify(nullptr);
  action.OnSetRoomLock(1);
  action.OnSetRoomMode(3);
  action.OnRoomEnableChat(0);
  action.OnRoomEnableSendFile(1);
  action.OnRoomEnableMultiDataSharer(1);
  action.OnUserManagerState(kOther, 1);
  action.OnUserSpeakerState(kOther, 2);
  action.OnUserEnableChat(kOther, 0);
  action.OnUserRight(kOther, 3);
  const RoomInfo room = Room();
  EXPECT_EQ(room.bRoomLock, 1);
  EXPECT_EQ(room.bRoomMode, 3);
  EXPECT_EQ(room.bEnableSendFile, 1);
  EXPECT_EQ(room.bEnableMultiDataSharer, 1);
  const RoomUserInfo other = User(kOther);
  EXPECT_EQ(other.bManager, 1);
  EXPECT_EQ(other.bSpeakerState, 2);
  EXPECT_EQ(other.bEnableChat, 0);
  EXPECT_EQ(other.bUserRight, 3);
  EXPECT_TRUE(record.Calls().empty());
}

TEST_F(MainAction, AttributeOfAnUnknownParticipantIsDroppedUnreported) {
  action.OnUserSharerState(999, 1);
  action.OnUserAudioOutMute(999, 1);
  action.OnUserUpdateInfo(Participant(999));
  EXPECT_TRUE(record.Calls().empty());
  EXPECT_EQ(audio->softMuteCalls, 0);
}

TEST_F(MainAction, ALocalMediaShareChangesNothing) {
  action.OnUserMediaShare(kLocal, kOther, 1, 2, 2);
  EXPECT_EQ(User(kOther).bAudioShareID, 0);
  EXPECT_TRUE(record.Calls().empty());
  action.OnUserMediaShare(kOther, kOther, 1, 2, 2);
  EXPECT_EQ(User(kOther).bVideoShareID, 2);
  EXPECT_EQ(record.Calls(), std::vector<std::string>{"Main.OnUserMediaShare(4002,4002,1,2,2)"});
}

TEST_F(MainAction, WhiteboardAccessFollowsTheLocalDataRight) {
  // Each notice with the access modes it leaves behind (0xFFFF full, 0 none).
  action.OnUserDataState(kOther, 2);  // another participant: no change
  EXPECT_TRUE(WBAccessModes().empty());
  action.OnUserWBMarkState(kLocal, 1);  // no data right: applied
  action.OnUserDataState(kLocal, 2);    // the data right: full
  action.OnUserWBMarkState(kLocal, 0);  // holds the data right: left alone
  action.OnUserRight(kLocal, 3);
  action.OnRoomEnableSaveWB(1);
  EXPECT_EQ(WBAccessModes(), (std::vector<uint32_t>{0, 0xFFFF, 0xFFFF, 0xFFFF}));
  EXPECT_EQ(User(kLocal).bWBMarkState, 0);
}

TEST_F(MainAction, LocalAudioOutMuteReachesThePlayback) {
  action.OnUserAudioOutMute(kOther, 1);
  EXPECT_EQ(audio->softMuteCalls, 0);
  action.OnUserAudioOutMute(kLocal, 1);
  EXPECT_EQ(audio->softMuteCalls, 1);
  EXPECT_TRUE(audio->softMute);
  EXPECT_EQ(User(kLocal).bAudioOutMute, 1);
  EXPECT_EQ(record.Calls(),
            (std::vector<std::string>{"Main.OnUserAudioOutMute(4002,1)", "Main.OnUserAudioOutMute(4001,1)"}));
}

TEST_F(MainAction, PermissionNoticesReachTheRoleEngineAndReportTheNameIndex) {
  // The room's engine, with the server's roles: the other participant is an attendee.
  RoomUserInfo other = User(kOther);
  other.strRole = "attendee";
  container->m_userMgr.ModifyUser(kOther, other);
  container->UpdateRolePermissionInfo(std::make_shared<RoleList>(RoleList{{"chair", {}}, {"attendee", {}}}),
                                      std::make_shared<RolePermissionMap>());
  RolePermissionEngine* engine = container->GetRolePermissionEngine();
  ASSERT_NE(engine, nullptr);
  action.OnRolePermissionNotify("chair", "mute.all", true);
  action.OnUserPermissionNotify(kOther, "share.screen", 1);
  action.OnUserPermissionNotify(kOther, "mute.all", 0);
  EXPECT_TRUE(engine->RoleHasPermission(RolePermissionEngine::GetRolePermissionIndex("mute.all"), "chair"));
  EXPECT_FALSE(engine->RoleHasPermission(RolePermissionEngine::GetRolePermissionIndex("mute.all"), "attendee"));
  EXPECT_TRUE(engine->CheckUserPermission(RolePermissionEngine::GetRolePermissionIndex("share.screen"), kOther));
  EXPECT_FALSE(engine->CheckUserPermission(RolePermissionEngine::GetRolePermissionIndex("mute.all"), kOther));
  // Names outside the fixed table are appended to the process's table and keep their index.
  const std::string mute = std::to_string(RolePermissionEngine::GetRolePermissionIndex("mute.all"));
  const std::string share = std::to_string(RolePermissionEngine::GetRolePermissionIndex("share.screen"));
  EXPECT_EQ(record.Calls(), (std::vector<std::string>{"Main.OnRolePermissionNotify(chair,mute.all," + mute + ",1)",
                                                      "Main.OnUserPermissionNotify(4002,share.screen," + share + ",1)",
                                                      "Main.OnUserPermissionNotify(4002,mute.all," + mute + ",0)"}));
}

TEST_F(MainAction, UpdatedInfoOfACalledParticipantShowsAsCalled) {
  RoomUserInfo notice = Participant(kOther);
  notice.strNickName = "Bob";
  notice.bSex = 1;
  action.OnUserUpdateInfo(notice);
  CallUserInfo call;
  call.dwCallUserID = 9;
  call.dwRoomUserID = kOther;
  call.nCallState = 801;
  container->m_callUserMgr.AddCallUser(call);
  notice.strNickName = "Robert";
  action.OnUserUpdateInfo(notice);
  EXPECT_EQ(record.Calls(), (std::vector<std::string>{"Main.OnUserUpdateInfo(4002,Bob,1)",
                                                      "Main.OnUserUpdateInfo(4002,Robert,4)"}));
  EXPECT_EQ(User(kOther).TerminalType, 1);
  EXPECT_EQ(User(kOther).strNickName, "Robert");
  CallUserInfo stored;
  ASSERT_TRUE(container->m_callUserMgr.GetCallUser(9, &stored));
  EXPECT_EQ(stored.strNickName, "Robert");
}

// Notices passed on.

TEST_F(MainAction, ForwardsNarrowAndAreSkippedWithoutANotify) {
  ChatMsgInfo chat;
  chat.dwSrcUserID = kOther;
  chat.strText = "hi";
  GroupRoomInfo group;
  group.dwRoomID = 31;
  const auto deliver = [&] {
    action.OnChatMsgCheck(7, kOther, 255);
    action.OnVoteResult(kOther, 5, 255, {});
    action.OnChatMsg(chat, nullptr);
    action.OnMeetingCharNotify(1, 2, "caption", 3, 4, 5);
    action.OnServerRecordError(-3);
    action.OnRoomConfigRep("code-1");
    action.Reserved97();
    action.OnGroupRoomInvite(kOther, group, 2);
  };
  action.SetNotify(nullptr);
  deliver();
  EXPECT_TRUE(record.Calls().empty());
  GroupRoomInfo kept;
  EXPECT_TRUE(container->GetGroupRoomInfo(31, &kept));  // the list changes without a notify

  action.SetNotify(&notify);
  deliver();
  EXPECT_EQ(record.Calls(),
            (std::vector<std::string>{"Main.OnChatMsgCheck(7,4002,-1)", "Main.OnVoteResult(4002,5,-1,[0])",
                                      "Main.OnChatMsg(4002,0,hi,0)", "Main.OnMeetingCharNotify(1,2,caption,3,4,5)",
                                      "Main.OnServerRecordErrorNotify(-3)", "Main.OnInvitationCodeReq(code-1)",
                                      "Main.Spare107()", "Main.OnGroupRoomInvite(4002,31,2)"}));
}

// Only a private message's two ends show it: one between two others is dropped.
TEST_F(MainAction, APrivateChatIsShownOnlyToItsTwoEnds) {
  action.SetNotify(&notify);
  struct Case {
    uint32_t src;
    uint32_t dst;
    bool shown;
  };
  for (const Case& c : {Case{kOther, 0, true}, Case{kOther, kLocal, true}, Case{kLocal, kOther, true},
                        Case{kOther, 4003, false}, Case{4003, kOther, false}}) {
    SCOPED_TRACE(std::to_string(c.src) + " to " + std::to_string(c.dst));
    record.Clear();
    ChatMsgInfo chat;
    chat.dwSrcUserID = c.src;
    chat.dwDstUserID = c.dst;
    chat.strText = "psst";
    action.OnChatMsg(chat, nullptr);
    EXPECT_EQ(record.Calls().size(), c.shown ? 1u : 0u);
  }
}

TEST_F(MainAction, GroupRoomNoticesKeepTheContainersList) {
  GroupRoomInfo first, second;
  first.dwRoomID = 1;
  second.dwRoomID = 2;
  action.OnGroupRoomInfo({first, second});
  action.OnCloseGroupRoom({1});
  ASSERT_EQ(container->m_lsGroupRoom.size(), 1u);
  EXPECT_EQ(container->m_lsGroupRoom.front().dwRoomID, 2u);
  EXPECT_EQ(record.Calls(), (std::vector<std::string>{"Main.OnGroupRoomInfo([2])", "Main.OnCloseGroupRoom([1])"}));
}

TEST_F(MainAction, SessionEventsPassOnlyForTheBoundSession) {
  container->SetMainSessionID(12);
  ASSERT_TRUE(action.Excute());
  record.Clear();
  action.OnSessionReconnecting(13);
  action.OnSessionClosed(13);
  action.OnSessionReconnecting(12);
  action.OnSessionReconnected(12);
  action.OnSessionClosed(12);
  EXPECT_EQ(record.Calls(), (std::vector<std::string>{"Main.OnSessionReconnecting(12)", "Main.OnSessionReconnected(12)",
                                                      "Main.OnSessionClosed(12)"}));
}

// Requests: each is the writer's command for the same arguments.

struct RequestCase {
  const char* name;
  std::function<void(IConfMainAction&)> request;
  std::function<void(IConfMsgWriter&)> command;
};

#define REQUEST(call, writerCall) \
  RequestCase { #call, [&](IConfMainAction& a) { a.call; }, [&](IConfMsgWriter& w) { w.writerCall; } }

TEST_F(MainAction, EveryRequestSendsTheWritersCommand) {
  const GUID guid{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  const std::vector<uint32_t> users = {kOther, 4003};
  RemoteAudioParam remoteAudio;
  remoteAudio.lsCapDevice = {L"Mic"};
  AudioParam audioParam;
  RemoteVideoCapability capability;
  capability.nMaxVideoWidth = 640;
  VideoParam videoParam;
  RemoteCameraParam camera;
  camera.dwMediaID = 1;
  WndStateInfo screen;
  ChatMsgInfo chat;
  chat.dwSrcUserID = kLocal;
  chat.strText = "hello";
  ChatFontInfo font;
  font.lfHeight = -12;
  AudioChannel audioChannel;
  audioChannel.bHasAudio = 1;
  std::map<uint32_t, VideoChannel> videos;
  videos[1].bID = 1;
  RoomUserInfo user = Participant(kLocal);
  OperateRightInfo right;
  right.Operation = 2;
  AVMixAudioParam mixAudio;
  AVMixVideoParam mixVideo;
  AVMixOSDParam osd;
  CVoteInfo vote;
  std::vector<VoteAnswer> answers(1);
  GroupRoomInfo group;
  group.dwRoomID = 31;
  CallUserInfo callee;
  callee.strNumber = "100";
  const IConfMainAction::Capability pair{256, 1};
  const IConfMainAction::PermissionSet grant = {"a"}, withdraw = {"b"};

  const std::vector<RequestCase> cases = {
      REQUEST(SendFile(users, guid, "f.txt", 10, 99, 30, "TCP:h:1;"),
              WriteSendFile(users, guid, "f.txt", 10, 99, 30, "TCP:h:1;")),
      REQUEST(RecvFileState(kLocal, kOther, guid, 2), WriteRecvFileState(kLocal, kOther, guid, 2)),
      REQUEST(MeetingChar(users, 1, 2, 3, "text", 4, 5, 6), WriteMeetingChar(users, 1, 2, 3, "text", 4, 5, 6)),
      REQUEST(MeetingCharClose(), WriteMeetingCharClose()),
      REQUEST(CmdSilent(), WriteCmdSilent()),
      REQUEST(KnockUserAllow(kOther, 1), WriteKnockUserAllow(kOther, 1)),
      REQUEST(VNCControlState(kLocal, kOther, 2), WriteVNCControlState(kLocal, kOther, 2)),
      REQUEST(ControlCamera(kLocal, kOther, 3, 1), WriteControlCamera(kLocal, kOther, 3, 1)),
      REQUEST(AudioParamReq(kLocal, kOther), WriteAudioParamReq(kLocal, kOther)),
      REQUEST(AudioParamRep(kLocal, kOther, remoteAudio), WriteAudioParamRep(kLocal, kOther, remoteAudio)),
      REQUEST(SetAudioParam(kLocal, kOther, audioParam), WriteSetAudioParam(kLocal, kOther, audioParam)),
      REQUEST(VideoParamReq(kLocal, kOther), WriteVideoParamReq(kLocal, kOther)),
      REQUEST(VideoParamRep(kLocal, kOther, capability), WriteVideoParamRep(kLocal, kOther, capability)),
      REQUEST(SetVideoParam(kLocal, kOther, videoParam, 1), WriteSetVideoParam(kLocal, kOther, videoParam, 1)),
      REQUEST(SetVVDev(kLocal, kOther, 2), WriteSetVVDev(kLocal, kOther, 2)),
      REQUEST(CameraParamReq(kLocal, kOther), WriteCameraParamReq(kLocal, kOther)),
      REQUEST(CameraParamRep(kLocal, kOther, {camera}), WriteCameraParamRep(kLocal, kOther, {camera})),
      REQUEST(SetCameraParam(kLocal, kOther, camera), WriteSetCameraParam(kLocal, kOther, camera)),
      REQUEST(WndState(screen, 1), WriteWndState(screen, 1)),
      REQUEST(WndStateList({screen, screen}, 0), WriteWndStateList({screen, screen}, 0)),
      REQUEST(TellWndState(kLocal, kOther, screen), WriteTellWndState(kLocal, kOther, {screen})),
      REQUEST(TellWndStateList(kLocal, kOther, {screen, screen}), WriteTellWndState(kLocal, kOther, {screen, screen})),
      REQUEST(SysMsg(kOther, 6), WriteSysMsg(kOther, 6)),
      REQUEST(ChatMsg(chat, &font), WriteChatMsg(chat, &font)),
      REQUEST(ChatMsgCheckResult(chat, nullptr, -1), WriteChatMsgCheckResult(chat, nullptr, -1)),
      REQUEST(RoomLock(1), WriteRoomLock(1)),
      REQUEST(RoomMode(2), WriteRoomMode(2)),
      REQUEST(RoomRecord(1), WriteRoomRecord(1)),
      REQUEST(UserDataState(kOther, 2), WriteUserDataState(kOther, 2)),
      REQUEST(SharerState(kOther, 1), WriteUserDataSharerState(kOther, 1)),
      REQUEST(ManagerState(kOther, 1), WriteUserManagerState(kOther, 1)),
      REQUEST(UserVNCState(kOther, 2), WriteUserVNCState(kOther, 2)),
      REQUEST(UserMediaShare(kOther, 1, 2, 2), WriteUserMediaShareState(kOther, 1, 2, 2)),
      REQUEST(UserAudioOutMute(kOther, 1), WriteUserAudioOutMute(kOther, 1)),
      REQUEST(UserPrivateTalkState(kLocal, kOther, 1), WriteUserPrivateTalkState(kLocal, kOther, 1)),
      REQUEST(UserVideoState(kOther, 1, 2), WriteUserVideoState(kOther, 1, 2)),
      REQUEST(UserAudioState(kOther, 0, 2), WriteUserAudioState(kOther, 0, 2)),
      REQUEST(UserAvInfo(kLocal, audioChannel, 1, videos), WriteUserAvInfo(kLocal, audioChannel, 1, videos)),
      REQUEST(UserUpdateInfo(user), WriteUserUpdateInfo(user)),
      REQUEST(UserWBMarkState(kOther, 1), WriteUserWBMarkState(kOther, 1)),
      REQUEST(UserRecordState(kOther, 1), WriteUserRecordState(kOther, 1)),
      REQUEST(UserSpeakerState(kOther, 1), WriteUserSpeakerState(kOther, 1)),
      REQUEST(CloseRoom(2, "bye"), WriteCloseRoom(2, "bye")),
      REQUEST(KickUser(kLocal, kOther), WriteKickUser(kLocal, kOther)),
      REQUEST(ServerRecordStatus(3), WriteServerRecordStatus(3)),
      REQUEST(InitComplete(), WriteInitComplete()),
      REQUEST(ReqOfflines(), WriteReqOfflines()),
      REQUEST(LogoutReq(kLocal, 801, "srv-1"), WriteLogoutReq(kLocal, 801, "srv-1")),
      REQUEST(LoginReq(1, 31, "srv-1", 801, kLocal, 7, "alice", 0, "tok", 2, std::string("pw"), pair, 1),
              WriteLoginReq(1, 31, "srv-1", 801, kLocal, 7, "alice", 0, "tok", 2, "pw", pair, 1, "")),
      REQUEST(SetRolePermission({"chair"}, grant, withdraw), WriteSetRolePermission({"chair"}, grant, withdraw)),
      REQUEST(SetUserPermission(kOther, grant, withdraw), WriteSetUserPermission(kOther, grant, withdraw)),
      REQUEST(RequestOperRight(1, 2), WriteRequestOperRight(1, 2)),
      REQUEST(QueryOperateRights(right), WriteQueryOperateRights(right)),
      REQUEST(AVMixParamReq(), WriteAVMixParamReq()),
      REQUEST(SetAVMixParam(1, mixAudio, mixVideo), WriteSetAVMixParam(1, mixAudio, mixVideo)),
      REQUEST(AVMixOSDParam(osd), WriteAVMixOSDParam(osd)),
      REQUEST(StartQuickRollCall(kLocal, users, guid, 30), WriteStartQuickRollCall(kLocal, users, guid, 30)),
      REQUEST(StopQuickRollCall(kLocal, users, guid), WriteStopQuickRollCall(kLocal, users, guid)),
      REQUEST(AckQuickRollCall(kOther, kLocal, guid), WriteAckQuickRollCall(kOther, kLocal, guid)),
      REQUEST(ReqChairRight(1, "chair-pw"), WriteReqChairRight(1, "chair-pw")),
      REQUEST(RoomEnableChat(0), WriteRoomEnableChat(0)),
      REQUEST(RoomEnableP2PChat(1), WriteRoomEnableP2PChat(1)),
      REQUEST(RoomEnablePubChat(0), WriteRoomEnablePubChat(0)),
      REQUEST(RoomEnableSendFile(1), WriteRoomEnableSendFile(1)),
      REQUEST(RoomEnableSaveWB(0), WriteRoomEnableSaveWB(0)),
      REQUEST(RoomReservePresenterVideo(1), WriteRoomReservePresenterVideo(1)),
      REQUEST(RoomEnableVoiceMotivation(1), WriteRoomEnableVoiceMotivation(1)),
      REQUEST(UserEnableChat(kOther, 0), WriteUserEnableChat(kOther, 0)),
      REQUEST(VideoPollPreNotify(kLocal, kOther, 1, 5), WriteVideoPollPreNotify(kLocal, kOther, 1, 5)),
      REQUEST(StartVote(kLocal, users, vote), WriteStartVote(kLocal, users, vote)),
      REQUEST(StopVote(kLocal, 5), WriteStopVote(kLocal, 5)),
      REQUEST(CloseVote(kLocal, 5), WriteCloseVote(kLocal, 5)),
      REQUEST(BrdVoteResult(kLocal, users, vote), WriteBrdVoteResult(kLocal, users, vote)),
      REQUEST(VoteResult(kOther, kLocal, 5, 0, answers), WriteVoteResult(kOther, kLocal, 5, 0, answers)),
      REQUEST(CreateGroupRoom({group}), WriteCreateGroupRoom({group})),
      REQUEST(InviteGroupRoomUser(31, {{kOther, 1}}), WriteInviteGroupRoomUser(31, {{kOther, 1}})),
      REQUEST(UserEnterMainRoomReq(users), WriteUserEnterMainRoomReq(users)),
      REQUEST(UserGroupState(kOther, 2), WriteUserGroupState(kOther, 2)),
      REQUEST(CloseGroupRoom({31}, 5), WriteCloseGroupRoom({31}, 5)),
      REQUEST(UserCmd6748(kLocal), WriteUserCmd6748(kLocal)),
      REQUEST(UserCmd6749(kLocal, kOther), WriteUserCmd6749(kLocal, kOther)),
      REQUEST(WaterMarkState(1, 30), WriteWaterMarkState(1, 30)),
      REQUEST(CallUserReq({callee}, 1), WriteCallUserReq({callee}, 1)),
      REQUEST(CallUserListReq({callee}, 2), WriteCallUserListReq({callee}, 2)),
      REQUEST(CallUserAnswer(kOther, 801, 1), WriteCallUserAnswer(kOther, 801, 1)),
      REQUEST(SendInvitationCodeCmd(), WriteInvitationCodeReq()),
  };
  ASSERT_EQ(cases.size(), 86u);
  IConfMsgWriter& writer = *container->GetConfMsgProcessor();
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto golden = Written([&] { c.command(writer); });
    ASSERT_FALSE(golden.empty());
    std::vector<std::string> sent = Written([&] { c.request(action); });
    // The one request that logs a line of its own first (checked below).
    if (!sent.empty() && sent[0] == "CConfMainAction::SendInvitationCodeCmd.\n") sent.erase(sent.begin());
    EXPECT_EQ(sent, golden);
  }
}

#undef REQUEST

TEST_F(MainAction, SendInvitationCodeLogsItsLineFirst) {
  log.Clear();
  action.SendInvitationCodeCmd();
  const auto lines = log.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "CConfMainAction::SendInvitationCodeCmd.\n");
}

// Slot order: the window's adaptor calls requests, and the core calls reports, by slot.

template <typename Fn>
ptrdiff_t MainSlotOf(Fn fn) {
  static_assert(sizeof(Fn) == 2 * sizeof(ptrdiff_t));
  ptrdiff_t words[2];
  std::memcpy(words, &fn, sizeof words);
  return (words[0] - 1) / ptrdiff_t(sizeof(void*));
}

TEST(MainRoomSlots, RequestsAndReportsKeepTheirPlaces) {
  struct Slot {
    const char* name;
    ptrdiff_t expected, actual;
  };
#define ACTION_SLOT(n, op) Slot{#op, n, MainSlotOf(&IConfMainAction::op)}
#define NOTIFY_SLOT(n, op) Slot{#op, n, MainSlotOf(&IConfMainNotify::op)}
  const Slot slots[] = {
      ACTION_SLOT(0, SendFile),           ACTION_SLOT(18, WndState),
      ACTION_SLOT(20, TellWndState),      ACTION_SLOT(23, ChatMsg),
      ACTION_SLOT(43, KickUser),          ACTION_SLOT(48, LoginReq),
      ACTION_SLOT(51, RequestOperRight),  ACTION_SLOT(52, QueryOperateRights),
      ACTION_SLOT(53, AVMixParamReq),     ACTION_SLOT(60, RoomEnableChat),
      ACTION_SLOT(74, CreateGroupRoom),   ACTION_SLOT(85, SendInvitationCodeCmd),
      NOTIFY_SLOT(0, OnActionResult),     NOTIFY_SLOT(1, OnRolePermissionNotify),
      NOTIFY_SLOT(4, OnUserOnline),       NOTIFY_SLOT(18, OnProprcessUserPrivateTalkState),
      NOTIFY_SLOT(29, OnChatMsgCheck),    NOTIFY_SLOT(37, OnSetAudioParamByRemote),
      NOTIFY_SLOT(38, OnSetVideoParamByRemote), NOTIFY_SLOT(51, OnRoomEnableChatMsgCheck),
      NOTIFY_SLOT(64, OnUserKicked),      NOTIFY_SLOT(65, OnCloseRoom),
      NOTIFY_SLOT(71, OnAddFile),         NOTIFY_SLOT(81, OnCloseGroupRoom),
      NOTIFY_SLOT(82, OnSessionReconnecting), NOTIFY_SLOT(90, Spare90),
      NOTIFY_SLOT(103, Spare103),         NOTIFY_SLOT(104, OnSetWaterMark),
      NOTIFY_SLOT(111, OnTellWndState),   NOTIFY_SLOT(115, OnCallUserListAdded),
      NOTIFY_SLOT(118, OnRoomH323Video),  NOTIFY_SLOT(121, OnServerRecordErrorNotify),
      NOTIFY_SLOT(128, OnInvitationCodeReq), NOTIFY_SLOT(129, OnEnableOnlineInvitation),
      NOTIFY_SLOT(130, OnStartMeetingRoom), NOTIFY_SLOT(133, OnExitMeetingRoom),
  };
#undef ACTION_SLOT
#undef NOTIFY_SLOT
  for (const Slot& slot : slots) EXPECT_EQ(slot.actual, slot.expected) << slot.name;
}

}  // namespace
