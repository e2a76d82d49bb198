#include "platform/winport/Spawn.h"

#include <cstdlib>
#include <fstream>

#include "platform/spawn_detached.h"

namespace winport {

pid_t Spawn(const std::vector<std::string>& argv, std::string* reason) {
  if (argv.empty() || argv.front().empty()) {
    if (reason) *reason = "no program";
    return 0;
  }
  return platform::SpawnDetached(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()), reason);
}

bool IsDebuggerPresent() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::atol(line.c_str() + 10) != 0;
  return false;
}

}  // namespace winport
