#include "Sonvix/WAVDevice/HardWareManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/system_texts.h"

namespace jwutil {

namespace {

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

template <size_t N>
void Put(char (&field)[N], const std::string& value) {
  size_t length = std::min(value.size(), N - 1);
  std::memcpy(field, value.data(), length);
  field[length] = 0;
}

std::string HexId(const std::string& text) {
  return text.compare(0, 2, "0x") == 0 ? text.substr(2) : text;
}

}  // namespace

CHardWareManager::CHardWareManager(std::string root) : m_root(std::move(root)) {
  if (m_root.empty() || m_root.back() != '/') m_root += '/';
}

std::string CHardWareManager::FirstLine(const std::string& path) const {
  std::ifstream in(m_root + path);
  std::string line;
  std::getline(in, line);
  return Trim(line);
}

std::string CHardWareManager::CpuName() const {
  return platform::ColonValue(platform::ReadSystemText(m_root + "proc/cpuinfo"), "model name");
}

std::string CHardWareManager::MemorySize() const {
  std::string value = platform::ColonValue(platform::ReadSystemText(m_root + "proc/meminfo"), "MemTotal");
  unsigned long long kilobytes = 0;
  if (value.empty() || std::sscanf(value.c_str(), "%llu", &kilobytes) != 1 || kilobytes == 0) return "";
  const unsigned long long perGb = 1024ull * 1024ull;
  return std::to_string((kilobytes + perGb / 2) / perGb) + " GB";
}

std::string CHardWareManager::GraphicsDevices() const {
  std::string text;
  for (const std::string& description : GraphicsDeviceList()) text += description + " ";
  return text;
}

std::vector<std::string> CHardWareManager::GraphicsDeviceList() const {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<std::string> cards;
  for (const fs::directory_entry& entry : fs::directory_iterator(m_root + "sys/class/drm", error)) {
    std::string name = entry.path().filename().string();
    // card0-HDMI-A-1 and the like are connectors of a card, not devices.
    if (name.compare(0, 4, "card") == 0 && name.find('-') == std::string::npos) cards.push_back(name);
  }
  std::sort(cards.begin(), cards.end());
  std::vector<std::string> list;
  for (const std::string& card : cards) {
    const std::string device = "sys/class/drm/" + card + "/device/";
    std::string driver = fs::read_symlink(m_root + device + "driver", error).filename().string();
    if (error) driver.clear();
    std::string vendor = HexId(FirstLine(device + "vendor"));
    std::string model = HexId(FirstLine(device + "device"));
    std::string description = driver.empty() ? card : driver;
    if (!vendor.empty() && !model.empty()) description += " " + vendor + ":" + model;
    list.push_back(description);
  }
  return list;
}

std::string CHardWareManager::OsVersion() const {
  return platform::OsReleaseValue(platform::ReadSystemText(m_root + "etc/os-release"), "PRETTY_NAME");
}

void CHardWareManager::Probe(HardwareInfo* info) const {
  *info = HardwareInfo{};
  Put(info->cpuInfo, CpuName());
  Put(info->memInfo, MemorySize());
  Put(info->gpuInfo, GraphicsDevices());
  Put(info->vendor, FirstLine("sys/class/dmi/id/sys_vendor"));
  Put(info->osType, "Linux");
  Put(info->osVer, OsVersion());
  Put(info->model, FirstLine("sys/class/dmi/id/product_name"));
}

namespace {
std::mutex g_hardwareLock;
std::string g_root = "/";         // guarded by g_hardwareLock
bool g_probed = false;            // guarded by g_hardwareLock
HardwareInfo g_info{};            // guarded by g_hardwareLock
int g_probes = 0;                 // guarded by g_hardwareLock
}  // namespace

void GetProcessHardwareInfo(HardwareInfo* info) {
  std::lock_guard<std::mutex> hold(g_hardwareLock);
  if (!g_probed) {
    CHardWareManager(g_root).Probe(&g_info);
    g_probed = true;
    ++g_probes;
  }
  *info = g_info;
}

void SetHardwareRoot(const std::string& root) {
  std::lock_guard<std::mutex> hold(g_hardwareLock);
  g_root = root;
  g_probed = false;
}

int HardwareProbes() {
  std::lock_guard<std::mutex> hold(g_hardwareLock);
  return g_probes;
}

}  // namespace jwutil
