#include "base/WFlexBuffer.h"

#include <cstring>
#include <new>

namespace WBASELIB {

WFlexBuffer::WFlexBuffer(uint32_t size) {
  if (size == 0) return;
  m_pData.reset(new (std::nothrow) uint8_t[size]);
  if (m_pData) m_capacity = size;
}

WFlexBuffer::~WFlexBuffer() { m_pData.reset(); }

uint8_t* WFlexBuffer::GetBuffer() { return m_pData.get(); }

uint8_t* WFlexBuffer::GetBuffer(uint32_t size) { return Reserve(size) ? m_pData.get() : nullptr; }

bool WFlexBuffer::SetData(const void* src, uint32_t len) {
  if (m_capacity < len && !Reserve(len)) return false;
  if (len != 0) {
    if (!src) return false;
    std::memcpy(m_pData.get(), src, len);
  }
  m_dataLen = len;
  return true;
}

void WFlexBuffer::SetDataLen(uint32_t len) { m_dataLen = len; }

uint32_t WFlexBuffer::GetDataLen() { return m_dataLen; }

uint32_t WFlexBuffer::GetBufferSize() { return m_capacity; }

bool WFlexBuffer::Reserve(uint32_t size) {
  if (m_capacity >= size) return true;
  m_pData.reset();
  m_capacity = 0;
  m_pData.reset(new (std::nothrow) uint8_t[size]);
  if (!m_pData) return false;
  m_capacity = size;
  return true;
}

}  // namespace WBASELIB
