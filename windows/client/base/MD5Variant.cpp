#include "windows/client/base/MD5Variant.h"

#include <cstring>

const uint32_t kMD5VariantInitial[4] = {0x8C41B02Du, 0x5E97F3A6u, 0x2BD0647Cu, 0xF1A3E958u};

namespace {

// floor(abs(sin(i + 1)) * 2^32), the standard additive constants.
const uint32_t kMd5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

const int kMd5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Compress(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
           uint32_t(block[4 * i + 3]) << 24;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    uint32_t f;
    int g;
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    const uint32_t next = b + RotateLeft(a + f + kMd5Sine[i] + x[g], kMd5Shift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5VariantInitWith(MD5VariantContext* context, const uint32_t initial[4]) {
  std::memcpy(context->state, initial, sizeof(context->state));
  context->count[0] = context->count[1] = 0;
}

void MD5VariantInit(MD5VariantContext* context) { MD5VariantInitWith(context, kMD5VariantInitial); }

void MD5VariantUpdate(MD5VariantContext* context, const void* data, size_t length) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  size_t used = (context->count[0] >> 3) & 63;
  const uint64_t bits = (uint64_t(context->count[1]) << 32 | context->count[0]) + uint64_t(length) * 8;
  context->count[0] = uint32_t(bits);
  context->count[1] = uint32_t(bits >> 32);
  if (used) {
    const size_t take = length < 64 - used ? length : 64 - used;
    std::memcpy(context->buffer + used, in, take);
    used += take;
    in += take;
    length -= take;
    if (used < 64) return;
    Compress(context->state, context->buffer);
  }
  for (; length >= 64; in += 64, length -= 64) Compress(context->state, in);
  if (length) std::memcpy(context->buffer, in, length);
}

void MD5VariantFinal(MD5VariantContext* context, uint8_t digest[16]) {
  uint8_t length[8];
  for (int i = 0; i < 4; ++i) {
    length[i] = uint8_t(context->count[0] >> (8 * i));
    length[4 + i] = uint8_t(context->count[1] >> (8 * i));
  }
  const size_t used = (context->count[0] >> 3) & 63;
  static const uint8_t kPadding[64] = {0x80};
  MD5VariantUpdate(context, kPadding, used < 56 ? 56 - used : 120 - used);
  MD5VariantUpdate(context, length, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = uint8_t(context->state[i] >> (8 * j));
  }
  std::memset(context, 0, sizeof(*context));
}

void MD5VariantDigest(const void* data, size_t length, uint8_t digest[16]) {
  MD5VariantContext context;
  MD5VariantInit(&context);
  MD5VariantUpdate(&context, data, length);
  MD5VariantFinal(&context, digest);
}
