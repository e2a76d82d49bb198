// Deciphers arbitrary input in every security mode with arbitrary output capacities:
// no mode may read or write outside the buffers or report more bytes than it has room
// for. Well-formed ciphertexts must survive a round trip.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t type = data[0] & 3;
  const uint32_t capacity = uint32_t(data[1]) * 8;
  const uint8_t* in = data + 2;
  const uint32_t inLen = uint32_t(size - 2);
  ISessionSecurity* sec = GetSessionSecurity(type);

  // An exact-size heap block, so the address sanitizer sees any overrun.
  std::vector<uint8_t> input(in, in + inLen);
  input.push_back(0);
  std::vector<uint8_t> out(capacity == 0 ? 1 : capacity);
  uint32_t used = 0;
  if (sec->Decrypt(input.data(), inLen, nullptr, out.data(), capacity, &used) && used > capacity) __builtin_trap();

  // Round trip of the input taken as a payload.
  std::vector<uint8_t> cipher(inLen + 17);
  uint32_t cipherLen = 0;
  if (!sec->Encrypt(input.data(), inLen, nullptr, cipher.data(), uint32_t(cipher.size()), &cipherLen)) __builtin_trap();
  std::vector<uint8_t> back(cipherLen + 1);
  uint32_t backLen = 0;
  if (!sec->Decrypt(cipher.data(), cipherLen, nullptr, back.data(), uint32_t(back.size()), &backLen)) __builtin_trap();
  if (backLen != inLen || std::memcmp(back.data(), input.data(), inLen) != 0) __builtin_trap();
  return 0;
}
