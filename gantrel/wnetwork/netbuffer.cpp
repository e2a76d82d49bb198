#include "gantrel/wnetwork/netbuffer.h"

#include <new>

namespace WNET_NETWORK {

int WBuffer::Release() {
  int left;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    left = --m_refcount;
  }
  if (left != 0) return left;
  m_dataLen = 0;
  m_offset = 0;
  m_pQueueNext = nullptr;
  if (m_owner) m_owner->Free(this);
  return 0;
}

WMemoryAllocator::~WMemoryAllocator() { Clear(); }

uint8_t WMemoryAllocator::Init(uint32_t align, uint32_t maxSize, uint32_t incCount) {
  Clear();
  m_shift = 0;
  for (uint32_t a = align; a > 1; a >>= 1) ++m_shift;
  m_align = 1u << m_shift;
  m_maxSize = maxSize;
  m_incCount = incCount ? incCount : 1;
  uint32_t count = 1;
  while ((uint64_t(m_align) << (count - 1)) < maxSize) ++count;
  m_classes.reset(new (std::nothrow) SizeClass[count]);
  if (!m_classes) return 0;
  for (uint32_t j = 0; j < count; ++j) m_classes[j].blockSize = m_align << j;
  m_classCount = count;
  return 1;
}

uint32_t WMemoryAllocator::ClassOf(uint32_t size) const {
  uint32_t j = 0;
  while (j < m_classCount && m_classes[j].blockSize < size) ++j;
  return j;
}

WBuffer* WMemoryAllocator::Alloc(uint32_t size) {
  if (size > m_maxSize || !m_classes) return nullptr;
  const uint32_t j = ClassOf(size);
  if (j >= m_classCount) return nullptr;
  SizeClass& c = m_classes[j];
  WBASELIB::WAutoLock guard(&c.lock);
  if (!c.head && !Refill(c)) return nullptr;
  WBuffer* b = c.head;
  c.head = b->m_pPoolNext;
  b->m_pPoolNext = nullptr;
  return b;
}

bool WMemoryAllocator::Refill(SizeClass& c) {
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size_t(m_incCount) * c.blockSize]);
  std::unique_ptr<WBuffer[]> buffers(new (std::nothrow) WBuffer[m_incCount]);
  if (!block || !buffers) return false;
  for (uint32_t i = 0; i < m_incCount; ++i) {
    WBuffer& b = buffers[i];
    b.m_owner = this;
    b.m_capacity = c.blockSize;
    b.m_data = block.get() + size_t(i) * c.blockSize;
    b.m_pPoolNext = c.head;
    c.head = &b;
  }
  WBASELIB::WAutoLock guard(&m_lock);
  m_storage.push_back(std::move(block));
  m_buffers.push_back(std::move(buffers));
  return true;
}

void WMemoryAllocator::Free(WBuffer* buffer) {
  if (!buffer || !m_classes) return;
  const uint32_t j = ClassOf(buffer->m_capacity);
  if (j >= m_classCount) return;
  SizeClass& c = m_classes[j];
  WBASELIB::WAutoLock guard(&c.lock);
  buffer->m_pPoolNext = c.head;
  c.head = buffer;
  buffer->AddRef();
}

void WMemoryAllocator::Clear() {
  m_classes.reset();
  m_classCount = 0;
  WBASELIB::WAutoLock guard(&m_lock);
  m_buffers.clear();
  m_storage.clear();
}

}  // namespace WNET_NETWORK
