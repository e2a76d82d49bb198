// The configuration centre's override file: loaded at construction, then every value
// it set read back through the typed reads.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gantrel/framework/configcenter.h"

namespace {

std::string FilePath() {
  char folder[] = "/tmp/fuzz_config_center.XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  return std::string(folder) + "/__configcentertest.json";
}

// Knows one property, so conditions on it can match.
class Inquiry : public IGetClientProperty {
 public:
  virtual ~Inquiry() = default;
  bool GetPropertyValue(const char* name, char* value, uint32_t* length) override {
    if (std::string(name) != "os" || *length < 6) return false;
    std::snprintf(value, *length, "linux");
    *length = 5;
    return true;
  }
};

void ReadBack(CConfigCenter& centre, const char* key) {
  char buffer[600];
  uint32_t length = sizeof buffer;
  bool flag = false;
  int64_t number = 0;
  double real = 0;
  centre.Get(key, buffer, &length);
  length = 4;
  centre.Get(key, buffer, &length);
  length = sizeof buffer;
  centre.LocalGet(key, buffer, &length);
  centre.GetBool(key, &flag);
  centre.GetInt64(key, &number);
  centre.GetDouble(key, &real);
  centre.LocalGetBool(key, &flag);
  centre.LocalGetInt64(key, &number);
  centre.LocalGetDouble(key, &real);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FilePath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

  CConfigCenter centre(nullptr, nullptr, path.c_str());
  Inquiry inquiry;
  centre.SetPropInquiryInterface(&inquiry);
  for (const char* key : {"a", "b", "key", ""}) ReadBack(centre, key);
  // Keys as the file may spell them: the first quoted word of the input.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t open = text.find('"');
  const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
  if (close != std::string::npos) ReadBack(centre, text.substr(open + 1, close - open - 1).c_str());
  return 0;
}
