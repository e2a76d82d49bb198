// Every front-server reply parser on any body: the first input byte picks the parser,
// the rest is the body. The parsed record is printed as JSON, so every field is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ReplyPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> names = testsupport::ReplyParserNames();
  if (size == 0) return 0;
  const std::string& parser = names[data[0] % names.size()];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string json;
  if (!testsupport::PrintParsedReply(parser, body, &json) || json.empty()) __builtin_trap();
  return 0;
}
