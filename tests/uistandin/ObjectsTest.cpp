/*
 * Pins down what NSObject and `bl_send` promise around object lifetime and observation: calls
 * through an expired weak pointer, values tied to an object, key observers and invocation
 * subscribers. Each test builds its own object, so nothing carries over between them.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSValue.h"

namespace {
class Delegate : public NSObject {
 public:
  bool answer() { return true; }
  int calls = 0;
  void poke() { ++calls; }
};
}  // namespace

TEST(NSObjectTest, CallsOnAGoneDelegateDoNothingAndAnswerNo) {
  auto delegate = std::make_shared<Delegate>();
  std::weak_ptr<Delegate> weak = delegate;
  EXPECT_TRUE(bl_send(weak, &Delegate::answer));
  bl_send(weak, &Delegate::poke);
  EXPECT_EQ(delegate->calls, 1);
  delegate.reset();
  EXPECT_FALSE(bl_send(weak, &Delegate::answer));
  bl_send(weak, &Delegate::poke);  // nothing happens
}

TEST(NSObjectTest, AssociatedValuesGoWithTheObject) {
  struct Probe {
    bool* gone;
    ~Probe() { *gone = true; }
  };
  // The slot is identified by the key's address, not its value, so the same variable must be used
  // to set and to read.
  static const char key = 0;
  bool gone = false;
  auto object = std::make_shared<NSObject>();
  auto probe = std::make_shared<Probe>();
  probe->gone = &gone;
  object->setAssociated(&key, probe);
  // Leaves the object as the value's only owner, so `gone` can turn true only when the object lets
  // go of it.
  probe.reset();
  EXPECT_NE(object->associated(&key), nullptr);
  EXPECT_FALSE(gone);
  object.reset();
  EXPECT_TRUE(gone);
}

TEST(NSObjectTest, KeyPathObserversSeeOldAndNewValues) {
  auto object = std::make_shared<NSObject>();
  std::vector<std::string> seen;
  const uint64_t token = object->addObserverForKeyPath("title", [&](const std::string& key, NSDictionary& change) {
    seen.push_back(key + ":" + change.objectForKey("old")->description() + "->" + change.objectForKey("new")->description());
  });
  object->willChangeValueForKey("title", NSString::from("a"));
  object->didChangeValueForKey("title", NSString::from("b"));
  object->willChangeValueForKey("other", nullptr);
  object->didChangeValueForKey("other", nullptr);
  // Later changes must go unseen, so the change from b to c adds no second entry.
  object->removeKeyPathObserver(token);
  object->willChangeValueForKey("title", NSString::from("b"));
  object->didChangeValueForKey("title", NSString::from("c"));
  EXPECT_EQ(seen, (std::vector<std::string>{"title:a->b"}));
}

TEST(NSObjectTest, InvocationSignalsReachEverySubscriber) {
  auto object = std::make_shared<NSObject>();
  int first = 0, second = 0;
  // Adds the argument count, 2 here, while the other subscriber counts calls; a stray "other:"
  // with no arguments would show up only in `second`.
  object->subscribeInvocations("tableView:didSelectRow:", [&](const std::vector<Id>& args) { first += int(args.size()); });
  object->subscribeInvocations("tableView:didSelectRow:", [&](const std::vector<Id>&) { ++second; });
  object->sendInvocation("tableView:didSelectRow:", {NSNumber::numberWithInteger(1), NSNumber::numberWithInteger(2)});
  object->sendInvocation("other:", {});
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}
