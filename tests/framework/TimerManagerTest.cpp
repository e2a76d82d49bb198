#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FrameLogCapture.h"
#include "FrameworkHome.h"
#include "base/WThread.h"
#include "gantrel/framework/frameworkobject.h"
#include "gantrel/framework/timermanager.h"
#include "platform/clock.h"

using namespace frametest;

namespace {

constexpr uint32_t kSingle = kJwSingleTimerIdBase;

// What mode 5 targets received, in order.
struct Delivery {
  uint32_t message;
  uint64_t id;
  uint64_t param;
};

class Deliveries {
 public:
  static int Callback(uint32_t message, uint64_t id, uint64_t param, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<Deliveries*>(user);
    std::lock_guard<std::mutex> guard(self->m_mutex);
    self->m_list.push_back({message, id, param});
    if (self->hook) self->hook(uint32_t(id));
    return self->answer;
  }
  JwTimerNotify Record(uint32_t message, uint64_t param = 0) {
    JwTimerNotify record;
    record.Notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    record.Notify.pCallback = &Deliveries::Callback;
    record.Notify.nMessage = message;
    record.Notify.nUserData = reinterpret_cast<uint64_t>(this);
    record.nParam = param;
    return record;
  }
  std::vector<Delivery> List() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_list;
  }
  size_t Count() { return List().size(); }
  std::vector<uint64_t> Ids() {
    std::vector<uint64_t> ids;
    for (const Delivery& d : List()) ids.push_back(d.id);
    return ids;
  }

  int answer = 1;
  std::function<void(uint32_t)> hook;  // runs on the timer thread

 private:
  std::mutex m_mutex;
  std::vector<Delivery> m_list;
};

class OkTimer final : public IWTimer {
 public:
  explicit OkTimer(HRESULT answer) : m_answer(answer) {}
  HRESULT OnTimer(uint32_t id) override {
    last = id;
    ++calls;
    return m_answer;
  }
  std::atomic<int> calls{0};
  std::atomic<uint32_t> last{0};

 private:
  HRESULT m_answer;
};

// The component on the process clock's test hook, its wheel driven from the test: Start
// sets it up and its thread is stopped again, so only RunTo (move the clock, then
// Process) expires timers. The clock is frozen: it moves only by RunTo, however slowly
// the test runs (under ThreadSanitizer, or on a loaded machine), so every due time is
// where the test put it.
class TimerManagerTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kStart = 8000001;

  void SetUp() override {
    manager = std::make_unique<TimerManager>(nullptr, nullptr);
    platform::FreezeClockForTest();
    platform::SetMonotonicMsForTest(kStart);
    ASSERT_TRUE(manager->Start());
    manager->Stop();
  }
  void TearDown() override {
    manager.reset();
    platform::ResetClockForTest();
  }
  void RunTo(uint64_t ms) {
    platform::SetMonotonicMsForTest(kStart + ms);
    manager->Process();
  }
  // A failed-delivery line as the component writes it.
  static std::string FailureLine(int mode, int group, int index) {
    return "Failed to notify timer out event, Notify.nNotifyMode: " + std::to_string(mode) +
           ", groupnum = " + std::to_string(group) + ", id_idx = " + std::to_string(index) + ", result: 0.\n";
  }

  std::unique_ptr<TimerManager> manager;
};

