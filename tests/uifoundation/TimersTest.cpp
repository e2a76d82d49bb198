/*
 * Drives dispatch timers and keyed countdowns on the run loop's virtual clock, so seconds or days
 * pass in moments and main-queue firings can be checked to the millisecond. Pool timers come due
 * on the same clock but run their blocks on real worker threads, so their tests also poll and
 * sleep in real time. Blocks write what they saw into a log, which is compared with the full
 * expected list; a missing, extra or misplaced call therefore fails. The clock runs on from test
 * to test, so times are measured from a start taken by each test or case. The countdown tests
 * share one manager and one key, and each leaves no countdown running behind it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/support/BLGCDTimer.h"
#include "ui/foundation/support/KQCountdownManager.h"

namespace {

// What the timer blocks saw: the virtual time of each call and whether it ran on the
// main queue or the pool.
struct TimerLog {
  // Pool workers add entries while the test thread reads, so access to the list goes through this
  // lock.
  std::mutex mutex;
  std::vector<std::string> calls;
  // An entry joins the place and the milliseconds since the start, as in "main@2000" or "pool@0".
  // The clock is read when the block runs, not when the firing came due, so a late worker would
  // record a later time.
  void add(uint64_t startMs) {
    const std::string where = NSRunLoop::isMainThread() ? "main" : dispatchIsGlobalWorker() ? "pool" : "other";
    std::lock_guard<std::mutex> hold(mutex);
    calls.push_back(where + "@" + std::to_string(NSRunLoop::nowMs() - startMs));
  }
  // Returns a copy made under the lock, so the caller can compare it while workers go on adding.
  std::vector<std::string> snapshot() {
    std::lock_guard<std::mutex> hold(mutex);
    return calls;
  }
};

// Lets pool blocks finish (they run on real threads): waits for the expected count of
// calls, then briefly for any that should not come.
void SettlePool(TimerLog& log, size_t expected) {
  // Waits at most about two seconds for the expected calls, so a timer that never fires fails the
  // test instead of hanging it. An expected count of 0 skips this loop and leaves just the short
  // wait for unwanted calls.
  for (int i = 0; i < 2000 && log.snapshot().size() < expected; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  NSRunLoop::runUntilIdle();
}

struct TimerCase {
  const char* name;
  // Makes the timer and drives the virtual clock; answers whether the timer was made.
  std::function<bool(TimerLog& log, uint64_t start)> run;
  // The answer expected from the run function, compared before the log is. A refused timer must
  // give false here and an empty list of calls.
  bool made;
  std::vector<std::string> calls;
};

}  // namespace

TEST(TimersTest, DispatchTimersOnTheVirtualClock) {
  const TimerCase cases[] = {
      {"after 2 s: once, on the main queue, never again",
       [](TimerLog& log, uint64_t start) {
         auto timer = BLGCDTimer::timerWithAfter(2.0, [&log, start](const BLTimer&) { log.add(start); });
         NSRunLoop::advance(1999);
         // The test writes this entry itself. As it comes first in the expected list, it proves
         // that the timer had not fired by then.
         log.add(start);  // nothing yet at 1.999 s
         NSRunLoop::advance(10000);
         return timer != nullptr;
       },
       true, {"main@1999", "main@2000"}},
      {"repeating with interval 0 is refused",
       [](TimerLog& log, uint64_t start) {
         return BLGCDTimer::timerWithInterval(0, true, [&log, start](const BLTimer&) { log.add(start); }) != nullptr;
       },
       false, {}},
      {"one-shot with interval 0 runs at once on the pool",
       [](TimerLog& log, uint64_t start) {
         auto timer = BLGCDTimer::timerWithInterval(0, false, [&log, start](const BLTimer&) { log.add(start); });
         NSRunLoop::runUntilIdle();
         // The clock must not move until the worker has made its entry. Otherwise a slow worker
         // could read the time after the next advance and record 5000 instead of 0.
         SettlePool(log, 1);
         NSRunLoop::advance(5000);
         SettlePool(log, 0);
         return timer != nullptr;
       },
       true, {"pool@0"}},
      {"negative first delay is refused",
       [](TimerLog& log, uint64_t start) {
         // The arguments after the two times say whether the timer repeats and whether it runs on
         // the pool. The interval is valid here, so the refusal comes from the delay alone.
         return BLGCDTimer::timerWithStartTime(-0.5, 1, true, false, [&log, start](const BLTimer&) {
                  log.add(start);
                }) != nullptr;
       },
       false, {}},
      {"missing block is refused", [](TimerLog&, uint64_t) { return BLGCDTimer::timerWithAfter(1, nullptr) != nullptr; },
       false, {}},
      {"paused firings wait for resume, and come once",
       [](TimerLog& log, uint64_t start) {
         // The timer fires at 1000 and is then paused while firings come due at 2000, 3000 and
         // 4000. Resuming delivers them as one call at 4000, and the usual rhythm goes on with
         // 5000.
         auto timer = BLGCDTimer::timerWithStartTime(1, 1, true, false, [&log, start](const BLTimer&) { log.add(start); });
         NSRunLoop::advance(1000);
         BLGCDTimer::pauseTimer(timer);
         NSRunLoop::advance(3000);
         BLGCDTimer::resumeTimer(timer);
         NSRunLoop::advance(1000);
         BLGCDTimer::cancelTimer(timer);
         NSRunLoop::advance(5000);
         return timer != nullptr;
       },
       true, {"main@1000", "main@4000", "main@5000"}},
      {"a one-shot cancelled before it fires never runs",
       [](TimerLog& log, uint64_t start) {
         auto timer = BLGCDTimer::timerWithAfter(2.0, [&log, start](const BLTimer&) { log.add(start); });
         NSRunLoop::advance(1000);
         BLGCDTimer::cancelTimer(timer);
         NSRunLoop::advance(5000);
         return timer != nullptr;
       },
       true, {}},
      {"a dropped repeating timer runs until cancelTimer",
       [](TimerLog& log, uint64_t start) {
         BLTimer kept;
         // The returned timer is dropped on purpose. A repeating timer stays alive without a
         // holder, and the block can get hold of it through its argument, which is the handle the
         // cancel below uses.
         BLGCDTimer::timerWithStartTime(1, 1, true, false, [&log, &kept, start](const BLTimer& timer) {
           log.add(start);
           kept = timer;
         });
         NSRunLoop::advance(3000);
         BLGCDTimer::cancelTimer(kept);
         kept = nullptr;
         NSRunLoop::advance(3000);
         return true;
       },
       true, {"main@1000", "main@2000", "main@3000"}},
      {"nil timers are ignored",
       [](TimerLog&, uint64_t) {
         BLGCDTimer::cancelTimer(nullptr);
         BLGCDTimer::pauseTimer(nullptr);
         BLGCDTimer::resumeTimer(nullptr);
         // No timer is made in this case, so false is the expected answer; the point is that the
         // three calls return without effect.
         return false;
       },
       false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimerLog log;
    // Taken anew for each case because the earlier ones have already moved the clock on.
    const uint64_t start = NSRunLoop::nowMs();
    EXPECT_EQ(c.run(log, start), c.made);
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(log.snapshot(), c.calls);
  }
}

TEST(TimersTest, CancelledTimerReleasesItsBlockAndTarget) {
  auto target = std::make_shared<NSObject>();
  std::weak_ptr<NSObject> watch = target;
  int calls = 0;
  auto timer = BLGCDTimer::timerWithTarget(target, [&calls](NSObject&) { ++calls; }, 1, 1, true, false);
  // From here the timer holds the only strong reference, so the weak one tells whether the timer
  // has let the target go.
  target = nullptr;
  NSRunLoop::advance(2000);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(watch.expired());  // the timer holds its target while it runs
  BLGCDTimer::cancelTimer(timer);
  // The test still holds the timer at this point, so it is the cancel that frees the target, not
  // the end of the timer object.
  EXPECT_TRUE(watch.expired());
  NSRunLoop::advance(2000);
  EXPECT_EQ(calls, 2);
}

TEST(TimersTest, RepeatingPoolTimerRunsOnWorkers) {
  TimerLog log;
  const uint64_t start = NSRunLoop::nowMs();
  auto timer = BLGCDTimer::timerWithTarget(std::make_shared<NSObject>(), [&log, start](NSObject&) { log.add(start); },
                                           6.0, true);
  NSRunLoop::advance(6000);
  // Waiting for the first call before moving the clock keeps its time at 6000. Without the wait, a
  // late worker could record 12000 for both calls.
  SettlePool(log, 1);
  NSRunLoop::advance(6000);
  SettlePool(log, 2);
  BLGCDTimer::cancelTimer(timer);
  NSRunLoop::advance(6000);
  SettlePool(log, 0);
  EXPECT_EQ(log.snapshot(), (std::vector<std::string>{"pool@6000", "pool@12000"}));
}

namespace {
const char* const kKey = "kPhoneLoginTimeDownIdentifier";

struct CountdownLog {
  std::vector<std::string> events;
  // The returned block keeps pointers to this log and to the name, so both must outlive the
  // countdown. An entry is the name followed by the remaining seconds, such as "a2".
  KQCountdown::TimeCountCallBack tick(const char* who) {
    return [this, who](int64_t left) { events.push_back(std::string(who) + std::to_string(left)); };
  }
};
}  // namespace

TEST(CountdownTest, ThreeSecondsTickDownThenFinishAndForgetTheKey) {
  auto manager = KQCountdownManager::sharedSingleton();
  CountdownLog log;
  manager->startCountdownWithSeconds(3, kKey, log.tick("a"));
  // Starting reports nothing by itself. The first report comes after a full second and already
  // shows 2, not 3.
  NSRunLoop::advance(999);
  EXPECT_TRUE(log.events.empty());
  NSRunLoop::advance(1);
  EXPECT_EQ(log.events, (std::vector<std::string>{"a2"}));
  NSRunLoop::advance(2000);
  // The last tick: 0 from stop, the finish block (the key goes), then 0 again.
  EXPECT_EQ(log.events, (std::vector<std::string>{"a2", "a1", "a0", "a0"}));
  EXPECT_EQ(manager->timerDict()->objectForKey(kKey), nullptr);
  // Once the countdown has finished, its key is unknown. The answer is false and the new block is
  // never called, as the unchanged event count shows.
  EXPECT_FALSE(manager->continueCountdownWithKey(kKey, log.tick("b")));
  NSRunLoop::advance(5000);
  EXPECT_EQ(log.events.size(), 4u);
}

TEST(CountdownTest, RestartStopsTheRunningOneFirst) {
  auto manager = KQCountdownManager::sharedSingleton();
  CountdownLog log;
  manager->startCountdownWithSeconds(60, kKey, log.tick("old"));
  NSRunLoop::advance(2000);
  // The old countdown gets its closing 0 before this call returns. Its finish block removes a key
  // from the dictionary, so it has to run before the new countdown is entered under the same key,
  // or leave that entry alone.
  manager->startCountdownWithSeconds(2, kKey, log.tick("new"));
  EXPECT_EQ(log.events, (std::vector<std::string>{"old59", "old58", "old0"}));
  EXPECT_NE(manager->timerDict()->objectForKey(kKey), nullptr);  // the old finish left the new one
  NSRunLoop::advance(2000);
  EXPECT_EQ(log.events, (std::vector<std::string>{"old59", "old58", "old0", "new1", "new0", "new0"}));
  EXPECT_EQ(manager->timerDict()->count(), 0u);
}

TEST(CountdownTest, ContinueMovesTheTicksToTheNewBlock) {
  auto manager = KQCountdownManager::sharedSingleton();
  CountdownLog log;
  manager->startCountdownWithSeconds(3, kKey, log.tick("view1-"));
  NSRunLoop::advance(1000);
  // The count goes on where it was: the first block heard 2, the second hears 1. From then on the
  // first block hears nothing, which suits a view that has been replaced by another.
  EXPECT_TRUE(manager->continueCountdownWithKey(kKey, log.tick("view2-")));
  NSRunLoop::advance(1000);
  // An early stop reports a single 0, to the block in use at the time. A countdown that runs out
  // reports twice, because the last tick adds its own value after the stop.
  manager->stopCountdownWithKey(kKey);
  manager->stopCountdownWithKey(kKey);  // a key without countdown changes nothing
  NSRunLoop::advance(3000);
  EXPECT_EQ(log.events, (std::vector<std::string>{"view1-2", "view2-1", "view2-0"}));
  EXPECT_EQ(manager->timerDict()->count(), 0u);
}

TEST(CountdownTest, StartAtZeroEndsAfterOneSecondWithMinusOne) {
  auto manager = KQCountdownManager::sharedSingleton();
  CountdownLog log;
  manager->startCountdownWithSeconds(0, kKey, log.tick("z"));
  NSRunLoop::advance(999);
  EXPECT_TRUE(log.events.empty());
  NSRunLoop::advance(1);
  // The tick lowers the count before testing for the end, so 0 becomes -1. Stopping reports its
  // fixed 0 first, and then the tick reports its own value, -1.
  EXPECT_EQ(log.events, (std::vector<std::string>{"z0", "z-1"}));
  EXPECT_EQ(manager->timerDict()->count(), 0u);
}

TEST(CountdownTest, SurvivesItsFinishDroppingTheLastReference) {
  // Only the caller and the tick timer hold it; the finish block drops the caller's.
  CountdownLog log;
  std::shared_ptr<KQCountdown> held;
  std::weak_ptr<KQCountdown> watch;
  // With one second to go, the first tick is also the last. The finish block clears the caller's
  // reference in the middle of that tick, and the second "c0" is still to come, so the tick itself
  // must keep the object alive until it returns.
  held = KQCountdown::initWithSeconds(1, log.tick("c"), [&held](KQCountdown&) { held = nullptr; });
  watch = held;
  NSRunLoop::advance(1000);
  EXPECT_EQ(log.events, (std::vector<std::string>{"c0", "c0"}));
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(watch.expired());  // and it is freed once the tick returned
}

TEST(TimersTest, PoolHandlerNeverOverlapsItself) {
  // Ten firings come due at once; the pool has several workers, the handler runs one at a time.
  std::atomic<int> running{0}, most{0}, calls{0};
  auto timer = BLGCDTimer::timerWithStartTime(0.001, 0.001, true, true, [&](const BLTimer&) {
    const int now = running.fetch_add(1) + 1;
    int seen = most.load();
    // Raises the recorded maximum to the number of handlers now running. A failed exchange reloads
    // the value seen, so the loop ends once this count is stored or another thread has stored one
    // at least as high.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // Staying in the handler longer than the one-millisecond interval gives other workers the
    // chance to start a second run.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    running.fetch_sub(1);
    calls.fetch_add(1);
  });
  for (int i = 0; i < 10; ++i) NSRunLoop::advance(1);
  for (int i = 0; i < 2000 && calls.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  BLGCDTimer::cancelTimer(timer);
  // The handler refers to the counters on this stack, so a run still going at the cancel gets time
  // to finish before they disappear.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(most.load(), 1);
  // The number of calls depends on the real threads: firings that come due during a run can merge.
  // So just the bounds are checked, at least one call and at most one for each of the ten firings.
  EXPECT_GE(calls.load(), 1);
  EXPECT_LE(calls.load(), 10);
}

namespace {
// Notes its own destruction, to see when a timer lets its target go.
struct TimerTargetProbe final : NSObject {
  // Keeps a reference to the test's flag, which must outlive the probe since the destructor writes
  // to it.
  explicit TimerTargetProbe(std::atomic<bool>& goneFlag) : gone(goneFlag) {}
  ~TimerTargetProbe() override { gone = true; }
  std::atomic<bool>& gone;
};
}  // namespace

TEST(TimersTest, CancelWhileThePoolRunsTheHandlerKeepsTheTargetUntilItReturns) {
  // The order of cancel and handler depends on real threads, so the scenario is repeated to meet
  // different timings.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::atomic<bool> gone{false}, entered{false}, cancelled{false}, goneInside{false}, returned{false};
    std::atomic<int> calls{0};
    auto timer = BLGCDTimer::timerWithTarget(
        std::make_shared<TimerTargetProbe>(gone),
        [&](NSObject&) {
          calls.fetch_add(1);
          entered = true;
          // The handler stays inside its call until the cancel has returned, which places the
          // cancel in the middle of a running call. The wait is bounded, so a cancel that fails to
          // return in time cannot block the worker for ever.
          for (int i = 0; i < 2000 && !cancelled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          // Leaves a moment after the cancel in which a target released too early would have set
          // its flag.
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          if (gone) goneInside = true;  // the target went while its selector ran
          returned = true;
        },
        0.001, 0.001, true, true);
    NSRunLoop::advance(1);
    for (int i = 0; i < 2000 && !entered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(entered);
    BLGCDTimer::cancelTimer(timer);
    // Set after the cancel has returned, not before, so the handler cannot leave while the cancel
    // is still under way.
    cancelled = true;
    for (int i = 0; i < 5; ++i) NSRunLoop::advance(1);  // firings due after the cancel
    // Waits for both the end of the call and the release of the target, because the release may
    // follow on the worker a little after the handler returns.
    for (int i = 0; i < 2000 && !(returned && gone); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    NSRunLoop::runUntilIdle();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(goneInside);
    EXPECT_TRUE(gone);  // released once the running call returned
    EXPECT_EQ(calls.load(), 1);  // no call began after the cancel
  }
}

TEST(TimersTest, DelaysBeyondTheRunLoopsLongestStillHoldTheirTime) {
  const uint64_t start = NSRunLoop::nowMs();
  std::vector<uint64_t> calls;
  const double sixtyDays = 60.0 * 86400;
  auto timer = BLGCDTimer::timerWithAfter(sixtyDays, [&](const BLTimer&) { calls.push_back(NSRunLoop::nowMs() - start); });
  ASSERT_NE(timer, nullptr);
  // The clock moves a day at a time and ten days past the due time, so an early firing or a second
  // one would add an entry. The single expected value is 60 × 86,400 × 1,000 = 5,184,000,000 ms.
  for (int day = 1; day <= 70; ++day) NSRunLoop::advance(86400ull * 1000);
  EXPECT_EQ(calls, (std::vector<uint64_t>{static_cast<uint64_t>(sixtyDays * 1000)}));
  // A cancel between the steps holds.
  calls.clear();
  auto cancelled = BLGCDTimer::timerWithAfter(sixtyDays, [&](const BLTimer&) { calls.push_back(0); });
  // Day 55 is well into the delay but before its end. The ten days after the cancel pass day 60,
  // when the timer would have fired.
  NSRunLoop::advance(55ull * 86400 * 1000);
  BLGCDTimer::cancelTimer(cancelled);
  NSRunLoop::advance(10ull * 86400 * 1000);
  EXPECT_TRUE(calls.empty());
  // Not-a-number delays and intervals are refused.
  const double nan = std::nan("");
  EXPECT_EQ(BLGCDTimer::timerWithStartTime(nan, 1, true, false, [](const BLTimer&) {}), nullptr);
  EXPECT_EQ(BLGCDTimer::timerWithStartTime(1, nan, true, false, [](const BLTimer&) {}), nullptr);
}
