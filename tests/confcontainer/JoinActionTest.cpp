// The join of state 5 and the group and main room switches of states 8 and 9, over real
// sessions to the fake front and room server, on the real container whose room modules
// and devices are the fake component kit's. A module's result is held by leaving it out
// of the kit's script and played later by the test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CStartupRoomAction.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/ConfStates.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "clientcommon/meetingcore/SessionEventProcessorMap.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/main_loop.h"
#include "tests/confcontainer/JoinFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/FreePort.h"
#include "tests/support/ImpairmentRelay.h"
#include "tests/support/StateCallbackRecorders.h"
#include "tests/support/TextLogRecorder.h"

namespace joinaction {

using testsupport::ConfPacking;
using testsupport::FakeConfReply;
using testsupport::FakeConfServer;

// An upper limit for a wait, not a delay: Pump returns as soon as its condition holds.
constexpr uint32_t kJoinWaitMs = 15000;
// The exact order of a successful join. State 2 comes twice, once for the front session and once
// for the room session. A retry on an open room session starts at state 5, so the steps before it
// belong to connecting and to the front logins.
const std::vector<std::string> kJoinTrace = {"OnState(2)", "OnState(11)", "OnState(12)", "OnState(2)",
                                             "OnState(3)", "OnState(5)",  "OnState(6)",  "OnState(7)",
                                             "OnState(8)", "OnActionResult(0)"};
const std::string kUserOk =
    R"(<cmd id="30001"><Result val="0"/><LocalUserID val="4001"/><LocalNodeID val="node-1"/></cmd>)";
// A table with no roles, just its end mark. That is enough for the permission engine to count as
// initialised, which the final result waits for.
const std::string kRoleTable = R"(<cmd id="6631"><RoleEnd/></cmd>)";

// The front server's answer to the room login. The argument holds the Server elements; with an
// empty string the reply still reports success but names no room server, the case that ends in
// 8454.
std::string RoomLoginOk(const std::string& servers) {
  return R"(<cmd id="30005"><Result val="0"/><RoomNodeID val="room-node"/><RoomID val="801"/>)"
         R"(<RoomUserID val="5001"/><RoomSrvNodeID val="srv-1"/><Token val="tok-1"/>)" +
         servers + "</cmd>";
}
std::string Server(const std::string& address) {
  return R"(<Server><SrvAddr val=")" + address + R"("/><SrvName val="room"/></Server>)";
}
// The room server's answer to the entry. The size is a parameter because the tests follow it into
// the room record, where a vertical camera turns it.
std::string LoginReply(uint32_t width, uint32_t height) {
  return R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/><RoomConfig>)"
         R"(<VideoWidth val=")" + std::to_string(width) + R"("/><VideoHeight val=")" + std::to_string(height) +
         R"("/><EnableMultiVideo val="1"/></RoomConfig></RoomInfo><UserInfo><DisplayName val="Alice"/></UserInfo></cmd>)";
}

// Waits by running the main loop on the calling thread. False means the time ran out before the
// condition held, so callers assert the result.
bool Pump(const std::function<bool()>& done, uint32_t ms = kJoinWaitMs) {
  return platform::ProcessMainLoop().PumpUntil(done, ms);
}

// The room modules whose result the start-up action waits for.
enum class RoomModule { kMedia, kFileServer, kJoinMeeting };

// Shared base of the join and switch tests. It scripts the fake servers and modules, starts
// actions through the state objects and reads back what the callbacks recorded. Derived fixtures
// differ in the session security they pass to SetUpJoin.
class JoinBase : public containertest::JoinFixture {
 protected:
  void SetUpJoin(uint8_t security) {
    JoinFixture::SetUpJoin(
        {L"Camera 0", L"Camera 1"}, security,
        // Both cameras become video devices, as the participant's two channels.
        [](ClientConfig& config) { config.config.bEnableMultiVideo = 1; },
        [](LoginParam& login) {
          login.strUserPassword = "secret";
          login.strRoomPassword = "room-pw";
        });
    // The second server is built with the container's component factory, so it can be made only
    // after the base set-up. It is not started here; RoomSwitch does that.
    groupHolder = std::make_unique<FakeConfServer>(container->GetComponentFactory());
    startup = static_cast<StartupRoomConfState*>(container->GetConfStateController()->GetConfState(CONF_STATE_STARTUP_ROOM));
    startup->SetUICallback(&ui);
    // One server plays both front and room server by default. ScriptJoin puts this link into the
    // room login reply, so a test that changes it before joining redirects the room session alone.
    roomLink = server->AddrLink();
  }
  void ReleaseServers() override {
    JoinFixture::ReleaseServers();
    groupHolder.reset();
  }
  void SetClientConfig(const ClientConfig& config) { container->GetConfConfig()->SetClientConfig(config); }
  // The module's result is not given until Release (the media processor's comes at once
  // whatever is asked: it has no login of its own).
  void Hold(RoomModule module) {
    // Emptying the scripted result makes the fake accept the login without answering, which leaves
    // the module counted as pending until Release.
    if (module == RoomModule::kFileServer) kit.fileLoginResult.reset();
    if (module == RoomModule::kJoinMeeting) ScriptTunnel([](testsupport::JwpConnectionScript& script) {
      script.gatewayResult.reset();
    });
  }
  // The module's scripted result.
  void Answer(RoomModule module, int32_t code) {
    if (module == RoomModule::kFileServer) kit.fileLoginResult = uint32_t(code);
    if (module == RoomModule::kJoinMeeting) ScriptTunnel([code](testsupport::JwpConnectionScript& script) {
      script.gatewayResult = code;
    });
  }
  // The tunnel's connection was made when the container started: its script changes too.
  void ScriptTunnel(const std::function<void(testsupport::JwpConnectionScript&)>& change) {
    change(kit.jwpScript);
    // Existing connections hold a script of their own, so changing kit.jwpScript alone would
    // affect just those made later.
    for (testsupport::FakeJwpConnection* connection : kit.JwpConnections()) connection->SetScript(kit.jwpScript);
  }
  // Plays the held result; false when the module was not reached.
  bool Release(RoomModule module) {
    if (module == RoomModule::kFileServer) {
      testsupport::FakeFileManager2* files = kit.FileManager();
      // The result can be played only once the action has created the file manager and registered
      // for its results; before that there is nobody to tell.
      if (!files || !files->Notify()) return false;
      files->Notify()->OnLoginResult(0, 0, 0, 0);
      return true;
    }
    if (module == RoomModule::kJoinMeeting) {
      const auto connections = kit.JwpConnections();
      if (connections.empty()) return false;
      for (testsupport::FakeJwpConnection* connection : connections) connection->FireLoginResult(0);
      return true;
    }
    return false;
  }
  // What leaving the room leaves: no room component, no tunnel.
  bool RoomLeft() {
    // All four must hold together: no media processor, no file manager, no audio device, and a
    // tunnel type back at 0.
    return container->m_pMultiAVMP == nullptr && container->m_pFileManager == nullptr &&
           container->GetAudioDevice() == nullptr && container->m_tunnel_type == 0;
  }
  // The room goes on without a media processor: the kit cannot make one.
  void NoMediaProcessor() { kit.FailCreation("MultiAVMP"); }
  // The creation of the audio device stands for the room components as a whole: if it was not
  // asked for, the join ended before that step.
  bool ComponentsMade() { return !kit.Trace().CallsOf("Kit.Create(AudioDevice)").empty(); }

