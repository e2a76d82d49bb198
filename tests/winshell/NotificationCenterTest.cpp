// The shell's notification centre: delivery rules as a table of cases, the queue's bound
// and the pool, the stop, and many threads posting and registering at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "windows/client/shell/KQAppNotificationCenter.h"
#include "windows/client/shell/KQModule.h"

namespace shelltest {
namespace {

using uiframework::KQNotice;
using uiframework::KQNotificationObserver;

// Records what it receives; can hold the notice thread until released.
class Recorder final : public KQNotificationObserver {
 public:
  // Waits for a call still running on the notice thread, which may outlast the wait
  // that saw its record.
  ~Recorder() {
    // The test's thread takes the mutex here. The wait gives it up while sleeping, so a call on
    // the notice thread can still lock it and count itself out.
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait(hold, [this] { return m_inCall == 0; });
  }
  void OnNotification(KQNotice* notice) override {
    std::unique_lock<std::mutex> hold(m_mutex);
    // Counted before anything else in the call, so the destructor sees a delivery even while it is
    // held by Block.
    ++m_inCall;
    // onCall runs with m_mutex held, and the mutex is not recursive: a handler may call the
    // centre, but Seen, Values, WaitForCount or Block on this same recorder would deadlock. It
    // must be set before the first notice can arrive, since nothing guards the assignment.
    if (onCall) onCall(notice);
    // Recorded only after onCall has returned. A thread that WaitForCount lets through can
    // therefore read what onCall wrote without a lock of its own.
    m_seen.push_back(notice->notify);
    // dynamic_cast gives null for a null parameter and for another type, so such notices count in
    // m_seen but add nothing to m_values. The two vectors need not line up.
    if (auto* param = dynamic_cast<uiframework::IntParam*>(notice->param)) m_values.push_back(param->Get<0>());
    // Wakes WaitForCount before the possible hold below, so a test can learn that the notice
    // thread is inside this call while it is still blocked there.
    m_changed.notify_all();
    m_changed.wait(hold, [this] { return !m_blocking; });
    --m_inCall;
    // Notified while the mutex is still held: the destructor cannot finish its wait, and destroy
    // the condition variable, until this call has let go of the lock.
    m_changed.notify_all();
  }
  std::vector<std::wstring> Seen() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_seen;
  }
  std::vector<int> Values() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_values;
  }
  // True once at least n notices were recorded since construction, not since the last wait. False
  // means the limit ran out first.
  bool WaitForCount(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_changed.wait_for(hold, limit, [&] { return m_seen.size() >= n; });
  }
  // Block(true) holds the next call after it has recorded its notice. Block(false) must follow, or
  // the notice thread stays in that call and the destructor waits for it without end.
  void Block(bool block) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_blocking = block;
    m_changed.notify_all();
  }
  std::function<void(KQNotice*)> onCall;

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::wstring> m_seen;
  std::vector<int> m_values;
  bool m_blocking = false;
  int m_inCall = 0;
};

// Posts a marker through the centre and waits until the marker observer got it: every
// notice posted before has then been delivered (one thread, FIFO).
class Fence {
 public:
  explicit Fence(KQAppNotificationCenter* center) : m_iface(center->CreateModuleNotificationInterface(5)) {
    m_iface->Enable();
    m_iface->AddObserver(&m_marker, L"test.fence");
  }
  // A post may find the queue full; it is made again until one is through.
  bool Pass() {
    // Gives up after 200 tries of 50 ms, about 10 seconds, so a centre that delivers nothing fails
    // the test instead of hanging it.
    for (int attempt = 0; attempt < 200; ++attempt) {
      m_iface->PostNotification(L"test.fence", nullptr);
      if (m_marker.WaitForCount(m_count + 1, std::chrono::milliseconds(50))) {
        // Takes the whole number seen, not m_count + 1, because a retried pass may have delivered
        // several markers. The next Pass then needs one beyond these.
        m_count = m_marker.Seen().size();
        return true;
      }
    }
    return false;
  }

 private:
  // Obtained from the centre and not freed here; the centre must outlive the fence.
  uiframework::KQNotificationCenter* m_iface;
  Recorder m_marker;
  size_t m_count = 0;
};

