// The front-server login and room-list actions driven through their states, over real
// sessions to the fake front server, with no cipher and with AES.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CLoginServerAction.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/ConfStates.h"
#include "clientcommon/meetingcore/LoginFrontServerAction.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "clientcommon/meetingcore/SessionEventProcessorMap.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/main_loop.h"
#include "tests/meetingcore/CoreFramework.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/JournalingSessionManager.h"
#include "tests/support/StateCallbackRecorders.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using testsupport::ConfPacking;
using testsupport::FakeConfReply;
using testsupport::FakeConfServer;

constexpr uint16_t kLoginFrontApp = 20;
constexpr uint32_t kLoginWaitMs = 10000;
const std::string kLoginOk =
    R"(<cmd id="30001"><Result val="0"/><LocalUserID val="4001"/><LocalNodeID val="node-1"/></cmd>)";
const std::string kThreeRooms =
    R"(<cmd id="30003"><Result val="0"/><RoomNodeID val="tree-7"/><IsTopNode val="1"/>)"
    R"(<RoomInfo><Name val="Blue"/><RoomAppID val="11"/><MaxUserCount val="50"/><CurUserCount val="3"/>)"
    R"(<RoomID val="801"/></RoomInfo><RoomInfo><Name val="Green"/><RoomID val="802"/></RoomInfo>)"
    R"(<RoomInfo><Name val="Red"/><RoomID val="803"/></RoomInfo></cmd>)";

bool PumpLogin(const std::function<bool()>& done) { return platform::ProcessMainLoop().PumpUntil(done, kLoginWaitMs); }

// The user interface of the login state, noting whether the action still held its
// processor when it reported.
class LoginUi final : public LoginConfStateCallback {
 public:
  LoginUi(testsupport::CallRecord& record, SessionEventProcessor* processor)
      : m_inner(record), m_processor(processor) {}
  void OnActionResult(uint32_t result) override {
    boundAtResult = m_processor->GetCallback() != nullptr;
    m_inner.OnActionResult(result);
  }
  void OnSessionClosed() override { m_inner.OnSessionClosed(); }
  void OnSessionCreateFailed() override { m_inner.OnSessionCreateFailed(); }
  bool boundAtResult = true;

 private:
  testsupport::RecordingLoginCallback m_inner;
  SessionEventProcessor* m_processor;
};

class LoginActions : public ::testing::TestWithParam<uint8_t> {
 protected:
  void SetUp() override {
    meetingcore::SetCoreLog(&log);
    container.Start(&sessions);
    ClientConfig config;
    config.wFrontSrvAppID = kLoginFrontApp;
    config.nClientType = 1;
    config.nTerminalType = 31;
    container.SetClientConfig(config);
    ASSERT_TRUE(server.Start(kLoginFrontApp, GetParam()));
    const std::string link = server.AddrLink();  // TCP:127.0.0.1:<port>;
    UseServer("127.0.0.1", uint32_t(std::stoi(link.substr(link.rfind(':') + 1))));
    login = static_cast<LoginConfState*>(container.Controller().GetConfState(CONF_STATE_LOGIN));
    front = static_cast<LoginFrontServerConfState*>(container.Controller().GetConfState(CONF_STATE_LOGIN_FRONT_SERVER));
    select = static_cast<SelectRoomConfState*>(container.Controller().GetConfState(CONF_STATE_SELECT_ROOM));
    login->SetUICallback(&loginUi);
    front->SetUICallback(&frontUi);
    select->SetUICallback(&selectUi);
  }
  void TearDown() override {
    container.CloseLoginSession();
    platform::ProcessMainLoop().PumpFor(20);
    meetingcore::SetCoreLog(nullptr);
  }

  // The typed server and port of the cached login information, the link still to build.
  void UseServer(const std::string& host, uint32_t port) {
    LoginParam cached;
    container.GetLoginInfoFromCache(&cached);
    cached.bSetServerAddr = 1;
    cached.strLastServerAddr = host;
    cached.strLoginAddrLink.clear();
    cached.strLastUserName = "alice";
    cached.strUserPassword = "secret";
    container.SetLoginInfoToCache(cached);
    NetworkParam network;
    network.bSetServerPort = 1;
    network.dwServerPort = port;
    container.SetNetworkProxy(network);
  }

