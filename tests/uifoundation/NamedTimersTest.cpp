// Named timers on the main queue, driven by the virtual clock: one-shot and repeating,
// restart under a running name, cancel by name, and an action that reschedules itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/support/DispatchTimerManager.h"

namespace {

struct NamedCase {
  const char* name;
  std::function<void(std::vector<std::string>& calls, uint64_t start)> run;
  std::vector<std::string> expected;
};

std::function<void()> Record(std::vector<std::string>& calls, uint64_t start, const char* tag) {
  return [&calls, start, tag] {
    EXPECT_TRUE(NSRunLoop::isMainThread());
    calls.push_back(std::string(tag) + "@" + std::to_string(NSRunLoop::nowMs() - start));
  };
}

TEST(NamedTimers, ScheduleRestartAndCancelByName) {
  auto& timers = DispatchTimerManager::sharedInstance();
  const NamedCase cases[] = {
      {"one-shot ticks once, one period later",
       [&](auto& calls, uint64_t start) {
         timers.scheduledDispatchTimerWithName("t", 10.0, false, Record(calls, start, "a"));
         NSRunLoop::advance(9999);
         NSRunLoop::advance(30000);
         EXPECT_FALSE(timers.isTimerRunning("t"));
       },
       {"a@10000"}},
      {"repeating ticks every period until cancelled",
       [&](auto& calls, uint64_t start) {
         timers.scheduledDispatchTimerWithName("t", 1.0, true, Record(calls, start, "r"));
         for (int i = 0; i < 3; ++i) NSRunLoop::advance(1000);
         timers.cancelTimerWithName("t");
         NSRunLoop::advance(5000);
       },
       {"r@1000", "r@2000", "r@3000"}},
      {"scheduling a running name restarts it with the new action",
       [&](auto& calls, uint64_t start) {
         timers.scheduledDispatchTimerWithName("t", 10.0, false, Record(calls, start, "old"));
         NSRunLoop::advance(6000);
         timers.scheduledDispatchTimerWithName("t", 10.0, false, Record(calls, start, "new"));
         NSRunLoop::advance(6000);
         NSRunLoop::advance(10000);
       },
       {"new@16000"}},
      {"cancel before the tick, and of an unknown name",
       [&](auto& calls, uint64_t start) {
         timers.scheduledDispatchTimerWithName("t", 1.0, false, Record(calls, start, "x"));
         timers.cancelTimerWithName("t");
         timers.cancelTimerWithName("never");
         NSRunLoop::advance(5000);
       },
       {}},
      {"names are independent",
       [&](auto& calls, uint64_t start) {
         timers.scheduledDispatchTimerWithName("a", 1.0, false, Record(calls, start, "a"));
         timers.scheduledDispatchTimerWithName("b", 2.0, false, Record(calls, start, "b"));
         timers.cancelTimerWithName("a");
         NSRunLoop::advance(5000);
       },
       {"b@2000"}},
      {"an action may schedule its own name again",
       [&](auto& calls, uint64_t start) {
         auto again = Record(calls, start, "second");
         timers.scheduledDispatchTimerWithName("t", 1.0, false, [&timers, &calls, start, again] {
           Record(calls, start, "first")();
           timers.scheduledDispatchTimerWithName("t", 1.0, false, again);
         });
         NSRunLoop::advance(1000);
         NSRunLoop::advance(1000);
         EXPECT_FALSE(timers.isTimerRunning("t"));
       },
       {"first@1000", "second@2000"}},
  };
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> calls;
    c.run(calls, NSRunLoop::nowMs());
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(calls, c.expected);
    timers.cancelTimerWithName("t");
    timers.cancelTimerWithName("b");
  }
}

}  // namespace
