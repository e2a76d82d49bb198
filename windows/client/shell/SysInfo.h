#pragma once
// The machine as the device information describes it, read from the system's own files
// under a root folder ("/" on a live system; tests hand in a fixture tree): the board
// from /sys/class/dmi/id, the processor and memory from /proc, the operating system
// from /etc/os-release, the host name, and the sound cards and display adapters from
// sysfs. Processor, operating system and display adapters come from the host
// description jwutil::CHardWareManager. Read afresh on every call; any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/HardWareManager.h"

class SysInfo {
 public:
  explicit SysInfo(std::string root = "/");

  std::string BoardVendor() const;
  std::string BoardProduct() const;
  std::string ProcessorName() const;
  // "processor" entries of /proc/cpuinfo.
  int ProcessorCount() const;
  // MemTotal and MemAvailable of /proc/meminfo in MiB; 0 when unknown.
  uint64_t MemoryTotalMiB() const;
  uint64_t MemoryAvailableMiB() const;
  // PRETTY_NAME of /etc/os-release.
  std::string OsName() const;
  std::string HostName() const;
  // Each sound card's id (/sys/class/sound/cardN/id), in card order.
  std::vector<std::string> SoundCards() const;
  std::vector<std::string> DisplayAdapters() const;

 private:
  std::string m_root;
  jwutil::CHardWareManager m_host;
};
