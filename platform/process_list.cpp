#include "platform/process_list.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {
namespace {

// The real uid of the "Uid:" line; false when the process is gone or the line is missing.
bool RealUid(pid_t pid, uid_t* uid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Uid:", 0) != 0) continue;
    char* end = nullptr;
    const unsigned long value = std::strtoul(line.c_str() + 4, &end, 10);
    if (end == line.c_str() + 4) return false;
    *uid = static_cast<uid_t>(value);
    return true;
  }
  return false;
}

}  // namespace

std::vector<OwnProcess> ListOwnProcesses() {
  std::vector<OwnProcess> processes;
  DIR* proc = opendir("/proc");
  if (!proc) return processes;
  const uid_t me = getuid();
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (*end || pid <= 0) continue;
    uid_t uid = 0;
    if (!RealUid(static_cast<pid_t>(pid), &uid) || uid != me) continue;
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target) continue;
    processes.push_back({static_cast<pid_t>(pid), std::string(target, size_t(length))});
  }
  closedir(proc);
  std::sort(processes.begin(), processes.end(), [](const OwnProcess& a, const OwnProcess& b) { return a.pid < b.pid; });
  return processes;
}

}  // namespace platform
