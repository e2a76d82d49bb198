// The component against nginx over HTTP and HTTPS, with certificates made by openssl.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "clientcommon/WebRequest/HttpTransport.h"
#include "clientcommon/WebRequest/RequestTask.h"
#include "clientcommon/WebRequest/WebRequestLog.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TextLogRecorder.h"
#include "tests/webrequest/WebRequestTestUtil.h"

namespace {

using webtest::OwnedRequest;
using webtest::RecordingNotify;

constexpr int kNginxWaitMs = 15000;

class NginxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_nginx = new testsupport::NginxServer; }
  static void TearDownTestSuite() {
    delete s_nginx;
    s_nginx = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(s_nginx->Running()) << s_nginx->ErrorLog();
    webrequest::SetExtraCaFile(s_nginx->CaFile());
    m_web = webtest::MakeWebRequest();
    ASSERT_NE(m_web, nullptr);
  }
  void TearDown() override {
    if (m_web) {
      m_web->Uninit();
      m_web->Release();
    }
    webrequest::SetExtraCaFile("");
    webrequest::SetTlsVerification(true);
    webrequest::SetRequestTimingForTest(0, 0);
  }

  webtest::RespondEvent Exchange(uint32_t type, const std::string& url, const std::string& body = {}) {
    OwnedRequest request(type, url, body);
    const size_t before = m_notify.Completions();
    const uint32_t id = m_web->AsynRequestEx(request.get(), &m_notify);
    EXPECT_NE(id, 0u) << url;
    EXPECT_TRUE(m_notify.WaitForCompletions(before + 1, kNginxWaitMs)) << url;
    m_lastId = id;
    return m_notify.Completion(id);
  }

  static testsupport::NginxServer* s_nginx;
  webrequest::IWebRequest* m_web = nullptr;
  RecordingNotify m_notify;
  uint32_t m_lastId = 0;
};

testsupport::NginxServer* NginxTest::s_nginx = nullptr;

TEST_F(NginxTest, EveryMethodGetsWholeJsonBodiesOverHttpAndHttps) {
  const std::string object = std::string("{\"a\":1,\"s\":\"x\"}\n") + '\0';
  const std::string array = std::string("[{\"a\":1},{\"b\":2}]") + '\0';
  for (bool tls : {false, true}) {
    for (uint32_t type : {webrequest::REQUEST_TYPE_GET, webrequest::REQUEST_TYPE_POST, webrequest::REQUEST_TYPE_PUT,
                          webrequest::REQUEST_TYPE_DELETE}) {
      const std::string label = (tls ? "https " : "http ") + std::to_string(type);
      const auto url = [&](const char* path) { return tls ? s_nginx->HttpsUrl(path) : s_nginx->HttpUrl(path); };
      webtest::RespondEvent done = Exchange(type, url("/object"), "{\"q\":\"a=b\"}");
      EXPECT_EQ(done.retCode, 0u) << label;
      EXPECT_EQ(done.data, object) << label;
      done = Exchange(type, url("/array"), "k=v");
      EXPECT_EQ(done.retCode, 0u) << label;
      EXPECT_EQ(done.data, array) << label;
      done = Exchange(type, url("/forbidden"));
      EXPECT_EQ(done.retCode, 9999u) << label;
      EXPECT_FALSE(done.hasData) << label;
      const auto events = m_notify.EventsOf(m_lastId);
      ASSERT_GE(events.size(), 2u);
      EXPECT_EQ(events[events.size() - 2].data, std::string("HTTP/1.1 403 Forbidden") + '\0') << label;
    }
  }
}

