#pragma once
// DES as VNC uses it: standard DES whose key bytes are read from their least
// significant bit up. Every call builds its own key schedule, so any number of
// connections may encipher at once.
#include "rdr/types.h"

namespace rfb {

// Enciphers (or deciphers) one 8-byte block under key, in place allowed.
void DesBlock(const rdr::U8 key[8], const rdr::U8 in[8], rdr::U8 out[8], bool decipher);

}  // namespace rfb