// The last delivered notice goes back to the pool just after its observers return.
bool WaitForIdlePool(KQAppNotificationCenter* center) {
  // Sleeps 1 ms between up to 5,000 looks, so it gives up after 5 seconds or a little more.
  for (int i = 0; i < 5000; ++i) {
    if (center->PoolCounts().inUse == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(NotificationCenter, DeliveryRules) {
  struct Case {
    const char* what;
    std::function<void(KQAppNotificationCenter*, uiframework::KQNotificationCenter*, uiframework::KQNotificationCenter*,
                       Recorder*)>
        run;  // center, sender, receiver's interface, receiver
    // Names in the order of delivery, with the fence's own marker already taken out.
    std::vector<std::wstring> expected;
  };
  const Case cases[] = {
      {"posted before the observer's interface is enabled: not delivered, not kept",
       [](auto*, auto* sender, auto* mine, Recorder* observer) {
         mine->AddObserver(observer, L"a");
         sender->PostNotification(L"a", nullptr);
         // Enabled only once the notice was handled: it is not delivered afterwards.
       },
       {}},
      {"a name without observers is dropped",
       [](auto*, auto* sender, auto* mine, Recorder* observer) {
         mine->Enable();
         mine->AddObserver(observer, L"a");
         // Posted ahead of the known name, so the case also shows that a dropped notice does not
         // hold up the one behind it.
         sender->PostNotification(L"nobody", nullptr);
         sender->PostNotification(L"a", nullptr);
       },
       {L"a"}},
      {"a pair registered twice is called once",
       [](auto*, auto* sender, auto* mine, Recorder* observer) {
         mine->Enable();
         EXPECT_TRUE(mine->AddObserver(observer, L"a"));
         EXPECT_TRUE(mine->AddObserver(observer, L"a"));
         sender->PostNotification(L"a", nullptr);
       },
       {L"a"}},
      {"the empty name subscribes to the names known then",
       [](auto*, auto* sender, auto* mine, Recorder* observer) {
         mine->Enable();
         Recorder other;
         // Registering an observer is what makes a name known. With known1 and known2 registered
         // before the empty-name call and "later" after it, only the first two are expected.
         sender->AddObserver(&other, L"known1");
         sender->AddObserver(&other, L"known2");
         EXPECT_TRUE(mine->AddObserver(observer, L""));
         sender->AddObserver(&other, L"later");
         for (const wchar_t* name : {L"known1", L"later", L"known2"}) sender->PostNotification(name, nullptr);
         // The other recorder lives on this lambda's stack while its notices may still be queued,
         // so it has to be unregistered before the lambda returns. A call already running is
         // waited for by its destructor.
         sender->RemoveObserver(&other);
       },
       {L"known1", L"known2"}},
      {"a null name subscribes as the empty one",
       [](auto*, auto* sender, auto* mine, Recorder* observer) {
         mine->Enable();
         Recorder other;
         sender->AddObserver(&other, L"known");
         EXPECT_TRUE(mine->AddObserver(observer, nullptr));
         sender->PostNotification(L"known", nullptr);
         sender->RemoveObserver(&other);
       },
       {L"known"}},
      {"a removed observer gets nothing; an empty or null name is not posted",
       [](auto*, auto* sender, auto* mine, Recorder* observer) {
         mine->Enable();
         mine->AddObserver(observer, L"a");
         Recorder other;
         sender->AddObserver(&other, L"b");
         mine->AddObserver(observer, L"");
         // One removal has to undo both registrations, the one by name and the one through the
         // empty name, which covers "b" as well.
         mine->RemoveObserver(observer);
         sender->PostNotification(L"a", nullptr);
         sender->PostNotification(L"b", nullptr);
         sender->PostNotification(L"", nullptr);
         sender->PostNotification(nullptr, nullptr);
         sender->RemoveObserver(&other);
       },
       {}},
      {"a disabled interface's observers get nothing",
       [](auto*, auto* sender, auto* mine, Recorder* observer) {
         // Both calls are expected to return the state before them: false from Enable because the
         // interface was off, true from Disable because it was on.
         EXPECT_FALSE(mine->Enable());
         EXPECT_TRUE(mine->Disable());
         mine->AddObserver(observer, L"a");
         sender->PostNotification(L"a", nullptr);
       },
       {}},
      {"names are compared exactly",
       [](auto*, auto* sender, auto* mine, Recorder* observer) {
         mine->Enable();
         mine->AddObserver(observer, L"KQNotify.A");
         sender->PostNotification(L"kqnotify.a", nullptr);
         sender->PostNotification(L"KQNotify.A ", nullptr);
         sender->PostNotification(L"KQNotify.A", nullptr);
       },
       {L"KQNotify.A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KQAppNotificationCenter center(nullptr);
    auto* sender = center.CreateModuleNotificationInterface(KQAppNotificationCenter::kShell);
    sender->Enable();
    auto* mine = center.CreateModuleNotificationInterface(KQAppNotificationCenter::kOtherModule);
    Recorder observer;
    // Built before the case runs, so "test.fence" is already a known name when a case subscribes
    // with the empty one.
    Fence fence(&center);
    c.run(&center, sender, mine, &observer);
    ASSERT_TRUE(fence.Pass());
    // The first pass proves the notices were handled with the interface as the case left it.
    // Enabling it now and passing again would expose a notice that had been kept for later.
    mine->Enable();
    ASSERT_TRUE(fence.Pass());
    std::vector<std::wstring> seen = observer.Seen();
    std::erase(seen, L"test.fence");  // the empty-name cases subscribe to the fence too
    EXPECT_EQ(seen, c.expected);
    EXPECT_TRUE(WaitForIdlePool(&center));
  }
}

TEST(NotificationCenter, ObserversGetTheCentresCopyOfTheParameter) {
  KQAppNotificationCenter center(nullptr);
  auto* iface = center.CreateModuleNotificationInterface(KQAppNotificationCenter::kShell);
  iface->Enable();
  Recorder observer;
  int process = 0, id = 0, size = 0;
  const void* seenParam = nullptr;
  observer.onCall = [&](KQNotice* notice) {
    process = notice->process;
    id = notice->id;
    size = notice->paramSize;
    seenParam = notice->param;
  };
  iface->AddObserver(&observer, L"n");
  {
    uiframework::IntParam param(42);
    // The centre must copy the parameter during this call: the change on the next line may come
    // before the delivery, and the observer still has to see 42.
    iface->PostNotification(L"n", &param);
    param.Get<0>() = 7;  // the poster's own copy changes after the post
    ASSERT_TRUE(observer.WaitForCount(1));
    // Compared while param is still alive, so the copy cannot have the same address merely by
    // reusing freed memory.
    EXPECT_NE(seenParam, &param);
    EXPECT_EQ(size, param.GetSize());
  }
  EXPECT_EQ(observer.Values(), std::vector<int>{42});
  EXPECT_EQ(process, KQAppNotificationCenter::kShell);
  EXPECT_EQ(id, iface->GetId());
  auto* next = center.CreateModuleNotificationInterface(KQAppNotificationCenter::kFrontFrame);
  // Ids grow with each interface created, whichever module it is for.
  EXPECT_GT(next->GetId(), iface->GetId());
}

TEST(NotificationCenter, TheThousandAndFirstPendingNoticeIsDroppedAndItsRecordReturns) {
  KQAppNotificationCenter center(nullptr);
  auto* iface = center.CreateModuleNotificationInterface(KQAppNotificationCenter::kShell);
  iface->Enable();
  Recorder observer;
  iface->AddObserver(&observer, L"n");
  // Set before the first post, so the notice thread is sure to stop inside that delivery.
  observer.Block(true);
  uiframework::IntParam first(0);
  iface->PostNotification(L"n", &first);
  ASSERT_TRUE(observer.WaitForCount(1));  // the thread is held inside the first delivery
  // Notice 0 is out of the queue and being delivered. Notices 1 to 1,000 fill the queue, and 1,001
  // finds it full.
  for (int i = 1; i <= 1001; ++i) {
    uiframework::IntParam param(i);
    iface->PostNotification(L"n", &param);
  }
  EXPECT_EQ(center.PendingNotices(), KQAppNotificationCenter::kQueueCapacity);
  // 1,000 queued and one being delivered are out; the refused one went back.
  EXPECT_EQ(center.PoolCounts().inUse, 1001u);
  // 1,001 records in use need eleven steps of 100. The refused post briefly took one more, which
  // still fits in 1,100.
  EXPECT_EQ(center.PoolCounts().held, 1100u) << "grown by 100 at a time";
  observer.Block(false);
  ASSERT_TRUE(observer.WaitForCount(1001));
  const std::vector<int> values = observer.Values();
  EXPECT_EQ(values.back(), 1000) << "the 1,001st was dropped";
  Fence fence(&center);
  ASSERT_TRUE(fence.Pass());
  // Checked again behind the fence, as a count of at least 1,001 alone would not rule out a late
  // extra delivery.
  EXPECT_EQ(observer.Values().size(), 1001u);
  EXPECT_TRUE(WaitForIdlePool(&center));
}

TEST(NotificationCenter, AfterTheStopAPostTakesAndReturnsARecord) {
  KQAppNotificationCenter center(nullptr);
  auto* iface = center.CreateModuleNotificationInterface(KQAppNotificationCenter::kShell);
  iface->Enable();
  Recorder observer;
  iface->AddObserver(&observer, L"n");
  center.Stop();
  // A worker that still holds a module's interface posts through it after the stop.
  const uint64_t total = center.PoolCounts().held;
  uiframework::IntParam param(1);
  iface->PostNotification(L"n", &param);
  // A post takes its record before it is refused, so an empty pool grows by one step, while a pool
  // that already holds records stays as it was.
  EXPECT_EQ(center.PoolCounts().held, std::max<uint64_t>(total, KQAppNotificationCenter::kPoolStep));
  EXPECT_EQ(center.PoolCounts().inUse, 0u);
  EXPECT_EQ(center.PendingNotices(), 0u);
  EXPECT_TRUE(observer.Seen().empty());
  center.Stop();  // a second stop does nothing
}

TEST(NotificationCenter, AnObserverRemovedDuringAPassIsNotCalledLaterInIt) {
  KQAppNotificationCenter center(nullptr);
  auto* iface = center.CreateModuleNotificationInterface(KQAppNotificationCenter::kShell);
  iface->Enable();
  Recorder first, second, added;
  first.onCall = [&](KQNotice*) {
    iface->RemoveObserver(&second);
    iface->AddObserver(&added, L"n");
  };
  // The first observer has to be registered ahead of the second, so that its handler runs before
  // the second one's turn.
  iface->AddObserver(&first, L"n");
  iface->AddObserver(&second, L"n");
  iface->PostNotification(L"n", nullptr);
  Fence fence(&center);
  ASSERT_TRUE(fence.Pass());
  EXPECT_EQ(first.Seen().size(), 1u);
  EXPECT_TRUE(second.Seen().empty()) << "removed before its turn in the pass";
  EXPECT_TRUE(added.Seen().empty()) << "added during the pass";
  // The handler runs again and registers the added observer a second time, yet one call is
  // expected, as a repeated pair counts once.
  iface->PostNotification(L"n", nullptr);
  ASSERT_TRUE(fence.Pass());
  EXPECT_EQ(added.Seen().size(), 1u);
}

class StateSink final : public IModuleStateOwner {
 public:
  // Keeps the bare pointer and takes no lock. The test reads the list straight after the call, so
  // it relies on the owner being called before UpdateModuleState returns.
  void UpdateModuleState(int process, int id, int state, uiframework::KQParam* param) override {
    seen.push_back({process, id, state, param});
  }
  struct Seen {
    int process, id, state;
    uiframework::KQParam* param;
  };
  std::vector<Seen> seen;
};

TEST(NotificationCenter, ModuleStatesGoToTheOwner) {
  // Declared before the centre, which holds a pointer to it, so that it is destroyed after it.
  StateSink sink;
  KQAppNotificationCenter center(&sink);
  auto* iface = center.CreateModuleNotificationInterface(KQAppNotificationCenter::kInsideFrame);
  uiframework::BoolParam param(true);
  // The interface was never enabled: a state is expected to reach the owner all the same, with the
  // caller's own parameter and not a copy.
  iface->UpdateModuleState(3, &param);
  ASSERT_EQ(sink.seen.size(), 1u);
  EXPECT_EQ(sink.seen[0].process, KQAppNotificationCenter::kInsideFrame);
  EXPECT_EQ(sink.seen[0].id, iface->GetId());
  EXPECT_EQ(sink.seen[0].state, 3);
  EXPECT_EQ(sink.seen[0].param, &param);
  auto module = uiframework::MakeModuleState(4, 9, 3, &param);
  ASSERT_NE(module, nullptr);
  // Here the parameter is copied, unlike on the way to the owner: another address, but the same
  // size and value.
  EXPECT_NE(module->param.get(), &param);
  EXPECT_EQ(module->paramSize, param.GetSize());
  EXPECT_TRUE(dynamic_cast<uiframework::BoolParam*>(module->param.get())->Get<0>());
}

// Eight threads post, add and remove observers, while the observers post and register
// from inside their calls.
TEST(NotificationCenterThreads, PostsAndRegistrationsFromEightThreadsAndFromObservers) {
  KQAppNotificationCenter center(nullptr);
  constexpr int kThreads = 8, kRounds = 300;
  std::atomic<int> delivered{0};
  class Reposter final : public KQNotificationObserver {
   public:
    Reposter(uiframework::KQNotificationCenter* iface, std::atomic<int>* delivered)
        : m_iface(iface), m_delivered(delivered) {}
    void OnNotification(KQNotice* notice) override {
      m_delivered->fetch_add(1);
      // Only t.first is answered, and with t.second, so an echo never causes another and the queue
      // can run dry.
      if (notice->notify == L"t.first") {
        uiframework::TextParam echo(L"echo");
        m_iface->PostNotification(L"t.second", &echo);
        m_iface->AddObserver(this, L"t.third");
      }
    }

   private:
    uiframework::KQNotificationCenter* m_iface;
    std::atomic<int>* m_delivered;
  };
  std::vector<std::thread> threads;
  std::vector<uiframework::KQNotificationCenter*> ifaces;
  for (int t = 0; t < kThreads; ++t) ifaces.push_back(center.CreateModuleNotificationInterface(5));
  std::vector<std::unique_ptr<Reposter>> observers;
  // Interfaces and observers are all created before any thread starts. The vectors no longer
  // change then, and each thread can index them without a lock.
  for (int t = 0; t < kThreads; ++t) observers.push_back(std::make_unique<Reposter>(ifaces[t], &delivered));
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      uiframework::KQNotificationCenter* iface = ifaces[t];
      iface->Enable();
      for (int i = 0; i < kRounds; ++i) {
        // Odd rounds register t.first, even ones t.second. Round 0 also posts t.third, removes the
        // observer and subscribes it by the empty name; round 1 registers and posts t.first.
        iface->AddObserver(observers[t].get(), i % 2 ? L"t.first" : L"t.second");
        uiframework::IntParam param(i);
        iface->PostNotification(i % 3 ? L"t.first" : L"t.third", &param);
        if (i % 5 == 0) iface->RemoveObserver(observers[t].get());
        if (i % 7 == 0) iface->AddObserver(observers[t].get(), L"");
      }
    });
  }
  for (auto& th : threads) th.join();
  Fence fence(&center);
  ASSERT_TRUE(fence.Pass());
  ASSERT_TRUE(fence.Pass());  // the echoes posted during the first pass are through too
  // The threads alone post 2,400 notices, more than the queue holds, so some may be dropped and no
  // exact count can be expected.
  EXPECT_GT(delivered.load(), 0);
  // Stopped before the observers are destroyed: unlike Recorder, Reposter has no destructor that
  // waits for a running call. The counts below are read without polling, so Stop must have
  // returned each record by then.
  center.Stop();
  EXPECT_EQ(center.PoolCounts().inUse, 0u);
  EXPECT_EQ(center.PendingNotices(), 0u);
}

}  // namespace
}  // namespace shelltest
