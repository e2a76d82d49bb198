#pragma once
// jwutil::CHardWareManager: describes the machine from the kernel's and the system's own
// files under a root directory ("/" on a live system; tests pass a fixture tree). No
// command is run. Every value is cut to its field, always NUL-terminated.
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IAVEnv.h"

namespace jwutil {

class CHardWareManager {
 public:
  explicit CHardWareManager(std::string root = "/");

  // Fills every field; a missing file leaves its field empty.
  void Probe(HardwareInfo* info) const;

  // "model name" of /proc/cpuinfo.
  std::string CpuName() const;
  // MemTotal of /proc/meminfo in whole GB ("16 GB"), empty when unknown.
  std::string MemorySize() const;
  // Each DRM card's driver and PCI ids ("i915 8086:46a6"), each followed by a blank.
  std::string GraphicsDevices() const;
  // The same descriptions, one per card, in card order.
  std::vector<std::string> GraphicsDeviceList() const;
  // PRETTY_NAME of /etc/os-release, without its quotes.
  std::string OsVersion() const;
  // First line of a file under the root, trimmed; empty when absent.
  std::string FirstLine(const std::string& path) const;

 private:
  std::string m_root;
};

// The process-wide record that GetHardwareInfo hands out: probed under `root` the first
// time only. Probes() counts the probes run; SetHardwareRoot re-arms the probe (tests).
void GetProcessHardwareInfo(HardwareInfo* info);
void SetHardwareRoot(const std::string& root);
int HardwareProbes();

}  // namespace jwutil
