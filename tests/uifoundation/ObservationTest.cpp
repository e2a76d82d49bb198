#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"
#include "tests/support/UiFakes.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"

namespace {
NSNotificationCenter& Centre() { return NSNotificationCenter::defaultCenter(); }
}  // namespace

TEST(ObservationTest, NotificationNamesAreTheirOwnValues) {
  EXPECT_STREQ(kAppLanguageChanged, "kAppLanguageChanged");
  EXPECT_STREQ(kNotificationWndStateChange, "kNotificationWndStateChange");
  EXPECT_STREQ(kNotificationRefreshCallRecord, "kNotificationRefreshCallRecord");
}

TEST(ObservationTest, EachBlockRunsOncePerPostWithItsOwnSenderFilter) {
  auto owner = std::make_shared<NSObject>();
  auto senderA = std::make_shared<NSObject>();
  auto senderB = std::make_shared<NSObject>();
  std::vector<std::string> runs;
  bl_addNotificationWithName(owner, "T.blocks", nullptr, [&](const NSNotification&) { runs.push_back("any"); });
  bl_addNotificationWithName(owner, "T.blocks", nullptr, [&](const NSNotification&) { runs.push_back("any2"); });
  bl_addNotificationWithName(owner, "T.blocks", senderA, [&](const NSNotification&) { runs.push_back("A"); });
  Centre().postNotification("T.blocks");
  EXPECT_EQ(runs, (std::vector<std::string>{"any", "any2"}));
  runs.clear();
  Centre().postNotification("T.blocks", senderB);
  EXPECT_EQ(runs, (std::vector<std::string>{"any", "any2"}));
  runs.clear();
  Centre().postNotification("T.blocks", senderA);
  EXPECT_EQ(runs, (std::vector<std::string>{"any", "any2", "A"}));
  EXPECT_EQ(ns_cast<NSArray>(notifiBlockDic(*owner)->objectForKey("T.blocks"))->count(), 3u);
  Centre().removeObserver(owner.get());
}

TEST(ObservationTest, DisposableAndEmptiedObjectsRunNoBlocksButQueueObserversStillRun) {
  auto owner = std::make_shared<NSObject>();
  int blocks = 0, queued = 0;
  bl_addNotificationWithName(owner, "T.dispose", nullptr, [&](const NSNotification&) { ++blocks; });
  kq_observeWithNotification(owner, "T.dispose", nullptr, [&](const Id&, const NSNotification&) { ++queued; });
  setIsDisposable(*owner, true);
  Centre().postNotification("T.dispose");
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(blocks, 0);
  EXPECT_EQ(queued, 1);
  setIsDisposable(*owner, false);
  notifiBlockDic(*owner)->removeAllObjects();
  Centre().postNotification("T.dispose");
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(blocks, 0);
  EXPECT_EQ(queued, 2);
  Centre().removeObserver(owner.get());
}

TEST(ObservationTest, SetupTextRunsAtOnceWithNilThenOnEveryLanguageChange) {
  auto owner = std::make_shared<NSObject>();
  std::vector<bool> withNote;
  kq_setupText(owner, [&](const NSNotification* note) { withNote.push_back(note != nullptr); });
  EXPECT_EQ(withNote, (std::vector<bool>{false}));
  Centre().postNotification(kAppLanguageChanged);
  Centre().postNotification(kAppLanguageChanged);
  EXPECT_EQ(withNote, (std::vector<bool>{false, true, true}));
  kq_setupText(owner, nullptr);  // a nil block: registered, does nothing
  Centre().postNotification(kAppLanguageChanged);
  EXPECT_EQ(withNote.size(), 4u);
  Centre().removeObserver(owner.get());
}

