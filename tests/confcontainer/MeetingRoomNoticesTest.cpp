// The meeting room after a real join through the fake front and room server: the
// room's notices go through the session, the real reader and the meeting-room action,
// and each case checks the participant table, the audio reception the media processor
// is asked for and the calls the meeting window gets. The container is the real one,
// started over the fake component kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfMainAction.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/ConfStates.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/clock.h"
#include "platform/main_loop.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/ImpairmentRelay.h"
#include "tests/support/MainNotifyRecorder.h"
#include "tests/support/StateCallbackRecorders.h"
#include "tests/support/TextLogRecorder.h"

namespace roomnotices {

using testsupport::ConfPacking;
using testsupport::FakeConfReply;
using testsupport::FakeConfServer;

constexpr uint16_t kNoticeFrontApp = 20;
constexpr uint16_t kNoticeRoomApp = 11;
constexpr uint32_t kNoticeWaitMs = 15000;
constexpr uint32_t kNoticeLocal = 5001;  // the room user id the front server gives
const char kSentinel[] = R"(<cmd id="6609"><UserID val="999"/><GroupState val="7"/></cmd>)";

bool NoticePump(const std::function<bool()>& done, uint32_t ms = kNoticeWaitMs) {
  return platform::ProcessMainLoop().PumpUntil(done, ms);
}

// A User element of 6602: open audio when audioState is 2.
std::string NoticeUser(uint32_t id, int audioState = -1, int userType = 0, const std::string& name = "") {
  const std::string nick = name.empty() ? "U" + std::to_string(id) : name;
  std::string xml = "<User><UserID val=\"" + std::to_string(id) +
                    "\"/><Right val=\"1\"/><UserLevel val=\"0\"/><Name val=\"u" + std::to_string(id) +
                    "\"/><DisplayName val=\"" + nick +
                    "\"/><Role val=\"attendee\"/><DataState val=\"0\"/><VNCState val=\"0\"/><UserType val=\"" +
                    std::to_string(userType) + "\"/>";
  if (audioState >= 0)
    xml += "<Audio><ID val=\"0\"/><Name val=\"mic\"/><State val=\"" + std::to_string(audioState) + "\"/></Audio>";
  return xml + "</User>";
}
std::string Enter(const std::string& users) { return "<cmd id=\"6602\">" + users + "</cmd>"; }
std::string AudioState(uint32_t id, int state) {
  return "<cmd id=\"6609\"><UserID val=\"" + std::to_string(id) + "\"/><Audio><ID val=\"0\"/><State val=\"" +
         std::to_string(state) + "\"/></Audio></cmd>";
}
std::string PrivateTalk(uint32_t opt, uint32_t user, uint32_t dst, int state) {
  return "<cmd id=\"6609\"><UserID val=\"" + std::to_string(user) + "\"/><PrivateTalk><OptUserID val=\"" +
         std::to_string(opt) + "\"/><DstUserID val=\"" + std::to_string(dst) + "\"/><State val=\"" +
         std::to_string(state) + "\"/></PrivateTalk></cmd>";
}

class RoomNotices : public containertest::ContainerFixture {
 protected:
  void SetUp() override {
    ContainerFixture::SetUp();
    meetingcore::SetCoreLog(&log);
    Start();
    container = m_container.get();
    container->GetClientConfig(&clientConfig);
    clientConfig.wFrontSrvAppID = kNoticeFrontApp;
    clientConfig.wRoomAppID = kNoticeRoomApp;
    SetClientConfig(clientConfig);
    serverHolder = std::make_unique<FakeConfServer>(container->GetComponentFactory());
    ASSERT_TRUE(server().Start(kNoticeFrontApp, SESSION_SECURITY_NONE));
    ASSERT_TRUE(server().Server().AddApplication(kNoticeRoomApp, SESSION_SECURITY_NONE));
    roomLink = server().AddrLink();
  }
  void TearDown() override {
    container->ExitRoom();
    platform::ProcessMainLoop().PumpFor(20);
    serverHolder.reset();
    ContainerFixture::TearDown();
    meetingcore::SetCoreLog(nullptr);
  }
  void SetClientConfig(const ClientConfig& config) { container->GetConfConfig()->SetClientConfig(config); }

