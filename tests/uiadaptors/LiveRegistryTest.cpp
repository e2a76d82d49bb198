// The registry of adaptors engine threads call back into: a registration is found by its
// serial only while it lasts, and an adaptor registered again at the same address (as a
// new adaptor allocated where a freed one was) is a new registration.
#include <gtest/gtest.h>

#include <mutex>

#include "ui/bridges/adaptors/LiveRegistry.h"

namespace {

struct Registered {};

TEST(LiveRegistry, ASerialFindsItsOwnRegistrationOnly) {
  LiveRegistry<Registered>& registry = LiveRegistry<Registered>::instance();
  Registered one, other;
  const uint64_t first = registry.add(&one);
  const uint64_t second = registry.add(&other);
  ASSERT_NE(first, 0u);
  ASSERT_NE(first, second);
  std::unique_lock<std::mutex> hold(registry.lock());
  EXPECT_EQ(registry.find(first), &one);
  EXPECT_EQ(registry.find(second), &other);
  hold.unlock();

  registry.remove(&one);
  const uint64_t again = registry.add(&one);  // the same address, registered anew
  hold.lock();
  EXPECT_NE(again, first);
  EXPECT_EQ(registry.find(first), nullptr) << "a late callback of the first registration";
  EXPECT_EQ(registry.find(again), &one);
  hold.unlock();

  registry.remove(&one);
  registry.remove(&other);
  hold.lock();
  EXPECT_EQ(registry.find(again), nullptr);
  EXPECT_EQ(registry.find(second), nullptr);
}

}  // namespace
