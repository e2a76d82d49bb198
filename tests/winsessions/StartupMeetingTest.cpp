// The start-up action and its switch variant against the fake server serving the front
// and room applications (20 and 11) from one process, its replies naming itself as the
// room server (join.script).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/JournalingSessionManager.h"
#include "tests/support/TempDir.h"
#include "tests/winsessions/JoinServer.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/StartupMeeting.h"
#include "windows/client/meetingcore/SwitchMeeting.h"

namespace sessiontest {
namespace {

using meetingcore::LoginParam;
using testsupport::FakeConfReply;
using testsupport::FakeConfServer;

// The two passwords differ from each other and from other test text, so a search of the log or of
// a command shows which one turned up.
constexpr const char* kStartupPassword = "Secr3t-pw";
constexpr const char* kStartupRoomPassword = "R00m-pw";

// Every listener call as a line.
class StartupListener : public meetingcore::IStartupMeetingNotify {
 public:
  void OnUserLogin(int32_t result) override { Add("user " + std::to_string(result)); }
  // Only the result and the room id are kept, so a granted room 801 reads "room 0 801".
  void OnLoginRoom(int32_t result, const meetingcore::RoomInfo& room) override {
    Add("room " + std::to_string(result) + " " + std::to_string(room.dwRoomID));
  }
  void OnStartupProgress(int32_t stage) override { Add("progress " + std::to_string(stage)); }
  void OnLoginMeetingRoom(int32_t result) override { Add("meeting " + std::to_string(result)); }
  void OnStartupComplete(int32_t failed) override { Add("complete " + std::to_string(failed)); }
  void OnSessionError(int32_t server, int32_t reason) override {
    Add("error " + std::to_string(server) + " " + std::to_string(reason));
  }
  // The line holds the result, the top flag and then the room ids in list order: "list 0 1 801
  // 802" is result 0 at the top node with two rooms.
  void OnQueryRoomList(int32_t result, const std::list<meetingcore::RoomInfo>& rooms, bool top) override {
    std::string line = "list " + std::to_string(result) + " " + std::to_string(int(top));
    for (const auto& room : rooms) line += " " + std::to_string(room.dwRoomID);
    Add(line);
  }
  void Add(const std::string& line) { calls.push_back(line); }
  // Whole lines are compared, so waiting for "complete 0" isn't satisfied by "complete 1".
  bool Saw(const std::string& line) const {
    for (const std::string& call : calls)
      if (call == line) return true;
    return false;
  }
  std::vector<std::string> calls;
};

// A step whose outcome the test controls: Start answers the current result, and the stored notify
// pointer lets the test report a later change itself.
class FakeStartupStep : public meetingcore::IStartupStep {
 public:
  explicit FakeStartupStep(int32_t first) : result(first) {}
  int32_t GetResult() override { return result; }
  int32_t Start(meetingcore::IStartupStepNotify* given) override {
    notify = given;
    ++started;
    return result;
  }
  // Cancelling is only counted. It leaves result alone, so a test can still see what the step last
  // reported.
  int32_t Cancel() override {
    ++cancelled;
    return 2;
  }
  // Atomic because the test changes it while a report from another thread may lead to GetResult.
  std::atomic<int32_t> result;
  meetingcore::IStartupStepNotify* notify = nullptr;
  int started = 0;
  int cancelled = 0;
};

// Keeps the order in which the server recorded the commands, which the tests compare as a whole.
std::vector<int32_t> CommandIds(const std::vector<testsupport::FakeConfCommand>& commands) {
  std::vector<int32_t> ids;
  for (const auto& command : commands) ids.push_back(command.commandId);
  return ids;
}

// Joins one StartupMeeting to a fake server that plays both the front and the room side. The
// members are public because the row lambdas of RefusalsStoreAndSendNothing reach them through a
// StartupMeetingTest pointer, which protected access would not allow.
class StartupMeetingTest : public ::testing::Test {
 public:
  void SetUp() override {
    // A fatal failure inside a helper only leaves that helper; the wrapper makes it end SetUp too.
    ASSERT_NO_FATAL_FAILURE(ServeJoin(server));
    ASSERT_TRUE(data.Init(AppPump(), nullptr));
    // The action works on a pointer to data, so data is initialised first and the action is
    // destroyed before it.
    action = std::make_unique<meetingcore::StartupMeeting>(&data, AppPump());
    action->AddStartupMeetingNotify(&listener);
  }
  void TearDown() override {
    // The order matters: stop the running login, destroy the action, then close the two sessions
    // it used.
    action->Cancel();
    action.reset();
    data.FrontServer().Closed();
    data.MeetingServer().Closed();
    // Runs what is still queued while data and the listener exist, so no callback is left over for
    // the next test.
    platform::ProcessMainLoop().RunUntilIdle();
  }
  bool SetServer() { return action->SetStartupServerInfo(Wide(server.AddrLink())); }
  // A complete login for the room, with both passwords set. Tests that need a login with gaps
  // start from an empty LoginParam instead.
  LoginParam RoomLogin(uint32_t room = 801) {
    LoginParam login;
    login.account_type = 1;
    login.user_name = L"alice";
    login.password = Wide(kStartupPassword);
    login.room_id = room;
    login.room_password = Wide(kStartupRoomPassword);
    return login;
  }
  // Pumps the main loop for up to ten seconds. A line recorded earlier also counts, so a test that
  // waits for the same line twice has to clear listener.calls in between.
  bool WaitFor(const std::string& line) {
    return Pump([&] { return listener.Saw(line); });
  }
  meetingcore::IMeetingConfig* Config() { return data.GetMeetingConfig(); }
  // The last command of this id the server received.
  std::string Received(int32_t id) {
    std::string text;
    // Later matches overwrite earlier ones. With no match the text stays empty, so a search in it
    // finds nothing and the check fails.
    for (const auto& command : server.Commands())
      if (command.commandId == id) text = command.text;
    return text;
  }