  // Joins as user 5001 and enters the meeting room with the recording window; the room
  // also answers the room login with `present` (notices sent before the meeting starts).
  // The window's calls and the reception of the start are kept in startCalls and
  // startReception.
  void EnterMeeting(const std::vector<std::string>& present = {}) {
    LoginParam login;
    login.strLoginAddrLink = server().AddrLink();
    login.strLastUserName = "alice";
    container->SetLoginInfoToCache(login);
    RoomInfo room;
    room.dwRoomID = 801;
    room.wRoomAppID = kNoticeRoomApp;
    container->SetRoomInfo(room);
    server().OnCommand(30000, {FakeConfReply{R"(<cmd id="30001"><Result val="0"/><LocalUserID val="4001"/>)"
                                           R"(<LocalNodeID val="node-1"/></cmd>)", ConfPacking::kStored}});
    server().OnCommand(30004, {FakeConfReply{R"(<cmd id="30005"><Result val="0"/><RoomNodeID val="room-node"/>)"
                                           R"(<RoomID val="801"/><RoomUserID val="5001"/><RoomSrvNodeID val="srv-1"/>)"
                                           R"(<Token val="tok-1"/><Server><SrvAddr val=")" + roomLink +
                                               R"("/><SrvName val="room"/></Server></cmd>)",
                                           ConfPacking::kStored}});
    std::vector<FakeConfReply> roomLogin = {
        FakeConfReply{R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/>)"
                      R"(<RoomConfig/></RoomInfo><UserInfo><DisplayName val="Alice"/></UserInfo></cmd>)",
                      ConfPacking::kCompressed},
        FakeConfReply{R"(<cmd id="6631"><RoleEnd/></cmd>)", ConfPacking::kStored}};
    for (const std::string& notice : present) roomLogin.push_back(FakeConfReply{notice, ConfPacking::kStored});
    server().OnCommand(6501, roomLogin);
    auto* startup = static_cast<StartupRoomConfState*>(container->GetConfStateController()->GetConfState(CONF_STATE_STARTUP_ROOM));
    startup->SetUICallback(&startupUi);
    startup->StartupMeetingRoom();
    ASSERT_TRUE(NoticePump([&] { return record.Has("Startup.OnActionResult(0)"); })) << record.Text();
    startup->StartupSuccess();
    mainRoom = static_cast<MainRoomConfState*>(container->GetConfStateController()->GetConfState(CONF_STATE_MAIN_ROOM));
    mainRoom->SetUICallback(&window);
    mainRoom->StartMeetingRoom();
    ASSERT_NE(mainRoom->GetConfMainAction(), nullptr);
    ASSERT_TRUE(NoticePump([&] { return record.Has("Main.OnStartMeetingRoom(13,0)"); })) << record.Text();
    ASSERT_EQ(container->m_userMgr.GetLocalUserID(), kNoticeLocal);
    for (const auto& command : server().Commands())
      if (command.commandId == 6501) roomSession = command.sessionId;
    ASSERT_NE(roomSession, 0);
    startCalls = record.Calls();
    startReception = Reception();
    record.Clear();
    kit.Trace().Clear();
  }
  IConfEventCallback* Action() { return dynamic_cast<IConfEventCallback*>(mainRoom->GetConfMainAction()); }

  // Sends the notices, then one the window always sees, and waits for that one: every
  // notice before it has been handled.
  void Deliver(const std::vector<std::string>& notices) {
    record.Clear();
    kit.Trace().Clear();
    for (const std::string& notice : notices) ASSERT_EQ(server().Send(roomSession, notice, ConfPacking::kStored), S_OK);
    ASSERT_EQ(server().Send(roomSession, kSentinel, ConfPacking::kStored), S_OK);
    ASSERT_TRUE(NoticePump([&] { return record.Has("Main.OnUserGroupStateMsg(999,7)"); })) << record.Text();
  }
  // The window's calls of the last delivery, without the closing one.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls = record.Calls();
    if (!calls.empty() && calls.back() == "Main.OnUserGroupStateMsg(999,7)") calls.pop_back();
    return calls;
  }
  RoomUserInfo User(uint32_t id, bool* found = nullptr) {
    RoomUserInfo user;
    const bool present = container->m_userMgr.GetUser(id, &user);
    if (found) *found = present;
    return user;
  }
  bool Held(uint32_t id) {
    bool found = false;
    User(id, &found);
    return found;
  }
  // Every start ("start <id>") and stop ("stop <id>") of a participant's audio (media
  // type 1) the media processor was asked for since the last delivery.
  std::vector<std::string> Reception() { return testsupport::AudioReceptionOf(kit.Trace()); }
  std::vector<int32_t> Sent(int32_t id) {
    std::vector<int32_t> found;
    for (const auto& command : server().Commands())
      if (command.commandId == id) found.push_back(command.commandId);
    return found;
  }

  // Made before the framework starts, so the container creates the fakes.
  testsupport::FakeComponents kit;
  testsupport::TextLogRecorder log;
  ClientConfig clientConfig;
  CConfDataContainer* container = nullptr;
  std::unique_ptr<FakeConfServer> serverHolder;
  FakeConfServer& server() { return *serverHolder; }
  testsupport::CallRecord record;
  testsupport::RecordingStartupCallback startupUi{record};
  testsupport::RecordingMainNotify window{record, "Main"};
  MainRoomConfState* mainRoom = nullptr;
  std::vector<std::string> startCalls;
  std::vector<std::string> startReception;
  std::string roomLink;
  uint16_t roomSession = 0;
};

