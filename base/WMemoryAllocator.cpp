#include "base/WMemoryAllocator.h"

namespace WBASELIB {

int WBuffer::Release() {
  const int now = m_refcount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (now != 0) return now;
  m_dataLen = 0;
  m_offset = 0;
  m_pNext = nullptr;
  WMemoryAllocator::Free(this);
  return 0;
}

PoolGeometry ComputePoolGeometry(uint32_t align, uint32_t maxSize) {
  uint32_t shift = 0;
  for (uint32_t a = align >> 1; a != 0; a >>= 1) ++shift;
  const uint64_t cbAlign = uint64_t{1} << shift;
  const uint64_t units = (uint64_t{maxSize} + cbAlign - 1) / cbAlign;
  const uint32_t arraySize = units <= 1 ? 1 : PoolClassOf(units, 0) + 1;
  if ((cbAlign << (arraySize - 1)) > UINT32_MAX) return {shift, 0};
  return {shift, arraySize};
}

uint8_t WMemoryAllocator::Init(uint32_t align, uint32_t maxSize, uint32_t incCount) {
  Clear();
  const PoolGeometry geometry = ComputePoolGeometry(align, maxSize);
  m_shift = geometry.shift;
  m_cbAlign = uint32_t{1} << m_shift;
  m_maxSize = maxSize;
  m_incCount = incCount;
  if (geometry.arraySize == 0) return 0;
  m_core = WPoolCore<WBuffer>::Create(m_shift, geometry.arraySize);
  if (!m_core) return 0;
  m_arraySize = geometry.arraySize;
  return 1;
}

WBuffer* WMemoryAllocator::Alloc(uint32_t size) {
  if (size > m_maxSize || !m_core) return nullptr;
  const uint32_t j = PoolClassOf(size, m_shift);
  if (j >= m_arraySize) return nullptr;
  return m_core->Pop(j, m_incCount);
}

void WMemoryAllocator::Free(WBuffer* buffer) {
  if (!buffer || !buffer->m_pOwner) return;
  buffer->m_refcount.store(1, std::memory_order_relaxed);  // a pooled buffer holds count 1
  buffer->m_pOwner->Push(buffer);
}

void WMemoryAllocator::Clear() {
  m_core.reset();
  m_arraySize = 0;
}

}  // namespace WBASELIB
