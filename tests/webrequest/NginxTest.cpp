// The component against nginx over HTTP and HTTPS, with certificates made by openssl.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "clientcommon/WebRequest/HttpTransport.h"
#include "clientcommon/WebRequest/RequestTask.h"
#include "tests/support/NginxServer.h"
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
  }
  // Without the test's CA even the loopback certificate is unknown.
  webrequest::SetExtraCaFile("");
  EXPECT_EQ(Exchange(webrequest::REQUEST_TYPE_GET, s_nginx->HttpsUrl("/object")).retCode, 9999u);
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

}  // namespace