TEST_F(NginxTest, ACertificateForAnotherNameOrASelfSignedOneIsRefusedUnlessVerificationIsOff) {
  const struct {
    std::string url;
    uint32_t verified, unverified;
  } cases[] = {
      {s_nginx->HttpsUrl("/object"), 0, 0},
      {s_nginx->OtherHostUrl("/object"), 9999, 0},
      {s_nginx->SelfSignedUrl("/object"), 9999, 0},
  };
  for (const auto& c : cases) {
    webtest::RespondEvent done = Exchange(webrequest::REQUEST_TYPE_GET, c.url);
    EXPECT_EQ(done.retCode, c.verified) << c.url;
    if (c.verified) {
      EXPECT_EQ(m_notify.EventsOf(m_lastId).size(), 1u) << "no header from a refused peer";
    }
    webrequest::SetTlsVerification(false);
    done = Exchange(webrequest::REQUEST_TYPE_GET, c.url);
    EXPECT_EQ(done.retCode, c.unverified) << c.url;
    webrequest::SetTlsVerification(true);
    // Neither the connection nor the TLS session of the unverified exchange is reused.
    EXPECT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, c.url).retCode, c.verified) << c.url << " verified again";
  }
  // Without the test's CA even the loopback certificate is unknown.
  webrequest::SetExtraCaFile("");
  EXPECT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->HttpsUrl("/object")).retCode, 9999u);
}

TEST_F(NginxTest, AHundredHttpsRequestsMakeAtMostTwoTlsHandshakes) {
  const size_t before = s_nginx->TlsLog().size();
  for (int i = 0; i < 100; ++i) {
    const webtest::RespondEvent done = Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->HttpsUrl("/data.json"));
    ASSERT_EQ(done.retCode, 0u) << "request " << i;
  }
  const auto lines = s_nginx->WaitForTlsLog(before, 100);
  ASSERT_EQ(lines.size(), 100u);
  std::set<uint64_t> connections;
  for (const auto& line : lines) connections.insert(line.connection);
  EXPECT_LE(connections.size(), 2u) << "each connection began with a handshake";
}

TEST_F(NginxTest, ANewConnectionToAKnownServerResumesItsTlsSession) {
  ASSERT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->HttpsUrl("/object")).retCode, 0u);
  const size_t before = s_nginx->TlsLog().size();
  // A slow download holds one connection, so the next request needs another.
  OwnedRequest slow(webrequest::REQUEST_TYPE_GET, s_nginx->HttpsUrl("/slow"), {}, {}, 120);
  ASSERT_NE(m_web->AsynRequestEx(slow.get(), &m_notify), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->HttpsUrl("/data.json")).retCode, 0u);
  m_web->Uninit();
  // nginx logs the aborted download once it sees the connection close.
  const auto lines = s_nginx->WaitForTlsLog(before, 2);
  ASSERT_EQ(lines.size(), 2u);
  size_t fresh = 0;
  for (const auto& line : lines) {
    if (line.onConnection != 1) continue;
    ++fresh;
    EXPECT_TRUE(line.resumed) << line.path << " on a new connection negotiated a new TLS session";
  }
  EXPECT_GE(fresh, 1u) << "one of the two needed a new connection";
  m_web->Init(nullptr);
}

// The URL with its host "127.0.0.1" replaced by `host`.
std::string WithHost(const std::string& url, const std::string& host) {
  const size_t at = url.find("127.0.0.1");
  return url.substr(0, at) + host + url.substr(at + 9);
}

// libcurl takes any name under "localhost" to the loopback address: "localhost" is on the
// test certificate, "other.localhost" is not. A connection kept for 127.0.0.1 is the same
// address and port, and must serve neither name.
TEST_F(NginxTest, AnotherNameForTheSameAddressGetsAConnectionOfItsOwnAndIsVerified) {
  for (const std::string& url : {s_nginx->HttpsUrl("/object"), s_nginx->Http2Url("/object")}) {
    const size_t before = s_nginx->TlsLog().size();
    ASSERT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, url).retCode, 0u) << url;
    ASSERT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, WithHost(url, "localhost")).retCode, 0u) << url;
    EXPECT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, WithHost(url, "other.localhost")).retCode, 9999u) << url;
    EXPECT_EQ(m_notify.EventsOf(m_lastId).size(), 1u) << "no header from a peer refused for its name";
    ASSERT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, url).retCode, 0u) << url;
    const auto lines = s_nginx->WaitForTlsLog(before, 3);
    ASSERT_EQ(lines.size(), 3u) << url;
    EXPECT_NE(lines[1].connection, lines[0].connection) << url << ": localhost rode 127.0.0.1's connection";
    EXPECT_EQ(lines[2].connection, lines[0].connection) << url << ": 127.0.0.1's connection was not kept";
  }
}

