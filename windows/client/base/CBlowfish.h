#pragma once
// Blowfish (16 rounds, the standard initial tables) with ECB, CBC and 64-bit CFB
// decryption, keyed by the product configuration's unwrapped key text. One thread at a
// time per object. Refusals are result values carrying the cipher's messages.
#include <cstdint>

enum class BlowfishResult {
  kOk,
  kIncorrectKeyLength,     // "Incorrect key length"
  kIncorrectBufferLength,  // "Incorrect buffer length"
};

const char* BlowfishMessage(BlowfishResult result);

class CBlowfish {
 public:
  enum Mode { kEcb = 0, kCbc = 1, kCfb = 2 };

  CBlowfish();

  // At most the first 56 key bytes count; an empty key is refused. Both chaining
  // values become iv (8 bytes; null for zeros).
  BlowfishResult SetKey(const uint8_t* key, uint32_t length, const uint8_t* iv);
  // length must be a positive multiple of 8; in and out may be the same buffer. A mode
  // other than CBC or CFB is ECB. CBC and CFB carry the chaining value over calls.
  BlowfishResult Decrypt(const uint8_t* in, uint8_t* out, uint32_t length, int mode);
  // One block as two big-endian words.
  void EncryptBlock(uint32_t& left, uint32_t& right) const;
  void DecryptBlock(uint32_t& left, uint32_t& right) const;

 private:
  uint32_t F(uint32_t x) const;

  uint8_t m_initialChain[8];
  uint8_t m_chain[8];
  uint32_t m_p[18];
  uint32_t m_s[4][256];
};
