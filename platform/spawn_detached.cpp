#include "platform/spawn_detached.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

pid_t SpawnDetached(const std::string& executable, std::string* reason) { return SpawnDetached(executable, {}, reason); }

pid_t SpawnDetachedUncollected(const std::string& executable, const std::vector<std::string>& arguments, int* error) {
  if (access(executable.c_str(), X_OK) != 0) {
    *error = errno;
    return 0;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  // Only the standard streams, default signal actions and no blocked signals: what the
  // starter opened, ignores or blocks is none of the started program's business.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv{const_cast<char*>(executable.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  *error = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return *error == 0 ? pid : 0;
}

pid_t SpawnDetached(const std::string& executable, const std::vector<std::string>& arguments, std::string* reason) {
  int error = 0;
  const pid_t pid = SpawnDetachedUncollected(executable, arguments, &error);
  if (pid == 0) {
    *reason = executable + ": " + std::strerror(error);
    return 0;
  }
  CollectWhenEnded(pid);
  return pid;
}

void CollectWhenEnded(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace platform
