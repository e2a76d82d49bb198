/*
 * Keeps a lazily made list and announces its count. The adding, inserting and removing methods go
 * through Mutate(), which changes the list between queueing two notices. The notices read the
 * count when they run, not when they are queued, so the old value is not preserved for observers.
 */
#include "ui/foundation/widgets/BLKVOArray.h"

#include "platform/foundation/Dispatch.h"

namespace {
Id CountNumber(size_t n) { return NSNumber::numberWithInteger(static_cast<long long>(n)); }
}  // namespace

std::shared_ptr<NSMutableArray> BLKVOArray::mutableArray() {
  if (!m_array) m_array = NSMutableArray::make();
  return m_array;
}

size_t BLKVOArray::count() { return mutableArray()->count(); }

// The notices hold the array: it stays until they have been heard.
void BLKVOArray::QueueWillChange() {
  auto self = std::static_pointer_cast<BLKVOArray>(shared_from_this());
  dispatchMainAsync([self] { self->willChangeValueForKey("count", CountNumber(self->count())); });
}

void BLKVOArray::QueueDidChange() {
  auto self = std::static_pointer_cast<BLKVOArray>(shared_from_this());
  // Two additions in a row on the main thread to a list of 2 queue four notices, and all four
  // report 4.
  dispatchMainAsync([self] { self->didChangeValueForKey("count", CountNumber(self->count())); });
}

template <class Change>
void BLKVOArray::Mutate(Change change) {
  QueueWillChange();
  change(*mutableArray());
  QueueDidChange();
}

void BLKVOArray::addObject(const Id& object) {
  Mutate([&](NSMutableArray& array) { array.addObject(object); });
}

void BLKVOArray::insertObjectAtIndex(const Id& object, size_t index) {
  // Tested before Mutate(), so a refused index queues no notices: with 3 elements, 3 appends and 4
  // is dropped.
  if (index > count()) return;
  Mutate([&](NSMutableArray& array) { array.insertObject(object, index); });
}

void BLKVOArray::addObjectsFromArray(const NSArray& other) {
  Mutate([&](NSMutableArray& array) { array.addObjectsFromArray(other); });
}

void BLKVOArray::removeObject(const Id& object) {
  Mutate([&](NSMutableArray& array) { array.removeObject(object.get()); });
}

void BLKVOArray::removeAllObjects() {
  Mutate([](NSMutableArray& array) { array.removeAllObjects(); });
}

void BLKVOArray::sendCountChanged() {
  auto self = std::static_pointer_cast<BLKVOArray>(shared_from_this());
  // Both notices share one block, so no other main-queue block can run between them.
  dispatchMainAsync([self] {
    self->willChangeValueForKey("count", CountNumber(self->count()));
    self->didChangeValueForKey("count", CountNumber(self->count()));
  });
}

std::shared_ptr<NSKeyValueArray> BLKVOArray::mutableArrayForKVC() {
  std::weak_ptr<BLKVOArray> weak = std::static_pointer_cast<BLKVOArray>(shared_from_this());
  // The block looks the list up when it runs, so it finds one put in later by setMutableArray().
  // Once the owner is gone it returns a new empty list rather than null.
  return mutableArrayValueForKey(shared_from_this(), "mutableArray", [weak] {
    auto self = weak.lock();
    return self ? self->mutableArray() : NSMutableArray::make();
  });
}
