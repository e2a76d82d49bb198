#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/SimpleMsgQueue.h"
#include "base/WClock.h"
#include "base/WMsgQueue.h"
#include "base/WThread.h"
#include "base/WTimerManager.h"
#include "platform/clock.h"
#include "tests/support/RunningThreadEnd.h"

using namespace WBASELIB;

namespace {

// A worker that records what its body saw.
class Recorder : public WThread {
 public:
  ~Recorder() override { StopThread(); }
  int ThreadProcEx() override {
    WBASE_MSG msg;
    for (;;) {
      const int rc = GetMessage(0xFFFFFFFFu, &msg);
      if (rc == 0) break;
      if (rc == 1 && msg.type != WBASE_MSG_STOP) {
        last = msg;
        ++received;
      }
    }
    return 7;
  }
  std::atomic<int> received{0};
  WBASE_MSG last;
};

TEST(WThread, StopEndsTheBodyWithinItsSlice) {
  Recorder t;
  ASSERT_NE(t.StartThread(), 0);
  EXPECT_EQ(t.IsRunning(), 1);
  const uint32_t start = WGetTickCount();
  t.StopThread();
  EXPECT_LT(WGetTickCount() - start, 200u);
  EXPECT_EQ(t.IsRunning(), 0);
  int code = 0;
  EXPECT_EQ(t.GetExitCode(&code), 1);
  EXPECT_EQ(code, 7);
  // It may run again with a cleared flag.
  ASSERT_NE(t.StartThread(), 0);
  ASSERT_EQ(t.PostMessage(5, nullptr, 1), 1);
  while (t.received.load() == 0) WSleep(1);
  t.StopThread();
}

TEST(WThread, FullQueueRefusesAndCounts) {
  WThread idle;  // never started, never reads
  for (uint32_t i = 0; i < WThread::kQueueCapacity; ++i) ASSERT_EQ(idle.PostMessage(1, nullptr, i), 1) << i;
  EXPECT_EQ(idle.PostMessage(1, nullptr, 0), 0);
  EXPECT_EQ(idle.GetRefusedCount(), 1u);
  WBASE_MSG m;
  ASSERT_EQ(idle.PeekMessage(&m), 1);
  EXPECT_EQ(m.value, 0u);  // first in, first out
  EXPECT_EQ(idle.PostMessage(1, nullptr, 0), 1);
}

TEST(WThread, ASmallQueueRefusesPastItsCapacity) {
  WThread idle(2);  // never started, never reads
  EXPECT_EQ(idle.PostMessage(1, nullptr, 0), 1);
  EXPECT_EQ(idle.PostMessage(1, nullptr, 1), 1);
  EXPECT_EQ(idle.PostMessage(1, nullptr, 2), 0);
  EXPECT_EQ(idle.GetRefusedCount(), 1u);
}

// Resident bytes of this process.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// Resident growth from making 300 queues of the capacity and passing twice that many
// entries through each, never more than two deep.
template <typename Queue>
long ShallowQueuesGrowth(uint32_t capacity) {
  int entry = 0;
  const long before = ResidentBytes();
  std::vector<std::unique_ptr<Queue>> queues;
  for (int i = 0; i < 300; ++i) {
    queues.push_back(std::make_unique<Queue>(capacity));
    for (uint32_t n = 0; n < 2 * capacity; ++n) {
      if (!queues.back()->PushMsg(&entry, nullptr) || !queues.back()->PushMsg(&entry, nullptr)) return -1;
      if (queues.back()->PopMsg(0, nullptr) != &entry || queues.back()->PopMsg(0, nullptr) != &entry) return -1;
    }
  }
  return ResidentBytes() - before;
}

// A thread's queue has 10,000 slots (80 KB), a UDP socket's 8,000; a process has
// hundreds of them (a socket pool makes a hundred at a time), nearly all idle or never
// more than a few entries deep.
TEST(MessageQueues, ShallowQueuesLeaveMostOfTheirSlotsUntouched) {
  // Under half of what touching every slot takes (24 and 19 MB): room for a sanitizer's
  // fill of each block's first bytes and its shadow.
  const long threadQueues = ShallowQueuesGrowth<WMsgQueue<int>>(10000);
  EXPECT_GE(threadQueues, 0);
  EXPECT_LT(threadQueues, 300L * 10001 * 8 / 2);
  const long socketQueues = ShallowQueuesGrowth<SimpleMsgQueue<int>>(8000);
  EXPECT_GE(socketQueues, 0);
  EXPECT_LT(socketQueues, 300L * 8001 * 8 / 2);
}

template <typename Queue>
void ExpectOrderAcrossEmptyingAndWrapping() {
  Queue queue(3);
  int values[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  // Each step pushes some entries, then pops some and expects them in order.
  struct Step {
    std::vector<int> push;
    std::vector<int> pop;
  };
  const Step steps[] = {
      {{0, 1, 2}, {0}},     // full, then one out
      {{3}, {1, 2, 3}},     // wraps, then empties
      {{4, 5}, {4}},        // starts again at the first slot
      {{6, 7}, {5, 6, 7}},  // full again across the restart
  };
  for (const Step& step : steps) {
    for (int v : step.push) ASSERT_TRUE(queue.PushMsg(&values[v], nullptr)) << v;
    EXPECT_FALSE(queue.GetCount() == 3 && queue.PushMsg(&values[0], nullptr));
    for (int v : step.pop) ASSERT_EQ(queue.PopMsg(0, nullptr), &values[v]) << v;
  }
  EXPECT_EQ(queue.PopMsg(0, nullptr), nullptr);
  EXPECT_EQ(queue.GetCount(), 0u);
}

TEST(MessageQueues, KeepOrderAcrossEmptyingAndWrapping) {
  ExpectOrderAcrossEmptyingAndWrapping<WMsgQueue<int>>();
  ExpectOrderAcrossEmptyingAndWrapping<SimpleMsgQueue<int>>();
}

// A worker that reports the size of the stack its body runs on.
class StackSizer : public WThread {
 public:
  explicit StackSizer(size_t bytes) { SetStackSize(bytes); }
  ~StackSizer() override { StopThread(); }
  int ThreadProcEx() override {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      size_t size = 0;
      pthread_attr_getstacksize(&attr, &size);
      stack = size;
      pthread_attr_destroy(&attr);
    }
    return 0;
  }
  std::atomic<size_t> stack{0};
};

TEST(WThread, RunsOnTheStackSizeItAskedFor) {
  for (size_t asked : {size_t(256) << 10, size_t(1) << 20}) {
    StackSizer sizer(asked);
    ASSERT_EQ(sizer.StartThread(), 1);
    sizer.StopThread();
    // ThreadSanitizer enlarges a small stack; the system's default is 8 MB.
    EXPECT_GE(sizer.stack.load(), asked);
    EXPECT_LT(sizer.stack.load(), size_t(4) << 20);
  }
}

TEST(WThread, GetMessageTimesOut) {
  WThread idle;
  WBASE_MSG m;
  uint32_t start = WGetTickCount();
  EXPECT_EQ(idle.GetMessage(0, &m), 2);
  EXPECT_LT(WGetTickCount() - start, 20u);
  start = WGetTickCount();
  EXPECT_EQ(idle.GetMessage(100, &m), 2);
  EXPECT_GE(WGetTickCount() - start, 100u);
}

// The deadline is a tick, not a span: a wait whose deadline the clock has already passed
// ends at once, and one under way ends when the clock is moved past it by hand.
TEST(WThread, GetMessageUntilEndsAtTheTickItself) {
  WThread idle;
  WBASE_MSG m;
  platform::FreezeClockForTest();
  const uint32_t deadline = WGetTickCount() + 100;
  platform::AdvanceClockForTest(150 * 1000);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(idle.GetMessageUntil(deadline, &m), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));

