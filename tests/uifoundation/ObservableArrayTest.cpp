// The observable array: elements change in the call, the "count" notices come later on
// the main queue, in call order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/widgets/BLKVOArray.h"

namespace {

struct ArrayCountWatch {
  explicit ArrayCountWatch(const std::shared_ptr<BLKVOArray>& array) {
    array->addObserverForKeyPath("count", [this, raw = array.get()](const std::string&, NSDictionary&) {
      seen.push_back(raw->count());
    });
  }
  std::vector<size_t> seen;  // the count each did-change notice found
};

Id ArrayItem(const char* text) { return NSString::from(text); }

TEST(ObservableArray, MutationsChangeAtOnceAndNotifyLater) {
  const Id a = ArrayItem("a"), b = ArrayItem("b"), c = ArrayItem("c");
  struct Case {
    const char* name;
    std::function<void(BLKVOArray&)> before;  // run and drained before watching
    std::function<void(BLKVOArray&)> act;
    size_t countRightAfter;
    std::vector<size_t> notices;
  };
  const Case cases[] = {
      {"add", {}, [&](BLKVOArray& x) { x.addObject(a); }, 1, {1}},
      {"add then remove leaves it empty", {}, [&](BLKVOArray& x) { x.addObject(a); x.removeObject(a); }, 0, {0, 0}},
      {"insert at the count appends", [&](BLKVOArray& x) { x.addObject(a); },
       [&](BLKVOArray& x) { x.insertObjectAtIndex(b, 1); }, 2, {2}},
      {"insert at 0 into an empty array", {}, [&](BLKVOArray& x) { x.insertObjectAtIndex(b, 0); }, 1, {1}},
      {"insert past the count does nothing", [&](BLKVOArray& x) { x.addObject(a); },
       [&](BLKVOArray& x) { x.insertObjectAtIndex(b, 2); }, 1, {}},
      {"remove of an absent object still notifies", [&](BLKVOArray& x) { x.addObject(a); },
       [&](BLKVOArray& x) { x.removeObject(c); }, 1, {1}},
      {"remove takes every occurrence", [&](BLKVOArray& x) { x.addObject(a); x.addObject(b); x.addObject(a); },
       [&](BLKVOArray& x) { x.removeObject(a); }, 1, {1}},
      {"add from an array", {}, [&](BLKVOArray& x) { x.addObjectsFromArray(*NSArray::with({a, b, c})); }, 3, {3}},
      {"remove all", [&](BLKVOArray& x) { x.addObject(a); x.addObject(b); },
       [&](BLKVOArray& x) { x.removeAllObjects(); }, 0, {0}},
      {"setMutableArray notifies nothing", {},
       [&](BLKVOArray& x) { x.setMutableArray(std::make_shared<NSMutableArray>(std::vector<Id>{a, b})); }, 2, {}},
      {"sendCountChanged refreshes the observers",
       [&](BLKVOArray& x) { x.setMutableArray(std::make_shared<NSMutableArray>(std::vector<Id>{a, b})); },
       [&](BLKVOArray& x) { x.sendCountChanged(); }, 2, {2}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto array = BLKVOArray::make();
    if (test.before) test.before(*array);
    NSRunLoop::runUntilIdle();
    ArrayCountWatch watch(array);
    test.act(*array);
    EXPECT_EQ(array->count(), test.countRightAfter);
    EXPECT_TRUE(watch.seen.empty()) << "a notice came inside the call";
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(watch.seen, test.notices);
  }
}

TEST(ObservableArray, NoticesKeepCallOrderAndCarryOldAndNewCounts) {
  auto array = BLKVOArray::make();
  std::vector<std::string> heard;
  array->addObserverForKeyPath("count", [&heard](const std::string&, NSDictionary& change) {
    heard.push_back(change.objectForKey("old")->description() + "->" + change.objectForKey("new")->description());
  });
  array->addObject(ArrayItem("a"));
  array->addObject(ArrayItem("b"));
  array->removeObject(ArrayItem("a"));
  NSRunLoop::runUntilIdle();
  // Each notice reads the count when it runs, after every mutation queued before it.
  EXPECT_EQ(heard, (std::vector<std::string>{"1->1", "1->1", "1->1"}));
  EXPECT_EQ(array->count(), 1u);
  EXPECT_EQ(array->mutableArray()->objectAtIndex(0)->description(), "b");
}

TEST(ObservableArray, ProxyChangesAreHeardUnderItsOwnKeyOnly) {
  auto array = BLKVOArray::make();
  ArrayCountWatch counts(array);
  int arrayNotices = 0;
  array->addObserverForKeyPath("mutableArray", [&](const std::string&, NSDictionary&) { ++arrayNotices; });
  auto proxy = array->mutableArrayForKVC();
  proxy->addObject(ArrayItem("a"));
  proxy->insertObject(ArrayItem("b"), 0);
  proxy->insertObject(ArrayItem("c"), 5);  // past the end: nothing
  proxy->removeObjectAtIndex(9);      // past the end: nothing
  EXPECT_EQ(arrayNotices, 2);
  EXPECT_EQ(array->count(), 2u);
  EXPECT_EQ(proxy->objectAtIndex(0)->description(), "b");
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(counts.seen.empty());
}

TEST(ObservableArray, ProxyOfAGoneOwnerIsEmpty) {
  auto array = BLKVOArray::make();
  array->addObject(ArrayItem("a"));
  auto proxy = array->mutableArrayForKVC();
  NSRunLoop::runUntilIdle();
  array.reset();
  EXPECT_EQ(proxy->count(), 0u);
  proxy->addObject(ArrayItem("b"));
  EXPECT_EQ(proxy->objectAtIndex(0), nullptr);
}

}  // namespace