// A time-out leaves the connection in the middle of a reply: the next request must not
// read the rest of it as its own.
TEST_F(NginxTest, AConnectionLeftHalfReadByATimeOutIsNotUsedAgain) {
  const size_t before = s_nginx->TlsLog().size();
  webrequest::SetRequestTimingForTest(300, 10);
  ASSERT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->HttpsUrl("/slow")).retCode, 9999u);
  webrequest::SetRequestTimingForTest(0, 0);
  const webtest::RespondEvent done = Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->HttpsUrl("/object"));
  EXPECT_EQ(done.retCode, 0u);
  EXPECT_EQ(done.data, std::string("{\"a\":1,\"s\":\"x\"}\n") + '\0');
  // Four attempts at /slow, then /object; nginx logs an attempt once it sees it closed.
  const auto lines = s_nginx->WaitForTlsLog(before, 5);
  ASSERT_EQ(lines.size(), 5u);
  std::set<uint64_t> slow;
  uint64_t object = 0;
  for (const auto& line : lines) {
    if (line.path.rfind("/slow", 0) == 0) slow.insert(line.connection);  // nginx logs the file served
    if (line.path == "/object") object = line.connection;
  }
  EXPECT_EQ(slow.size(), 4u) << "each attempt after a time-out opens a new connection";
  EXPECT_NE(object, 0u);
  EXPECT_EQ(slow.count(object), 0u) << "/object went over a connection a time-out had left";
}

TEST_F(NginxTest, HttpsSpeaksHttp2WhereTheServerOffersIt) {
  const webtest::RespondEvent done = Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->Http2Url("/data.json"));
  EXPECT_EQ(done.retCode, 0u);
  EXPECT_EQ(done.data, s_nginx->DataJson() + '\0');
  const auto lines = s_nginx->TlsLog();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().protocol, "HTTP/2.0");
  EXPECT_EQ(lines.back().path, "/data.json");
}

// The port of a URL of the form scheme://host:port/path.
int PortOf(const std::string& url) {
  const size_t colon = url.find(':', url.find("//"));
  return std::stoi(url.substr(colon + 1));
}

// The TCP connections of this process to `port` on loopback, in any state but closed:
// its socket descriptors matched against the kernel's connection tables.
int OwnConnectionsTo(int port) {
  std::set<std::string> inodes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  int count = 0;
  for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      const int remotePort = std::stoi(remote.substr(remote.find(':') + 1), nullptr, 16);
      if (remotePort == port && inodes.count(inode)) ++count;
    }
  }
  return count;
}

TEST_F(NginxTest, UninitClosesTheConnectionsKeptOpen) {
  const std::string urls[] = {s_nginx->HttpUrl("/object"), s_nginx->HttpsUrl("/object"), s_nginx->Http2Url("/object")};
  for (const std::string& url : urls) ASSERT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, url).retCode, 0u) << url;
  // At least one each: a connection the pool has not taken back yet when the next request
  // starts (a slow machine, a sanitizer) makes the request open a second one.
  for (const std::string& url : urls) EXPECT_GE(OwnConnectionsTo(PortOf(url)), 1) << url << " kept open";
  m_web->Uninit();
  for (const std::string& url : urls) EXPECT_EQ(OwnConnectionsTo(PortOf(url)), 0) << url << " still open";
  m_web->Init(nullptr);
}

// Connections and TLS sessions kept from a verified and an unverified exchange with other
// servers give a server with a certificate for another name no way around verification.
TEST_F(NginxTest, AfterVerifiedAndUnverifiedExchangesElsewhereAWrongNameIsStillRefused) {
  ASSERT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->HttpsUrl("/object")).retCode, 0u);
  webrequest::SetTlsVerification(false);
  ASSERT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->SelfSignedUrl("/object")).retCode, 0u);
  ASSERT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->Http2Url("/object")).retCode, 0u);
  webrequest::SetTlsVerification(true);
  EXPECT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->OtherHostUrl("/object")).retCode, 9999u);
  EXPECT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->SelfSignedUrl("/object")).retCode, 9999u);
  EXPECT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->HttpsUrl("/object")).retCode, 0u);
}

