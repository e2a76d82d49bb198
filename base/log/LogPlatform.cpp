/*
 * Implements the logging library's system calls with POSIX and std::filesystem, and publishes them
 * as a table of function pointers. Installing stores the table and creates the writer factory;
 * releasing undoes both. The functions themselves do not depend on the table being set.
 */
#include "base/log/LogPlatform.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <memory>

#include "base/WClock.h"
#include "base/log/LogWriter.h"
#include "platform/clock.h"

namespace Corvalink {
namespace logplatform {

double GetTimeOfDay() {
  const uint64_t us = platform::WallUs();
  return double(us / 1000000u) + double(us % 1000000u) * 0.000001;
}

tm* LocalTime(const time_t* t, tm* out) { return localtime_r(t, out); }

const char* GetBaseName(const char* path) {
  if (!path) return "";
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

uint64_t GetThreadId() { return uint64_t(pthread_self()); }

// Returns the length the full text needs, which can exceed size when the output was cut; the wide
// version below returns a negative value instead.
int FormatString(char* out, size_t size, const char* format, va_list args) {
  return vsnprintf(out, size, format, args);
}

int FormatWideString(wchar_t* out, size_t size, const wchar_t* format, va_list args) {
  return vswprintf(out, size, format, args);
}

const char* GetExecutableFolder() {
  // Worked out once, on the first call; the static string keeps the returned pointer valid
  // afterwards.
  static const std::string folder = [] {
    std::string link(256, '\0');
    for (;;) {
      const ssize_t n = readlink("/proc/self/exe", link.data(), link.size());
      if (n <= 0) return std::string("~/");
      // readlink cuts long paths silently and adds no closing zero, so a completely filled buffer
      // may be incomplete and is doubled for another try.
      if (size_t(n) < link.size()) {
        link.resize(size_t(n));
        break;
      }
      link.resize(link.size() * 2);
    }
    const size_t slash = link.rfind('/');
    return slash == std::string::npos ? link : link.substr(0, slash + 1);
  }();
  return folder.c_str();
}

// Judges by TERM alone, with exact matches: "xterm-256color" passes, "screen-256color" does not.
// Whether the output really goes to a terminal is not checked.
bool IsColorTerminal() {
  const char* term = getenv("TERM");
  if (!term || !*term) return false;
  for (const char* known : {"xterm", "xterm-color", "xterm-256color", "screen", "linux", "cygwin"}) {
    if (strcmp(term, known) == 0) return true;
  }
  return false;
}

// Drops the names from an earlier call, so one vector can serve several folders. A folder that
// cannot be opened gives an empty list, not an exception.
void GetSubFolders(const char* folder, std::vector<std::string>& names) {
  names.clear();
  if (!folder) return;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->symlink_status(ec).type() == std::filesystem::file_type::directory) {
      names.push_back(it->path().filename().string());
    }
  }
}

void RemoveFolder(const char* folder) {
  if (!folder || !*folder) return;
  std::error_code ec;  // what cannot be removed stays
  std::filesystem::remove_all(folder, ec);
}

void SleepMs(int milliseconds) { WBASELIB::WSleep(milliseconds); }

}  // namespace logplatform

namespace {

// The entries are matched by position, so their order must follow the members of LogPlatformTable.
const LogPlatformTable kLinuxTable = {
    &logplatform::GetTimeOfDay,   &logplatform::LocalTime,        &logplatform::GetBaseName,
    &logplatform::GetThreadId,    &logplatform::FormatString,     &logplatform::FormatWideString,
    &logplatform::GetExecutableFolder, &logplatform::IsColorTerminal, &logplatform::GetSubFolders,
    &logplatform::RemoveFolder,   &logplatform::SleepMs,
};

std::atomic<const LogPlatformTable*> g_table{nullptr};
// Holds the concrete type because the base destructor is protected and not virtual.
std::unique_ptr<LinuxLogWriterFactory> g_linuxFactory;

}  // namespace

const LogPlatformTable* GetLogPlatformTable() { return g_table.load(); }

void InstallLinuxLogWriterFactory() {
  g_table.store(&kLinuxTable);
  // Repeated calls keep the existing factory.
  if (!g_linuxFactory) g_linuxFactory = std::make_unique<LinuxLogWriterFactory>();
}

void ReleaseLinuxLogWriterFactory() {
  g_linuxFactory.reset();
  g_table.store(nullptr);
}

}  // namespace Corvalink