TEST_F(TimerManagerTest, AnswersItsTwoInterfacesAndCountsReferences) {
  IJwTimerManager* timers = nullptr;
  ITimerAllocator* allocator = nullptr;
  ASSERT_EQ(manager->NonDelegatingQueryInterface(IID_IJwTimerManager, reinterpret_cast<void**>(&timers)), S_OK);
  ASSERT_EQ(timers->QueryInterface(IID_ITimerAllocator, reinterpret_cast<void**>(&allocator)), S_OK);
  EXPECT_EQ(static_cast<IJwTimerManager*>(manager.get()), timers);
  EXPECT_EQ(static_cast<ITimerAllocator*>(manager.get()), allocator);
  void* other = &other;
  EXPECT_EQ(timers->QueryInterface(IID_IComponentFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(allocator->Release(), 1u);
  EXPECT_EQ(timers->AddRef(), 2u);
  EXPECT_EQ(timers->Release(), 1u);
  manager->NonDelegatingAddRef();  // keep the count from reaching 0: the fixture owns the object
  EXPECT_EQ(timers->Release(), 1u);
}

TEST_F(TimerManagerTest, AllocatorIdsAreSlotIdsAndFreeOnlyOnce) {
  Deliveries d;
  const WBASE_NOTIFY notify = d.Record(1).Notify;
  EXPECT_EQ(manager->MallocTimer(0, &notify), 0u);
  EXPECT_EQ(manager->MallocTimer(100, nullptr), 0u);
  EXPECT_EQ(manager->MallocTimer(2621431, &notify), 0u);
  EXPECT_EQ(manager->GetFreeCount(), TimerManager::kSlotCount);  // the refused start gave its slot back

  const uint32_t id = manager->MallocTimer(1000, &notify);
  EXPECT_EQ(id, kSingle);
  EXPECT_EQ(manager->FreeTimer(0), E_UNEXPECTED);
  // A group-style id naming the same slot number must not free it.
  EXPECT_EQ(manager->FreeTimer((5u << 24) + 0), E_UNEXPECTED);
  EXPECT_TRUE(manager->IsSlotActive(0));
  EXPECT_EQ(manager->FreeTimer(id), S_OK);
  EXPECT_EQ(manager->FreeTimer(id), E_UNEXPECTED);
  EXPECT_EQ(manager->MallocTimer(1000, &notify), id);
}

// Ids seen by an allocator function of the (id, user) form.
class AllocatorCalls {
 public:
  static int Record(uint32_t id, uint64_t user) {
    auto* self = reinterpret_cast<AllocatorCalls*>(user);
    std::lock_guard<std::mutex> guard(self->m_mutex);
    self->m_ids.push_back(id);
    return 0;  // ignored: the adapter reports success
  }
  WBASE_NOTIFY Notify() { return MakeTimerAllocatorNotify(&AllocatorCalls::Record, reinterpret_cast<uint64_t>(this)); }
  std::vector<uint32_t> Ids() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_ids;
  }
  size_t Count() { return Ids().size(); }

 private:
  std::mutex m_mutex;
  std::vector<uint32_t> m_ids;
};

TEST_F(TimerManagerTest, AllocatorTimersRunAtLeastEvery100MsAndCallTheIdUserForm) {
  FrameLogCapture log;
  AllocatorCalls calls;
  const WBASE_NOTIFY notify = calls.Notify();
  const uint32_t id = manager->MallocTimer(50, &notify);
  ASSERT_NE(id, 0u);
  std::vector<size_t> seen;
  for (uint64_t ms = 50; ms <= 350; ms += 100) {
    RunTo(ms);
    seen.push_back(calls.Count());
  }
  EXPECT_EQ(seen, (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(calls.Ids(), (std::vector<uint32_t>{id, id, id}));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(manager->FreeTimer(id), S_OK);
  RunTo(1050);
  EXPECT_EQ(calls.Count(), 3u);
}

TEST_F(TimerManagerTest, PeriodicTimerPostsToItsThreadEverySecond) {
  WBASELIB::WThread owner;  // its queue only
  auto timer = manager->CreateTimer();
  ASSERT_TRUE(timer);
  JwTimerNotify record;
  owner.GetThreadNotify(&record.Notify, 201);
  record.nParam = 7;
  ASSERT_TRUE(timer->Start(1, 1000, &record));
  EXPECT_TRUE(timer->IsActive());
  WBASE_MSG msg;
  RunTo(500);
  EXPECT_EQ(owner.PeekMessage(&msg), 0);
  for (uint64_t second = 1; second <= 3; ++second) {
    RunTo(second * 1000 + 500);
    ASSERT_EQ(owner.PeekMessage(&msg), 1) << second;
    EXPECT_EQ(msg.type, 201u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(msg.data), uintptr_t(kSingle));  // slot 0
    EXPECT_EQ(msg.value, 7u);
    EXPECT_TRUE(timer->IsMine(uint32_t(reinterpret_cast<uintptr_t>(msg.data))));
    EXPECT_EQ(owner.PeekMessage(&msg), 0);
  }
  EXPECT_FALSE(timer->IsMine(kSingle + 1));
  EXPECT_TRUE(timer->Stop());
  EXPECT_FALSE(timer->Stop());
  RunTo(5500);
  EXPECT_EQ(owner.PeekMessage(&msg), 0);
}

TEST_F(TimerManagerTest, OneShotFiresOnceThenIdlesAndRefusesBadStarts) {
  Deliveries d;
  auto timer = manager->CreateTimer();
  ASSERT_TRUE(timer);
  const JwTimerNotify record = d.Record(3);
  struct Case {
    uint32_t mode, ms;
    bool ok;
  } cases[] = {{2, 100, false}, {0, 2621431, false}, {1, 9, false}, {1, 10, true}, {0, 100, true}};
  for (const Case& c : cases) EXPECT_EQ(timer->Start(c.mode, c.ms, &record), c.ok) << c.mode << " " << c.ms;
  EXPECT_FALSE(timer->Start(0, 100, nullptr));
  // The last accepted start (one-shot 100 ms) replaced the periodic one.
  RunTo(50);
  EXPECT_EQ(d.Count(), 0u);
  RunTo(150);
  EXPECT_EQ(d.Count(), 1u);
  EXPECT_FALSE(timer->IsActive());
  RunTo(550);
  EXPECT_EQ(d.Count(), 1u);
  EXPECT_FALSE(timer->Stop());
}

TEST_F(TimerManagerTest, EveryUndeliveredExpiryIsLoggedAndTheTimerKeepsRunning) {
  FrameLogCapture log;
  OkTimer failing(E_FAIL), fine(S_OK);
  WBASE_NOTIFY toFailing, toFine;
  toFailing.nNotifyMode = toFine.nNotifyMode = WBASE_NOTIFYMODE_INTERFACE;
  toFailing.pNotifyObj = static_cast<IWTimer*>(&failing);
  toFine.pNotifyObj = static_cast<IWTimer*>(&fine);
  const uint32_t failingId = manager->MallocTimer(1000, &toFailing);
  const uint32_t fineId = manager->MallocTimer(1000, &toFine);
  RunTo(1500);
  RunTo(2500);
  EXPECT_EQ(failing.calls.load(), 2);
  EXPECT_EQ(failing.last.load(), failingId);
  EXPECT_EQ(fine.calls.load(), 2);
  EXPECT_EQ(fine.last.load(), fineId);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const CapturedLine& line : lines) {
    EXPECT_EQ(line.text, FailureLine(4, 255, int(failingId - kSingle)));
    EXPECT_EQ(line.file, "timermanager.cpp");
    EXPECT_EQ(line.level, 2);
  }
}

TEST_F(TimerManagerTest, RecordsThatCannotDeliverAreLoggedWithTheirMode) {
  FrameLogCapture log;
  Deliveries lowByteZero;
  lowByteZero.answer = 0x100;  // only the low byte counts
  JwTimerNotify noCallback, noObject, noQueue, unknown;
  noCallback.Notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  noObject.Notify.nNotifyMode = WBASE_NOTIFYMODE_INTERFACE;
  noQueue.Notify.nNotifyMode = WBASE_NOTIFYMODE_MSGQUEUE;
  noQueue.Notify.msgQueue = {0xFFFFFFFFu, 1};
  unknown.Notify.nNotifyMode = 7;
  const JwTimerNotify records[] = {noCallback, noObject, noQueue, unknown, lowByteZero.Record(9)};
  std::vector<std::shared_ptr<IJwTimer>> timers;
  for (const JwTimerNotify& record : records) {
    timers.push_back(manager->CreateTimer());
    ASSERT_TRUE(timers.back()->Start(0, 100, &record));
  }
  RunTo(150);
  EXPECT_EQ(lowByteZero.Count(), 1u);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{FailureLine(5, 255, 0), FailureLine(4, 255, 1),
                                                   FailureLine(6, 255, 2), FailureLine(7, 255, 3),
                                                   FailureLine(5, 255, 4)}));
}

