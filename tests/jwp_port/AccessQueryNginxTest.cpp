// The access-point query over the libcurl client against nginx: what goes on the wire,
// which answer wins, time-out, Stop and the plain-http setting. No log line of these
// tests may carry a token.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/cpquery_thread.h"
#include "platform/clock.h"
#include "tests/jwp_port/AccessQueryHelpers.h"
#include "tests/support/CurlHttpClient.h"
#include "tests/support/NginxServer.h"
#include "tests/support/SilentListener.h"
#include "tests/support/WaitUntil.h"

namespace {

using jwpquerytest::LogLines;
using jwpquerytest::Results;

const std::string kToken = "Tok-secret_42";
const std::string kUsable = "{\"code\":0,\"result\":\"TCP:127.0.0.1:9000;\"}";

class AccessQueryNginxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_nginx = new testsupport::NginxServer(); }
  static void TearDownTestSuite() {
    delete s_nginx;
    s_nginx = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(s_nginx->Running()) << s_nginx->ErrorLog(); }
  void TearDown() override {
    m_query.Stop();
    platform::ResetClockForTest();
    // The query URL carries the token: neither it nor its encoded form may be logged.
    for (const std::string& line : m_log.Get()) {
      for (const std::string& secret : m_secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }

  static testsupport::NginxServer& Nginx() { return *s_nginx; }
  // The request URIs nginx logged for the query service at /<name>/server/address.
  static std::vector<std::string> Requests(const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& uri : Nginx().AccessLog()) {
      if (uri.rfind("/" + name + "/", 0) == 0) found.push_back(uri);
    }
    return found;
  }
  bool Start(const std::string& address, const std::string& appId = "A", const std::string& companyId = "C",
             const std::string& token = kToken, jwp_port::AccessQuerySettings settings = {}) {
    return m_query.Start(&m_client, address, appId, companyId, token, settings);
  }

  static testsupport::NginxServer* s_nginx;
  LogLines m_log;
  std::vector<std::string> m_secrets{kToken};
  testsupport::CurlHttpClient m_client{{Nginx().CaFile()}};
  Results m_results;
  jwp_port::AccessQueryThread m_query{[this](const std::string& result) { m_results.Add(result); }};
};

testsupport::NginxServer* AccessQueryNginxTest::s_nginx = nullptr;

TEST_F(AccessQueryNginxTest, SendsEveryValueOfTheQueryUrlEncoded) {
  const struct {
    std::string name, appId, companyId, token, uri;
  } cases[] = {
      {"plain", "A", "C", "T", "/plain/server/address?appType=3&appId=A&ver=0.0.2&comid=C&os=mac&token=T"},
      {"token", "A", "C", "a b/c-._~\xC3\xA9",
       "/token/server/address?appType=3&appId=A&ver=0.0.2&comid=C&os=mac&token=a+b%2Fc-._~%C3%A9"},
      // The ids could otherwise add parameters of their own.
      {"ids", "a&b=1", "c&token=x", "T",
       "/ids/server/address?appType=3&appId=a%26b%3D1&ver=0.0.2&comid=c%26token%3Dx&os=mac&token=T"},
  };
  for (const auto& c : cases) {
    m_secrets.push_back("token=" + c.token);
    m_secrets.push_back(c.uri.substr(c.uri.find("token=")));
    Nginx().SetAnswer(c.name, kUsable);
    Results results;
    jwp_port::AccessQueryThread query([&](const std::string& result) { results.Add(result); });
    ASSERT_TRUE(query.Start(&m_client, Nginx().HttpsUrl("/" + c.name + "/server/address"), c.appId, c.companyId, c.token));
    ASSERT_TRUE(results.WaitFor(1)) << c.name;
    EXPECT_EQ(results.Get(), std::vector<std::string>{"TCP:127.0.0.1:9000;"}) << c.name;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Requests(c.name).empty(); }, 10000, 5)) << c.name;
    EXPECT_EQ(Requests(c.name), std::vector<std::string>{c.uri});
  }
}

TEST_F(AccessQueryNginxTest, TakesTheFirstUsableAnswerAndEndsWhenEveryAnswerFailed) {
  Nginx().SetAnswer("code1", "{\"code\":1,\"result\":\"TCP:10.0.0.1:1;\"}");
  Nginx().SetAnswer("code0", kUsable);
  Nginx().SetAnswer("noresult", "{\"code\":0,\"result\":\"\"}");
  const struct {
    std::vector<std::string> names;
    std::string result;
  } cases[] = {
      {{"code1", "code0"}, "TCP:127.0.0.1:9000;"},
      // "missing" answers 404. No clock shift: the query ends at the last answer.
      {{"code1", "missing"}, ""},
      {{"noresult", "code1"}, ""},
  };
  for (const auto& c : cases) {
    std::string address;
    for (const std::string& name : c.names) address += Nginx().HttpsUrl("/" + name + "/server/address") + ";";
    Results results;
    jwp_port::AccessQueryThread query([&](const std::string& result) { results.Add(result); });
    ASSERT_TRUE(query.Start(&m_client, address, "A", "C", kToken));
    ASSERT_TRUE(results.WaitFor(1)) << address;
    EXPECT_EQ(results.Get(), std::vector<std::string>{c.result}) << address;
  }
}

