#include "rfb/Password.h"

#include <openssl/crypto.h>

#include <cstring>

#include "rdr/Exception.h"
#include "rfb/Des.h"

namespace rfb {

namespace {
const rdr::U8 kStoredPasswordKey[8] = {23, 82, 107, 6, 35, 78, 88, 7};
}

PlainPasswd::PlainPasswd(const char* text) {
  if (text) std::strncpy(buf, text, 8);
  buf[8] = '\0';
}

PlainPasswd::~PlainPasswd() { OPENSSL_cleanse(buf, sizeof buf); }

void PlainPasswd::key(rdr::U8 out[8]) const {
  const size_t n = std::strlen(buf);
  for (size_t i = 0; i < 8; ++i) out[i] = i < n ? rdr::U8(buf[i]) : 0;
}

ObfuscatedPasswd::ObfuscatedPasswd(const void* data, size_t len)
    : bytes(static_cast<const rdr::U8*>(data), static_cast<const rdr::U8*>(data) + len) {}

ObfuscatedPasswd::ObfuscatedPasswd(const PlainPasswd& plain) : bytes(8) {
  rdr::U8 k[8];
  plain.key(k);
  DesBlock(kStoredPasswordKey, k, bytes.data(), false);
  OPENSSL_cleanse(k, sizeof k);
}

ObfuscatedPasswd::~ObfuscatedPasswd() {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

void ObfuscatedPasswd::decode(PlainPasswd* out) const {
  if (bytes.size() < 8) throw rdr::Exception("bad obfuscated password length");
  rdr::U8 plain[8];
  DesBlock(kStoredPasswordKey, bytes.data(), plain, true);
  std::memcpy(out->buf, plain, 8);
  out->buf[8] = '\0';
  OPENSSL_cleanse(plain, sizeof plain);
}

}  // namespace rfb
