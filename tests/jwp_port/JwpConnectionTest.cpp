// The access connection against the fake access point and older gateway: login, group,
// replies and pushes, the reconnect after a loss, and no secret in any log line.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/cpquery_thread.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "gantrel/framework/componentfactory.h"
#include "platform/clock.h"
#include "tests/jwp_port/AccessQueryHelpers.h"
#include "tests/support/FakeAccessPoint.h"
#include "tests/support/JournalingSessionManager.h"
#include "tests/support/JwpListenerRecorder.h"
#include "tests/support/SilentListener.h"
#include "tests/support/TestFramework.h"
#include "tests/jwp_port/JwpConnectionFixture.h"
#include "tests/wmultiavmp/AvmpTestHelpers.h"

namespace jwp_port {
namespace {

using jwptest::JwpConnectionTest;
using jwptest::kCheckCode;
using jwptest::kGatewayApp;
using jwptest::kToken;
using jwptest::Request;

TEST_F(JwpConnectionTest, LoginRequestIsCompactJsonInTheOrderPeersRead) {
  EXPECT_EQ(conn->GetStatus(), 0);
  ASSERT_EQ(LoginDirect(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  const std::vector<std::string> logins = ap->TextsWith("\"id\":10000");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0], std::string(R"({"business":"BASE","id":10000,"app_id":"app","token":")") + kToken +
                           R"(","user_id":"user","protocol_version":"0.0.2","company_id":"comp","mutex_type":"mx",)"
                           R"("extend_info":"ext","force_login":1,"registered_user":1,"os_type":"mac",)"
                           R"("client_guid":"dev"})");
  EXPECT_EQ(conn->GetStatus(), 2);
  EXPECT_EQ(conn->GetServerType(), 2);
  EXPECT_STREQ(conn->GetAppId().c_str(), "app");
  EXPECT_STREQ(conn->GetUserId().c_str(), "user");
  EXPECT_STREQ(conn->GetDeviceId().c_str(), "dev");
  EXPECT_EQ(conn->GetSessionAppId(), 1);
}

// Walks the states with replies pushed by hand, checking the external status and the
// gates of each.
TEST_F(JwpConnectionTest, EachStateGatesRequestsAndMapsToItsExternalStatus) {
  testsupport::AccessPointScript script;
  script.answerLogin = false;
  script.answerJoin = false;
  ap->SetScript(script);
  ASSERT_EQ(LoginDirect(), S_OK);
  ASSERT_TRUE(WaitInner(3));
  EXPECT_EQ(conn->GetStatus(), 1);
  EXPECT_EQ(conn->JoinGroup("g1"), 35);
  EXPECT_EQ(conn->LeaveGroup(), E_FAIL);
  EXPECT_EQ(conn->SendBusinessData(Request("GS", 14100)), E_FAIL);  // only the login goes out in state 3
  EXPECT_EQ(conn->SendBusinessData(Request("BASE", 10000)), S_OK);
  EXPECT_TRUE(ap->WaitForCount("\"id\":10000", 2));
  EXPECT_EQ(ap->CountWith("\"id\":14100"), 0u);

  const std::string accepted = R"({"business":"BASE","id":10001,"result":0})";
  ASSERT_TRUE(ap->Push(accepted));
  ASSERT_TRUE(WaitInner(4));
  EXPECT_EQ(conn->GetStatus(), 2);
  ASSERT_TRUE(ap->Push(accepted));  // again in state 4: nothing changes
  ASSERT_TRUE(Settle());
  EXPECT_EQ(listener.Count("login 0"), 1u);

  EXPECT_EQ(conn->JoinGroup(nullptr), 1);
  EXPECT_EQ(conn->JoinGroup(std::string(512, 'g').c_str()), 1);
  EXPECT_EQ(conn->JoinGroup("g1"), 0);
  EXPECT_EQ(conn->GetInnerStatus(), 5);
  EXPECT_EQ(conn->GetStatus(), 2);
  EXPECT_STREQ(conn->GetGroupId().c_str(), "g1");
  EXPECT_EQ(conn->JoinGroup("g2"), 2);
  EXPECT_EQ(conn->LeaveGroup(), E_FAIL);  // not joined yet, but the group id goes
  EXPECT_STREQ(conn->GetGroupId().c_str(), "");
  EXPECT_EQ(ap->CountWith("\"id\":14102"), 0u);

  ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14101,"result":0})"));
  ASSERT_TRUE(listener.WaitFor("join 0"));
  EXPECT_EQ(conn->GetStatus(), 3);
  EXPECT_EQ(conn->JoinGroup("g1"), 2);
  EXPECT_EQ(conn->LeaveGroup(), S_OK);
  ASSERT_TRUE(listener.WaitFor("leave 0"));
  EXPECT_EQ(conn->GetInnerStatus(), 4);
  EXPECT_EQ(ap->TextsWith("\"id\":14102"), std::vector<std::string>{R"({"business":"GS","id":14102})"});

  conn->Logout();
  EXPECT_EQ(conn->GetStatus(), 0);
  EXPECT_EQ(listener.Events(), (std::vector<std::string>{"login 0", "userjoined marker1", "join 0", "leave 0",
                                                         "logout 0"}));
  EXPECT_TRUE(ap->WaitForCount("\"id\":10002", 1));
}

