// The service-address lookup and the update check against a FakeHttpServer as the
// configuration and update services: the bodies read with jq, the sign against md5sum,
// the replies as a table; the certificates through nginx; the main thread refused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "clientcommon/WebRequest/HttpTransport.h"
#include "platform/foundation/JsonValues.h"
#include "platform/main_loop.h"
#include "tests/diagnostics/AnalyticsFixture.h"
#include "tests/support/NginxServer.h"
#include "ui/diagnostics/analytics/UMSServerRequests.h"

namespace {

using namespace analyticstest;
using testsupport::ShellOutput;

const char kAppKey[] = "0123456789abcdef0123456789abcdef";

// Wraps text as one single-quoted shell word. A quote inside closes the word, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string LookupQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a jq filter over the text and returns its compact output without the final newline. The
// text goes through a file, so only the path and the filter need quoting. Error output is merged
// in, so a body that is not JSON shows jq's message in the failed comparison.
std::string LookupJq(const std::string& filter, const std::string& json) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "body.json", json);
  std::string out = ShellOutput("jq -c " + LookupQuoted(filter) + " " + LookupQuoted(dir / "body.json") + " 2>&1");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string Md5Upper(const std::string& text) {
  // printf '%s' adds no newline, which would change the digest. cut keeps the 32 hex digits and
  // drops the file-name column of md5sum, and tr raises them to the upper case that the sign uses.
  std::string out = ShellOutput("printf '%s' " + LookupQuoted(text) + " | md5sum | cut -c1-32 | tr a-f A-F");
  out.pop_back();
  return out;
}

// "TYPE=url url{attrs};..." of a lookup's answer.
std::string Summary(const std::vector<ServerResult>& results) {
  std::string out;
  for (const ServerResult& result : results) {
    // Each address ends in a space and each type in ";", so one type with one address reads
    // JWP_ACCESS=a{"n":1} ; and an empty answer gives "". The expected texts below keep that
    // space.
    out += result.type + "=";
    for (const ServerAddresses& address : result.addresses)
      out += address.url + jsonvalues::EncodeText(address.attrs.get()) + " ";
    out += ";";
  }
  return out;
}

class UmsLookup : public ::testing::Test, public AnalyticsFixture {};

TEST_F(UmsLookup, TheLookupBodyIsItsSixMembersInOrderSignedAtTheTimeStampSent) {
  server.OnPath("/addresses", {Json("{\"result\":[]}")});
  auto& ums = Agent();
  ums.obtainServerAddress(server.Url("/addresses"), kAppKey, "3.2.1", "", "JWP_ACCESS");
  ums::JsonPostSettings settings;
  settings.timeoutMs = 5000;
  // The static form takes the product as an optional. A missing product is still sent, as "", so
  // the body has six members either way; the update check instead leaves a missing value out.
  ums::UMSServerRequests::obtainServerAddress(server.Url("/addresses"), kAppKey, "3.2.1", "product-9", "", settings);
  ums::UMSServerRequests::obtainServerAddress(server.Url("/addresses"), kAppKey, "3.2.1", std::nullopt, "", settings);
  const auto posts = Posts("/addresses");
  ASSERT_EQ(posts.size(), 3u);
  const char* const products[] = {"\"\"", "\"product-9\"", "\"\""};
  for (size_t i = 0; i < posts.size(); ++i) {
    const std::string& body = posts[i].body;
    EXPECT_EQ(posts[i].Header("Accept"), "application/json");
    EXPECT_EQ(posts[i].Header("Content-Type"), "application/json");
    // keys_unsorted keeps the order of the document, where jq's keys would sort the names and hide
    // a change of order.
    EXPECT_EQ(LookupJq("keys_unsorted", body), R"(["appkey","version","productId","type","sign","timestamp"])");
    EXPECT_EQ(LookupJq(".timestamp|type", body), "\"number\"");
    EXPECT_EQ(LookupJq(".productId", body), products[i]);
    // The time stamp is read back from the body, so the expected sign does not depend on when the
    // request was made. The signed text is the key twice, the version and the stamp, joined
    // without separators; product and type are not part of it.
    const std::string stamp = LookupJq(".timestamp", body);
    EXPECT_EQ(LookupJq(".sign", body), "\"" + Md5Upper(std::string(kAppKey) + kAppKey + "3.2.1" + stamp) + "\"") << body;
  }
  EXPECT_EQ(LookupJq(".type", posts[0].body), "\"JWP_ACCESS\"");
}

