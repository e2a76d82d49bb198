#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "Sonvix/wmultiavmp/basesession.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempDir.h"
#include "tests/wmultiavmp/AvmpTestHelpers.h"

namespace {

using avmptest::WaitFor;
using wmultiavmp::CBaseSession;
using wmultiavmp::CSessionExecutorCenter;

constexpr uint16_t kExecApp = 41;

// A session that counts its hooks and notes any that runs after the test released it.
class CountingSession : public CBaseSession {
 public:
  explicit CountingSession(int32_t threadMode = 0) : CBaseSession(threadMode, 0) {}
  ~CountingSession() override { StopAndUnregister(); }

  void OnSessionCreated(uint16_t id) override {
    CBaseSession::OnSessionCreated(id);
    Touch();
    ++created;
  }
  bool OnSessionData(const uint8_t*, uint32_t, uint16_t) override {
    Touch();
    ++data;
    if (onData) onData(this);
    Touch();  // a hook still running when the release returned counts too
    return true;
  }
  // Tasks run until the session is unregistered, so they do not count as stray.
  void OnExecutorTask(uint32_t value) override {
    lastTask = value;
    taskThread = std::this_thread::get_id();
  }
  void OnSessionTimer() override { Touch(); }
  void OnSessionCreatFailed(uint16_t id) override {
    Touch();
    ++createFailed;
    CBaseSession::OnSessionCreatFailed(id);
  }
  void OnSessionClosed(uint16_t id) override {
    Touch();
    ++closed;
    CBaseSession::OnSessionClosed(id);
  }
  // Releases the session, then from here on no hook may run.
  void StopAndSeal() {
    Stop();
    sealed = true;
  }

  std::atomic<int> created{0};
  std::atomic<int> data{0};
  std::atomic<int> afterSeal{0};
  std::atomic<int> createFailed{0};
  std::atomic<int> closed{0};
  std::atomic<bool> sealed{false};
  std::atomic<uint32_t> lastTask{0};
  std::thread::id taskThread;
  std::function<void(CountingSession*)> onData;

 private:
  void Touch() {
    if (sealed) ++afterSeal;
  }
};

class SessionExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(testsupport::ClientManager(), nullptr);
    ASSERT_TRUE(scope.started);
    ASSERT_EQ(globals.result, S_OK);
    ASSERT_TRUE(server.AddApplication(kExecApp, SESSION_SECURITY_NONE));
    ASSERT_NE(server.ListenTcp(), 0);
  }
  std::unique_ptr<CountingSession> Connected() {
    auto session = std::make_unique<CountingSession>();
    session->SetGlobalInterface(&globals.global);
    EXPECT_TRUE(session->Connect(kExecApp, server.AddrLink().c_str(), 0));
    EXPECT_TRUE(WaitFor([&] { return session->created.load() == 1; }));
    return session;
  }
  CSessionExecutorCenter& Center() { return CSessionExecutorCenter::GetInstance(); }

  avmptest::ExecutorScope scope;
  avmptest::TestGlobal globals;
  testsupport::FakeServer server{testsupport::Framework()};
};

TEST_F(SessionExecutorTest, AFourthThreadStartsWhenTheAverageWouldPassTwentyOne) {
  // Sessions are spread over threads 1 and 2 until 42 are assigned, then over three.
  std::vector<std::unique_ptr<CountingSession>> sessions;
  for (int i = 0; i < 62; ++i) {
    auto session = std::make_unique<CountingSession>();
    session->SetGlobalInterface(&globals.global);
    ASSERT_TRUE(session->Connect(kExecApp, server.AddrLink().c_str(), 0)) << i;
    sessions.push_back(std::move(session));
  }
  EXPECT_EQ(Center().GetRunningThreadCount(), 3);
  EXPECT_EQ(Center().GetSessionCount(), 62);
  // 62 / 3 = 20: the 63rd goes to the running threads.
  sessions.push_back(std::make_unique<CountingSession>());
  sessions.back()->SetGlobalInterface(&globals.global);
  ASSERT_TRUE(sessions.back()->Connect(kExecApp, server.AddrLink().c_str(), 0));
  EXPECT_EQ(Center().GetRunningThreadCount(), 3);
  EXPECT_FALSE(Center().GetThread(4)->IsRunning());
  // 63 / 3 = 21: the 64th starts thread 4, and the least loaded thread takes it.
  sessions.push_back(std::make_unique<CountingSession>());
  sessions.back()->SetGlobalInterface(&globals.global);
  ASSERT_TRUE(sessions.back()->Connect(kExecApp, server.AddrLink().c_str(), 0));
  EXPECT_EQ(Center().GetRunningThreadCount(), 4);
  EXPECT_TRUE(Center().GetThread(4)->IsRunning());
  EXPECT_EQ(sessions.back()->GetExecutor(), Center().GetThread(4));
  EXPECT_TRUE(WaitFor([&] {
    for (auto& s : sessions)
      if (s->created.load() != 1) return false;
    return true;
  }));
  sessions.clear();
  EXPECT_EQ(Center().GetSessionCount(), 0);
}

