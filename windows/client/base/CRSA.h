#pragma once
// The RSA public-key operation with the product configuration's block framing: the
// block is read as the modulus's length in bytes, most significant first; byte 1 is the
// block type (2), bytes 2 and 3 the payload length L (low byte first), and the payload
// is the last L bytes. One thread at a time per object.
#include <cstdint>

#include "windows/client/base/CBigNumber.h"

namespace WBASELIB {

class CRandomGenerator;

class CRSA {
 public:
  explicit CRSA(CRandomGenerator* random = nullptr) : m_random(random) {}
  virtual ~CRSA() = default;

  // Both texts hexadecimal; false when one is not.
  bool SetPublicKey(const char* exponentHex, const char* modulusHex);
  // m = input^e mod n, unframed into out with a zero byte after the payload. Answers L,
  // -1 when the exponentiation fails, -2 when the payload and its terminator do not fit
  // the capacity or the block, -3 when the block type is not 2 (out then untouched).
  int PublicDecrypt(uint8_t* out, uint32_t capacity, const CBigNumber& input);
  // m = input^e mod n as the modulus's length k in bytes, most significant first, into
  // block. Answers k, -1 when the exponentiation fails, -2 when k exceeds capacity.
  int PublicBlock(const CBigNumber& input, uint8_t* block, uint32_t capacity);
  // The unframing of PublicDecrypt over a block of k bytes.
  static int Unframe(const uint8_t* block, uint32_t k, uint8_t* out, uint32_t capacity);

  const CBigNumber& Modulus() const { return m_modulus; }
  const CBigNumber& PublicExponent() const { return m_publicExponent; }

 private:
  CBigNumber m_publicExponent;
  CBigNumber m_modulus;
  CRandomGenerator* m_random;  // not owned; the public-key operation draws nothing
};

}  // namespace WBASELIB