  std::vector<int32_t> CommandIds() {
    std::vector<int32_t> ids;
    for (const auto& command : server.Commands()) ids.push_back(command.commandId);
    return ids;
  }
  // The client's session manager no longer knows the session.
  static bool Gone(uint16_t session) {
    SESSION_INFO info{};
    return coretest::ClientManager()->GetSessionInfo(session, &info) < 0;
  }
  bool Saw(const std::string& call) {
    return PumpLogin([&] { return record.Has(call); });
  }
  SessionEventProcessor* Processor(int32_t type) {
    return container.GetSessionEventProcessorMap()->GetSessionEventProcessor(type);
  }
  // Logs the user in through state 4 and waits for the result.
  void FrontLogin() {
    front->LoginServer();
    ASSERT_TRUE(Saw("FrontLogin.OnActionResult(0)")) << record.Text();
  }

  testsupport::TextLogRecorder log;
  testsupport::JournalingSessionManager sessions{coretest::ClientManager()};
  testsupport::ConfDataContainerStandIn container;
  FakeConfServer server{coretest::Framework()};
  testsupport::CallRecord record;
  LoginUi loginUi{record, container.GetSessionEventProcessorMap()->GetSessionEventProcessor(CONF_STATE_LOGIN)};
  testsupport::RecordingLoginFrontServerCallback frontUi{record};
  testsupport::RecordingSelectRoomCallback selectUi{record};
  LoginConfState* login = nullptr;
  LoginFrontServerConfState* front = nullptr;
  SelectRoomConfState* select = nullptr;
};

// Counts the session-data notices the bus delivers, per session. Registered after the
// container, it sees each one only once the session handler ahead of it has drained the
// session's queue, so a count reached means that data went through the state's processor.
struct DataNotices final : MsgHandler {
  DataNotices() { MsgMgr::GetInstance()->RegisterHandler(this); }
  ~DataNotices() override { MsgMgr::GetInstance()->UnregisterHandler(this); }
  bool HandleMsg(HandlerMsg* msg) override {
    if (msg->msgId == BUS_MSG_SESSION && msg->code == SESSION_EVENT_DATA) ++counts[uint16_t(msg->param)];
    return false;
  }
  std::map<uint16_t, size_t> counts;
};

TEST_P(LoginActions, SuccessfulLoginStoresIdsAndKeepsTheSessionWithoutTheAction) {
  server.OnCommand(30000, {FakeConfReply{kLoginOk, ConfPacking::kStored}});
  DataNotices data;
  login->LoginServer();
  ASSERT_TRUE(Saw("Login.OnActionResult(0)")) << record.Text();
  EXPECT_FALSE(loginUi.boundAtResult);
  EXPECT_EQ(container.GetLocalUserID(), 4001u);
  EXPECT_EQ(container.LocalNodeID(), "node-1");
  EXPECT_EQ(CommandIds(), std::vector<int32_t>{30000});
  // The proxy settings were applied, and the link built from the typed server.
  EXPECT_EQ(container.ProxyCalls().size(), 2u);  // the test's own, then the action's
  LoginParam cached;
  container.GetLoginInfoFromCache(&cached);
  EXPECT_EQ(cached.strLoginAddrLink, server.AddrLink());
  const uint16_t session = container.GetLoginSessionID();
  ASSERT_NE(session, 0);
  JoinStageStat::StageRecord connect;
  ASSERT_TRUE(container.GetJoinStageStat()->GetStage(JoinStageStat::kFrontConnect, &connect));
  EXPECT_EQ(connect.result, 0);

  // Later events of the login session no longer reach the action: a refusal now would
  // make it log out and report.
  ASSERT_EQ(server.Server().OpenSessions().size(), 1u);
  ASSERT_EQ(server.Send(server.Server().OpenSessions()[0],
                        R"(<cmd id="30001"><Result val="5"/></cmd>)", ConfPacking::kStored),
            S_OK);
  // The login reply, then this one.
  ASSERT_TRUE(PumpLogin([&] { return data.counts[session] == 2; })) << data.counts[session];
  EXPECT_EQ(record.Count("Login.OnActionResult(5)"), 0u);
  EXPECT_EQ(CommandIds(), std::vector<int32_t>{30000});
  EXPECT_EQ(container.GetLoginSessionID(), session);
}

TEST_P(LoginActions, RefusedLoginLogsOutAndCloses) {
  server.OnCommand(30000, {FakeConfReply{R"(<cmd id="30001"><Result val="5"/></cmd>)", ConfPacking::kStored}});
  login->LoginServer();
  ASSERT_TRUE(PumpLogin([&] { return container.GetLoginSessionID() != 0; }));
  const uint16_t session = container.GetLoginSessionID();
  ASSERT_TRUE(Saw("Login.OnActionResult(5)")) << record.Text();
  ASSERT_TRUE(server.WaitForCommands(2, kLoginWaitMs));
  EXPECT_EQ(CommandIds(), (std::vector<int32_t>{30000, 30010}));
  EXPECT_EQ(container.GetLoginSessionID(), 0);
  EXPECT_TRUE(Gone(session));
}