TEST_F(TimerManagerTest, SystemVTargetGetsIdParamAndIdAgain) {
  const int queue = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
  ASSERT_GE(queue, 0);
  auto timer = manager->CreateTimer();
  JwTimerNotify record;
  record.Notify.nNotifyMode = WBASE_NOTIFYMODE_MSGQUEUE;
  record.Notify.msgQueue = {uint32_t(queue), 42};
  record.nParam = 0x1122334455667788ull;
  ASSERT_TRUE(timer->Start(0, 100, &record));
  RunTo(150);
  struct {
    long type;
    char text[20];
  } msg{};
  const ssize_t got = msgrcv(queue, &msg, sizeof msg.text, 0, IPC_NOWAIT);
  msgctl(queue, IPC_RMID, nullptr);
  ASSERT_EQ(got, 20);
  EXPECT_EQ(msg.type, 42);
  uint64_t id = 0, param = 0;
  uint32_t idAgain = 0;
  std::memcpy(&id, msg.text, 8);
  std::memcpy(&param, msg.text + 8, 8);
  std::memcpy(&idAgain, msg.text + 16, 4);
  EXPECT_EQ(id, kSingle);
  EXPECT_EQ(param, record.nParam);
  EXPECT_EQ(idAgain, kSingle);
}

TEST_F(TimerManagerTest, SlotsRunOutAt20000AndComeBackWithTheirObject) {
  std::vector<std::shared_ptr<IJwTimer>> timers;
  for (uint32_t i = 0; i < TimerManager::kSlotCount; ++i) {
    timers.push_back(manager->CreateTimer());
    ASSERT_TRUE(timers.back()) << i;
  }
  EXPECT_FALSE(manager->CreateTimer());
  Deliveries d;
  const WBASE_NOTIFY notify = d.Record(1).Notify;
  EXPECT_EQ(manager->MallocTimer(1000, &notify), 0u);
  EXPECT_FALSE(manager->CreateGroupTimer(1, 1));

  std::shared_ptr<IJwTimer> held = timers[1234];
  manager->DestroyTimer(timers[1234]);
  EXPECT_FALSE(timers[1234]);
  EXPECT_FALSE(manager->CreateTimer());  // `held` still keeps the slot
  held.reset();
  auto again = manager->CreateTimer();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->IsMine(kSingle + 1234));
}