TEST_F(RoomNotices, EnteringParticipants) {
  EnterMeeting();
  Deliver({Enter(NoticeUser(4002, 2) + NoticeUser(4003))});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Main.OnUserEnter(4002)", "Main.OnUserEnter(4003)"}));
  EXPECT_EQ(Reception(), std::vector<std::string>{"start 4002"});
  // Known already: replaced, and online rather than entering.
  Deliver({Enter(NoticeUser(4003, -1, 0, "Renamed"))});
  EXPECT_EQ(Calls(), std::vector<std::string>{"Main.OnUserOnline(4003)"});
  EXPECT_EQ(User(4003).strNickName, "Renamed");
  EXPECT_TRUE(Reception().empty());
}

// The room's list of present users answers the room login, before the meeting room's
// action exists: the users reach the window when the meeting starts, their open audio is
// received, and their later notices find them in the table.
TEST_F(RoomNotices, UsersPresentAtTheJoinReachTheMeetingAndTheirNoticesAreHandled) {
  EnterMeeting({Enter(NoticeUser(4002, 2) + NoticeUser(4003) + NoticeUser(kNoticeLocal))});
  std::vector<std::string> entered;
  for (const std::string& call : startCalls)
    if (call.rfind("Main.OnUserEnter(", 0) == 0) entered.push_back(call);
  std::sort(entered.begin(), entered.end());
  EXPECT_EQ(entered, (std::vector<std::string>{"Main.OnUserEnter(4002)", "Main.OnUserEnter(4003)"}));
  EXPECT_EQ(startReception, std::vector<std::string>{"start 4002"});
  EXPECT_EQ(User(kNoticeLocal).strNickName, "Alice");  // the login's own record stays

  Deliver({"<cmd id=\"6609\"><UserID val=\"4003\"/><DataState val=\"2\"/></cmd>", AudioState(4003, 2),
           "<cmd id=\"6640\"><SrcUserID val=\"4003\"/><UserID val=\"4003\"/><Language val=\"fr\"/></cmd>"});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Main.OnUserDataState(4003,2)", "Main.OnUserAudioState(4003,0,2)",
                                               "Main.OnReceiveLanguage(4003,4003,fr)"}));
  EXPECT_EQ(Reception(), std::vector<std::string>{"start 4003"});
  EXPECT_EQ(User(4003).bDataState, 2);
  EXPECT_EQ(User(4003).strLanguage, "fr");
}

TEST_F(RoomNotices, MixedAudioUpdatesTableAndWindowButNoReception) {
  for (int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    if (mode == 2) EnterMeeting();
    ClientConfig config;
    container->GetClientConfig(&config);
    config.nClientMode = mode;
    SetClientConfig(config);
    const uint32_t id = 4100 + uint32_t(mode);
    Deliver({Enter(NoticeUser(id, 2)), AudioState(id, 0), AudioState(id, 2)});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Main.OnUserEnter(" + std::to_string(id) + ")",
                                                 "Main.OnUserAudioState(" + std::to_string(id) + ",0,0)",
                                                 "Main.OnUserAudioState(" + std::to_string(id) + ",0,2)"}));
    EXPECT_EQ(User(id).audioChannel.bState, 2);
    EXPECT_TRUE(Reception().empty());
  }
}

