// Session events from real sessions to the fake conference server reach the processor
// of the current state on the main thread; commands go out through the writer.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/SessionEventProcessorMap.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "platform/main_loop.h"
#include "tests/meetingcore/CoreFramework.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using testsupport::ConfPacking;
using testsupport::FakeConfReply;
using testsupport::FakeConfServer;

// Goes both to the fake server's Start and to CreateSession, so the two ends of each session name
// the same number.
constexpr uint16_t kRoutingRoomApp = 11;
constexpr uint32_t kRoutingWaitMs = 10000;

// Notes callbacks in the order they arrive. The strings are what the tests wait for, and only the
// reconnecting entry carries its session id.
struct RoutingRecorder final : IConfEventCallback {
  std::vector<std::string> calls;
  // Starts at a value the scripted reply does not carry, so a result of 0 can only come from
  // OnLoginRep.
  int32_t loginResult = -100;
  std::string roomName;
  void OnSessionCreated(uint16_t) override { calls.push_back("OnSessionCreated"); }
  void OnSessionClosed(uint16_t) override { calls.push_back("OnSessionClosed"); }
  void OnSessionReconnecting(uint16_t id) override { calls.push_back("OnSessionReconnecting " + std::to_string(id)); }
  void OnFrontUserLogoutRep() override { calls.push_back("OnFrontUserLogoutRep"); }
  void OnLoginRep(int32_t result, const std::vector<DeptNodeInfo>&, const std::vector<DeptNodeInfo>&,
                  const RoomInfo& room, const RoomConfig&, const RoomUserInfo&, const RoomAVSetting&,
                  const RoomServiceInfo&) override {
    calls.push_back("OnLoginRep");
    loginResult = result;
    roomName = room.strRoomName;
  }
  // Compares whole entries: "OnSessionReconnecting" alone would not match the recorded
  // "OnSessionReconnecting 7".
  bool Saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

// Runs the main loop on the calling thread until the condition holds or the limit passes, and
// returns false in the second case. Callbacks run inside this call, so the conditions read the
// recorders without a lock.
bool PumpRouting(const std::function<bool()>& done) { return platform::ProcessMainLoop().PumpUntil(done, kRoutingWaitMs); }

// Sees the notice of a data event of one session on the process's bus. Registered after
// the session handler, so once it saw the notice that one has drained the event.
struct DataNotice : MsgHandler {
  uint16_t sessionId = 0;
  bool seen = false;
  DataNotice() { MsgMgr::GetInstance()->RegisterHandler(this); }
  ~DataNotice() override { MsgMgr::GetInstance()->UnregisterHandler(this); }
  // Matches nothing useful until sessionId is set, so a test sets it after opening the session and
  // before it first pumps the loop.
  bool HandleMsg(HandlerMsg* msg) override {
    if (msg->msgId == BUS_MSG_SESSION && msg->param == sessionId && msg->code == SESSION_EVENT_DATA) seen = true;
    return false;
  }
};

class SessionRouting : public ::testing::Test {
 protected:
  // The log is attached before the container starts, so lines written during the start are
  // recorded too.
  SessionRouting() {
    meetingcore::SetCoreLog(&log);
    container.Start(coretest::ClientManager());
  }
  // Runs after the test body's locals are gone, which is why the tests take their callbacks back
  // before they end. The order here matters: sessions close first, the loop drains what that
  // queued, and the log is detached last, before the member it points to is destroyed.
  ~SessionRouting() override {
    for (uint16_t id : sessions) coretest::ClientManager()->CloseSession(id);
    // Deliveries already queued run now rather than in the next test; a notice still on
    // its way lands on the process's bus, which outlives the handler.
    platform::ProcessMainLoop().RunUntilIdle();
    meetingcore::SetCoreLog(nullptr);
  }

  SessionEventProcessor* Processor(int32_t type) {
    return container.GetSessionEventProcessorMap()->GetSessionEventProcessor(type);
  }

  // Opens a client session whose events go to the container's session handler. An id of 0 means
  // that no session was made; it is returned for the caller to check but not remembered for
  // closing.
  uint16_t Open(const std::string& link, int32_t type = SESSION_TYPE_STREAM) {
    WBASE_NOTIFY notify;
    container.GetSessionMsgHandler()->GetSessionNotify(&notify);
    const uint16_t id = coretest::ClientManager()->CreateSession(link.c_str(), type, kRoutingRoomApp, &notify);
    if (id) sessions.push_back(id);
    return id;
  }