  // The front and room servers' answers of a whole join.
  void ScriptJoin(bool roles = true) {
    // Later scripts for a command replace earlier ones. Tests use this both ways: they call
    // ScriptJoin to overwrite a refusal with success, or overwrite one of its answers afterwards
    // with a refusal.
    server->OnCommand(30000, {FakeConfReply{kUserOk, ConfPacking::kStored}});
    server->OnCommand(30004, {FakeConfReply{RoomLoginOk(Server(roomLink)), ConfPacking::kStored}});
    std::vector<FakeConfReply> room = {FakeConfReply{LoginReply(1280, 720), ConfPacking::kCompressed}};
    // Without this second reply the entry succeeds but the role table stays outstanding, and the
    // test sends it itself later.
    if (roles) room.push_back(FakeConfReply{kRoleTable, ConfPacking::kStored});
    server->OnCommand(6501, room);
  }
  CStartupRoomAction* Action() { return static_cast<CStartupRoomAction*>(startup->GetAction()); }
  // The notify calls of a callback, without the state events its state delivers.
  std::vector<std::string> Trace(const std::string& tag = "Startup.") {
    // Keeps the calls of one callback and cuts off its tag, so "Startup.OnState(2)" becomes
    // "OnState(2)". Names starting with OnStartup, OnSwitch or OnCancelSwitch are dropped.
    // OnCancelStartup does not match those prefixes and would stay.
    std::vector<std::string> calls;
    for (const std::string& call : record.Calls()) {
      if (call.rfind(tag, 0) != 0) continue;
      const std::string name = call.substr(tag.size());
      if (name.rfind("OnStartup", 0) == 0 || name.rfind("OnSwitch", 0) == 0 || name.rfind("OnCancelSwitch", 0) == 0)
        continue;
      calls.push_back(name);
    }
    return calls;
  }
  // Any result code ends the wait, success or failure, so a test checks the code afterwards and a
  // wrong one shows at once instead of as a timeout.
  bool SawResult(const std::string& tag = "Startup.") {
    return Pump([&] {
      for (const std::string& call : Trace(tag))
        if (call.rfind("OnActionResult(", 0) == 0) return true;
      return false;
    });
  }
  std::vector<int32_t> CommandIds() {
    std::vector<int32_t> ids;
    for (const auto& command : server->Commands()) ids.push_back(command.commandId);
    return ids;
  }
  bool Sent(int32_t id) {
    for (int32_t sent : CommandIds())
      if (sent == id) return true;
    return false;
  }
  // Gives the newest command with this id, or a default-constructed one when none has arrived. It
  // does not wait, so the command must be known to have reached the server.
  testsupport::FakeConfCommand LastOf(int32_t id) {
    testsupport::FakeConfCommand last;
    for (const auto& command : server->Commands())
      if (command.commandId == id) last = command;
    return last;
  }
  // A whole successful join, with its trace checked. It is the starting point for tests of what
  // happens afterwards; they clear the record when they want to see only later calls.
  void Join() {
    ScriptJoin();
    startup->StartupMeetingRoom();
    ASSERT_TRUE(SawResult()) << record.Text();
    ASSERT_EQ(Trace(), kJoinTrace) << record.Text();
  }

  // Held by pointer because the container whose factory it needs does not exist when the fixture
  // is constructed.
  std::unique_ptr<FakeConfServer> groupHolder;
  FakeConfServer& group() { return *groupHolder; }
  // Declared before the callback that is built on it, since members are initialised in declaration
  // order.
  testsupport::CallRecord record;
  testsupport::RecordingStartupCallback ui{record};
  StartupRoomConfState* startup = nullptr;
  std::string roomLink;
};

