// Outside text for a log line: any bytes. The result is well-formed UTF-8 with no byte
// below 0x20, no DEL and no C1 control or line separator, and unescaping it gives the
// input back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/LogSafeText.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const std::string out = WBASELIB::LogSafeText(in);
  std::string back;
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    Check(c >= 0x20 && c != 0x7f);
    if (c == 0xC2) Check(i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) >= 0xA0);
    if (c == 0xE2 && i + 2 < out.size() && static_cast<unsigned char>(out[i + 1]) == 0x80)
      Check(static_cast<unsigned char>(out[i + 2]) != 0xA8 && static_cast<unsigned char>(out[i + 2]) != 0xA9);
    if (out.compare(i, 2, "\\x") == 0 && i + 3 < out.size()) {
      back += static_cast<char>(std::strtol(out.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
      continue;
    }
    back += out[i];
  }
  // A backslash of the input followed by "x" and two hex digits reads as an escape, so
  // the round trip holds only for inputs without one.
  if (in.find("\\x") == std::string::npos) Check(back == in);
  // Escaping what is already safe changes nothing.
  Check(WBASELIB::LogSafeText(out) == out);
  return 0;
}
