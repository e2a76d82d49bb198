// The entrance query against the fake conference server on loopback: what the
// listeners are told, the states, that every end closes the session, and the start
// conditions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/JournalingSessionManager.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/EntranceServer.h"

namespace sessiontest {
namespace {

using meetingcore::EntranceServer;
using testsupport::FakeConfReply;
using testsupport::FakeConfServer;

// Runs entrance queries from an EntranceServer to a fake conference server and checks the outcome
// three ways: what the listeners recorded, which state the query is in, and whether its session is
// gone. Connect only starts a query; the session's creation, the request and the notices follow as
// the test pumps the main loop, while the fake server works on its own thread. Tests therefore
// script the reply before Connect, read the session id before pumping, and wait with Pump or a
// server wait before checking. The last tests check the server record and the shared instance
// without contacting any server.
constexpr uint16_t kEntranceApp = 8;
// The address and the resolve entry are matched up by the client: the expected result is host
// "cfg.example:8080" with port 8080 and the two 10.0.0.x addresses in this order.
const char* const kUsable =
    R"(<cmd id="1100"><PlatformType val="2"/><Version val="7.1"/><ConfigCenterAddr val="http://cfg.example:8080"/>)"
    R"(<ConfigCenterResolve val="8080:10.0.0.1,10.0.0.2"/></cmd>)";

// Keeps each notice together with the server's state at the moment of the call. The state has to
// be sampled inside the callback, because the server is back at LS_NONE soon afterwards. Without a
// server pointer the state is recorded as -1.
struct Listener final : meetingcore::IEntranceServerNotify {
  struct Query {
    std::wstring link, platform, version, address;
    meetingcore::HostResolve resolve;
    int32_t state = -1;
  };
  explicit Listener(EntranceServer* s = nullptr) : server(s) {}
  void OnQueryServer(const std::wstring& link, const std::wstring& platform, const std::wstring& version,
                     const std::wstring& address, const meetingcore::HostResolve& resolve) override {
    queries.push_back({link, platform, version, address, resolve, server ? server->State() : -1});
  }
  void OnEntranceServerError(int32_t code) override {
    errors.push_back(code);
    errorStates.push_back(server ? server->State() : -1);
  }
  EntranceServer* server;
  std::vector<Query> queries;
  std::vector<int32_t> errors;
  std::vector<int32_t> errorStates;
};

// Gives each test a started fake server and an idle EntranceServer with two listeners, so that a
// notice reaching only one of them shows up.
class EntranceQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start(kEntranceApp, SESSION_SECURITY_NONE));
    entrance.AddEntranceServerNotify(&first);
    entrance.AddEntranceServerNotify(&second);
  }
  // The listeners go first, so that nothing Cancel sets off is recorded. The loop is then drained
  // while the members still exist, since work left in it could otherwise run after they are
  // destroyed.
  void TearDown() override {
    entrance.ClearEntranceServerNotify();
    entrance.Cancel();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  std::wstring Port() const { return std::to_wstring(server.Port()); }
  // Both conditions are needed: an idle state with a session id still held would mean the query
  // ended without letting go of its session.
  bool Ended() {
    return Pump([&] { return entrance.State() == meetingcore::LS_NONE && entrance.SessionId() == 0; });
  }
  // The main loop runs the session's creation, which sends the request; the fake records
  // it on its own thread.
  bool RequestArrived(size_t count = 1) {
    // The pump comes first because the request is sent from main loop work, which a wait on the
    // server alone would not run. Leaving LS_CONNECT_ENTRANCE can also mean failure, so the
    // server's count is the real proof. That count covers every command since the server started,
    // so a second query in one test has to ask for 2.
    return Pump([&] { return entrance.State() != meetingcore::LS_CONNECT_ENTRANCE; }) &&
           server.WaitForCommands(count, 10000);
  }
  // The session manager no longer knows the session: the client closed it.
  static bool SessionGone(uint16_t id) {
    SESSION_INFO info{};
    // An id of 0 is rejected so that a query that never had a session cannot pass as one whose
    // session was closed.
    return id != 0 && Components().GetSessionManager()->GetSessionInfo(id, &info) < 0;
  }

  KnownProduct product;
  FakeConfServer server{Framework()};
  // Declared before the listeners, which take its address. They are destroyed before it, which is
  // another reason TearDown unregisters them.
  EntranceServer entrance{AppPump()};
  Listener first{&entrance}, second{&entrance};
};

