#include "windows/client/base/CRSA.h"

#include <cstring>
#include <memory>
#include <new>

namespace WBASELIB {

bool CRSA::SetPublicKey(const char* exponentHex, const char* modulusHex) {
  const bool exponentOk = m_publicExponent.SetHex(exponentHex) == 1;
  const bool modulusOk = m_modulus.SetHex(modulusHex) == 1;
  return exponentOk && modulusOk;
}

int CRSA::PublicBlock(const CBigNumber& input, uint8_t* block, uint32_t capacity) {
  CBigNumber m;
  if (CBigNumber::ModExp(m, input, m_publicExponent, m_modulus) != 0) return -1;
  const uint32_t k = m_modulus.ByteLength();
  if (k > capacity) return -2;
  m.GetBytes(0, k, block);
  return int(k);
}

int CRSA::Unframe(const uint8_t* block, uint32_t k, uint8_t* out, uint32_t capacity) {
  if (k < 4 || block[1] != 2) return -3;
  const uint32_t length = block[2] | uint32_t(block[3]) << 8;
  // The payload must fit the caller's buffer with its terminator, and must not reach
  // into the block's header.
  if (uint64_t(length) + 1 > capacity || length > k - 4) return -2;
  std::memcpy(out, block + (k - length), length);
  out[length] = 0;
  return int(length);
}

int CRSA::PublicDecrypt(uint8_t* out, uint32_t capacity, const CBigNumber& input) {
  const uint32_t k = m_modulus.ByteLength();
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[k == 0 ? 1 : k]);
  if (!block) return -1;
  const int length = PublicBlock(input, block.get(), k);
  if (length < 0) return -1;
  return Unframe(block.get(), k, out, capacity);
}

}  // namespace WBASELIB
