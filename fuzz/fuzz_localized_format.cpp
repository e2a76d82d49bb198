// Table texts used as formats: any bytes as the format (the language tables come from
// outside), with zero to three text arguments split off the input. A placeholder never
// reads past the arguments, and the result holds only the format's bytes and the
// arguments' texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/foundation/strings/TextFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t count = data[0] % 4;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> args;
  for (size_t i = 0; i < count; ++i) {
    const size_t cut = rest.find('\n');
    args.push_back(rest.substr(0, cut));
    rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
  }
  size_t argBytes = 0;
  for (const auto& a : args) argBytes += a.size();
  const std::string out = FormatLocalizedText(rest, args);
  // Each placeholder takes at least two bytes of the format and gives at most one argument.
  if (out.size() > rest.size() + (rest.size() / 2 + 1) * argBytes) std::abort();
  return 0;
}