TEST_F(UmsLookup, RepliesGiveTheAddressesOfTheAskedType) {
  // Shows the merge of access points. Two addresses become one whose url is each url followed by
  // ";", here "a;b;", with the attributes of the first, {"n":1}. A single address is left alone
  // and stays "a", without a ";".
  const std::string ab =
      R"({"type":"JWP_ACCESS","addresses":[{"url":"a","attrs":{"n":1}},{"url":"b","attrs":{"n":2}}]})";
  const std::string aOnly = R"({"type":"JWP_ACCESS","addresses":[{"url":"a","attrs":{"n":1}}]})";
  // Same type as the next entry but different content, so the result tells which of the two was
  // taken: the later one, y.
  const std::string first = R"({"type":"ERR_HOMEPAGE","addresses":[{"url":"x","attrs":{}}]})";
  const std::string second = R"({"type":"ERR_HOMEPAGE","addresses":[{"url":"y","attrs":{"k":"v"}}]})";
  const std::string other = R"({"type":"JWP_UPLOAD","addresses":[{"url":"ftp://z","attrs":{"accounts":[]}}]})";
  testsupport::HttpScriptedReply slow = Json("{\"result\":[" + ab + "]}");
  slow.delayMs = 1500;
  // An empty type asks for all types. A null logged means that the case makes no claim about the
  // log.
  struct Case {
    const char* name;
    testsupport::HttpScriptedReply reply;
    std::string type;
    std::string expected;
    const char* logged;
  } cases[] = {
      {"two access points merge", Json("{\"result\":[" + ab + "]}"), "", "JWP_ACCESS=a;b;{\"n\":1} ;", nullptr},
      {"one access point stays", Json("{\"result\":[" + aOnly + "]}"), "", "JWP_ACCESS=a{\"n\":1} ;", nullptr},
      {"null result", Json("{\"result\":null}"), "", "", "server addresses is null"},
      {"not JSON", Html(), "", "", nullptr},
      {"no result member", Json("{\"code\":0}"), "", "", nullptr},
      {"two of the type: the second", Json("{\"result\":[" + first + "," + second + "]}"), "ERR_HOMEPAGE",
       "ERR_HOMEPAGE=y{\"k\":\"v\"} ;", nullptr},
      {"another type after them is passed over", Json("{\"result\":[" + first + "," + second + "," + other + "]}"),
       "ERR_HOMEPAGE", "ERR_HOMEPAGE=y{\"k\":\"v\"} ;", nullptr},
      {"only another type", Json("{\"result\":[" + other + "]}"), "ERR_HOMEPAGE", "", nullptr},
      {"every type when none is asked", Json("{\"result\":[" + second + "," + other + "]}"), "",
       "ERR_HOMEPAGE=y{\"k\":\"v\"} ;JWP_UPLOAD=ftp://z{\"accounts\":[]} ;", nullptr},
      {"slower than the time-out", slow, "", "", "失败"},
  };
  ums::UMSAgentSettings settings;
  // Well below the 1500 ms of the slow reply, so that case must run into the time-out, while the
  // replies without a delay have ample time.
  settings.postTimeoutMs = 500;
  auto& ums = Agent(settings);
  int n = 0;
  for (const Case& c : cases) {
    // A path of its own for each case, /addresses/0, /addresses/1 and so on, keeps one case's
    // scripted reply from answering another.
    const std::string path = "/addresses/" + std::to_string(n++);
    server.OnPath(path, {c.reply});
    {
      // The log is cleared under its mutex because other threads may write to it. Without the
      // clearing, a line from an earlier case could satisfy the check of a later one.
      std::lock_guard<std::mutex> lock(logMutex);
      log.clear();
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Summary(ums.obtainServerAddress(server.Url(path), kAppKey, "3.2.1", "", c.type)), c.expected) << c.name;
    // An upper bound for the failing cases too: a bad reply or a time-out must end the call, not
    // keep it waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << c.name;
    if (c.logged) {
      EXPECT_TRUE(Logged(c.logged)) << c.name;
    }
  }
}

