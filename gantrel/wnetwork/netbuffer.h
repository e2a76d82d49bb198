#pragma once
// Size-class buffer pool of the socket layer: WBuffer objects whose storage is a block
// of their class (256 << j bytes), handed out by WMemoryAllocator::Alloc and returned
// to their class by the Release that drops the last holder. Any thread may Alloc and
// Release; each class has its own lock. Init and Clear run only while no buffer is held.
//
// Stand-in with the base library's interface, kept in this namespace until the base
// buffer pool is on main; then these two classes become aliases of WBASELIB's.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WBaseObject.h"
#include "base/WLock.h"

namespace WNET_NETWORK {

class WMemoryAllocator;

class WBuffer : public WBASELIB::WBaseObject {
 public:
  int Release() override;

  uint8_t* GetBuffer() const { return m_data; }
  uint32_t GetBufSize() const { return m_capacity; }
  uint32_t GetDataLen() const { return m_dataLen; }
  void SetDataLen(uint32_t len) { m_dataLen = len; }
  uint64_t GetOffset() const { return m_offset; }
  void SetOffset(uint64_t offset) { m_offset = offset; }

  // Free for the holder to chain buffers (the TCP send queue does).
  WBuffer* m_pQueueNext = nullptr;

 private:
  friend class WMemoryAllocator;
  uint8_t* m_data = nullptr;
  uint32_t m_capacity = 0;
  uint32_t m_dataLen = 0;
  uint64_t m_offset = 0;
  WBuffer* m_pPoolNext = nullptr;
  WMemoryAllocator* m_owner = nullptr;
};

class WMemoryAllocator {
 public:
  WMemoryAllocator() = default;
  virtual ~WMemoryAllocator();
  WMemoryAllocator(const WMemoryAllocator&) = delete;
  WMemoryAllocator& operator=(const WMemoryAllocator&) = delete;

  // 1 on success, 0 when the classes could not be made.
  uint8_t Init(uint32_t align, uint32_t maxSize, uint32_t incCount);
  // Null above the largest size, before Init, or when storage runs out.
  WBuffer* Alloc(uint32_t size);
  void Free(WBuffer* buffer);
  void Clear();

 private:
  struct SizeClass {
    WBASELIB::WLock lock;
    WBuffer* head = nullptr;
    uint32_t blockSize = 0;
  };
  // Smallest class whose blocks hold `size` bytes.
  uint32_t ClassOf(uint32_t size) const;
  bool Refill(SizeClass& c);

  uint32_t m_align = 256;
  uint32_t m_shift = 8;
  uint32_t m_maxSize = 0x40000;
  uint32_t m_incCount = 10;
  std::unique_ptr<SizeClass[]> m_classes;
  uint32_t m_classCount = 0;
  WBASELIB::WLock m_lock;  // guards the two lists below
  std::vector<std::unique_ptr<uint8_t[]>> m_storage;
  std::vector<std::unique_ptr<WBuffer[]>> m_buffers;
};

}  // namespace WNET_NETWORK
