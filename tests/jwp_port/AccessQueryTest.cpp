// The access-point query against a scripted HTTP client: runners per part, usable
// answers, ending a query.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/cpquery_thread.h"
#include "tests/jwp_port/AccessQueryHelpers.h"

namespace {

using jwpquerytest::LogLines;
using jwpquerytest::Results;
using jwpquerytest::ScriptedHttpClient;

// What a query appends to each address it asks, for app id A, company id C and token T. The tests
// here use exactly these three values, so a full URL is the address plus this text.
const std::string kQuery = "?appType=3&appId=A&ver=0.0.2&comid=C&os=mac&token=T";

struct Query {
  // Declared before the thread, so it is destroyed after it and a callback can't reach a dead
  // list.
  Results results;
  jwp_port::AccessQueryThread thread{[this](const std::string& result) { results.Add(result); }};
};

TEST(AccessQueryTest, AsksEveryHttpPartOnceAndSkipsTheOthers) {
  LogLines log;
  ScriptedHttpClient client;
  // Code 1 is not usable, so no answer ends the query early. The empty result comes after both
  // runners were answered, and the list of asked URLs is complete by then.
  client.Answer("https://a.test/server/address", "{\"code\":1}");
  client.Answer("HTTPS://b.test/server/address", "{\"code\":1}");
  Query query;
  ASSERT_TRUE(query.thread.Start(&client, "https://a.test/server/address;;tcp://c.test:1;HTTPS://b.test/server/address;",
                                 "A", "C", "T"));
  ASSERT_TRUE(query.results.WaitFor(1));
  EXPECT_EQ(query.results.Get(), std::vector<std::string>{""});
  // The runners ask side by side, so the order is not fixed. After sorting, "HTTPS" stands before
  // "https" because capitals have the lower character codes.
  std::vector<std::string> asked = client.Asked();
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"HTTPS://b.test/server/address" + kQuery,
                                             "https://a.test/server/address" + kQuery}));
  EXPECT_TRUE(log.Contains("Create Runner 0, https://a.test/server/address"));
  // Runners are numbered by the parts that are asked, not by position: b.test follows an empty
  // part and a tcp part and is still runner 1.
  EXPECT_TRUE(log.Contains("Create Runner 1, HTTPS://b.test/server/address"));
  EXPECT_FALSE(log.Contains("Create Runner 2"));
}

TEST(AccessQueryTest, AddressWithoutPartsStartsNothing) {
  for (const std::string address : {"", ";", ";;;"}) {
    LogLines log;
    ScriptedHttpClient client;
    Query query;
    // With no part at all Start itself returns false. An address whose parts merely can't be asked
    // is accepted, as the next test shows, and fails through the callback.
    EXPECT_FALSE(query.thread.Start(&client, address, "A", "C", "T")) << address;
    EXPECT_TRUE(log.Contains("Start Split empty " + address)) << address;
    EXPECT_TRUE(client.Asked().empty());
  }
}

TEST(AccessQueryTest, AnAddressWithNothingToAskFailsAtOnce) {
  LogLines log;
  ScriptedHttpClient client;
  Query query;
  ASSERT_TRUE(query.thread.Start(&client, "tcp://c.test:1;udp://d.test:2", "A", "C", "T"));
  // Well before the 15 s time-out (the clock is not moved).
  ASSERT_TRUE(query.results.WaitFor(1, 3000));
  EXPECT_EQ(query.results.Get(), std::vector<std::string>{""});
  EXPECT_TRUE(client.Asked().empty());
  EXPECT_FALSE(log.Contains("Wait Acces timeout"));
}