TEST_F(SessionExecutorTest, NoEventReachesASessionOnceReleasedEvenWhileItsHookRuns) {
  server.AddRule({{}, {testsupport::FakeServerAction::Echo()}, 0, false});
  auto session = Connected();
  // Each data hook takes longer than twenty 4 ms rounds, so a release that gave up
  // waiting would let the hook run on after it.
  session->onData = [](CountingSession*) { std::this_thread::sleep_for(std::chrono::milliseconds(120)); };
  const std::vector<uint8_t> message(32, 7);
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(testsupport::ClientManager()->SendData(session->GetSessionId(), message.data(), 32), S_OK);
  ASSERT_TRUE(WaitFor([&] { return session->data.load() >= 1; }));
  session->StopAndSeal();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // room for a stray event to show
  EXPECT_EQ(session->afterSeal.load(), 0);
  EXPECT_LT(session->data.load(), 5);
}

TEST_F(SessionExecutorTest, ASessionThatCouldNotBeCreatedHoldsNoPlaceInTheCount) {
  CountingSession session;
  session.SetGlobalInterface(&globals.global);
  EXPECT_FALSE(session.Connect(kExecApp, "HTTP:127.0.0.1:80;", 0));
  EXPECT_EQ(Center().GetSessionCount(), 0);
}

TEST_F(SessionExecutorTest, ReleaseFromTheSessionsOwnExecutorThreadDoesNotWait) {
  server.AddRule({{}, {testsupport::FakeServerAction::Echo()}, 0, false});
  auto session = Connected();
  std::atomic<bool> returned{false};
  session->onData = [&](CountingSession* self) {
    self->ReleaseSession();
    returned = true;
  };
  const uint8_t message[4] = {1, 2, 3, 4};
  ASSERT_EQ(testsupport::ClientManager()->SendData(session->GetSessionId(), message, 4), S_OK);
  ASSERT_TRUE(WaitFor([&] { return returned.load(); }));
  EXPECT_EQ(session->GetSessionId(), 0);
  EXPECT_EQ(Center().GetSessionCount(), 0);
}

TEST_F(SessionExecutorTest, TasksRunOnTheSessionsExecutorThread) {
  auto session = Connected();
  ASSERT_TRUE(Center().PostTask(session.get(), 77));
  ASSERT_TRUE(WaitFor([&] { return session->lastTask.load() == 77; }));
  // The task ran on the thread that carries the session's events.
  std::thread::id eventThread;
  std::atomic<bool> seen{false};
  session->onData = [&](CountingSession*) {
    eventThread = std::this_thread::get_id();
    seen = true;
  };
  server.AddRule({{}, {testsupport::FakeServerAction::Echo()}, 0, false});
  const uint8_t message[3] = {9, 9, 9};
  ASSERT_EQ(testsupport::ClientManager()->SendData(session->GetSessionId(), message, 3), S_OK);
  ASSERT_TRUE(WaitFor([&] { return seen.load(); }));
  EXPECT_EQ(session->taskThread, eventThread);
}

TEST_F(SessionExecutorTest, AShutDownCentreRefusesAndAStartAfterItServesNewSessions) {
  auto before = Connected();
  before->Stop();
  Center().Shutdown();
  EXPECT_EQ(Center().GetThread(1), nullptr);
  CountingSession waiting;
  waiting.SetGlobalInterface(&globals.global);
  EXPECT_FALSE(waiting.Connect(kExecApp, server.AddrLink().c_str(), 0));
  EXPECT_FALSE(Center().PostTask(&waiting, 1));

  ASSERT_TRUE(Center().Start(testsupport::ClientManager()));
  for (int i = 1; i <= 6; ++i) ASSERT_NE(Center().GetThread(i), nullptr) << i;
  EXPECT_TRUE(Center().GetThread(1)->IsRunning());
  EXPECT_TRUE(Center().GetThread(2)->IsRunning());
  EXPECT_FALSE(Center().GetThread(3)->IsRunning());
  auto after = Connected();
  EXPECT_EQ(after->created.load(), 1);
  // A session made before the restart is known to the new threads for tasks.
  ASSERT_TRUE(Center().PostTask(before.get(), 5));
  EXPECT_TRUE(WaitFor([&] { return before->lastTask.load() == 5; }));
  EXPECT_FALSE(Center().Start(testsupport::ClientManager()));  // already started
}

// A task counts each call that reaches it.
class TaskSession : public CountingSession {
 public:
  void OnExecutorTask(uint32_t value) override {
    tasks.fetch_add(1);
    CountingSession::OnExecutorTask(value);
  }
  std::atomic<int> tasks{0};
};

