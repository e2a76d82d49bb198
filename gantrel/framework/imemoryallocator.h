#pragma once
// The framework's process-wide buffer pool and the buffers it hands out.
#include "gantrel/framework/frameunknown.h"

// BE715D07-A80A-45AB-84E5-BEC729223813
inline constexpr IID IID_IWBuffer = {0xBE715D07, 0xA80A, 0x45AB, {0x84, 0xE5, 0xBE, 0xC7, 0x29, 0x22, 0x38, 0x13}};
// 122CF2D6-086D-4E0A-AB0A-C5DDBADB40B9
inline constexpr IID IID_IMemoryAllocator = {
    0x122CF2D6, 0x086D, 0x4E0A, {0xAB, 0x0A, 0xC5, 0xDD, 0xBA, 0xDB, 0x40, 0xB9}};

// A reference-counted pooled buffer with a data length and one word for the holder.
// Capacity is the pool's block size, usually more than was asked for. Holders sharing one
// buffer agree who writes.
class IWBuffer : public IUnknown {
 public:
  virtual HRESULT GetUserData(void** out) = 0;
  virtual HRESULT SetUserData(void* data) = 0;
  virtual HRESULT GetDataLen(uint32_t* out) = 0;
  // Not checked against the capacity.
  virtual HRESULT SetDataLen(uint32_t len) = 0;
  virtual HRESULT GetBufferSize(uint32_t* out) = 0;
  virtual HRESULT GetBuffer(void** out) = 0;
  // E_OUTOFMEMORY, changing nothing, when len does not fit the capacity.
  virtual HRESULT SetData(const void* src, uint32_t len) = 0;
  // E_OUTOFMEMORY, changing nothing, when the data would pass the capacity.
  virtual HRESULT AppendData(const void* src, uint32_t len) = 0;
  virtual uint32_t DataLen() = 0;
  virtual uint8_t* Buffer() = 0;

 protected:
  ~IWBuffer() = default;
};

class IMemoryAllocator : public IUnknown {
 public:
  // A zero-filled buffer of at least size bytes, held once by the caller.
  virtual HRESULT Alloc(uint32_t size, IWBuffer** out) = 0;

 protected:
  ~IMemoryAllocator() = default;
};

// Holds one reference to a buffer and drops it at the end of the scope.
class WBufferRef {
 public:
  WBufferRef() = default;
  explicit WBufferRef(IWBuffer* adopted) : m_p(adopted) {}
  ~WBufferRef() { reset(); }
  WBufferRef(WBufferRef&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  WBufferRef& operator=(WBufferRef&& other) noexcept {
    if (this != &other) {
      reset();
      m_p = other.m_p;
      other.m_p = nullptr;
    }
    return *this;
  }
  WBufferRef(const WBufferRef&) = delete;
  WBufferRef& operator=(const WBufferRef&) = delete;

  IWBuffer* get() const { return m_p; }
  IWBuffer* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // Gives the reference to the caller.
  IWBuffer* release() {
    IWBuffer* p = m_p;
    m_p = nullptr;
    return p;
  }
  void reset() {
    if (m_p) m_p->Release();
    m_p = nullptr;
  }

 private:
  IWBuffer* m_p = nullptr;
};

// A buffer of at least `size` bytes from the pool, or null.
inline IWBuffer* AllocWBuffer(IMemoryAllocator* allocator, uint32_t size) {
  IWBuffer* buffer = nullptr;
  if (!allocator || FAILED(allocator->Alloc(size, &buffer))) return nullptr;
  return buffer;
}
