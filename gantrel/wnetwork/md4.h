#pragma once
// MD4 message digest, used only to derive the NT password hash of NTLM proxy
// authentication. Stateless apart from the caller's context; any thread.
#include <cstddef>
#include <cstdint>

namespace WNET_NETWORK {

struct MD4_CTX {
  uint32_t state[4];
  uint32_t count[2];  // bits processed, low word first
  uint8_t buffer[64];
};

void MD4Init(MD4_CTX* context);
void MD4Update(MD4_CTX* context, const void* data, size_t length);
// Writes the 16-byte digest and clears the context.
void MD4Final(uint8_t digest[16], MD4_CTX* context);

}  // namespace WNET_NETWORK
