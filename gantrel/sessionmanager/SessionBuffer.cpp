/*
 * Implements a session buffer over a plain heap array, together with its allocator. The first
 * reference belongs to the caller of Alloc, and the Release that brings the count to zero deletes
 * the object and its bytes.
 */
#include "gantrel/sessionmanager/SessionBuffer.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

class CSessionHeapBuffer final : public ISessionBuffer {
 public:
  CSessionHeapBuffer(std::unique_ptr<uint8_t[]> bytes, uint32_t size) : m_bytes(std::move(bytes)), m_size(size) {}
  virtual ~CSessionHeapBuffer() = default;

  uint32_t AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() override {
    // Acquire-release order lets the thread that deletes see what the others wrote before they let
    // go.
    const uint32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  uint8_t* GetBuffer() override { return m_bytes.get(); }
  uint32_t GetBufferSize() override { return m_size; }
  uint32_t GetDataLen() override { return m_len; }
  void SetDataLen(uint32_t len) override { m_len = len; }
  HRESULT AppendData(const void* src, uint32_t len) override {
    if (src == nullptr) return E_POINTER;
    // SetDataLen is unchecked, so m_len may exceed m_size and the subtraction wrap; the second
    // test refuses that case. With size 100 and length 90, 10 more bytes fit and 11 do not.
    if (len > m_size - m_len || m_len > m_size) return E_OUTOFMEMORY;
    std::memcpy(m_bytes.get() + m_len, src, len);
    m_len += len;
    return S_OK;
  }
  uint64_t GetUserData() override { return m_user; }
  void SetUserData(uint64_t value) override { m_user = value; }

 private:
  std::atomic<uint32_t> m_refs{1};
  std::unique_ptr<uint8_t[]> m_bytes;
  uint32_t m_size;
  uint32_t m_len = 0;
  uint64_t m_user = 0;
};

}  // namespace

ISessionBuffer* CSessionHeapAllocator::Alloc(uint32_t size) {
  // A zero size still gets one byte of storage, though GetBufferSize reports 0.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  if (!bytes) return nullptr;
  return new (std::nothrow) CSessionHeapBuffer(std::move(bytes), size);
}