// What one runner takes from a body: only {"code":<integer 0>,"result":"<text>"} counts.
TEST(AccessQueryTest, TakesOnlyAnIntegerCodeZeroWithANonEmptyTextResult) {
  // The refused bodies each break one condition: the code is 1, a string or 0.0, the result is
  // empty, a number or absent, the outer value is an array, or the JSON is cut short.
  const struct {
    std::string body;
    std::string result;
  } cases[] = {
      {"{\"code\":0,\"result\":\"TCP:10.0.0.1:8000;\"}", "TCP:10.0.0.1:8000;"},
      {"{\"result\":\"x\",\"code\":0,\"other\":[1]}", "x"},
      {"{\"code\":1,\"result\":\"x\"}", ""},
      {"{\"code\":\"0\",\"result\":\"x\"}", ""},
      {"{\"code\":0.0,\"result\":\"x\"}", ""},
      {"{\"code\":0,\"result\":\"\"}", ""},
      {"{\"code\":0,\"result\":7}", ""},
      {"{\"code\":0}", ""},
      {"[{\"code\":0,\"result\":\"x\"}]", ""},
      {"{\"code\":0,\"result\":\"x\"", ""},
      {"<html>502</html>", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    ScriptedHttpClient client;
    client.Answer("https://a.test/server/address", c.body);
    Query query;
    ASSERT_TRUE(query.thread.Start(&client, "https://a.test/server/address", "A", "C", "T"));
    ASSERT_TRUE(query.results.WaitFor(1)) << c.body.substr(0, 60);
    EXPECT_EQ(query.results.Get(), std::vector<std::string>{c.result}) << c.body.substr(0, 60);
  }
}

// Nested far deeper than a recursive parser's stack allows.
TEST(AccessQueryParseTest, RefusesADeeplyNestedReplyWithoutExhaustingTheStack) {
  const std::string deep = std::string(1000000, '[');
  EXPECT_EQ(jwp_port::AccessPointFromReply(deep + std::string(1000000, ']')), "");
  // The code and result in front of the nesting would be usable by themselves. The reply is
  // refused as a whole, because its arrays are never closed.
  EXPECT_EQ(jwp_port::AccessPointFromReply("{\"code\":0,\"result\":\"x\",\"deep\":" + deep + "}"), "");
}

TEST(AccessQueryTest, NewStartEndsTheRunningQueryWithAnEmptyResult) {
  ScriptedHttpClient client;
  client.Answer("https://b.test/server/address", "{\"code\":0,\"result\":\"TCP:b:1;\"}");
  Query query;
  ASSERT_TRUE(query.thread.Start(&client, "https://silent.test/server/address", "A", "C", "T"));
  // The first runner must be inside its Get before the second Start, so that the cancel has
  // something to end and the empty result comes ahead of the new query's.
  ASSERT_TRUE(client.WaitBlocked(1));
  ASSERT_TRUE(query.thread.Start(&client, "https://b.test/server/address", "A", "C", "T"));
  ASSERT_TRUE(query.results.WaitFor(2));
  EXPECT_EQ(query.results.Get(), (std::vector<std::string>{"", "TCP:b:1;"}));
  EXPECT_EQ(client.Cancelled().front(), "https://silent.test/server/address" + kQuery);
}

// A client forgets a Cancel that comes before its Get blocks; Stop must still end the
// runner at once rather than when the client's own time-out would.
TEST(AccessQueryTest, StopEndsAGetThatBlocksAfterTheFirstCancel) {
  ScriptedHttpClient client;
  // For 200 ms the Get sleeps before it notes the cancel count, so a Cancel in that time has no
  // effect on it. Stop has to repeat its Cancel to end the runner.
  client.SetBlockDelayMs(200);
  Query query;
  ASSERT_TRUE(query.thread.Start(&client, "https://silent.test/server/address", "A", "C", "T"));
  auto stopped = std::async(std::launch::async, [&] { query.thread.Stop(); });
  const bool ended = stopped.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (!ended) {
    // The scripted client wakes a blocked Get on a Cancel for any URL, so this text need not match
    // one. Without it the wait below could hang.
    client.Cancel("release");  // let the stuck runner go so the test can end
    stopped.wait();
  }
  EXPECT_TRUE(ended);
  ASSERT_TRUE(query.results.WaitFor(1));
  EXPECT_EQ(query.results.Get(), std::vector<std::string>{""});
}

TEST(AccessQueryTest, StopGivesAnEmptyResultEvenWhenAnAnswerCameWithTheCancel) {
  // The answer and the stop race each other: a few rounds give the answer its chances.
  for (int round = 0; round < 10; ++round) {
    ScriptedHttpClient client;
    client.SetCancelledAnswer("{\"code\":0,\"result\":\"TCP:late:1;\"}");
    Query query;
    ASSERT_TRUE(query.thread.Start(&client, "https://silent.test/server/address", "A", "C", "T"));
    ASSERT_TRUE(client.WaitBlocked(1));
    query.thread.Stop();
    // A wait of 0 ms checks that the result was delivered before Stop returned.
    ASSERT_TRUE(query.results.WaitFor(1, 0));
    ASSERT_EQ(query.results.Get(), std::vector<std::string>{""}) << "round " << round;
  }
}

TEST(AccessQueryTest, DestroyingARunningQueryCallsNoCallback) {
  ScriptedHttpClient client;
  Results results;
  {
    jwp_port::AccessQueryThread thread([&](const std::string& result) { results.Add(result); });
    ASSERT_TRUE(thread.Start(&client, "https://silent.test/server/address", "A", "C", "T"));
    ASSERT_TRUE(client.WaitBlocked(1));
  }
  // The Get was cancelled by the destructor, yet no result came. The client and the results live
  // outside the block so both can still be looked at here.
  EXPECT_FALSE(client.Cancelled().empty());
  EXPECT_TRUE(results.Get().empty());
}

}  // namespace