TEST_F(RoomNotices, LeavingParticipants) {
  EnterMeeting();
  Deliver({Enter(NoticeUser(4002, 2, 1) + NoticeUser(4003, 2))});
  Deliver({"<cmd id=\"6605\"><UserID val=\"4002\"/></cmd>", "<cmd id=\"6605\"><UserID val=\"4003\"/></cmd>",
           "<cmd id=\"6605\"><UserID val=\"4777\"/></cmd>"});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Main.OnUserLeave(4002)", "Main.OnUserLeave(4003)",
                                               "Main.OnUserLeave(4777)"}));
  EXPECT_EQ(Reception(), (std::vector<std::string>{"stop 4002", "stop 4003"}));
  ASSERT_TRUE(Held(4002));  // a type-1 user stays listed, offline
  EXPECT_EQ(User(4002).bUserState, 1);
  EXPECT_FALSE(Held(4003));
}

// 6606 names the remover (KickID) and the removed user (UserID).
TEST_F(RoomNotices, AKickLeavesOnlyWhenItRemovesTheLocalParticipant) {
  EnterMeeting();
  Deliver({Enter(NoticeUser(4002))});
  // About another participant (as a broadcast reaches everyone): nothing here.
  Deliver({"<cmd id=\"6606\"><KickID val=\"5001\"/><UserID val=\"4002\"/></cmd>"});
  EXPECT_TRUE(Calls().empty());
  EXPECT_NE(container->GetMainSessionID(), 0);
  EXPECT_TRUE(Held(4002));
  // About the local participant, by a remover this client does not list: both sessions
  // close, then the window hears of it with the remover.
  ASSERT_EQ(server().Send(roomSession, "<cmd id=\"6606\"><KickID val=\"4999\"/><UserID val=\"5001\"/></cmd>",
                        ConfPacking::kStored),
            S_OK);
  ASSERT_TRUE(NoticePump([&] { return record.Has("Main.OnUserKicked(4999)"); })) << record.Text();
  EXPECT_EQ(container->GetMainSessionID(), 0);
  EXPECT_EQ(container->GetLoginSessionID(), 0);
}

TEST_F(RoomNotices, TwoRoomClosedNoticesGiveOneReport) {
  EnterMeeting();
  Deliver({"<cmd id=\"6607\"><Reason val=\"3\"/></cmd>", "<cmd id=\"6607\"><Reason val=\"4\"/></cmd>"});
  EXPECT_EQ(Calls(), std::vector<std::string>{"Main.OnCloseRoom(3)"});
}

TEST_F(RoomNotices, ADeviceAddedOverAnOpenAudioChannelReplacesIt) {
  EnterMeeting();
  Deliver({Enter(NoticeUser(4002, 2))});
  const size_t before = Sent(6509).size();
  Deliver({"<cmd id=\"6608\"><UserID val=\"4002\"/><Audio><Operation val=\"1\"/><ID val=\"5\"/>"
           "<Name val=\"headset\"/></Audio></cmd>"});
  EXPECT_EQ(Calls(), std::vector<std::string>{"Main.OnUserAVInfoState(4002)"});
  EXPECT_EQ(Reception(), std::vector<std::string>{"stop 4002"});
  ASSERT_TRUE(NoticePump([&] { return Sent(6509).size() > before; }, 5000));
  std::string audioState;
  for (const auto& command : server().Commands())
    if (command.commandId == 6509) audioState = command.text;
  EXPECT_NE(audioState.find("<UserID val=\"4002\" />"), std::string::npos) << audioState;
  EXPECT_NE(audioState.find("<State val=\"0\" />"), std::string::npos) << audioState;
  const RoomUserInfo user = User(4002);
  EXPECT_EQ(user.audioChannel.bID, 5);
  EXPECT_EQ(user.audioChannel.strName, "headset");
  EXPECT_EQ(user.audioChannel.bState, 0);
  EXPECT_EQ(user.audioChannel.bHasAudio, 1);
  EXPECT_EQ(user.audioChannel.nCapDevIndex, 5);
}

// What a device notice leaves in the audio channel, for another participant and for the
// local one, whose own notice comes back from the room.
TEST_F(RoomNotices, DeviceNoticesRecordTheAudioChannel) {
  EnterMeeting();
  Deliver({Enter(NoticeUser(4002))});
  const RoomUserInfo local = User(kNoticeLocal);
  ASSERT_EQ(local.audioChannel.bHasAudio, 1);  // the kit's microphone
  struct Case {
    uint32_t user;
    int operation;
    int id;
    int hasAudio;
    int devIndex;
  };
  for (const Case& c : {Case{4002, 1, 3, 1, 3}, Case{4002, 2, 4, 1, 3}, Case{4002, 3, 4, 0, 3},
                        Case{kNoticeLocal, 1, 0, 1, local.audioChannel.nCapDevIndex}}) {
    SCOPED_TRACE(std::to_string(c.user) + " operation " + std::to_string(c.operation));
    Deliver({"<cmd id=\"6608\"><UserID val=\"" + std::to_string(c.user) + "\"/><Audio><Operation val=\"" +
             std::to_string(c.operation) + "\"/><ID val=\"" + std::to_string(c.id) +
             "\"/><Name val=\"mic\"/></Audio></cmd>"});
    const RoomUserInfo user = User(c.user);
    EXPECT_EQ(user.audioChannel.bHasAudio, c.hasAudio);
    EXPECT_EQ(user.audioChannel.nCapDevIndex, c.devIndex);
  }
  EXPECT_EQ(User(kNoticeLocal).audioChannel.bState, local.audioChannel.bState);
}

