// Base64 texts as they come in: any bytes decode to the text they carry or to nil, and
// whatever decodes is encoded and decoded back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/foundation/support/KQTools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto text = NSString::from(std::string(reinterpret_cast<const char*>(data), size));
  if (auto decoded = KQTools::base64DecodeString(*text)) {
    auto again = KQTools::base64DecodeString(*KQTools::base64EncodeString(*decoded));
    if (!again || again->utf8() != decoded->utf8()) std::abort();
  }
  auto round = KQTools::base64DecodeString(*KQTools::base64EncodeString(*text));
  if (!round || round->utf8() != text->utf8()) std::abort();
  return 0;
}
