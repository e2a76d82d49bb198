#pragma once
// MD5 (RFC 1321) started from chaining values of this program's own: it spreads the
// random generator's seed values over its pool and is never stored or exchanged.
#include <cstddef>
#include <cstdint>

struct MD5VariantContext {
  uint32_t state[4];
  uint32_t count[2];  // bits hashed, low word first
  uint8_t buffer[64];
};

// The program's four initial chaining values.
extern const uint32_t kMD5VariantInitial[4];

void MD5VariantInit(MD5VariantContext* context);
// Starts from the given chaining values instead (the standard ones give RFC 1321 MD5).
void MD5VariantInitWith(MD5VariantContext* context, const uint32_t initial[4]);
void MD5VariantUpdate(MD5VariantContext* context, const void* data, size_t length);
// Writes the digest and overwrites the whole context with zeros.
void MD5VariantFinal(MD5VariantContext* context, uint8_t digest[16]);
void MD5VariantDigest(const void* data, size_t length, uint8_t digest[16]);