TEST_F(TimerManagerTest, GroupTimersCarryTheirGroupInTheId) {
  auto five = manager->CreateGroupTimer(5, 3);
  ASSERT_TRUE(five);
  EXPECT_FALSE(manager->CreateGroupTimer(5, 3));
  EXPECT_FALSE(manager->CreateGroupTimer(200, 1));
  EXPECT_FALSE(manager->CreateGroupTimer(6, 0));
  EXPECT_FALSE(manager->CreateGroupTimer(6, 60001));
  auto six = manager->CreateGroupTimer(6, 1);
  ASSERT_TRUE(six);

  const uint32_t id = (5u << 24) + 3;
  EXPECT_EQ(five->IndexOf(id), 3);
  EXPECT_TRUE(five->IsMine(id));
  EXPECT_FALSE(six->IsMine(id));

  Deliveries d;
  const JwTimerNotify record = d.Record(11);
  EXPECT_FALSE(five->Start(3, 0, 100, &record));
  ASSERT_TRUE(five->Start(1, 1, 100, &record));
  ASSERT_TRUE(six->Start(0, 0, 200, &record));
  EXPECT_TRUE(five->IsActive(1));
  EXPECT_FALSE(five->IsActive(0));
  RunTo(250);
  // At the second position six was scheduled before five came round again.
  EXPECT_EQ(d.Ids(), (std::vector<uint64_t>{(5u << 24) + 1, (6u << 24) + 0, (5u << 24) + 1}));
  EXPECT_TRUE(five->Stop(1));
  EXPECT_FALSE(five->Stop(1));

  // Destroying a group with a running timer unschedules it and frees the number.
  ASSERT_TRUE(five->Start(2, 1, 100, &record));
  five.reset();
  RunTo(1050);
  EXPECT_EQ(d.Count(), 3u);
  EXPECT_TRUE(manager->CreateGroupTimer(5, 3));
  EXPECT_EQ(manager->GetFreeCount(), TimerManager::kSlotCount - 1);  // six's slot; the new five went with its pointer
}