  // The server's id of the one session it has open.
  uint16_t ServerSession(FakeConfServer& server) {
    // The result of the wait is not used: the list is read again below, and an empty one gives 0,
    // which the callers assert against. The server numbers its sessions itself, so this id is used
    // for server.Send and the client's id for everything else.
    server.Server().WaitUntil([&] { return server.Server().OpenSessions().size() == 1; }, kRoutingWaitMs);
    const std::vector<uint16_t> open = server.Server().OpenSessions();
    return open.empty() ? 0 : open[0];
  }

  // Declared before the container, so it is destroyed after it.
  testsupport::TextLogRecorder log;
  testsupport::ConfDataContainerStandIn container;
  std::vector<uint16_t> sessions;
};

// One row of the transport table: kcp picks the kind of link, security goes to the server's Start,
// and name becomes the end of the test's name.
struct RoutingTransport {
  const char* name;
  bool kcp;
  uint8_t security;
};

class RoomLogin : public SessionRouting, public ::testing::WithParamInterface<RoutingTransport> {};

// Takes one login through the whole path: command 6501 leaves through the writer, the server
// answers with 6601, and the reply ends in OnLoginRep of the callback bound to state type 5.
TEST_P(RoomLogin, RequestThroughTheWriterIsAnsweredToTheBoundCallback) {
  FakeConfServer server(coretest::Framework());
  ASSERT_TRUE(server.Start(kRoutingRoomApp, GetParam().security));
  // Scripted before a session exists, so the answer is in place whenever the command arrives. The
  // 400 spaces only lengthen the text that is packed; the parsed result does not depend on them.
  server.OnCommand(6501, {FakeConfReply{R"(<cmd id="6601"><Result val="0"/><RoomInfo><Name val="Blue room"/>)"
                                        R"(</RoomInfo>)" +
                                            std::string(400, ' ') + "</cmd>",
                                        ConfPacking::kCompressed}});
  container.SetCurStateType(5);
  RoutingRecorder recorder;
  // Bound before the loop is pumped, because an unbound processor passes no event on and
  // OnSessionCreated would be missed.
  Processor(5)->SetCallback(&recorder);
  const uint16_t id = Open(GetParam().kcp ? server.UdpAddrLink("KCP") : server.AddrLink());
  ASSERT_NE(id, 0);
  Processor(5)->SetSessionID(id);
  ASSERT_TRUE(PumpRouting([&] { return recorder.Saw("OnSessionCreated"); }));

  CConfMsgProcessor* writer = container.GetConfMsgProcessor();
  writer->SetSessionID(id);
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, 6501);
  WXmlParser_AddIntValue(&cmd, "RoomID", 9);
  WXmlParser_AddStringValue(&cmd, "RoomPassword", "s3cret");
  WXmlParser_AddStringValue(&cmd, "Token", "tok&en");
  EXPECT_EQ(writer->WriteCmd(&cmd, writer->GetSessionID(), true), S_OK);
  ASSERT_TRUE(PumpRouting([&] { return recorder.Saw("OnLoginRep"); }));
  EXPECT_EQ(recorder.loginResult, 0);
  EXPECT_EQ(recorder.roomName, "Blue room");

  // The wire carries the real values, the log line stars of the same length.
  const std::vector<testsupport::FakeConfCommand> commands = server.Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].text,
            R"(<cmd id="6501"><RoomID val="9" /><RoomPassword val="s3cret" /><Token val="tok&amp;en" /></cmd>)");
  // Both values have six characters, hence six stars each. "tok&en" is counted before escaping:
  // its wire form "tok&amp;en" has ten.
  EXPECT_EQ(log.Count(R"(Write:<cmd id="6501"><RoomID val="9" /><RoomPassword val="******" />)"
                      R"(<Token val="******" /></cmd>.)"
                      "\n"),
            1u);
  EXPECT_EQ(log.CountContaining("s3cret"), 0u);
  // The recorder dies at the end of this body, but the fixture closes the session and drains the
  // loop only afterwards, so the processor must let go of it here.
  Processor(5)->SetCallback(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Transports, RoomLogin,
                         ::testing::Values(RoutingTransport{"TcpPlain", false, SESSION_SECURITY_NONE},
                                           RoutingTransport{"TcpAes", false, SESSION_SECURITY_AES_ECB},
                                           RoutingTransport{"KcpPlain", true, SESSION_SECURITY_NONE},
                                           RoutingTransport{"KcpAes", true, SESSION_SECURITY_AES_ECB}),
                         [](const ::testing::TestParamInfo<RoutingTransport>& param) { return param.param.name; });

