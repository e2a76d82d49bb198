#pragma once
// The base library's buffer pool: size classes of cbAlign, 2 * cbAlign, ... up to the
// class that holds MaxSize, each a last-in first-out free list of reference-counted
// WBuffers refilled IncCount at a time. Memory is kept until the pool is cleared.
//
// Threads: any thread may Alloc and Release (see WPoolCore for the locks). Init, Clear
// and destruction must not run while another thread allocates; buffers still held then
// stay valid and are freed when their last holder releases them.
#include <cstdint>

#include "base/WBaseObject.h"
#include "base/WPoolCore.h"

namespace WBASELIB {

// A pooled byte buffer. A holder's last Release hands it back to its pool; while pooled
// its count is 1 again. Capacity is the class block size, at least what was asked for.
class WBuffer : public WBaseObject {
 public:
  WBuffer() = default;

  int Release() override;

  uint8_t* GetBuffer() const { return m_pData; }
  uint32_t GetBufSize() const { return m_capacity; }
  uint32_t GetDataLen() const { return m_dataLen; }
  void SetDataLen(uint32_t len) { m_dataLen = len; }
  uint64_t GetOffset() const { return m_offset; }
  void SetOffset(uint64_t offset) { m_offset = offset; }

  // Free for the holder to chain buffers; cleared when the buffer returns to the pool.
  WBuffer* m_pNext = nullptr;

 private:
  friend class WPoolCore<WBuffer>;
  friend class WMemoryAllocator;
  void PoolAttach(WPoolCore<WBuffer>* owner, uint8_t* data, uint32_t capacity) {
    m_pOwner = owner;
    m_pData = data;
    m_capacity = capacity;
  }
  uint8_t* PoolData() const { return m_pData; }
  uint32_t PoolCapacity() const { return m_capacity; }

  uint8_t* m_pData = nullptr;
  uint32_t m_capacity = 0;
  uint32_t m_dataLen = 0;
  uint64_t m_offset = 0;
  WBuffer* m_pPoolNext = nullptr;
  WPoolCore<WBuffer>* m_pOwner = nullptr;
};

class WMemoryAllocator {
 public:
  WMemoryAllocator() = default;
  virtual ~WMemoryAllocator() = default;
  WMemoryAllocator(const WMemoryAllocator&) = delete;
  WMemoryAllocator& operator=(const WMemoryAllocator&) = delete;

  // Clears, then sets up the classes (align rounded down to a power of two). 1 on
  // success, 0 when the classes cannot be made (none remain then).
  uint8_t Init(uint32_t align, uint32_t maxSize, uint32_t incCount);
  // A buffer with count 1, data length 0, offset 0 and whatever contents it had; null
  // above MaxSize, without classes or when memory runs out.
  WBuffer* Alloc(uint32_t size);
  // Puts a buffer back on its class; only WBuffer::Release calls it.
  static void Free(WBuffer* buffer);
  // Drops every class; buffers still held are freed when they come back.
  void Clear();

  uint32_t GetAlign() const { return m_cbAlign; }
  uint32_t GetShift() const { return m_shift; }
  uint32_t GetMaxSize() const { return m_maxSize; }
  uint32_t GetIncCount() const { return m_incCount; }
  uint32_t GetArraySize() const { return m_arraySize; }
  // Buffers handed out and buffers created since Init (none without classes).
  WPoolCounts GetCounts() const { return m_core ? m_core->Counts() : WPoolCounts{}; }

 private:
  uint32_t m_cbAlign = 256;
  uint32_t m_shift = 8;
  uint32_t m_maxSize = 0x40000;
  uint32_t m_incCount = 10;
  uint32_t m_arraySize = 0;
  WPoolCore<WBuffer>::Owner m_core;
};

// Number of classes, and the shift of the smallest, for a pool of (align, maxSize); 0
// classes when the largest block would not fit 32 bits.
struct PoolGeometry {
  uint32_t shift;
  uint32_t arraySize;
};
PoolGeometry ComputePoolGeometry(uint32_t align, uint32_t maxSize);

}  // namespace WBASELIB