TEST_F(AccessQueryNginxTest, GivesUpWithAnEmptyResultOnce15001msPassed) {
  testsupport::SilentListener silent;
  ASSERT_NE(silent.Port(), 0);
  ASSERT_TRUE(Start("https://127.0.0.1:" + std::to_string(silent.Port()) + "/server/address"));
  platform::AdvanceClockForTest(13000 * 1000);
  EXPECT_FALSE(m_results.WaitFor(1, 300));
  platform::AdvanceClockForTest(2001 * 1000);
  ASSERT_TRUE(m_results.WaitFor(1));
  EXPECT_EQ(m_results.Get(), std::vector<std::string>{""});
  EXPECT_TRUE(m_log.Contains("Wait Acces timeout"));
  // The runner still blocked in Get was cancelled.
  EXPECT_FALSE(m_client.Cancelled().empty());
}

TEST_F(AccessQueryNginxTest, StopCancelsEveryUrlAndGivesAnEmptyResult) {
  testsupport::SilentListener first, second;
  const std::string a = "https://127.0.0.1:" + std::to_string(first.Port()) + "/server/address";
  const std::string b = "https://127.0.0.1:" + std::to_string(second.Port()) + "/server/address";
  ASSERT_TRUE(Start(a + ";" + b));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return m_log.Get().size() >= 4; }, 10000, 5));  // both runners started
  auto stopped = std::async(std::launch::async, [&] { m_query.Stop(); });
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  ASSERT_TRUE(m_results.WaitFor(1, 0));
  EXPECT_EQ(m_results.Get(), std::vector<std::string>{""});
  const std::string query = "?appType=3&appId=A&ver=0.0.2&comid=C&os=mac&token=" + kToken;
  const std::vector<std::string> cancelled = m_client.Cancelled();
  for (const std::string& url : {a + query, b + query}) {
    EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), url), cancelled.end()) << url;
  }
}

TEST_F(AccessQueryNginxTest, AsksPlainHttpOnlyWhenTheSettingAllowsIt) {
  Nginx().SetAnswer("plainhttp", kUsable);
  const std::string address = Nginx().HttpUrl("/plainhttp/server/address");
  // Off by default: no request, and with nothing to ask the query ends empty at once.
  ASSERT_TRUE(Start(address));
  ASSERT_TRUE(m_results.WaitFor(1));
  EXPECT_EQ(m_results.Get(), std::vector<std::string>{""});
  EXPECT_TRUE(Requests("plainhttp").empty());
  EXPECT_TRUE(m_log.Contains("Start refuses plain http part " + address));

  ASSERT_TRUE(Start(address, "A", "C", kToken, jwp_port::AccessQuerySettings{true}));
  ASSERT_TRUE(m_results.WaitFor(2));
  EXPECT_EQ(m_results.Get().back(), "TCP:127.0.0.1:9000;");
  // nginx writes its log line after the answer has gone out.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !Requests("plainhttp").empty(); }, 10000, 5));
  EXPECT_EQ(Requests("plainhttp").size(), 1u);
  EXPECT_TRUE(m_log.Contains("Start asks plain http part " + address + ": the token travels in clear"));
}

// The client itself: peers are verified (chain and host name), only 2xx bodies count,
// and Cancel ends a Get that waits for a silent peer.
TEST_F(AccessQueryNginxTest, ClientVerifiesThePeerAndTakesOnly2xxBodies) {
  testsupport::CurlHttpClient withoutCa;
  const struct {
    testsupport::CurlHttpClient* client;
    std::string url;
    bool answered;
  } cases[] = {
      {&m_client, Nginx().HttpsUrl("/object"), true},
      {&m_client, Nginx().OtherHostUrl("/object"), false},
      {&m_client, Nginx().SelfSignedUrl("/object"), false},
      {&withoutCa, Nginx().HttpsUrl("/object"), false},
      {&m_client, Nginx().HttpsUrl("/forbidden"), false},
  };
  for (const auto& c : cases) {
    const std::string body = c.client->Get(c.url.c_str()).c_str();
    EXPECT_EQ(body, c.answered ? "{\"a\":1,\"s\":\"x\"}\n" : "") << c.url;
  }
}

TEST_F(AccessQueryNginxTest, ClientCancelEndsABlockedGet) {
  testsupport::SilentListener silent;
  const std::string url = "https://127.0.0.1:" + std::to_string(silent.Port()) + "/server/address";
  auto got = std::async(std::launch::async, [&] { return std::string(m_client.Get(url.c_str()).c_str()); });
  // A Cancel reaches only a Get already blocked: repeat it until the Get returns, well
  // before the client's own 30 s time-out.
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    m_client.Cancel(url.c_str());
    ended = got.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready;
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(got.get(), "");
}

}  // namespace
