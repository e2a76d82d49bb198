#pragma once
// Reference-counted base of plain pooled objects. A new object holds one reference;
// the Release that takes the count to zero deletes it. The count is atomic; m_lock is
// for derived classes' own state.
#include <atomic>

#include "base/WLock.h"

namespace WBASELIB {

class WBaseObject {
 public:
  WBaseObject() = default;
  virtual ~WBaseObject() = default;
  WBaseObject(const WBaseObject&) = delete;
  WBaseObject& operator=(const WBaseObject&) = delete;

  virtual int Release();
  virtual int AddRef();

 protected:
  WLock m_lock;
  std::atomic<int> m_refcount{1};
};

}  // namespace WBASELIB
