#include "platform/device_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

namespace platform {
namespace {

// The value of "key=value" in an os-release file, without surrounding quotes.
std::string OsReleaseValue(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 10, "model name") != 0) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

DeviceInfo ReadDeviceInfo() {
  DeviceInfo info;
  struct utsname names {};
  if (uname(&names) == 0) {
    info.osName = names.sysname;
    info.osRelease = names.release;
    info.machine = names.machine;
  }
  char host[256] = {};
  if (gethostname(host, sizeof(host) - 1) == 0) info.hostName = host;
  info.distribution = OsReleaseValue("/etc/os-release", "PRETTY_NAME");
  if (info.distribution.empty()) info.distribution = OsReleaseValue("/etc/os-release", "NAME");
  info.distributionId = OsReleaseValue("/etc/os-release", "ID");
  info.cpuModel = CpuModel();
  info.machineId = FirstLine("/etc/machine-id");
  info.vendor = FirstLine("/sys/class/dmi/id/sys_vendor");
  info.productName = FirstLine("/sys/class/dmi/id/product_name");
  return info;
}

}  // namespace platform