TEST_F(EntranceQuery, UsableReplyReachesEveryListenerAndClosesTheSession) {
  server.OnCommand(1000, {FakeConfReply{kUsable}});
  ASSERT_TRUE(entrance.SetEntranceServerInfo(L"127.0.0.1", server.Port()));
  EXPECT_EQ(entrance.Record().nAppID, kEntranceApp);
  ASSERT_EQ(entrance.Connect(), meetingcore::LPE_NONE);
  EXPECT_EQ(entrance.State(), meetingcore::LS_CONNECT_ENTRANCE);
  // Taken now because the id is 0 once the query has ended, and SessionGone needs the old value.
  const uint16_t session = entrance.SessionId();
  ASSERT_TRUE(Pump([&] { return second.queries.size() == 1; }));
  for (Listener* listener : {&first, &second}) {
    ASSERT_EQ(listener->queries.size(), 1u);
    const Listener::Query& q = listener->queries[0];
    // The host and port given separately come back as a link, in the same form the other tests
    // pass in directly.
    EXPECT_EQ(q.link, L"tcp:127.0.0.1:" + Port() + L";");
    EXPECT_EQ(q.platform, L"2");
    EXPECT_EQ(q.version, L"7.1");
    EXPECT_EQ(q.address, L"http://cfg.example:8080");
    EXPECT_EQ(q.resolve.strHost, "cfg.example:8080");
    ASSERT_EQ(q.resolve.lsResolve.size(), 1u);
    EXPECT_EQ(q.resolve.lsResolve.front().nPort, 8080);
    EXPECT_EQ(q.resolve.lsResolve.front().lsAddress, (std::list<std::string>{"10.0.0.1", "10.0.0.2"}));
    // Listeners are told while the query is done but not yet reset; only afterwards does Ended see
    // LS_NONE.
    EXPECT_EQ(q.state, meetingcore::LS_QUERY_SERVER_DONE);
    EXPECT_TRUE(listener->errors.empty());
  }
  EXPECT_TRUE(Ended());
  EXPECT_TRUE(SessionGone(session));
  const std::vector<testsupport::FakeConfCommand> commands = server.Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].commandId, 1000);
  EXPECT_NE(commands[0].text.find("<TerminalType val=\"31\""), std::string::npos) << commands[0].text;
}

// A reply with an empty address still ends the query and closes the session, but silently: neither
// a result nor an error is reported.
TEST_F(EntranceQuery, ReplyWithoutAddressTellsNobody) {
  server.OnCommand(1000, {FakeConfReply{R"(<cmd id="1100"><PlatformType val="2"/><ConfigCenterAddr val=""/></cmd>)"}});
  ASSERT_TRUE(entrance.SetEntranceServerInfo(L"tcp:127.0.0.1:" + Port() + L";"));
  ASSERT_EQ(entrance.Connect(), meetingcore::LPE_NONE);
  const uint16_t session = entrance.SessionId();
  ASSERT_TRUE(RequestArrived());
  EXPECT_TRUE(Ended());
  EXPECT_TRUE(SessionGone(session));
  EXPECT_TRUE(first.queries.empty());
  EXPECT_TRUE(first.errors.empty()) << "the close that follows the reply is not an error";
  EXPECT_TRUE(second.errors.empty());
}

