#include "platform/open_url.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/spawn_detached.h"

namespace platform {
namespace {

std::string FindXdgOpen() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    std::string candidate = folder + "/xdg-open";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

bool OpenUrl(const std::string& url, std::string* reason) {
  const std::string program = FindXdgOpen();
  if (program.empty()) {
    *reason = "xdg-open not found on PATH";
    return false;
  }
  return SpawnDetached(program, {url}, reason) != 0;
}

}  // namespace platform
