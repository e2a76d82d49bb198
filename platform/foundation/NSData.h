#pragma once
// A byte buffer object (the platform's data object): immutable once made.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/NSObject.h"

class NSData final : public NSObject {
 public:
  static std::shared_ptr<NSData> dataWithBytes(const void* bytes, size_t length);
  explicit NSData(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  const std::vector<uint8_t>& bytes() const { return m_bytes; }
  size_t length() const { return m_bytes.size(); }
  bool isEqual(const NSObject* other) const override;

 private:
  std::vector<uint8_t> m_bytes;
};
