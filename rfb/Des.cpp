#include "rfb/Des.h"

#include <openssl/crypto.h>
#include <openssl/des.h>

#include <cstring>

namespace rfb {

namespace {
rdr::U8 MirrorBits(rdr::U8 b) {
  rdr::U8 r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) r |= rdr::U8(0x80 >> i);
  return r;
}
}  // namespace

void DesBlock(const rdr::U8 key[8], const rdr::U8 in[8], rdr::U8 out[8], bool decipher) {
  DES_cblock k;
  for (int i = 0; i < 8; ++i) k[i] = MirrorBits(key[i]);
  DES_key_schedule schedule;
// The single-block DES calls are deprecated in OpenSSL 3 but stay available without the
// legacy provider, which the EVP route would need.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  DES_set_key_unchecked(&k, &schedule);
  DES_cblock src;
  DES_cblock dst;
  std::memcpy(src, in, 8);
  DES_ecb_encrypt(&src, &dst, &schedule, decipher ? DES_DECRYPT : DES_ENCRYPT);
#pragma GCC diagnostic pop
  std::memcpy(out, dst, 8);
  OPENSSL_cleanse(&schedule, sizeof schedule);
  OPENSSL_cleanse(k, sizeof k);
  OPENSSL_cleanse(src, sizeof src);
}

}  // namespace rfb
