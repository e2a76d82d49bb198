#include "base/WBaseObject.h"

namespace WBASELIB {

int WBaseObject::AddRef() { return m_refcount.fetch_add(1, std::memory_order_relaxed) + 1; }

int WBaseObject::Release() {
  const int now = m_refcount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (now == 0) delete this;
  return now;
}

}  // namespace WBASELIB
