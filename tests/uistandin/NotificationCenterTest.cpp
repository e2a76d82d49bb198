/*
 * Exercises the shared default notification centre: how registrations turn into deliveries, how
 * sender filters match, when blocks run and when registrations go away. An observer's lifetime
 * bounds its registrations, since releasing it stops delivery just as removing it does. Each test
 * posts under a name of its own, because the centre outlives the tests and a leftover registration
 * would otherwise be counted elsewhere.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"

namespace {
NSNotificationCenter& DefaultCentre() { return NSNotificationCenter::defaultCenter(); }
}  // namespace

TEST(NotificationCenterTest, EachRegistrationOfAnObserverIsOneDelivery) {
  auto observer = std::make_shared<NSObject>();
  int runs = 0;
  for (int i = 0; i < 3; ++i)
    DefaultCentre().addObserver(observer, [&](NSObject&, const NSNotification&) { ++runs; }, "N.kfold", nullptr);
  DefaultCentre().postNotification("N.kfold");
  EXPECT_EQ(runs, 3);
  // One removal by observer takes all three registrations, so the next post leaves the count at 3.
  DefaultCentre().removeObserver(observer.get());
  DefaultCentre().postNotification("N.kfold");
  EXPECT_EQ(runs, 3);
}

TEST(NotificationCenterTest, SenderFilterMatchesByIdentityAndGoneObserversAreSkipped) {
  auto observer = std::make_shared<NSObject>();
  auto sender = std::make_shared<NSObject>();
  auto other = std::make_shared<NSObject>();
  std::vector<std::string> got;
  DefaultCentre().addObserver(observer, [&](NSObject&, const NSNotification& n) { got.push_back("filtered:" + n.name()); },
                       "N.filter", sender);
  DefaultCentre().addObserver(observer, [&](NSObject&, const NSNotification& n) { got.push_back("any:" + n.name()); },
                       "N.filter", nullptr);
  DefaultCentre().postNotification("N.filter", other);
  DefaultCentre().postNotification("N.filter", sender);
  // The post from `other` reaches only the unfiltered block; the post from `sender` reaches both,
  // in the order they were added.
  EXPECT_EQ(got, (std::vector<std::string>{"any:N.filter", "filtered:N.filter", "any:N.filter"}));
  // Kept only as a key for the count below; the object is gone by then, so the pointer must not be
  // dereferenced.
  const NSObject* gone = observer.get();
  observer.reset();
  DefaultCentre().postNotification("N.filter", sender);
  EXPECT_EQ(got.size(), 3u);
  // Registrations that can never run again do not pile up: a gone observer's, and a gone sender's.
  EXPECT_EQ(DefaultCentre().registrationCount(gone), 0u);
  auto watcher = std::make_shared<NSObject>();
  DefaultCentre().addObserver(watcher, [&](NSObject&, const NSNotification&) { got.push_back("late"); }, "N.filter",
                              other);
  // The watcher stays alive here, so its registration can only go because the sender it was
  // filtered on is gone.
  other.reset();
  DefaultCentre().postNotification("N.filter", sender);
  EXPECT_EQ(DefaultCentre().registrationCount(watcher.get()), 0u);
  EXPECT_EQ(got.size(), 3u);
}

TEST(NotificationCenterTest, TokenObserversRunOnTheirQueueUntilRemoved) {
  int direct = 0, queued = 0;
  // With no queue the block runs inside postNotification; with the main queue it waits for the run
  // loop.
  auto a = DefaultCentre().addObserverForName("N.token", nullptr, nullptr, [&](const NSNotification&) { ++direct; });
  auto b = DefaultCentre().addObserverForName("N.token", nullptr, NSOperationQueue::mainQueue(),
                                       [&](const NSNotification&) { ++queued; });
  DefaultCentre().postNotification("N.token");
  EXPECT_EQ(direct, 1);
  EXPECT_EQ(queued, 0);  // waits for the run loop
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(queued, 1);
  DefaultCentre().removeObserver(a.get());
  DefaultCentre().removeObserver(b.get());
  EXPECT_EQ(DefaultCentre().registrationCount(a.get()), 0u);
  DefaultCentre().postNotification("N.token");
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(direct + queued, 2);
}

TEST(NotificationCenterTest, AnObserverAddedDuringDeliveryJoinsFromTheNextPost) {
  auto observer = std::make_shared<NSObject>();
  int outer = 0, inner = 0;
  DefaultCentre().addObserver(
      observer,
      [&](NSObject&, const NSNotification&) {
        // Only the first delivery registers the inner block. The first post leaves `inner` at 0;
        // the second finds `outer` at 1, adds nothing more and runs the inner block once.
        if (outer++ == 0)
          DefaultCentre().addObserver(observer, [&](NSObject&, const NSNotification&) { ++inner; }, "N.during", nullptr);
      },
      "N.during", nullptr);
  DefaultCentre().postNotification("N.during");
  EXPECT_EQ(inner, 0);
  DefaultCentre().postNotification("N.during");
  EXPECT_EQ(inner, 1);
  DefaultCentre().removeObserver(observer.get());
}
