#pragma once
// The constants of the enciphered product configuration files: the mask of the body
// length field, the mask of the key block's bytes and the RSA public key that unwraps
// the Blowfish key. The files' writer uses the same values. The public key comes from
// the build's key file (FileEncryptPublicKey.cpp, written at configure time).
#include <cstdint>

namespace WBASELIB {

extern const uint32_t kFileEncryptLengthMask;
extern const uint8_t kFileEncryptKeyMask;
extern const char kFileEncryptPublicExponent[];  // two hexadecimal digits
extern const char kFileEncryptModulus[];         // 256 hexadecimal digits, 1,024 bits

// The unwrapped RSA block of 128 bytes, beyond its type (byte 1, 2) and key length L
// (bytes 2 and 3): byte 0 is zero, bytes 4 to 35 the SHA-256 digest of the body, the
// bytes from 36 up to the key all kFileEncryptBlockFill, and the key (1 to
// kFileEncryptMaxKeyBytes bytes) ends the block. The digest binds the body to the
// signed block; the fill and the short key leave a forger no room to build a block
// from a cube root.
constexpr uint32_t kFileEncryptBlockBytes = 128;
constexpr uint32_t kFileEncryptDigestAt = 4;
constexpr uint32_t kFileEncryptFillAt = 36;
constexpr uint8_t kFileEncryptBlockFill = 0xFF;
constexpr uint32_t kFileEncryptMaxKeyBytes = 64;

}  // namespace WBASELIB