TEST_F(UmsLookup, TheUpdateCheckSendsPureJsonOrContentAndAcceptOnly) {
  server.OnPath("/update", {Json(R"({"flag":0,"hasNewVersion":true})")});
  auto& ums = Agent();
  // The last argument chooses the form of the body: true posts the JSON itself, false posts it
  // behind "content=". The members and their order are the same in both.
  const auto pure = ums.updateInformation(server.Url("/update"), kAppKey, "3.2.1", "77", "en", "p-1", true);
  const auto form = ums.updateInformation(server.Url("/update"), kAppKey, "3.2.1", "77", "zh-Hans", "p-1", false);
  ASSERT_TRUE(pure && form);
  EXPECT_EQ(jsonvalues::EncodeText(pure.get()), R"({"flag":0,"hasNewVersion":true})");
  EXPECT_EQ(jsonvalues::EncodeText(form.get()), R"({"flag":0,"hasNewVersion":true})");
  const auto posts = Posts("/update");
  ASSERT_EQ(posts.size(), 2u);

  EXPECT_EQ(posts[0].Header("Accept"), "application/json");
  EXPECT_EQ(posts[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(LookupJq("keys_unsorted", posts[0].body), R"(["appkey","curversion","bpartnerId","lang","productid"])");
  // The partner id is passed in as the text "77" but has to go out as a JSON number, so type and
  // value are checked together.
  EXPECT_EQ(LookupJq("[(.bpartnerId|type), .bpartnerId]", posts[0].body), R"(["number",77])");
  EXPECT_EQ(LookupJq(".lang", posts[0].body), "\"en\"");

  EXPECT_EQ(posts[1].Header("Accept"), "application/json");
  // Only Accept is set: the type is the transport's own for a form body, never JSON.
  EXPECT_EQ(posts[1].Header("Content-Type"), "application/x-www-form-urlencoded");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. It must hold before the prefix is cut off below.
  ASSERT_EQ(posts[1].body.rfind("content=", 0), 0u) << posts[1].body;
  const std::string json = posts[1].body.substr(std::string("content=").size());
  EXPECT_EQ(LookupJq("keys_unsorted", json), R"(["appkey","curversion","bpartnerId","lang","productid"])");
  EXPECT_EQ(LookupJq(".bpartnerId", json), "77");

  // Nothing back, or a body that is not a JSON object.
  server.OnPath("/closed", {Closed()});
  server.OnPath("/html", {Html()});
  // The two failures differ for the caller: a connection closed without a reply gives an empty
  // dictionary, a reply that is not a JSON object gives null.
  const auto closed = ums.updateInformation(server.Url("/closed"), kAppKey, "3.2.1", "77", "en", "p-1", true);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->count(), 0u);
  EXPECT_FALSE(ums.updateInformation(server.Url("/html"), kAppKey, "3.2.1", "77", "en", "p-1", true));
}

TEST_F(UmsLookup, AMissingValueLeavesOutItsOwnMemberOnly) {
  server.OnPath("/update", {Json("{}")});
  ums::JsonPostSettings settings;
  settings.timeoutMs = 5000;
  struct Case {
    // nullopt means that the caller has no value, and the member is then left out of the body
    // instead of being sent as "" or null.
    std::optional<std::string> language, product;
    const char* keys;
  } cases[] = {
      {std::nullopt, "p-1", R"(["appkey","curversion","bpartnerId","productid"])"},
      {"en", std::nullopt, R"(["appkey","curversion","bpartnerId","lang"])"},
      {std::nullopt, std::nullopt, R"(["appkey","curversion","bpartnerId"])"},
  };
  for (const Case& c : cases)
    ums::UMSServerRequests::updateInformation(server.Url("/update"), kAppKey, "1", 5, c.language, c.product, true,
                                              settings);
  const auto posts = Posts("/update");
  // The calls run one after another, so post i belongs to case i. The count is asserted first
  // because the loop below indexes both lists.
  ASSERT_EQ(posts.size(), std::size(cases));
  for (size_t i = 0; i < posts.size(); ++i) EXPECT_EQ(LookupJq("keys_unsorted", posts[i].body), cases[i].keys);
}

// A reply is read in one walk however many members its objects have: each member used to
// be compared with every one before it, and a server's object of 100,000 keys (2 MB)
// held the lookup for a minute. A repeated key keeps its first place, the last value.
TEST_F(UmsLookup, AReplyOfAHugeObjectIsReadAtOnceAndARepeatedKeyKeepsItsPlace) {
  std::string padding;
  // Builds "k0":0,"k1":0 and so on up to k99999, with a comma before each member except the first.
  // The object stands ahead of "result", so the reader has to get through it to reach the answer.
  for (int i = 0; i < 100000; ++i) padding += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  server.OnPath("/addresses", {Json(R"({"padding":{)" + padding +
                                    R"(},"result":[{"type":"JWP_ACCESS","addresses":[{"url":"a","attrs":{}}]}]})")});
  // The key a comes twice, as 1 and then 3. The expected {"a":3,"b":2} shows the later value in
  // the earlier place.
  server.OnPath("/update", {Json(R"({"a":1,"b":2,"a":3})")});
  auto& ums = Agent();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Summary(ums.obtainServerAddress(server.Url("/addresses"), kAppKey, "3.2.1", "", "")), "JWP_ACCESS=a{} ;");
  // A loose bound: it leaves room for a slow machine, yet is far below the time a comparison of
  // each key with all before it would take.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  const auto reply = ums.updateInformation(server.Url("/update"), kAppKey, "3.2.1", "77", "en", "", true);
  ASSERT_TRUE(reply);
  EXPECT_EQ(jsonvalues::EncodeText(reply.get()), R"({"a":3,"b":2})");
}

