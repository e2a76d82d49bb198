#include "windows/client/shell/DeviceSerialNumber.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/winport/CommandOutput.h"
#include "platform/winport/ProgramPath.h"
#include "windows/client/base/LogStatement.h"

namespace {

constexpr size_t kMaxFirmwareBytes = 1024;
constexpr int kFirmwareTimeoutMs = 1000;
constexpr size_t kMaxTableBytes = 64 * 1024;

std::mutex g_sourcesLock;
SerialSources g_sources;  // g_sourcesLock
std::atomic<int> g_calls{0};

SerialSources Sources() {
  std::lock_guard<std::mutex> hold(g_sourcesLock);
  return g_sources;
}

// At most limit bytes of a file; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

std::string WithoutBlanks(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\r'; }),
             text.end());
  return text;
}

bool IsWiredAdapter(const std::filesystem::path& dir) {
  std::error_code ec;
  if (WithoutBlanks(ReadSmallFile((dir / "type").string(), 16)) != "1") return false;  // not Ethernet framing
  if (!std::filesystem::exists(dir / "device", ec)) return false;  // a virtual interface
  if (std::filesystem::exists(dir / "wireless", ec) || std::filesystem::exists(dir / "phy80211", ec)) return false;
  const std::string uevent = ReadSmallFile((dir / "uevent").string(), 4096);
  return uevent.find("DEVTYPE=bluetooth") == std::string::npos && uevent.find("DEVTYPE=wlan") == std::string::npos;
}

// The six bytes of "aa:bb:cc:dd:ee:ff" in the table's form; empty for anything else.
std::string FormatAddress(const std::string& text) {
  unsigned b[6];
  char tail = 0;
  if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) < 6)
    return {};
  if (tail != 0 && tail != '\n') return {};
  char out[18];
  std::snprintf(out, sizeof out, "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  return out;
}

// The table's serial for the adapter address; empty when no entry matches.
std::string LookUpSubstitute(const std::string& tableFile, const std::string& address) {
  if (address.empty()) return {};
  std::istringstream table(ReadSmallFile(tableFile, kMaxTableBytes));
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string key, serial;
    if (!(fields >> key >> serial) || key[0] == '#') continue;
    if (address.find(key) != std::string::npos) return serial;
  }
  return {};
}

}  // namespace

void SetSerialSources(const SerialSources& sources) {
  std::lock_guard<std::mutex> hold(g_sourcesLock);
  g_sources = sources;
}

bool IsWellFormedSerial(const std::string& serial) {
  return serial.size() >= 13 && serial.size() <= 32 && serial[0] == 'H';
}

std::string GetHardwareSerialNumber() {
  const int count = ++g_calls;
  KQ_LOG("GetHardwareSerialNumber cnt=%d.\n", count);
  const SerialSources sources = Sources();
  std::string text = ReadSmallFile(sources.sysfsRoot + "/class/dmi/id/product_serial", kMaxFirmwareBytes);
  if (WithoutBlanks(text).empty()) {
    if (!winport::RunForOutput(sources.firmwareCommand, kFirmwareTimeoutMs, kMaxFirmwareBytes, &text)) text.clear();
  }
  KQ_LOG("GetHardwareSerialNumber info [%d]: len=%d, %s\n", count, static_cast<int>(text.size()), text.c_str());
  return WithoutBlanks(text);
}

std::string GetFirstEthernetMac() {
  const std::filesystem::path net = Sources().sysfsRoot + "/class/net";
  std::error_code ec;
  std::vector<std::pair<long, std::filesystem::path>> adapters;
  for (const auto& entry : std::filesystem::directory_iterator(net, ec)) {
    const std::string index = ReadSmallFile((entry.path() / "ifindex").string(), 32);
    adapters.emplace_back(std::strtol(index.c_str(), nullptr, 10), entry.path());
  }
  std::sort(adapters.begin(), adapters.end());
  for (const auto& [index, dir] : adapters) {
    if (!IsWiredAdapter(dir)) continue;
    const std::string address = FormatAddress(ReadSmallFile((dir / "address").string(), 64));
    if (!address.empty() && address != "00-00-00-00-00-00") return address;
  }
  return {};
}

std::string GetSerialNumber() {
  std::string serial = GetHardwareSerialNumber();
  if (IsWellFormedSerial(serial)) {
    KQ_LOG("Read serialNumber success : %s\n", serial.c_str());
  } else {
    KQ_LOG("Read serialNumber fail (format error) : %s\n", serial.c_str());
    const SerialSources sources = Sources();
    std::string table = sources.tableFile;
    if (table.empty() && !winport::ProgramFolder().empty()) table = winport::ProgramFolder() + "SerialTable.txt";
    const std::string substitute = table.empty() ? std::string() : LookUpSubstitute(table, GetFirstEthernetMac());
    if (!substitute.empty()) {
      serial = substitute;
      if (!sources.testFile.empty()) {
        const std::string forced = ReadSmallFile(sources.testFile, kMaxFirmwareBytes);
        if (!forced.empty()) serial = forced;
      }
    }
  }
  KQ_LOG("GetSerialNumber : %s\n", serial.c_str());
  return serial;
}
