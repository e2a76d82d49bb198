/*
 * Fills one DeviceInfo from uname, the host name and small system files. The sources are
 * independent, so one that fails leaves only its own fields empty.
 */
#include "platform/device_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

#include "platform/system_texts.h"

namespace platform {
namespace {

// A file that cannot be opened makes getline fail, which leaves the line empty.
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
  // The last byte is never offered to gethostname, so the name stays terminated even when cut
  // short.
  char host[256] = {};
  if (gethostname(host, sizeof(host) - 1) == 0) info.hostName = host;
  const std::string osRelease = ReadSystemText("/etc/os-release");
  info.distribution = OsReleaseValue(osRelease, "PRETTY_NAME");
  if (info.distribution.empty()) info.distribution = OsReleaseValue(osRelease, "NAME");
  info.distributionId = OsReleaseValue(osRelease, "ID");
  info.cpuModel = ColonValue(ReadSystemText("/proc/cpuinfo"), "model name");
  info.machineId = FirstLine("/etc/machine-id");
  info.vendor = FirstLine("/sys/class/dmi/id/sys_vendor");
  info.productName = FirstLine("/sys/class/dmi/id/product_name");
  return info;
}

}  // namespace platform