// The program ends its agent while a lookup and an update check still wait on pool
// threads: both are aborted and left before the agent goes.
TEST_F(UmsLookup, RequestsUnderWayAreAbortedAndWaitedForWhenTheAgentEnds) {
  testsupport::HttpScriptedReply slow = Json(R"({"result":[{"type":"JWP_ACCESS","addresses":[{"url":"a"}]}]})");
  // Longer than the 3 seconds allowed below, so the calls can return in time only by being
  // aborted, not by receiving their replies.
  slow.delayMs = 5000;
  server.OnAnyPath([slow](const testsupport::HttpRecordedRequest&) { return slow; });
  auto& ums = Agent();
  std::atomic<int> completed{0};
  std::thread lookup([&] {
    ums.obtainServerAddress(server.Url("/addresses"), kAppKey, "3.2.1", "", "");
    ++completed;
  });
  std::thread update([&] {
    ums.updateInformation(server.Url("/update"), kAppKey, "3.2.1", "77", "en", "", true);
    ++completed;
  });
  // Both requests must have reached the server before the agent is ended. Otherwise a thread might
  // not have made its call yet and would use an agent that is already gone.
  ASSERT_TRUE(server.WaitForRequests(2, 5000));
  const auto started = std::chrono::steady_clock::now();
  // Destroys the agent while both calls are inside it. The reference ums must not be used after
  // this line.
  agent.reset();
  lookup.join();
  update.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  // Both counters are raised after the calls return, so 2 means that each call came back to its
  // caller.
  EXPECT_EQ(completed.load(), 2);
}

