#pragma once
// The packet buffers the writer builds into and the stream reader gathers into, and the
// allocator they come from. The session manager binds the allocator to the framework's
// buffer pool; CSessionHeapAllocator serves tools and tests. A buffer is reference
// counted: any thread may AddRef/Release; its bytes belong to whoever holds it.
#include <atomic>
#include <cstdint>

#include "base/wtypes.h"

class ISessionBuffer {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual uint8_t* GetBuffer() = 0;
  virtual uint32_t GetBufferSize() = 0;
  virtual uint32_t GetDataLen() = 0;
  // Not checked against the capacity.
  virtual void SetDataLen(uint32_t len) = 0;
  // E_POINTER for a null source; E_OUTOFMEMORY, changing nothing, past the capacity.
  virtual HRESULT AppendData(const void* src, uint32_t len) = 0;
  virtual uint64_t GetUserData() = 0;
  virtual void SetUserData(uint64_t value) = 0;

 protected:
  ~ISessionBuffer() = default;
};

class ISessionBufferAllocator {
 public:
  // A buffer with room for at least `size` bytes and data length 0, held once by the
  // caller; null when none can be had.
  virtual ISessionBuffer* Alloc(uint32_t size) = 0;

 protected:
  ~ISessionBufferAllocator() = default;
};

// Plain heap buffers of exactly the size asked for.
class CSessionHeapAllocator : public ISessionBufferAllocator {
 public:
  virtual ~CSessionHeapAllocator() = default;
  ISessionBuffer* Alloc(uint32_t size) override;
};

// Holds one reference and drops it at the end of the scope.
class SessionBufferRef {
 public:
  SessionBufferRef() = default;
  explicit SessionBufferRef(ISessionBuffer* adopted) : m_p(adopted) {}
  ~SessionBufferRef() { reset(); }
  SessionBufferRef(SessionBufferRef&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  SessionBufferRef& operator=(SessionBufferRef&& other) noexcept {
    if (this != &other) {
      reset();
      m_p = other.m_p;
      other.m_p = nullptr;
    }
    return *this;
  }
  SessionBufferRef(const SessionBufferRef&) = delete;
  SessionBufferRef& operator=(const SessionBufferRef&) = delete;

  ISessionBuffer* get() const { return m_p; }
  ISessionBuffer* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // Gives the reference to the caller.
  ISessionBuffer* release() {
    ISessionBuffer* p = m_p;
    m_p = nullptr;
    return p;
  }
  void reset() {
    if (m_p) m_p->Release();
    m_p = nullptr;
  }

 private:
  ISessionBuffer* m_p = nullptr;
};