class JoinAction : public JoinBase {
 protected:
  void SetUp() override { SetUpJoin(SESSION_SECURITY_NONE); }
};

// What arrives last of the four the final result waits for.
enum class Last { kMedia, kFileServer, kJoinMeeting, kRoles };

std::string LastName(Last last) {
  // Indexed by the enumerator's value, so the names must keep the order of Last.
  static const char* const kNames[] = {"Media", "FileServer", "JoinMeeting", "Roles"};
  return kNames[int(last)];
}

class JoinLastArrival : public JoinBase, public ::testing::WithParamInterface<Last> {
 protected:
  void SetUp() override { SetUpJoin(SESSION_SECURITY_NONE); }
};

TEST_P(JoinLastArrival, ResultWaitsForAllModulesAndTheRoleTable) {
  const Last last = GetParam();
  const RoomModule modules[] = {RoomModule::kMedia, RoomModule::kFileServer, RoomModule::kJoinMeeting};
  // The first three values of Last have the same order as this array, so the value serves as
  // index. kRoles is 3, past the end, and is handled by leaving out the role table instead.
  if (last != Last::kRoles) Hold(modules[int(last)]);
  ScriptJoin(last != Last::kRoles);
  startup->StartupMeetingRoom();
  // Everything else has arrived.
  ASSERT_TRUE(Pump([&] {
    // State 8 is required first, because the module count alone could be satisfied before the
    // logins have begun. After it, a count of 0 means just the roles are missing, and a count of 1
    // with a completed role table means just the held module is.
    if (!record.Has("Startup.OnState(8)")) return false;
    if (last == Last::kRoles) return Action()->GetLoginModuleCount() == 0;
    return Action()->GetLoginModuleCount() == 1 && container->GetRolePermissionEngine() != nullptr &&
           container->GetRolePermissionEngine()->IsInitCompleted();
  })) << record.Text();
  // Gives a result reported too early the time to arrive, so that its absence means something.
  platform::ProcessMainLoop().PumpFor(50);
  EXPECT_FALSE(record.Has("Startup.OnActionResult(0)")) << record.Text();

  // The missing piece is delivered now: the role table over the session the entry came in on, or
  // the held module's own result.
  if (last == Last::kRoles)
    ASSERT_EQ(server->Send(LastOf(6501).sessionId, kRoleTable, ConfPacking::kStored), S_OK);
  else
    ASSERT_TRUE(Release(modules[int(last)]));
  ASSERT_TRUE(SawResult()) << record.Text();
  EXPECT_EQ(Trace(), kJoinTrace) << record.Text();

  // The room's data is in the container, and the local participant has its devices.
  RoomInfo room;
  container->GetRoomInfo(&room);
  // The local participant's id is the RoomUserID 5001 of the room login, not the LocalUserID 4001
  // of the user login.
  EXPECT_EQ(room.dwRoomUserID, 5001u);
  EXPECT_EQ(room.strToken, "tok-1");
  EXPECT_EQ(room.strRoomName, "Blue");
  // After a join the front login session is closed and just the room session is open.
  EXPECT_EQ(container->GetLoginSessionID(), 0);
  EXPECT_NE(container->GetMainSessionID(), 0);
  RoomUserInfo local;
  ASSERT_TRUE(container->m_userMgr.GetLocalUser(&local));
  EXPECT_EQ(local.dwUserID, 5001u);
  // The name stays as logged in with; the DisplayName "Alice" of the room server's reply does not
  // replace it.
  EXPECT_EQ(local.strUserName, "alice");
  EXPECT_EQ(local.audioChannel.bHasAudio, 1);
  ASSERT_EQ(local.vclMgr.m_mapChannel.size(), 2u);
  EXPECT_EQ(local.vclMgr.m_mapChannel[1].strName, "Camera 1");
  EXPECT_EQ(local.vclMgr.m_mapChannel[1].bHasVideo, 1);
  // Exactly one user login, one room login and one entry. A successful join sends no logout to the
  // front.
  EXPECT_EQ(CommandIds(), (std::vector<int32_t>{30000, 30004, 6501}));
}

INSTANTIATE_TEST_SUITE_P(Arrival, JoinLastArrival,
                         // The media processor has no login of its own: its result comes as soon
                         // as it is asked for, so it is never the one that arrives last.
                         ::testing::Values(Last::kFileServer, Last::kJoinMeeting, Last::kRoles),
                         [](const ::testing::TestParamInfo<Last>& param) { return LastName(param.param); });

TEST_F(JoinAction, ServerListMissingBecomes8454WithFrontRoomLogout) {
  server->OnCommand(30000, {FakeConfReply{kUserOk, ConfPacking::kStored}});
  // The room login itself succeeds, so 8454 is produced by the action and not by the server.
  server->OnCommand(30004, {FakeConfReply{RoomLoginOk(""), ConfPacking::kStored}});
  startup->StartupMeetingRoom();
  ASSERT_TRUE(SawResult()) << record.Text();
  EXPECT_EQ(Trace().back(), "OnActionResult(8454)");
  // The logout travels over the session while the result is reported locally, so the server has to
  // be waited for. It is the third command, after 30000 and 30004.
  ASSERT_TRUE(server->WaitForCommands(3, kJoinWaitMs));
  EXPECT_EQ(CommandIds()[2], 30008);
  EXPECT_EQ(RoomLeft(), true);
  EXPECT_EQ(container->GetLoginSessionID(), 0);
}