TEST_F(TimerManagerTest, TargetsMayDestroyTheirOwnTimerAndStopOthersWithoutDeadlock) {
  ASSERT_TRUE(manager->Start());  // the timer thread processes too
  Deliveries d;
  std::shared_ptr<IJwTimer> first = manager->CreateTimer();
  std::shared_ptr<IJwTimer> second = manager->CreateTimer();
  std::shared_ptr<IJwTimer> third = manager->CreateTimer();
  const JwTimerNotify record = d.Record(1);
  // Set before any timer runs: the timer thread reads it.
  d.hook = [&](uint32_t id) {
    if (!first || !first->IsMine(id)) return;
    manager->DestroyTimer(first);  // frees its own slot from inside its expiry
    EXPECT_TRUE(second->Stop());
  };
  // All three fall due at the same positions, in this order.
  for (auto* t : {&first, &second, &third}) ASSERT_TRUE((*t)->Start(1, 10, &record));
  // The timer thread runs concurrently; a second thread adds and removes timers meanwhile.
  // Its timers report elsewhere: one may take the slot, and so the id, that first freed.
  Deliveries churned;
  const JwTimerNotify churnRecord = churned.Record(2);
  std::atomic<bool> done{false};
  std::thread churn([&] {
    while (!done.load()) {
      auto t = manager->CreateTimer();
      if (t) t->Start(0, 0, &churnRecord);
    }
  });
  RunTo(10);
  RunTo(100);
  done = true;
  churn.join();
  manager->Stop();
  const std::vector<uint64_t> ids = d.Ids();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kSingle + 0), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kSingle + 1), 0);
  EXPECT_GE(std::count(ids.begin(), ids.end(), kSingle + 2), 2);
  EXPECT_FALSE(first);
  EXPECT_FALSE(second->IsActive());
}

// Expiries of one 10 ms periodic timer over one RunTo, with the positions the wheel moved.
struct Turn {
  size_t expiries;
  uint32_t positions;
};

TEST_F(TimerManagerTest, CatchesUpAStallAndResynchronisesAfterAPause) {
  Deliveries d;
  auto timer = manager->CreateTimer();
  const JwTimerNotify record = d.Record(1);
  ASSERT_TRUE(timer->Start(1, 10, &record));
  auto turn = [&](uint64_t ms) {
    const size_t before = d.Count();
    const uint32_t from = manager->GetCursor();
    RunTo(ms);
    return Turn{d.Count() - before, (manager->GetCursor() - from) & TimerManager::kWheelMask};
  };
  turn(10);
  // A 150 ms stall (15 positions, give or take the real time the steps took): every
  // position passed expires once, all in one Process.
  const Turn stall = turn(160);
  EXPECT_GE(stall.positions, 11u);
  EXPECT_LE(stall.positions, 19u);
  EXPECT_EQ(stall.expiries, stall.positions);
  // A 3 s pause: nothing expires and the wheel stays where it was...
  const Turn pause = turn(3160);
  EXPECT_EQ(pause.expiries, 0u);
  EXPECT_EQ(pause.positions, 0u);
  // ...then carries on at the timer's own cadence.
  const Turn after = turn(3210);
  EXPECT_GE(after.positions, 1u);
  EXPECT_LE(after.positions, 9u);
  EXPECT_EQ(after.expiries, after.positions);
}

