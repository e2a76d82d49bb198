#pragma once
// VncAuth passwords. The plain form is at most 8 characters plus a terminator; the
// stored form is those 8 bytes enciphered under a fixed key. The fixed key is the one
// common VNC password files use, so such files are read as they are: it hides the
// password from a casual look, it does not protect it. Both forms are wiped when freed.
#include <cstddef>
#include <vector>

#include "rdr/types.h"

namespace rfb {

class PlainPasswd {
 public:
  PlainPasswd() = default;
  explicit PlainPasswd(const char* text);
  ~PlainPasswd();
  PlainPasswd(const PlainPasswd&) = delete;
  PlainPasswd& operator=(const PlainPasswd&) = delete;

  const char* get() const { return buf; }
  // The DES key: the first 8 characters, padded with zero bytes.
  void key(rdr::U8 out[8]) const;

  char buf[9] = {};
};

class ObfuscatedPasswd {
 public:
  ObfuscatedPasswd() = default;
  ObfuscatedPasswd(const void* data, size_t len);
  explicit ObfuscatedPasswd(const PlainPasswd& plain);
  ~ObfuscatedPasswd();
  ObfuscatedPasswd(const ObfuscatedPasswd&) = delete;
  ObfuscatedPasswd& operator=(const ObfuscatedPasswd&) = delete;

  // Throws rdr::Exception "bad obfuscated password length" below 8 bytes.
  void decode(PlainPasswd* out) const;

  std::vector<rdr::U8> bytes;
};

}  // namespace rfb
