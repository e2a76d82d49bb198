#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"

namespace {
NSNotificationCenter& Centre() { return NSNotificationCenter::defaultCenter(); }
}  // namespace

TEST(NotificationCenterTest, EachRegistrationOfAnObserverIsOneDelivery) {
  auto observer = std::make_shared<NSObject>();
  int runs = 0;
  for (int i = 0; i < 3; ++i)
    Centre().addObserver(observer, [&](NSObject&, const NSNotification&) { ++runs; }, "N.kfold", nullptr);
  Centre().postNotification("N.kfold");
  EXPECT_EQ(runs, 3);
  Centre().removeObserver(observer.get());
  Centre().postNotification("N.kfold");
  EXPECT_EQ(runs, 3);
}

TEST(NotificationCenterTest, SenderFilterMatchesByIdentityAndGoneObserversAreSkipped) {
  auto observer = std::make_shared<NSObject>();
  auto sender = std::make_shared<NSObject>();
  auto other = std::make_shared<NSObject>();
  std::vector<std::string> got;
  Centre().addObserver(observer, [&](NSObject&, const NSNotification& n) { got.push_back("filtered:" + n.name()); },
                       "N.filter", sender);
  Centre().addObserver(observer, [&](NSObject&, const NSNotification& n) { got.push_back("any:" + n.name()); },
                       "N.filter", nullptr);
  Centre().postNotification("N.filter", other);
  Centre().postNotification("N.filter", sender);
  EXPECT_EQ(got, (std::vector<std::string>{"any:N.filter", "filtered:N.filter", "any:N.filter"}));
  observer.reset();
  Centre().postNotification("N.filter", sender);
  EXPECT_EQ(got.size(), 3u);
}

TEST(NotificationCenterTest, TokenObserversRunOnTheirQueueUntilRemoved) {
  int direct = 0, queued = 0;
  auto a = Centre().addObserverForName("N.token", nullptr, nullptr, [&](const NSNotification&) { ++direct; });
  auto b = Centre().addObserverForName("N.token", nullptr, NSOperationQueue::mainQueue(),
                                       [&](const NSNotification&) { ++queued; });
  Centre().postNotification("N.token");
  EXPECT_EQ(direct, 1);
  EXPECT_EQ(queued, 0);  // waits for the run loop
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(queued, 1);
  Centre().removeObserver(a.get());
  Centre().removeObserver(b.get());
  EXPECT_EQ(Centre().registrationCount(a.get()), 0u);
  Centre().postNotification("N.token");
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(direct + queued, 2);
}

TEST(NotificationCenterTest, AnObserverAddedDuringDeliveryJoinsFromTheNextPost) {
  auto observer = std::make_shared<NSObject>();
  int outer = 0, inner = 0;
  Centre().addObserver(
      observer,
      [&](NSObject&, const NSNotification&) {
        if (outer++ == 0)
          Centre().addObserver(observer, [&](NSObject&, const NSNotification&) { ++inner; }, "N.during", nullptr);
      },
      "N.during", nullptr);
  Centre().postNotification("N.during");
  EXPECT_EQ(inner, 0);
  Centre().postNotification("N.during");
  EXPECT_EQ(inner, 1);
  Centre().removeObserver(observer.get());
}