// No reply is scripted for command 1000, so the query stays in LS_QUERY_SERVER until the server
// closes the session.
TEST_F(EntranceQuery, ServerClosingBeforeTheReplyGivesMinusTwoAndTheNextConnectOpensAnewSession) {
  ASSERT_TRUE(entrance.SetEntranceServerInfo(L"127.0.0.1", server.Port()));
  ASSERT_EQ(entrance.Connect(), meetingcore::LPE_NONE);
  ASSERT_TRUE(RequestArrived());
  const uint16_t session = entrance.SessionId();
  EXPECT_EQ(entrance.State(), meetingcore::LS_QUERY_SERVER);
  ASSERT_TRUE(server.Server().WaitUntil([&] { return !server.Server().OpenSessions().empty(); }, 5000));
  server.Server().Close(server.Server().OpenSessions().back());
  ASSERT_TRUE(Pump([&] { return first.errors.size() == 1 && second.errors.size() == 1; }));
  EXPECT_EQ(first.errors, std::vector<int32_t>{-2});
  // The error is reported before the return to idle, so a listener sees the failed state and not
  // LS_NONE.
  EXPECT_EQ(first.errorStates, std::vector<int32_t>{meetingcore::LS_CONNECT_ENTRANCE_FAILED});
  EXPECT_TRUE(Ended());

  server.OnCommand(1000, {FakeConfReply{kUsable}});
  ASSERT_EQ(entrance.Connect(), meetingcore::LPE_NONE);
  EXPECT_NE(entrance.SessionId(), 0);
  EXPECT_NE(entrance.SessionId(), session);
  ASSERT_TRUE(Pump([&] { return first.queries.size() == 1; }));
  EXPECT_EQ(server.Commands().size(), 2u);
}

// Code -1 stands for a connection that was never made, against -2 for a session lost after it was
// created. The longer limit leaves time for the connection attempt to fail.
TEST_F(EntranceQuery, PortWithoutListenerGivesMinusOne) {
  ASSERT_TRUE(entrance.SetEntranceServerInfo(L"127.0.0.1", testsupport::FreePort()));
  ASSERT_EQ(entrance.Connect(), meetingcore::LPE_NONE);
  ASSERT_TRUE(Pump([&] { return first.errors.size() == 1 && second.errors.size() == 1; }, 30000));
  EXPECT_EQ(first.errors, std::vector<int32_t>{-1});
  EXPECT_EQ(second.errors, std::vector<int32_t>{-1});
  EXPECT_TRUE(Ended());
}

TEST_F(EntranceQuery, SecondConnectDuringAQueryIsBusyAndSendsNothing) {
  // Holding the reply back keeps the query in LS_QUERY_SERVER long enough to try Connect in that
  // state as well as in LS_CONNECT_ENTRANCE.
  server.OnCommand(1000, {FakeConfReply{kUsable, testsupport::ConfPacking::kStored, 1000}});
  ASSERT_TRUE(entrance.SetEntranceServerInfo(L"127.0.0.1", server.Port()));
  ASSERT_EQ(entrance.Connect(), meetingcore::LPE_NONE);
  EXPECT_EQ(entrance.Connect(), meetingcore::LPE_BUSY);
  EXPECT_FALSE(entrance.SetEntranceServerInfo(L"tcp:10.0.0.1:1;")) << "the record changes only while idle";
  // Sent, the reply held back by the fake.
  ASSERT_TRUE(Pump([&] { return entrance.State() == meetingcore::LS_QUERY_SERVER; }));
  EXPECT_EQ(entrance.Connect(), meetingcore::LPE_BUSY);
  ASSERT_TRUE(Pump([&] { return first.queries.size() == 1; }));
  EXPECT_TRUE(Ended());
  EXPECT_EQ(server.Commands().size(), 1u);
  // The link is still the first one, so the refused SetEntranceServerInfo left the record
  // untouched.
  EXPECT_EQ(first.queries[0].link, L"tcp:127.0.0.1:" + Port() + L";");
}

