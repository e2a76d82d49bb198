#include "platform/spawn_with_output.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace platform {

namespace {

pid_t Failed(int failure, int* error) {
  if (error) *error = failure;
  return 0;
}

}  // namespace

pid_t SpawnWithOutput(const std::vector<std::string>& argv, int* readEnd, int* error) {
  if (argv.empty()) return Failed(EINVAL, error);
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return Failed(errno, error);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 clears close-on-exec on the child's standard output alone.
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int failure = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Only the child writes, so the read end ends when the child's output does.
  close(pipefd[1]);
  if (failure != 0) {
    close(pipefd[0]);
    return Failed(failure, error);
  }
  *readEnd = pipefd[0];
  if (error) *error = 0;
  return pid;
}

}  // namespace platform