TEST_F(UmsLookup, OnlyThePeerOfTheTrustedCaAnswers) {
  testsupport::NginxServer nginx;
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
  ums::UMSAgentSettings settings;
  // Adds the test server's own CA to the trusted ones. Without it the first URL would be refused
  // as well, and the cases could not be told apart.
  settings.extraCaFile = nginx.CaFile();
  auto& ums = Agent(settings);
  // One URL that must answer and two that must not: a certificate for another host and a
  // self-signed one.
  struct Case {
    std::string url;
    bool answers;
  } cases[] = {{nginx.HttpsUrl("/object"), true},
               {nginx.OtherHostUrl("/object"), false},
               {nginx.SelfSignedUrl("/object"), false}};
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> lock(logMutex);
      log.clear();
    }
    const auto reply = ums.updateInformation(c.url, kAppKey, "3.2.1", "77", "en", "p-1", true);
    ASSERT_TRUE(reply) << c.url;
    // A refused certificate looks to the caller like no reply at all, an empty dictionary. The log
    // line checked below is what tells the reason.
    EXPECT_EQ(jsonvalues::EncodeText(reply.get()), c.answers ? R"({"a":1,"s":"x"})" : "{}") << c.url;
    // Empty in all three cases, for different reasons: the refused peers send nothing, and the
    // accepted one replies with an object that has no "result" member.
    EXPECT_TRUE(ums.obtainServerAddress(c.url, kAppKey, "3.2.1", "", "").empty()) << c.url;
    EXPECT_EQ(Logged("certificate was refused"), !c.answers) << c.url;
  }
  std::vector<std::string> paths;
  // The two expected entries are the update check and the lookup of the first URL. A handshake
  // that the client breaks off never gets as far as a request, so the refused URLs add no path.
  for (const auto& request : nginx.WaitForTlsLog(0, 2)) paths.push_back(request.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/object", "/object"}));
}

// The lookup's reply carries account passwords: an address naming no scheme goes over
// TLS (the transport alone would guess plain http); plain http only when written out.
TEST_F(UmsLookup, AnAddressWithoutASchemeIsPostedOverTls) {
  testsupport::NginxServer nginx;
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
  // The plain server offers the same path as the TLS server but another body, so the reply itself
  // shows which of them answered.
  server.OnPath("/object", {Json(R"({"plain":1})")});
  ums::UMSAgentSettings settings;
  settings.extraCaFile = nginx.CaFile();
  // A TLS hello to the plain server waits for a request that never comes.
  settings.postTimeoutMs = 1500;
  auto& ums = Agent(settings);
  const auto bare = [](const std::string& url) { return url.substr(url.find("://") + 3); };
  struct Case {
    std::string url, reply, logged;
    // Requests expected at each server. A case makes one update check and one lookup, so the
    // server that is reached gets 2 and the other 0. The bare address of the plain server gives 0
    // and 0, since TLS is tried there and there is no fall back to plain http.
    size_t tls, plain;
  } cases[] = {{bare(nginx.HttpsUrl("/object")), R"({"a":1,"s":"x"})", "UMS post url: https://127.0.0.1:", 2, 0},
               {bare(server.Url("/object")), "{}", "UMS post url: https://127.0.0.1:", 0, 0},
               {server.Url("/object"), R"({"plain":1})", "UMS post url: http://127.0.0.1:", 0, 2}};
  for (const Case& c : cases) {
    // Both request lists grow over the whole test, so a case is judged by what it adds, not by the
    // totals.
    const size_t tlsBefore = nginx.TlsLog().size();
    const size_t plainBefore = Posts("/object").size();
    {
      std::lock_guard<std::mutex> lock(logMutex);
      log.clear();
    }
    const auto reply = ums.updateInformation(c.url, kAppKey, "3.2.1", "77", "en", "p-1", true);
    ASSERT_TRUE(reply) << c.url;
    EXPECT_EQ(jsonvalues::EncodeText(reply.get()), c.reply) << c.url;
    EXPECT_TRUE(ums.obtainServerAddress(c.url, kAppKey, "3.2.1", "", "").empty()) << c.url;
    EXPECT_TRUE(Logged(c.logged)) << c.url;
    EXPECT_EQ(nginx.WaitForTlsLog(tlsBefore, c.tls).size(), c.tls) << c.url;
    EXPECT_EQ(Posts("/object").size() - plainBefore, c.plain) << c.url;
  }
}

TEST(UmsServerAddress, OnlyAnAddressWithoutASchemeGainsHttps) {
  const struct {
    const char* address;
    const char* url;
  } cases[] = {{"127.0.0.1:8080/conf/v2", "https://127.0.0.1:8080/conf/v2"},
               {"cc.example", "https://cc.example"},
               {"cc.example/a?next=http://b", "https://cc.example/a?next=http://b"},
               {"http://cc.example:80/a", "http://cc.example:80/a"},
               {"HTTPS://cc.example", "HTTPS://cc.example"},
               {"ftp://cc.example", "ftp://cc.example"}};
  for (const auto& c : cases) EXPECT_EQ(ums::UMSServerRequests::WithDefaultScheme(c.address), c.url) << c.address;
}

