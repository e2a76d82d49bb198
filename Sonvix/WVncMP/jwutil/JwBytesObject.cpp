#include "Sonvix/WVncMP/jwutil/JwBytesObject.h"

#include <new>

namespace jwutil {

JwBytesObject* JwBytesObject::Create(uint32_t n) {
  const uint64_t capacity = (uint64_t(n) + 63u) / 64u * 64u;
  if (capacity > UINT32_MAX) return nullptr;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[capacity == 0 ? 1 : capacity]);
  if (!data) return nullptr;
  return new (std::nothrow) JwBytesObject(std::move(data), uint32_t(capacity));
}

JwBytesObject::JwBytesObject(std::unique_ptr<uint8_t[]> data, uint32_t capacity)
    : m_pData(std::move(data)), m_nCapacity(capacity) {}

JwBytesObject::~JwBytesObject() = default;

int32_t JwBytesObject::Release() {
  WBASELIB::WAutoLock guard(&m_lock);
  return --m_nRefCount;
}

int32_t JwBytesObject::AddRef() {
  WBASELIB::WAutoLock guard(&m_lock);
  return ++m_nRefCount;
}

int32_t JwBytesObject::GetRefCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_nRefCount;
}

}  // namespace jwutil
