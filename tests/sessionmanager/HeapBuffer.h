#pragma once
// Plain heap buffers of exactly the size asked for, behind the framework's buffer
// interfaces: for code under test that must not depend on the pool's size classes.
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "gantrel/framework/imemoryallocator.h"

class CHeapBuffer final : public IWBuffer {
 public:
  explicit CHeapBuffer(uint32_t size) : m_bytes(new (std::nothrow) uint8_t[size == 0 ? 1 : size]()), m_size(size) {}
  virtual ~CHeapBuffer() = default;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() override {
    const uint32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetUserData(void** out) override {
    *out = m_user;
    return S_OK;
  }
  HRESULT SetUserData(void* data) override {
    m_user = data;
    return S_OK;
  }
  HRESULT GetDataLen(uint32_t* out) override {
    *out = m_len;
    return S_OK;
  }
  HRESULT SetDataLen(uint32_t len) override {
    m_len = len;
    return S_OK;
  }
  HRESULT GetBufferSize(uint32_t* out) override {
    *out = m_size;
    return S_OK;
  }
  HRESULT GetBuffer(void** out) override {
    *out = m_bytes.get();
    return S_OK;
  }
  HRESULT SetData(const void* src, uint32_t len) override {
    if (len > m_size) return E_OUTOFMEMORY;
    std::memcpy(m_bytes.get(), src, len);
    m_len = len;
    return S_OK;
  }
  HRESULT AppendData(const void* src, uint32_t len) override {
    if (src == nullptr) return E_POINTER;
    if (m_len > m_size || len > m_size - m_len) return E_OUTOFMEMORY;
    std::memcpy(m_bytes.get() + m_len, src, len);
    m_len += len;
    return S_OK;
  }
  uint32_t DataLen() override { return m_len; }
  uint8_t* Buffer() override { return m_bytes.get(); }

 private:
  std::atomic<uint32_t> m_refs{1};
  std::unique_ptr<uint8_t[]> m_bytes;
  uint32_t m_size;
  uint32_t m_len = 0;
  void* m_user = nullptr;
};

class CHeapAllocator : public IMemoryAllocator {
 public:
  virtual ~CHeapAllocator() = default;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT Alloc(uint32_t size, IWBuffer** out) override {
    *out = new (std::nothrow) CHeapBuffer(size);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
};