  KnownProduct product;
  FakeConfServer server{Framework()};
  meetingcore::MeetingDataContainer data;
  std::unique_ptr<meetingcore::StartupMeeting> action;
  // Declared last and so destroyed first, which is why TearDown resets the action itself instead
  // of leaving it to the destructors.
  StartupListener listener;
};

// With true as its second argument ConnectServer runs every stage by itself, and the listener gets
// no "user", "room" or "meeting" line on success.
TEST_F(StartupMeetingTest, AutomaticRoadSeesOnlyProgressAndCompletion) {
  ASSERT_TRUE(SetServer());
  ASSERT_EQ(action->ConnectServer(RoomLogin(), true), meetingcore::LPE_NONE);
  EXPECT_TRUE(action->AutoLogin());
  ASSERT_TRUE(WaitFor("complete 0")) << ::testing::PrintToString(listener.calls);
  // Stage 4 is absent because it is told only when the server answers the room login with 6617.
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"progress 1", "progress 2", "progress 3", "progress 5",
                                                      "complete 0"}));
  EXPECT_EQ(action->LoginState(), meetingcore::LS_STARTUP_COMPLETED);
  // The server records commands on a thread of its own, so the list is read only after three have
  // arrived.
  ASSERT_TRUE(server.WaitForCommands(3, 10000));
  // User login, room request and room login, in that order; each one needs the reply to the one
  // before.
  EXPECT_EQ(CommandIds(server.Commands()), (std::vector<int32_t>{30000, 30004, 6501}));
  // The login reply is stored: the room record, and the room's name from 6601.
  ASSERT_NE(Config()->ReadRoomInfo(), nullptr);
  EXPECT_EQ(Config()->ReadRoomInfo()->dwRoomUserID, 5001u);
  EXPECT_EQ(Config()->ReadRoomInfo()->dwAppID, 11u);
  EXPECT_EQ(Config()->ReadRoomInfo()->strRoomName, L"Blue");
  EXPECT_NE(Received(30004).find("<RoomAppID val=\"11\""), std::string::npos) << Received(30004);
  EXPECT_NE(Received(30004).find("node-1"), std::string::npos) << "node from the user login: " << Received(30004);
}

