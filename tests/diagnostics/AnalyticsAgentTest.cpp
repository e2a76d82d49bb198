// The agent's records in its store, read with sqlite3: policy 0 and 1 against a
// collector that is up, down, or answers an HTML page; the crash path on the agent's
// manual clock; the newest rows kept; appends from many threads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <set>
#include <thread>

#include "tests/diagnostics/AnalyticsFixture.h"
#include "tests/support/FreePort.h"

namespace {

using namespace analyticstest;

// Runs the analytics agent against a scripted HTTP server and reads its SQLite store from outside
// to see which records stayed. With the manual clock a test decides when the next try for a crash
// happens, and waitIdle lets the agent finish its work before the store or the recorded requests
// are examined.
class UmsAgent : public ::testing::Test, public AnalyticsFixture {
 protected:
  // Returns the base address of a collector of the given kind. "down" points to a free port
  // instead of the fixture's server, so requests to it are never recorded there; the other kinds
  // set one reply for all paths.
  std::string Collector(const char* kind) {
    const std::string which = kind;
    if (which == "down") return "http://127.0.0.1:" + std::to_string(testsupport::FreePort());
    // The kind is copied into the handler because the handler is used after this function has
    // returned.
    server.OnAnyPath([which](const testsupport::HttpRecordedRequest&) {
      if (which == "html") return Html();
      if (which == "flag-1") return Json("{\"flag\":-1,\"msg\":\"refused\"}");
      return Json("{\"flag\":1,\"msg\":\"ok\"}");
    });
    return server.Url("");
  }
  // A stored crash with its link, posted: the agent waits on.
  void StoreCrash(ums::UMSAgent& ums, const char* link) {
    // The file on disk lets a test see whether the CrashReporter folder was cleared. A null link
    // leaves the download link unset, which is the state in which the agent keeps waiting.
    fs::create_directories(home.path() + "/Documents/CrashReporter");
    testsupport::WriteFile(home.path() + "/Documents/CrashReporter/a.crash", "crash\n");
    ums.setCustomCrashInfo("Get Exception With CrashReporter", "EXC_BAD_ACCESS", "EXC_BAD_ACCESS");
    if (link) ums.setLastCrashDownLink(std::string(link));
  }
  // Sums up the crash state in one string: the number of errorLog rows, a space, then the stored
  // keys in order. A crash still waiting without a link reads "1
  // JWUMS_LastCrash,JWUMS_LastCrashException" and a newline.
  std::string CrashKeys() {
    return Count("errorLog") + " " +
           Sqlite("SELECT group_concat(key, \",\") FROM (SELECT key FROM umsValues ORDER BY key)");
  }
};

TEST_F(UmsAgent, RowsPerKeyForEachPolicyAndCollector) {
  // Policy 1 keeps both records and sends nothing, even with the collector up. Policy 0 sends two
  // requests, and the rows go unless the collector is unreachable or answers flag -1. An HTML page
  // counts as delivered here, unlike for a crash.
  struct Case {
    int policy;
    const char* collector;
    const char* events;
    const char* clients;
    size_t requests;
  } cases[] = {
      {1, "up", "1", "1", 0},   {1, "down", "1", "1", 0},   {1, "html", "1", "1", 0},
      {0, "up", "0", "0", 2},   {0, "down", "1", "1", 0},   {0, "html", "0", "0", 2},
      {0, "flag-1", "1", "1", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.policy) + " " + c.collector);
    // SQLite keeps recent writes in the -wal file and its index in -shm. All three files go
    // together, so that no rows of the previous case come back.
    fs::remove(StorePath());
    fs::remove(StorePath() + "-wal");
    fs::remove(StorePath() + "-shm");
    // The server's list grows over all cases, so each case counts only what it added.
    const size_t before = server.Requests().size();
    auto& ums = Agent();
    ums.startWithAppKey("k", c.policy, Collector(c.collector), "1.0", false);
    ums.postEvent("launch_Mac");
    ums.waitIdle();
    EXPECT_EQ(Count("eventArray"), c.events);
    EXPECT_EQ(Count("clientDataArray"), c.clients);
    EXPECT_EQ(server.Requests().size() - before, c.requests);
    if (std::string(c.events) == "1") {
      EXPECT_EQ(Sqlite("SELECT event_id, label, acc, version FROM eventArray"), "launch_Mac||1|1.0\n");
    }
    if (std::string(c.clients) == "1") {
      EXPECT_EQ(Sqlite("SELECT platform, os_version, network, longitude FROM clientDataArray"),
                "Mac|12.0.0|Ethernet|unknow\n");
    }
    // Released before the next round deletes the store, so that no agent still has the files open.
    agent.reset();
  }
  struct stat info {};
  ASSERT_EQ(::stat(StorePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(UmsAgent, TheEventAndClientListsKeepTheirNewestRows) {
  ums::UMSAgentSettings settings;
  // With room for three, the fourth and fifth events each push out the oldest row: e0 goes when e3
  // arrives and e1 when e4 does. That is why the log speaks of 1 dropped record and not of 2.
  settings.keepRecords = 3;
  auto& ums = Agent(settings);
  ums.startWithAppKey("k", 1, Collector("up"), "1.0", false);
  ums.waitIdle();
  for (int i = 0; i < 5; ++i) ums.postEvent("e" + std::to_string(i));
  // Read without another waitIdle, so the rows have to be in the store by the time postEvent
  // returns.
  EXPECT_EQ(Sqlite("SELECT group_concat(event_id, \",\") FROM eventArray"), "e2,e3,e4\n");
  EXPECT_TRUE(Logged("eventArray keeps its newest 3 records, 1 dropped"));
}

TEST_F(UmsAgent, ACrashLinkSetBeforeTheFourthTryIsPostedOnceOnIt) {
  auto& ums = Agent();
  ums.startWithAppKey("k", 0, Collector("up"), "1.0", false);
  ums.waitIdle();
  StoreCrash(ums, nullptr);
  // Measured in real time: the call must not sit through the tries, which follow the manual clock.
  const auto began = std::chrono::steady_clock::now();
  ums.postCrashInfoToAnalyze();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(500)) << "returns at once";
  ums.waitIdle();  // the first try, at 0 s
  // Tries come every 3 s from 0 s, so these two steps reach 6 s and the third try. Another 2.9 s
  // brings the clock to 8.9 s, where the link is set, and nothing may be posted until the last 0.1
  // s makes it 9 s.
  ums.advanceClock(3000);
  ums.advanceClock(3000);
  EXPECT_EQ(Posts("/postCrashInfo").size(), 0u) << "three tries without a link";
  ums.advanceClock(2900);
  ums.setLastCrashDownLink(std::string("mac/crash/2027-01-01/z.zip"));
  EXPECT_EQ(Posts("/postCrashInfo").size(), 0u);
  ums.advanceClock(100);  // 9 s: the fourth try
  ASSERT_EQ(Posts("/postCrashInfo").size(), 1u);
  EXPECT_NE(Posts("/postCrashInfo")[0].body.find("mac/crash/2027-01-01/z.zip"), std::string::npos);
  // A further minute on the clock shows that a delivered crash is not posted again.
  ums.advanceClock(60000);
  EXPECT_EQ(Posts("/postCrashInfo").size(), 1u);
  EXPECT_EQ(CrashKeys(), "0 JWUMS_LastCrash\n");
  EXPECT_FALSE(fs::exists(home.path() + "/Documents/CrashReporter"));
}

TEST_F(UmsAgent, NoLinkWithinSixtySecondsSendsNothingAndKeepsTheCrash) {
  auto& ums = Agent();
  ums.startWithAppKey("k", 0, Collector("up"), "1.0", false);
  ums.waitIdle();
  StoreCrash(ums, nullptr);
  ums.postCrashInfoToAnalyze();
  ums.waitIdle();
  // The first try was at 0 s, so nineteen steps of 3 s make twenty tries and stop at 57 s. One
  // more step reaches 60 s, where the agent gives up.
  for (int i = 0; i < 19; ++i) ums.advanceClock(3000);
  EXPECT_FALSE(Logged("no download link for the crash report")) << "57 s: the twentieth try still waits";
  ums.advanceClock(3000);
  EXPECT_TRUE(Logged("no download link for the crash report"));
  EXPECT_EQ(Posts("/postCrashInfo").size(), 0u);
  // Giving up keeps the errorLog row and the exception key, so the crash can still be sent later.
  EXPECT_EQ(CrashKeys(), "1 JWUMS_LastCrash,JWUMS_LastCrashException\n");
  EXPECT_TRUE(fs::exists(home.path() + "/Documents/CrashReporter/a.crash"));

  // The next launch posts it once its link is there.
  ums.setLastCrashDownLink(std::string("link"));
  // With the link already set the post goes out on the first try, without any step of the clock.
  ums.postCrashInfoToAnalyze();
  ums.waitIdle();
  EXPECT_EQ(Posts("/postCrashInfo").size(), 1u);
  EXPECT_EQ(CrashKeys(), "0 JWUMS_LastCrash\n");
}

// Deleting a crash needs a clear acceptance: a JSON reply whose flag is 0 or more. A missing flag,
// a page of HTML or a closed connection leaves the row, the link and the crash folder in place.
TEST_F(UmsAgent, OnlyAJsonReplyOfFlagZeroOrMoreRemovesTheCrash) {
  struct Case {
    const char* name;
    testsupport::HttpScriptedReply reply;
    bool removed;
  } cases[] = {
      {"flag 0", Json("{\"flag\":0}"), true},
      {"flag 1", Json("{\"flag\":1,\"msg\":\"ok\"}"), true},
      {"flag -1", Json("{\"flag\":-1,\"msg\":\"no\"}"), false},
      {"no flag", Json("{\"msg\":\"ok\"}"), false},
      {"html", Html(), false},
      {"no reply", Closed(), false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(StorePath());
    fs::remove(StorePath() + "-wal");
    fs::remove(StorePath() + "-shm");
    server.OnPath("/postCrashInfo", {c.reply});
    // The client data gets its own accepting reply, so the reply to the crash is the only thing
    // that differs between cases.
    server.OnPath("/postClientData", {Json("{\"flag\":1}")});
    auto& ums = Agent();
    ums.startWithAppKey("k", 0, server.Url(""), "1.0", false);
    ums.waitIdle();
    StoreCrash(ums, "link");
    const size_t before = Posts("/postCrashInfo").size();
    ums.postCrashInfoToAnalyze();
    ums.waitIdle();
    // Exactly one request in every case: a refused crash is not tried again within the same call.
    EXPECT_EQ(Posts("/postCrashInfo").size(), before + 1);
    EXPECT_EQ(CrashKeys(), c.removed ? "0 JWUMS_LastCrash\n"
                                     : "1 JWUMS_LastCrash,JWUMS_LastCrashException,umslastCrashDownloadURL\n");
    EXPECT_EQ(fs::exists(home.path() + "/Documents/CrashReporter"), !c.removed);
    agent.reset();
  }
}

// A collector that answers late: past the post's time-out the record is kept (-9), and
// an agent released while its post still waits ends that post and joins its threads
// without waiting for the reply, the record kept for the next launch.
TEST_F(UmsAgent, ALateReplyPastTheTimeOutKeepsTheRecordAndReleaseEndsAPostUnderWay) {
  // The reply itself would be accepted, so only its delay can be the reason a record is kept.
  auto late = [](int delayMs) {
    testsupport::HttpScriptedReply reply = Json("{\"flag\":1,\"msg\":\"ok\"}");
    reply.delayMs = delayMs;
    return reply;
  };
  // Creates the agent with its own post time-out and a 200 ms release grace, on the fixture's
  // usual store path so that the counting helpers read the right file.
  auto make = [this](uint32_t timeoutMs) {
    ums::UMSAgentSettings settings;
    settings.storePath = StorePath();
    settings.manualClock = true;
    settings.documentsDir = home.path() + "/Documents/";
    settings.postTimeoutMs = timeoutMs;
    settings.releaseGraceMs = 200;
    agent = std::make_unique<ums::UMSAgent>(settings);
    return agent.get();
  };
  server.OnAnyPath([&late](const testsupport::HttpRecordedRequest&) { return late(2000); });
  // The post gives up after 300 ms while the reply takes 2000 ms.
  auto* ums = make(300);
  ums->startWithAppKey("k", 0, server.Url(""), "1.0", false);
  ums->postEvent("launch_Mac");
  ums->waitIdle();
  EXPECT_EQ(Count("eventArray"), "1");
  EXPECT_EQ(Count("clientDataArray"), "1");
  EXPECT_TRUE(Logged("Connection to server failed."));
  agent.reset();

  fs::remove(StorePath());
  fs::remove(StorePath() + "-wal");
  fs::remove(StorePath() + "-shm");
  server.OnAnyPath([&late](const testsupport::HttpRecordedRequest&) { return late(8000); });
  ums = make(20000);
  ums->configure("k", 0, server.Url(""), "1.0");
  ums->postEvent("launch_Mac");
  // Waits in real time, up to 5 s, until the server has received the request. Only then is the
  // post truly under way when the agent is released.
  for (int waited = 0; waited < 5000 && Posts("/postEvent").empty(); waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(Posts("/postEvent").size(), 1u);
  const auto began = std::chrono::steady_clock::now();
  agent.reset();
  // The reply is due after 8 s and the time-out after 20 s, so finishing within 3 s shows that the
  // release waited for neither.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(3000)) << "the post was ended";
  EXPECT_EQ(Count("eventArray"), "1");
}

TEST_F(UmsAgent, NoStoredCrashMakesNoRequest) {
  auto& ums = Agent();
  ums.startWithAppKey("k", 0, Collector("up"), "1.0", false);
  ums.waitIdle();
  // A link alone is not a crash: with nothing stored, neither the first try nor a further minute
  // may send a request.
  ums.setLastCrashDownLink(std::string("link"));
  ums.postCrashInfoToAnalyze();
  ums.waitIdle();
  ums.advanceClock(60000);
  EXPECT_EQ(Posts("/postCrashInfo").size(), 0u);
  EXPECT_EQ(ums.lastCrashLog(), std::nullopt);
}

TEST_F(UmsAgent, TheLastCrashTextJoinsStackKeyVersionTimeAndBundle) {
  auto& ums = Agent();
  ums.startWithAppKey("key", 1, Collector("up"), "2.0", false);
  ums.setCustomCrashInfo("n", "r", "s");
  const auto text = ums.lastCrashLog();
  ASSERT_TRUE(text);
  // rfind with position 0 tests for a prefix. The time and bundle lines follow it and are left out
  // of the comparison.
  EXPECT_EQ(text->rfind("exception:n\nreason:r\nstacksInfo:s\nkey\n2.0\n", 0), 0u) << *text;
  EXPECT_EQ(Sqlite("SELECT appkey, version, osVersion FROM errorLog"), "key|2.0|12.0.0\n");
}

TEST_F(UmsAgent, EventsFromEightThreadsAndACrashArriveOnceEach) {
  constexpr int kThreads = 8;
#if defined(__SANITIZE_THREAD__)
  // Fewer events when built with ThreadSanitizer, which slows the run a lot: 8 threads of 25 make
  // 200 rows instead of 800.
  constexpr int kEach = 25;
#else
  constexpr int kEach = 100;
#endif
  auto& ums = Agent();
  ums.startWithAppKey("k", 1, Collector("up"), "1.0", false);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&ums, t] {
      // Thread and index make every id unique, such as "3-17". The total then shows that no event
      // was lost, and the distinct count that none was written in place of another.
      for (int i = 0; i < kEach; ++i) ums.postEvent(std::to_string(t) + "-" + std::to_string(i));
    });
  // A ninth thread stores a crash while the events are being written, so both kinds of record
  // compete for the store.
  threads.emplace_back([&ums] { ums.setCustomCrashInfo("n", "r", "s"); });
  for (auto& thread : threads) thread.join();
  ums.waitIdle();
  EXPECT_EQ(Count("eventArray"), std::to_string(kThreads * kEach));
  EXPECT_EQ(Sqlite("SELECT count(DISTINCT event_id) FROM eventArray"), std::to_string(kThreads * kEach) + "\n");
  EXPECT_EQ(Count("errorLog"), "1");
  EXPECT_EQ(Count("clientDataArray"), "1");
}

}  // namespace