TEST_F(SessionExecutorTest, ATaskForAGoneSessionMissesTheNewSessionAtItsAddress) {
  // Unconnected sessions' tasks queue on the first executor thread; a data hook holds it.
  server.AddRule({{}, {testsupport::FakeServerAction::Echo()}, 0, false});
  auto blocker = Connected();
  ASSERT_EQ(blocker->GetExecutor(), Center().GetThread(1));
  std::atomic<bool> held{false}, letGo{false};
  blocker->onData = [&](CountingSession*) {
    held = true;
    while (!letGo.load()) std::this_thread::yield();
  };
  const uint8_t message[3] = {1, 2, 3};
  ASSERT_EQ(testsupport::ClientManager()->SendData(blocker->GetSessionId(), message, 3), S_OK);
  ASSERT_TRUE(WaitFor([&] { return held.load(); }));
  alignas(TaskSession) unsigned char storage[sizeof(TaskSession)];
  auto* gone = new (storage) TaskSession();
  const bool posted = Center().PostTask(gone, 7);
  gone->~TaskSession();
  auto* fresh = new (storage) TaskSession();
  const bool postedFresh = Center().PostTask(fresh, 9);
  letGo = true;
  ASSERT_TRUE(posted);
  ASSERT_TRUE(postedFresh);
  EXPECT_TRUE(WaitFor([&] { return fresh->lastTask.load() == 9; }));
  EXPECT_EQ(fresh->tasks.load(), 1);
  fresh->~TaskSession();
}

TEST(SessionEventDispatch, ACreatedEventBeforeTheIdIsKnownIsAdoptedAndAForeignOneDropped) {
  CountingSession session(1);
  SESSION_EVENT2 created{};
  created.type = SESSION_EVENT_CREATED;
  created.sessionid = 77;
  session.ProcessSessionEvent(&created);
  EXPECT_EQ(session.GetSessionId(), 77);
  EXPECT_EQ(session.created.load(), 1);
  EXPECT_TRUE(session.IsConnected());

  SESSION_EVENT2 foreign{};
  foreign.type = SESSION_EVENT_DATA;
  foreign.sessionid = 78;
  session.ProcessSessionEvent(&foreign);
  EXPECT_EQ(session.data.load(), 0);
  EXPECT_EQ(session.GetSessionId(), 77);
}

// The echoing peer runs in a process of its own: 500 sessions with both ends in this
// process would pass the socket layer's limit of 1,000 sockets.
TEST(SessionExecutorStressTest, EightThreadsCreateUseAndReleaseFiveHundredSessions) {
  ASSERT_NE(testsupport::ClientManager(), nullptr);
  avmptest::ExecutorScope scope;
  ASSERT_TRUE(scope.started);
  avmptest::TestGlobal globals;
  ASSERT_EQ(globals.result, S_OK);
  testsupport::TempDir dir;
  const std::string serverOut = dir.path() + "/server";
  testsupport::ChildProcess peer({SESSIONTOOL_PATH, "server", "--port", "0", "--app",
                                  std::to_string(kExecApp), "--sec", "0"},
                                 serverOut);
  const uint16_t port = testsupport::WaitForListeningPort(serverOut, 30000);
  ASSERT_NE(port, 0);
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  constexpr int kThreads = 8;
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer slows every connect to the sanitized peer severalfold; eight threads
  // with 25 sessions each still overlap creates, posts, seals and releases throughout.
  constexpr int kPerThread = 25;
#else
  constexpr int kPerThread = 500 / kThreads + 1;
#endif
  std::atomic<int> done{0};
  std::atomic<int> failures{0};
  std::atomic<int> timedOut{0};
  std::atomic<int> connectFailures{0};
  std::atomic<int> stray{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        auto session = std::make_unique<CountingSession>();
        session->SetGlobalInterface(&globals.global);
        if (!session->Connect(kExecApp, link.c_str(), 0)) {
          ++connectFailures;
          continue;
        }
        // The connector's own bounds (pings, 10 s per attempt) end every connect in an
        // outcome; under a loaded sanitizer run that outcome may be a time-out, which is
        // the connector's answer, not a lost event. No outcome at all is the fault.
        if (!WaitFor([&] { return session->created.load() == 1 || session->createFailed.load() > 0; }, 60000)) {
          ++failures;
          continue;
        }
        if (session->created.load() != 1) {
          ++timedOut;
          continue;
        }
        const uint8_t message[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        testsupport::ClientManager()->SendData(session->GetSessionId(), message, 8);
        if (i % 2 == 0) WaitFor([&] { return session->data.load() >= 1; }, 20000);
        CSessionExecutorCenter::GetInstance().PostTask(session.get(), uint32_t(i));
        session->StopAndSeal();
        stray += session->afterSeal.load();
        ++done;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(connectFailures.load(), 0);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(timedOut.load(), kThreads * kPerThread / 20) << "connects that timed out";
  EXPECT_EQ(done.load() + timedOut.load(), kThreads * kPerThread);
  EXPECT_EQ(stray.load(), 0);
  EXPECT_EQ(CSessionExecutorCenter::GetInstance().GetSessionCount(), 0);
}

}  // namespace
