// The QoS parameter files as a user or another program may have left them: the input
// becomes QosCfg.xml and qos.data in a home folder of the fuzzer's own, then both are
// read; every value read must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Sonvix/avqostransfer/CParamConfig.h"
#include "base/folders.h"

namespace {
void WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    char folder[] = "/tmp/fuzz_qos_param_files.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    setenv("CORVALINK_HOME", folder, 1);
    return WBASELIB::CreateDirectoryRecursive(WBASELIB::GetDocumentsPath());
  }();
  if (!ready) std::abort();
  using avqos_transfer::CAVAutoAdjustParam;
  using avqos_transfer::CParamConfig;
  WriteWhole(CParamConfig::FilePath(), data, size);
  WriteWhole(CAVAutoAdjustParam::FilePath(), data, size);
  CParamConfig::LoadParam();
  CAVAutoAdjustParam::LoadParam();
  const auto param = CParamConfig::GetParam();
  const auto video = CAVAutoAdjustParam::Video();
  if (!std::isfinite(param.ARScale) || !std::isfinite(param.VRScale) || !std::isfinite(video.upscale) ||
      !std::isfinite(video.downscale)) {
    std::abort();
  }
  return 0;
}