// The company id is unsigned 64-bit: past the signed range it is still written as it is,
// never wrapped to a negative number.
TEST_F(UmsLookup, ThePartnerIdIsSentAsAnUnsignedNumber) {
  server.OnPath("/update", {Json("{}")});
  ums::JsonPostSettings settings;
  settings.timeoutMs = 5000;
  // The values surround the signed limit: 9223372036854775807 is the largest signed 64-bit number,
  // the next one would turn negative if it were converted, and 18446744073709551615 is the largest
  // unsigned one.
  const struct {
    uint64_t partner;
    const char* written;
  } cases[] = {{0, "0"},
               {77, "77"},
               {9223372036854775807ull, "9223372036854775807"},
               {9223372036854775808ull, "9223372036854775808"},
               {18446744073709551615ull, "18446744073709551615"}};
  for (const auto& c : cases)
    ums::UMSServerRequests::updateInformation(server.Url("/update"), kAppKey, "1", c.partner, "en", "p", true,
                                              settings);
  // The interface's text form reaches the same number.
  Agent().updateInformation(server.Url("/update"), kAppKey, "1", "18446744073709551615", "en", "p", true);
  const auto posts = Posts("/update");
  ASSERT_EQ(posts.size(), std::size(cases) + 1);
  // There is one post more than there are cases, the one sent through the agent with the id as
  // text. With five cases, i = 5 is clamped to index 4, so that post is compared with the largest
  // value too.
  for (size_t i = 0; i <= std::size(cases); ++i) {
    const char* written = cases[std::min(i, std::size(cases) - 1)].written;
    // The digits are looked for in the raw body because jq may read numbers as doubles and round
    // the large ones. The comma after them closes the number, so "77" could not match 770.
    EXPECT_NE(posts[i].body.find(std::string("\"bpartnerId\":") + written + ","), std::string::npos) << posts[i].body;
    EXPECT_EQ(LookupJq(".bpartnerId|type", posts[i].body), "\"number\"");
  }
}

TEST_F(UmsLookup, OnTheMainThreadBothAnswerAtOnceWithoutARequest) {
  testsupport::HttpScriptedReply slow = Json(R"({"result":[{"type":"JWP_ACCESS","addresses":[{"url":"a"}]}]})");
  // Far above the 100 ms limit below, so a call that did wait for the server would be noticed.
  slow.delayMs = 3000;
  server.OnAnyPath([slow](const testsupport::HttpRecordedRequest&) { return slow; });
  auto& ums = Agent();
  // Starts with one element, and update starts as null, so the empty answers checked below can
  // only come from calls that really ran.
  std::vector<ServerResult> found{ServerResult{}};
  std::shared_ptr<NSMutableDictionary> update;
  std::chrono::steady_clock::duration took{};
  // Only queues the task. It runs once the loop is pumped, on the pumping thread, which then
  // counts as the main thread.
  platform::ProcessMainLoop().Post([&] {
    const auto started = std::chrono::steady_clock::now();
    found = ums.obtainServerAddress(server.Url("/addresses"), kAppKey, "3.2.1", "", "");
    update = ums.updateInformation(server.Url("/update"), kAppKey, "3.2.1", "77", "en", "", true);
    // Measured inside the task, so the start of the pumping thread is not included.
    took = std::chrono::steady_clock::now() - started;
  });
  // A thread of its own pumps the loop: the test's thread stays off the main thread.
  std::thread([] { platform::ProcessMainLoop().RunUntilIdle(); }).join();
  // The join above has finished the pumping thread, so found, update and took can be read here
  // without a lock.
  EXPECT_TRUE(found.empty());
  ASSERT_TRUE(update);
  // A refused update check returns an empty dictionary, not null, the same answer as for a closed
  // connection.
  EXPECT_EQ(update->count(), 0u);
  EXPECT_LT(took, std::chrono::milliseconds(100));
  EXPECT_TRUE(Logged("server-address lookup refused on the main thread"));
  EXPECT_TRUE(Logged("update check refused on the main thread"));
  // The refusal comes before anything is sent: neither call has reached the server.
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