TEST_F(RoomNotices, VideoStatesAreReportedOncePerEntryKnownOrNot) {
  EnterMeeting();
  Deliver({Enter("<User><UserID val=\"4002\"/><Right val=\"1\"/><UserLevel val=\"0\"/><Name val=\"u\"/>"
                 "<DisplayName val=\"U\"/><Role val=\"r\"/><DataState val=\"0\"/><VNCState val=\"0\"/>"
                 "<Video><ID val=\"1\"/><Name val=\"cam\"/><State val=\"0\"/></Video></User>")});
  Deliver({"<cmd id=\"6609\"><UserID val=\"4002\"/><Video><ID val=\"1\"/><State val=\"2\"/></Video>"
           "<Video><ID val=\"9\"/><State val=\"2\"/></Video></cmd>"});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Main.OnUserVideoState(4002,2,1)", "Main.OnUserVideoState(4002,2,9)"}));
  EXPECT_EQ(User(4002).vclMgr.GetChannelState(1), 2);
  EXPECT_EQ(User(4002).vclMgr.GetChannelState(9), 255);
}

TEST_F(RoomNotices, ALocalPrivateTalkTakesTheReceptionAndGivesItBack) {
  EnterMeeting();
  Deliver({Enter(NoticeUser(4002, 2) + NoticeUser(4003, 2) + NoticeUser(4004))});
  Deliver({PrivateTalk(5001, 5001, 4004, 2)});
  // Every open channel stops (in member-list order), then the partner starts.
  std::vector<std::string> steps = Reception();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps.back(), "start 4004");
  std::sort(steps.begin(), steps.end() - 1);
  EXPECT_EQ(steps, (std::vector<std::string>{"stop 4002", "stop 4003", "start 4004"}));
  EXPECT_EQ(User(kNoticeLocal).bPrivateTalkState, 2);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Main.OnProprcessUserPrivateTalkState(5001,5001,4004,2)",
                                               "Main.OnUserPrivateTalkState(5001,5001,4004,2,0)"}));
  Deliver({PrivateTalk(5001, 5001, 0, 0)});
  steps = Reception();
  ASSERT_EQ(steps.size(), 3u);
  std::sort(steps.begin() + 1, steps.end());
  EXPECT_EQ(steps, (std::vector<std::string>{"stop 4004", "start 4002", "start 4003"}));
  EXPECT_EQ(Calls().back(), "Main.OnUserPrivateTalkState(5001,5001,0,0,2)");
}

// A window that raises a second private-talk notice while it is told about the first.
class ReenteringWindow : public testsupport::RecordingMainNotify {
 public:
  using RecordingMainNotify::RecordingMainNotify;
  void OnUserPrivateTalkState(uint32_t opt, uint32_t user, uint32_t dst, uint8_t state, uint8_t old) override {
    RecordingMainNotify::OnUserPrivateTalkState(opt, user, dst, state, old);
    if (action && !raised) {
      raised = true;
      action->OnUserPrivateTalkState(4002, 4002, 4003, 1);
    }
  }
  IConfEventCallback* action = nullptr;
  bool raised = false;
};

TEST_F(RoomNotices, APrivateTalkNoticeRaisedInsideAReportWaitsForTheCurrentOne) {
  ReenteringWindow reentering(record, "Main");
  EnterMeeting();
  Deliver({Enter(NoticeUser(4002) + NoticeUser(4003))});
  mainRoom->SetUICallback(&reentering);
  reentering.action = Action();
  static_cast<CConfMainAction*>(Action())->SetNotify(&reentering);
  Deliver({PrivateTalk(4003, 4003, 4002, 1)});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Main.OnProprcessUserPrivateTalkState(4003,4003,4002,1)",
                                               "Main.OnUserPrivateTalkState(4003,4003,4002,1,0)",
                                               "Main.OnProprcessUserPrivateTalkState(4002,4002,4003,1)",
                                               "Main.OnUserPrivateTalkState(4002,4002,4003,1,0)"}));
  static_cast<CConfMainAction*>(Action())->SetNotify(&window);
  mainRoom->SetUICallback(&window);
}

