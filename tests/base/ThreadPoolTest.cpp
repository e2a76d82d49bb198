#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "base/WClock.h"
#include "base/WThread.h"
#include "base/WThreadPool.h"

using namespace WBASELIB;

namespace {

// A body that records its thread, waits for its stop and marks that it ended.
class StopWaiter : public WThread {
 public:
  explicit StopWaiter(std::atomic<bool>* ended = nullptr) : WThread(4), m_ended(ended) {}
  ~StopWaiter() override { StopThread(); }
  int ThreadProcEx() override {
    thread = pthread_self();
    tid = pid_t(syscall(SYS_gettid));
    started = true;
    while (WaitForStop(1000) != 0) {
    }
    // What a body does after its stop must be over when StopThread returns.
    WSleep(20);
    finished = true;
    if (m_ended) *m_ended = true;
    return 0;
  }
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  std::atomic<pthread_t> thread{};
  std::atomic<pid_t> tid{0};

 private:
  std::atomic<bool>* m_ended;
};

// A body that returns at once.
class Quick : public WThread {
 public:
  Quick() : WThread(4) {}
  ~Quick() override { StopThread(); }
  int ThreadProcEx() override {
    thread = pthread_self();
    return 0;
  }
  std::atomic<pthread_t> thread{};
};

bool WaitUntil(const std::atomic<bool>& flag) {
  for (int i = 0; i < 5000 && !flag.load(); ++i) WSleep(1);
  return flag.load();
}

TEST(WThreadPool, BodiesRunOneAfterAnotherShareOneThreadAndStopWaitsForTheBody) {
  WThreadPool pool(1u << 20, 4);
  std::set<pid_t> threads;
  for (int i = 0; i < 20; ++i) {
    StopWaiter body;
    body.SetThreadPool(&pool);
    ASSERT_NE(body.StartThread(), 0);
    ASSERT_TRUE(WaitUntil(body.started));
    EXPECT_TRUE(pthread_equal(body.GetThreadHandle(), body.thread.load()));
    body.StopThread();
    EXPECT_TRUE(body.finished.load()) << "StopThread returned before the body ended";
    EXPECT_EQ(body.IsRunning(), 0);
    EXPECT_FALSE(pthread_equal(body.GetThreadHandle(), body.thread.load())) << "the thread is no longer its";
    threads.insert(body.tid.load());
  }
  // A thread that has just ended one body may not be back among the idle ones when the
  // next starts, which then gets a second thread; never one each.
  EXPECT_LT(threads.size(), 5u);
  EXPECT_EQ(pool.ThreadCount(), threads.size());
}

TEST(WThreadPool, ThreadsBeyondTheIdleOnesEndAndShutdownRefusesMore) {
  WThreadPool pool(0, 2);
  std::vector<std::unique_ptr<StopWaiter>> bodies;
  for (int i = 0; i < 6; ++i) {
    bodies.push_back(std::make_unique<StopWaiter>());
    bodies.back()->SetThreadPool(&pool);
    ASSERT_NE(bodies.back()->StartThread(), 0);
  }
  for (auto& body : bodies) ASSERT_TRUE(WaitUntil(body->started));
  EXPECT_EQ(pool.ThreadCount(), 6u) << "a body waiting for its stop holds its thread";
  for (auto& body : bodies) body->StopThread();
  for (int i = 0; i < 5000 && pool.ThreadCount() > 2; ++i) WSleep(1);
  EXPECT_EQ(pool.ThreadCount(), 2u);

  pool.Shutdown();
  EXPECT_EQ(pool.ThreadCount(), 0u);
  Quick late;
  late.SetThreadPool(&pool);
  EXPECT_EQ(late.StartThread(), 0);
  EXPECT_EQ(late.IsRunning(), 0);
}

// A body that shuts its own pool down and deletes itself, as a component closed from
// one of its requests' callbacks does.
class ClosesItsPool : public WThread {
 public:
  ClosesItsPool(WThreadPool* pool, std::atomic<bool>* deleted) : WThread(4), m_pool(pool), m_deleted(deleted) {}
  ~ClosesItsPool() override {
    StopThread();
    *m_deleted = true;
  }
  int ThreadProcEx() override {
    SetAutoDelete(1);
    m_pool->Shutdown();
    return 0;
  }

 private:
  WThreadPool* m_pool;
  std::atomic<bool>* m_deleted;
};

TEST(WThreadPool, ShutdownFromABodyReturnsAndTheOthersAreJoined) {
  std::atomic<bool> deleted{false};
  std::atomic<bool> otherEnded{false};
  auto pool = std::make_unique<WThreadPool>(0, 4);
  // Another body waits for its stop on a second thread: Shutdown joins it only after.
  StopWaiter other(&otherEnded);
  other.SetThreadPool(pool.get());
  ASSERT_NE(other.StartThread(), 0);
  ASSERT_TRUE(WaitUntil(other.started));
  other.SignalStop();
  auto* closer = new ClosesItsPool(pool.get(), &deleted);
  closer->SetThreadPool(pool.get());
  ASSERT_NE(closer->StartThread(), 0);
  ASSERT_TRUE(WaitUntil(deleted)) << "the body returned from Shutdown and was deleted";
  EXPECT_TRUE(otherEnded.load());
  other.StopThread();
  EXPECT_EQ(pool->ThreadCount(), 0u);
  pool.reset();  // its thread may still be ending: it holds what it needs
}

// A body that stops itself before it returns, as a component closed from its own
// callback does; the owner stops it again later.
class StopsItself : public WThread {
 public:
  StopsItself() : WThread(4) {}
  ~StopsItself() override { StopThread(); }
  int ThreadProcEx() override {
    StopThread();
    ended = true;
    // What it does after its own stop must be over when its owner's stop returns.
    WSleep(20);
    finished = true;
    return 0;
  }
  std::atomic<bool> ended{false};
  std::atomic<bool> finished{false};
};

TEST(WThreadPool, ABodyThatStopsItsOwnThreadReturns) {
  auto pool = std::make_unique<WThreadPool>(0, 2);
  auto body = std::make_unique<StopsItself>();
  body->SetThreadPool(pool.get());
  ASSERT_NE(body->StartThread(), 0);
  if (!WaitUntil(body->ended)) {
    // Both would wait for the stuck body when destroyed.
    (void)body.release();
    (void)pool.release();
    FAIL() << "StopThread from the body waits for the body itself";
  }
  body->StopThread();
  EXPECT_EQ(body->IsRunning(), 0);
}

// The owner's stop after the body's own waits for the body's end, on a pool's thread or
// on one of its own (which cannot join itself).
TEST(WThreadPool, AnOwnerStopsABodyThatStoppedItselfOnceTheBodyEnded) {
  for (const bool pooled : {true, false}) {
    SCOPED_TRACE(pooled ? "pooled" : "a thread of its own");
    WThreadPool pool(0, 2);
    auto body = std::make_unique<StopsItself>();
    if (pooled) body->SetThreadPool(&pool);
    ASSERT_NE(body->StartThread(), 0);
    ASSERT_TRUE(WaitUntil(body->ended));
    body->StopThread();
    EXPECT_TRUE(body->finished.load()) << "the owner's stop returned while the body ran";
    EXPECT_EQ(body->IsRunning(), 0);
  }
}

}  // namespace