TEST(TimerManagerWrap, KeepsTheCadenceWhenTheTickWraps) {
  constexpr uint64_t kWrap = uint64_t(1) << 32;
  auto manager = std::make_unique<TimerManager>(nullptr, nullptr);
  platform::SetMonotonicMsForTest(kWrap - 495);
  ASSERT_TRUE(manager->Start());
  manager->Stop();
  Deliveries d;
  auto timer = manager->CreateTimer();
  const JwTimerNotify record = d.Record(1);
  ASSERT_TRUE(timer->Start(1, 100, &record));
  std::vector<size_t> perStep;
  for (uint64_t ms = 50; ms <= 1050; ms += 100) {  // 50 ms past each due time
    const size_t before = d.Count();
    platform::SetMonotonicMsForTest(kWrap - 495 + ms);
    manager->Process();
    perStep.push_back(d.Count() - before);
  }
  platform::ResetClockForTest();
  // The step across the wrap (the sixth) is absorbed: one period later, no burst, no stall.
  EXPECT_EQ(perStep, (std::vector<size_t>{0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
}

TEST_F(TimerManagerTest, DumpsListFreeSlotsAndTimersDueWithin180s) {
  Deliveries d;
  const JwTimerNotify record = d.Record(1);
  auto near = manager->CreateTimer();
  auto far = manager->CreateTimer();
  auto group = manager->CreateGroupTimer(9, 2);
  ASSERT_TRUE(near->Start(1, 1000, &record));
  ASSERT_TRUE(far->Start(0, 200000, &record));  // beyond the dump's window
  ASSERT_TRUE(group->Start(1, 0, 50, &record));
  const uint32_t cursor = manager->GetCursor();

  testing::internal::CaptureStdout();
  EXPECT_EQ(manager->DumpFreeNodes(), 1);
  EXPECT_EQ(manager->DumpTimers(), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  char line[64];
  std::string expected = "\r\nFree Timer node num = 19996--------------\r\n";
  expected += "\r\n  trackid  grpnum  grp-idx  timerid  len(ms)\r\n";
  std::snprintf(line, sizeof line, "  %7u  %6d  %7d  %7d  %7d\r\n", (cursor + 5) & 0x3FFFF, 9, 1, 3, 50);
  expected += line;
  std::snprintf(line, sizeof line, "  %7u  %6d  %7d  %7d  %7d\r\n", (cursor + 100) & 0x3FFFF, 255, 0, 0, 1000);
  expected += line;
  EXPECT_EQ(out, expected);
}

TEST(TimerManagerFramework, TheFrameworkObjectStartsAndStopsItsTimerService) {
  frametest::FrameworkHome home;
  auto framework = std::make_unique<CFrameWorkObject>();
  ASSERT_EQ(framework->InitFrameWork(false, L"/search", nullptr), S_OK);
  ITimerAllocator* allocator = nullptr;
  ASSERT_EQ(framework->QueryInterface(IID_ITimerAllocator, reinterpret_cast<void**>(&allocator)), S_OK);
  IJwTimerManager* timers = nullptr;
  ASSERT_EQ(allocator->QueryInterface(IID_IJwTimerManager, reinterpret_cast<void**>(&timers)), S_OK);
  EXPECT_TRUE(timers->CreateTimer());

  // Driven by the component's own thread: the clock moves 1 s ahead in one step.
  AllocatorCalls calls;
  const WBASE_NOTIFY notify = calls.Notify();
  const uint64_t startUs = platform::MonotonicUs();
  const uint32_t id = allocator->MallocTimer(100, &notify);
  ASSERT_NE(id, 0u);
  platform::AdvanceClockForTest(1000000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (calls.Count() < 10 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Caught up in one turn, and no more calls than the clock has periods (a loaded
  // machine may let real time add one).
  const uint64_t periods = (platform::MonotonicUs() - startUs) / 100000;
  EXPECT_GE(calls.Count(), 10u);
  EXPECT_LE(calls.Count(), periods);
  EXPECT_EQ(allocator->FreeTimer(id), S_OK);
  timers->Release();
  allocator->Release();

  framework->ReleaseFrameWork();
  // Stopped: moving the clock delivers nothing more.
  const size_t delivered = calls.Count();
  EXPECT_NE(allocator->MallocTimer(100, &notify), 0u);
  platform::AdvanceClockForTest(1000000);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(calls.Count(), delivered);
  platform::ResetClockForTest();
}

}  // namespace