// The room server names its address as "TCP:host:port;": the session's link ends each
// address with one ";", never two.
TEST(StartupRoomLink, EachAddressEndsInOneSeparator) {
  // Separators at the end of an address are stripped and one is put back, so ";;" becomes ";". An
  // address that is empty after stripping adds nothing, which is why ";" alone gives an empty
  // link.
  const struct {
    std::vector<std::string> addresses;
    const char* link;
  } cases[] = {
      {{"TCP:10.0.0.1:1089;"}, "TCP:10.0.0.1:1089;"},
      {{"TCP:10.0.0.1:1089"}, "TCP:10.0.0.1:1089;"},
      {{"TCP:10.0.0.1:1089;;"}, "TCP:10.0.0.1:1089;"},
      {{"TCP:a:1;", "", "TCP:b:2"}, "TCP:a:1;TCP:b:2;"},
      {{";"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<meetingcore::RoomServiceEntry> services;
    for (const std::string& address : c.addresses) {
      meetingcore::RoomServiceEntry entry;
      entry.strAddress = address;
      services.push_back(entry);
    }
    EXPECT_EQ(meetingcore::StartupMeeting::RoomSessionLink(services), c.link) << ::testing::PrintToString(c.addresses);
  }
}

TEST_F(StartupMeetingTest, TheRoomSessionsLinkHasNoEmptyItem) {
  ASSERT_TRUE(SetServer());
  ASSERT_EQ(action->ConnectServer(RoomLogin(), true), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("complete 0")) << ::testing::PrintToString(listener.calls);
  const std::string link = server.AddrLink();  // "TCP:host:port;", as join.script names it
  // The link is read back from the log line written when the room session is created. The recorder
  // serves the whole program, so the search includes this server's own link.
  EXPECT_EQ(Log().CountContaining("ServerMsgProcessor::Create2 link:" + link + ", "), 1u);
  EXPECT_EQ(Log().CountContaining(";;"), 0u);
}

// Walks the same login by hand: after each stage the action waits until the test makes the next
// call.
TEST_F(StartupMeetingTest, ManualRoadStopsForTheUserInterface) {
  // Replaces the reply to the room list request. The adjacent raw strings join into one command
  // with two rooms under a top node.
  server.OnCommand(30002, {FakeConfReply{R"(<cmd id="30003"><Result val="0"/><RoomNodeID val="tree-7"/>)"
                                         R"(<IsTopNode val="1"/><RoomInfo><RoomID val="801"/></RoomInfo>)"
                                         R"(<RoomInfo><RoomID val="802"/></RoomInfo></cmd>)"}});
  ASSERT_TRUE(SetServer());
  // This overload only signs the user in; no room is asked for until WillStartup.
  ASSERT_EQ(action->ConnectServer(L"alice", Wide(kStartupPassword)), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("user 0"));
  EXPECT_EQ(action->LoginState(), meetingcore::LS_USER_LOGINED);
  // Too early, since no room is allocated yet. The refusal leaves the state alone and the calls
  // below go on from it.
  EXPECT_EQ(action->Startup(L""), meetingcore::LPE_NOT_ROOM_ALLOCED);
  ASSERT_EQ(action->QueryRoomList(), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("list 0 1 801 802"));
  // Sends 30004 for room 801; its reply reaches the listener as "room 0 801".
  ASSERT_EQ(action->WillStartup(801, L"", false, ""), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("room 0 801"));
  EXPECT_EQ(action->LoginState(), meetingcore::LS_ROOM_ALLOCED);
  ASSERT_EQ(action->Startup(Wide(kStartupRoomPassword)), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("complete 0"));
  // Stage 2 belongs to the automatic road. Here the "user", "list" and "room" lines mark those
  // steps instead.
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"progress 1", "user 0", "list 0 1 801 802", "room 0 801",
                                                      "progress 3", "progress 5", "complete 0"}));
  EXPECT_EQ(CommandIds(server.Commands()), (std::vector<int32_t>{30000, 30002, 30004, 6501}));
  EXPECT_NE(Received(6501).find(kStartupRoomPassword), std::string::npos) << "the room password reaches the server";

  // Done leaves the front server and keeps the meeting session for the room.
  action->Done();
  // The four commands from above plus the two that Done sends to the front server.
  ASSERT_TRUE(server.WaitForCommands(6, 10000));
  EXPECT_EQ(server.Commands()[4].commandId, 30008);
  EXPECT_EQ(server.Commands()[5].commandId, 30010);
  EXPECT_NE(data.MeetingServer().SessionId(), 0);
  EXPECT_EQ(data.FrontServer().SessionId(), 0);
  EXPECT_EQ(action->LoginState(), meetingcore::LS_NONE);
}