// A peer that takes the connection but never answers holds the session in creation.
TEST_F(JwpConnectionTest, ASessionBeingCreatedCountsAsConnectingAndLogsOutWithReason0) {
  // Listening before the test goes on: a program started to listen may not be by then
  // on a loaded machine.
  testsupport::SilentListener silent;
  const uint16_t port = silent.Port();
  ASSERT_NE(port, 0);
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  ASSERT_EQ(conn->Login(link.c_str(), nullptr, "app", kToken, "dev", "comp", "user", "", "", false, false), S_OK);
  EXPECT_EQ(conn->GetInnerStatus(), 2);
  EXPECT_EQ(conn->GetStatus(), 1);
  conn->Logout();
  EXPECT_EQ(listener.Events(), std::vector<std::string>{"logout 0"});
}

TEST_F(JwpConnectionTest, RefusedLoginsReportTheMappedCodeWithTheConflictingClient) {
  struct Case {
    int32_t result;
    bool withResult;
    int32_t code;
  };
  const std::vector<Case> cases = {{1000000, true, 32}, {1000001, true, 33}, {1000002, true, 33},
                                   {1000004, true, 71}, {1000005, true, 72}, {1000006, true, 1},
                                   {1000007, true, 70}, {1000008, true, 34}, {1000010, true, 36},
                                   {1000003, true, 301}, {0, false, 301}};
  for (const Case& c : cases) {
    testsupport::AccessPointScript script;
    script.loginResult = c.result;
    script.loginWithResult = c.withResult;
    script.conflictGuid = "guid-" + std::to_string(c.code);
    script.conflictState = "busy";
    ap->SetScript(script);
    listener.Clear();
    conn->Logout();  // a login equal to the last one would wait for a query that never ran
    ASSERT_EQ(LoginDirect(), S_OK);
    const std::string expected = "login " + std::to_string(c.code) + " guid-" + std::to_string(c.code) + ",busy,";
    EXPECT_TRUE(listener.WaitFor(expected)) << c.result;
    EXPECT_EQ(conn->GetInnerStatus(), 0);
  }
}

