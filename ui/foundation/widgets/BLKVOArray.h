#pragma once
// A mutable list whose element count is observable under the key "count". Every
// mutation changes the elements at once, in the caller's call; only the will-change and
// did-change notices of "count" are queued on the main queue, in call order, so
// observers hear them on the main thread after the mutating call returned and read the
// state after every mutation queued before their notice ran.
// Threads: mutate from the main thread; there is no lock.
#include <cstddef>
#include <memory>

#include "platform/foundation/NSKeyValueArray.h"
#include "platform/foundation/NSValue.h"

class BLKVOArray final : public NSObject {
 public:
  static std::shared_ptr<BLKVOArray> make() { return std::make_shared<BLKVOArray>(); }

  void addObject(const Id& object);
  // An index above the count changes nothing and sends nothing; equal to it appends.
  void insertObjectAtIndex(const Id& object, size_t index);
  void addObjectsFromArray(const NSArray& array);
  // Removes every occurrence; notifies even when the object was absent.
  void removeObject(const Id& object);
  void removeAllObjects();
  // A will-change and did-change of "count" without a change, so observers refresh.
  void sendCountChanged();
  size_t count();

  // The elements, made empty on first read. The setter replaces them without a notice.
  std::shared_ptr<NSMutableArray> mutableArray();
  void setMutableArray(std::shared_ptr<NSMutableArray> array) { m_array = std::move(array); }
  // Changes through it are observable under "mutableArray", not under "count".
  std::shared_ptr<NSKeyValueArray> mutableArrayForKVC();

 private:
  // Queues the will-change notice, runs the change now, queues the did-change notice.
  template <class Change>
  void Mutate(Change change);
  void QueueWillChange();
  void QueueDidChange();

  std::shared_ptr<NSMutableArray> m_array;
};