TEST_F(StartupMeetingTest, RefusalsStoreAndSendNothing) {
  struct Row {
    const char* name;
    // A plain function pointer, so the lambdas can't capture the fixture and get it as an
    // argument.
    int32_t (*call)(StartupMeetingTest*);
    int32_t expected;
  };
  // The row without a server has to come first, because later rows call SetServer on the same
  // action.
  const Row rows[] = {
      {"no server", [](StartupMeetingTest* t) { return t->action->ConnectServer(t->RoomLogin(), true); },
       meetingcore::LPE_SERVER_PARAM},
      {"no user name",
       [](StartupMeetingTest* t) {
         t->SetServer();
         return t->action->ConnectServer(L"", L"pw");
       },
       meetingcore::LPE_USER_NAME},
      {"no password",
       [](StartupMeetingTest* t) {
         t->SetServer();
         return t->action->ConnectServer(L"alice", L"");
       },
       meetingcore::LPE_USER_PASSWORD},
      {"no room",
       [](StartupMeetingTest* t) {
         t->SetServer();
         // A login left at its defaults names no room, which is what this row is refused for.
         LoginParam login;
         return t->action->ConnectServer(login, true);
       },
       meetingcore::LPE_ROOM_ID},
      {"not logged in",
       [](StartupMeetingTest* t) { return t->action->WillStartup(801, L"", false, ""); },
       meetingcore::LPE_NOT_USER_LOGINED},
      {"room list not logged in", [](StartupMeetingTest* t) { return t->action->QueryRoomList(); },
       meetingcore::LPE_NOT_USER_LOGINED},
      {"startup not logged in", [](StartupMeetingTest* t) { return t->action->Startup(L""); },
       meetingcore::LPE_NOT_USER_LOGINED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Blanks the stored login before each row, so a user name found afterwards can only come from
    // that row's call.
    Config()->WriteLoginParam(LoginParam{});
    EXPECT_EQ(row.call(this), row.expected);
    EXPECT_EQ(action->LoginState(), meetingcore::LS_NONE);
    EXPECT_EQ(Config()->ReadLoginParam()->user_name, L"") << "nothing stored";
    EXPECT_EQ(data.FrontServer().SessionId(), 0) << "no session";
  }
  // Checked once after the loop and so for all rows together: a refusal is told by the return
  // value alone.
  EXPECT_TRUE(listener.calls.empty());
  EXPECT_TRUE(server.Commands().empty());
}

TEST_F(StartupMeetingTest, RefusalsInTheWrongState) {
  // Signed in by room number: busy, no room list, room not allocated yet.
  server.OnCommand(30004, {});
  ASSERT_TRUE(SetServer());
  LoginParam byNumber;
  // Only the room number is set; user name and password stay empty, and this form of login is
  // accepted without them.
  byNumber.room_id = 801;
  // With false the road stops after the user login, as in the manual case.
  ASSERT_EQ(action->ConnectServer(byNumber, false), meetingcore::LPE_NONE);
  // Both overloads are refused while a login is running, even though their arguments are complete.
  EXPECT_EQ(action->ConnectServer(RoomLogin(), true), meetingcore::LPE_BUSY);
  EXPECT_EQ(action->ConnectServer(L"bob", L"pw"), meetingcore::LPE_BUSY);
  FakeStartupStep step(1);
  // The list of steps is closed once a login has started, so adding and removing both answer 0.
  EXPECT_EQ(action->AddStartupStep(&step), 0) << "after ConnectServer";
  EXPECT_EQ(action->RemoveStartupStep(&step), 0);
  ASSERT_TRUE(WaitFor("user 0"));
  // The user is logged in by now, but a login by room number has no account whose rooms could be
  // listed.
  EXPECT_EQ(action->QueryRoomList(), meetingcore::LPE_ACCOUNT_TYPE);
  EXPECT_EQ(action->Startup(L""), meetingcore::LPE_NOT_ROOM_ALLOCED);
  // Shows that the refused calls above sent nothing: the user login is still the only command.
  EXPECT_EQ(CommandIds(server.Commands()), (std::vector<int32_t>{30000}));
  EXPECT_FALSE(action->SetStartupServerInfo(L"tcp:127.0.0.1:1;")) << "only while idle";
}

TEST_F(StartupMeetingTest, EmptyServiceListCannotStartTheRoomSession) {
  // A successful reply that names the room but carries no Server element, so the room record ends
  // up without an address.
  server.OnCommand(30004, {FakeConfReply{R"(<cmd id="30005"><Result val="0"/><RoomID val="801"/>)"
                                         R"(<RoomUserID val="5001"/></cmd>)"}});
  ASSERT_TRUE(SetServer());
  ASSERT_EQ(action->ConnectServer(L"alice", Wide(kStartupPassword)), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("user 0"));
  ASSERT_EQ(action->WillStartup(801, L"", false, ""), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("room 0 801"));
  // Allocation succeeded, and the missing address matters only now that a session has to be made
  // from it.
  EXPECT_EQ(action->Startup(L""), meetingcore::LPE_CREATE_ROOM_SESSION);
  // The caller learns of the failure twice, through the return value and through this listener
  // line.
  EXPECT_EQ(listener.calls.back(), "error 1 1");
  EXPECT_EQ(action->LoginState(), meetingcore::LS_ROOM_LOGIN_FAILED);
  EXPECT_EQ(data.MeetingServer().SessionId(), 0);
}

TEST_F(StartupMeetingTest, AutomaticRoadReportsARoomSessionThatCannotStart) {
  // A service address no session can be made of.
  server.OnCommand(30004, {FakeConfReply{R"(<cmd id="30005"><Result val="0"/><RoomID val="801"/>)"
                                         R"(<Server><SrvAddr val=";"/><SrvName val="room"/></Server></cmd>)"}});
  ASSERT_TRUE(SetServer());
  ASSERT_EQ(action->ConnectServer(RoomLogin(), true), meetingcore::LPE_NONE);
  // On this road the test makes no Startup call whose return value could tell of the failure, so
  // the listener line has to.
  ASSERT_TRUE(WaitFor("error 1 1")) << ::testing::PrintToString(listener.calls);
  // The road ends before "progress 3", as the room login never starts.
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"progress 1", "progress 2", "error 1 1"}));
  EXPECT_EQ(action->LoginState(), meetingcore::LS_ROOM_LOGIN_FAILED);
}

TEST_F(StartupMeetingTest, AutomaticRoadReportsARoomSessionRefusedAtOnce) {
  // A session manager that cannot make the room session: Create2 answers 0 at once, so
  // no session event would ever tell the listeners.
  testsupport::JournalingSessionManager refusing{Components().GetSessionManager()};
  // Only application 11, the room side, is refused. The front session is still made, so the road
  // gets as far as the room.
  refusing.refusedApp = 11;
  // The manager is passed to Init, so this test needs a container of its own beside the fixture's.
  meetingcore::MeetingDataContainer own;
  ASSERT_TRUE(own.Init(AppPump(), nullptr, &refusing));
  StartupListener heard;
  {
    // Lives in an inner block so that it is destroyed before the sessions of own are closed below,
    // the order TearDown keeps as well.
    meetingcore::StartupMeeting road(&own, AppPump());
    road.AddStartupMeetingNotify(&heard);
    ASSERT_TRUE(road.SetStartupServerInfo(Wide(server.AddrLink())));
    ASSERT_EQ(road.ConnectServer(RoomLogin(), true), meetingcore::LPE_NONE);
    // Two journal entries are awaited: the front session that was made and the room session that
    // was refused.
    ASSERT_TRUE(Pump([&] { return refusing.journal.size() >= 2; })) << ::testing::PrintToString(refusing.journal);
    // Lets anything queued by the refusal run before the listener's lines are compared.
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_EQ(refusing.journal.back(), "create 0") << "the room session was refused";
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"progress 1", "progress 2", "error 1 1"}));
    EXPECT_EQ(road.LoginState(), meetingcore::LS_ROOM_LOGIN_FAILED);
    EXPECT_EQ(own.MeetingServer().SessionId(), 0);
    road.Cancel();
  }
  own.FrontServer().Closed();
  own.MeetingServer().Closed();
  platform::ProcessMainLoop().RunUntilIdle();
}

