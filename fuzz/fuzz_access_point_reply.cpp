// A reply of the access-point query service: any body gives an address or nothing, and
// an address is never empty.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Sonvix/wmultiavmp/jwp_port/cpquery_thread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string address = jwp_port::AccessPointFromReply(body);
  if (!address.empty() && body.find("\"code\"") == std::string::npos) __builtin_trap();
  return 0;
}