TEST_F(JoinAction, FrontRoomPasswordRequestKeepsTheLoginSessionThenModeTwelveCompletes) {
  server->OnCommand(30000, {FakeConfReply{kUserOk, ConfPacking::kStored}});
  server->OnCommand(30004, {FakeConfReply{R"(<cmd id="30005"><Result val="8457"/></cmd>)", ConfPacking::kStored}});
  startup->StartupMeetingRoom();
  // The argument tells where the password was refused: 1 for the front's room login, 0 for the
  // room server's entry as in the next test.
  ASSERT_TRUE(Pump([&] { return record.Has("Startup.InputRoomPassword(1)"); })) << record.Text();
  const uint16_t loginSession = container->GetLoginSessionID();
  EXPECT_NE(loginSession, 0);

  LoginParam login;
  // The cached login is read, changed in one field and written back, so the user name and the
  // other fields survive.
  container->GetLoginInfoFromCache(&login);
  login.strRoomPassword = "typed-pw";
  container->SetLoginInfoToCache(login);
  // Replaces the refusal of 30004 with a full set of successful answers before the retry.
  ScriptJoin();
  startup->StartupMeetingRoomWhenInputRoomPassWord(true);
  ASSERT_TRUE(SawResult()) << record.Text();
  EXPECT_EQ(Trace().back(), "OnActionResult(0)");
  EXPECT_NE(LastOf(30004).text.find(R"(<RoomPassword val="typed-pw" />)"), std::string::npos) << LastOf(30004).text;
  // The room login is repeated but the user login is not: the retry goes on over the session that
  // was kept open.
  EXPECT_EQ(CommandIds(), (std::vector<int32_t>{30000, 30004, 30004, 6501}));
}

TEST_F(JoinAction, RoomPasswordRequestClosesTheMainSessionAndKeepsThePassword) {
  ScriptJoin();
  // Overwrites the entry's answer from ScriptJoin; the front logins still succeed.
  server->OnCommand(6501, {FakeConfReply{R"(<cmd id="6601"><Result val="8457"/></cmd>)", ConfPacking::kStored}});
  startup->StartupMeetingRoom();
  ASSERT_TRUE(Pump([&] { return record.Has("Startup.InputRoomPassword(0)"); })) << record.Text();
  // Unlike the front's request, this one closes the session it came over. The join is neither
  // reported as failed nor logged out at the front, and the entered password stays in the cache.
  EXPECT_EQ(container->GetMainSessionID(), 0);
  EXPECT_FALSE(Sent(30008));
  LoginParam login;
  container->GetLoginInfoFromCache(&login);
  EXPECT_EQ(login.strRoomPassword, "room-pw");
  EXPECT_FALSE(record.Has("Startup.OnActionResult(8457)"));
}

TEST_F(JoinAction, RefusedRoomLoginClearsThePasswordAndLogsOutOfTheOpenLoginSession) {
  // The user login alone leaves the login session open; the entry alone then refuses.
  server->OnCommand(30000, {FakeConfReply{kUserOk, ConfPacking::kStored}});
  server->OnCommand(6501, {FakeConfReply{R"(<cmd id="6601"><Result val="9"/></cmd>)", ConfPacking::kStored}});
  // Runs the user login alone and stops at state 11, which leaves the login session open without a
  // room login.
  startup->VeriyfyUser();
  ASSERT_TRUE(Pump([&] { return record.Has("Startup.OnState(11)"); })) << record.Text();
  const uint16_t loginSession = LastOf(30000).sessionId;
  // The server list normally comes with the room login reply. That step is skipped here, so the
  // list is set by hand.
  container->SetRoomServerList({roomLink});
  startup->StartupMeetingRoomWhenInputRoomPassWord(false);  // mode 8
  ASSERT_TRUE(SawResult()) << record.Text();
  EXPECT_EQ(Trace().back(), "OnActionResult(9)");
  ASSERT_TRUE(server->WaitForCommands(3, kJoinWaitMs));
  // The third command, after 30000 and 6501, is the front room logout, and it has to go over the
  // login session that was still open.
  EXPECT_EQ(LastOf(30008).sessionId, loginSession);
  EXPECT_EQ(container->GetLoginSessionID(), 0);
  LoginParam login;
  container->GetLoginInfoFromCache(&login);
  // A plain refusal such as 9 wipes the cached password, whereas the password request 8457 in the
  // test before keeps it.
  EXPECT_EQ(login.strRoomPassword, "");
}

TEST_F(JoinAction, EmptyRoomServerListReportsCreateFailed) {
  startup->StartupMeetingRoomWhenInputRoomPassWord(false);  // mode 8, no servers known
  ASSERT_TRUE(Pump([&] { return record.Has("Startup.OnSessionCreateFailed()"); })) << record.Text();
  // With no address to connect to, the failure is reported before anything reaches a server.
  EXPECT_TRUE(server->Commands().empty());
  EXPECT_EQ(log.CountContaining("CStartupRoomAction::CreateMainSession Fail.\n"), 1u);
}

TEST_F(JoinAction, ServerEntriesGetOneSeparatorEach) {
  ScriptJoin();
  // The same address without its last character, the separator. A list of "A;" and "A" must be
  // joined to "A;A;", neither doubling a separator nor missing one.
  const std::string bare = roomLink.substr(0, roomLink.size() - 1);
  server->OnCommand(30004, {FakeConfReply{RoomLoginOk(Server(roomLink) + Server(bare)), ConfPacking::kStored}});
  startup->StartupMeetingRoom();
  ASSERT_TRUE(SawResult()) << record.Text();
  EXPECT_EQ(log.CountContaining("CStartupRoomAction::CreateMainSession:" + roomLink + roomLink + ".\n"), 1u);
}

