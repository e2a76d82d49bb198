// The ring deque under the relay's per-packet queues, beside std::deque: the same
// operations in the same order leave the same elements, also across the array's end
// and while it grows.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <random>

#include "Sonvix/avqostransfer/RingDeque.h"

namespace {

using avqos_transfer::RingDeque;

void ExpectSame(const RingDeque<std::shared_ptr<int>>& ring, const std::deque<int>& reference) {
  ASSERT_EQ(ring.size(), reference.size());
  for (size_t i = 0; i < reference.size(); ++i) ASSERT_EQ(*ring[i], reference[i]) << "at " << i;
}

TEST(RingDeque, EveryOperationMatchesADeque) {
  // Sizes around the first growth steps (16, 32, 64); each run mixes the operations.
  for (const size_t target : {5u, 16u, 17u, 40u, 200u}) {
    SCOPED_TRACE(target);
    std::mt19937 rng(static_cast<uint32_t>(target));
    RingDeque<std::shared_ptr<int>> ring;
    std::deque<int> reference;
    int next = 0;
    for (int step = 0; step < 4000; ++step) {
      const bool grow = reference.size() < target;
      const uint32_t op = rng() % 8;
      if (op == 0 || (grow && op < 4)) {
        ring.push_back(std::make_shared<int>(next));
        reference.push_back(next++);
      } else if (op == 1) {
        ring.push_front(std::make_shared<int>(next));
        reference.push_front(next++);
      } else if (op == 2 || op == 3) {
        const size_t at = rng() % (reference.size() + 1);
        ring.insert(at, std::make_shared<int>(next));
        reference.insert(reference.begin() + static_cast<std::ptrdiff_t>(at), next++);
      } else if (reference.empty()) {
        continue;
      } else if (op == 4) {
        ring.pop_front();
        reference.pop_front();
      } else if (op == 5) {
        ring.pop_back();
        reference.pop_back();
      } else if (op == 6) {
        const size_t at = rng() % reference.size();
        ring.erase(at);
        reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(at));
      } else if (step % 50 == 7) {
        const int mod = 2 + static_cast<int>(rng() % 5);
        size_t seen = 0;
        ring.remove_if([&](const std::shared_ptr<int>& v) {
          EXPECT_EQ(*v, reference[seen++]) << "front to back, each once";
          return *v % mod == 0;
        });
        EXPECT_EQ(seen, reference.size());
        std::erase_if(reference, [mod](int v) { return v % mod == 0; });
      }
      ExpectSame(ring, reference);
    }
  }
}

// A segment that leaves the queue goes back to its cache then, not when its slot is
// used again.
TEST(RingDeque, ALeavingElementIsReleasedAtOnce) {
  using Ring = RingDeque<std::shared_ptr<int>>;
  using Step = void (*)(Ring&);
  const Step steps[] = {
      [](Ring& r) { r.pop_front(); },
      [](Ring& r) { r.pop_back(); },
      [](Ring& r) { r.erase(0); },
      [](Ring& r) { r.remove_if([](const std::shared_ptr<int>&) { return true; }); },
      [](Ring& r) { r.clear(); },
  };
  for (const Step step : steps) {
    Ring ring;
    auto held = std::make_shared<int>(1);
    const std::weak_ptr<int> watch = held;
    ring.push_back(std::move(held));
    ASSERT_FALSE(watch.expired());
    step(ring);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(ring.empty());
  }
}

}  // namespace