TEST_P(LoginActions, ClosedPortReportsCreateFailedAndEndsStageFour) {
  UseServer("127.0.0.1", testsupport::FreePort());
  login->LoginServer();
  ASSERT_TRUE(Saw("Login.OnSessionCreateFailed()")) << record.Text();
  JoinStageStat::StageRecord connect;
  ASSERT_TRUE(container.GetJoinStageStat()->GetStage(JoinStageStat::kFrontConnect, &connect));
  EXPECT_TRUE(container.GetJoinStageStat()->IsEnded(JoinStageStat::kFrontConnect));
  EXPECT_EQ(connect.result, -1);
  EXPECT_EQ(container.GetLoginSessionID(), 0);
}

TEST_P(LoginActions, ServerClosingTheSessionIsReported) {
  server.OnCommand(30000, {FakeConfReply{R"(<cmd id="30011"/>)", ConfPacking::kStored, 0, /*closeAfter=*/true}});
  front->LoginServer();
  ASSERT_TRUE(Saw("FrontLogin.OnSessionClosed()")) << record.Text();
  EXPECT_EQ(container.GetLoginSessionID(), 0);
}

TEST_P(LoginActions, NewLoginClosesTheOpenLoginSessionFirst) {
  server.OnCommand(30000, {FakeConfReply{kLoginOk, ConfPacking::kStored}});
  FrontLogin();
  const uint16_t first = container.GetLoginSessionID();
  ASSERT_NE(first, 0);
  record.Clear();
  sessions.journal.clear();
  front->LoginServer();
  ASSERT_TRUE(PumpLogin([&] { return container.GetLoginSessionID() != first && container.GetLoginSessionID() != 0; }));
  const uint16_t second = container.GetLoginSessionID();
  EXPECT_TRUE(Gone(first));
  // The old session is closed before the new one is asked for.
  EXPECT_EQ(sessions.journal,
            (std::vector<std::string>{"close " + std::to_string(first), "create " + std::to_string(second)}));
  ASSERT_TRUE(Saw("FrontLogin.OnActionResult(0)")) << record.Text();
  EXPECT_EQ(CommandIds(), (std::vector<int32_t>{30000, 30000}));
}

TEST_P(LoginActions, RoomListNeedsTheLoginSession) {
  auto* action = static_cast<LoginFrontServerAction*>(front->GetAction());
  EXPECT_FALSE(action->QueryRoomList());
  front->QueryRoomList();
  platform::ProcessMainLoop().PumpFor(50);
  EXPECT_TRUE(server.Commands().empty());
  EXPECT_TRUE(record.Calls().empty()) << record.Text();
}

TEST_P(LoginActions, RoomListOfThreeRoomsReachesTheUserInterface) {
  server.OnCommand(30000, {FakeConfReply{kLoginOk, ConfPacking::kStored}});
  server.OnCommand(30002, {FakeConfReply{kThreeRooms, ConfPacking::kCompressed}});
  FrontLogin();
  // Another stage aimed the writer elsewhere meanwhile: the list is still asked for on
  // the login session.
  container.GetConfMsgProcessor()->SetSessionID(uint16_t(container.GetLoginSessionID() + 1));
  front->QueryRoomList();
  ASSERT_TRUE(Saw("FrontLogin.OnLoadRoomList(3 rooms,1)")) << record.Text();
  EXPECT_EQ(server.Commands().back().sessionId, server.Commands().front().sessionId);
  ASSERT_EQ(frontUi.rooms.size(), 3u);
  EXPECT_EQ(frontUi.rooms[0].strRoomName, "Blue");
  EXPECT_EQ(frontUi.rooms[0].dwMaxUserCount, 50u);
  for (const RoomInfo& room : frontUi.rooms) EXPECT_EQ(room.strRoomNodeID, "tree-7");
  EXPECT_EQ(container.RoomList().size(), 3u);
  EXPECT_EQ(server.Commands().back().text,
            R"(<cmd id="30002" ver="1.3"><IsGetAllList val="1" /><IsGetRoomDesc val="0" /></cmd>)");
}

