#pragma once
// Universally unique identifiers: random (version 4) from the kernel's random source,
// written as the platform does (upper-case hexadecimal, 8-4-4-4-12). Tests may replace
// the source of new identifiers' texts.
// Threads: any; setSource before other threads make identifiers.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"

class NSUUID final : public NSObject {
 public:
  static std::shared_ptr<NSUUID> UUID();
  // nil unless the text is 36 characters of hexadecimal groups 8-4-4-4-12.
  static std::shared_ptr<NSUUID> fromString(const std::string& text);
  // What UUID() takes its text from from now on (nil: random again).
  static void setSource(std::function<std::string()> source);
  explicit NSUUID(const std::array<uint8_t, 16>& bytes) : m_bytes(bytes) {}
  std::string UUIDString() const;
  const std::array<uint8_t, 16>& bytes() const { return m_bytes; }

 private:
  std::array<uint8_t, 16> m_bytes{};
};
