#pragma once
// Reader of the enciphered product configuration files ("config.data",
// "meetingMgrCfg.data"). Layout, integers 32-bit little-endian:
//   masked body length B | key block length K (<= 256) | K bytes of masked key text |
//   check length C | check block (C rounded up to 16) | body (a multiple of 16)
// The key text is the hexadecimal RSA ciphertext of the Blowfish key; check block and
// body are Blowfish ECB. Made on the stack for one read; nothing is shared.
#include <cstdint>

#include "windows/client/base/CRSA.h"
#include "windows/client/base/CRandomGenerator.h"

namespace WBASELIB {

class CFileEncrypt {
 public:
  static constexpr uint32_t kKeyTextBytes = 512;

  CFileEncrypt();
  virtual ~CFileEncrypt();

  // Answers B and hands out a malloc'ed buffer of B + 16 bytes: the body and 16 zero
  // bytes (free it with free()). 0 on any failure or an empty body; *body is then not
  // written. The file must carry a check block of exactly checkLength bytes that
  // deciphers to check, and a body whose digest the key block carries.
  uint32_t DecryptFile(const wchar_t* path, char** body, const uint8_t* check, uint32_t checkLength);
  // Turns the masked key text (zero-terminated, kKeyTextBytes) into the Blowfish key
  // text in place, and keeps the body digest the block carries. Answers the key length,
  // or negative when the key could not be unwrapped or the block is not framed as the
  // writer frames it (FileEncryptKey.h): the text is then not a key and the read must
  // fail.
  int UnwrapKey(char* keyText);

 private:
  CRandomGenerator m_random;
  CRSA m_rsa;
  uint8_t m_bodyDigest[32] = {};
};

}  // namespace WBASELIB
