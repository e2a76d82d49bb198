// A crash dump as a user may hand it to `kqcore dump`: read back, its frames named from
// the modules it lists (any path a damaged file names is only looked at if it is a
// regular file).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/crash/MiniDumpReader.h"

namespace {

std::string DumpPath() {
  char folder[] = "/tmp/fuzz_mini_dump.XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  return std::string(folder) + "/crash.dmp";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = DumpPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  platform::MiniDumpView view;
  std::string why;
  if (platform::ReadMiniDump(path, &view, &why)) (void)platform::FormatMiniDump(view);
  return 0;
}
