#pragma once
// The description of the machine that the feature requests, the device report and the
// core's client-property queries carry. ArchiveDeviceInfos fills a DeviceInfos from the
// machine's files under a root ("/" on a live system; tests pass a fixture tree), read
// through jwutil::CHardWareManager, and from the kernel's names: uname(2) on the live
// root, the files "proc/sys/kernel/ostype" and "proc/sys/kernel/arch" under another.
// The identifier and the system version are the analytics agent's.
//
// The processor text is worked out once per root and kept: the machine's architecture on
// the processor type and subtype tables, the 64-bit flag for 64-bit ABIs and subtype 3
// for every x86 ("X86_64_VAX750", "X86_VAX750"), "ARM64_VAX785" for ARM.
//
// Threads: any thread.
#include <cstdint>
#include <optional>
#include <string>

namespace ums {
class UMSAgent;
}

struct DeviceInfos {
  std::string deviceId;
  std::optional<int64_t> bpartnerId;  // left empty
  std::string deviceName;
  std::string osVersion;
  std::string brand;
  std::string cpuModel;
  std::string deviceModel;
  std::string manufacturer;
  std::string os;
};

class ArchiveDeviceInfos {
 public:
  explicit ArchiveDeviceInfos(std::string root = "/");

  // A new, filled record; without an agent the identifier and version are empty.
  DeviceInfos getDeviceInfo(ums::UMSAgent* agent) const;

  // The processor text, once per root.
  std::string cpuType() const;
  std::string systemName() const;
  // DMI product_name, "Unknown Mac" when missing.
  std::string machineName() const;
  // DMI product_family, else the hardware model.
  std::string machineInfo() const;
  // DMI product_name, "Unknown Mac" when missing.
  std::string modelIdentifier() const;
  // DMI sys_vendor.
  std::string manufacturer() const;
  bool isARM() const;

  // The name of a processor type and subtype as the tables give them ("" for neither).
  static std::string CpuTypeName(int32_t type, int32_t subtype);

 private:
  std::string machine() const;
  std::string dmi(const char* name) const;

  std::string m_root;
};