// The user asks for room 801 and the server answers for 999. The reply carries result 0 and a
// service address, so the room number is its only mismatch.
TEST_F(StartupMeetingTest, ReplyForAnotherRoomIsDropped) {
  server.OnCommand(30004, {FakeConfReply{R"(<cmd id="30005"><Result val="0"/><RoomID val="999"/>)"
                                         R"(<Server><SrvAddr val="tcp:127.0.0.1:1"/></Server></cmd>)"}});
  ASSERT_TRUE(SetServer());
  ASSERT_EQ(action->ConnectServer(L"alice", Wide(kStartupPassword)), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("user 0"));
  ASSERT_EQ(action->WillStartup(801, L"", false, ""), meetingcore::LPE_NONE);
  // No listener line comes for a dropped reply, so the state is what the test can wait for.
  ASSERT_TRUE(Pump([&] { return action->LoginState() == meetingcore::LS_ROOM_ALLOCED; }));
  // Gives a late listener call the chance to show up before the test claims that there was none.
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"progress 1", "user 0"}));
  EXPECT_EQ(Config()->ReadRoomInfo()->dwRoomID, 0u) << "no room record stored";
}

TEST_F(StartupMeetingTest, RefusedRoomLoginByNumberRemembersTheNumber) {
  // The room server refuses the login with a result other than 0, which is passed on unchanged as
  // "meeting 8469".
  server.OnCommand(6501, {FakeConfReply{R"(<cmd id="6601"><Result val="8469"/></cmd>)"}});
  ASSERT_TRUE(SetServer());
  LoginParam byNumber;
  byNumber.room_id = 801;
  // The login holds nothing but the number, and the number is what ends up in the settings
  // although the login fails.
  ASSERT_EQ(action->ConnectServer(byNumber, true), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("meeting 8469")) << ::testing::PrintToString(listener.calls);
  EXPECT_EQ(action->LoginState(), meetingcore::LS_ROOM_LOGIN_FAILED);
  EXPECT_EQ(data.MeetingServer().SessionId(), 0);
  std::wstring doc = meetingcore::KQApplication::GetInstance()->Config().GetDocFolder();
  // Narrowing each wide character to a char works for plain ASCII paths such as the temporary
  // folder set at start-up.
  const std::string db = std::string(doc.begin(), doc.end()) + "/LocalSettings.db";
  // Reads the database with the command line tool and so checks the file itself, not a value held
  // in memory.
  const std::string out =
      testsupport::ShellOutput("sqlite3 '" + db + "' \"SELECT number FROM room_number WHERE number='801'\"");
  // The tool ends each row with a line break, so this also proves that the number is stored
  // exactly once.
  EXPECT_EQ(out, "801\n");
}

TEST_F(StartupMeetingTest, AssistantTerminalNeedsTheRoomToAllowIt) {
  // Changes the product record for this test only through the fixture's product member; the type
  // set here is what makes the room's EnableAssistUser count.
  product.Set([](meetingcore::ProductInfo* info) { info->nTerminalType2 = 16; });
  // The server itself accepts the login with result 0, but the room record says that such
  // terminals are not enabled.
  server.OnCommand(6501, {FakeConfReply{R"(<cmd id="6601"><Result val="0"/><RoomInfo><Name val="Blue"/>)"
                                        R"(<EnableAssistUser val="0"/></RoomInfo></cmd>)"}});
  ASSERT_TRUE(SetServer());
  ASSERT_EQ(action->ConnectServer(RoomLogin(), true), meetingcore::LPE_NONE);
  // The refusal is decided on the client, so the listener gets -1 and not a result sent by the
  // server.
  ASSERT_TRUE(WaitFor("meeting -1")) << ::testing::PrintToString(listener.calls);
  EXPECT_EQ(action->LoginState(), meetingcore::LS_ROOM_LOGIN_FAILED);
  EXPECT_FALSE(listener.Saw("progress 5"));
}

TEST_F(StartupMeetingTest, WaitingForTheHostIsStageFour) {
  // Answers the room login with 6617 in place of 6601, so the login is neither accepted nor
  // refused.
  server.OnCommand(6501, {FakeConfReply{R"(<cmd id="6617"/>)"}});
  ASSERT_TRUE(SetServer());
  ASSERT_EQ(action->ConnectServer(RoomLogin(), true), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("progress 4")) << ::testing::PrintToString(listener.calls);
  // The login stays open after stage 4; TearDown then cancels it.
  EXPECT_EQ(action->LoginState(), meetingcore::LS_ROOM_LOGINING);
}

