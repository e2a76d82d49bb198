#include "Sonvix/WVncMP/jwutil/JwBytesObjectPool.h"

#include <new>

namespace jwutil {

JwBytesObjectPool::~JwBytesObjectPool() {
  for (JwBytesObject* object : m_objects) delete object;
}

JwBytesObject* JwBytesObjectPool::Alloc(uint32_t n) {
  WBASELIB::WAutoLock guard(&m_lock);
  // Ascending capacity: the first free object that fits is the smallest.
  for (JwBytesObject* object : m_objects) {
    if (object->GetCapacity() >= n && object->GetRefCount() == 0) {
      object->AddRef();
      return object;
    }
  }
  JwBytesObject* object = JwBytesObject::Create(n);
  if (!object) return nullptr;
  auto it = m_objects.begin();
  while (it != m_objects.end() && (*it)->GetCapacity() <= object->GetCapacity()) ++it;
  try {
    m_objects.insert(it, object);
  } catch (const std::bad_alloc&) {
    delete object;
    return nullptr;
  }
  object->AddRef();
  return object;
}

size_t JwBytesObjectPool::GetObjectCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_objects.size();
}

uint64_t JwBytesObjectPool::GetTotalCapacity() {
  WBASELIB::WAutoLock guard(&m_lock);
  uint64_t total = 0;
  for (JwBytesObject* object : m_objects) total += object->GetCapacity();
  return total;
}

}  // namespace jwutil
