/*
 * Hands out reference-counted buffers from size classes and takes them back for reuse. Alloc turns
 * the size into a class index, pops a buffer of that class, zeroes its whole capacity and adds the
 * caller's reference. The release that brings the count to 0 resets the length and user data and
 * pushes the buffer to the pool it came from, not to the allocator object. Init must have
 * succeeded before Alloc can deliver anything.
 */
#include "gantrel/framework/memoryallocator.h"

#include <cstring>

#include "base/WMemoryAllocator.h"
#include "gantrel/framework/framelog.h"

namespace {
// From this size on a class is refilled with a single buffer.
constexpr uint32_t kSingleRefillSize = 0x100000;
}  // namespace

CWBuffer::CWBuffer() : CFrameUnknown("WBuffer", nullptr, nullptr) {}

HRESULT CWBuffer::GetUserData(void** out) {
  if (!out) return E_POINTER;
  *out = m_pUserData;
  return S_OK;
}

HRESULT CWBuffer::SetUserData(void* data) {
  m_pUserData = data;
  return S_OK;
}

HRESULT CWBuffer::GetDataLen(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = m_dataLen;
  return S_OK;
}

HRESULT CWBuffer::SetDataLen(uint32_t len) {
  m_dataLen = len;
  return S_OK;
}

HRESULT CWBuffer::GetBufferSize(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = m_capacity;
  return S_OK;
}

HRESULT CWBuffer::GetBuffer(void** out) {
  if (!out) return E_POINTER;
  *out = m_pData;
  return S_OK;
}

HRESULT CWBuffer::SetData(const void* src, uint32_t len) {
  // A null source is refused even when len is 0. With a valid source, len 0 empties the buffer;
  // bytes beyond the new length keep their old content.
  if (!src) return E_POINTER;
  if (!m_pData || len > m_capacity) return E_OUTOFMEMORY;
  std::memcpy(m_pData, src, len);
  m_dataLen = len;
  return S_OK;
}

HRESULT CWBuffer::AppendData(const void* src, uint32_t len) {
  if (!src) return E_POINTER;
  // Added in 64 bits because the sum can pass 32: 200 + 0xFFFFFFFF would wrap to 199 and seem to
  // fit. With capacity 256 and 200 bytes held, 56 more are taken and 57 refused. A length set
  // beyond the capacity by SetDataLen also fails here.
  if (!m_pData || uint64_t{m_dataLen} + len > m_capacity) return E_OUTOFMEMORY;
  std::memcpy(m_pData + m_dataLen, src, len);
  m_dataLen += len;
  return S_OK;
}

uint32_t CWBuffer::DataLen() { return m_dataLen; }

uint8_t* CWBuffer::Buffer() { return m_pData; }

HRESULT CWBuffer::NonDelegatingQueryInterface(REFIID iid, void** out) {
  // The cast matters: the class has two bases, and the caller needs the address of the IWBuffer
  // part.
  if (WBASELIB::IsEqualGuid(iid, IID_IWBuffer)) return FrameGetInterface(static_cast<IWBuffer*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

uint32_t CWBuffer::NonDelegatingAddRef() {
  return static_cast<uint32_t>(m_refs.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32_t CWBuffer::NonDelegatingRelease() {
  // Acquire-release order makes what other holders wrote visible to the thread that drops the last
  // reference, before it resets and recycles the buffer.
  const int32_t now = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (now != 0) return now > 1 ? static_cast<uint32_t>(now) : 1;
  // The reset must come before Push; after it another thread may already have popped this buffer.
  m_dataLen = 0;
  m_pUserData = nullptr;
  m_pOwner->Push(this);  // may free this buffer when its pool is already gone
  return 0;
}

CMemoryAllocator::CMemoryAllocator(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("MemoryAllocator", outer, factory) {}

CMemoryAllocator::~CMemoryAllocator() { Clear(); }

HRESULT CMemoryAllocator::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (WBASELIB::IsEqualGuid(iid, IID_IMemoryAllocator))
    return FrameGetInterface(static_cast<IMemoryAllocator*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

uint8_t CMemoryAllocator::Init(uint32_t align, uint32_t maxSize, uint32_t incCount) {
  // Buffers still held keep pointing to their old pool core, so they never mix with the classes
  // set up below.
  Clear();
  const WBASELIB::PoolGeometry geometry = WBASELIB::ComputePoolGeometry(align, maxSize);
  m_shift = geometry.shift;
  // The block step is derived from the shift, so the two agree even if the requested align was no
  // power of two; shift 8 gives 256.
  m_cbAlign = uint32_t{1} << m_shift;
  m_maxSize = maxSize;
  m_incCount = incCount;
  // On either failure the array size stays 0 and there is no core, so Alloc answers E_OUTOFMEMORY.
  if (geometry.arraySize == 0) return 0;
  m_core = WBASELIB::WPoolCore<CWBuffer>::Create(m_shift, geometry.arraySize);
  if (!m_core) return 0;
  m_arraySize = geometry.arraySize;
  FRAME_LOG("Int memory allocator,cbAlign = %d,MaxSize = %d,IncCount = %d,ArraySize = %d,Shift = %d.\n",
            static_cast<int>(m_cbAlign), static_cast<int>(m_maxSize), static_cast<int>(m_incCount),
            static_cast<int>(m_arraySize), static_cast<int>(m_shift));
  return 1;
}

void CMemoryAllocator::Clear() {
  m_core.reset();
  m_arraySize = 0;
}

HRESULT CMemoryAllocator::Alloc(uint32_t size, IWBuffer** out) {
  // Tested before the out pointer, so an oversized request with a null out gives E_OUTOFMEMORY,
  // not E_POINTER.
  if (size > m_maxSize) {
    FRAME_LOG("Alloc memory failed,size %d out of maxsize %d.\n", static_cast<int>(size),
              static_cast<int>(m_maxSize));
    if (out) *out = nullptr;
    return E_OUTOFMEMORY;
  }
  if (!out) return E_POINTER;
  *out = nullptr;
  const uint32_t j = WBASELIB::PoolClassOf(size, m_shift);
  if (!m_core || j >= m_arraySize) {
    FRAME_LOG("Alloc memory failed,array index %d out of array size %d.\n", static_cast<int>(j),
              static_cast<int>(m_arraySize));
    return E_OUTOFMEMORY;
  }
  // The requested size decides, not the block size: 0xFFFFF still refills with m_incCount buffers,
  // 0x100000 with one.
  CWBuffer* buffer = m_core->Pop(j, size < kSingleRefillSize ? m_incCount : 1);
  if (!buffer) return E_OUTOFMEMORY;
  // The previous holder may have written anywhere up to the capacity.
  if (buffer->m_pData) std::memset(buffer->m_pData, 0, buffer->m_capacity);
  // A pooled buffer rests at count 0, so this makes it 1, the reference the caller must release.
  buffer->NonDelegatingAddRef();
  *out = buffer;
  return S_OK;
}
