// LogConfig.xml as a user may leave it in Documents: read by the log centre, whose
// levels then go to a registered logger.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gantrel/framework/logcenter.h"

namespace {

void OnLevel(uint64_t, int) {}

struct Centre {
  Centre() {
    char folder[] = "/tmp/fuzz_log_config.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    dir = folder;
    path = dir + "/LogConfig.xml";
    Write(nullptr, 0);
    centre.Init(path.c_str(), dir.c_str(), false);
    centre.RegisterLogger("Network", 0, 3, OnLevel);
  }
  void Write(const uint8_t* data, size_t size) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  std::string dir;
  std::string path;
  LogCenter centre{nullptr, nullptr};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Centre* state = new Centre;  // lives as long as the process
  state->Write(data, size);
  state->centre.OnFileUpdate();
  return 0;
}
