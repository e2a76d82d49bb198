#pragma once
// The one description of the machine: the eight texts "cpuModel", "manufacturer", "os",
// "deviceName", "deviceId", "brand", "deviceModel" and "osVersion" of a fresh DeviceInfos.
// The feature requests and the device report send it; the program installs it as the
// device parameters that the core's client-property queries read, so both say the same.
//
// Threads: any thread.
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/DeviceParams.h"
#include "ui/diagnostics/features/DeviceInfos.h"

class DeviceDescription final : public IDeviceParams {
 public:
  // The agent outlives the description; null leaves its two texts empty.
  explicit DeviceDescription(ums::UMSAgent* agent, std::string hardwareRoot = "/");

  std::map<std::string, std::string> getDeviceParamsDic() override;
  // The same texts in the requests' order.
  std::shared_ptr<NSMutableDictionary> getDeviceParamsModel();

 private:
  ums::UMSAgent* m_agent;
  ArchiveDeviceInfos m_archive;
};