// One failing module: the code it answers with, the notify call expected exactly once for it, and
// how often the file manager is logged out after its login.
struct ModuleFailure {
  const char* name;
  RoomModule module;
  uint64_t code;
  std::string failed;
  int fileLogouts;
};

class JoinModuleFailure : public JoinBase, public ::testing::WithParamInterface<ModuleFailure> {
 protected:
  void SetUp() override { SetUpJoin(SESSION_SECURITY_NONE); }
};

TEST_P(JoinModuleFailure, FailedModuleEndsWith4098) {
  Answer(GetParam().module, GetParam().code);
  ScriptJoin();
  startup->StartupMeetingRoom();
  ASSERT_TRUE(SawResult()) << record.Text();
  const std::vector<std::string> trace = Trace();
  // The final result is 4098 whatever code the module gave. The module's own code appears just in
  // OnInitModuleFailed, for example (2,7) for the file server answering 7.
  EXPECT_EQ(trace.back(), "OnActionResult(4098)");
  EXPECT_EQ(std::count(trace.begin(), trace.end(), GetParam().failed), 1) << record.Text();
  // The logouts after the login (the file manager is logged out before it logs in, too).
  const std::vector<std::string> files = kit.Trace().Calls();
  const auto login = std::find_if(files.begin(), files.end(),
                                  [](const std::string& call) { return call.rfind("FileManager2.Login(", 0) == 0; });
  // Must hold before counting: with no login found the count below would be 0, which is the
  // expected value for JoinMeeting, and the test would pass without a login.
  ASSERT_NE(login, files.end());
  EXPECT_EQ(std::count(login, files.end(), "FileManager2.Logout()"), GetParam().fileLogouts);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, JoinModuleFailure,
    // The media processor's failure code is played in RoomSwitch.ReturnWithAFailedMediaLoginReports4098.
    ::testing::Values(ModuleFailure{"FileServer", RoomModule::kFileServer, 7, "OnInitModuleFailed(2,7)", 1},
                      ModuleFailure{"JoinMeeting", RoomModule::kJoinMeeting, 3, "OnInitModuleFailed(0,3)", 0}),
    [](const ::testing::TestParamInfo<ModuleFailure>& param) { return std::string(param.param.name); });

TEST_F(JoinAction, FailedOnlineRegistrationLeavesTheRoomAndEnds) {
  // Here the call itself fails, in contrast to a result that arrives later with a failure code.
  for (testsupport::FakeJwpConnection* connection : kit.JwpConnections()) connection->SetResult("LoginOldGw", E_FAIL);
  ScriptJoin();
  startup->StartupMeetingRoom();
  ASSERT_TRUE(SawResult()) << record.Text();
  // The join breaks off after state 5, before any module is logged in. The reported code is -1
  // seen as an unsigned 32-bit number.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"OnState(2)", "OnState(11)", "OnState(12)", "OnState(2)",
                                               "OnState(3)", "OnState(5)", "OnInitModuleFailed(3,4294967295)",
                                               "OnActionResult(4098)"}));
  EXPECT_EQ(RoomLeft(), true);
  EXPECT_EQ(container->GetMainSessionID(), 0);
  EXPECT_FALSE(ComponentsMade());
  // The server had already admitted the participant, so a room logout follows as the fourth
  // command after 30000, 30004 and 6501.
  ASSERT_TRUE(server->WaitForCommands(4, kJoinWaitMs));
  EXPECT_EQ(CommandIds().back(), 6505);  // the room logout
}

TEST_F(JoinAction, ModeEightWithTheMainSessionOpenLogsInAtOnce) {
  Join();
  const uint16_t main = container->GetMainSessionID();
  const size_t sessions = server->Server().OpenSessions().size();
  record.Clear();
  // The session is still open, so nothing is connected and the trace starts at state 5. The
  // session id and the number of open sessions must not change.
  startup->StartupMeetingRoomWhenInputRoomPassWord(false);  // mode 8
  ASSERT_TRUE(SawResult()) << record.Text();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"OnState(5)", "OnState(6)", "OnState(7)", "OnState(8)",
                                               "OnActionResult(0)"}));
  EXPECT_EQ(container->GetMainSessionID(), main);
  EXPECT_EQ(server->Server().OpenSessions().size(), sessions);
  // Commands()[2] is the first join's entry, after 30000 and 30004. The repeated entry has to
  // arrive on that same session.
  EXPECT_EQ(LastOf(6501).sessionId, server->Commands()[2].sessionId);
}

TEST_F(JoinAction, RoomLoginKeepsTheServersVideoSettingWithModalThree) {
  Join();
  // The scripted reply carries a size and the multi-video switch but no modal, so the 3 is set on
  // the client's side.
  EXPECT_EQ(container->GetRoomAVSetting().videoModal, 3);
}

