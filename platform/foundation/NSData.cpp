/*
 * Builds byte objects from raw memory and compares them by content.
 */
#include "platform/foundation/NSData.h"

std::shared_ptr<NSData> NSData::dataWithBytes(const void* bytes, size_t length) {
  const auto* first = static_cast<const uint8_t*>(bytes);
  // A null pointer gives an empty object whatever the length says.
  return std::make_shared<NSData>(std::vector<uint8_t>(first, first + (bytes ? length : 0)));
}

bool NSData::isEqual(const NSObject* other) const {
  const auto* data = dynamic_cast<const NSData*>(other);
  return data && data->m_bytes == m_bytes;
}
