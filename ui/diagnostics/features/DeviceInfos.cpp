/*
 * Gathers the machine's description from DMI and kernel entries under a root, with the analytics
 * agent adding its two texts. getDeviceInfo calls the single getters in turn; they share
 * fallbacks, so the device name and the device model are the same text and the brand falls back to
 * it too. Only the processor text is kept, in a process-wide map that instances with the same root
 * string share.
 */
#include "ui/diagnostics/features/DeviceInfos.h"

#include <iterator>
#include <map>
#include <mutex>

#include "Sonvix/WAVDevice/HardWareManager.h"
#include "platform/device_info.h"
#include "ui/diagnostics/analytics/UMSAgent.h"

namespace {

constexpr int32_t kAbi64 = 0x01000000;
constexpr int32_t kTypeX86 = 7;
constexpr int32_t kSubtypeVax750 = 3;
const char kUnknownModel[] = "Unknown Mac";
const char kArmProcessor[] = "ARM64_VAX785";

std::mutex g_cpuMutex;
// Keys are the root strings as given, so two spellings of one directory make two entries. Entries
// stay for the life of the process.
std::map<std::string, std::string> g_cpuTypes;  // by root; guarded by g_cpuMutex

bool ArchStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// An empty root becomes "/" because machine() and systemName() compare with exactly that text to
// choose the live system.
ArchiveDeviceInfos::ArchiveDeviceInfos(std::string root) : m_root(root.empty() ? "/" : std::move(root)) {}

// Type 7 | 0x01000000 with subtype 3 joins "X86_64" and "_VAX750". A subtype outside the table
// adds nothing, so (12, 99) gives "ARM"; an unknown type leaves the subtype alone, so (99, 0)
// gives "_VAX_ALL".
std::string ArchiveDeviceInfos::CpuTypeName(int32_t type, int32_t subtype) {
  static const std::map<int32_t, const char*> kTypes = {
      {-1, "ANY"},     {1, "VAX"},   {6, "MC680x0"}, {7, "X86"},   {10, "MC98000"},
      {11, "HPPA"},    {12, "ARM"},  {13, "MC88000"}, {14, "SPARC"}, {15, "I860"},
      {18, "POWERPC"}, {7 | kAbi64, "X86_64"}, {12 | kAbi64, "ARM64"}, {18 | kAbi64, "POWERPC64"}};
  static const char* const kSubtypes[] = {"_VAX_ALL", "_VAX780",  "_VAX785",  "_VAX750",  "_VAX_730",
                                          "_UVAXI",   "_UVAXII",  "_VAX8200", "_VAX8500", "_VAX8600",
                                          "_VAX8650", "_VAX8800", "_UVAXIII"};
  const std::string subtypeName =
      subtype >= 0 && subtype < int32_t(std::size(kSubtypes)) ? kSubtypes[subtype] : std::string();
  const auto found = kTypes.find(type);
  return found == kTypes.end() ? subtypeName : found->second + subtypeName;
}

std::string ArchiveDeviceInfos::dmi(const char* name) const {
  return jwutil::CHardWareManager(m_root).FirstLine(std::string("sys/class/dmi/id/") + name);
}

std::string ArchiveDeviceInfos::machine() const {
  if (m_root == "/") return platform::ReadDeviceInfo().machine;
  return jwutil::CHardWareManager(m_root).FirstLine("proc/sys/kernel/arch");
}

std::string ArchiveDeviceInfos::systemName() const {
  if (m_root == "/") return platform::ReadDeviceInfo().osName;
  return jwutil::CHardWareManager(m_root).FirstLine("proc/sys/kernel/ostype");
}

bool ArchiveDeviceInfos::isARM() const {
  const std::string arch = machine();
  return ArchStartsWith(arch, "aarch64") || ArchStartsWith(arch, "arm");
}

std::string ArchiveDeviceInfos::cpuType() const {
  // Held through the whole computation, so threads asking together work the text out once. The
  // mutex is not recursive: machine() and isARM(), called below, must not come to call cpuType().
  std::lock_guard<std::mutex> lock(g_cpuMutex);
  auto found = g_cpuTypes.find(m_root);
  if (found != g_cpuTypes.end()) return found->second;
  std::string text;
  const std::string arch = machine();
  // The last branch takes i386 to i686: four characters, an 'i' first and "86" from index 2. Other
  // architectures leave the text empty, and that empty text is kept as well.
  if (isARM()) text = kArmProcessor;
  else if (arch == "x86_64") text = CpuTypeName(kTypeX86 | kAbi64, kSubtypeVax750);
  else if (arch.size() == 4 && arch[0] == 'i' && arch.substr(2) == "86") text = CpuTypeName(kTypeX86, kSubtypeVax750);
  g_cpuTypes.emplace(m_root, text);
  return text;
}

std::string ArchiveDeviceInfos::machineName() const {
  const std::string model = dmi("product_name");
  return model.empty() ? kUnknownModel : model;
}

std::string ArchiveDeviceInfos::modelIdentifier() const { return machineName(); }

std::string ArchiveDeviceInfos::machineInfo() const {
  const std::string family = dmi("product_family");
  return family.empty() ? machineName() : family;
}

std::string ArchiveDeviceInfos::manufacturer() const { return dmi("sys_vendor"); }

DeviceInfos ArchiveDeviceInfos::getDeviceInfo(ums::UMSAgent* agent) const {
  DeviceInfos info;
  if (agent) info.deviceId = agent->getUMSUUID();
  info.deviceName = modelIdentifier();
  if (agent) info.osVersion = agent->getSystemVersion();
  info.brand = machineInfo();
  info.cpuModel = cpuType();
  info.deviceModel = machineName();
  info.manufacturer = manufacturer();
  info.os = systemName();
  return info;
}