// A role table that comes again before the user interface ends the join changes the
// table but reports no second result.
TEST_F(JoinAction, ASecondRoleTableReportsNoSecondResult) {
  Join();
  const uint16_t session = LastOf(6501).sessionId;
  ASSERT_EQ(server->Send(session, kRoleTable, ConfPacking::kStored), S_OK);
  // The second message serves as an end mark. It follows the role table on the same session, so
  // once state 4 is reported the table has been handled and a second result would already be
  // recorded.
  ASSERT_EQ(server->Send(session, R"(<cmd id="6617"/>)", ConfPacking::kStored), S_OK);
  ASSERT_TRUE(Pump([&] { return record.Has("Startup.OnState(4)"); })) << record.Text();
  std::vector<std::string> results;
  for (const std::string& call : Trace())
    if (call.rfind("OnActionResult(", 0) == 0) results.push_back(call);
  EXPECT_EQ(results, std::vector<std::string>{"OnActionResult(0)"});
}

TEST_F(JoinAction, RoomSessionClosedMidJoinLeavesTheRoom) {
  ScriptJoin();
  // In place of a login reply the server sends 6617 and closes the session, so the entry is never
  // answered.
  server->OnCommand(6501, {FakeConfReply{R"(<cmd id="6617"/>)", ConfPacking::kStored, 0, /*closeAfter=*/true}});
  startup->StartupMeetingRoom();
  ASSERT_TRUE(Pump([&] { return record.Has("Startup.OnSessionClosed()"); })) << record.Text();
  // State 4 comes from the 6617 message and OnSessionClosed from the session's end. The action
  // leaves the room by itself and reports no success.
  EXPECT_TRUE(record.Has("Startup.OnState(4)"));
  EXPECT_EQ(RoomLeft(), true);
  EXPECT_EQ(container->GetMainSessionID(), 0);
  EXPECT_FALSE(record.Has("Startup.OnActionResult(0)"));
}

TEST_F(JoinAction, CancelLeavesTheRoomAndHearsNothingMore) {
  Hold(RoomModule::kJoinMeeting);
  ScriptJoin();
  startup->StartupMeetingRoom();
  // Cancels at a defined point: state 8 is reached and exactly one module, the held tunnel login,
  // is outstanding.
  ASSERT_TRUE(Pump([&] { return record.Has("Startup.OnState(8)") && Action()->GetLoginModuleCount() == 1; }))
      << record.Text();
  startup->CancelStartup();
  // Checked without running the main loop in between, so the room must already be left when
  // CancelStartup returns.
  EXPECT_EQ(RoomLeft(), true);
  EXPECT_EQ(container->GetMainSessionID(), 0);
  // The session events no longer lead to the action, which keeps late messages from reaching a
  // join that has ended.
  EXPECT_EQ(container->GetSessionEventProcessorMap()->GetSessionEventProcessor(CONF_STATE_STARTUP_ROOM)->GetCallback(),
            nullptr);
  // The held result is played after the cancel. Whether it still finds a connection does not
  // matter, so the return value is not checked; no result may follow either way.
  Release(RoomModule::kJoinMeeting);
  ASSERT_TRUE(Pump([&] { return record.Has("Startup.OnCancelStartup(6,0)"); })) << record.Text();
  platform::ProcessMainLoop().PumpFor(50);
  EXPECT_FALSE(record.Has("Startup.OnActionResult(0)")) << record.Text();
  ASSERT_TRUE(server->WaitForCommands(4, kJoinWaitMs));
  EXPECT_EQ(CommandIds().back(), 6505);
}

TEST_F(JoinAction, CapabilityRecordIsSwappedForAVerticalCameraAfterAReset) {
  ClientConfig config;
  container->GetClientConfig(&config);
  // Set before the join, since the room record is turned when the login reply is handled: 1280x720
  // from the server is kept as 720x1280.
  config.bCameraVerticalMode = 1;
  SetClientConfig(config);
  ScriptJoin();
  startup->StartupMeetingRoom();
  ASSERT_TRUE(SawResult()) << record.Text();
  RoomConfig kept;
  container->GetRoomConfig(&kept);
  EXPECT_EQ(kept.dwVideoWidth, 720u);
  EXPECT_EQ(kept.dwVideoHeight, 1280u);
}

TEST_F(JoinAction, CapabilityRecordStaysForALandscapeCamera) {
  ScriptJoin();
  startup->StartupMeetingRoom();
  ASSERT_TRUE(SawResult()) << record.Text();
  RoomConfig kept;
  container->GetRoomConfig(&kept);
  // The counterpart of the test above: with the fixture's own camera setting the server's 1280x720
  // is kept as it came.
  EXPECT_EQ(kept.dwVideoWidth, 1280u);
  EXPECT_EQ(kept.dwVideoHeight, 720u);
}

// The same join over other room transports.
struct Transport {
  // The name becomes part of the test's name. The security applies to the sessions of the fixture,
  // and kcpRelay sends the room session through a lossy UDP relay.
  const char* name;
  uint8_t security;
  bool kcpRelay;
};

class JoinTransport : public JoinBase, public ::testing::WithParamInterface<Transport> {
 protected:
  void SetUp() override { SetUpJoin(GetParam().security); }
};

