#include "windows/client/base/MD5Variant.h"

#include <cstring>

#include "base/Md5Block.h"

const uint32_t kMD5VariantInitial[4] = {0x8C41B02Du, 0x5E97F3A6u, 0x2BD0647Cu, 0xF1A3E958u};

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
    Md5CompressBlock(context->state, context->buffer);
  }
  for (; length >= 64; in += 64, length -= 64) Md5CompressBlock(context->state, in);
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
