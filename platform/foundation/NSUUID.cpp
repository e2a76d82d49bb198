/*
 * Makes, parses and prints 16-byte identifiers: a replaceable text source goes through the same
 * parser as any other text, and random bytes take over when no source is set or its text does not
 * parse.
 */
#include "platform/foundation/NSUUID.h"

#include <cctype>
#include <cstdio>

#include "platform/random.h"

namespace {
std::function<std::string()>& Source() {
  // Allocated once and not deleted, so identifiers can still be made while static objects are
  // destroyed at exit.
  static auto* source = new std::function<std::string()>;
  return *source;
}
}  // namespace

void NSUUID::setSource(std::function<std::string()> source) { Source() = std::move(source); }

std::shared_ptr<NSUUID> NSUUID::UUID() {
  if (auto& source = Source()) {
    if (auto parsed = fromString(source())) return parsed;
  }
  std::array<uint8_t, 16> bytes{};
  platform::RandomBytes(bytes.data(), bytes.size());
  bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);  // version 4
  // The top two bits become 10: 0xFF gives 0xBF.
  bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return std::make_shared<NSUUID>(bytes);
}

std::shared_ptr<NSUUID> NSUUID::fromString(const std::string& text) {
  if (text.size() != 36) return nullptr;
  std::array<uint8_t, 16> bytes{};
  size_t out = 0;
  for (size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return nullptr;
      ++i;
      continue;
    }
    // Reading i + 1 stays in range, as the last pair starts at 34. Checking both digits first
    // keeps std::stoi from throwing or taking a sign.
    if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
      return nullptr;
    bytes[out++] = uint8_t(std::stoi(text.substr(i, 2), nullptr, 16));
    i += 2;
  }
  return std::make_shared<NSUUID>(bytes);
}

std::string NSUUID::UUIDString() const {
  char text[37];
  const auto& b = m_bytes;
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2],
                b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}