TEST(ObservationTest, ABlockAddedDuringDeliveryRunsFromTheNextPost) {
  auto owner = std::make_shared<NSObject>();
  int added = 0, outer = 0;
  bl_addNotificationWithName(owner, "T.during", nullptr, [&](const NSNotification&) {
    if (outer++ < 2) bl_addNotificationWithName(owner, "T.during", nullptr, [&](const NSNotification&) { ++added; });
  });
  Centre().postNotification("T.during");
  EXPECT_EQ(added, 0);
  Centre().postNotification("T.during");
  EXPECT_EQ(added, 1);
  Centre().postNotification("T.during");
  EXPECT_EQ(added, 3);
  Centre().removeObserver(owner.get());
}

TEST(ObservationTest, DeallocTasksRunWhenTheOwnerGoes) {
  auto owner = std::make_shared<NSObject>();
  const NSObject* identity = owner.get();
  std::vector<const NSObject*> targets;
  for (int i = 0; i < 3; ++i) kq_addDeallocCallbackTask(owner, [&](NSObject* t) { targets.push_back(t); });
  EXPECT_TRUE(targets.empty());
  owner.reset();
  EXPECT_EQ(targets, (std::vector<const NSObject*>(3, identity)));
}

TEST(ObservationTest, QueueObserversEndWithTheirOwner) {
  auto owner = std::make_shared<NSObject>();
  int runs = 0;
  Id token = kq_observeWithNotification(owner, "T.queue", nullptr, [&](const Id& observer, const NSNotification&) {
    EXPECT_EQ(observer.get(), owner.get());
    ++runs;
  });
  Centre().postNotification("T.queue");
  EXPECT_EQ(runs, 0);  // on the main queue
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Centre().registrationCount(token.get()), 1u);
  owner.reset();
  EXPECT_EQ(Centre().registrationCount(token.get()), 0u);
  Centre().postNotification("T.queue");
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(runs, 1);
}

TEST(ObservationTest, PermissionObserversFollowTheNamedTypesAndTheChangeNotice) {
  testsupport::LanguageFlowDriver driver;
  driver.permissions.names = {{1, "Audio"}, {3, "Video"}};
  struct Case {
    std::vector<long long> types;
    std::vector<std::string> heard;
  } cases[] = {
      {{}, {"kNotificationPermissionChange"}},
      {{1, 2, 3}, {"KQAudioNotify", "KQVideoNotify", "kNotificationPermissionChange"}},
  };
  for (const auto& c : cases) {
    auto owner = std::make_shared<NSObject>();
    std::vector<Id> types;
    for (long long t : c.types) types.push_back(NSNumber::numberWithInteger(t));
    std::vector<std::string> heard;
    kq_addObserverWithPermissions(owner, types, [&](const Id&, const NSNotification& n) { heard.push_back(n.name()); });
    for (const char* name : {"KQAudioNotify", "KQNotify", "KQVideoNotify", kNotificationPermissionChange})
      Centre().postNotification(name);
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(heard, c.heard) << c.types.size() << " types";
  }
}

TEST(ObservationTest, KeyPathAndDelegateStreamsReachTheirBlocks) {
  auto owner = std::make_shared<NSObject>();
  std::string change;
  bl_addObserveWithKeyPath(owner, "name", [&](const Id& observer, const Id& object, NSDictionary& c) {
    EXPECT_EQ(observer, owner);
    EXPECT_EQ(object, owner);
    change = c.objectForKey("old")->description() + "->" + c.objectForKey("new")->description();
  });
  owner->willChangeValueForKey("name", NSString::from("a"));
  owner->didChangeValueForKey("name", NSString::from("b"));
  EXPECT_EQ(change, "a->b");
  std::string args;
  bl_delegateForSelector(owner, "didPick:row:", [&](const Id& a, const Id& b, const Id& c, const std::shared_ptr<NSArray>& all) {
    args = a->description() + "," + b->description() + "," + (c ? "x" : "nil") + "," + std::to_string(all->count());
  });
  owner->sendInvocation("didPick:row:", {NSString::from("list"), NSNumber::numberWithInteger(4)});
  EXPECT_EQ(args, "list,4,nil,2");
}
