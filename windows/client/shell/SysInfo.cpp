/*
 * Answers each question about the machine by reading text files under the root folder, either
 * directly or through m_host, and picking out the value. Nothing is kept between calls but the
 * root itself.
 */
#include "windows/client/shell/SysInfo.h"

#include <algorithm>
#include <filesystem>

#include "platform/system_texts.h"

namespace {

// Rounds down to whole MiB: 16303428 kB gives 15921. A missing key or a value without a number
// gives 0.
uint64_t MeminfoMiB(const std::string& meminfo, const char* key) {
  const std::vector<uint32_t> kilobytes = platform::LeadingNumbers(platform::ColonValue(meminfo, key), 1);
  return kilobytes.empty() ? 0 : kilobytes[0] / 1024;
}

}  // namespace

SysInfo::SysInfo(std::string root) : m_root(std::move(root)), m_host(m_root) {
  // The paths in this class are appended without a leading slash, so the root must end in one; an
  // empty root becomes "/".
  if (m_root.empty() || m_root.back() != '/') m_root += '/';
}

std::string SysInfo::BoardVendor() const { return m_host.FirstLine("sys/class/dmi/id/board_vendor"); }
std::string SysInfo::BoardProduct() const { return m_host.FirstLine("sys/class/dmi/id/board_name"); }
std::string SysInfo::ProcessorName() const { return m_host.CpuName(); }

int SysInfo::ProcessorCount() const {
  const std::string cpuinfo = platform::ReadSystemText(m_root + "proc/cpuinfo");
  int count = 0;
  // Counts the word just where it starts a line, so a model name containing it adds nothing; 9 is
  // its length.
  for (size_t at = 0; (at = cpuinfo.find("processor", at)) != std::string::npos; at += 9)
    if (at == 0 || cpuinfo[at - 1] == '\n') ++count;
  return count;
}

uint64_t SysInfo::MemoryTotalMiB() const {
  return MeminfoMiB(platform::ReadSystemText(m_root + "proc/meminfo"), "MemTotal");
}

uint64_t SysInfo::MemoryAvailableMiB() const {
  return MeminfoMiB(platform::ReadSystemText(m_root + "proc/meminfo"), "MemAvailable");
}

std::string SysInfo::OsName() const { return m_host.OsVersion(); }
std::string SysInfo::HostName() const { return m_host.FirstLine("proc/sys/kernel/hostname"); }

std::vector<std::string> SysInfo::SoundCards() const {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<std::string> cards;
  // With the error code passed in, a missing folder yields an empty list instead of an exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(m_root + "sys/class/sound", error)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, 4, "card") == 0 && name.size() > 4 &&
        std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      cards.push_back(name);
  }
  // Shorter names first gives numeric order: card2 comes before card10, which plain text order
  // would reverse.
  std::sort(cards.begin(), cards.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  std::vector<std::string> ids;
  for (const std::string& card : cards) {
    const std::string id = m_host.FirstLine("sys/class/sound/" + card + "/id");
    // A card without a readable id is listed under its folder name, so the list keeps one entry
    // per card.
    ids.push_back(id.empty() ? card : id);
  }
  return ids;
}

std::vector<std::string> SysInfo::DisplayAdapters() const { return m_host.GraphicsDeviceList(); }
