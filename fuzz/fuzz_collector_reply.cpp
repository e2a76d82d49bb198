// A collector's reply text as the analytics agent reads it: JSON first, percent-decoded
// when that fails; and the form-character escaping of a JSON text written from the same
// bytes as a record's member.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/diagnostics/analytics/CommonReturn.h"
#include "ui/diagnostics/analytics/network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ums::CommonReturn::FromReply(text);
  const std::string body = ums::network::Body({{"flag", int32_t(1)}, {"stackTrace", text}, {"acc", int32_t(size)}});
  if (!body.empty()) {
    // What the body carries reads back as an object of the same members, its flag intact.
    const auto back = ums::CommonReturn::FromReply(body.substr(8));
    if (!back.replied || back.flag != 1) __builtin_trap();
  }
  return 0;
}