TEST_P(LoginActions, RefusedRoomListClosesTheSession) {
  server.OnCommand(30000, {FakeConfReply{kLoginOk, ConfPacking::kStored}});
  server.OnCommand(30002, {FakeConfReply{R"(<cmd id="30003"><Result val="2"/></cmd>)", ConfPacking::kStored}});
  FrontLogin();
  const uint16_t session = container.GetLoginSessionID();
  front->QueryRoomList();
  ASSERT_TRUE(Saw("FrontLogin.OnActionResult(2)")) << record.Text();
  EXPECT_EQ(container.GetLoginSessionID(), 0);
  EXPECT_TRUE(Gone(session));
}

TEST_P(LoginActions, CancelledRoomSelectionLogsOutOnTheLoginSession) {
  server.OnCommand(30000, {FakeConfReply{kLoginOk, ConfPacking::kStored}});
  server.OnCommand(30002, {FakeConfReply{kThreeRooms, ConfPacking::kStored}});
  FrontLogin();
  select->StartSelectRoom();
  ASSERT_TRUE(Saw("SelectRoom.LoadRoomList(3 rooms,1)")) << record.Text();
  EXPECT_TRUE(record.Has("SelectRoom.OnStartSelectRoom(5,0)"));
  const uint16_t serverSession = server.Commands().back().sessionId;
  const uint16_t session = container.GetLoginSessionID();
  select->CancelSelectRoom();
  ASSERT_TRUE(server.WaitForCommands(3, kLoginWaitMs));
  EXPECT_EQ(server.Commands()[2].commandId, 30010);
  EXPECT_EQ(server.Commands()[2].sessionId, serverSession);
  EXPECT_EQ(container.GetLoginSessionID(), 0);
  EXPECT_TRUE(Gone(session));
  EXPECT_TRUE(Saw("SelectRoom.OnCancelSelectRoom(6,0)"));
}

TEST_P(LoginActions, StaleSessionEventsAreIgnored) {
  server.OnCommand(30000, {FakeConfReply{kLoginOk, ConfPacking::kStored}});
  // Bound but waiting: the action's session is the one it opened, nothing else.
  auto* action = static_cast<LoginFrontServerAction*>(front->GetAction());
  front->LoginServer();
  ASSERT_TRUE(PumpLogin([&] { return container.GetLoginSessionID() != 0; }));
  const uint16_t stale = uint16_t(container.GetLoginSessionID() + 1);
  log.Clear();
  action->OnSessionCreated(stale);
  action->OnSessionClosed(stale);
  action->OnSessionCreateFailed(stale);
  EXPECT_EQ(log.CountContaining("WriteFrontUserLoginReq"), 0u);
  EXPECT_EQ(log.CountContaining("is not the login session, ignored"), 3u);
  EXPECT_FALSE(record.Has("FrontLogin.OnSessionClosed()"));
  EXPECT_FALSE(record.Has("FrontLogin.OnSessionCreateFailed()"));
  EXPECT_NE(container.GetLoginSessionID(), 0);
  ASSERT_TRUE(Saw("FrontLogin.OnActionResult(0)")) << record.Text();
  EXPECT_EQ(CommandIds(), std::vector<int32_t>{30000});
}

TEST(LoginReply, LocalNodeIdFromTheServerIsLoggedEscapedAndStoredAsItCame) {
  const struct {
    const char* nodeId;
    const char* logged;
  } cases[] = {
      {"node-1", "node-1"},
      {"n\r\nWrite:<cmd id=\"30000\"/>", "n&#x0D;&#x0A;Write:&lt;cmd id=&quot;30000&quot;/&gt;"},
      {"a&b'\x01", "a&amp;b&apos;&#x01;"},
  };
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  testsupport::ConfDataContainerStandIn container;
  CLoginServerAction action;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nodeId);
    log.Clear();
    action.OnFrontUserLoginRep(0, FrontUserLoginInfo{7, c.nodeId});
    EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string("CLoginServerAction::OnFrontUserLoginRep,result = 0,"
                                                                "userid = 7,strLocalNodeID = ") +
                                                    c.logged + ".\n"});
    EXPECT_EQ(container.LocalNodeID(), c.nodeId);
  }
  meetingcore::SetCoreLog(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Security, LoginActions, ::testing::Values(SESSION_SECURITY_NONE, SESSION_SECURITY_AES_ECB),
                         [](const ::testing::TestParamInfo<uint8_t>& param) {
                           return param.param == SESSION_SECURITY_NONE ? std::string("Plain") : std::string("Aes");
                         });

}  // namespace