TEST_F(StartupMeetingTest, LanguageChoosesTheCodePage) {
  struct Row {
    int32_t language;
    const char* code;
  };
  meetingcore::AppConfig& config = meetingcore::KQApplication::GetInstance()->Config();
  // The configuration belongs to the whole process, so the language is remembered and put back
  // after the loop.
  const int32_t saved = config.GetLanguage();
  // Each pair is a language setting and the LanCode the room login must carry for it, for example
  // 1028 with 950.
  for (const Row& row : {Row{1028, "950"}, Row{1041, "936"}, Row{1033, "1252"}}) {
    SCOPED_TRACE(row.language);
    config.SetLanguage(row.language);
    // Without this the "complete 0" of the round before would end the wait at once.
    listener.calls.clear();
    // Brings the action back to idle. Otherwise the next round's server setting and ConnectServer
    // would be refused.
    action->Cancel();
    ASSERT_TRUE(SetServer());
    ASSERT_EQ(action->ConnectServer(RoomLogin(), true), meetingcore::LPE_NONE);
    ASSERT_TRUE(WaitFor("complete 0")) << ::testing::PrintToString(listener.calls);
    // Received gives the last 6501, which is the one of this round.
    EXPECT_NE(Received(6501).find(std::string("<LanCode val=\"") + row.code + "\""), std::string::npos)
        << Received(6501);
  }
  config.SetLanguage(saved);
}

// Start-up steps run after the room login, and completion is told only when none of them is
// pending.
TEST_F(StartupMeetingTest, StepsHoldTheCompletion) {
  FakeStartupStep pending(meetingcore::kStepPending), done(meetingcore::kStepDone);
  // The return value is the number of steps after the call: 0 for a null step, then 1 and 2.
  EXPECT_EQ(action->AddStartupStep(nullptr), 0);
  EXPECT_EQ(action->AddStartupStep(&pending), 1);
  EXPECT_EQ(action->AddStartupStep(&done), 2);
  ASSERT_TRUE(SetServer());
  ASSERT_EQ(action->ConnectServer(RoomLogin(), true), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("progress 5"));
  // Both steps are started without waiting for each other, so the pending one doesn't hold up the
  // second.
  ASSERT_TRUE(Pump([&] { return pending.started == 1 && done.started == 1; }));
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_FALSE(listener.Saw("complete 0")) << "one step is pending";
  // The finished step alone doesn't move the state on.
  EXPECT_EQ(action->LoginState(), meetingcore::LS_STARTUP_RUNNING);
  // The step reports from a thread of its own.
  pending.result = meetingcore::kStepFailed;
  // The result is set before the report, as OnStepResult passes only the step and the new value
  // has to be there to read. The join ends the thread before pending or the action can go away.
  std::thread([&] { pending.notify->OnStepResult(&pending); }).join();
  // One failed step is enough to complete with 1 instead of 0.
  ASSERT_TRUE(WaitFor("complete 1"));
  EXPECT_EQ(action->LoginState(), meetingcore::LS_STARTUP_STEP_FAILED);
  action->Cancel();
  // The sum takes in both steps, including the one that was done as soon as it started.
  EXPECT_EQ(pending.cancelled + done.cancelled, 2) << "Cancel cancels every active step";
  // After Cancel the list is open again. Here 1 means that the step was removed; it isn't a count
  // of what is left.
  EXPECT_EQ(action->RemoveStartupStep(&pending), 1);
  EXPECT_EQ(action->RemoveStartupStep(&done), 1);
}

TEST_F(StartupMeetingTest, NoStepsCompletesAtOnce) {
  FakeStartupStep removed(meetingcore::kStepPending);
  // Adding and then removing leaves an empty list, which also shows that a removed step is truly
  // forgotten: it is neither started nor cancelled below.
  EXPECT_EQ(action->AddStartupStep(&removed), 1);
  EXPECT_EQ(action->RemoveStartupStep(&removed), 1);
  ASSERT_TRUE(SetServer());
  ASSERT_EQ(action->ConnectServer(RoomLogin(), true), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("complete 0"));
  EXPECT_EQ(removed.started, 0);
  action->Cancel();
  EXPECT_EQ(removed.cancelled, 0);
}

