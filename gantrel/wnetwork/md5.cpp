#include "gantrel/wnetwork/md5.h"

#include <cstring>

namespace WNET_NETWORK {
namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t Rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

void Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
           uint32_t(block[4 * i + 3]) << 24;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    uint32_t f;
    int k;
    switch (round) {
      case 0: f = (b & c) | (~b & d); k = i; break;
      case 1: f = (d & b) | (~d & c); k = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
    }
    const uint32_t t = b + Rotl(a + f + x[k] + kSine[i], kShift[round][i % 4]);
    a = d; d = c; c = b; b = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5Init(MD5_CTX* context) {
  context->state[0] = 0x67452301u;
  context->state[1] = 0xefcdab89u;
  context->state[2] = 0x98badcfeu;
  context->state[3] = 0x10325476u;
  context->bytes = 0;
  std::memset(context->buffer, 0, sizeof context->buffer);
}

void MD5Update(MD5_CTX* context, const void* data, size_t length) {
  const auto* input = static_cast<const uint8_t*>(data);
  size_t index = context->bytes % 64;
  context->bytes += length;
  size_t i = 0;
  const size_t partLength = 64 - index;
  if (length >= partLength) {
    std::memcpy(context->buffer + index, input, partLength);
    Transform(context->state, context->buffer);
    for (i = partLength; i + 63 < length; i += 64) Transform(context->state, input + i);
    index = 0;
  }
  if (length > i) std::memcpy(context->buffer + index, input + i, length - i);
}

void MD5Final(uint8_t digest[16], MD5_CTX* context) {
  const uint64_t bitCount = context->bytes * 8;
  uint8_t bits[8];
  for (int i = 0; i < 8; ++i) bits[i] = uint8_t(bitCount >> (8 * i));
  const size_t index = context->bytes % 64;
  const size_t padLength = index < 56 ? 56 - index : 120 - index;
  static constexpr uint8_t kPadding[64] = {0x80};
  MD5Update(context, kPadding, padLength);
  MD5Update(context, bits, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = uint8_t(context->state[i] >> (8 * j));
  }
  std::memset(context, 0, sizeof *context);
}

HmacMd5Context::HmacMd5Context(const void* key, size_t keyLength) {
  uint8_t block[64] = {};
  if (keyLength > 64) {
    MD5_CTX keyHash;
    MD5Init(&keyHash);
    MD5Update(&keyHash, key, keyLength);
    MD5Final(block, &keyHash);
  } else if (keyLength > 0) {
    std::memcpy(block, key, keyLength);
  }
  uint8_t innerPad[64];
  for (int i = 0; i < 64; ++i) {
    innerPad[i] = block[i] ^ 0x36;
    m_outerPad[i] = block[i] ^ 0x5c;
  }
  MD5Init(&m_inner);
  MD5Update(&m_inner, innerPad, sizeof innerPad);
  std::memset(block, 0, sizeof block);
  std::memset(innerPad, 0, sizeof innerPad);
}

HmacMd5Context::~HmacMd5Context() {
  std::memset(&m_inner, 0, sizeof m_inner);
  std::memset(m_outerPad, 0, sizeof m_outerPad);
}

void HmacMd5Context::Update(const void* data, size_t length) { MD5Update(&m_inner, data, length); }

void HmacMd5Context::Final(uint8_t digest[16]) {
  uint8_t innerDigest[16];
  MD5Final(innerDigest, &m_inner);
  MD5_CTX outer;
  MD5Init(&outer);
  MD5Update(&outer, m_outerPad, sizeof m_outerPad);
  MD5Update(&outer, innerDigest, sizeof innerDigest);
  MD5Final(digest, &outer);
}

void HmacMd5(const void* key, size_t keyLength, const void* data, size_t length, uint8_t digest[16]) {
  HmacMd5Context hmac(key, keyLength);
  hmac.Update(data, length);
  hmac.Final(digest);
}

}  // namespace WNET_NETWORK
