#include "gantrel/wnetwork/md5.h"

#include <cstring>

#include "base/Md5Block.h"

namespace WNET_NETWORK {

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
    Md5CompressBlock(context->state, context->buffer);
    for (i = partLength; i + 63 < length; i += 64) Md5CompressBlock(context->state, input + i);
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
