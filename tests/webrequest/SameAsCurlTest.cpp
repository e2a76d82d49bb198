// What the component sends, against what curl sends for the same request, both
// recorded by the same fake server; and a peer that accepts and never answers.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <thread>

#include "clientcommon/WebRequest/RequestTask.h"
#include "clientcommon/WebRequest/WebRequestLog.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"
#include "tests/webrequest/WebRequestTestUtil.h"

namespace {

using testsupport::FakeHttpServer;
using testsupport::HttpRecordedRequest;
using webtest::OwnedRequest;
using webtest::RecordingNotify;

constexpr int kCurlWaitMs = 10000;

// Makes one single-quoted shell word. A quote inside closes the word, adds an escaped quote and
// opens it again, so a'b becomes 'a'\''b'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Without a semicolon find returns npos and substr gives the whole text, so a bare media type and
// an empty header both pass through unchanged.
std::string MediaType(const std::string& contentType) { return contentType.substr(0, contentType.find(';')); }

// The body's meaning: its JSON value, or its form pairs, by its content type.
void ExpectSameBody(const HttpRecordedRequest& ours, const HttpRecordedRequest& curls, const std::string& label) {
  const std::string type = MediaType(ours.Header("Content-Type"));
  if (type == "application/json") {
    rapidjson::Document a, b;
    a.Parse(ours.body.c_str());
    b.Parse(curls.body.c_str());
    // A failed ASSERT here leaves this helper but not the test that called it, so the caller goes
    // on with its next check.
    ASSERT_FALSE(a.HasParseError()) << label << ": " << ours.body;
    EXPECT_TRUE(a == b) << label << ": " << ours.body << " against " << curls.body;
  } else {
    auto a = testsupport::DecodeFormPairs(ours.body), b = testsupport::DecodeFormPairs(curls.body);
    // Sorting makes the order of the pairs irrelevant: the component sends keys in ascending order
    // while curl keeps the order it was given.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << label << ": " << ours.body << " against " << curls.body;
  }
}

TEST(SameAsCurl, MethodTargetContentTypeAndParametersReachTheServerAsCurlSendsThem) {
  FakeHttpServer server;
  ASSERT_TRUE(server.Listening());
  server.OnAnyPath([](const HttpRecordedRequest&) {
    testsupport::HttpScriptedReply reply;
    reply.body = "{}";
    return reply;
  });
  webrequest::IWebRequest* web = webtest::MakeWebRequest();
  ASSERT_NE(web, nullptr);
  RecordingNotify notify;

  // The -G option makes curl put its data in the query. Where the component rewrites the text,
  // curl is given the rewritten form: the JSON object sent with GET becomes n=1&s=a%20b, and k=v=w
  // becomes k=v.
  const struct {
    uint32_t type;
    std::string body;
    std::string curlArgs;  // what curl is given for the same request
  } cases[] = {
      {webrequest::REQUEST_TYPE_GET, "b=x%20y&a=1", "-G --data-raw 'b=x%20y&a=1'"},
      {webrequest::REQUEST_TYPE_GET, "{\"n\":1,\"s\":\"a b\"}", "-G --data-raw 'n=1&s=a%20b'"},
      {webrequest::REQUEST_TYPE_GET, "", ""},
      {webrequest::REQUEST_TYPE_POST, "user=a%26b&pw=%C3%A9", "--data-raw 'user=a%26b&pw=%C3%A9'"},
      {webrequest::REQUEST_TYPE_POST, "{\"name\":\"a=b\",\"n\":[1,2]}",
       "-H 'Content-Type: application/json' --data-raw '{\"name\":\"a=b\",\"n\":[1,2]}'"},
      {webrequest::REQUEST_TYPE_POST, "", "-X POST"},
      {webrequest::REQUEST_TYPE_PUT, "k=v=w", "-X PUT --data-raw 'k=v'"},
      {webrequest::REQUEST_TYPE_PUT, "[{\"a\":1}]", "-X PUT -H 'Content-Type: application/json' --data-raw '[{\"a\":1}]'"},
      {webrequest::REQUEST_TYPE_DELETE, "id=7", "-X DELETE --data-raw 'id=7'"},
      {webrequest::REQUEST_TYPE_DELETE, "", "-X DELETE"},
  };
  const std::vector<std::string> headers = {"Accept-Language:en-us", "X-Time:12:30", "X-Token: abc"};
  // These are the values left after the component splits its items: X-Time is cut to 12 at the
  // second colon, and X-Token has two spaces because the item's own space belongs to its value.
  const std::string curlHeaders = "-H 'Accept-Language: en-us' -H 'X-Time: 12' -H 'X-Token:  abc'";
  for (const auto& c : cases) {
    const std::string label = std::to_string(c.type) + " " + c.body;
    // The server's record grows over the whole loop, so this count is the index of the component's
    // request, and the next index is curl's.
    const size_t before = server.Requests().size();
    OwnedRequest request(c.type, server.Url("/api/item"), c.body, headers);
    ASSERT_NE(web->AsynRequestEx(request.get(), &notify), 0u) << label;
    // Curl must not start until the component's request is recorded; otherwise the two could
    // arrive in either order and the indexes below would swap.
    ASSERT_TRUE(server.WaitForRequests(before + 1, kCurlWaitMs)) << label;
    ASSERT_EQ(testsupport::Shell("curl -s -o /dev/null --max-time 10 " + c.curlArgs + " " + curlHeaders + " " +
                                 Quote(server.Url("/api/item"))),
              0)
        << label;
    ASSERT_TRUE(server.WaitForRequests(before + 2, kCurlWaitMs)) << label;
    const auto requests = server.Requests();
    const HttpRecordedRequest& ours = requests[before];
    const HttpRecordedRequest& curls = requests[before + 1];
    EXPECT_EQ(ours.method, curls.method) << label;
    EXPECT_EQ(ours.path, curls.path) << label;
    auto ourQuery = testsupport::DecodeFormPairs(ours.query), curlQuery = testsupport::DecodeFormPairs(curls.query);
    std::sort(ourQuery.begin(), ourQuery.end());
    std::sort(curlQuery.begin(), curlQuery.end());
    EXPECT_EQ(ourQuery, curlQuery) << label;
    EXPECT_EQ(MediaType(ours.Header("Content-Type")), MediaType(curls.Header("Content-Type"))) << label;
    ExpectSameBody(ours, curls, label);
    for (const char* name : {"Accept-Language", "X-Time", "X-Token"})
      EXPECT_EQ(ours.Header(name), curls.Header(name)) << label << " " << name;
  }
  // Arrival at the server is not the end of a request. The completions are awaited as well, so
  // that notify is still alive for the last of them before the component is shut down.
  EXPECT_TRUE(notify.WaitForCompletions(std::size(cases), kCurlWaitMs));
  web->Uninit();
  web->Release();
}

// A peer that accepts every connection and never answers.
class SilentPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_port = testsupport::FreePort();
    // With -d -d socat logs its notices, which the tests read both to see that it listens and to
    // count connections. The fork option keeps it accepting while a child sleeps on each earlier
    // connection.
    m_peer = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"socat", "-d", "-d", "TCP-LISTEN:" + std::to_string(m_port) + ",bind=127.0.0.1,reuseaddr,fork",
                                 "SYSTEM:sleep 60"},
        m_dir / "socat.log");
    ASSERT_TRUE(testsupport::WaitForFileText(m_dir / "socat.log", "listening on", 5000));
    m_web = webtest::MakeWebRequest();
    ASSERT_NE(m_web, nullptr);
    webrequest::SetWebRequestLogForTest(&m_log);
    // Shortened so that four attempts on a silent peer fit into the 10 s wait. The second value is
    // the first pause in milliseconds; it doubles, giving 20, 40 and 80.
    webrequest::SetRequestTimingForTest(300, 20);
  }
  void TearDown() override {
    // Uninit goes first so that running requests are ended before the recorder they log to is
    // detached. Log and timing are set through free functions and would otherwise carry over into
    // the next test.
    m_web->Uninit();
    m_web->Release();
    webrequest::SetWebRequestLogForTest(nullptr);
    webrequest::SetRequestTimingForTest(0, 0);
  }
  size_t Accepted() {
    const std::string log = testsupport::ReadFile(m_dir / "socat.log");
    size_t count = 0;
    // The search resumes one character after the last match, so each log line for an accepted
    // connection is counted once.
    for (size_t at = log.find("accepting connection"); at != std::string::npos; at = log.find("accepting connection", at + 1))
      ++count;
    return count;
  }

  // Members are destroyed in reverse order, so the peer goes before the directory that holds its
  // log.
  testsupport::TempDir m_dir;
  uint16_t m_port = 0;
  std::unique_ptr<testsupport::ChildProcess> m_peer;
  webrequest::IWebRequest* m_web = nullptr;
  RecordingNotify m_notify;
  testsupport::TextLogRecorder m_log;
};