TEST_F(JwpConnectionTest, RefusedJoinReturnsToLoggedInWithTheMappedCode) {
  testsupport::AccessPointScript script;
  script.joinResult = 1000008;
  ap->SetScript(script);
  ASSERT_EQ(LoginDirect(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  ASSERT_EQ(conn->JoinGroup("g1"), 0);
  ASSERT_TRUE(listener.WaitFor("join 34"));
  EXPECT_EQ(conn->GetInnerStatus(), 4);
}

class TakingHandler final : public sonvix::IJwpBusinessBase {
 public:
  bool HandleBusiness(const char* business, int32_t id, const rapidjson::Document&) override {
    if (std::string(business) != "XX") return false;
    taken.push_back(id);
    return true;
  }
  std::vector<int32_t> taken;
};

TEST_F(JwpConnectionTest, MessagesNobodyTakesEndOnlyALoginInProgress) {
  TakingHandler handler;
  conn->AddBusiness(&handler);
  testsupport::AccessPointScript script;
  script.answerLogin = false;
  ap->SetScript(script);
  ASSERT_EQ(LoginDirect(), S_OK);
  ASSERT_TRUE(WaitInner(3));
  // Envelope errors are dropped, even in state 3; a 2-byte payload is not even logged.
  for (const std::string text : {"{}", "not json", R"({"id":1})", R"({"business":"BASE","id":"1"})",
                                 R"({"business":"XX","id":5})"})
    ASSERT_TRUE(ap->Push(text));
  ASSERT_TRUE(avmptest::WaitFor([&] { return logs.Contains("json no cmdid"); }));
  EXPECT_TRUE(logs.Contains("parse json error not json"));
  EXPECT_TRUE(logs.Contains("json no business {\"id\":1}"));
  EXPECT_FALSE(logs.Contains("data={}"));
  ASSERT_TRUE(avmptest::WaitFor([&] { return logs.Contains("\"XX\",\"id\":5}"); }));
  EXPECT_EQ(conn->GetInnerStatus(), 3);

  ASSERT_TRUE(ap->Push(R"({"business":"BASE","id":10001,"result":0})"));
  ASSERT_TRUE(listener.WaitFor("login 0"));
  ASSERT_TRUE(ap->Push(R"({"business":"PS","id":12999})"));  // an id the presence business does not take
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(logs.Contains("not process data:{\"business\":\"PS\""));
  EXPECT_EQ(conn->GetInnerStatus(), 4);
  conn->RemoveBusiness(&handler);
  EXPECT_EQ(handler.taken, std::vector<int32_t>{5});

  conn->Logout();
  // A push goes to the newest session the access point holds: the old one must be gone
  // first, or a push can reach it while the new one is not yet accepted.
  ASSERT_TRUE(avmptest::WaitFor([&] { return ap->OpenSessionCount() == 0; }, 10000));
  ap->SetScript(script);
  ASSERT_EQ(LoginDirect(), S_OK);
  ASSERT_TRUE(WaitInner(3));
  ASSERT_TRUE(ap->Push(R"({"business":"ZZ","id":1})"));
  ASSERT_TRUE(listener.WaitFor("login 301 ,,"));
  EXPECT_TRUE(logs.Contains("in login but protocol not processed:{\"business\":\"ZZ\""));
}

TEST_F(JwpConnectionTest, GroupNotificationsReachEveryListener) {
  ASSERT_EQ(LoginDirect(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14111,"user_id":"b"})"));
  ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14109,"user_info":[{"user_id":"a","media_info":[)"
                       R"({"media_id":"m1","media_type":2,"media_name":"cam","media_owner":"a"}]},{}],)"
                       R"("group_media":[{"user_id":"b","media_id":"m2","media_name":"scr","media_owner":"b"}]})"));
  ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14109,"user_info":[]})"));
  ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14109,"user_info":{}})"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(listener.Events(), (std::vector<std::string>{
                                   "login 0", "userleft b",
                                   "media 1 ids=a,,user media=a/2/m1/cam/a;b/-1/m2/scr/b",
                                   "media 1 ids=user media=", "userjoined marker1"}));
}

