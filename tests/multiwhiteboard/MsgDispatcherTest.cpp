// The whiteboard's worker thread: what its notify records look like, where each message
// goes, the bounded queue, and what happens to messages it never handles.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "multiwhiteboard/MsgDispatcher.h"

namespace msgdispatcher_test {

using namespace multiwhiteboard;

// Records every message and the thread it came on; can hold the thread in its first call.
class Handlers final : public ISessionMsgHandler,
                       public IFileMangerMsgHandler,
                       public ILocalConvertMsgHander,
                       public IOperateMsgHandler {
 public:
  struct Seen {
    uint32_t message;
    uint64_t v1, v2, v3;
    std::thread::id thread;
  };

  void OnSessionMsg(uint16_t sessionId) override { Add({WB_MSG_SESSION, 0, sessionId, 0, {}}); }
  void OnFileMsg(const WBDispatchMsg& m) override { Add({m.message, m.value1, m.value2, m.value3, {}}); }
  void OnLocalConvertMsg(const WBDispatchMsg& m) override { Add({m.message, m.value1, m.value2, m.value3, {}}); }
  void OnOperateMsg(const WBDispatchMsg& m) override {
    if (m.discard != nullptr) m.discard(m.value3);  // the handler owns it; freed before it counts as seen
    Add({m.message, m.value1, m.value2, m.value3, {}});
  }

  void Hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = false;
    m_cv.notify_all();
  }
  bool WaitHeld() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_inside; });
  }
  bool WaitCount(size_t n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_seen.size() >= n; });
  }
  std::vector<Seen> SeenCopy() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
  }

 private:
  void Add(Seen s) {
    s.thread = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_seen.push_back(s);
    m_inside = true;
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return !m_hold; });
  }

  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_hold = false;
  bool m_inside = false;
  std::vector<Seen> m_seen;
};

std::atomic<int> g_freed{0};
void CountFree(uint64_t value) {
  delete reinterpret_cast<int*>(static_cast<uintptr_t>(value));
  ++g_freed;
}
uint64_t NewOwned() { return reinterpret_cast<uintptr_t>(new int(7)); }

TEST(MsgDispatcher, EachKindHasItsCallbackNotifyAndReachesItsHandlerOnTheDispatcherThread) {
  MsgDispatcher dispatcher;
  Handlers handlers;
  dispatcher.SessionDispatcher()->SetHandler(&handlers);
  dispatcher.FileDispatcher()->SetHandler(&handlers);
  dispatcher.LocalConvertDispatcher()->SetHandler(&handlers);
  dispatcher.OperateDispatcher()->SetHandler(&handlers);
  dispatcher.OperateDispatcher()->SetHandler(nullptr);  // ignored

  WBASE_NOTIFY notifies[4];
  dispatcher.SessionDispatcher()->GetNotify(&notifies[0]);
  dispatcher.FileDispatcher()->GetNotify(&notifies[1]);
  dispatcher.LocalConvertDispatcher()->GetNotify(&notifies[2]);
  dispatcher.OperateDispatcher()->GetNotify(&notifies[3]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(notifies[i].nNotifyMode, WBASE_NOTIFYMODE_CALLBACK);
    EXPECT_EQ(notifies[i].nMessage, 6001u + i);
    EXPECT_EQ(notifies[i].nUserData, reinterpret_cast<uintptr_t>(&dispatcher));
  }
  // A session notice carries its session id as the second value.
  EXPECT_TRUE(WBASELIB::WBaseNotifyDeliver(&notifies[0], 0x1001, 42, 0));
  EXPECT_TRUE(WBASELIB::WBaseNotifyDeliver(&notifies[1], 4099, (3u << 16) | 5u, 0));
  EXPECT_TRUE(WBASELIB::WBaseNotifyDeliver(&notifies[2], 1, 2, 0));
  EXPECT_TRUE(dispatcher.OperateDispatcher()->PostOperate(11, 99, 4, nullptr));
  // Outside 6001-6004: refused.
  WBASE_NOTIFY other = notifies[0];
  other.nMessage = 6005;
  EXPECT_FALSE(WBASELIB::WBaseNotifyDeliver(&other, 1, 1, 0));

  ASSERT_TRUE(handlers.WaitCount(4));
  const auto seen = handlers.SeenCopy();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].message, WB_MSG_SESSION);
  EXPECT_EQ(seen[0].v2, 42u);
  EXPECT_EQ(seen[1].message, WB_MSG_FILE);
  EXPECT_EQ(seen[1].v1, 4099u);
  EXPECT_EQ(seen[1].v2, (3u << 16) | 5u);
  EXPECT_EQ(seen[2].message, WB_MSG_LOCALCONVERT);
  EXPECT_EQ(seen[3].message, WB_MSG_OPERATE);
  EXPECT_EQ(seen[3].v1, 11u);
  EXPECT_EQ(seen[3].v2, 99u);
  EXPECT_EQ(seen[3].v3, 4u);
  for (const auto& s : seen) {
    EXPECT_NE(s.thread, std::this_thread::get_id());
    EXPECT_EQ(s.thread, seen[0].thread);
  }
}