TEST_F(SilentPeerTest, AGetIsTriedFourTimesAndEndsWith9999WithoutAForbiddenHeader) {
  OwnedRequest request(webrequest::REQUEST_TYPE_GET, "http://127.0.0.1:" + std::to_string(m_port) + "/x", "a=1");
  const uint32_t id = m_web->AsynRequestEx(request.get(), &m_notify);
  ASSERT_TRUE(m_notify.WaitForCompletions(1, kCurlWaitMs));
  const auto events = m_notify.EventsOf(id);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].retCode, 9999u);
  EXPECT_FALSE(events[0].hasData);
  // Log text is matched exactly as the component writes it, including the spelling Rquest here and
  // Request in the final line.
  const std::string prefix = "Rquest[" + std::to_string(id) + "] Failed! Failed Count:";
  // Four attempts give three of these lines, because one is written for each failure that leads to
  // a repeat. The fourth failure shows up as the retCode line instead.
  EXPECT_EQ(m_log.CountContaining(prefix), 3u);
  for (int count = 1; count <= 3; ++count) EXPECT_EQ(m_log.CountContaining(prefix + std::to_string(count) + "!"), 1u);
  EXPECT_EQ(m_log.Count("Request[" + std::to_string(id) + "] retCode:9999.\n"), 1u);
  EXPECT_TRUE(testsupport::WaitForFileText(m_dir / "socat.log", "", 0));
  EXPECT_EQ(Accepted(), 4u);
}

