#include "ui/bridges/adaptors/DeviceParams.h"

#include <mutex>

namespace {

std::mutex g_mutex;
std::function<std::unique_ptr<IDeviceParams>()> g_maker;  // guarded by g_mutex

// Asks the installed maker on each call, so an adaptor made before the program installs
// it still answers the program's description; without one every value is empty.
class InstalledDeviceParams final : public IDeviceParams {
 public:
  std::map<std::string, std::string> getDeviceParamsDic() override {
    std::function<std::unique_ptr<IDeviceParams>()> maker;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      maker = g_maker;
    }
    if (std::unique_ptr<IDeviceParams> params = maker ? maker() : nullptr) return params->getDeviceParamsDic();
    std::map<std::string, std::string> none;
    for (const char* key : {"cpuModel", "manufacturer", "os", "deviceName", "deviceId", "brand", "deviceModel",
                            "osVersion"})
      none.emplace(key, std::string());
    return none;
  }
};

}  // namespace

void SetDeviceParamsMaker(std::function<std::unique_ptr<IDeviceParams>()> maker) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_maker = std::move(maker);
}

std::unique_ptr<IDeviceParams> MakeLocalDeviceParams() { return std::make_unique<InstalledDeviceParams>(); }
