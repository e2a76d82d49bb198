#pragma once
// Texts that the access connection hands over: user ids, and texts that may be null.
#include <charconv>
#include <cstdint>
#include <cstring>

namespace onlinemanager {

// The decimal value of a text that begins with an ASCII digit, else 0. A number past
// 32 bits is 0 too: cut to 32 bits it would name another user.
inline uint32_t UserIdOf(const char* text) {
  if (!text || *text < '0' || *text > '9') return 0;
  uint32_t id = 0;
  return std::from_chars(text, text + std::strlen(text), id).ec == std::errc() ? id : 0;
}

inline const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace onlinemanager
