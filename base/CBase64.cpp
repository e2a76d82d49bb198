#include "base/CBase64.h"

#include <climits>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Position in the alphabet; "=" and unknown characters count as 0.
int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

}  // namespace

int CBase64::GetEncodeLength(int n) {
  if (n <= 0) return 0;
  const int64_t len = 4 * ((static_cast<int64_t>(n) + 2) / 3);
  return len > INT_MAX ? -1 : static_cast<int>(len);
}

int CBase64::Encode(const unsigned char* data, int length, char* out, int outSize) {
  if (length <= 0 || !data || !out) return 0;
  const int needed = GetEncodeLength(length);
  if (needed < 0 || outSize < needed) return -1;
  int written = 0;
  int i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out[written++] = kAlphabet[(v >> 18) & 63];
    out[written++] = kAlphabet[(v >> 12) & 63];
    out[written++] = kAlphabet[(v >> 6) & 63];
    out[written++] = kAlphabet[v & 63];
  }
  const int rest = length - i;
  if (rest > 0) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (rest == 2 ? uint32_t{data[i + 1]} << 8 : 0);
    out[written++] = kAlphabet[(v >> 18) & 63];
    out[written++] = kAlphabet[(v >> 12) & 63];
    out[written++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out[written++] = '=';
  }
  return written;
}

int CBase64::Decode(const char* text, int length, unsigned char* out, int outSize) {
  if (length <= 0 || !text || !out) return 0;
  if (static_cast<int64_t>(outSize) < static_cast<int64_t>(length) * 3 / 4) return -1;
  int produced = 0;
  int pos = 0;
  for (int i = 0; i + 4 <= length; i += 4) {
    int padding = 0;
    int s[4];
    for (int k = 0; k < 4; ++k) {
      s[k] = Sextet(text[i + k]);
      if (text[i + k] == '=') ++padding;
    }
    const unsigned char bytes[3] = {static_cast<unsigned char>(s[0] * 4 + s[1] / 16),
                                    static_cast<unsigned char>((s[1] % 16) * 16 + s[2] / 4),
                                    static_cast<unsigned char>((s[2] % 4) * 64 + s[3])};
    for (unsigned char b : bytes) {
      if (pos < outSize) out[pos++] = b;
    }
    // A group of only "=" must not make the count negative.
    produced += 3 - (padding > 3 ? 3 : padding);
  }
  return produced;
}