// Runs the fixture once for each front server version, given as text and placed in the login
// reply.
class StartupMeetingCancel : public StartupMeetingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StartupMeetingCancel, CancelWhileTheRoomLoginRunsLeavesBothServers) {
  const std::string version = GetParam();
  // The version goes into the ver attribute of 30001, and Cancel's commands to the front server
  // depend on it.
  server.OnCommand(30000, {FakeConfReply{R"(<cmd id="30001" ver=")" + version +
                                         R"("><Result val="0"/><LocalUserID val="4001"/><LocalNodeID val="node-1"/></cmd>)"}});
  // Gives the room a real id that differs from the requested one, plus a node and a token, so the
  // release command can be checked for each of them.
  server.OnCommand(30004, {FakeConfReply{R"(<cmd id="30005"><Result val="0"/><RealRoomID val="7801"/>)"
                                         R"(<RoomID val="801"/><RoomNodeID val="room-node"/><Token val="tok-1"/>)"
                                         R"(<Server><SrvAddr val="TCP:{self};"/><SrvName val="room"/></Server></cmd>)"}});
  // With no reply to 6501 the room login keeps running until the test cancels it.
  server.OnCommand(6501, {});
  ASSERT_TRUE(SetServer());
  ASSERT_EQ(action->ConnectServer(RoomLogin(), true), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("progress 3"));
  // 6501 left in the same call that told progress 3; the server records on its own thread.
  ASSERT_TRUE(server.WaitForCommands(3, 10000)) << ::testing::PrintToString(CommandIds(server.Commands()));
  ASSERT_EQ(action->LoginState(), meetingcore::LS_ROOM_LOGINING);
  action->Cancel();
  // Cancel has finished on return: idle state and both session ids at 0, without pumping the loop.
  EXPECT_EQ(action->LoginState(), meetingcore::LS_NONE);
  EXPECT_EQ(data.FrontServer().SessionId(), 0);
  EXPECT_EQ(data.MeetingServer().SessionId(), 0);
  // Version 2.0 adds 30006, which gives the allocated room back, before the two commands that
  // leave the front server. The older version goes straight to those two.
  const std::vector<int32_t> expected = version == "2.0"
                                            ? std::vector<int32_t>{30000, 30004, 6501, 6505, 30006, 30008, 30010}
                                            : std::vector<int32_t>{30000, 30004, 6501, 6505, 30008, 30010};
  ASSERT_TRUE(server.WaitForCommands(expected.size(), 10000)) << ::testing::PrintToString(CommandIds(server.Commands()));
  // The two sessions' commands arrive on two connections: compare each server's order.
  std::vector<int32_t> front, room, wantFront, wantRoom;
  // Ids below 10000 belong to the room server and the rest to the front server. 6501 and 6505 go
  // to room, 30000 and 30008 to front, each list keeping its own order.
  for (int32_t id : CommandIds(server.Commands())) (id < 10000 ? room : front).push_back(id);
  for (int32_t id : expected) (id < 10000 ? wantRoom : wantFront).push_back(id);
  EXPECT_EQ(front, wantFront);
  EXPECT_EQ(room, wantRoom);
  if (version == "2.0") {
    // The room is given back by its real id 7801, not by the 801 the user asked for.
    EXPECT_NE(Received(30006).find("<RoomID val=\"7801\" /><RoomNodeID val=\"room-node\" /><Token val=\"tok-1\""),
              std::string::npos)
        << Received(30006);
  }
}

INSTANTIATE_TEST_SUITE_P(FrontVersions, StartupMeetingCancel, ::testing::Values("2.0", "1.9"));

// Takes both ways of signing in, a full LoginParam first and then name and password step by step,
// so the log lines of either road are covered.
TEST_F(StartupMeetingTest, NoPasswordReachesTheLog) {
  ASSERT_TRUE(SetServer());
  ASSERT_EQ(action->ConnectServer(RoomLogin(), false), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("user 0"));
  action->Cancel();
  // The second sign-in waits for "user 0" again, and the line from the first would satisfy it at
  // once.
  listener.calls.clear();
  ASSERT_TRUE(SetServer());
  ASSERT_EQ(action->ConnectServer(L"alice", Wide(kStartupPassword)), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("user 0"));
  // The room password is handed over here and once more in Startup, so both calls have the chance
  // to log it.
  ASSERT_EQ(action->WillStartup(801, Wide(kStartupRoomPassword), false, ""), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("room 0 801"));
  ASSERT_EQ(action->Startup(Wide(kStartupRoomPassword)), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("complete 0"));
  // Proves that the passwords were really in use; a log without them would say little if they had
  // never been sent.
  EXPECT_NE(Received(30000).find(kStartupPassword), std::string::npos) << "the server got the real one";
  EXPECT_NE(Received(6501).find(kStartupRoomPassword), std::string::npos);
  // The masked lines must be present, which shows that these calls are logged and the searches
  // below look at a log that covers them.
  EXPECT_GT(Log().CountContaining("acount:[alice,******]"), 0u);
  EXPECT_GT(Log().CountContaining("Startup state:9, ******."), 0u);
  EXPECT_EQ(Log().CountContaining(kStartupPassword), 0u);
  // Prints each offending line in full, where the counts around it would only give a number.
  for (const std::string& line : Log().Lines())
    if (line.find(kStartupPassword) != std::string::npos || line.find(kStartupRoomPassword) != std::string::npos ||
        line.find("tok-1") != std::string::npos)
      ADD_FAILURE() << line;
  EXPECT_EQ(Log().CountContaining(kStartupRoomPassword), 0u);
  EXPECT_EQ(Log().CountContaining("tok-1"), 0u);
}

// ---- switch ----

class SwitchMeetingTest : public StartupMeetingTest {
 protected:
  void SetUp() override {
    StartupMeetingTest::SetUp();
    // The base SetUp attached the listener to the plain action; it is taken off before that action
    // goes.
    action->RemoveStartupMeetingNorify(&listener);
    action.reset();
    ASSERT_TRUE(child.Init(AppPump(), &data));
    switched = std::make_unique<meetingcore::SwitchMeeting>(&child, AppPump());
    switched->AddStartupMeetingNotify(&listener);
    // The base TearDown calls Cancel on action without a null check, so a new one without a
    // listener takes its place.
    action = std::make_unique<meetingcore::StartupMeeting>(&data, AppPump());
  }
  void TearDown() override {
    // The switch goes before the session it used is closed. The base TearDown then drains the loop
    // while child still exists.
    switched.reset();
    child.MeetingServer().Closed();
    StartupMeetingTest::TearDown();
  }
  // The target room's records, as the module that orders the switch writes them.
  void WriteTarget(const std::string& service) {
    meetingcore::RoomInfo room;
    room.dwRoomID = 9001;
    room.dwRoomUserID = 5001;
    room.dwAppID = 11;
    // An empty service leaves the room without an address, which makes the next Startup fail to
    // create its session.
    if (!service.empty()) room.lsService.push_back({service, L"room"});
    child.GetMeetingConfig()->WriteRoomInfo(room);
    // The login has to name the same room as the record above.
    LoginParam login = RoomLogin(9001);
    child.GetMeetingConfig()->WriteLoginParam(login);
  }

