#pragma once
// The key-value-observing proxy of an array property (mutableArrayValueForKey:): a
// mutable array whose changes go to the owner's array and are announced to the owner's
// observers of the key, with the elements before ("old") and after ("new").
// The owner is held weakly: once it is gone the proxy is empty and changes nothing.
// Threads: the owner's (main thread).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSValue.h"

class NSKeyValueArray final : public NSObject {
 public:
  using Getter = std::function<std::shared_ptr<NSMutableArray>()>;
  NSKeyValueArray(const Id& owner, std::string key, Getter array)
      : m_owner(owner), m_key(std::move(key)), m_array(std::move(array)) {}

  size_t count() const;
  Id objectAtIndex(size_t index) const;  // nil past the end
  void addObject(const Id& object);
  // Past the count: nothing changes and nothing is announced.
  void insertObject(const Id& object, size_t index);
  void removeObjectAtIndex(size_t index);
  void removeObject(const Id& object);
  void removeAllObjects();

 private:
  template <class Change>
  void Announce(Change change);
  std::weak_ptr<NSObject> m_owner;
  std::string m_key;
  Getter m_array;
};

// The proxy of the owner's array property `key`, read through `array`.
std::shared_ptr<NSKeyValueArray> mutableArrayValueForKey(const Id& owner, const std::string& key,
                                                         NSKeyValueArray::Getter array);
