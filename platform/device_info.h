#pragma once
// What this machine says about itself: kernel, distribution, host and processor. Read
// afresh on every call; a field the system does not answer is empty. Any thread.
#include <string>

namespace platform {

struct DeviceInfo {
  std::string osName;        // uname: sysname ("Linux")
  std::string osRelease;     // uname: release
  std::string machine;       // uname: machine ("x86_64")
  std::string hostName;
  std::string distribution;  // /etc/os-release: PRETTY_NAME, else NAME
  std::string distributionId;  // /etc/os-release: ID
  std::string cpuModel;      // /proc/cpuinfo: the first "model name"
  std::string machineId;     // /etc/machine-id
  std::string vendor;        // DMI: sys_vendor
  std::string productName;   // DMI: product_name
};

DeviceInfo ReadDeviceInfo();

}  // namespace platform
