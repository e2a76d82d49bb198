// Feeds arbitrary text to the writer's key file parser: it either refuses the text or
// hands out three hexadecimal numbers without leading zeros.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/kqcore/writer/ConfigKey.h"

namespace {

bool PlainHex(const std::string& hex) {
  if (hex.empty() || (hex.size() > 1 && hex[0] == '0')) return false;
  for (const char c : hex) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string pem(reinterpret_cast<const char*>(data), size);
  kqcore::ConfigKey key;
  std::string error;
  if (kqcore::ParseConfigKeyPem(pem, key, error)) {
    if (!PlainHex(key.modulus) || !PlainHex(key.publicExponent) || !PlainHex(key.privateExponent)) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
