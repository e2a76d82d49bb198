#pragma once
// Every byte object the pool ever made, in ascending order of capacity. Objects are given
// back by releasing them (count 0) and are deleted only with the pool. Any thread: Alloc
// runs under the pool's lock.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/WVncMP/jwutil/JwBytesObject.h"
#include "base/WLock.h"

namespace jwutil {

class JwBytesObjectPool {
 public:
  JwBytesObjectPool() = default;
  virtual ~JwBytesObjectPool();
  JwBytesObjectPool(const JwBytesObjectPool&) = delete;
  JwBytesObjectPool& operator=(const JwBytesObjectPool&) = delete;

  // The free object of smallest capacity >= n (the first of equals), else a new one; its
  // count raised by 1. Null only when memory runs out.
  JwBytesObject* Alloc(uint32_t n);

  // Objects made so far and the sum of their capacities.
  size_t GetObjectCount();
  uint64_t GetTotalCapacity();

 private:
  std::vector<JwBytesObject*> m_objects;  // owned; guarded by m_lock
  WBASELIB::WLock m_lock;
};

}  // namespace jwutil
