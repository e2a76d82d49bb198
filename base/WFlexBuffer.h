#pragma once
// A growable single byte buffer, owned by whoever embeds it. Growing drops the contents.
// Not thread-safe: one holder at a time.
#include <cstdint>
#include <memory>

namespace WBASELIB {

class WFlexBuffer {
 public:
  WFlexBuffer() = default;
  explicit WFlexBuffer(uint32_t size);
  virtual ~WFlexBuffer();
  WFlexBuffer(const WFlexBuffer&) = delete;
  WFlexBuffer& operator=(const WFlexBuffer&) = delete;

  virtual uint8_t* GetBuffer();
  // Reserve(size), then the data pointer (null when the reservation failed).
  virtual uint8_t* GetBuffer(uint32_t size);
  // Copies len bytes to the start, growing first when needed; false when it cannot.
  virtual bool SetData(const void* src, uint32_t len);
  virtual void SetDataLen(uint32_t len);
  virtual uint32_t GetDataLen();
  virtual uint32_t GetBufferSize();
  // Replaces the array by one of size bytes when the capacity is below it (contents
  // are lost, the data length is kept); false only when memory runs out.
  virtual bool Reserve(uint32_t size);

 protected:
  uint32_t m_capacity = 0;
  uint32_t m_dataLen = 0;
  std::unique_ptr<uint8_t[]> m_pData;
};

}  // namespace WBASELIB
