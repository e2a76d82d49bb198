#pragma once
// SHA-256 (FIPS 180-4): the digest of a configuration body that the signed key block
// carries, so that a body cannot be swapped under a genuine key block.
#include <cstddef>
#include <cstdint>

namespace WBASELIB {

struct Sha256Context {
  uint32_t state[8];
  uint64_t bytes;  // hashed so far
  uint8_t buffer[64];
};

constexpr size_t kSha256Bytes = 32;

void Sha256Init(Sha256Context* context);
void Sha256Update(Sha256Context* context, const void* data, size_t length);
// Writes the digest and overwrites the context with zeros.
void Sha256Final(Sha256Context* context, uint8_t digest[kSha256Bytes]);
void Sha256Digest(const void* data, size_t length, uint8_t digest[kSha256Bytes]);

}  // namespace WBASELIB