TEST(MsgDispatcher, AFullQueueLosesTheMessageAndFreesWhatItOwns) {
  g_freed = 0;
  Handlers handlers;
  {
    MsgDispatcher dispatcher;
    dispatcher.OperateDispatcher()->SetHandler(&handlers);
    handlers.Hold();
    ASSERT_TRUE(dispatcher.OperateDispatcher()->PostOperate(1, 0, 0, nullptr));
    ASSERT_TRUE(handlers.WaitHeld());  // the thread is inside the first, the queue empty
    for (uint32_t i = 0; i < MsgDispatcher::kQueueCapacity; ++i)
      ASSERT_TRUE(dispatcher.OperateDispatcher()->PostOperate(17, i, NewOwned(), &CountFree)) << i;
    EXPECT_EQ(dispatcher.QueuedCount(), MsgDispatcher::kQueueCapacity);
    EXPECT_FALSE(dispatcher.OperateDispatcher()->PostOperate(17, 1000, NewOwned(), &CountFree));
    EXPECT_EQ(g_freed.load(), 1);
    handlers.Release();
    ASSERT_TRUE(handlers.WaitCount(1 + MsgDispatcher::kQueueCapacity));
    EXPECT_EQ(g_freed.load(), 1 + int(MsgDispatcher::kQueueCapacity));
  }
  const auto seen = handlers.SeenCopy();
  for (uint32_t i = 0; i < MsgDispatcher::kQueueCapacity; ++i) EXPECT_EQ(seen[1 + i].v2, i);
}

TEST(MsgDispatcher, StopEndsTheThreadAndFreesWhatIsStillQueued) {
  g_freed = 0;
  Handlers handlers;
  MsgDispatcher dispatcher;
  dispatcher.OperateDispatcher()->SetHandler(&handlers);
  handlers.Hold();
  ASSERT_TRUE(dispatcher.OperateDispatcher()->PostOperate(1, 0, 0, nullptr));
  ASSERT_TRUE(handlers.WaitHeld());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(dispatcher.OperateDispatcher()->PostOperate(17, 0, NewOwned(), &CountFree));
  std::thread stopper([&] { dispatcher.Stop(); });
  // The handler goes on only once the stop is under way (posts are refused from then on):
  // a fixed sleep could let a slow machine handle the queued ones first.
  for (int i = 0; i < 20000 && dispatcher.OperateDispatcher()->PostOperate(99, 0, 0, nullptr); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  handlers.Release();
  stopper.join();
  EXPECT_TRUE(dispatcher.IsStopped());
  EXPECT_EQ(g_freed.load(), 5);  // never handled, freed by the stop
  EXPECT_EQ(handlers.SeenCopy().size(), 1u);
  EXPECT_FALSE(dispatcher.OperateDispatcher()->PostOperate(17, 0, NewOwned(), &CountFree));
  EXPECT_EQ(g_freed.load(), 6);
  dispatcher.Stop();  // twice is harmless
}

TEST(MsgDispatcher, AMessageWithoutAHandlerIsDroppedAndFreed) {
  g_freed = 0;
  MsgDispatcher dispatcher;
  ASSERT_TRUE(dispatcher.OperateDispatcher()->PostOperate(17, 0, NewOwned(), &CountFree));
  for (int i = 0; i < 1000 && g_freed.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(g_freed.load(), 1);
}

// A second Stop from another thread while the first still waits for the thread: only one
// of them may join it (two joins of one thread fail, or worse).
TEST(MsgDispatcher, TwoStopsFromTwoThreadsJoinTheThreadOnce) {
  // On the heap, with the handlers: a stop that never returns leaves them to the process.
  auto* handlers = new Handlers;
  auto* dispatcher = new MsgDispatcher;
  dispatcher->OperateDispatcher()->SetHandler(handlers);
  handlers->Hold();
  ASSERT_TRUE(dispatcher->OperateDispatcher()->PostOperate(1, 0, 0, nullptr));
  ASSERT_TRUE(handlers->WaitHeld());
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    int returned = 0;
    int failures = 0;
  };
  auto shared = std::make_shared<Shared>();
  for (int i = 0; i < 2; ++i) {
    std::thread([dispatcher, shared] {
      bool failed = false;
      try {
        dispatcher->Stop();
      } catch (...) {
        failed = true;
      }
      std::lock_guard<std::mutex> lock(shared->mutex);
      ++shared->returned;
      if (failed) ++shared->failures;
      shared->cv.notify_all();
    }).detach();
  }
  for (int i = 0; i < 20000 && dispatcher->OperateDispatcher()->PostOperate(99, 0, 0, nullptr); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Both stops reach the wait for the held thread before it goes on.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  handlers->Release();
  std::unique_lock<std::mutex> lock(shared->mutex);
  const bool bothReturned = shared->cv.wait_for(lock, std::chrono::seconds(20), [&] { return shared->returned == 2; });
  ASSERT_TRUE(bothReturned);
  EXPECT_EQ(shared->failures, 0);
  lock.unlock();
  EXPECT_TRUE(dispatcher->IsStopped());
  delete dispatcher;
  delete handlers;
}

// A handler may stop its own dispatcher: the thread ends once the handler returns.
class SelfStopper final : public IOperateMsgHandler {
 public:
  MsgDispatcher* dispatcher = nullptr;
  std::atomic<int> calls{0};
  void OnOperateMsg(const WBDispatchMsg&) override {
    ++calls;
    dispatcher->Stop();
  }
};

TEST(MsgDispatcher, AHandlerStoppingItsOwnDispatcherEndsTheThreadAfterItReturns) {
  SelfStopper handler;
  MsgDispatcher dispatcher;
  handler.dispatcher = &dispatcher;
  dispatcher.OperateDispatcher()->SetHandler(&handler);
  ASSERT_TRUE(dispatcher.OperateDispatcher()->PostOperate(1, 0, 0, nullptr));
  for (int i = 0; i < 2000 && dispatcher.OperateDispatcher()->PostOperate(2, 0, 0, nullptr); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  dispatcher.Stop();
  EXPECT_TRUE(dispatcher.IsStopped());
  EXPECT_EQ(handler.calls.load(), 1);
}

}  // namespace msgdispatcher_test
