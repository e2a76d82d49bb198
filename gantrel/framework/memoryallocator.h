#pragma once
// CMemoryAllocator ("MemoryAllocator"): the framework's buffer pool, aggregated into the
// framework object, handing out CWBuffer objects ("WBuffer") from size classes as the
// base library's pool does (see WPoolCore), zero-filled on every Alloc. Requests of
// 1 MiB or more refill their class with one buffer at a time.
//
// Threads: any thread may Alloc and release buffers (see WPoolCore for the locks and
// the per-thread caches); a buffer's count is atomic. Init, Clear and destruction run while no other
// thread allocates; buffers still held then are freed when their last holder lets go.
#include <atomic>
#include <cstdint>

#include "base/WPoolCore.h"
#include "gantrel/framework/imemoryallocator.h"

class CWBuffer final : public IWBuffer, public FRAMEWORKSDK::CFrameUnknown {
 public:
  CWBuffer();

  FRAME_DECLARE_IUNKNOWN()

  HRESULT GetUserData(void** out) override;
  HRESULT SetUserData(void* data) override;
  HRESULT GetDataLen(uint32_t* out) override;
  HRESULT SetDataLen(uint32_t len) override;
  HRESULT GetBufferSize(uint32_t* out) override;
  HRESULT GetBuffer(void** out) override;
  HRESULT SetData(const void* src, uint32_t len) override;
  HRESULT AppendData(const void* src, uint32_t len) override;
  uint32_t DataLen() override;
  uint8_t* Buffer() override;

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  uint32_t NonDelegatingAddRef() override;
  // At 0 the buffer goes back to its pool, with data length 0 and no user data.
  uint32_t NonDelegatingRelease() override;

 private:
  friend class WBASELIB::WPoolCore<CWBuffer>;
  friend class CMemoryAllocator;
  void PoolAttach(WBASELIB::WPoolCore<CWBuffer>* owner, uint8_t* data, uint32_t capacity) {
    m_pOwner = owner;
    m_pData = data;
    m_capacity = capacity;
  }
  uint8_t* PoolData() const { return m_pData; }
  uint32_t PoolCapacity() const { return m_capacity; }

  uint8_t* m_pData = nullptr;
  uint32_t m_capacity = 0;
  uint32_t m_dataLen = 0;
  void* m_pUserData = nullptr;
  std::atomic<int32_t> m_refs{0};  // the buffer's count, kept here rather than under m_lock
  CWBuffer* m_pPoolNext = nullptr;
  WBASELIB::WPoolCore<CWBuffer>* m_pOwner = nullptr;
};

class CMemoryAllocator final : public IMemoryAllocator, public FRAMEWORKSDK::CFrameUnknown {
 public:
  CMemoryAllocator(IUnknown* outer, IComponentFactory* factory);
  ~CMemoryAllocator() override;

  FRAME_DECLARE_IUNKNOWN()

  HRESULT Alloc(uint32_t size, IWBuffer** out) override;
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // Clears, then sets up the classes; 1 on success, 0 when none could be made.
  uint8_t Init(uint32_t align, uint32_t maxSize, uint32_t incCount);
  // Drops every class; buffers still held are freed when they come back.
  void Clear();

  uint32_t GetAlign() const { return m_cbAlign; }
  uint32_t GetShift() const { return m_shift; }
  uint32_t GetMaxSize() const { return m_maxSize; }
  uint32_t GetIncCount() const { return m_incCount; }
  uint32_t GetArraySize() const { return m_arraySize; }
  // Buffers handed out and buffers created since Init (none without classes).
  WBASELIB::WPoolCounts GetCounts() const { return m_core ? m_core->Counts() : WBASELIB::WPoolCounts{}; }

 private:
  uint32_t m_cbAlign = 256;
  uint32_t m_shift = 8;
  uint32_t m_maxSize = 0x40000;
  uint32_t m_incCount = 10;
  uint32_t m_arraySize = 0;
  WBASELIB::WPoolCore<CWBuffer>::Owner m_core;
};
