/*
 * Forwards reads and changes to an array that the getter fetches anew for each operation, as long
 * as the owner lives. Each change runs through one helper that brackets it with the owner's
 * will-change and did-change calls.
 */
#include "platform/foundation/NSKeyValueArray.h"

size_t NSKeyValueArray::count() const {
  auto owner = m_owner.lock();
  return owner ? m_array()->count() : 0;
}

Id NSKeyValueArray::objectAtIndex(size_t index) const {
  if (!m_owner.lock()) return nullptr;
  auto array = m_array();
  return index < array->count() ? array->objectAtIndex(index) : nullptr;
}

template <class Change>
void NSKeyValueArray::Announce(Change change) {
  // The strong reference keeps the owner alive until both calls are done, even if an observer
  // drops the last other one.
  auto owner = m_owner.lock();
  if (!owner) return;
  auto array = m_array();
  owner->willChangeValueForKey(m_key, NSArray::with(array->items()));
  change(*array);
  owner->didChangeValueForKey(m_key, NSArray::with(array->items()));
}

void NSKeyValueArray::addObject(const Id& object) {
  Announce([&](NSMutableArray& array) { array.addObject(object); });
}

void NSKeyValueArray::insertObject(const Id& object, size_t index) {
  // Tested before announcing, so a refused index reaches no observer.
  if (index > count()) return;
  Announce([&](NSMutableArray& array) { array.insertObject(object, index); });
}

void NSKeyValueArray::removeObjectAtIndex(size_t index) {
  if (index >= count()) return;
  Announce([&](NSMutableArray& array) { array.removeObjectAtIndex(index); });
}

void NSKeyValueArray::removeObject(const Id& object) {
  // Announced even when the array does not hold the object; old and new elements are then alike.
  Announce([&](NSMutableArray& array) { array.removeObject(object.get()); });
}

void NSKeyValueArray::removeAllObjects() {
  Announce([](NSMutableArray& array) { array.removeAllObjects(); });
}

std::shared_ptr<NSKeyValueArray> mutableArrayValueForKey(const Id& owner, const std::string& key,
                                                         NSKeyValueArray::Getter array) {
  return std::make_shared<NSKeyValueArray>(owner, key, std::move(array));
}
