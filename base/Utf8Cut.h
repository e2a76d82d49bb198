#pragma once
// Cutting UTF-8 texts to a byte budget without splitting a character: half a
// character makes the whole text ill-formed for whoever reads it next.
#include <cstddef>

namespace WBASELIB {

// The length of the longest prefix of text[0, length) that holds at most maxBytes bytes
// and does not end inside a character: length itself when it fits.
inline size_t Utf8CutLength(const char* text, size_t length, size_t maxBytes) {
  if (length <= maxBytes) return length;
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace WBASELIB
