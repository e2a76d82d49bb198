#pragma once
// A reference-counted byte block handed out by a JwBytesObjectPool. Release never frees:
// an object whose count is back at 0 is free for the pool to hand out again, and the pool
// deletes its objects when it is destroyed. The count has its own lock; the bytes belong
// to whoever holds the reference.
#include <cstdint>
#include <memory>

#include "base/WLock.h"

namespace jwutil {

class JwBytesObject {
 public:
  // Capacity n rounded up to a multiple of 64, length 0, count 0; null when memory runs out.
  static JwBytesObject* Create(uint32_t n);
  virtual ~JwBytesObject();
  JwBytesObject(const JwBytesObject&) = delete;
  JwBytesObject& operator=(const JwBytesObject&) = delete;

  // Both return the new count.
  virtual int32_t Release();
  virtual int32_t AddRef();

  uint8_t* GetData() { return m_pData.get(); }
  const uint8_t* GetData() const { return m_pData.get(); }
  uint32_t GetCapacity() const { return m_nCapacity; }
  uint32_t GetDataLen() const { return m_nDataLen; }
  void SetDataLen(uint32_t length) { m_nDataLen = length; }
  int32_t GetRefCount();

 private:
  JwBytesObject(std::unique_ptr<uint8_t[]> data, uint32_t capacity);

  std::unique_ptr<uint8_t[]> m_pData;
  uint32_t m_nCapacity = 0;
  uint32_t m_nDataLen = 0;
  int32_t m_nRefCount = 0;  // guarded by m_lock
  WBASELIB::WLock m_lock;
};

}  // namespace jwutil