TEST_F(NginxTest, UninitDuringASlowDownloadReturnsWithinASecond) {
  for (bool tls : {false, true}) {
    OwnedRequest request(webrequest::REQUEST_TYPE_GET, tls ? s_nginx->HttpsUrl("/slow") : s_nginx->HttpUrl("/slow"), {},
                         {}, 120);
    ASSERT_NE(m_web->AsynRequestEx(request.get(), &m_notify), 0u);
    // Let the download begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    m_web->Uninit();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(m_notify.Completions(), 0u);
    m_web->Init(nullptr);
  }
}

TEST_F(NginxTest, ATimeOutEndsASlowGetWith9999AfterFourAttempts) {
  webrequest::SetRequestTimingForTest(200, 10);
  const webtest::RespondEvent done = Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->HttpUrl("/slow"));
  EXPECT_EQ(done.retCode, 9999u);
  // Each attempt's reply began (header and part of the body) but never ended: no
  // notification reaches the caller but the completion.
  EXPECT_EQ(m_notify.EventsOf(m_lastId).size(), 1u);
}

// Redirects from nginx to a server that records what reaches it: https never leads to
// http, a body goes on only to the same scheme and host, 303 (and 301/302 after a POST)
// goes on as a GET without the body, and credentials stay with their host and port (the
// sink listens on another port than nginx, so none reach it).
TEST_F(NginxTest, RedirectsAreFollowedOnlyWhereTheyMayGo) {
  testsupport::FakeHttpServer sink;
  sink.OnAnyPath([](const testsupport::HttpRecordedRequest&) {
    return testsupport::HttpScriptedReply{200, {}, "{\"sink\":1}"};
  });
  const std::string port = std::to_string(sink.Port());
  const std::string same = "http://127.0.0.1:" + port + "/sink";
  const std::string other = "http://localhost:" + port + "/sink";
  const std::string body = "name=weekly&size=3";
  const struct {
    const char* what;
    uint32_t type;
    std::string url;
    uint32_t retCode;
    const char* arrived;  // method seen by the sink, "" for nothing
    bool withBody;
    bool withAuthorization;
  } cases[] = {
      {"302 from https to http", webrequest::REQUEST_TYPE_POST, s_nginx->HttpsUrl("/redirect/302?to=" + same), 9999, "",
       false, false},
      {"GET from https to http", webrequest::REQUEST_TYPE_GET, s_nginx->HttpsUrl("/redirect/302?to=" + same), 9999, "",
       false, false},
      {"307 to another host", webrequest::REQUEST_TYPE_POST, s_nginx->HttpUrl("/redirect/307?to=" + other), 9999, "",
       false, false},
      {"308 to another host", webrequest::REQUEST_TYPE_PUT, s_nginx->HttpUrl("/redirect/308?to=" + other), 9999, "",
       false, false},
      {"307 on the same host", webrequest::REQUEST_TYPE_POST, s_nginx->HttpUrl("/redirect/307?to=" + same), 0, "POST",
       true, false},
      {"308 on the same host", webrequest::REQUEST_TYPE_PUT, s_nginx->HttpUrl("/redirect/308?to=" + same), 0, "PUT",
       true, false},
      {"303 after a POST", webrequest::REQUEST_TYPE_POST, s_nginx->HttpUrl("/redirect/303?to=" + same), 0, "GET",
       false, false},
      {"301 after a POST", webrequest::REQUEST_TYPE_POST, s_nginx->HttpUrl("/redirect/301?to=" + same), 0, "GET",
       false, false},
      {"302 after a POST to another host", webrequest::REQUEST_TYPE_POST,
       s_nginx->HttpUrl("/redirect/302?to=" + other), 0, "GET", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = sink.Requests().size();
    OwnedRequest request(c.type, c.url, c.type == webrequest::REQUEST_TYPE_GET ? "" : body,
                         {"Authorization:bearer token-for-nginx"});
    const size_t done = m_notify.Completions();
    const uint32_t id = m_web->AsynRequestEx(request.get(), &m_notify);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(m_notify.WaitForCompletions(done + 1, kNginxWaitMs));
    EXPECT_EQ(m_notify.Completion(id).retCode, c.retCode);
    const auto requests = sink.Requests();
    if (!*c.arrived) {
      EXPECT_EQ(requests.size(), before);
      continue;
    }
    ASSERT_EQ(requests.size(), before + 1);
    const auto& got = requests.back();
    EXPECT_EQ(got.method, c.arrived);
    EXPECT_EQ(got.body, c.withBody ? body : "");
    EXPECT_EQ(got.HasHeader("Authorization"), c.withAuthorization);
    EXPECT_EQ(m_notify.Completion(id).data.substr(0, 10), "{\"sink\":1}");
  }
}

// Credentials go on to the same host and port only, and a user name and password in the
// location never reach the log.
TEST_F(NginxTest, RedirectCredentialsStayWithTheirPortAndUserInfoIsNotLogged) {
  testsupport::FakeHttpServer other;
  other.OnAnyPath([](const testsupport::HttpRecordedRequest&) {
    return testsupport::HttpScriptedReply{200, {}, "{}"};
  });
  testsupport::FakeHttpServer server;
  const std::string otherPort = "http://bob:pass-in-location@127.0.0.1:" + std::to_string(other.Port()) + "/landed";
  server.OnAnyPath([&](const testsupport::HttpRecordedRequest& request) {
    if (request.path == "/landed") return testsupport::HttpScriptedReply{200, {}, "{}"};
    testsupport::HttpScriptedReply reply{307, {}, ""};
    reply.headers.emplace_back("Location", request.path == "/here" ? std::string("/landed") : otherPort);
    return reply;
  });
  // A request's thread may still log after its completion was handed over, until the
  // component stops at the end of the test: the recorder lives as long as the process.
  static testsupport::TextLogRecorder log;
  log.Clear();
  webrequest::SetWebRequestLogForTest(&log);
  for (const bool samePort : {true, false}) {
    SCOPED_TRACE(samePort ? "same port" : "other port");
    OwnedRequest request(webrequest::REQUEST_TYPE_GET, server.Url(samePort ? "/here" : "/away"), "",
                         {"Authorization:bearer token-for-this-port"});
    const size_t done = m_notify.Completions();
    const uint32_t id = m_web->AsynRequestEx(request.get(), &m_notify);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(m_notify.WaitForCompletions(done + 1, kNginxWaitMs));
    EXPECT_EQ(m_notify.Completion(id).retCode, 0u);
    const auto landed = samePort ? server.Requests() : other.Requests();
    ASSERT_FALSE(landed.empty());
    EXPECT_EQ(landed.back().path, "/landed");
    // (The location's own user name becomes Basic credentials; the bearer stays behind.)
    EXPECT_EQ(landed.back().Header("Authorization") == "bearer token-for-this-port", samePort);
  }
  webrequest::SetWebRequestLogForTest(nullptr);
  EXPECT_EQ(log.CountContaining("pass-in-location"), 0u);
  EXPECT_GE(log.CountContaining("redirect 307 to"), 2u);
}

TEST_F(NginxTest, TheTenthRedirectIsTheLastFollowed) {
  testsupport::FakeHttpServer loop;
  std::atomic<int> hops{0};
  const std::string base = loop.Url("/hop/");
  loop.OnAnyPath([&](const testsupport::HttpRecordedRequest&) {
    const int n = ++hops;
    testsupport::HttpScriptedReply reply{302, {}, ""};
    reply.headers.emplace_back("Location", base + std::to_string(n));
    return reply;
  });
  EXPECT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, loop.Url("/hop/0")).retCode, 9999u);
  EXPECT_EQ(loop.Requests().size(), 11u);  // the first request and ten redirects
}

}  // namespace
