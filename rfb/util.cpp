#include "rfb/util.h"

#include <cstring>

#include "rdr/Exception.h"

namespace rfb {

namespace {

char* CopyRange(const char* from, size_t n) {
  char* out = new char[n + 1];
  std::memcpy(out, from, n);
  out[n] = '\0';
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

char* strDup(const char* s) { return s ? CopyRange(s, std::strlen(s)) : nullptr; }

bool splitAt(const char* src, char separator, char** out1, char** out2, bool fromEnd) {
  delete[] *out1;
  delete[] *out2;
  *out1 = *out2 = nullptr;
  if (!src) return false;
  const char* at = fromEnd ? std::strrchr(src, separator) : std::strchr(src, separator);
  if (!at || separator == '\0') {
    *out1 = strDup(src);
    return false;
  }
  *out1 = CopyRange(src, size_t(at - src));
  *out2 = strDup(at + 1);
  return true;
}

char intToHex(int i) {
  if (i >= 0 && i <= 9) return char('0' + i);
  if (i >= 10 && i <= 15) return char('a' + i - 10);
  throw rdr::Exception("intToHex failed");
}

char* bytesToHex(const uint8_t* data, size_t length) {
  char* out = new char[length * 2 + 1];
  for (size_t i = 0; i < length; ++i) {
    out[i * 2] = intToHex(data[i] >> 4);
    out[i * 2 + 1] = intToHex(data[i] & 15);
  }
  out[length * 2] = '\0';
  return out;
}

bool hexToBytes(const char* in, uint8_t** out, size_t* outLen) {
  *out = nullptr;
  *outLen = 0;
  if (!in) return false;
  const size_t n = std::strlen(in);
  if (n % 2 != 0) return false;
  uint8_t* bytes = new uint8_t[n / 2 + 1];
  for (size_t i = 0; i < n / 2; ++i) {
    const int hi = HexValue(in[i * 2]);
    const int lo = HexValue(in[i * 2 + 1]);
    if (hi < 0 || lo < 0) {
      delete[] bytes;
      return false;
    }
    bytes[i] = uint8_t(hi << 4 | lo);
  }
  *out = bytes;
  *outLen = n / 2;
  return true;
}

}  // namespace rfb
