/*
 * Pairs eight machine texts with their wire names in one table and hands it out as a sorted map or
 * as a dictionary filled in table order. Both getters take a new DeviceInfos from the archive on
 * each call.
 */
#include "ui/diagnostics/features/DeviceDescription.h"

#include <utility>
#include <vector>

#include "platform/foundation/NSString.h"

namespace {

// The pairs hold copies of the texts, so the result outlives the temporary DeviceInfos it was
// built from.
std::vector<std::pair<const char*, std::string>> DescriptionTexts(const DeviceInfos& info) {
  return {{"cpuModel", info.cpuModel},     {"manufacturer", info.manufacturer}, {"os", info.os},
          {"deviceName", info.deviceName}, {"deviceId", info.deviceId},         {"brand", info.brand},
          {"deviceModel", info.deviceModel}, {"osVersion", info.osVersion}};
}

}  // namespace

DeviceDescription::DeviceDescription(ums::UMSAgent* agent, std::string hardwareRoot)
    : m_agent(agent), m_archive(std::move(hardwareRoot)) {}

std::map<std::string, std::string> DeviceDescription::getDeviceParamsDic() {
  std::map<std::string, std::string> params;
  // The loop owns the temporary vector, so its texts can be moved out.
  for (auto& [name, value] : DescriptionTexts(m_archive.getDeviceInfo(m_agent))) params.emplace(name, std::move(value));
  return params;
}

std::shared_ptr<NSMutableDictionary> DeviceDescription::getDeviceParamsModel() {
  auto params = NSMutableDictionary::make();
  for (const auto& [name, value] : DescriptionTexts(m_archive.getDeviceInfo(m_agent)))
    params->setObject(NSString::from(value), NSString::from(name));
  return params;
}