TEST_P(JoinTransport, GivesTheSameTrace) {
  std::unique_ptr<testsupport::ImpairmentRelay> relay;
  if (GetParam().kcpRelay) {
    const std::string udp = server->UdpAddrLink("KCP");  // KCP:127.0.0.1:<port>;
    // Takes what follows the last colon, "<port>;", and std::stoi stops at the semicolon.
    const uint16_t port = uint16_t(std::stoi(udp.substr(udp.rfind(':') + 1)));
    testsupport::ImpairmentConfig impair;
    // A tenth of the packets is lost, a tenth reordered and all are delayed by 20 ms, with a fixed
    // seed for the relay's random choices. KCP has to hide this, so the trace must equal the one
    // of a clean link.
    impair.loss = 0.10;
    impair.delayMs = 20;
    impair.reorder = 0.10;
    impair.seed = 27;
    relay = std::make_unique<testsupport::ImpairmentRelay>(testsupport::ImpairmentRelay::Proto::Udp, port, impair);
    ASSERT_TRUE(relay->Start());
    // Has to happen before Join, which writes roomLink into the front's reply. The front session
    // itself still goes straight to the server.
    roomLink = "KCP:127.0.0.1:" + std::to_string(relay->port()) + ";";
  }
  Join();
  // The room session went through the relay.
  if (relay) {
    // Without these checks a join that bypassed the relay would pass as well.
    EXPECT_GT(relay->toTarget().forwarded, 0u);
    EXPECT_GT(relay->toClient().forwarded, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Room, JoinTransport,
                         ::testing::Values(Transport{"TcpAes", SESSION_SECURITY_AES_ECB, false},
                                           Transport{"KcpThroughLossyRelay", SESSION_SECURITY_NONE, true}),
                         [](const ::testing::TestParamInfo<Transport>& param) { return std::string(param.param.name); });

// After a join: the move into a group room served by a second fake server, and back.
class RoomSwitch : public JoinBase {
 protected:
  void SetUp() override {
    SetUpJoin(SESSION_SECURITY_NONE);
    // Needs a started container, so it follows SetUpJoin. The group server is separate from the
    // main one, so its commands can be checked on their own.
    ASSERT_TRUE(group().Start(kRoomApp, SESSION_SECURITY_NONE));
    groupState = static_cast<SwitchGroupConfState*>(container->GetConfStateController()->GetConfState(CONF_STATE_SWITCH_GROUP));
    mainState = static_cast<SwitchMainConfState*>(container->GetConfStateController()->GetConfState(CONF_STATE_SWITCH_MAIN));
    groupState->SetUICallback(&groupUi);
    mainState->SetUICallback(&mainUi);
  }
  // Joins, then takes the group invitation the room server sends, as the user
  // interface does.
  void Invited() {
    Join();
    // The address in the invitation is the second server's, which is what sends the later switch
    // there and not to the main room's server.
    const std::string invite = R"(<cmd id="6624"><RoomID val="70"/><SrcUserID val="7"/>)"
                               R"(<RoomSrvNodeID val="grp-node"/><Token val="grp-token"/><SrvAddr val=")" +
                               group().AddrLink() + R"("/></cmd>)";
    ASSERT_EQ(server->Send(LastOf(6501).sessionId, invite, ConfPacking::kStored), S_OK);
    GroupRoomInfo invited;
    // The invitation has arrived once the container knows room 70. Only then can
    // ReadySwitchGroupRoom find it.
    ASSERT_TRUE(Pump([&] { return container->GetGroupRoomInfo(70, &invited); }));
    EXPECT_TRUE(Action()->HasGroupRoomInvite());
    ASSERT_TRUE(container->ReadySwitchGroupRoom(70));
    // Removes the join's calls, so the traces of the switch start empty.
    record.Clear();
  }
  std::string GroupLoginText() {
    // Returns the first entry sent to the group server. With none it is empty, and the searches
    // for its elements then fail and print it.
    for (const auto& command : group().Commands())
      if (command.commandId == 6501) return command.text;
    return "";
  }

  testsupport::RecordingSwitchGroupCallback groupUi{record, "Group"};
  testsupport::RecordingSwitchMainCallback mainUi{record, "Main"};
  SwitchGroupConfState* groupState = nullptr;
  SwitchMainConfState* mainState = nullptr;
};

TEST_F(RoomSwitch, GroupLoginReportsSuccessStraightFromTheReplyWithoutAMediaProcessor) {
  // With no media processor there is no module result to wait for, so the reply to the entry alone
  // decides the switch.
  NoMediaProcessor();
  ClientConfig config;
  container->GetClientConfig(&config);
  config.bCameraVerticalMode = 1;  // not applied to the group room's record
  SetClientConfig(config);
  Invited();
  container->GetConfigChannel()->Set("sonvix.video.svc2.onoff", "true");
  group().OnCommand(6501, {FakeConfReply{LoginReply(1280, 720), ConfPacking::kCompressed}});
  groupState->Switch();
  ASSERT_TRUE(SawResult("Group.")) << record.Text();
  // The switch has its own short trace, without the module states 5 to 8 of a join.
  EXPECT_EQ(Trace("Group."), (std::vector<std::string>{"OnState(2)", "OnState(9)", "OnActionResult(0)"}));
  EXPECT_TRUE(container->IsInGroupRoom());
  // The group's record is merged as it came (1280x720, not turned); with the svc2 switch
  // on, the merge takes its size as it is.
  ClientConfig merged;
  container->GetClientConfig(&merged);
  EXPECT_EQ(merged.config.dwVideoWidth, 1280u);
  EXPECT_EQ(merged.config.dwVideoHeight, 720u);
  const std::string login = GroupLoginText();
  // The id and the token in the entry come from the invitation, not from the main room, whose id
  // was 801 and token tok-1.
  EXPECT_NE(login.find(R"(<RoomID val="70" />)"), std::string::npos) << login;
  EXPECT_NE(login.find(R"(<Token val="grp-token" />)"), std::string::npos) << login;
  EXPECT_NE(login.find(R"(<DeviceID val="" />)"), std::string::npos) << login;
  RoomUserInfo local;
  ASSERT_TRUE(container->m_userMgr.GetLocalUser(&local));
  // The local participant is entered anew for the group room and must have both cameras and its
  // audio again.
  EXPECT_EQ(local.vclMgr.m_mapChannel.size(), 2u);
  EXPECT_EQ(local.audioChannel.bHasAudio, 1);
}

