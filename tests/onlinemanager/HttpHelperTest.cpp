// The access connection's HTTP helper over the real web request component, against
// nginx and a loopback listener that never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "clientcommon/WebRequest/IWebRequest.h"
#include "clientcommon/WebRequest/WebRequestLog.h"
#include "clientcommon/onlinemanager/HttpHelper.h"
#include "clientcommon/onlinemanager/OnlineLog.h"
#include "platform/clock.h"
#include "tests/support/NginxServer.h"
#include "tests/support/SilentListener.h"
#include "tests/support/TestFramework.h"
#include "tests/support/TextLogRecorder.h"

namespace onlinetest {
namespace {

using Text = std::future<std::string>;

class HttpHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    onlinemanager::SetOnlineLogForTest(&m_log);
    platform::AdvanceClockForTest(0);  // timed waits now notice the clock moving
    ASSERT_EQ(testsupport::Framework()->CreateComponent(webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest,
                                                        nullptr, reinterpret_cast<void**>(&m_web)),
              S_OK);
    m_web->Init(nullptr);
    m_helper = std::make_unique<onlinemanager::HttpHelper>();
    ASSERT_TRUE(m_helper->Bind(reinterpret_cast<IUnknown*>(m_web)));
  }
  void TearDown() override {
    m_helper.reset();
    m_web->Uninit();
    m_web->Release();
    onlinemanager::SetOnlineLogForTest(nullptr);
    platform::ResetClockForTest();
  }

  Text GetAsync(const std::string& url) {
    // The helper is taken now: a test may reset m_helper while the Get waits, and the
    // helper's destructor waits for its Gets to leave.
    onlinemanager::HttpHelper* helper = m_helper.get();
    return std::async(std::launch::async, [helper, url] { return std::string(helper->Get(url.c_str()).c_str()); });
  }
  static bool Done(Text& text, int ms = 15000) {
    return text.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
  }
  std::string SilentUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_silent.Port()) + path;
  }

  testsupport::NginxServer m_nginx;
  testsupport::SilentListener m_silent;
  testsupport::TextLogRecorder m_log;
  webrequest::IWebRequest* m_web = nullptr;
  std::unique_ptr<onlinemanager::HttpHelper> m_helper;
};

TEST_F(HttpHelperTest, ConcurrentGetsEachGetTheirOwnBodyAndASilentPeerEndsAtTheBound) {
  // The wait that never gets a reply starts first: a reply handed to whichever wait
  // came first would end it with another request's body.
  Text silent = GetAsync(SilentUrl("/server/address"));
  std::vector<std::pair<std::string, Text>> gets;
  for (const std::string name : {"a", "b", "c"}) {
    m_nginx.SetAnswer(name, "{\"server\":\"" + name + "\"}");
    gets.emplace_back(name, GetAsync(m_nginx.HttpUrl("/" + name + "/server/address")));
  }
  for (auto& [name, text] : gets) {
    ASSERT_TRUE(Done(text)) << name;
    EXPECT_EQ(text.get(), "{\"server\":\"" + name + "\"}");
  }
  EXPECT_FALSE(Done(silent, 0)) << "the silent peer's wait ends only at its bound";
  platform::AdvanceClockForTest(int64_t(onlinemanager::HttpHelper::kRequestTimeoutSeconds +
                                        onlinemanager::HttpHelper::kWaitMarginSeconds) * 1000000 + 1000);
  ASSERT_TRUE(Done(silent));
  EXPECT_EQ(silent.get(), "");
}

TEST_F(HttpHelperTest, CancelEndsOnlyTheWaitForItsUrl) {
  Text first = GetAsync(SilentUrl("/one"));
  Text second = GetAsync(SilentUrl("/two"));
  // Cancel until the first wait has begun and ends; a Cancel before it began is not kept.
  for (int i = 0; i < 1000 && !Done(first, 10); ++i) m_helper->Cancel(SilentUrl("/one").c_str());
  ASSERT_TRUE(Done(first, 0));
  EXPECT_EQ(first.get(), "");
  EXPECT_EQ(m_log.Count("WaitResponse, msg_id=3.\n"), 1u);
  EXPECT_FALSE(Done(second, 50));
  for (int i = 0; i < 1000 && !Done(second, 10); ++i) m_helper->Cancel(SilentUrl("/two").c_str());
  ASSERT_TRUE(Done(second, 0));
  EXPECT_EQ(second.get(), "");
}

TEST_F(HttpHelperTest, AnEmptyBodyGivesAnEmptyTextAndTheKindTwoLine) {
  m_nginx.SetAnswer("empty", "");
  EXPECT_EQ(std::string(m_helper->Get(m_nginx.HttpUrl("/empty/server/address").c_str()).c_str()), "");
  EXPECT_EQ(m_log.Count("WaitResponse, msg_id=2.\n"), 1u);
}

TEST_F(HttpHelperTest, AStaleCancelDoesNotEndTheNextGet) {
  m_nginx.SetAnswer("default", "{\"server\":\"default\"}");
  const std::string url = m_nginx.HttpUrl("/server/address");
  m_helper->Cancel(url.c_str());
  EXPECT_EQ(std::string(m_helper->Get(url.c_str()).c_str()), "{\"server\":\"default\"}");
  const std::string posted = m_helper->Post(m_nginx.HttpUrl("/object").c_str(), "a=1").c_str();
  EXPECT_EQ(posted.substr(0, 1), "{") << posted;
}

TEST_F(HttpHelperTest, DestroyingTheHelperEndsItsWaits) {
  Text silent = GetAsync(SilentUrl("/server/address"));
  // Destruction cancels every wait and returns once the waiting thread has left.
  for (int i = 0; i < 1000 && m_log.CountContaining("msg_id") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (silent.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) break;
  }
  m_helper.reset();
  ASSERT_TRUE(Done(silent));
  EXPECT_EQ(silent.get(), "");
}

TEST_F(HttpHelperTest, AGoneHelpersRequestStillDueIsLetGoWhenTheComponentIsUninitialised) {
  const size_t before = onlinemanager::HttpHelperOrphanCount();
  testsupport::TextLogRecorder webLog;
  webrequest::SetWebRequestLogForTest(&webLog);
  Text silent = GetAsync(SilentUrl("/server/address"));
  for (int i = 0; i < 10000 && webLog.CountContaining("Begin ------>") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(webLog.CountContaining("Begin ------>"), 1u);  // the request is out
  m_helper.reset();  // its wait ends; the request's reply is still due
  ASSERT_TRUE(Done(silent));
  EXPECT_EQ(onlinemanager::HttpHelperOrphanCount(), before + 1);
  m_web->Uninit();  // stops the request: no reply will come
  EXPECT_EQ(onlinemanager::HttpHelperOrphanCount(), before);
  webrequest::SetWebRequestLogForTest(nullptr);
}

TEST(HttpHelperBinding, AnObjectWithoutTheWebRequestInterfaceLeavesItUnbound) {
  onlinemanager::HttpHelper helper;
  EXPECT_FALSE(helper.Bind(nullptr));
  EXPECT_EQ(std::string(helper.Get("http://127.0.0.1:1/").c_str()), "");
}

}  // namespace
}  // namespace onlinetest