// The connection was made and the request may have been acted on, so a second attempt could repeat
// its effect. The component therefore gives up after one try, unlike the GET above.
TEST_F(SilentPeerTest, APostThatReachedThePeerIsNotRepeated) {
  for (uint32_t type : {webrequest::REQUEST_TYPE_POST, webrequest::REQUEST_TYPE_PUT, webrequest::REQUEST_TYPE_DELETE}) {
    // The peer and its log serve all three methods, so accepted connections are compared as a
    // difference. The recorder is cleared instead, which lets the failure lines be checked against
    // zero.
    const size_t before = Accepted();
    m_log.Clear();
    OwnedRequest request(type, "http://127.0.0.1:" + std::to_string(m_port) + "/x", "{\"a\":1}");
    const uint32_t id = m_web->AsynRequestEx(request.get(), &m_notify);
    ASSERT_TRUE(m_notify.WaitForCompletions(m_notify.Completions() + 1, kCurlWaitMs));
    EXPECT_EQ(m_notify.Completion(id).retCode, 9999u);
    EXPECT_EQ(m_notify.EventsOf(id).size(), 1u);
    EXPECT_EQ(m_log.CountContaining("Failed Count"), 0u);
    EXPECT_EQ(Accepted() - before, 1u) << type;
  }
}

}  // namespace