// The state type is never set here, so the test relies on the container starting with type 0 and
// binds that processor.
TEST_F(SessionRouting, TooLongACommandSendsNothing) {
  FakeConfServer server(coretest::Framework());
  ASSERT_TRUE(server.Start(kRoutingRoomApp, SESSION_SECURITY_NONE));
  RoutingRecorder recorder;
  Processor(0)->SetCallback(&recorder);
  const uint16_t id = Open(server.AddrLink());
  ASSERT_TRUE(PumpRouting([&] { return recorder.Saw("OnSessionCreated"); }));
  CConfMsgProcessor* writer = container.GetConfMsgProcessor();
  TiXmlElement big("cmd");
  WXmlParser_SetCommand(&big, 6512);
  // The value alone has 65536 characters, and the element around it makes the command longer
  // still.
  WXmlParser_AddStringValue(&big, "Text", std::string(65536, 'x').c_str());
  EXPECT_EQ(writer->WriteCmd(&big, id, false), E_FAIL);
  TiXmlElement small("cmd");
  WXmlParser_SetCommand(&small, 6509);
  // Shows that the session still works after the refusal and marks the end of the wait: had the
  // big command gone out, it would have been sent before this one and be counted below.
  EXPECT_EQ(writer->WriteCmd(&small, id, false), S_OK);
  ASSERT_TRUE(server.WaitForCommands(1, kRoutingWaitMs));
  // Leaves a further 50 ms for a second command to turn up before the count is checked.
  platform::ProcessMainLoop().PumpFor(50);
  const std::vector<testsupport::FakeConfCommand> commands = server.Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].commandId, 6509);
  Processor(0)->SetCallback(nullptr);
}

TEST_F(SessionRouting, EntranceSessionGoesToItsOwnProcessorWhateverTheState) {
  FakeConfServer server(coretest::Framework());
  ASSERT_TRUE(server.Start(kRoutingRoomApp, SESSION_SECURITY_NONE));
  server.OnCommand(1000, {FakeConfReply{R"(<cmd id="30011"/>)", ConfPacking::kStored}});
  // The current state has a bound callback of its own, so an event routed by state instead of by
  // session id would show up in room.
  container.SetCurStateType(6);
  RoutingRecorder room, entrance;
  Processor(6)->SetCallback(&room);
  Processor(SessionEventProcessorMap::kEntranceConfigType)->SetCallback(&entrance);
  const uint16_t id = Open(server.AddrLink());
  ASSERT_NE(id, 0);
  // The id is known only after Open. Setting it now is early enough, because the created event
  // waits for the main loop, which first runs in the next statement.
  container.GetSessionMsgHandler()->SetEntranceSessionID(id);
  ASSERT_TRUE(PumpRouting([&] { return entrance.Saw("OnSessionCreated"); }));
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, 1000);
  ASSERT_EQ(container.GetConfMsgProcessor()->WriteCmd(&cmd, id, true), S_OK);
  ASSERT_TRUE(PumpRouting([&] { return entrance.Saw("OnFrontUserLogoutRep"); }));
  EXPECT_TRUE(room.calls.empty());
  container.GetSessionMsgHandler()->SetEntranceSessionID(0);
  Processor(6)->SetCallback(nullptr);
  Processor(SessionEventProcessorMap::kEntranceConfigType)->SetCallback(nullptr);
}

TEST_F(SessionRouting, KeptMainRoomSessionDataIsDroppedInAGroupRoom) {
  FakeConfServer server(coretest::Framework());
  ASSERT_TRUE(server.Start(kRoutingRoomApp, SESSION_SECURITY_AES_ECB));
  container.SetCurStateType(8);  // the group room shares the main room's processor
  RoutingRecorder recorder;
  Processor(6)->SetCallback(&recorder);
  DataNotice notice;
  const uint16_t id = Open(server.AddrLink());
  ASSERT_NE(id, 0);
  notice.sessionId = id;
  container.SetMainRoomSessionID(id);
  // The created event still arrives although the session is marked as the main room's: only its
  // data is held back.
  ASSERT_TRUE(PumpRouting([&] { return recorder.Saw("OnSessionCreated"); }));
  const uint16_t serverId = ServerSession(server);
  ASSERT_NE(serverId, 0);
  ASSERT_EQ(server.Send(serverId, R"(<cmd id="30011"/>)", ConfPacking::kStored), S_OK);
  // A callback that must not come cannot be waited for. The notice marks the moment when the event
  // has been handled, which gives the negative checks below their meaning.
  ASSERT_TRUE(PumpRouting([&] { return notice.seen; }));
  EXPECT_FALSE(recorder.Saw("OnFrontUserLogoutRep"));
  EXPECT_EQ(log.CountContaining("ProcessMsg"), 0u);

  container.SetMainRoomSessionID(0);  // back in the main room
  // The state type is still 8. Clearing the main room id is the only change, and the same command
  // now gets through.
  ASSERT_EQ(server.Send(serverId, R"(<cmd id="30011"/>)", ConfPacking::kStored), S_OK);
  EXPECT_TRUE(PumpRouting([&] { return recorder.Saw("OnFrontUserLogoutRep"); }));
  Processor(6)->SetCallback(nullptr);
}

