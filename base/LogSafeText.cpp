#include "base/LogSafeText.h"

#include <cstdio>

namespace WBASELIB {
namespace {

// The length of the well-formed UTF-8 character at text[at], 0 when the bytes there
// are not one (overlong forms, surrogates and code points past U+10FFFF included).
size_t Utf8CharLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const auto trailing = [&](size_t i) { return at + i < text.size() && (byte(i) & 0xC0) == 0x80; };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return trailing(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!trailing(1) || !trailing(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;
    if (lead == 0xED && byte(1) >= 0xA0) return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!trailing(1) || !trailing(2) || !trailing(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;
    return 4;
  }
  return 0;
}

bool BreaksALine(std::string_view character) {
  // U+0080..U+009F, U+2028 and U+2029.
  if (character.size() == 2) return static_cast<unsigned char>(character[0]) == 0xC2 &&
                                    static_cast<unsigned char>(character[1]) < 0xA0;
  return character == "\xE2\x80\xA8" || character == "\xE2\x80\xA9";
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  for (unsigned char c : bytes) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
    out += escaped;
  }
}

}  // namespace

std::string LogSafeText(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = Utf8CharLength(text, at);
    if (length == 0) {
      AppendEscaped(safe, text.substr(at, 1));
      ++at;
      continue;
    }
    const std::string_view character = text.substr(at, length);
    const unsigned char lead = static_cast<unsigned char>(character[0]);
    if ((length == 1 && (lead < 0x20 || lead == 0x7f)) || BreaksALine(character))
      AppendEscaped(safe, character);
    else
      safe += character;
    at += length;
  }
  return safe;
}

}  // namespace WBASELIB
