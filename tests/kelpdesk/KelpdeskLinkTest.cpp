/*
 * Tests the link between Kelpdesk and its client, from the command line to the end of the session.
 * One group starts the real program as a child process and judges it by its exit code, its replies
 * and the files it leaves. The other runs a StreamManager in the test process, where a clock moved
 * by hand checks the silence rule and a stream of requests checks its destruction. Both talk to a
 * FakeLinkClient wrapped in Link, which has to be listening before the program or manager is
 * started.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeLinkClient.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/TextLogRecorder.h"
#include "windows/assistant/AssistantLog.h"
#include "windows/assistant/streammanager/StreamManager.h"

using testsupport::FakeLinkClient;

namespace {

constexpr uint16_t kHeartbeat = 4105;
// Replies in these tests carry the request's id plus 256: 4105 + 256 = 4361.
constexpr uint16_t kHeartbeatReply = 4361;

// Puts the program's path first, as argv[0]; the vector is taken by value, so the caller's list of
// arguments stays unchanged.
std::vector<std::string> KelpdeskArgv(std::vector<std::string> args) {
  args.insert(args.begin(), KELPDESK_PATH);
  return args;
}

// A link client of this test process, listening on a port of its own.
struct Link {
  // A constructor cannot use ASSERT_TRUE, which returns from the function on failure, so a failed
  // start is recorded without stopping here.
  Link() : client(testsupport::Framework()) { EXPECT_TRUE(client.Start()); }
  std::string port() const { return std::to_string(client.port()); }
  FakeLinkClient client;
};

TEST(KelpdeskArguments, WithoutAUsablePortItEndsWithoutConnecting) {
  Link link;
  testsupport::TempDir dir;
  // The link really listens on this port, so an argument list that was wrongly accepted would show
  // up as an open session at the end.
  const std::string port = link.port();
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-path", dir.path() + "/"},
      {"-port", "0"},
      {"-port", "12a"},
      {"-port", port, "-port"},
      {"-port"},
      {"-port", ""},
      {"-port", "4294967296"},
      {"-port", std::to_string(4294967296ull + link.client.port())},  // would wrap onto the link's port
      {"-port", "-" + port},
      {"-Port", port},
      // The channels' token: hex digits only, and not too long to be a name's part.
      {"-port", port, "-channels"},
      {"-port", port, "-channels", ""},
      {"-port", port, "-channels", "../x"},
      {"-port", port, "-channels", "ABCD"},
      {"-port", port, "-channels", std::string(33, 'a')},
  };
  for (const auto& args : cases) {
    std::string shown;
    // Brackets keep empty arguments visible in a failure message: "-port" followed by an empty
    // string prints as [-port][].
    for (const auto& a : args) shown += "[" + a + "]";
    testsupport::ChildProcess kelpdesk(KelpdeskArgv(args), std::string());
    ASSERT_TRUE(kelpdesk.Started());
    EXPECT_EQ(kelpdesk.Wait(10'000), 1) << shown;
  }
  EXPECT_TRUE(link.client.server().OpenSessions().empty()) << "nothing connected";
}

TEST(KelpdeskLink, ConnectsAnswersHeartbeatsAndEndsWithTheSession) {
  Link link;
  testsupport::TempDir dir;
  const std::string path = dir.path() + "/";
  testsupport::ChildProcess kelpdesk(KelpdeskArgv({"-port", link.port(), "-path", path}), dir.path() + "/out.txt");
  ASSERT_NE(link.client.WaitForAssistant(10'000), 0) << testsupport::ReadFile(dir.path() + "/out.txt");
  // The assistant is already connected, so a wait of 0 ms is enough to fetch its session again.
  EXPECT_TRUE(link.client.server().HasCode(link.client.WaitForAssistant(0), SESSION_EVENT_ACCEPTED));
  // The expected count grows with n because the client keeps every reply since the link began.
  for (size_t n = 1; n <= 3; ++n) {
    ASSERT_TRUE(link.client.SendRequest(kHeartbeat));
    ASSERT_TRUE(link.client.WaitForReplies(kHeartbeatReply, n, 5000)) << n;
  }
  // A body whose root is not "cmd" is not answered; the next heartbeat still is.
  ASSERT_TRUE(link.client.SendBody("<cmdx id=\"4105\"/>"));
  // This body has the right root and id but is cut off before its tag closes, so it must go
  // unanswered as well.
  ASSERT_TRUE(link.client.SendBody("<cmd id=\"4105\""));
  ASSERT_TRUE(link.client.SendRequest(kHeartbeat));
  // Three heartbeats were answered above, so the fourth reply belongs to the request sent after
  // the two bad bodies.
  ASSERT_TRUE(link.client.WaitForReplies(kHeartbeatReply, 4, 5000));
  // Gives a late reply to one of the bad bodies time to arrive, so that the exact count below
  // would notice it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(link.client.RepliesWithId(kHeartbeatReply), 4u);
  for (const std::string& reply : link.client.Replies()) EXPECT_EQ(reply, "<cmd id=\"4361\" />");
  EXPECT_TRUE(std::filesystem::exists(path)) << "the data folder is the path";
  EXPECT_TRUE(std::filesystem::is_directory(path + "Log")) << "crash reports go to <path>Log/";

  const auto closed = std::chrono::steady_clock::now();
  link.client.CloseSession();
  // The wait allows more than the one second checked below, so a slow exit is reported with its
  // measured time and not just as a timeout.
  EXPECT_EQ(kelpdesk.Wait(3000), 0);
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed).count();
  EXPECT_LT(took, 1000) << "the closed session ends it within a second";
}

TEST(KelpdeskLink, ACrashLeavesItsReportAndItsDumpBesideEachOther) {
  Link link;
  testsupport::TempDir dir;
  const std::string path = dir.path() + "/";
  testsupport::ChildProcess kelpdesk(KelpdeskArgv({"-port", link.port(), "-path", path}), dir.path() + "/out.txt");
  ASSERT_NE(link.client.WaitForAssistant(10'000), 0) << testsupport::ReadFile(dir.path() + "/out.txt");
  ASSERT_TRUE(kelpdesk.Signal(SIGSEGV));
  // A death by signal is expected as 128 plus the signal's number, which for SIGSEGV on Linux
  // gives 128 + 11 = 139.
  EXPECT_EQ(kelpdesk.Wait(10'000), 128 + SIGSEGV);
  auto filesEndingIn = [](const std::string& folder, const std::string& extension) {
    size_t count = 0;
    // The directory iterator throws on a missing folder; returning 0 turns that case into an
    // ordinary failed expectation.
    if (!std::filesystem::is_directory(folder)) return count;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // The size comparison leaves out a file whose whole name is the extension.
      if (name.size() > extension.size() && name.ends_with(extension)) ++count;
    }
    return count;
  };
  EXPECT_EQ(filesEndingIn(path + "Log", ".RPT"), 1u) << "the report in <path>Log/";
  EXPECT_EQ(filesEndingIn(path + "Dump", ".dmp"), 1u) << "the dump in <path>Dump/, beside it";
  // The mask keeps the nine permission bits and drops setuid, setgid and sticky. What remains must
  // be 0700, so group and others have no access to the dumps.
  EXPECT_EQ(std::filesystem::status(path + "Dump").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST(KelpdeskLink, TerminationSignalsEndIt) {
  // Each signal gets a new link and a new process. Exit code 0 tells an orderly end from a death
  // by signal, which would give 128 plus the number.
  for (int sig : {SIGTERM, SIGINT}) {
    Link link;
    testsupport::ChildProcess kelpdesk(KelpdeskArgv({"-port", link.port()}), std::string());
    ASSERT_NE(link.client.WaitForAssistant(10'000), 0);
    ASSERT_TRUE(kelpdesk.Signal(sig));
    EXPECT_EQ(kelpdesk.Wait(3000), 0) << sig;
  }
}

TEST(KelpdeskLink, RefusesAPortNobodyOfThisUserListensOn) {
  // No listener is started on this port, so the program has to give up by itself with exit code 1.
  const uint16_t port = testsupport::FreePort();
  testsupport::ChildProcess kelpdesk(KelpdeskArgv({"-port", std::to_string(port)}), std::string());
  EXPECT_EQ(kelpdesk.Wait(10'000), 1);
}

// Another account's listener could order files written with this user's rights.
TEST(KelpdeskLink, RefusesAListenerOfAnotherUser) {
  // Only root can have setpriv switch the listener to another user, so the test is skipped for
  // other accounts.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another account";
  uint16_t port = 0;
  const auto listener = testsupport::StartListeningChild(
      [](uint16_t p) -> std::vector<std::string> {
        // The listener stays for 30 s, longer than the 10 s that Kelpdesk gets to exit, so the
        // refusal is not caused by the port closing.
        return {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/python3", "-c",
                "import socket,time\ns=socket.socket(); s.bind(('127.0.0.1'," + std::to_string(p) +
                    ")); s.listen(); time.sleep(30)"};
      },
      std::string(), &port, 20'000);
  ASSERT_TRUE(listener);
  testsupport::ChildProcess kelpdesk(KelpdeskArgv({"-port", std::to_string(port)}), std::string());
  EXPECT_EQ(kelpdesk.Wait(10'000), 1);
}

// Global because the clock is handed over as a plain function pointer, which cannot capture a
// fixture, and atomic because the manager's worker reads it while the test moves it.
std::atomic<uint32_t> g_silenceTick{1'000'000};
uint32_t SilenceTick() { return g_silenceTick.load(); }

// The silence rule on the stream manager of this process, on the test's clock: the
// worker's passes come every 100 ms of real time, the clock moves only when told.
class SilenceRule : public testing::Test {
 protected:
  void SetUp() override {
    kelpdesk::SetAssistantLog(&log);
    // An earlier test of the fixture may have moved the shared clock, so each one starts again
    // from the same tick, before the manager first reads it.
    g_silenceTick = 1'000'000;
    ASSERT_TRUE(link.client.port() != 0);
    manager = std::make_unique<streammanager::StreamManager>(link.client.port(), L"", [this] { ++quits; },
                                                             &SilenceTick);
    manager->SetFactory(testsupport::Framework());
    ASSERT_EQ(manager->Init(), 0);
    ASSERT_NE(link.client.WaitForAssistant(10'000), 0);
  }
  void TearDown() override {
    // The manager goes first, as its threads may still write to the log and call the quit
    // callback, which touches this fixture.
    manager.reset();
    kelpdesk::ClearAssistantLog();
  }
  // Moves the clock to `at` and waits until the worker has made its check there.
  bool MoveTo(uint32_t at, const std::string& line) {
    // Returns false if the line has not appeared within 5 s. The number inside the line lets a
    // wait tell one check from the next.
    g_silenceTick = at;
    return log.WaitFor(line, 5000);
  }
  void Heartbeat() {
    // Waiting for one reply more than before makes sure the request was handled at the current
    // tick, before the caller moves the clock on.
    const size_t replies = link.client.RepliesWithId(kHeartbeatReply);
    ASSERT_TRUE(link.client.SendRequest(kHeartbeat));
    ASSERT_TRUE(link.client.WaitForReplies(kHeartbeatReply, replies + 1, 5000));
  }
  static std::string Count(int n) { return "StreamMsgProcessor::Heart Beat Timeout Count=" + std::to_string(n) + ".\n"; }

  testsupport::TextLogRecorder log;
  Link link;
  std::atomic<int> quits{0};
  // Declared last and so destroyed first, while the log, the link and the quits counter that it
  // uses still exist.
  std::unique_ptr<streammanager::StreamManager> manager;
};

TEST_F(SilenceRule, ThreeSilentChecksEndTheLink) {
  Heartbeat();  // the last request, at 1,000,000
  const uint32_t last = g_silenceTick.load();
  // The clock goes to 1,010,001, then 1,013,002 and 1,016,003: a first silence of just over 10 s,
  // followed by two steps of just over 3 s. The first two leave the link up, and the third ends
  // it.
  ASSERT_TRUE(MoveTo(last + 10'001, Count(0)));
  EXPECT_EQ(quits.load(), 0);
  ASSERT_TRUE(MoveTo(last + 13'002, Count(1)));
  EXPECT_EQ(quits.load(), 0);
  ASSERT_TRUE(MoveTo(last + 16'003, Count(2)));
  ASSERT_TRUE(log.WaitFor("Thread Exit!!\n", 5000));
  EXPECT_EQ(log.Count("OnMediaSessionClosed session[0]"), 1u);
  // The quit callback runs exactly once, however many checks came before it.
  EXPECT_EQ(quits.load(), 1);
}

TEST_F(SilenceRule, ARequestEveryThreeSecondsKeepsItAlive) {
  // Twelve steps of 3,001 ms add up to 36,012 ms, well past the 16,003 ms that end a silent link,
  // so only the heartbeats can have kept this one open.
  for (int i = 0; i < 12; ++i) {
    g_silenceTick = g_silenceTick.load() + 3001;
    Heartbeat();
  }
  // At one pass per 100 ms the worker gets about three more looks at the final tick before the log
  // is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(log.CountContaining("Heart Beat Timeout"), 0u);
  EXPECT_EQ(quits.load(), 0);
}

// The session manager's threads call the stream manager back for every request that
// comes in. A manager destroyed while requests keep coming must get no call once it is
// gone (AddressSanitizer and ThreadSanitizer see one that does).
TEST(StreamManagerLifetime, GoesWhileRequestsKeepComing) {
  testsupport::TextLogRecorder log;
  kelpdesk::SetAssistantLog(&log);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Link link;
    auto manager = std::make_unique<streammanager::StreamManager>(link.client.port(), L"", [] {});
    manager->SetFactory(testsupport::Framework());
    ASSERT_EQ(manager->Init(), 0);
    ASSERT_NE(link.client.WaitForAssistant(10'000), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread requests([&] {
      while (!stop.load()) {
        // Counts only the sends that succeeded, which is what the loop after the reset measures.
        if (link.client.SendRequest(kHeartbeat)) ++sent;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
    });
    // Twenty replies show that requests are flowing through the manager before it is destroyed
    // among them.
    ASSERT_TRUE(link.client.WaitForReplies(kHeartbeatReply, 20, 10'000));
    manager.reset();
    // Requests go on arriving for a while after the manager went.
    const int before = sent.load();
    // Waits for 50 more sends but gives up after about 200 * 5 ms = 1 s, so the test still ends if
    // sending no longer succeeds.
    for (int i = 0; i < 200 && sent.load() < before + 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
    // The thread holds references to link, stop and sent, so it has to end before this round's
    // scope does.
    requests.join();
  }
  kelpdesk::ClearAssistantLog();
}

}  // namespace
