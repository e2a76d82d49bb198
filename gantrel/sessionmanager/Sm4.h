#pragma once
// SM4 block cipher (GB/T 32907), one 16-byte block at a time, no chaining. The round
// keys are derived once and read-only afterwards, so any number of threads may use
// one key at the same time.
#include <cstddef>
#include <cstdint>

namespace sessionsecurity {

struct Sm4Key {
  uint32_t encRounds[32];
  uint32_t decRounds[32];  // the same keys in reverse order
};

// `key` is MK, read as four big-endian words.
void Sm4ExpandKey(const uint8_t key[16], Sm4Key* out);

// `in` and `out` hold `blocks` * 16 bytes; they may be the same buffer.
void Sm4EncryptBlocks(const Sm4Key& key, const uint8_t* in, uint8_t* out, size_t blocks);
void Sm4DecryptBlocks(const Sm4Key& key, const uint8_t* in, uint8_t* out, size_t blocks);

}  // namespace sessionsecurity
