#include "base/WBaseObject.h"

namespace WBASELIB {

int WBaseObject::AddRef() {
  WAutoLock guard(&m_lock);
  return ++m_refcount;
}

int WBaseObject::Release() {
  int now;
  {
    WAutoLock guard(&m_lock);
    now = --m_refcount;
  }
  if (now == 0) delete this;
  return now;
}

}  // namespace WBASELIB