  meetingcore::MeetingDataContainer child;
  std::unique_ptr<meetingcore::SwitchMeeting> switched;
};

TEST_F(SwitchMeetingTest, StartupIsAcceptedAtOnce) {
  // A switch begins with its room already allocated, so Startup needs no ConnectServer or
  // WillStartup before it.
  EXPECT_EQ(switched->LoginState(), meetingcore::LS_ROOM_ALLOCED);
  WriteTarget(server.AddrLink());
  ASSERT_EQ(switched->Startup(L""), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("complete 0")) << ::testing::PrintToString(listener.calls);
  // Stages 1 and 2 belong to the front server and don't occur here.
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"progress 3", "progress 5", "complete 0"}));
  // The room login is the only command, so the front server isn't contacted at all.
  EXPECT_EQ(CommandIds(server.Commands()), (std::vector<int32_t>{6501}));
  switched->Done();
  // Done returns to the switch's own resting state, where a plain start-up would go to LS_NONE.
  EXPECT_EQ(switched->LoginState(), meetingcore::LS_ROOM_ALLOCED);
  EXPECT_NE(child.MeetingServer().SessionId(), 0) << "the room keeps its session";
}

TEST_F(SwitchMeetingTest, FrontOperationsAreNotSupported) {
  // Kept as a pointer and compared at the end, to show that the refused calls didn't replace the
  // server record.
  const meetingcore::ServerParam* before = child.GetMeetingConfig()->ReadServerParam(1);
  EXPECT_EQ(switched->ConnectServer(L"alice", L"pw"), meetingcore::LPE_NOT_SUPPORTED);
  EXPECT_EQ(switched->QueryRoomList(), meetingcore::LPE_NOT_SUPPORTED);
  EXPECT_EQ(switched->SwitchOperation(9001), meetingcore::LPE_NOT_SUPPORTED);
  EXPECT_EQ(switched->SwitchOperation(9001, 11, 1), meetingcore::LPE_NOT_SUPPORTED);
  EXPECT_EQ(switched->LoginState(), meetingcore::LS_ROOM_ALLOCED);
  // This overload answers busy and not "not supported", as a plain action does when it isn't idle.
  EXPECT_EQ(switched->ConnectServer(RoomLogin(), true), meetingcore::LPE_BUSY);
  EXPECT_FALSE(switched->SetStartupServerInfo(L"tcp:127.0.0.1:1;"));
  EXPECT_FALSE(switched->SetStartupServerInfo(L"127.0.0.1", 1));
  EXPECT_EQ(child.GetMeetingConfig()->ReadServerParam(1), before);
  EXPECT_TRUE(server.Commands().empty());
}

// Covers two kinds of failure in a row: a session that can't be made and a login that the server
// refuses.
TEST_F(SwitchMeetingTest, CancelAfterAFailedLoginAllowsASecondStartup) {
  WriteTarget("");
  EXPECT_EQ(switched->Startup(L""), meetingcore::LPE_CREATE_ROOM_SESSION);
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"error 1 1"}));
  server.OnCommand(6501, {FakeConfReply{R"(<cmd id="6601"><Result val="8000"/></cmd>)"}});
  WriteTarget(server.AddrLink());
  // Accepted without a Cancel in between, because the first attempt failed before any session
  // existed.
  ASSERT_EQ(switched->Startup(L""), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("meeting 8000"));
  EXPECT_EQ(switched->LoginState(), meetingcore::LS_ROOM_LOGIN_FAILED);
  // Clears the failed state and brings the switch back to where Startup is accepted.
  switched->Cancel();
  EXPECT_EQ(switched->LoginState(), meetingcore::LS_ROOM_ALLOCED);
  std::string error;
  // Loads the normal replies again, replacing the refusal set for 6501 above.
  ASSERT_TRUE(server.LoadScript(std::string(CORVA_TEST_DATA) + "/confserver/join.script", &error)) << error;
  ASSERT_EQ(switched->Startup(L""), meetingcore::LPE_NONE);
  ASSERT_TRUE(WaitFor("complete 0"));
  ASSERT_TRUE(server.WaitForCommands(2, 10000));
  const auto commands = server.Commands();
  // The two commands are the refused login and the accepted one. Different ids show that the
  // session of the failed attempt wasn't used again.
  EXPECT_NE(commands[0].sessionId, commands[1].sessionId) << "a new meeting session";
}

}  // namespace
}  // namespace sessiontest