// A listener may remove itself and another from inside its call: the removals return on
// that thread, and of two listeners that each remove both, only the one called first
// hears the login; neither hears anything after.
TEST_F(JwpConnectionTest, ListenersRemovedFromInsideACallAreNotCalledAgain) {
  testsupport::JwpListenerRecorder first;
  testsupport::JwpListenerRecorder second;
  std::atomic<int> removals{0};
  const auto removeBoth = [&](const std::string& line) {
    if (line != "login 0") return;
    EXPECT_EQ(conn->RemoveListener(&first), S_OK);
    EXPECT_EQ(conn->RemoveListener(&second), S_OK);
    ++removals;
  };
  first.SetOnCall(removeBoth);
  second.SetOnCall(removeBoth);
  ASSERT_EQ(conn->AddListener(&first), S_OK);
  ASSERT_EQ(conn->AddListener(&second), S_OK);
  ASSERT_EQ(LoginDirect(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  // Bounded: a removal that hung inside the call would never count.
  ASSERT_TRUE(avmptest::WaitFor([&] { return removals.load() > 0; }, 10000));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(removals.load(), 1);
  EXPECT_EQ(first.Count("login 0") + second.Count("login 0"), 1u);
  EXPECT_EQ(first.Lines().size() + second.Lines().size(), 1u);
}

// Two threads each deliver a push; on each, the listener that the push names removes
// the other listener from inside its call, once both calls have begun. Neither removal
// may wait for the other thread's round. Bounded: a deadlocked pair is left behind
// (leaked) and the test fails.
TEST_F(JwpConnectionTest, TwoListenersOnTwoThreadsMayRemoveEachOther) {
  struct Pair {
    testsupport::JwpListenerRecorder a, b;
    std::atomic<int> inside{0};
    std::atomic<int> removals{0};
  };
  auto* pair = new Pair;
  wmultiavmp::CBaseSession* session = conn;
  JwpConnectionImpl* connection = conn;
  const auto removeOnLine = [pair, connection](const std::string& mine, sonvix::IJwpConnectionListener* other) {
    return [=](const std::string& line) {
      if (line != mine) return;
      ++pair->inside;
      avmptest::WaitFor([&] { return pair->inside.load() >= 2; }, 10000);
      EXPECT_EQ(connection->RemoveListener(other), S_OK);
      ++pair->removals;
    };
  };
  pair->a.SetOnCall(removeOnLine("userleft a", &pair->b));
  pair->b.SetOnCall(removeOnLine("userleft b", &pair->a));
  ASSERT_EQ(conn->AddListener(&pair->a), S_OK);
  ASSERT_EQ(conn->AddListener(&pair->b), S_OK);
  const auto deliver = [session](std::string text) {
    return std::async(std::launch::async, [session, text] {
      session->OnSessionData(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), 0);
    });
  };
  auto first = deliver(R"({"business":"GS","id":14111,"user_id":"a"})");
  auto second = deliver(R"({"business":"GS","id":14111,"user_id":"b"})");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  if (first.wait_until(end) != std::future_status::ready || second.wait_until(end) != std::future_status::ready) {
    // Neither round ends: leave them (and what they use) behind.
    new auto(std::move(first));
    new auto(std::move(second));
    conn = nullptr;
    FAIL() << "two listeners removing each other on two threads deadlocked";
  }
  EXPECT_EQ(pair->removals.load(), 2);
  const size_t heard = pair->a.Lines().size() + pair->b.Lines().size();
  const std::string third = R"({"business":"GS","id":14111,"user_id":"c"})";
  session->OnSessionData(reinterpret_cast<const uint8_t*>(third.data()), uint32_t(third.size()), 0);
  EXPECT_EQ(pair->a.Lines().size() + pair->b.Lines().size(), heard) << "removed listeners heard more";
  EXPECT_EQ(listener.Count("userleft c"), 1u);
  delete pair;
}

TEST_F(JwpConnectionTest, PreLoginRefusesAnAddressWithoutHttpScheme) {
  for (const char* address : {"TCP:127.0.0.1:1;", "ftp://host/server/address", ""}) {
    EXPECT_EQ(conn->PreLogin(address, nullptr, "app", kToken, "comp"), E_INVALIDARG) << address;
  }
  EXPECT_EQ(conn->PreLogin("https://h/server/address", nullptr, "", kToken, "comp"), E_INVALIDARG);
  EXPECT_STREQ(conn->GetServerAddr().c_str(), "");
  EXPECT_STREQ(conn->GetAppId().c_str(), "");
  EXPECT_EQ(conn->GetStatus(), 0);
  EXPECT_TRUE(logs.Contains("PreLogin, lpszServerAddrLink TCP:127.0.0.1:1; is not http(s) addr"));
}

// A silent server: the pending login or join ends once its reply is overdue (on the
// clock hook), with reason 30.
TEST_F(JwpConnectionTest, OverdueRepliesEndTheLoginOrTheJoin) {
  JwpConnectionSettings::SetReplyTimeoutMs(3000);
  testsupport::AccessPointScript script;
  script.answerLogin = false;
  ap->SetScript(script);
  ASSERT_EQ(LoginDirect(), S_OK);
  ASSERT_TRUE(WaitInner(3));
  platform::AdvanceClockForTest(3001 * 1000);
  ASSERT_TRUE(listener.WaitFor("login 30 ,,"));
  EXPECT_EQ(conn->GetInnerStatus(), 0);

  conn->Logout();
  script.answerLogin = true;
  script.answerJoin = false;
  ap->SetScript(script);
  ASSERT_EQ(LoginDirect(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  ASSERT_EQ(conn->JoinGroup("g1"), 0);
  platform::AdvanceClockForTest(3001 * 1000);
  ASSERT_TRUE(listener.WaitFor("join 30"));
  EXPECT_EQ(conn->GetInnerStatus(), 4);
  EXPECT_TRUE(logs.Contains("reply time out in status CONN_STATUS_GROUPJOING"));
}

// ------------------------------------------------------- access-point query

class JwpQueryLoginTest : public JwpConnectionTest {
 protected:
  static constexpr const char* kQuery = "https://cp.test/server/address";
  void SetUp() override {
    JwpConnectionTest::SetUp();
    http.Answer(kQuery, R"({"code":0,"result":")" + ap->AddrLink() + "\"}");
  }
  HRESULT Login(const char* token = kToken) {
    return conn->Login(kQuery, &http, "app", token, "dev", "comp", "user", "", "", false, false);
  }
  jwpquerytest::ScriptedHttpClient http;
};

TEST_F(JwpQueryLoginTest, LoginEqualToAFinishedPreLoginConnectsWithoutASecondQuery) {
  ASSERT_EQ(conn->PreLogin(kQuery, &http, "app", kToken, "comp"), S_OK);
  ASSERT_TRUE(avmptest::WaitFor([&] { return logs.Contains("access query result TCP:127.0.0.1:"); }));
  EXPECT_EQ(conn->GetInnerStatus(), 1);  // the address is kept for the login
  ASSERT_EQ(Login(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  EXPECT_EQ(http.Asked().size(), 1u);
  EXPECT_STREQ(conn->GetServerAddr().c_str(), kQuery);
}

TEST_F(JwpQueryLoginTest, LoginWithOtherValuesLogsOutAndQueriesAgain) {
  ASSERT_EQ(Login(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  EXPECT_EQ(http.Asked().size(), 1u);
  ASSERT_EQ(Login("otherSECRET"), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0", 2));
  EXPECT_EQ(listener.Events(), (std::vector<std::string>{"login 0", "logout 0", "login 0"}));
  EXPECT_EQ(http.Asked().size(), 2u);
  for (const std::string& line : logs.Get()) EXPECT_EQ(line.find("otherSECRET"), std::string::npos) << line;
}

// A login while the query still runs stops it: the stopped query fails that login (30)
// before the new one begins.
TEST_F(JwpQueryLoginTest, ALoginDuringTheQueryReportsTheStoppedQueryAsAFailedLogin) {
  const char* silent = "https://silent.test/server/address";  // its Get blocks until cancelled
  ASSERT_EQ(conn->Login(silent, &http, "app", kToken, "dev", "comp", "user", "", "", false, false), S_OK);
  ASSERT_TRUE(avmptest::WaitFor([&] { return !http.Asked().empty(); }));
  EXPECT_EQ(conn->GetInnerStatus(), 1);
  EXPECT_EQ(conn->GetStatus(), 1);
  ASSERT_EQ(Login(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  EXPECT_EQ(listener.Events(), (std::vector<std::string>{"login 30 ,,", "login 0"}));
}

TEST_F(JwpQueryLoginTest, AQueryWithoutAnAddressFailsTheLoginWith30) {
  http.Answer(kQuery, R"({"code":1})");
  ASSERT_EQ(Login(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 30 ,,"));
  EXPECT_EQ(conn->GetInnerStatus(), 0);
}

// A failed query leaves nothing to reuse: the same login again asks once more rather
// than returning S_OK with nothing under way.
TEST_F(JwpQueryLoginTest, TheSameLoginAfterAFailedQueryQueriesAgain) {
  http.Answer(kQuery, R"({"code":1})");
  ASSERT_EQ(Login(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 30 ,,"));
  http.Answer(kQuery, R"({"code":0,"result":")" + ap->AddrLink() + "\"}");
  ASSERT_EQ(Login(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  EXPECT_EQ(http.Asked().size(), 2u);
}

// A login without a server address asks the deployment's default query URL, which is
// empty until set.
TEST_F(JwpQueryLoginTest, ALoginWithoutAnAddressAsksTheDefaultQueryUrl) {
  EXPECT_EQ(JwpConnectionSettings::DefaultQueryUrl(), "");
  ASSERT_EQ(conn->Login("", &http, "app", kToken, "dev", "comp", "user", "", "", false, false), E_FAIL);
  EXPECT_EQ(conn->GetStatus(), 0);
  EXPECT_TRUE(http.Asked().empty());

  JwpConnectionSettings::SetDefaultQueryUrl(kQuery);
  const HRESULT hr = conn->Login("", &http, "app", kToken, "dev", "comp", "user", "", "", false, false);
  JwpConnectionSettings::SetDefaultQueryUrl("");
  ASSERT_EQ(hr, S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  ASSERT_EQ(http.Asked().size(), 1u);
  EXPECT_EQ(http.Asked()[0].rfind(std::string(kQuery) + "?", 0), 0u) << http.Asked()[0];
  EXPECT_STREQ(conn->GetServerAddr().c_str(), "");
}

TEST_F(JwpQueryLoginTest, PlainHttpQueryIsNotAskedUnlessAllowed) {
  const char* plain = "http://cp.test/server/address";
  http.Answer(plain, R"({"code":0,"result":")" + ap->AddrLink() + "\"}");
  const HRESULT hr = conn->Login(plain, &http, "app", kToken, "dev", "comp", "user", "", "", false, false);
  if (hr == S_OK) {
    // Nothing to ask: the query fails at once, without waiting for its time-out.
    ASSERT_TRUE(listener.WaitFor("login 30 ,,"));
  }
  EXPECT_EQ(conn->GetStatus(), 0);
  EXPECT_TRUE(http.Asked().empty());

  JwpConnectionSettings::SetAllowPlainHttpQuery(true);
  conn->Logout();
  EXPECT_EQ(conn->Login(plain, &http, "app", kToken, "dev", "comp", "user", "", "", false, false), S_OK);
  JwpConnectionSettings::SetAllowPlainHttpQuery(false);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  EXPECT_EQ(http.Asked().size(), 1u);
}

// ---------------------------------------------------------------- reconnect

// The clock moves ten times as fast as real time while these tests wait: a login or
// join reply is given a minute of real time before it is overdue.
class JwpReconnectTest : public JwpConnectionTest {
 protected:
  void SetUp() override {
    JwpConnectionTest::SetUp();
    JwpConnectionSettings::SetReplyTimeoutMs(600000);
  }
};

TEST_F(JwpReconnectTest, ReloginsAfterALossAndJoinsTheGroupAgain) {
  LoginAndJoin();
  ASSERT_TRUE(LoseSessionsUntil([&] { return listener.Count("reconnected") == 1; }));
  EXPECT_EQ(listener.Events(), (std::vector<std::string>{"login 0", "join 0", "reconnected"}));
  EXPECT_GE(listener.Count("reconnectstart"), 1u);
  EXPECT_EQ(conn->GetStatus(), 3);
  const std::vector<std::string> logins = ap->TextsWith("\"id\":10000");
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_NE(logins[0].find("\"force_login\":1"), std::string::npos);
  EXPECT_NE(logins[1].find("\"force_login\":0"), std::string::npos);
  EXPECT_EQ(ap->TextsWith("\"id\":14100"),
            std::vector<std::string>(2, R"({"business":"GS","id":14100,"group_id":"g1"})"));
}

TEST_F(JwpReconnectTest, AListenerAnsweringTwoLogsOut) {
  LoginAndJoin();
  listener.reconnectAnswer = 2;
  ASSERT_TRUE(LoseSessionsUntil([&] { return logs.Contains("stop reconnect logout"); }));
  EXPECT_EQ(conn->GetStatus(), 0);
  EXPECT_EQ(ap->CountWith("\"id\":10000"), 1u);
  EXPECT_EQ(listener.Events(), (std::vector<std::string>{"login 0", "join 0"}));
}

TEST_F(JwpReconnectTest, ForcedLogoutEndsWithReason36AndNoReconnect) {
  LoginAndJoin();
  ASSERT_TRUE(ap->PushForcedLogout());
  ASSERT_TRUE(listener.WaitFor("logout 36"));
  EXPECT_TRUE(logs.Contains("force logout rsp received"));
  const uint32_t ticks = conn->GetTickRuns();
  ASSERT_TRUE(WaitPassingTicks([&] { return conn->GetTickRuns() >= ticks + 2; }));
  EXPECT_EQ(listener.Count("reconnectstart"), 0u);
  EXPECT_EQ(ap->CountWith("\"id\":10000"), 1u);
  EXPECT_EQ(conn->GetStatus(), 0);
}

TEST_F(JwpReconnectTest, ARejoinThatCannotBeSentKeepsReconnecting) {
  LoginAndJoin();
  services.journal.refusePart = "\"id\":14100";
  services.journal.refuseSends = true;
  // The first re-login cannot join again; the tick tries once more.
  ASSERT_TRUE(LoseSessionsUntil([&] { return ap->CountWith("\"id\":10000") >= 3; }));
  services.journal.refuseSends = false;
  ASSERT_TRUE(WaitPassingTicks([&] { return listener.Count("reconnected") == 1; }));
  EXPECT_EQ(conn->GetStatus(), 3);
  EXPECT_EQ(listener.Count("join 0"), 1u);
}

// A listener that waits, inside its call, for another thread using the connection (an
// owner handing the call to its own thread) holds nothing up: no lock of the connection
// is held across a listener call, whichever thread makes it.
TEST_F(JwpReconnectTest, AListenerMayWaitForAnotherThreadThatCallsTheConnection) {
  std::mutex mutex;
  std::vector<std::thread> helpers;
  std::vector<std::string> stuck;
  listener.SetOnCall([&](const std::string& line) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
      std::lock_guard<std::mutex> hold(mutex);
      helpers.emplace_back([this, done] {
        conn->GetStatus();
        conn->GetGroupId();
        done->store(true);
      });
    }
    if (!avmptest::WaitFor([&] { return done->load(); }, 2000)) {
      std::lock_guard<std::mutex> hold(mutex);
      stuck.push_back(line);
    }
  });
  LoginAndJoin();
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(LoseSessionsUntil([&] { return listener.Count("reconnected") == 1; }));
  conn->Logout();
  listener.SetOnCall(nullptr);
  // Every kind of thread that calls listeners took part.
  EXPECT_GE(listener.Count("reconnectstart"), 1u);      // the tick's executor
  EXPECT_EQ(listener.Count("userjoined marker1"), 1u);  // the session's thread
  std::vector<std::thread> started;
  {
    std::lock_guard<std::mutex> hold(mutex);
    started.swap(helpers);
  }
  for (std::thread& helper : started) helper.join();
  std::lock_guard<std::mutex> hold(mutex);
  EXPECT_TRUE(stuck.empty()) << stuck.front();
}

// A user's Logout while the tick asks the listeners whether to log in again: the two
// run one after the other, and once Logout has returned nothing logs in or calls a
// listener. Answer 2 makes the tick log out itself, 1 makes it log in again.
TEST_F(JwpReconnectTest, ALogoutDuringTheReconnectTickLeavesNothingBehind) {
  for (const int32_t answer : {2, 1}) {
    SCOPED_TRACE(answer);
    listener.SetOnCall(nullptr);
    listener.Clear();
    LoginAndJoin();
    const size_t logoutsBefore = ap->CountWith("\"id\":10002");
    listener.reconnectAnswer = answer;
    std::atomic<bool> asked{false}, loggingOut{false}, returned{false}, inCall{false}, inCallAtReturn{false};
    listener.SetOnCall([&](const std::string& line) {
      if (line != "reconnectstart" || asked.exchange(true)) return;
      inCall = true;
      avmptest::WaitFor([&] { return loggingOut.load(); });
      // The Logout is under way meanwhile; it must not return before this call ends.
      avmptest::WaitFor([&] { return returned.load(); }, 1000);
      inCall = false;
    });
    ASSERT_TRUE(LoseSessionsUntil([&] { return asked.load(); }));
    loggingOut = true;
    // Bounded: two Logouts stopping the session's thread at once may join it twice.
    std::thread user([&] {
      EXPECT_EQ(conn->Logout(), S_OK);
      inCallAtReturn = inCall.load();
      returned = true;
    });
    if (!avmptest::WaitFor([&] { return returned.load(); }, 15000)) {
      ADD_FAILURE() << "Logout did not return within 15 s";
      std::abort();  // its thread cannot be joined: nothing after this is sound
    }
    user.join();
    EXPECT_FALSE(inCallAtReturn.load()) << "Logout returned while the tick was still calling a listener";
    const std::vector<std::string> linesAtReturn = listener.Lines();
    const size_t loginsAtReturn = ap->CountWith("\"id\":10000");
    EXPECT_EQ(conn->GetStatus(), 0);
    // A login that must not come: three ticks' time on the moved clock, each with
    // 150 ms of real time for a tick already queued.
    for (int tick = 0; tick < 3; ++tick) {
      platform::AdvanceClockForTest(1000 * 1000);
      EXPECT_FALSE(ap->WaitForCount("\"id\":10000", loginsAtReturn + 1, 150));
    }
    EXPECT_EQ(listener.Lines(), linesAtReturn);
    EXPECT_EQ(ap->CountWith("\"id\":10002"), logoutsBefore);  // the session was gone: nothing to send
  }
}

// ------------------------------------------------------------ older gateway

class JwpGatewayTest : public JwpConnectionTest {
 protected:
  JwpGatewayTest() : JwpConnectionTest(kGatewayApp) {}
  HRESULT LoginGateway() {
    return conn->LoginOldGw(jwptest::MeetingGuid(), "user", kCheckCode, kGatewayApp,
                            ap->AddrLink().c_str());
  }
};

TEST_F(JwpGatewayTest, LoginCarriesTheMeetingGuidUserCheckCodeAndVersion) {
  testsupport::AccessPointScript script;
  script.mixerUserId = 42;
  ap->SetScript(script);
  ASSERT_EQ(LoginGateway(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  EXPECT_EQ(ap->Texts(), std::vector<std::string>{
                             "<cmd id=\"8701\"><Guid val=\"{abcdef01-2345-6789-abcd-ef0123456789}\" />"
                             "<FrontUserID val=\"user\" /><CheckCode val=\"" + std::to_string(kCheckCode) +
                             "\" /><ClientVersion val=\"gwcp\" /></cmd>"});
  EXPECT_EQ(conn->GetServerType(), 0);
  EXPECT_FALSE(conn->IsAccessPoint());
  EXPECT_STREQ(conn->GetGroupId().c_str(), "{abcdef01-2345-6789-abcd-ef0123456789}");
  EXPECT_STREQ(conn->GetMixerUserId().c_str(), "42");
  EXPECT_EQ(conn->GetSessionAppId(), kGatewayApp);
  EXPECT_EQ(conn->JoinGroup("g1"), 2);
  EXPECT_EQ(conn->LoginOldGw(jwptest::MeetingGuid(), "", 1, kGatewayApp, "x"), E_INVALIDARG);
}

TEST_F(JwpGatewayTest, CpVersionSwitchesToAccessPointFramingAndByeDisconnects) {
  testsupport::AccessPointScript script;
  script.cpVersion = "3.1";
  ap->SetScript(script);
  ASSERT_EQ(LoginGateway(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  EXPECT_EQ(conn->GetServerType(), 1);
  EXPECT_TRUE(conn->IsAccessPoint());
  EXPECT_TRUE(logs.Contains("server type set to jwpgw, cpversion:3.1"));
  ASSERT_TRUE(ap->PushBye());
  ASSERT_TRUE(WaitInner(0));
  EXPECT_TRUE(logs.Contains("OnBye,sessionid = "));
  EXPECT_EQ(listener.Events(), std::vector<std::string>{"login 0"});
}

TEST_F(JwpGatewayTest, RefusedGatewayLoginEndsWith301) {
  testsupport::AccessPointScript script;
  script.gatewayResult = 5;
  ap->SetScript(script);
  ASSERT_EQ(LoginGateway(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 301 ,,"));
  EXPECT_EQ(conn->GetInnerStatus(), 0);
}

}  // namespace
}  // namespace jwp_port
