#pragma once
// The device properties the configuration centre may ask about, collected afresh on
// each call. Keys: "cpuModel", "manufacturer", "os", "deviceName", "deviceId",
// "brand", "deviceModel", "osVersion". Any thread.
#include <functional>
#include <map>
#include <memory>
#include <string>

class IDeviceParams {
 public:
  virtual ~IDeviceParams() = default;
  virtual std::map<std::string, std::string> getDeviceParamsDic() = 0;
};

// This machine's answers: on each call those of what the maker installed by the program
// makes (the diagnostics subsystem's description, built above); without a maker every
// value is empty. Null removes the maker.
void SetDeviceParamsMaker(std::function<std::unique_ptr<IDeviceParams>()> maker);
std::unique_ptr<IDeviceParams> MakeLocalDeviceParams();
