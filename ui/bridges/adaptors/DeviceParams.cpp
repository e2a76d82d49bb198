#include "ui/bridges/adaptors/DeviceParams.h"

#include <cstdint>
#include <cstdio>

#include "platform/device_info.h"

namespace {

// FNV-1a over an application prefix and the machine id: stable per machine, and the
// machine id cannot be read back from it.
std::string DeviceIdOf(const std::string& machineId) {
  if (machineId.empty()) return {};
  uint64_t hash = 1469598103934665603ull;
  for (char c : "corvalink-device:" + machineId) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ull;
  }
  char text[17] = {};
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

class LocalDeviceParams final : public IDeviceParams {
 public:
  std::map<std::string, std::string> getDeviceParamsDic() override {
    const platform::DeviceInfo info = platform::ReadDeviceInfo();
    return {
        {"cpuModel", info.cpuModel},      {"manufacturer", info.vendor},    {"os", info.osName},
        {"deviceName", info.hostName},    {"deviceId", DeviceIdOf(info.machineId)},
        {"brand", info.vendor},           {"deviceModel", info.productName}, {"osVersion", info.osRelease},
    };
  }
};

}  // namespace

std::unique_ptr<IDeviceParams> MakeLocalDeviceParams() { return std::make_unique<LocalDeviceParams>(); }
