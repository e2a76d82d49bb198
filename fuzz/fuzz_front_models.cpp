// Every reply parser whose record becomes a web data model, on any body, then its
// conversion and the model printed from its property tables: the first input byte picks
// the model kind, the rest is the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/FrontModelReaders.h"
#include "ui/app/front/ModelPropertyTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> kinds = testsupport::FrontModelKinds();
  if (size == 0) return 0;
  const std::string& kind = kinds[data[0] % kinds.size()];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  const Id model = testsupport::ReadFrontModel(kind, body);
  if (!model || ModelPropertyJson(model).empty()) __builtin_trap();
  return 0;
}
