#include "platform/open_folder.h"

#include "platform/spawn_detached.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

extern char** environ;

namespace platform {

std::string AbsoluteFolder(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(folder, error);
  if (error) return {};
  return path.lexically_normal().string();
}

bool OpenFolder(const std::string& folder, std::string* reason) {
  // Absolute: a name starting with "-" is then never read as an option, and the working
  // folder cannot shift what a relative path names.
  const std::string absolute = AbsoluteFolder(folder);
  if (absolute.empty()) {
    *reason = "no folder to open";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, absolute.c_str());
  std::vector<char*> argv{const_cast<char*>("xdg-open"), const_cast<char*>(absolute.c_str()), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    *reason = std::string("xdg-open: ") + std::strerror(error);
    return false;
  }
  CollectWhenEnded(pid);
  return true;
}

}  // namespace platform
