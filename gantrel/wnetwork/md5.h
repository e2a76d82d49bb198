#pragma once
// MD5 message digest and HMAC-MD5, the keyed hash behind the NTLMv2 responses of
// proxy authentication. Stateless apart from the caller's context; any thread.
#include <cstddef>
#include <cstdint>

namespace WNET_NETWORK {

struct MD5_CTX {
  uint32_t state[4];
  uint64_t bytes;  // bytes processed
  uint8_t buffer[64];
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const void* data, size_t length);
// Writes the 16-byte digest and clears the context.
void MD5Final(uint8_t digest[16], MD5_CTX* context);

// HMAC with MD5 of the data under the key (any key length).
void HmacMd5(const void* key, size_t keyLength, const void* data, size_t length, uint8_t digest[16]);

// HMAC-MD5 over several pieces of data, fed in order.
class HmacMd5Context {
 public:
  HmacMd5Context(const void* key, size_t keyLength);
  ~HmacMd5Context();
  HmacMd5Context(const HmacMd5Context&) = delete;
  HmacMd5Context& operator=(const HmacMd5Context&) = delete;

  void Update(const void* data, size_t length);
  void Final(uint8_t digest[16]);

 private:
  MD5_CTX m_inner;
  uint8_t m_outerPad[64];
};

}  // namespace WNET_NETWORK
