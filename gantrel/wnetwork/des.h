#pragma once
// Single-block DES encryption (electronic codebook), used only for the NTLM challenge
// responses of proxy authentication. Stateless apart from the caller's schedule.
#include <cstdint>

namespace WNET_NETWORK {

// 16 round keys for encryption (two 24-bit halves each), then the same 16 pairs in
// reverse order for decryption.
struct DES_SCHEDULE {
  uint32_t keys[64];
};

// Builds the schedule from an 8-byte key; parity bits are ignored.
void DesSetKey(DES_SCHEDULE* schedule, const uint8_t key[8]);
void DesEncryptBlock(const DES_SCHEDULE* schedule, const uint8_t input[8], uint8_t output[8]);

}  // namespace WNET_NETWORK
