#pragma once
// AES-128 block cipher (FIPS-197), one 16-byte block at a time, no chaining. The
// expanded key is built once and is read-only afterwards, so any number of threads
// may encipher with one key at the same time. The dispatching functions use AES-NI
// when the processor has it and the portable table code otherwise.
#include <cstddef>
#include <cstdint>

namespace sessionsecurity {

struct Aes128Key {
  // Round keys as big-endian words, for the table code.
  uint32_t encWords[44];
  uint32_t decWords[44];  // equivalent inverse cipher: reversed, InvMixColumns applied
  // The same round keys as FIPS-197 bytes, for AES-NI.
  alignas(16) uint8_t encBytes[176];
  alignas(16) uint8_t decBytes[176];
};

void Aes128ExpandKey(const uint8_t key[16], Aes128Key* out);

// `in` and `out` hold `blocks` * 16 bytes; they may be the same buffer.
void Aes128EncryptBlocks(const Aes128Key& key, const uint8_t* in, uint8_t* out, size_t blocks);
void Aes128DecryptBlocks(const Aes128Key& key, const uint8_t* in, uint8_t* out, size_t blocks);

// The two code paths, each callable on its own so that tests can hold one against the
// other. The hardware ones must only be called when Aes128HardwareAvailable().
bool Aes128HardwareAvailable();
void Aes128EncryptBlocksPortable(const Aes128Key& key, const uint8_t* in, uint8_t* out, size_t blocks);
void Aes128DecryptBlocksPortable(const Aes128Key& key, const uint8_t* in, uint8_t* out, size_t blocks);
void Aes128EncryptBlocksHardware(const Aes128Key& key, const uint8_t* in, uint8_t* out, size_t blocks);
void Aes128DecryptBlocksHardware(const Aes128Key& key, const uint8_t* in, uint8_t* out, size_t blocks);

}  // namespace sessionsecurity
