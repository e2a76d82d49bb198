#pragma once
// The device properties the configuration centre may ask about, collected afresh on
// each call. Keys: "cpuModel", "manufacturer", "os", "deviceName", "deviceId",
// "brand", "deviceModel", "osVersion". Any thread.
#include <map>
#include <memory>
#include <string>

class IDeviceParams {
 public:
  virtual ~IDeviceParams() = default;
  virtual std::map<std::string, std::string> getDeviceParamsDic() = 0;
};

// This machine's answers: kernel name and release, host name, processor model, DMI
// vendor and product, and an identifier derived from the machine id (never the id
// itself, which other programs may use as a secret).
std::unique_ptr<IDeviceParams> MakeLocalDeviceParams();