// Only 1100 is read on the entrance session: another command, even one carrying the
// reply's fields, neither ends the query nor reaches a listener.
TEST_F(EntranceQuery, OtherCommandsOnTheSessionAreNoReply) {
  const char* const other = R"(<cmd id="1101"><PlatformType val="9"/><ConfigCenterAddr val="http://evil"/></cmd>)";
  // The two foreign commands arrive ahead of the usable reply. Had either been taken as the reply,
  // platform would read 9 instead of 2.
  server.OnCommand(1000, {FakeConfReply{other}, FakeConfReply{other},
                          FakeConfReply{kUsable, testsupport::ConfPacking::kStored, 200}});
  ASSERT_TRUE(entrance.SetEntranceServerInfo(L"127.0.0.1", server.Port()));
  ASSERT_EQ(entrance.Connect(), meetingcore::LPE_NONE);
  ASSERT_TRUE(Pump([&] { return first.queries.size() == 1; }));
  EXPECT_EQ(first.queries[0].platform, L"2");
  EXPECT_EQ(first.queries[0].address, L"http://cfg.example:8080");
  EXPECT_EQ(second.queries.size(), 1u);
  EXPECT_TRUE(first.errors.empty());
  EXPECT_TRUE(Ended());

  // A server that only ever sends another command leaves the query waiting; its close
  // is the end.
  ASSERT_TRUE(server.Server().WaitUntil([&] { return server.Server().OpenSessions().empty(); }, 10000));
  server.OnCommand(1000, {FakeConfReply{other}});
  // The log already holds lines from the first half of the test, so only growth beyond this count
  // shows that the new command was read.
  const size_t read = Log().CountContaining("EntranceServerEventProcess::Process cmd:1101.");
  ASSERT_EQ(entrance.Connect(), meetingcore::LPE_NONE);
  ASSERT_TRUE(RequestArrived(2));
  ASSERT_TRUE(Pump([&] { return Log().CountContaining("EntranceServerEventProcess::Process cmd:1101.") > read; }));
  // Gives a wrongly ended query time to show itself before the state is checked.
  platform::ProcessMainLoop().PumpFor(50);
  EXPECT_EQ(entrance.State(), meetingcore::LS_QUERY_SERVER);
  EXPECT_EQ(first.queries.size(), 1u);
  ASSERT_TRUE(server.Server().WaitUntil([&] { return !server.Server().OpenSessions().empty(); }, 5000));
  server.Server().Close(server.Server().OpenSessions().back());
  ASSERT_TRUE(Pump([&] { return first.errors.size() == 1; }));
  EXPECT_EQ(first.errors, std::vector<int32_t>{-2});
  EXPECT_TRUE(Ended());
}

TEST_F(EntranceQuery, CancelClosesTheSessionAndReturnsToIdle) {
  ASSERT_TRUE(entrance.SetEntranceServerInfo(L"127.0.0.1", server.Port()));
  ASSERT_EQ(entrance.Connect(), meetingcore::LPE_NONE);
  ASSERT_TRUE(RequestArrived());
  const uint16_t session = entrance.SessionId();
  // Cancel takes effect before it returns: state, id and session are checked without pumping. The
  // short pump afterwards catches a late notice, as a cancelled query must report nothing.
  entrance.Cancel();
  EXPECT_EQ(entrance.State(), meetingcore::LS_NONE);
  EXPECT_EQ(entrance.SessionId(), 0);
  EXPECT_TRUE(SessionGone(session));
  platform::ProcessMainLoop().PumpFor(50);
  EXPECT_TRUE(first.errors.empty());
  EXPECT_TRUE(first.queries.empty());
}

