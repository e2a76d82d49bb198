#pragma once
// Null-tolerant wrappers of the C memory and string functions.
#include <cstdlib>
#include <cstring>

namespace WBASELIB {

inline void* SafeMalloc(size_t size) { return std::malloc(size); }
inline void SafeFree(void* p) {
  if (p) std::free(p);
}
// Copies only when both pointers are non-null; answers dst.
inline void* SafeMemcpy(void* dst, const void* src, size_t n) {
  if (dst && src) std::memcpy(dst, src, n);
  return dst;
}
inline size_t SafeStrlen(const char* s) { return s ? std::strlen(s) : 0; }

}  // namespace WBASELIB
