// DevPriorlist.xml as the user may leave it: the input is loaded as the list, every
// entry is read back and each kind is looked up against a fixed set of devices.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clientcommon/meetingcore/DevPriorList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char folder[] = "/tmp/fuzz_dev_prior_list.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return std::string(folder);
  }();
  const std::string path = dir + "/DevPriorlist.xml";
  std::remove((path + ".bad").c_str());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

  DevPriorList list;
  list.Load(path.c_str());
  size_t total = 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) total += std::string(list.GetName(i)).size() + size_t(list.GetKind(i));
  for (int32_t kind = 1; kind <= 4; ++kind)
    total += size_t(list.FindPreferred(kind, {"Built-in", "USB"}, {"Out"}, {{3, L"Camera"}, {9, L"Front"}}) + 1);
  (void)total;
  return 0;
}