// The group login's short number comes from the room's short-number field, never from
// the user count, and is left out when 0.
TEST_F(RoomSwitch, GroupLoginSendsTheRoomsShortNumber) {
  NoMediaProcessor();
  RoomInfo room;
  container->GetRoomInfo(&room);
  room.dwShortNumber = 42;
  // The user count is given a different value from the short number, so taking the wrong field
  // would send 3 instead of 42.
  room.dwCurUserCount = 3;
  container->SetRoomInfo(room);
  Invited();
  group().OnCommand(6501, {FakeConfReply{LoginReply(1280, 720), ConfPacking::kStored}});
  groupState->Switch();
  ASSERT_TRUE(SawResult("Group.")) << record.Text();
  const std::string login = GroupLoginText();
  EXPECT_NE(login.find(R"(<ShortNumber val="42" />)"), std::string::npos) << login;
}

// A group session that could not be made is closed, not left to its manager.
TEST_F(RoomSwitch, GroupSessionThatFailsToConnectIsClosed) {
  Join();
  GroupRoomInfo nowhere;
  // The room is added directly instead of by invitation, with an address on a free port where
  // nothing listens.
  nowhere.dwRoomID = 71;
  nowhere.strSrvAddr = "TCP:127.0.0.1:" + std::to_string(testsupport::FreePort()) + ";";
  nowhere.strRoomSrvNodeID = "nowhere-node";
  container->AddGroupRoom(nowhere);
  ASSERT_TRUE(container->ReadySwitchGroupRoom(71));
  record.Clear();
  groupState->Switch();
  // A failing connection may take longer to give up than a working one takes to answer, so the
  // wait is twice the usual one.
  ASSERT_TRUE(Pump([&] { return record.Has("Group.OnSessionCreateFailed()"); }, 30000)) << record.Text();
  EXPECT_EQ(container->GetMainSessionID(), 0);
}

TEST_F(RoomSwitch, ClosedGroupSessionIsOnlyReported) {
  Invited();
  group().OnCommand(6501, {FakeConfReply{R"(<cmd id="6617"/>)", ConfPacking::kStored, 0, /*closeAfter=*/true}});
  // The main room's session id is noted before the switch, to show afterwards that losing the
  // group session did not touch it.
  const uint16_t kept = container->GetMainRoomSessionID();
  groupState->Switch();
  ASSERT_TRUE(Pump([&] { return record.Has("Group.OnSessionClosed()"); })) << record.Text();
  platform::ProcessMainLoop().PumpFor(50);
  // The room is not left: the kept main room's session stays.
  EXPECT_EQ(container->GetMainRoomSessionID(), kept);
  EXPECT_NE(kept, 0);
  // The closing is passed on as state 4 and OnSessionClosed, with no action result.
  EXPECT_EQ(Trace("Group."), (std::vector<std::string>{"OnState(2)", "OnState(9)", "OnState(4)", "OnSessionClosed()"}));
}

TEST_F(RoomSwitch, ReturnWithoutAMediaProcessorSucceedsBeforeExcuteReturns) {
  NoMediaProcessor();
  Invited();
  group().OnCommand(6501, {FakeConfReply{LoginReply(1280, 720), ConfPacking::kStored}});
  groupState->Switch();
  ASSERT_TRUE(SawResult("Group.")) << record.Text();
  // The switch into the group is completed first and the return then prepared; Switch on the main
  // state comes last.
  groupState->SwitchSuccess();
  container->ReadySwitchMainRoom();
  record.Clear();
  mainState->Switch();
  // Compared directly after Switch with no pumping, so both the state and the result must have
  // been reported inside the call.
  EXPECT_EQ(Trace("Main."), (std::vector<std::string>{"OnState(10)", "OnActionResult(0)"}));
  RoomUserInfo local;
  ASSERT_TRUE(container->m_userMgr.GetLocalUser(&local));
  // The local participant is again the one of the main room, under the id its join was given.
  EXPECT_EQ(local.dwUserID, 5001u);
}

TEST_F(RoomSwitch, ReturnWithAFailedMediaLoginReports4098) {
  Invited();
  group().OnCommand(6501, {FakeConfReply{LoginReply(1280, 720), ConfPacking::kStored}});
  groupState->Switch();
  ASSERT_TRUE(SawResult("Group.")) << record.Text();
  // Here the kit can make a media processor, so the return has a module result to wait for, unlike
  // in the test before.
  EXPECT_EQ(Trace("Group.").back(), "OnActionResult(0)");
  groupState->SwitchSuccess();
  container->ReadySwitchMainRoom();
  // The media processor's failure code, as its result message.
  MsgMgr::GetInstance()->PostMsg(203, 0, 0, nullptr);
  record.Clear();
  mainState->Switch();
  ASSERT_TRUE(SawResult("Main.")) << record.Text();
  EXPECT_EQ(Trace("Main."), (std::vector<std::string>{"OnState(10)", "OnInitModuleFailed(1,4097)",
                                                      "OnActionResult(4098)"}));
  // The container counts as out of the group room even though the return itself ended with 4098.
  EXPECT_FALSE(container->IsInGroupRoom());
}

}  // namespace