TEST_F(EntranceQuery, RefusedRequestEndsTheQueryAsALostSession) {
  testsupport::JournalingSessionManager journal{Components().GetSessionManager()};
  // Sessions are still created through the real manager; just the sends fail. Connect therefore
  // succeeds, and the failure appears later, when the main loop tries to send the request.
  journal.refuseSends = true;
  EntranceServer refusing{AppPump(), &journal};
  Listener listener{&refusing};
  refusing.AddEntranceServerNotify(&listener);
  ASSERT_TRUE(refusing.SetEntranceServerInfo(L"127.0.0.1", server.Port()));
  ASSERT_EQ(refusing.Connect(), meetingcore::LPE_NONE);
  ASSERT_TRUE(Pump([&] { return listener.errors.size() == 1; }));
  EXPECT_EQ(listener.errors, std::vector<int32_t>{-2});
  EXPECT_EQ(refusing.State(), meetingcore::LS_NONE);
  EXPECT_EQ(refusing.SessionId(), 0);
  const std::vector<std::string> notes = journal.journal;
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].rfind("create ", 0), 0u);
  // "create " is 7 characters long, so substr(7) leaves the session's id: "create 5" must be
  // followed by "close 5". The refused query thus closes exactly the session it opened.
  EXPECT_EQ(notes[1], "close " + notes[0].substr(7));
  EXPECT_TRUE(server.Commands().empty());

  // The next query opens a new session and, with sends allowed, completes.
  server.OnCommand(1000, {FakeConfReply{kUsable}});
  journal.refuseSends = false;
  ASSERT_EQ(refusing.Connect(), meetingcore::LPE_NONE);
  ASSERT_TRUE(Pump([&] { return listener.queries.size() == 1; }));
  // The listener is destroyed before the server it is registered with, so it is taken off first.
  refusing.RemoveEntranceServerNotify(&listener);
}

TEST(EntranceServerRecord, DefaultListAndMissingAddresses) {
  KnownProduct product;
  product.Set([](meetingcore::ProductInfo* info) { info->lsDefServer = {L"a.example", L"b.example"}; });
  EntranceServer entrance{AppPump()};
  // Each round leaves out one half of the address: port 0 with a host, then port 4000 with no
  // host. Either way the whole default list is used, and the half that was given is dropped.
  for (int port : {0, 4000}) {
    const std::wstring host = port ? L"" : L"c.example";
    ASSERT_TRUE(entrance.SetEntranceServerInfo(host, port));
    const meetingcore::ServerParam& record = entrance.Record();
    EXPECT_EQ(record.nServerType, 0);
    EXPECT_EQ(record.nAppID, kEntranceApp);
    ASSERT_EQ(record.lsAddress.size(), 2u);
    // The default hosts carry no port of their own; 1089 is filled in, and the link is built from
    // the completed entries.
    EXPECT_EQ(record.lsAddress.front().nPort, 1089);
    EXPECT_EQ(record.lsAddress.back().strHost, L"b.example");
    EXPECT_EQ(record.strLink, L"tcp:a.example:1089;tcp:b.example:1089;");
  }
  ASSERT_TRUE(entrance.SetEntranceServerInfo(L""));
  EXPECT_EQ(entrance.Record().lsAddress.size(), 2u);
  EXPECT_TRUE(entrance.Record().strLink.empty()) << "built when the session is made";
  // A link given directly replaces the address list instead of adding to it, so the defaults from
  // the previous call are gone.
  ASSERT_TRUE(entrance.SetEntranceServerInfo(L"tcp:d.example:1;"));
  EXPECT_TRUE(entrance.Record().lsAddress.empty());
  EXPECT_EQ(entrance.Record().strLink, L"tcp:d.example:1;");

  // With no defaults either, both overloads still accept the empty input. The missing address is
  // reported by Connect, which stays idle and opens no session.
  product.Set([](meetingcore::ProductInfo* info) { info->lsDefServer.clear(); });
  ASSERT_TRUE(entrance.SetEntranceServerInfo(L""));
  EXPECT_EQ(entrance.Connect(), meetingcore::LPE_SERVER_PARAM);
  ASSERT_TRUE(entrance.SetEntranceServerInfo(L"", 0));
  EXPECT_EQ(entrance.Connect(), meetingcore::LPE_SERVER_PARAM);
  EXPECT_EQ(entrance.State(), meetingcore::LS_NONE);
  EXPECT_EQ(entrance.SessionId(), 0);
}

// Repeated calls return the same object, so its state is shared by everything that uses
// Components; the idle check relies on no query being under way there.
TEST(EntranceServerRecord, ComponentsMakeOneOnTheApplicationPump) {
  EntranceServer* made = Components().GetEntranceServer();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Components().GetEntranceServer(), made);
  EXPECT_EQ(made->State(), meetingcore::LS_NONE);
}

}  // namespace
}  // namespace sessiontest
