#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Signal.h"

namespace {

struct Counted : NSObject {
  std::atomic<int> calls{0};
};

TEST(SignalTest, ValuesReachLiveSubscribersInOrderUntilCompleted) {
  Signal<int> signal;
  std::vector<std::string> seen;
  auto kept = std::make_shared<NSObject>();
  auto dropped = std::make_shared<NSObject>();
  signal.subscribe(kept, [&](const int& v) { seen.push_back("kept " + std::to_string(v)); },
                   [&] { seen.push_back("kept done"); });
  signal.subscribe(dropped, [&](const int& v) { seen.push_back("dropped " + std::to_string(v)); },
                   [&] { seen.push_back("dropped done"); });
  const uint64_t token = signal.subscribe(nullptr, [&](const int& v) { seen.push_back("token " + std::to_string(v)); });
  signal.send(1);
  dropped.reset();
  signal.cancel(token);
  signal.send(2);
  signal.sendCompleted();
  signal.send(3);
  EXPECT_EQ(signal.subscribe(kept, [&](const int&) { seen.push_back("late"); }, [&] { seen.push_back("late done"); }),
            0u);
  EXPECT_EQ(seen, (std::vector<std::string>{"kept 1", "dropped 1", "token 1", "kept 2", "kept done", "late done"}));
}

// A subscriber that frees another's owner during a send: the freed one is not called
// with what its owner held gone.
TEST(SignalTest, AnOwnerFreedDuringASendIsNotCalled) {
  Signal<int> signal;
  auto second = std::make_shared<Counted>();
  Counted* secondRaw = second.get();
  std::vector<int> afterFree;
  bool freed = false;
  signal.subscribe(nullptr, [&](const int&) {
    second.reset();
    freed = true;
  });
  signal.subscribe(second, [&, secondRaw](const int& v) {
    if (freed) afterFree.push_back(v);
    else ++secondRaw->calls;
  });
  signal.send(7);
  EXPECT_TRUE(afterFree.empty());
}

// Owners come and go on one thread while another sends: no call reaches a freed owner
// (AddressSanitizer and ThreadSanitizer see the calls touch the owner).
TEST(SignalThreads, OwnersFreedWhileAnotherThreadSends) {
  Signal<int> signal;
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    while (!stop.load()) signal.send(1);
  });
  for (int round = 0; round < 2000; ++round) {
    auto owner = std::make_shared<Counted>();
    Counted* raw = owner.get();
    signal.subscribe(owner, [raw](const int&) { raw->calls.fetch_add(1); });
    if (round % 3 == 0) std::this_thread::yield();
  }
  stop = true;
  sender.join();
  EXPECT_EQ(signal.subscriberCount(), 0u);
}

// takeUntil: values pass until the other subject sends or completes, then completion;
// the source's own completion passes too; a freed result leaves no subscription behind.
TEST(SignalTest, TakeUntilForwardsUntilTheOtherSubjectFires) {
  struct Case {
    const char* name;
    std::function<void(Signal<int>& source, Signal<bool>& until)> end;
    std::vector<std::string> seen;
  } cases[] = {
      {"until sends", [](Signal<int>&, Signal<bool>& until) { until.send(true); }, {"1", "done"}},
      {"until completes", [](Signal<int>&, Signal<bool>& until) { until.sendCompleted(); }, {"1", "done"}},
      {"source completes", [](Signal<int>& source, Signal<bool>&) { source.sendCompleted(); }, {"1", "done"}},
  };
  for (const Case& c : cases) {
    Signal<int> source;
    Signal<bool> until;
    std::vector<std::string> seen;
    auto taken = source.takeUntil(until);
    taken->subscribe(nullptr, [&](const int& v) { seen.push_back(std::to_string(v)); },
                     [&] { seen.push_back("done"); });
    source.send(1);
    c.end(source, until);
    source.send(2);
    until.send(false);
    EXPECT_EQ(seen, c.seen) << c.name;
    EXPECT_TRUE(taken->isCompleted()) << c.name;
    EXPECT_EQ(source.subscriberCount(), 0u) << c.name;
    EXPECT_EQ(until.subscriberCount(), 0u) << c.name;
  }
  Signal<int> source;
  Signal<bool> until;
  source.takeUntil(until).reset();
  EXPECT_EQ(source.subscriberCount(), 0u);
  EXPECT_EQ(until.subscriberCount(), 0u);
}

}  // namespace