  const uint32_t later = WGetTickCount() + 100;
  std::atomic<bool> done{false};
  std::thread mover([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform::AdvanceClockForTest(100 * 1000);
    // Should the wait miss the moved clock, end it so that the test fails, not hangs.
    for (int i = 0; i < 300 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done.load()) platform::AdvanceClockForTest(int64_t(1000) * 1000 * 1000);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(idle.GetMessageUntil(later, &m), 2);
  done = true;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  mover.join();

  idle.PostMessage(42, nullptr, 7);
  EXPECT_EQ(idle.GetMessageUntil(WGetTickCount() + 1000, &m), 1);
  EXPECT_EQ(m.type, 42u);
  platform::ResetClockForTest();
}

// Calls GetMessage from the thread under test, on behalf of the test body.
class Prober : public WThread {
 public:
  ~Prober() override { StopThread(); }
  int ThreadProcEx() override {
    while (!go.load()) WSleep(1);
    result = GetMessage(0xFFFFFFFFu, &msg);
    return 0;
  }
  std::atomic<bool> go{false};
  std::atomic<int> result{-1};
  WBASE_MSG msg;
};

TEST(WThread, StopWinsOverQueuedMessages) {
  Prober t;
  ASSERT_NE(t.StartThread(), 0);
  for (int i = 0; i < 5; ++i) t.PostMessage(300, nullptr, i);
  t.SignalStop();
  t.go = true;
  t.StopThread();
  EXPECT_EQ(t.result.load(), 0);
  EXPECT_EQ(t.PeekMessage(nullptr), 0);  // drained back into the pool
}

// A body that works on members of its own class until it is stopped; the class stops
// the thread in its destructor, before those members go.
class Collector : public WThread {
 public:
  ~Collector() override { StopThread(); }
  int ThreadProcEx() override {
    for (int i = 0; GetMessage(0, nullptr) != 0; ++i) {
      m_values.push_back(i);
      if (m_values.size() > 64) m_values.erase(m_values.begin());
      m_name.assign(std::to_string(i) + " values collected so far by the thread");
      ++m_rounds;
    }
    return 0;
  }
  std::atomic<int> m_rounds{0};

 private:
  std::vector<int> m_values;
  std::string m_name;
};

TEST(WThread, ASubclassStopsItsThreadBeforeItsMembersGo) {
  for (int round = 0; round < 20; ++round) {
    auto t = std::make_unique<Collector>();
    ASSERT_NE(t->StartThread(), 0);
    while (t->m_rounds.load() < 10) WSleep(1);
    t.reset();  // the body still runs until the destructor stops it
  }
}

TEST(WThread, TheTimerManagerStopsItsOwnThread) {
  testsupport::ExpectEachStopsItsOwnThread({
      {"timer manager",
       [] {
         auto* timers = new WTimerManager(10, 1000, 0);
         timers->Start(0);
         return testsupport::RunningThread{timers, {}};
       }},
  });
}

// Its destructor forgets to stop the thread; the base reports it and, as a last resort,
// stops and joins it (the class has no members the body could still be using).
class Forgetful : public WThread {
 public:
  int ThreadProcEx() override {
    while (GetMessage(0xFFFFFFFFu, nullptr) != 0) {
    }
    return 0;
  }
};

TEST(WThread, DestroyingARunningThreadReportsItAndStopsIt) {
  auto t = std::make_unique<Forgetful>();
  ASSERT_NE(t->StartThread(), 0);
  testing::internal::CaptureStderr();
  t.reset();  // returns only once the body has ended
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("WThread destroyed while its thread runs"), std::string::npos) << errors;

  // A stopped thread, or one that never ran, goes quietly.
  testing::internal::CaptureStderr();
  t = std::make_unique<Forgetful>();
  ASSERT_NE(t->StartThread(), 0);
  t->StopThread();
  t.reset();
  t = std::make_unique<Forgetful>();
  t.reset();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A body that returns at once and deletes its object: the start is done with the object
// before the body can delete it (AddressSanitizer shows a write after the delete), and
// the body sees its own handle.
TEST(WThread, AnAutoDeletingThreadThatEndsAtOnceIsLeftAloneByItsStart) {
  struct EndsAtOnce final : WBASELIB::WThread {
    explicit EndsAtOnce(std::atomic<int>* done) : WThread(4), m_done(done) { SetAutoDelete(1); }
    ~EndsAtOnce() override { m_done->fetch_add(1); }
    int ThreadProcEx() override {
      if (!pthread_equal(GetThreadHandle(), pthread_self())) m_done->fetch_add(1000);
      return 0;
    }
    std::atomic<int>* m_done;
  };
  constexpr int kThreads = 200;
  std::atomic<int> done{0};
  for (int i = 0; i < kThreads; ++i) ASSERT_EQ((new EndsAtOnce(&done))->StartThread(), 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (done.load() < kThreads && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(done.load(), kThreads) << "every body saw its own handle and its object went";
}

TEST(WThread, ThreadNotifyPostsIntoTheQueue) {
  Recorder t;
  WBASE_NOTIFY n;
  t.GetThreadNotify(&n, 1200);
  EXPECT_EQ(n.nNotifyMode, WBASE_NOTIFYMODE_CALLBACK);
  ASSERT_NE(t.StartThread(), 0);
  EXPECT_TRUE(WBaseNotifyDeliver(&n, 7, 9, 0));
  while (t.received.load() == 0) WSleep(1);
  EXPECT_EQ(t.last.type, 1200u);
  EXPECT_EQ(reinterpret_cast<uint64_t>(t.last.data), 7u);
  EXPECT_EQ(t.last.value, 9u);
}

TEST(WBaseNotify, ModesThatDeliverNothing) {
  WBASE_NOTIFY none;
  none.nNotifyMode = WBASE_NOTIFYMODE_MSGQUEUE;
  none.msgQueue.nQueueId = 0xFFFFFFFFu;
  EXPECT_FALSE(WBaseNotifyDeliver(&none, 1, 2, 3));
  WBASE_NOTIFY iface;
  iface.nNotifyMode = WBASE_NOTIFYMODE_INTERFACE;
  EXPECT_FALSE(WBaseNotifyDeliver(&iface, 1, 2, 3));
  WBASE_NOTIFY cb;
  cb.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;  // no function set
  EXPECT_FALSE(WBaseNotifyDeliver(&cb, 1, 2, 3));
  EXPECT_FALSE(WBaseNotifyDeliver(nullptr, 1, 2, 3));
}

TEST(WBaseNotify, SystemVQueueGetsTheTwentyByteBody) {
  const int q = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
  if (q < 0) GTEST_SKIP() << "no System V message queues";
  WBASE_NOTIFY n;
  n.nNotifyMode = WBASE_NOTIFYMODE_MSGQUEUE;
  n.msgQueue.nQueueId = uint32_t(q);
  n.msgQueue.nQueueMsgType = 42;
  EXPECT_TRUE(WBaseNotifyDeliver(&n, 0x1122334455667788ull, 9, 77));
  struct {
    long mtype;
    char text[64];
  } got{};
  const ssize_t len = msgrcv(q, &got, sizeof got.text, 0, IPC_NOWAIT);
  msgctl(q, IPC_RMID, nullptr);
  ASSERT_EQ(len, 20);
  EXPECT_EQ(got.mtype, 42);
  uint64_t p1, p2;
  uint32_t extra;
  std::memcpy(&p1, got.text, 8);
  std::memcpy(&p2, got.text + 8, 8);
  std::memcpy(&extra, got.text + 16, 4);
  EXPECT_EQ(p1, 0x1122334455667788ull);
  EXPECT_EQ(p2, 9u);
  EXPECT_EQ(extra, 77u);
}

TEST(WMsgQueue, CapacityWrapAndOrder) {
  WElementAllocator<int> pool(10);
  WMsgQueue<int> q(3);
  q.SetAllocator(&pool);
  int v[5] = {0, 1, 2, 3, 4};
  EXPECT_TRUE(q.PushMsg(&v[0], nullptr));
  EXPECT_TRUE(q.PushMsg(&v[1], nullptr));
  int count = 0;
  EXPECT_TRUE(q.PushMsg(&v[2], &count));
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(q.PushMsg(&v[3], nullptr));
  EXPECT_EQ(q.PopMsg(0, nullptr), &v[0]);
  EXPECT_TRUE(q.PushMsg(&v[3], nullptr));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(q.PopMsg(0, nullptr), &v[i]);
  EXPECT_EQ(q.PopMsg(0, nullptr), nullptr);
}

TEST(WMsgQueue, StopWakesTheConsumerRefusesPushesAndLeavesEntriesToTake) {
  WMsgQueue<int> q(4);
  int v[2] = {0, 1};
  ASSERT_TRUE(q.PushMsg(&v[0], nullptr));
  ASSERT_EQ(q.PopMsg(-1, nullptr), &v[0]);
  std::atomic<bool> woken{false};
  std::thread consumer([&] {
    EXPECT_EQ(q.PopMsg(-1, nullptr), nullptr);  // waits until the stop
    woken = true;
  });
  q.Stop();
  consumer.join();
  EXPECT_TRUE(woken.load());
  EXPECT_TRUE(q.IsStopped());
  EXPECT_FALSE(q.PushMsg(&v[1], nullptr));
  EXPECT_EQ(q.TakeMsg(), nullptr);
}

// Producers push in bursts with pauses, so consumers keep going back to wait between
// them; a push that found a consumer between its look and its wait must still wake it,
// and a consumer woken while more waits must pass the wake on. A missed wake shows as a
// pop that ends empty-handed after its long wait.
TEST(WMsgQueue, WaitingConsumersGetEveryEntryOnce) {
  struct Case {
    int producers;
    int consumers;
  };
  constexpr int kPerProducer = 20000;
  constexpr int kLongWaitMs = 5000;
  for (const Case c : {Case{1, 1}, Case{4, 1}, Case{1, 3}, Case{4, 3}}) {
    SCOPED_TRACE(testing::Message() << c.producers << " producers, " << c.consumers << " consumers");
    const int total = c.producers * kPerProducer;
    WMsgQueue<int> q(64);
    std::vector<int> values(static_cast<size_t>(total));
    std::vector<std::atomic<int>> seen(static_cast<size_t>(total));
    std::atomic<int> taken{0};
    std::atomic<int> emptyHanded{0};
    int last = -1;  // the end marker's slot
    std::vector<std::thread> consumers;
    for (int i = 0; i < c.consumers; ++i) {
      consumers.emplace_back([&] {
        for (;;) {
          int* entry = q.PopMsg(kLongWaitMs, nullptr);
          if (!entry) {
            ++emptyHanded;
            if (taken.load() >= total) return;
            continue;
          }
          if (entry == &last) return;
          seen[size_t(entry - values.data())].fetch_add(1);
          ++taken;
        }
      });
    }
    std::vector<std::thread> producers;
    for (int p = 0; p < c.producers; ++p) {
      producers.emplace_back([&, p] {
        for (int i = 0; i < kPerProducer; ++i) {
          int* entry = &values[size_t(p * kPerProducer + i)];
          while (!q.PushMsg(entry, nullptr)) std::this_thread::yield();
          if (i % 7 == 0) std::this_thread::yield();
        }
      });
    }
    for (std::thread& t : producers) t.join();
    for (int i = 0; i < c.consumers; ++i)
      while (!q.PushMsg(&last, nullptr)) std::this_thread::yield();
    for (std::thread& t : consumers) t.join();
    EXPECT_EQ(emptyHanded.load(), 0);
    EXPECT_EQ(taken.load(), total);
    int wrong = 0;
    for (const std::atomic<int>& n : seen) wrong += n.load() != 1;
    EXPECT_EQ(wrong, 0);
  }
}

// Consumers that each take one entry and leave: a burst pushed while all of them wait
// wakes one, and each one woken hands the wake on while entries remain, so no consumer
// sleeps beside an entry that nobody else will take. (A consumer whose wait runs out
// still takes what is queued, so a missed wake shows as entries not taken long after
// the push, well before the waits end.)
TEST(WMsgQueue, EachWaitingConsumerOfABurstIsWoken) {
  constexpr int kRounds = 20;
  constexpr int kWaitMs = 20000;
  for (const int consumers : {2, 4}) {
    SCOPED_TRACE(testing::Message() << consumers << " consumers");
    for (int round = 0; round < kRounds; ++round) {
      WMsgQueue<int> q(16);
      std::vector<int> values(static_cast<size_t>(consumers));
      std::atomic<int> got{0}, waiting{0};
      std::vector<std::thread> threads;
      for (int i = 0; i < consumers; ++i) {
        threads.emplace_back([&] {
          ++waiting;
          if (q.PopMsg(kWaitMs, nullptr)) ++got;
        });
      }
      // Let them reach their wait; one that has not yet only takes the fast way.
      while (waiting.load() < consumers) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      for (int& v : values) ASSERT_TRUE(q.PushMsg(&v, nullptr));
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (got.load() < consumers && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const int woken = got.load();
      for (std::thread& t : threads) t.join();
      ASSERT_EQ(woken, consumers) << "round " << round;
    }
  }
}

TEST(WMsgQueue, TakeMsgDrainsAStoppedQueueInOrder) {
  WMsgQueue<int> q(4);
  int v[3] = {0, 1, 2};
  for (int& x : v) ASSERT_TRUE(q.PushMsg(&x, nullptr));
  q.Stop();
  EXPECT_EQ(q.PopMsg(0, nullptr), nullptr);
  for (int& x : v) EXPECT_EQ(q.TakeMsg(), &x);
  EXPECT_EQ(q.TakeMsg(), nullptr);
  EXPECT_EQ(q.GetCount(), 0u);
}

TEST(WMsgQueue, DestructorReturnsEntriesToThePool) {
  WElementAllocator<int> pool(4);
  {
    WMsgQueue<int> q(8);
    q.SetAllocator(&pool);
    for (int i = 0; i < 4; ++i) q.PushMsg(pool.Alloc(), nullptr);
  }
  // All four came back: four more allocations need no new block.
  for (int i = 0; i < 4; ++i) ASSERT_NE(pool.Alloc(), nullptr);
  EXPECT_EQ(pool.GetTotal(), 4);
}

TEST(SimpleMsgQueue, NeverWaitsPeeksAndStops) {
  SimpleMsgQueue<int> q(2);
  int a = 1, b = 2, c = 3;
  EXPECT_EQ(q.PopMsg(1000, nullptr), nullptr);
  EXPECT_TRUE(q.PushMsg(&a, nullptr));
  EXPECT_TRUE(q.PushMsg(&b, nullptr));
  EXPECT_TRUE(q.IsFull());
  EXPECT_FALSE(q.PushMsg(&c, nullptr));
  int peek = 0;
  EXPECT_TRUE(q.PeekMsg(&peek));
  EXPECT_EQ(peek, 1);
  q.SetStop();
  EXPECT_EQ(q.PopMsg(0, nullptr), nullptr);
  q.ClearStop();
  EXPECT_EQ(q.PopMsg(0, nullptr), &a);
}

TEST(WElementAllocator, GrowsByOneBlockAndReusesOldestFreed) {
  WElementAllocator<WBASE_MSG> pool(100);
  WBASE_MSG* first = nullptr;
  for (int i = 0; i < 100; ++i) {
    WBASE_MSG* m = pool.Alloc();
    if (i == 0) first = m;
  }
  EXPECT_EQ(pool.GetTotal(), 100);
  WBASE_MSG* m = pool.Alloc();
  EXPECT_NE(m, nullptr);
  EXPECT_EQ(pool.GetTotal(), 200);
  pool.Free(first);
  pool.Free(m);
  // 99 untouched nodes of the second block come first, then the freed ones in order.
  for (int i = 0; i < 99; ++i) pool.Alloc();
  EXPECT_EQ(pool.Alloc(), first);
  EXPECT_EQ(pool.Alloc(), m);
}

TEST(WElementAllocator, HoldsNoMoreThanItsPeakInUseNeeds) {
  WElementAllocator<WBASE_MSG> pool(10);
  std::vector<WBASE_MSG*> kept;
  for (int i = 0; i < 5; ++i) kept.push_back(pool.Alloc());
  // A thousand bursts of 7 beside the 5 kept: 12 at once at most, so one more block.
  for (int round = 0; round < 1000; ++round) {
    std::vector<WBASE_MSG*> burst;
    for (int i = 0; i < 7; ++i) burst.push_back(pool.Alloc());
    for (WBASE_MSG* m : burst) pool.Free(m);
  }
  WPoolCounts counts = pool.GetCounts();
  EXPECT_EQ(counts.inUse, 5u);
  EXPECT_EQ(counts.held, 20u);
  EXPECT_EQ(counts.heldBytes, 20u * sizeof(WElementAllocator<WBASE_MSG>::it));
  for (WBASE_MSG* m : kept) pool.Free(m);
  EXPECT_EQ(pool.GetCounts().inUse, 0u);
  pool.FreeAll();
  EXPECT_EQ(pool.GetCounts().held, 0u);
  EXPECT_EQ(pool.GetTotal(), 0);
}

TEST(WElementAllocator, RecordsGivenBackAfterFreeAllAreNotCounted) {
  WElementAllocator<WBASE_MSG> pool(4);
  WBASE_MSG* stale[] = {pool.Alloc(), pool.Alloc(), pool.Alloc()};
  pool.FreeAll();
  for (WBASE_MSG* m : stale) pool.Free(m);  // their block is gone: not touched
  WPoolCounts counts = pool.GetCounts();
  EXPECT_EQ(counts.inUse, 0u);
  EXPECT_EQ(counts.held, 0u);
  // The pool works on from an empty start.
  WBASE_MSG* m = pool.Alloc();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(pool.GetCounts().inUse, 1u);
  EXPECT_EQ(pool.GetCounts().held, 4u);
  pool.Free(m);
  EXPECT_EQ(pool.GetCounts().inUse, 0u);
}

}  // namespace