TEST_F(RoomNotices, GoingIntoAGroupRoomStopsTheReception) {
  EnterMeeting();
  Deliver({Enter(NoticeUser(4002, 2))});
  Deliver({"<cmd id=\"6609\"><UserID val=\"4002\"/><GroupState val=\"2\"/></cmd>"});
  EXPECT_EQ(Reception(), std::vector<std::string>{"stop 4002"});
  EXPECT_EQ(User(4002).bGroupState, 2);
  EXPECT_EQ(Calls(), std::vector<std::string>{"Main.OnUserGroupStateMsg(4002,2)"});
}

// What the room server receives of two requests that do more than forward.
TEST_F(RoomNotices, RoomLoginGoesWithAnEmptyDeviceAndAKickNamesOnlyTheKickedUser) {
  clientConfig.strDeviceID = "dev-1";
  SetClientConfig(clientConfig);
  EnterMeeting();
  IConfMainAction* requests = mainRoom->GetConfMainAction();
  const size_t before = Sent(6501).size();
  requests->LoginReq(1, 31, "srv-1", 801, kNoticeLocal, 0, "alice", 0, "tok", 0, std::string("pw"), {256, 1}, 1);
  requests->KickUser(4999, 4002);
  ASSERT_TRUE(NoticePump([&] { return Sent(6501).size() > before && !Sent(6506).empty(); }, 5000));
  std::string login, kick;
  for (const auto& command : server().Commands()) {
    if (command.commandId == 6501) login = command.text;
    if (command.commandId == 6506) kick = command.text;
  }
  EXPECT_NE(login.find("<DeviceID val=\"\" />"), std::string::npos) << login;
  EXPECT_NE(login.find("<RoomPassword val=\"pw\" />"), std::string::npos) << login;
  EXPECT_NE(kick.find("4002"), std::string::npos) << kick;
  EXPECT_EQ(kick.find("4999"), std::string::npos) << kick;
}

TEST_F(RoomNotices, LeavingTheMeetingLogsOutAndDeletesTheAction) {
  EnterMeeting();
  const size_t before = server().Commands().size();
  mainRoom->ExitMeetingRoom();
  EXPECT_EQ(mainRoom->GetConfMainAction(), nullptr);
  ASSERT_TRUE(server().WaitForCommands(before + 1, 5000));
  ASSERT_TRUE(NoticePump([&] { return Sent(6505).size() == 1; }, 5000));
  EXPECT_EQ(container->GetMainSessionID(), 0);
  // The room's components are gone with the exit.
  EXPECT_EQ(container->m_pMultiAVMP, nullptr);
  EXPECT_EQ(container->m_pFileManager, nullptr);
}

// The room session through a relay that cuts it: the window hears of the reconnect.
TEST_F(RoomNotices, ACutRoomSessionReportsReconnectingAndReconnected) {
  const std::string direct = server().AddrLink();  // TCP:127.0.0.1:<port>;
  const uint16_t port = uint16_t(std::stoi(direct.substr(direct.rfind(':') + 1)));
  testsupport::ImpairmentRelay relay(testsupport::ImpairmentRelay::Proto::Tcp, port, testsupport::ImpairmentConfig{});
  ASSERT_TRUE(relay.Start());
  roomLink = "TCP:127.0.0.1:" + std::to_string(relay.port()) + ";";
  EnterMeeting();
  const uint16_t session = container->GetMainSessionID();
  relay.CutConnections();
  const std::string reconnected = "Main.OnSessionReconnected(" + std::to_string(session) + ")";
  bool seen = false;
  for (int step = 0; step < 120 && !seen; ++step) {
    seen = NoticePump([&] { return record.Has(reconnected); }, 100);
    if (!seen) platform::AdvanceClockForTest(250 * 1000);
  }
  ASSERT_TRUE(seen) << record.Text();
  EXPECT_LT(record.IndexOf("Main.OnSessionReconnecting(" + std::to_string(session) + ")"),
            record.IndexOf(reconnected));
  // The room still reaches the window afterwards.
  Deliver({Enter(NoticeUser(4002))});
  EXPECT_EQ(Calls(), std::vector<std::string>{"Main.OnUserEnter(4002)"});
}

}  // namespace