TEST_F(SessionRouting, UnboundProcessorParsesAndLogsNothing) {
  FakeConfServer server(coretest::Framework());
  ASSERT_TRUE(server.Start(kRoutingRoomApp, SESSION_SECURITY_NONE));
  container.SetCurStateType(3);
  DataNotice notice;
  notice.sessionId = Open(server.AddrLink());
  ASSERT_NE(notice.sessionId, 0);
  // No callback can report the created session here, so the server's list shows when the
  // connection stands.
  const uint16_t serverId = ServerSession(server);
  ASSERT_NE(serverId, 0);
  ASSERT_EQ(server.Send(serverId, R"(<cmd id="30011"/>)", ConfPacking::kStored), S_OK);
  EXPECT_TRUE(PumpRouting([&] { return notice.seen; }));
  EXPECT_EQ(log.Lines(), std::vector<std::string>{});
}

TEST(SessionEvents, LifecycleEventsCallTheBoundCallbackAfterTheirLogLine) {
  testsupport::TextLogRecorder log;
  meetingcore::SetCoreLog(&log);
  SessionEventProcessor processor;
  RoutingRecorder recorder;
  SESSION_EVENT2 event{};
  // 0xBEEF is 48879, above the signed 16-bit maximum of 32767, so an id that went through a signed
  // type would print as -16657.
  event.sessionid = 0xBEEF;
  event.type = SESSION_EVENT_RECONNECTING;
  processor.ProcessSessionEvent(&event);  // unbound: nothing
  EXPECT_TRUE(log.Lines().empty());
  processor.SetCallback(&recorder);
  processor.ProcessSessionEvent(&event);
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"OnSessionReconnecting 48879"});
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Session Reconnecting,SessionID = 48879.\n"});

  // An accepted event never belongs here: logged and ignored, no assertion.
  log.Clear();
  event.type = SESSION_EVENT_ACCEPTED;
  processor.ProcessSessionEvent(&event);
  EXPECT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(log.CountContaining("accepted event on session 48879 ignored"), 1u);
  meetingcore::SetCoreLog(nullptr);
}

// Uses a loop and a bus of its own, so nothing from the process's bus can mix into the recorded
// messages.
TEST(SessionEvents, NoticeAfterTheHandlerIsGoneReachesOnlyTheBus) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  MsgMgr bus(*loop);
  struct Seen : MsgHandler {
    std::vector<HandlerMsg> messages;
    bool HandleMsg(HandlerMsg* msg) override {
      messages.push_back(*msg);
      return false;
    }
  } seen;
  bus.RegisterHandler(&seen);
  WBASE_NOTIFY notify;
  // The handler is built in a local buffer so that its bytes can be overwritten after the
  // destructor while the memory itself stays valid.
  alignas(SessionMsgHandler) unsigned char storage[sizeof(SessionMsgHandler)];
  auto* handler = new (storage) SessionMsgHandler(&bus);
  handler->GetSessionNotify(&notify);
  handler->~SessionMsgHandler();
  std::memset(storage, 0, sizeof storage);  // the memory taken for something else
  // A session thread that took the notify before the handler went delivers it now.
  bool taken = false;
  // The join orders the write of taken before its check, and makes sure the notice has been handed
  // over before the loop runs.
  std::thread([&] { taken = WBASELIB::WBaseNotifyDeliver(&notify, SESSION_EVENT_DATA, 7, 0); }).join();
  EXPECT_TRUE(taken);
  loop->RunUntilIdle();
  ASSERT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(seen.messages[0].msgId, uint32_t(BUS_MSG_SESSION));
  EXPECT_EQ(seen.messages[0].code, uint64_t(SESSION_EVENT_DATA));
  EXPECT_EQ(seen.messages[0].param, 7u);
  bus.UnregisterHandler(&seen);
}

// Because 6 to 9 yield the same object, a callback bound through type 6 also serves state 8. Types
// 5 and 11 have different ones, and asking twice returns the same pointer.
TEST(SessionEvents, StateTypesSixToNineShareOneProcessor) {
  SessionEventProcessorMap map;
  SessionEventProcessor* room = map.GetSessionEventProcessor(6);
  for (int32_t type : {7, 8, 9}) EXPECT_EQ(map.GetSessionEventProcessor(type), room);
  EXPECT_NE(map.GetSessionEventProcessor(5), room);
  EXPECT_NE(map.GetSessionEventProcessor(11), room);
  EXPECT_EQ(map.GetSessionEventProcessor(5), map.GetSessionEventProcessor(5));
}

}  // namespace
